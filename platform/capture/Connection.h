#pragma once

#include <atomic>

#include "platform/capture/CaptureTypes.h"

namespace platform::capture {

// The link between a session's camera and one of its outputs or its preview. Frames pass only
// while it is enabled. Readable from any thread.
class Connection {
public:
    explicit Connection(MediaType mediaType = MediaType::video) : mediaType_(mediaType) {}

    MediaType mediaType() const { return mediaType_; }
    bool isVideoOrientationSupported() const { return mediaType_ == MediaType::video; }
    // Starts as the camera's own landscape orientation, as on the platform.
    VideoOrientation videoOrientation() const { return orientation_.load(); }
    void setVideoOrientation(VideoOrientation orientation) { orientation_.store(orientation); }
    bool isEnabled() const { return enabled_.load(); }
    void setEnabled(bool enabled) { enabled_.store(enabled); }

private:
    const MediaType mediaType_;
    std::atomic<VideoOrientation> orientation_{VideoOrientation::landscapeRight};
    std::atomic<bool> enabled_{true};
};

}  // namespace platform::capture
