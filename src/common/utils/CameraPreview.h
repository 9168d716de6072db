#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/capture/Device.h"
#include "platform/capture/PixelBuffer.h"
#include "platform/capture/PreviewLayer.h"
#include "platform/capture/SampleBufferDelegate.h"
#include "platform/capture/Session.h"
#include "platform/capture/Time.h"
#include "platform/capture/VideoDataOutput.h"
#include "platform/dispatch/SerialQueue.h"

namespace velmora {

class CameraPreview;

// The consumer of the front camera's frames.
class CameraPreviewDelegate {
public:
    virtual ~CameraPreviewDelegate() = default;
    // Called on "camera.queue" for each frame that passes the rate test, while the frame is being
    // handled; the next frame waits until this returns. `didCaptureVideoFrame` is the frame's BGRA
    // buffer (null when the frame has none), shared, not copied.
    virtual void videoCapture(CameraPreview& capture,
                              const platform::capture::PixelBufferRef& didCaptureVideoFrame,
                              const platform::capture::Time& timestamp) = 0;
};

// Runs the front camera and hands its frames to one weakly held delegate on the serial queue
// "camera.queue", no faster than `fps` frames a second: a frame passes only when it lies at
// least 1/fps second after the last frame that passed, compared exactly as rational times.
// Make it with std::make_shared: it registers itself with its video output by weak reference.
class CameraPreview : public platform::capture::SampleBufferDelegate,
                      public std::enable_shared_from_this<CameraPreview> {
public:
    CameraPreview();
    ~CameraPreview() override = default;
    CameraPreview(const CameraPreview&) = delete;
    CameraPreview& operator=(const CameraPreview&) = delete;

    // Set by the set-up; main queue.
    virtual std::shared_ptr<platform::capture::PreviewLayer> previewLayer() const;
    virtual void setPreviewLayer(std::shared_ptr<platform::capture::PreviewLayer> layer);

    // Read on "camera.queue", written from anywhere; takes effect from the next frame.
    virtual std::shared_ptr<CameraPreviewDelegate> delegate() const;
    virtual void setDelegate(std::weak_ptr<CameraPreviewDelegate> delegate);

    // 3 until set. Read on "camera.queue", written from anywhere; takes effect from the next
    // frame. A value below 1 counts as 1, one beyond the 32-bit range as the largest 32-bit value.
    virtual std::int64_t fps() const;
    virtual void setFps(std::int64_t fps);

    // The presentation time of the last frame handed on; invalid until the first.
    virtual platform::capture::Time lastTimestamp() const;
    virtual void setLastTimestamp(const platform::capture::Time& timestamp);

    const std::shared_ptr<platform::capture::Session>& captureSession() const { return captureSession_; }
    const std::shared_ptr<platform::capture::VideoDataOutput>& videoOutput() const { return videoOutput_; }
    const std::shared_ptr<platform::dispatch::SerialQueue>& queue() const { return queue_; }

    // Configures the session for the front camera at the 640 x 480 preset; `completion` is called
    // once, on this thread, before this returns.
    void setUp(std::function<void(bool)> completion);
    virtual void setUp(const std::string& sessionPreset, std::function<void(bool)> completion);
    virtual void setUpCamera(const std::string& sessionPreset, std::function<void(bool)> completion);
    // Starts the session unless it runs; returns once it runs.
    virtual void start();
    // Stops the session when it runs.
    virtual void stop();

    void captureOutputDidOutput(platform::capture::Output& output,
                                const platform::capture::SampleBuffer& sampleBuffer,
                                platform::capture::Connection& connection) override;
    void captureOutputDidDrop(platform::capture::Output& output,
                              const platform::capture::SampleBuffer& sampleBuffer,
                              platform::capture::Connection& connection) override;

private:
    std::shared_ptr<platform::capture::PreviewLayer> previewLayer_;
    mutable std::mutex delegateMutex_;
    std::weak_ptr<CameraPreviewDelegate> delegate_;
    std::atomic<std::int64_t> fps_{3};
    const std::shared_ptr<platform::capture::Session> captureSession_;
    const std::shared_ptr<platform::capture::VideoDataOutput> videoOutput_;
    const std::shared_ptr<platform::capture::Device> captureDevice_;
    const std::shared_ptr<platform::dispatch::SerialQueue> queue_;
    mutable std::mutex timestampMutex_;
    platform::capture::Time lastTimestamp_;
};

}  // namespace velmora
