/*
 * Keeps the newest camera frame and turns it, or a picture from the device's own still source,
 * into a photo on request. Frames arrive through handleFrame and wait in latest_; capturePhoto
 * reads from there, collects either data or an error, and posts the result to the main queue.
 * Refused captures take the same path, so the delegate hears of them too.
 */
#include "platform/capture/PhotoOutput.h"

#include <algorithm>

#include "platform/capture/Session.h"
#include "platform/dispatch/RunLoop.h"

namespace platform::capture {

std::shared_ptr<PhotoOutput> PhotoOutput::make() { return std::make_shared<PhotoOutput>(); }

void PhotoOutput::handleFrame(const SampleBuffer& sample, bool) {
    // While the connection is disabled, new frames are dropped and latest_ keeps the one stored
    // before.
    if (videoConnection()->isEnabled()) latest_.store(sample);
}

void PhotoOutput::capturePhoto(const std::shared_ptr<PhotoSettings>& settings,
                               std::weak_ptr<PhotoCaptureDelegate> delegate) {
    std::optional<std::vector<std::uint8_t>> data;
    std::optional<Error> error;
    Time timestamp;
    const auto codecs = availablePhotoCodecTypes();
    auto owner = session();

    // The order of these checks matters: claiming comes before the codec and session checks, so a
    // capture refused for either of those has still used up its settings, and a retry needs a new
    // object.
    if (!settings) {
        error = Error::make(Error::INVALID_ARGUMENT, "No photo settings were given.");
    } else if (!settings->claimForCapture()) {
        error = Error::make(Error::SETTINGS_REUSED, "These photo settings have already served a capture.");
    } else if (std::find(codecs.begin(), codecs.end(), settings->codec()) == codecs.end()) {
        error = Error::make(Error::INVALID_ARGUMENT,
                            "The photo codec \"" + settings->codec() + "\" is not available.");
    } else if (!owner || !owner->isRunning() || !owner->hasInput(MediaType::video)) {
        error = Error::make(Error::SESSION_NOT_RUNNING, "The camera is not running.");
    } else {
        // Taking one copy of the sample ties the image and its time stamp to the same frame, even
        // if the source's thread stores a newer one meanwhile.
        const SampleBuffer current = latest_.sample();
        auto device = owner->videoDevice();
        if (auto still = device ? device->stillPhotoSource() : nullptr) {
            // A source's failure is this capture's error, never an exception out of it.
            try {
                StillPhoto photo = still->capture(current.imageBuffer());
                data = std::move(photo.fileData);
                error = std::move(photo.error);
            } catch (const std::exception&) {
                data.reset();
                error = Error::make(Error::NO_FRAME_AVAILABLE, "The photo could not be taken.");
            }
        } else {
            StillPhoto photo = StillPhotoSource::photoOfFrame(current.imageBuffer());
            data = std::move(photo.fileData);
            error = std::move(photo.error);
            if (data) timestamp = current.presentationTimeStamp();
        }
    }

    Photo photo(std::move(data), timestamp, settings ? settings->uniqueID() : 0);
    auto self = std::static_pointer_cast<PhotoOutput>(weak_from_this().lock());
    if (!self) return;  // not made with make(): nobody can be told
    // The task owns the output, because the delegate receives it by reference and the caller may
    // have let go of it by then. The delegate stays weak until the task runs; if it has gone, the
    // photo is discarded.
    dispatch::RunLoop::main().async([self = std::move(self), delegate = std::move(delegate),
                                     photo = std::move(photo), error = std::move(error)] {
        if (auto receiver = delegate.lock()) receiver->didFinishProcessingPhoto(*self, photo, error);
    });
}

}  // namespace platform::capture
