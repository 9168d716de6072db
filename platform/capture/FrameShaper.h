#pragma once

#include <opencv2/core.hpp>

#include "platform/capture/CaptureTypes.h"
#include "platform/capture/PixelBuffer.h"
#include "platform/capture/PixelBufferPool.h"

namespace platform::capture {

// How a landscape picture becomes a portrait frame.
enum class Framing {
    // Its centre 3:4 portrait part is kept, as a camera's sensor is read (videos, cameras).
    centreCrop,
    // The whole picture, fitted across a 3:4 portrait frame on a plain background, as a camera
    // held upright sees a document lying on a desk (still pictures: a scan or a photo taken sideways
    // would otherwise lose its sides).
    wholePicture,
};

// Turns a picture read from a camera, a video or an image file into a frame as a phone held in
// portrait delivers it: a landscape picture is framed as portrait (cut to its centre 3:4 part:
// 640 x 480 gives 360 x 480, or fitted whole: 640 x 853; nothing is rotated), a picture larger
// than the requested capture size allows is scaled down to fit it (the size's portrait 3:4 box:
// 360 x 480 for 640 x 480; the largest size never scales), and the result is a BGRA buffer from
// a pool. One per capture thread.
class FrameShaper {
public:
    static constexpr std::uint8_t BACKGROUND_GREY = 32;

    explicit FrameShaper(const CaptureSize& requested, Framing framing = Framing::centreCrop)
        : requested_(requested), framing_(framing) {}

    // The centre part kept of a picture of that size: the whole picture unless it is landscape.
    static cv::Rect portraitCrop(int width, int height);
    // The picture framed as portrait: a view of its centre part, or a new picture with the whole
    // picture centred on the plain background. A portrait picture is returned as it is.
    static cv::Mat portrait(const cv::Mat& picture, Framing framing);
    // The frame size for a kept part of that size under the requested capture size.
    static cv::Size fittedSize(cv::Size kept, const CaptureSize& requested);

    // `picture`: 8-bit grey, BGR or BGRA. Null for an empty picture or another format.
    PixelBufferRef shape(const cv::Mat& picture);

private:
    CaptureSize requested_;
    Framing framing_;
    PixelBufferPool pool_;
    cv::Mat scaled_;
};

}  // namespace platform::capture
