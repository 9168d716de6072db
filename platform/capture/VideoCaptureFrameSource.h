#pragma once

#include <string>

#include "platform/capture/ThreadedFrameSource.h"

namespace platform::capture {

// Frames read with OpenCV's video input: a V4L2 camera ("/dev/video0") or a video file. A camera
// paces itself and is asked for the preset's capture size ("photo": its largest); a file is played
// at its own frame rate (30 frames a second when it names none) and starts over at its end. A file
// whose frames are larger than the pixel limit (MAX_PICTURE_PIXELS), as its stream states them
// once opened, is refused before a frame is decoded; a frame that turns out larger all the same
// ends the frames.
class VideoCaptureFrameSource final : public ThreadedFrameSource {
public:
    enum class Kind { camera, videoFile };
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
