/*
 * Converts between the platform's RGBA pictures and OpenCV matrices, with a few pixel operations
 * on the matrices. On the way in, stored pixels are wrapped in place, reduced if asked, converted
 * to grey or BGR, and turned upright last. On the way back, toImage converts to RGBA and packs the
 * rows. Functions with nothing to do return a matrix sharing its pixels with the input, so writing
 * to a result can change the source.
 */
#include "platform/vision/ImageMat.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace platform::vision {

namespace {

cv::Mat storedRgba(const graphics::Image& image) {
    // The pixels are never written through this header: every use below converts into a new matrix.
    return cv::Mat(image.pixelHeight(), image.pixelWidth(), CV_8UC4, const_cast<std::uint8_t*>(image.data()),
                   image.bytesPerRow());
}

cv::Mat converted(const VisionImage& image, int code) {
    if (!image.image.hasBitmap()) return {};
    cv::Mat out;
    cv::cvtColor(storedRgba(image.image), out, code);
    // For Up this returns its argument, so passing the converted matrix, not the wrapped one,
    // keeps the result independent of the image's memory.
    return ImageMat::applyOrientation(out, image.orientation);
}

}  // namespace

cv::Mat ImageMat::uprightGray(const VisionImage& image) { return converted(image, cv::COLOR_RGBA2GRAY); }

cv::Mat ImageMat::uprightBgr(const VisionImage& image) { return converted(image, cv::COLOR_RGBA2BGR); }

cv::Mat ImageMat::uprightBgr(const VisionImage& image, double factor) {
    if (factor >= 1) return uprightBgr(image);
    // The negated test also catches a NaN factor, which fails the comparison above too.
    if (!image.image.hasBitmap() || !(factor > 0)) return {};
    const cv::Mat stored = storedRgba(image.image);
    // Never below one pixel: a long thin strip keeps its row.
    const cv::Size size(std::max(1, static_cast<int>(std::lround(stored.cols * factor))),
                        std::max(1, static_cast<int>(std::lround(stored.rows * factor))));
    cv::Mat small, out;
    cv::resize(stored, small, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(small, out, cv::COLOR_RGBA2BGR);
    return applyOrientation(out, image.orientation);
}

cv::Mat ImageMat::scaled(const cv::Mat& picture, double factor) {
    if (factor == 1) return picture;
    // A picture 3 rows high at factor 0.1 rounds to 0 rows and is raised to 1, since resize
    // rejects an empty size.
    const cv::Size size(std::max(1, static_cast<int>(std::lround(picture.cols * factor))),
                        std::max(1, static_cast<int>(std::lround(picture.rows * factor))));
    cv::Mat out;
    cv::resize(picture, out, size, 0, 0, factor < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

cv::Mat ImageMat::sharpened(const cv::Mat& picture, double sigma, double amount) {
    cv::Mat blurred, out;
    cv::GaussianBlur(picture, blurred, {0, 0}, sigma);
    // The weights sum to 1, so flat areas keep their level. With amount 1, a pixel of 120 blurred
    // to 100 becomes 240 - 100 = 140; 8-bit results saturate at 0 and 255.
    cv::addWeighted(picture, 1 + amount, blurred, -amount, 0, out);
    return out;
}

cv::Mat ImageMat::brightestChannel(const cv::Mat& picture) {
    if (picture.channels() != 3) return picture;
    std::vector<cv::Mat> channels;
    cv::split(picture, channels);
    return cv::max(cv::max(channels[0], channels[1]), channels[2]);
}

cv::Mat ImageMat::applyOrientation(const cv::Mat& stored, graphics::ImageOrientation orientation) {
    using graphics::ImageOrientation;
    cv::Mat out;
    switch (orientation) {
        case ImageOrientation::Up:
            return stored;
        case ImageOrientation::Down:
            cv::rotate(stored, out, cv::ROTATE_180);
            return out;
        case ImageOrientation::Left:
            cv::rotate(stored, out, cv::ROTATE_90_COUNTERCLOCKWISE);
            return out;
        case ImageOrientation::Right:
            cv::rotate(stored, out, cv::ROTATE_90_CLOCKWISE);
            return out;
        case ImageOrientation::UpMirrored:
            cv::flip(stored, out, 1);
            return out;
        case ImageOrientation::DownMirrored:
            cv::flip(stored, out, 0);
            return out;
        case ImageOrientation::LeftMirrored:
            cv::transpose(stored, out);
            return out;
        case ImageOrientation::RightMirrored:
            cv::transpose(stored, out);
            // The half turn after the transpose mirrors across the other diagonal: the stored top
            // left pixel ends at the bottom right.
            cv::rotate(out, out, cv::ROTATE_180);
            return out;
    }
    return stored;
}

graphics::Image ImageMat::toImage(const cv::Mat& mat) {
    cv::Mat rgba;
    switch (mat.channels()) {
        case 1:
            cv::cvtColor(mat, rgba, cv::COLOR_GRAY2RGBA);
            break;
        case 3:
            cv::cvtColor(mat, rgba, cv::COLOR_BGR2RGBA);
            break;
        default:
            cv::cvtColor(mat, rgba, cv::COLOR_BGRA2RGBA);
            break;
    }
    std::vector<std::uint8_t> bytes(rgba.total() * 4);
    for (int y = 0; y < rgba.rows; ++y) {
        // Matrix rows may be padded, but the bytes are tightly packed: at 100 pixels wide, row 2
        // starts at byte 800.
        std::copy_n(rgba.ptr<std::uint8_t>(y), static_cast<std::size_t>(rgba.cols) * 4,
                    bytes.data() + static_cast<std::size_t>(y) * rgba.cols * 4);
    }
    return graphics::Image(rgba.cols, rgba.rows, std::move(bytes));
}

}  // namespace platform::vision
