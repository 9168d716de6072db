/*
 * Pins down the value types of the graphics layer: bitmaps, rectangles, transforms and colours. An
 * image pairs pixel storage with a scale and an orientation, and the tests check that changing
 * either of these yields a new image over the same pixels. Bad dimensions or buffer lengths must
 * throw, whereas a bad scale is replaced. The geometry and colour tests stand alone and compare
 * small results worked out by hand.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace {

using namespace platform::graphics;

TEST(ImageTest, SizeIsInPointsWithQuarterTurnsSwappingSides) {
    struct Case {
        int w, h;
        double scale;
        ImageOrientation orientation;
        Size expected;
    };
    // The size in points is pixels divided by scale, with the sides swapped for Left, Right and
    // their mirrored forms. So 640 x 480 at scale 2 is 320 x 240, and turned Right it is 240 x
    // 320.
    const Case cases[] = {
        {640, 480, 1.0, ImageOrientation::Up, {640, 480}},
        {640, 480, 2.0, ImageOrientation::Up, {320, 240}},
        {640, 480, 3.0, ImageOrientation::Down, {640.0 / 3, 160}},
        {640, 480, 2.0, ImageOrientation::Right, {240, 320}},
        {640, 480, 1.0, ImageOrientation::Left, {480, 640}},
        {640, 480, 1.0, ImageOrientation::LeftMirrored, {480, 640}},
        {640, 480, 1.0, ImageOrientation::RightMirrored, {480, 640}},
        {640, 480, 1.0, ImageOrientation::UpMirrored, {640, 480}},
        {640, 480, 1.0, ImageOrientation::DownMirrored, {640, 480}},
    };
    for (const auto& c : cases) {
        const Image image =
            Image::filled(c.w, c.h, 0, 0, 0).withScale(c.scale).withOrientation(c.orientation);
        EXPECT_DOUBLE_EQ(image.size().width, c.expected.width) << static_cast<int>(c.orientation);
        EXPECT_DOUBLE_EQ(image.size().height, c.expected.height) << static_cast<int>(c.orientation);
        // Scale and orientation affect only the size in points; the stored bitmap keeps its
        // dimensions.
        EXPECT_EQ(image.pixelWidth(), c.w);
        EXPECT_EQ(image.pixelHeight(), c.h);
    }
}

TEST(ImageTest, CopiesShareTheirPixels) {
    const Image original = Image::filled(4, 3, 10, 20, 30, 40, 2.0);
    const Image copy = original;
    const Image turned = original.withOrientation(ImageOrientation::Right);
    const Image rescaled = original.withScale(3.0);
    // Equal pointers, not merely equal bytes, show that no pixels were copied.
    EXPECT_EQ(copy.data(), original.data());
    EXPECT_EQ(turned.data(), original.data());
    EXPECT_EQ(rescaled.data(), original.data());
    EXPECT_EQ(original.orientation(), ImageOrientation::Up) << "derived images leave the original as it was";
    EXPECT_DOUBLE_EQ(original.scale(), 2.0);
    EXPECT_EQ(turned.orientation(), ImageOrientation::Right);
    EXPECT_DOUBLE_EQ(rescaled.scale(), 3.0);
}

TEST(ImageTest, PixelsAreRgbaRowsPacked) {
    std::vector<std::uint8_t> rgba(2 * 2 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i);
    const Image image(2, 2, rgba);
    EXPECT_TRUE(image.hasBitmap());
    // Two pixels of four bytes, with no padding at the end of the row.
    EXPECT_EQ(image.bytesPerRow(), 8u);
    EXPECT_EQ(image.pixels(), rgba);
    const Image filled = Image::filled(3, 1, 1, 2, 3, 4);
    EXPECT_EQ(filled.pixels(), (std::vector<std::uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(ImageTest, EmptyImageHasNoBitmap) {
    const Image none;
    EXPECT_FALSE(none.hasBitmap());
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_TRUE(none.pixels().empty());
    EXPECT_EQ(none.size(), (Size{0, 0}));
}

TEST(ImageTest, InvalidBitmapsAreRefused) {
    // A 2 x 2 picture needs 16 bytes, so 15 is one too few.
    EXPECT_THROW(Image(2, 2, std::vector<std::uint8_t>(15)), std::invalid_argument);
    EXPECT_THROW(Image(0, 2, {}), std::invalid_argument);
    EXPECT_THROW(Image::filled(-1, 2, 0, 0, 0), std::invalid_argument);
    EXPECT_THROW(Image::filled(2, 0, 0, 0, 0), std::invalid_argument);
    // An unusable scale does not throw; it falls back to 1.0, both at creation and in withScale.
    EXPECT_DOUBLE_EQ(Image::filled(1, 1, 0, 0, 0, 255, 0.0).scale(), 1.0) << "a scale must be positive";
    EXPECT_DOUBLE_EQ(Image::filled(1, 1, 0, 0, 0).withScale(-2).scale(), 1.0);
}

TEST(GeometryTest, RectEdgesAndIntersection) {
    // Negative sizes extend back from the origin: this covers x from 6 to 10 and y from 14 to 20,
    // so the width reads 4 and the middle is 17.
    const Rect flipped(10, 20, -4, -6);
    EXPECT_EQ(flipped.minX(), 6);
    EXPECT_EQ(flipped.maxY(), 20);
    EXPECT_EQ(flipped.width(), 4);
    EXPECT_EQ(flipped.midY(), 17);
    const Rect a(0, 0, 10, 10), b(5, 5, 10, 10), apart(20, 20, 1, 1);
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    EXPECT_TRUE(a.intersection(apart).isEmpty());
    EXPECT_TRUE(a.contains({0, 0}));
    // The right edge is outside the rectangle while the origin is inside, so neighbouring
    // rectangles do not share points.
    EXPECT_FALSE(a.contains({10, 5}));
}

TEST(GeometryTest, ConcatenatingAppliesThisTransformFirst) {
    const auto moveThenScale =
        AffineTransform::translation(1, 2).concatenating(AffineTransform::scale(10, 100));
    // Moving first takes (1, 1) to (2, 3), and scaling then gives (20, 300). The opposite order
    // would give (11, 102).
    EXPECT_EQ(moveThenScale.apply({1, 1}), (Point{20, 300}));
    const auto quarter = AffineTransform::rotation(M_PI / 2).apply({1, 0});
    // M_PI / 2 is rounded, so its cosine is not exactly zero and a small tolerance is needed.
    EXPECT_NEAR(quarter.x, 0, 1e-12);
    EXPECT_NEAR(quarter.y, 1, 1e-12);
    EXPECT_TRUE(AffineTransform::identity().isIdentity());
    EXPECT_FALSE(moveThenScale.isIdentity());
}

TEST(ColorTest, NamedColours) {
    EXPECT_EQ(Color::white(), (Color{1, 1, 1, 1}));
    EXPECT_EQ(Color::black(), (Color{0, 0, 0, 1}));
    EXPECT_EQ(Color::clear().alpha, 0);
}

}  // namespace
