/*
 * Turns a decoded picture into a portrait BGRA buffer. The shape method frames the picture, works
 * out the size that fits the requested capture size, takes a buffer of that size from the pool,
 * scales if the sizes differ, and converts the channels straight into the buffer. The scaled_
 * matrix and the pool are shared between calls, so two threads must not run shape on the same
 * object.
 */
#include "platform/capture/FrameShaper.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace platform::capture {

cv::Rect FrameShaper::portraitCrop(int width, int height) {
    if (width <= height) return {0, 0, width, height};
    // For 640 x 480 this keeps 360 columns starting at x = 140. The lower bound matters at a
    // height of 1, where 3 / 4 rounds down to 0.
    const int keptWidth = std::max(1, height * 3 / 4);
    return {(width - keptWidth) / 2, 0, keptWidth, height};
}

cv::Mat FrameShaper::portrait(const cv::Mat& picture, Framing framing) {
    if (picture.cols <= picture.rows) return picture;
    if (framing == Framing::centreCrop) return picture(portraitCrop(picture.cols, picture.rows));
    const int height = static_cast<int>(std::lround(picture.cols * 4 / 3.0));
    cv::Mat framed(height, picture.cols, picture.type(),
                   cv::Scalar(BACKGROUND_GREY, BACKGROUND_GREY, BACKGROUND_GREY, 255));
    // The framed height exceeds the picture's, as this point is reached only with more columns
    // than rows, so the offset cannot be negative: 640 x 480 lands at row 186 of 853.
    picture.copyTo(framed(cv::Rect(0, (height - picture.rows) / 2, picture.cols, picture.rows)));
    return framed;
}

cv::Size FrameShaper::fittedSize(cv::Size kept, const CaptureSize& requested) {
    if (requested.isLargest() || kept.width <= 0 || kept.height <= 0) return kept;
    // The shorter requested side becomes the box height, whichever way round the size is given:
    // 640 x 480 gives a box of 360 x 480. A kept part of 1080 x 1920 then scales by 0.25, the
    // smaller ratio, to 270 x 480.
    const int boxHeight = std::min(requested.width, requested.height);
    const int boxWidth = std::max(1, boxHeight * 3 / 4);
    if (kept.width <= boxWidth && kept.height <= boxHeight) return kept;
    const double scale =
        std::min(static_cast<double>(boxWidth) / kept.width, static_cast<double>(boxHeight) / kept.height);
    return {std::max(1, static_cast<int>(std::lround(kept.width * scale))),
            std::max(1, static_cast<int>(std::lround(kept.height * scale)))};
}

PixelBufferRef FrameShaper::shape(const cv::Mat& picture) {
    if (picture.empty() || picture.depth() != CV_8U) return nullptr;
    const int channels = picture.channels();
    if (channels != 1 && channels != 3 && channels != 4) return nullptr;

    const cv::Mat kept = portrait(picture, framing_);
    const cv::Size size = fittedSize(kept.size(), requested_);
    auto buffer = pool_.take(size.width, size.height);
    if (!buffer) return nullptr;
    cv::Mat target(size.height, size.width, CV_8UC4, buffer->baseAddress(), buffer->bytesPerRow());

    const cv::Mat* source = &kept;
    if (size != kept.size()) {
        // Scaling into the member lets OpenCV reuse its memory while size and type stay the same
        // from frame to frame.
        cv::resize(kept, scaled_, size, 0, 0, cv::INTER_AREA);
        source = &scaled_;
    }
    // The target wraps the buffer's memory with the right size and type, so the conversions
    // write straight into it.
    switch (channels) {
        case 1:
            cv::cvtColor(*source, target, cv::COLOR_GRAY2BGRA);
            break;
        case 3:
            cv::cvtColor(*source, target, cv::COLOR_BGR2BGRA);
            break;
        default:
            source->copyTo(target);
            break;
    }
    return buffer;
}

}  // namespace platform::capture
