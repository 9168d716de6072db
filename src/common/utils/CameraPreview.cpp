/*
 * Sets up a capture session with the front camera, a preview layer and a video output, then thins
 * the frames and passes them to the delegate. One of the set-up calls must come before start,
 * because it connects the camera and registers this object for frames. From then on frames arrive
 * on the camera queue while other threads may change the delegate, rate or timestamp, so those are
 * guarded by two mutexes and an atomic.
 */
#include "common/utils/CameraPreview.h"

#include <algorithm>
#include <limits>

#include "platform/capture/DeviceInput.h"
#include "platform/capture/SessionPreset.h"
#include "platform/foundation/Console.h"

namespace velmora {

using platform::capture::Device;
using platform::capture::DeviceInput;
using platform::capture::DevicePosition;
using platform::capture::DeviceType;
using platform::capture::MediaType;
using platform::capture::PreviewLayer;
using platform::capture::Time;
using platform::capture::VideoOrientation;

CameraPreview::CameraPreview()
    : captureSession_(platform::capture::Session::make()),
      videoOutput_(platform::capture::VideoDataOutput::make()),
      captureDevice_(
          Device::defaultDevice(DeviceType::builtInWideAngleCamera, MediaType::video, DevicePosition::front)),
      queue_(std::make_shared<platform::dispatch::SerialQueue>("camera.queue")) {}

// There is no lock here, and setUpCamera writes the same pointer, so the set-up belongs on the
// main queue too.
std::shared_ptr<PreviewLayer> CameraPreview::previewLayer() const { return previewLayer_; }

void CameraPreview::setPreviewLayer(std::shared_ptr<PreviewLayer> layer) { previewLayer_ = std::move(layer); }

std::shared_ptr<CameraPreviewDelegate> CameraPreview::delegate() const {
    std::lock_guard lock(delegateMutex_);
    // Locking the weak pointer gives the caller a strong one, so the consumer cannot be destroyed
    // in the middle of a frame. It is null once the consumer is gone.
    return delegate_.lock();
}

void CameraPreview::setDelegate(std::weak_ptr<CameraPreviewDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

std::int64_t CameraPreview::fps() const { return fps_.load(); }

void CameraPreview::setFps(std::int64_t fps) { fps_.store(fps); }

Time CameraPreview::lastTimestamp() const {
    std::lock_guard lock(timestampMutex_);
    return lastTimestamp_;
}

void CameraPreview::setLastTimestamp(const Time& timestamp) {
    std::lock_guard lock(timestampMutex_);
    lastTimestamp_ = timestamp;
}

void CameraPreview::setUp(std::function<void(bool)> completion) {
    setUp(platform::capture::SessionPreset::preset640x480, std::move(completion));
}

void CameraPreview::setUp(const std::string& sessionPreset, std::function<void(bool)> completion) {
    // Capturing the parameter by reference works only because setUpCamera calls back before it
    // returns; an asynchronous override would need its own copy.
    setUpCamera(sessionPreset, [&completion](bool success) {
        if (completion) completion(success);
    });
}

// Every path commits the configuration before it reports, so the completion may call start() at
// once: a capture session must not be started between begin and commit.
void CameraPreview::setUpCamera(const std::string& sessionPreset, std::function<void(bool)> completion) {
    auto finish = [&completion](bool success) {
        // Calling an empty std::function throws, hence the test.
        if (completion) completion(success);
    };
    captureSession_->beginConfiguration();
    captureSession_->setSessionPreset(sessionPreset);

    auto device =
        Device::defaultDevice(DeviceType::builtInWideAngleCamera, MediaType::video, DevicePosition::front);
    if (!device) {
        platform::foundation::Console::log("Error: no video devices available");
        // Balanced, so that nothing is left half-configured; the session holds nothing yet.
        captureSession_->commitConfiguration();
        finish(false);
        return;
    }
    auto input = DeviceInput::make(device);
    if (!input) {
        platform::foundation::Console::log("Error: could not create AVCaptureDeviceInput");
        captureSession_->commitConfiguration();
        finish(false);
        return;
    }
    if (captureSession_->canAddInput(input.input)) captureSession_->addInput(input.input);

    auto layer = PreviewLayer::make(captureSession_);
    layer->setVideoGravity(platform::capture::VideoGravity::resizeAspectFill);
    if (auto connection = layer->connection()) connection->setVideoOrientation(VideoOrientation::portrait);
    setPreviewLayer(layer);

    videoOutput_->setVideoSettings({platform::capture::PixelBuffer::FORMAT_BGRA});
    // Frames that arrive while the delegate is still busy are dropped instead of piling up, which
    // keeps memory use and delay bounded.
    videoOutput_->setAlwaysDiscardsLateVideoFrames(true);
    // weak_from_this yields an empty pointer unless a shared_ptr already owns the object, so this
    // cannot move into the constructor. The weak reference also keeps the output from holding the
    // preview alive.
    videoOutput_->setSampleBufferDelegate(weak_from_this(), queue_);
    if (captureSession_->canAddOutput(videoOutput_)) captureSession_->addOutput(videoOutput_);
    if (auto connection = videoOutput_->connection(MediaType::video)) {
        connection->setVideoOrientation(VideoOrientation::portrait);
    }
    captureSession_->commitConfiguration();
    finish(true);
}

void CameraPreview::start() {
    if (!captureSession_->isRunning()) captureSession_->startRunning();
}

void CameraPreview::stop() {
    if (captureSession_->isRunning()) captureSession_->stopRunning();
}

// At a rate of 3 the interval is 1/3 s. With a 30 fps camera and a frame passed at 0, the one at
// 9/30 s is turned away and the one at 10/30 s passes, as does the one at 20/30 s.
void CameraPreview::captureOutputDidOutput(platform::capture::Output&,
                                           const platform::capture::SampleBuffer& sampleBuffer,
                                           platform::capture::Connection&) {
    const Time& timestamp = sampleBuffer.presentationTimeStamp();
    const std::int64_t rate =
        std::clamp<std::int64_t>(fps_.load(), 1, std::numeric_limits<std::int32_t>::max());
    const Time interval = Time::make(1, static_cast<std::int32_t>(rate));
    {
        std::lock_guard lock(timestampMutex_);
        if (timestamp - lastTimestamp_ < interval) return;
        // The time is recorded even when no delegate is there to take the frame. The lock ends
        // before the delegate is called, so the delegate may use lastTimestamp or setLastTimestamp
        // without a deadlock.
        lastTimestamp_ = timestamp;
    }
    if (auto consumer = delegate()) consumer->videoCapture(*this, sampleBuffer.imageBuffer(), timestamp);
}

void CameraPreview::captureOutputDidDrop(platform::capture::Output&, const platform::capture::SampleBuffer&,
                                         platform::capture::Connection&) {}

}  // namespace velmora
