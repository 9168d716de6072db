#pragma once

#include <string>

#include "platform/capture/ThreadedFrameSource.h"

namespace platform::capture {

// Frames from an image sequence named by a pattern (ImageSequence: "frames/img_%03d.png"), one
// picture a frame at 30 frames a second, starting over after the last. Each file is read as a
// picture file of a folder is (PictureFile): one that is not a regular file, or whose header
// states more than the pixel limit, is passed over without being opened for decoding. The
// sequence is available when its first file passes those checks.
class ImageSequenceFrameSource final : public ThreadedFrameSource {
public:
    static constexpr double FRAMES_PER_SECOND = 30.0;

    explicit ImageSequenceFrameSource(std::string pattern);

    const std::string& pattern() const { return pattern_; }

    std::string description() const override { return pattern_; }
    std::optional<Error> checkAvailability() override;

protected:
    std::unique_ptr<FrameReader> makeReader() const override;

private:
    const std::string pattern_;
};

}  // namespace platform::capture
