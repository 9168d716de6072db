#pragma once

#include <string>

#include "platform/capture/ThreadedFrameSource.h"

namespace platform::capture {

// Frames read with OpenCV's video input: a V4L2 camera ("/dev/video0"), a video file, or an image
// sequence named by a printf-style pattern ("frames/img_%03d.png"). A camera paces itself and is
// asked for the preset's capture size ("photo": its largest); a file or sequence is played at its
// own frame rate (30 frames a second when it names none) and starts over at its end.
class VideoCaptureFrameSource final : public ThreadedFrameSource {
public:
    enum class Kind { camera, videoFile, imageSequence };
    static constexpr double DEFAULT_FRAMES_PER_SECOND = 30.0;

    VideoCaptureFrameSource(Kind kind, std::string location);

    Kind kind() const { return kind_; }
    const std::string& location() const { return location_; }

    std::string description() const override;
    std::optional<Error> checkAvailability() override;

protected:
    std::unique_ptr<FrameReader> makeReader() const override;

private:
    const Kind kind_;
    const std::string location_;
};

}  // namespace platform::capture
