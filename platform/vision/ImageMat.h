#pragma once

#include <opencv2/core.hpp>

#include "platform/vision/VisionImage.h"

namespace platform::vision {

// Bridges between the platform's pictures and OpenCV matrices.
class ImageMat {
public:
    // The picture as an upright 8-bit matrix, its orientation applied: one channel (luminance) or
    // three (BGR). Empty when the picture has no bitmap.
    static cv::Mat uprightGray(const VisionImage& image);
    static cv::Mat uprightBgr(const VisionImage& image);
    // The same, reduced by `factor` (at most 1) on both axes before it is turned and converted.
    static cv::Mat uprightBgr(const VisionImage& image, double factor);
    // Scaled by `factor` on both axes, never below one pixel: averaged over the area when reduced,
    // interpolated when enlarged. The same matrix when the factor is 1.
    static cv::Mat scaled(const cv::Mat& picture, double factor);
    // Unsharp masking: the picture plus `amount` times its difference from a copy blurred by
    // `sigma` pixels.
    static cv::Mat sharpened(const cv::Mat& picture, double sigma, double amount);
    // Each pixel of a BGR matrix at its brightest channel (its value, in HSV's terms); a grey
    // matrix as it is. Unlike luminance it weighs no hue above another.
    static cv::Mat brightestChannel(const cv::Mat& picture);
    // Turns a matrix stored in `orientation` upright.
    static cv::Mat applyOrientation(const cv::Mat& stored, graphics::ImageOrientation orientation);
    // A BGR, BGRA or grey matrix as an upright picture.
    static graphics::Image toImage(const cv::Mat& mat);
};

}  // namespace platform::vision
