#pragma once

#include <opencv2/core.hpp>

#include "platform/capture/CaptureTypes.h"
#include "platform/capture/PixelBuffer.h"
#include "platform/capture/PixelBufferPool.h"

namespace platform::capture {

// Turns a picture read from a camera, a video or an image file into a frame as a phone held in
// portrait delivers it: a landscape picture is cut to its centre 3:4 portrait part (640 x 480
// gives 360 x 480; nothing is rotated), a picture larger than the requested capture size allows
// is scaled down to fit it (the size's portrait 3:4 box: 360 x 480 for 640 x 480; the largest
// size never scales), and the result is a BGRA buffer from a pool. One per capture thread.
class FrameShaper {
public:
    explicit FrameShaper(const CaptureSize& requested) : requested_(requested) {}

    // The centre part kept of a picture of that size: the whole picture unless it is landscape.
    static cv::Rect portraitCrop(int width, int height);
    // The frame size for a kept part of that size under the requested capture size.
    static cv::Size fittedSize(cv::Size kept, const CaptureSize& requested);

    // `picture`: 8-bit grey, BGR or BGRA. Null for an empty picture or another format.
    PixelBufferRef shape(const cv::Mat& picture);

private:
    CaptureSize requested_;
    PixelBufferPool pool_;
    cv::Mat scaled_;
};

}  // namespace platform::capture
