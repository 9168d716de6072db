#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/capture/LatestFrame.h"
#include "platform/capture/Output.h"
#include "platform/capture/PhotoCaptureDelegate.h"
#include "platform/capture/PhotoSettings.h"

namespace platform::capture {

// Takes still photos from the session's camera: the device's still-photo source when it has one
// (e.g. the next picture of a folder), otherwise the current frame, JPEG-encoded. The photo is
// taken when asked, on the caller's thread; the delegate (held weakly) receives it on a later
// turn of the main queue, never before `capturePhoto` returns. A capture while the session is
// not running, or before its camera delivered a frame, ends with an error.
class PhotoOutput final : public Output {
public:
    static std::shared_ptr<PhotoOutput> make();
    PhotoOutput() = default;

    std::vector<std::string> availablePhotoCodecTypes() const { return {PhotoSettings::CODEC_JPEG}; }
    void capturePhoto(const std::shared_ptr<PhotoSettings>& settings,
                      std::weak_ptr<PhotoCaptureDelegate> delegate);

protected:
    void handleFrame(const SampleBuffer& sample, bool waitUntilHandled) override;

private:
    LatestFrame latest_;
};

}  // namespace platform::capture
