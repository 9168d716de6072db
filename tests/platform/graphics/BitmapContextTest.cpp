/*
 * Checks how an Image with straight alpha becomes premultiplied RGBA bytes at a requested size.
 * Most tests build a tiny image from listed pixels, draw it into a fresh transparent context and
 * compare the bytes read back with values worked out by hand, within a tolerance that allows for
 * rounding. The row-by-row path hands its output to a callback instead of keeping a bitmap, and is
 * held to exactly the same pixels. Sizes that cannot be drawn and images without a bitmap must be
 * refused by both paths.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/BitmapContext.h"

namespace platform::graphics {
namespace {

using Rgba = std::array<int, 4>;

// Pixels are listed row by row from the top with colour not yet multiplied by alpha; the list must
// hold width * height entries, which is not checked here.
Image imageOf(int width, int height, const std::vector<Rgba>& pixels, double scale = 1.0,
              ImageOrientation orientation = ImageOrientation::Up) {
    std::vector<std::uint8_t> bytes;
    for (const Rgba& p : pixels) {
        for (int c : p) bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return Image(width, height, std::move(bytes), scale, orientation);
}

std::vector<Rgba> pixelsOf(const BitmapContext& context) {
    std::vector<Rgba> pixels;
    const std::uint8_t* p = context.data();
    // Stepping four bytes per pixel straight across row ends relies on rows having no padding.
    for (int i = 0; i < context.width() * context.height(); ++i, p += 4)
        pixels.push_back({p[0], p[1], p[2], p[3]});
    return pixels;
}

std::vector<Rgba> drawn(const Image& image, int width, int height) {
    auto context = BitmapContext::create(width, height);
    EXPECT_TRUE(context.has_value());
    EXPECT_TRUE(context->drawImage(image));
    return pixelsOf(*context);
}

void expectNear(const std::vector<Rgba>& actual, const std::vector<Rgba>& expected, int tolerance = 0) {
    // A fatal failure leaves only this helper, which is enough to keep the loop from indexing past
    // the shorter list; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_LE(std::abs(actual[i][c] - expected[i][c]), tolerance)
                << "pixel " << i << " channel " << c;
        }
    }
}

TEST(BitmapContextTest, MadeBlankWithPackedRowsOnlyForDrawableSizes) {
    auto context = BitmapContext::create(3, 2);
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(context->width(), 3);
    EXPECT_EQ(context->height(), 2);
    EXPECT_EQ(context->bytesPerRow(), 12u);
    expectNear(pixelsOf(*context), std::vector<Rgba>(6, Rgba{0, 0, 0, 0}));

    EXPECT_FALSE(BitmapContext::create(0, 5).has_value());
    EXPECT_FALSE(BitmapContext::create(5, 0).has_value());
    EXPECT_FALSE(BitmapContext::create(-1, 5).has_value());
    // The 2^30 pixels still fit an int, but at four bytes each they come to 2^32, which a 32-bit
    // byte count would wrap to 0.
    EXPECT_FALSE(BitmapContext::create(1 << 16, 1 << 14).has_value());  // 4 GiB
}

TEST(BitmapContextTest, PixelSizeAtOnePixelPerPointTruncatesThePointSize) {
    struct Case {
        const char* name;
        Image image;
        BitmapContext::PixelSize expected;
    };
    // 109 x 205 pixels at scale 10 are 10.9 x 20.5 points, cut to 10 x 20 rather than rounded. A
    // side under one point becomes 0, a size that create refuses.
    const std::vector<Case> cases = {
        {"fractional points", Image::filled(109, 205, 0, 0, 0, 255, 10.0), {10, 20}},
        {"scale 2 halves the pixels", Image::filled(200, 100, 0, 0, 0, 255, 2.0), {100, 50}},
        {"quarter turn swaps the sides",
         Image::filled(40, 20, 0, 0, 0).withOrientation(ImageOrientation::Right),
         {20, 40}},
        {"half turn keeps them",
         Image::filled(40, 20, 0, 0, 0).withOrientation(ImageOrientation::Down),
         {40, 20}},
        {"below one point", Image::filled(1, 30, 0, 0, 0, 255, 2.0), {0, 15}},
        {"no bitmap", Image(), {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BitmapContext::pixelSizeAtOnePixelPerPoint(c.image), c.expected) << c.name;
    }
}

TEST(BitmapContextTest, SameSizeDrawIsAPremultiplyingCopyInRgbaOrder) {
    const Image image =
        imageOf(4, 1, {{200, 100, 50, 255}, {255, 255, 255, 128}, {10, 20, 30, 0}, {255, 0, 64, 1}});
    // Each colour becomes colour * alpha / 255, rounded: 255 at alpha 128 gives 128, while 64 at
    // alpha 1 gives 0.25 and so 0. Alpha 0 clears the colour entirely.
    expectNear(drawn(image, 4, 1), {{200, 100, 50, 255}, {128, 128, 128, 128}, {0, 0, 0, 0}, {1, 0, 0, 1}});
}

TEST(BitmapContextTest, OrientationIsNotApplied) {
    const Image image = imageOf(2, 1, {{255, 0, 0, 255}, {0, 0, 255, 255}}, 1.0, ImageOrientation::Down);
    expectNear(drawn(image, 2, 1), {{255, 0, 0, 255}, {0, 0, 255, 255}});
    // A quarter-turn image drawn into its turned size is stretched, not turned.
    const Image turned = imageOf(2, 1, {{255, 0, 0, 255}, {0, 0, 255, 255}}, 1.0, ImageOrientation::Right);
    // Both rows average the whole stored row, (255 + 0) / 2 in red and in blue; a turned image
    // would show one red and one blue row.
    expectNear(drawn(turned, 1, 2), {{128, 0, 128, 255}, {128, 0, 128, 255}}, 1);
}

TEST(BitmapContextTest, ShrinkingAveragesTheCoveredArea) {
    const Image image =
        imageOf(4, 1, {{0, 0, 0, 255}, {100, 100, 100, 255}, {200, 0, 0, 255}, {0, 0, 200, 255}});
    expectNear(drawn(image, 2, 1), {{50, 50, 50, 255}, {100, 0, 100, 255}}, 1);
    // Three source pixels for two: the middle one is split between both.
    const Image three = imageOf(3, 1, {{0, 0, 0, 255}, {90, 90, 90, 255}, {180, 180, 180, 255}});
    // Each target pixel covers 1.5 source pixels: (0 + 90 / 2) / 1.5 = 30 and (90 / 2 + 180) / 1.5
    // = 150.
    expectNear(drawn(three, 2, 1), {{30, 30, 30, 255}, {150, 150, 150, 255}}, 1);
    // Averaging works on premultiplied colour, so a transparent pixel adds no colour.
    const Image half = imageOf(2, 1, {{255, 0, 0, 0}, {255, 255, 255, 255}});
    // Averaging the straight colours would let the invisible red tint the result.
    expectNear(drawn(half, 1, 1), {{128, 128, 128, 128}}, 1);
}

TEST(BitmapContextTest, ShrinkingByWholeFactorsAveragesBoxes) {
    // The fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::vector<Rgba> pixels(12 * 18);
    for (Rgba& p : pixels)
        p = {int(random() % 256), int(random() % 256), int(random() % 256), int(random() % 256)};
    const Image image = imageOf(12, 18, pixels);
    struct Box {
        int w, h;
    };
    // Widths divide 12 and heights divide 18, so no source pixel is shared between targets. 1x6
    // and 3x1 shrink one axis only, and 12x18 reduces the image to a single pixel.
    for (const Box box : {Box{2, 2}, Box{1, 6}, Box{3, 1}, Box{4, 9}, Box{12, 18}}) {
        const int width = 12 / box.w, height = 18 / box.h;
        std::vector<Rgba> expected;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::array<double, 4> sum{};
                for (int j = 0; j < box.h; ++j) {
                    for (int i = 0; i < box.w; ++i) {
                        const Rgba& p =
                            pixels[static_cast<std::size_t>((y * box.h + j) * 12 + x * box.w + i)];
                        // Colour is weighted by alpha before summing and rounded only once, after
                        // the division, so the reference adds no intermediate rounding error of
                        // its own.
                        for (int c = 0; c < 3; ++c) sum[c] += p[c] * p[3] / 255.0;
                        sum[3] += p[3];
                    }
                }
                Rgba e;
                for (int c = 0; c < 4; ++c) e[c] = int(std::lround(sum[c] / (box.w * box.h)));
                expected.push_back(e);
            }
        }
        SCOPED_TRACE(std::to_string(box.w) + "x" + std::to_string(box.h));
        expectNear(drawn(image, width, height), expected, 1);
    }
}

TEST(BitmapContextTest, UniformImagesStayUniformAtAnySize) {
    const Image image = Image::filled(7, 5, 10, 20, 30, 200);
    // Premultiplied by 200 / 255, the colours 10, 20 and 30 are 7.84, 15.69 and 23.53. The
    // comparison has no tolerance, so scaling weights that fail to add up to one would show here.
    const Rgba expected{8, 16, 24, 200};
    for (auto [w, h] : std::vector<std::pair<int, int>>{{7, 5}, {3, 2}, {1, 1}, {16, 9}, {6, 11}}) {
        expectNear(drawn(image, w, h), std::vector<Rgba>(static_cast<std::size_t>(w) * h, expected));
    }
}

TEST(BitmapContextTest, GrowingInterpolatesBetweenPixelCentres) {
    const Image image = imageOf(2, 1, {{0, 0, 0, 255}, {255, 255, 255, 255}});
    // The target centres fall at source positions -0.25, 0.25, 0.75 and 1.25. The outer two are
    // held to the edge pixels; the inner two give 63.75 and 191.25.
    expectNear(drawn(image, 4, 1),
               {{0, 0, 0, 255}, {64, 64, 64, 255}, {191, 191, 191, 255}, {255, 255, 255, 255}}, 1);
}

TEST(BitmapContextTest, DrawingCompositesSourceOver) {
    auto context = BitmapContext::create(1, 1);
    ASSERT_TRUE(context.has_value());
    ASSERT_TRUE(context->drawImage(Image::filled(1, 1, 255, 255, 255)));
    ASSERT_TRUE(context->drawImage(Image::filled(1, 1, 0, 0, 0, 128)));
    // Black at alpha 128 leaves 255 * (255 - 128) / 255 = 127 of the white beneath, and the alpha
    // stays full.
    expectNear(pixelsOf(*context), {{127, 127, 127, 255}});

    EXPECT_FALSE(context->drawImage(Image()));
    expectNear(pixelsOf(*context), {{127, 127, 127, 255}});
}

TEST(BitmapContextTest, RowsAreHandedOverTopDownAndStopOnRequest) {
    const Image image = imageOf(1, 3, {{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}});
    for (int size : {3, 6}) {  // drawn as it is, and scaled
        std::vector<int> rows;
        // The callback asks for more after row 0 and stops at row 1. Stopping early still counts
        // as success, so the call returns true.
        EXPECT_TRUE(BitmapContext::drawRows(image, 1, size, [&](int y, const std::uint8_t* rgba) {
            rows.push_back(y);
            EXPECT_EQ(rgba[3], 255);
            return y < 1;
        }));
        EXPECT_EQ(rows, (std::vector<int>{0, 1})) << size;
    }
}

TEST(BitmapContextTest, RowsMatchTheKeptBitmap) {
    std::vector<Rgba> pixels;
    // The channels step at different rates, so swapped channels or shifted pixels change the
    // result, and alpha varies along with colour.
    for (int i = 0; i < 70 * 3; ++i)
        pixels.push_back({i % 256, (i * 7) % 256, (i * 13) % 256, (i * 3) % 256});
    const Image image = imageOf(70, 3, pixels);
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{70, 3}, {33, 2}, {100, 5}}) {
        std::vector<Rgba> rows;
        // The width is copied into a capture of its own because a structured binding cannot be
        // captured directly before C++20.
        BitmapContext::drawRows(image, w, h, [&rows, width = w](int, const std::uint8_t* rgba) {
            for (int x = 0; x < width; ++x)
                rows.push_back({rgba[4 * x], rgba[4 * x + 1], rgba[4 * x + 2], rgba[4 * x + 3]});
            return true;
        });
        expectNear(rows, drawn(image, w, h));
    }
}

TEST(BitmapContextTest, NothingIsDrawnWithoutABitmapOrADrawableSize) {
    int calls = 0;
    // The result is true on each call, so a count of zero means the draw was refused before its
    // first row, not stopped by the callback.
    const auto count = [&](int, const std::uint8_t*) { return ++calls > 0; };
    EXPECT_FALSE(BitmapContext::drawRows(Image(), 2, 2, count));
    EXPECT_FALSE(BitmapContext::drawRows(Image::filled(2, 2, 0, 0, 0), 0, 2, count));
    EXPECT_FALSE(BitmapContext::drawRows(Image::filled(2, 2, 0, 0, 0), 1 << 16, 1 << 14, count));
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace platform::graphics
