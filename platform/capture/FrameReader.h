#pragma once

#include <opencv2/core.hpp>
#include <optional>

#include "platform/capture/CaptureTypes.h"
#include "platform/capture/Error.h"
#include "platform/capture/FrameShaper.h"

namespace platform::capture {

// What a threaded frame source reads pictures from. Made for one start, then used and destroyed
// on the source's capture thread only, so whatever it opens is released there.
class FrameReader {
public:
    virtual ~FrameReader() = default;
    // Absent when opened.
    virtual std::optional<Error> open(const CaptureSize& size) = 0;
    // The next picture (8-bit grey, BGR or BGRA). False at the end or on failure.
    virtual bool read(cv::Mat& picture) = 0;
    // Back to the first picture after the end; false when there is no going back (a camera).
    virtual bool rewind() = 0;
    // The pace the capture thread keeps; 0 when `read` itself waits for the next picture.
    virtual double framesPerSecond() const = 0;
    // One picture that never changes: read and shaped once, then handed on again and again.
    virtual bool isStill() const { return false; }
    // How its landscape pictures become portrait frames.
    virtual Framing framing() const { return Framing::centreCrop; }
};

}  // namespace platform::capture
