/*
 * Checks how bitmap images become upright OpenCV matrices, with or without shrinking, and how a
 * matrix becomes an image again. A tiny bitmap whose red values name its pixels shows where the
 * corners land after a turn, while plain filled bitmaps show the size and colour left by a
 * reduction. Images without a bitmap must give empty matrices.
 */
#include <gtest/gtest.h>

#include "platform/vision/ImageMat.h"

namespace {

using platform::graphics::Image;
using platform::graphics::ImageOrientation;
using platform::vision::ImageMat;
using platform::vision::VisionImage;

// A stored bitmap 3 wide and 2 high whose red byte names its pixel: 10 * row + column.
Image stored() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) rgba.insert(rgba.end(), {std::uint8_t(10 * y + x), 0, 0, 255});
    }
    return Image(3, 2, std::move(rgba));
}

// For Left, the stored rows 0 1 2 and 10 11 12 turn anticlockwise, so the right column becomes the
// top row: 2 then 12, in a picture 2 wide.
struct Case {
    ImageOrientation orientation;
    int uprightWidth;
    int topLeft, topRight;  // the stored pixels that end up there
};

TEST(ImageMat, TurnsThePictureUprightByItsOrientation) {
    const Case cases[] = {
        {ImageOrientation::Up, 3, 0, 2},
        {ImageOrientation::Down, 3, 12, 10},
        {ImageOrientation::Left, 2, 2, 12},
        {ImageOrientation::Right, 2, 10, 0},
        {ImageOrientation::UpMirrored, 3, 2, 0},
        {ImageOrientation::DownMirrored, 3, 10, 12},
        {ImageOrientation::LeftMirrored, 2, 0, 10},
        {ImageOrientation::RightMirrored, 2, 12, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        const cv::Mat upright = ImageMat::uprightBgr(VisionImage(stored(), c.orientation));
        ASSERT_EQ(upright.cols, c.uprightWidth);
        // Turning keeps all six pixels, so a width of 2 means a height of 3.
        ASSERT_EQ(upright.rows, 6 / c.uprightWidth);
        // BGR: red is the third channel.
        EXPECT_EQ(upright.at<cv::Vec3b>(0, 0)[2], c.topLeft);
        EXPECT_EQ(upright.at<cv::Vec3b>(0, upright.cols - 1)[2], c.topRight);
        // The upright size is the image's own size in points.
        const auto size = stored().withOrientation(c.orientation).size();
        EXPECT_EQ(size.width, upright.cols);
    }
}

TEST(ImageMat, ReducesBeforeTurningAndKeepsAtLeastOnePixel) {
    // 40 x 20 stored, turned a quarter: 20 x 40 upright, a quarter of that at factor 0.25.
    const auto turned = VisionImage(Image::filled(40, 20, 200, 100, 50), ImageOrientation::Right);
    const cv::Mat small = ImageMat::uprightBgr(turned, 0.25);
    ASSERT_EQ(small.cols, 5);
    ASSERT_EQ(small.rows, 10);
    EXPECT_EQ(small.at<cv::Vec3b>(3, 2), cv::Vec3b(50, 100, 200));

    // A tenth of a single row would round to none; the height is held at 1 so that a thin picture
    // does not vanish.
    const cv::Mat strip = ImageMat::uprightBgr(VisionImage(Image::filled(100, 1, 0, 0, 0)), 0.1);
    EXPECT_EQ(strip.cols, 10);
    EXPECT_EQ(strip.rows, 1);
    EXPECT_TRUE(ImageMat::uprightBgr(VisionImage(Image()), 0.5).empty());
    // The one-pixel minimum does not apply to a factor of 0, which gives an empty matrix.
    EXPECT_TRUE(ImageMat::uprightBgr(turned, 0).empty());
    EXPECT_EQ(ImageMat::uprightBgr(turned, 1).cols, 20);
}

TEST(ImageMat, AnImageWithoutBitmapGivesAnEmptyMatrix) {
    EXPECT_TRUE(ImageMat::uprightGray(VisionImage(Image())).empty());
    EXPECT_TRUE(ImageMat::uprightBgr(VisionImage(Image())).empty());
}

TEST(ImageMat, RoundTripsThroughAnImage) {
    const cv::Mat bgr = ImageMat::uprightBgr(VisionImage(stored()));
    const Image back = ImageMat::toImage(bgr);
    // The matrix carries no alpha, so the bytes match only because the stored pixels are opaque.
    EXPECT_EQ(back.pixels(), stored().pixels());
}

}  // namespace
