#pragma once

#include "platform/capture/PixelBuffer.h"
#include "platform/capture/Time.h"

namespace platform::capture {

// One captured frame as the outputs hand it on: its presentation time stamp and, unless the
// frame carries none, its image buffer. Copying a sample shares the buffer.
class SampleBuffer {
public:
    SampleBuffer() = default;
    SampleBuffer(const Time& presentationTimeStamp, PixelBufferRef imageBuffer)
        : presentationTimeStamp_(presentationTimeStamp), imageBuffer_(std::move(imageBuffer)) {}

    const Time& presentationTimeStamp() const { return presentationTimeStamp_; }
    // Null when the frame has no image buffer.
    const PixelBufferRef& imageBuffer() const { return imageBuffer_; }

private:
    Time presentationTimeStamp_;
    PixelBufferRef imageBuffer_;
};

}  // namespace platform::capture
