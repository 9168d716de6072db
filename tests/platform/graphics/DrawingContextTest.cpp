#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/graphics/DrawingContext.h"

namespace platform::graphics {
namespace {

using Rgba = std::array<int, 4>;

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

Rgba pixelAt(const DrawingContext& context, int x, int y) {
    const std::uint8_t* p = context.data() + (static_cast<std::size_t>(y) * context.width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

Rgba pixelAt(const Image& image, int x, int y) {
    const std::uint8_t* p = image.data() + (static_cast<std::size_t>(y) * image.pixelWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance = 1) {
    for (int c = 0; c < 4; ++c) {
        if (std::abs(actual[c] - expected[c]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
                   << ") is not (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
                   << expected[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// An opaque white context to draw on.
DrawingContext whiteContext(int width, int height) {
    auto context = DrawingContext::create(width, height, true);
    EXPECT_TRUE(context.has_value());
    context->setFillColor(Color::white());
    context->fillRect(Rect(0, 0, width, height));
    return std::move(*context);
}

// The pixels of one row that are not white.
std::vector<int> markedColumns(const DrawingContext& context, int y) {
    std::vector<int> columns;
    for (int x = 0; x < context.width(); ++x) {
        if (pixelAt(context, x, y) != kWhite) columns.push_back(x);
    }
    return columns;
}

TEST(DrawingContextTest, StartsBlackWhenOpaqueAndTransparentOtherwise) {
    auto opaque = DrawingContext::create(3, 2, true);
    auto clear = DrawingContext::create(3, 2, false);
    ASSERT_TRUE(opaque && clear);
    EXPECT_TRUE(opaque->isOpaque());
    EXPECT_FALSE(clear->isOpaque());
    const Image opaqueImage = opaque->makeImage(), clearImage = clear->makeImage();
    EXPECT_EQ(opaqueImage.pixelWidth(), 3);
    EXPECT_EQ(opaqueImage.pixelHeight(), 2);
    EXPECT_EQ(opaqueImage.scale(), 1.0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(pixelAt(opaqueImage, x, y), kBlack);
            EXPECT_EQ(pixelAt(clearImage, x, y), (Rgba{0, 0, 0, 0}));
        }
    }
    // A context as large as a photo at a phone's screen scale starts the same, to its last pixel.
    for (const bool isOpaque : {true, false}) {
        const auto large = DrawingContext::create(3000, 1001, isOpaque);
        ASSERT_TRUE(large);
        const Rgba start = isOpaque ? kBlack : Rgba{0, 0, 0, 0};
        for (auto [x, y] : {std::pair{0, 0}, {2999, 0}, {1500, 500}, {2999, 1000}}) {
            EXPECT_EQ(pixelAt(*large, x, y), start) << x << "," << y;
        }
    }
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {1 << 16, 1 << 16}}) {
        EXPECT_FALSE(DrawingContext::create(w, h, true).has_value()) << w << "x" << h;
    }
}

TEST(DrawingContextTest, FillsRectanglesByCoverage) {
    struct Case {
        const char* name;
        Rect rect;
        bool antialias;
        std::vector<int> full;    // columns of row 5 painted fully
        std::vector<int> halves;  // columns of row 5 painted half
    };
    const std::vector<Case> cases = {
        {"on the pixel grid", Rect(2, 3, 4, 5), true, {2, 3, 4, 5}, {}},
        {"on the grid, aliased", Rect(2, 3, 4, 5), false, {2, 3, 4, 5}, {}},
        {"half pixels", Rect(2.5, 3, 4, 5), true, {3, 4, 5}, {2, 6}},
        {"half pixels, aliased: centres inside", Rect(2.5, 3, 4, 5), false, {2, 3, 4, 5}, {}},
        {"negative size", Rect(6, 8, -4, -5), true, {2, 3, 4, 5}, {}},
        {"beyond the edges", Rect(-5, -5, 100, 100), true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingContext context = whiteContext(10, 10);
        context.setShouldAntialias(c.antialias);
        context.setFillColor({1, 0, 0, 1});
        context.fillRect(c.rect);
        for (int x = 0; x < 10; ++x) {
            Rgba expected = kWhite;
            if (std::find(c.full.begin(), c.full.end(), x) != c.full.end()) expected = {255, 0, 0, 255};
            if (std::find(c.halves.begin(), c.halves.end(), x) != c.halves.end())
                expected = {255, 128, 128, 255};
            EXPECT_TRUE(near(pixelAt(context, x, 5), expected)) << "column " << x;
        }
    }
    // Rows: the rect's top and bottom edges, exactly.
    DrawingContext context = whiteContext(10, 10);
    context.setFillColor({1, 0, 0, 1});
    context.fillRect(Rect(2, 3, 4, 5));
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(pixelAt(context, 3, y), (y >= 3 && y < 8 ? Rgba{255, 0, 0, 255} : kWhite)) << "row " << y;
    }
}

TEST(DrawingContextTest, StrokesAreCentredOnThePathWithTheirJoins) {
    struct Case {
        LineJoin join;
        int cornerRed;  // the outermost corner pixel's coverage, in red byte terms over white
    };
    // A 4-wide stroke round (10, 10, 20, 20): the corner pixel (8, 8) lies inside a miter, mostly
    // inside a round join and outside a bevel.
    for (const Case& c : {Case{LineJoin::Miter, 0}, Case{LineJoin::Round, -1}, Case{LineJoin::Bevel, 255}}) {
        SCOPED_TRACE(static_cast<int>(c.join));
        DrawingContext context = whiteContext(40, 40);
        context.setStrokeColor(Color::black());
        context.setLineWidth(4);
        context.setLineJoin(c.join);
        context.strokeRect(Rect(10, 10, 20, 20));
        EXPECT_EQ(markedColumns(context, 20), (std::vector<int>{8, 9, 10, 11, 28, 29, 30, 31}));
        for (int x : {8, 11, 28, 31}) EXPECT_EQ(pixelAt(context, x, 20), kBlack);
        const Rgba corner = pixelAt(context, 8, 8);
        if (c.cornerRed < 0) {
            EXPECT_GT(corner[0], 10);
            EXPECT_LT(corner[0], 245);
        } else {
            EXPECT_TRUE(near(corner, {c.cornerRed, c.cornerRed, c.cornerRed, 255}));
        }
        EXPECT_TRUE(context.isPathEmpty());
    }
}

TEST(DrawingContextTest, StrokesOpenPolylinesWithCaps) {
    struct Case {
        LineCap cap;
        std::vector<int> columns;  // of row 10
    };
    // A 2-wide horizontal line from x 4 to x 12, then down: its start is capped.
    for (const Case& c : {Case{LineCap::Butt, {4, 5, 6, 7, 8, 9, 10, 11, 12}},
                          Case{LineCap::Square, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}}) {
        DrawingContext context = whiteContext(20, 20);
        context.setLineWidth(2);
        context.setLineCap(c.cap);
        context.addLines({{4, 11}, {12, 11}, {12, 18}});
        context.strokePath();
        EXPECT_EQ(markedColumns(context, 10), c.columns) << static_cast<int>(c.cap);
        EXPECT_EQ(markedColumns(context, 5), std::vector<int>{});
    }
    // A 1-wide line on a pixel edge covers half of each neighbour when antialiased.
    DrawingContext context = whiteContext(20, 20);
    context.moveTo({10, 2});
    context.lineTo({10, 18});
    context.strokePath();
    EXPECT_EQ(markedColumns(context, 10), (std::vector<int>{9, 10}));
    EXPECT_TRUE(near(pixelAt(context, 9, 10), {128, 128, 128, 255}));
}

TEST(DrawingContextTest, CompositesTranslucentFillOverTheImage) {
    const Image photo = Image::filled(8, 8, 200, 100, 50);
    auto context = DrawingContext::create(8, 8, true);
    ASSERT_TRUE(context);
    ASSERT_TRUE(context->drawImage(photo, Rect(0, 0, 8, 8)));
    context->setFillColor({0, 1, 0, 0.3});
    // Overlapping subpaths of one path are filled once (non-zero winding).
    context->addRect(Rect(0, 0, 6, 6));
    context->addRect(Rect(2, 2, 6, 6));
    context->fillPath();
    const Rgba greened{140, 147, 35, 255};
    EXPECT_TRUE(near(pixelAt(*context, 1, 1), greened));
    EXPECT_TRUE(near(pixelAt(*context, 3, 3), greened));
    EXPECT_TRUE(near(pixelAt(*context, 7, 7), greened));
    EXPECT_EQ(pixelAt(*context, 7, 0), (Rgba{200, 100, 50, 255}));

    // Over nothing, the picture keeps the fill's own alpha and colour.
    auto clear = DrawingContext::create(2, 2, false);
    clear->setFillColor({0, 1, 0, 0.3});
    clear->fillRect(Rect(0, 0, 2, 2));
    EXPECT_TRUE(near(pixelAt(clear->makeImage(), 0, 0), {0, 255, 0, 77}));

    // A translucent image over an opaque context is composited over black and stays opaque.
    auto opaque = DrawingContext::create(2, 2, true);
    opaque->drawImage(Image::filled(2, 2, 255, 255, 255, 128), Rect(0, 0, 2, 2));
    EXPECT_TRUE(near(pixelAt(opaque->makeImage(), 1, 1), {128, 128, 128, 255}));
}

TEST(DrawingContextTest, RestoresTheSavedState) {
    DrawingContext context = whiteContext(20, 20);
    context.saveState();
    context.setLineWidth(7);
    context.setLineJoin(LineJoin::Round);
    context.setLineCap(LineCap::Square);
    context.setStrokeColor({1, 0, 0, 1});
    context.setFillColor({0, 0, 1, 0.5});
    context.setShouldAntialias(false);
    context.translateBy(10, 10);
    context.restoreState();
    EXPECT_EQ(context.lineWidth(), 1.0);
    EXPECT_EQ(context.lineJoin(), LineJoin::Miter);
    EXPECT_EQ(context.lineCap(), LineCap::Butt);
    EXPECT_EQ(context.strokeColor(), Color::black());
    EXPECT_EQ(context.fillColor(), Color::white());
    EXPECT_TRUE(context.shouldAntialias());
    EXPECT_TRUE(context.transform().isIdentity());
    context.restoreState();  // nothing saved: no change
    EXPECT_EQ(context.fillColor(), Color::white());

    // Colours are clamped into range; negative widths stroke nothing.
    context.setFillColor({2, -1, 0.5, 3});
    EXPECT_EQ(context.fillColor(), (Color{1, 0, 0.5, 1}));
    context.setLineWidth(-3);
    context.strokeRect(Rect(2, 2, 10, 10));
    EXPECT_EQ(markedColumns(context, 5), std::vector<int>{});
}

TEST(DrawingContextTest, MapsPathsAndImagesThroughTheTransform) {
    // Flipped as for drawing in coordinates whose y grows upwards from the bottom edge.
    DrawingContext context = whiteContext(10, 10);
    context.translateBy(0, 10);
    context.scaleBy(1, -1);
    context.setFillColor({0, 0, 1, 1});
    context.fillRect(Rect(1, 0, 2, 3));
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(pixelAt(context, 1, y), (y >= 7 ? Rgba{0, 0, 255, 255} : kWhite)) << y;
    }
    // The width is measured in user units: scaled by 2, a 1-wide stroke covers 2 pixels a side.
    DrawingContext scaled = whiteContext(20, 20);
    scaled.scaleBy(2, 2);
    scaled.strokeRect(Rect(2, 2, 5, 5));
    EXPECT_EQ(markedColumns(scaled, 8), (std::vector<int>{3, 4, 13, 14}));

    // A picture whose top row is red and bottom row blue, drawn under the flip, comes upside down.
    const Image stripes(1, 2, {255, 0, 0, 255, 0, 0, 255, 255});
    auto flipped = DrawingContext::create(2, 4, true);
    flipped->translateBy(0, 4);
    flipped->scaleBy(1, -1);
    ASSERT_TRUE(flipped->drawImage(stripes, Rect(0, 0, 2, 4)));
    EXPECT_EQ(pixelAt(*flipped, 1, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(*flipped, 1, 3), (Rgba{255, 0, 0, 255}));
}

TEST(DrawingContextTest, DrawsImagesUprightAndScaledToFillTheRect) {
    auto context = DrawingContext::create(6, 6, true);
    ASSERT_TRUE(context);
    ASSERT_TRUE(context->drawImage(Image::filled(1, 1, 9, 99, 199), Rect(1, 2, 3, 3)));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 2 && y < 5;
            EXPECT_EQ(pixelAt(*context, x, y), (inside ? Rgba{9, 99, 199, 255} : kBlack)) << x << "," << y;
        }
    }
    // Stored red then blue, left to right; shown turned a quarter clockwise: red above blue.
    const Image turned =
        Image(2, 1, {255, 0, 0, 255, 0, 0, 255, 255}).withOrientation(ImageOrientation::Right);
    auto upright = DrawingContext::create(1, 2, true);
    ASSERT_TRUE(upright->drawImage(turned, Rect(Point{}, turned.size())));
    EXPECT_EQ(pixelAt(*upright, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*upright, 0, 1), (Rgba{0, 0, 255, 255}));

    EXPECT_FALSE(context->drawImage(Image(), Rect(0, 0, 6, 6)));
    EXPECT_FALSE(context->drawImage(Image::filled(1, 1, 0, 0, 0), Rect(0, 0, 0, 6)));
}

// Without interpolation each pixel takes the image pixel nearest its centre: a whole factor repeats
// the image's pixels, flipped, clipped and composited as any drawing is.
TEST(DrawingContextTest, DrawsImagesWithoutInterpolationAsTheirNearestPixels) {
    // Red, green / blue, translucent black (alpha 128).
    const Image square(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 128});
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, grey{128, 128, 128, 255};
    struct Case {
        const char* name;
        bool flipY;
        Rect rect;
        std::vector<std::vector<Rgba>> expected;  // rows of the 6 x 6 context's top-left corner
    };
    const Case cases[] = {
        {"three times", false, Rect(0, 0, 6, 6),
         {{red, red, red, green, green, green}, {red, red, red, green, green, green},
          {red, red, red, green, green, green}, {blue, blue, blue, grey, grey, grey}}},
        {"upside down", true, Rect(0, 0, 6, 6),
         {{blue, blue, blue, grey, grey, grey}, {blue, blue, blue, grey, grey, grey},
          {blue, blue, blue, grey, grey, grey}, {red, red, red, green, green, green}}},
        {"partly outside, by a third", false, Rect(-2, -2, 6, 6),
         {{red, green, green, green, kWhite, kWhite}, {blue, grey, grey, grey, kWhite, kWhite}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingContext context = whiteContext(6, 6);
        if (c.flipY) {
            context.translateBy(0, 6);
            context.scaleBy(1, -1);
        }
        context.setInterpolationQuality(InterpolationQuality::None);
        ASSERT_TRUE(context.drawImage(square, c.rect));
        for (std::size_t y = 0; y < c.expected.size(); ++y) {
            for (std::size_t x = 0; x < c.expected[y].size(); ++x) {
                EXPECT_TRUE(near(pixelAt(context, int(x), int(y)), c.expected[y][x])) << x << "," << y;
            }
        }
    }
    // Shrunk to one pixel a side, the pixel nearest the centre wins: no average.
    DrawingContext one = whiteContext(1, 1);
    one.setInterpolationQuality(InterpolationQuality::None);
    ASSERT_TRUE(one.drawImage(Image(3, 1, {0, 0, 0, 255, 10, 20, 30, 255, 0, 0, 0, 255}), Rect(0, 0, 1, 1)));
    EXPECT_EQ(pixelAt(one, 0, 0), (Rgba{10, 20, 30, 255}));
    // Saved and restored with the rest of the state.
    one.saveState();
    one.setInterpolationQuality(InterpolationQuality::Default);
    one.restoreState();
    EXPECT_EQ(one.interpolationQuality(), InterpolationQuality::None);
}

// Drawn partly off the bitmap, scaled and upright or flipped, a picture shows exactly the rows it
// shows when drawn whole: rows off the bitmap are skipped, not shifted into view.
TEST(DrawingContextTest, APictureDrawnPartlyOffTheBitmapShowsTheSameRowsAsWhole) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 3; ++x) rgba.insert(rgba.end(), {std::uint8_t(40 * y), std::uint8_t(80 * x), 7, 255});
    }
    const Image picture(3, 5, rgba);
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "upright");
        const auto draw = [&](int height, double top) {
            auto context = DrawingContext::create(6, height, true);
            if (flipped) {
                context->translateBy(0, height);
                context->scaleBy(1, -1);
            }
            EXPECT_TRUE(context->drawImage(picture, Rect(0, top, 6, 12)));
            return std::move(*context);
        };
        const DrawingContext whole = draw(12, 0);
        // Four rows of the bitmap showing a third of the picture, the rest of it off the bitmap:
        // above its top, or (flipped) below its bottom.
        const DrawingContext band = draw(4, flipped ? 0 : -8);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) EXPECT_EQ(pixelAt(band, x, y), pixelAt(whole, x, y + 8)) << x << "," << y;
        }
    }
}

TEST(DrawingContextTest, AnImageMadeFromAContextNoLongerNeededTakesItsPixels) {
    for (const bool opaque : {true, false}) {
        SCOPED_TRACE(opaque ? "opaque" : "transparent");
        auto context = DrawingContext::create(3, 2, opaque);
        ASSERT_TRUE(context);
        context->setFillColor({1, 0.5, 0, 0.5});
        context->fillRect(Rect(0, 0, 2, 2));
        const Image copy = context->makeImage();
        const Image taken = std::move(*context).makeImage();
        EXPECT_EQ(taken.pixels(), copy.pixels());
        EXPECT_EQ(taken.pixelWidth(), 3);
        EXPECT_EQ(context->width(), 0);
    }
}

TEST(DrawingContextTest, BuildsPathsAsThePlatformDoes) {
    DrawingContext context = whiteContext(20, 20);
    context.lineTo({5, 5});  // no current point: ignored
    EXPECT_TRUE(context.isPathEmpty());
    // After a closed triangle a line starts again from the triangle's first point.
    context.moveTo({2, 2});
    context.lineTo({8, 2});
    context.lineTo({2, 8});
    context.closePath();
    context.lineTo({2, 18});
    context.setLineWidth(2);
    context.strokePath();
    EXPECT_TRUE(context.isPathEmpty());
    EXPECT_EQ(markedColumns(context, 15), (std::vector<int>{1, 2}));
    // Painting with an empty path draws nothing.
    context.fillPath();
    EXPECT_EQ(markedColumns(context, 12), (std::vector<int>{1, 2}));
    // Non-finite points leave their subpath out.
    context.moveTo({10, 10});
    context.lineTo({std::nan(""), 10});
    context.lineTo({18, 18});
    context.fillPath();
    EXPECT_EQ(markedColumns(context, 14), (std::vector<int>{1, 2}));
}

TEST(DrawingContextTest, ExtremeInputsDrawWithoutFault) {
    const double inf = std::numeric_limits<double>::infinity();
    DrawingContext context = whiteContext(16, 16);
    // A far corner still fills what lies on the bitmap.
    context.setFillColor({1, 0, 0, 1});
    context.addLines({{0, 0}, {1e300, 0}, {0, 1e300}});
    context.fillPath();
    EXPECT_EQ(pixelAt(context, 15, 0), (Rgba{255, 0, 0, 255}));
    // Infinite points, huge widths, a collapsed transform: no fault, and the bitmap is all painted.
    context.addLines({{0, 0}, {inf, 5}, {5, -inf}});
    context.fillPath();
    context.setLineWidth(1e12);
    context.setLineCap(LineCap::Square);
    context.addLines({{8, 8}, {9, 9}});
    context.strokePath();
    EXPECT_EQ(pixelAt(context, 0, 15), kBlack);
    context.saveState();
    context.scaleBy(0, 0);
    context.addRect(Rect(1, 1, 2, 2));
    context.drawPath(PathDrawingMode::FillStroke);
    EXPECT_FALSE(context.drawImage(Image::filled(1, 1, 1, 2, 3), Rect(0, 0, 4, 4)));
    context.restoreState();
    EXPECT_FALSE(context.drawImage(Image::filled(1, 1, 1, 2, 3), Rect(0, 0, 1e12, 1e12)));
    EXPECT_FALSE(context.drawImage(Image::filled(1, 1, 1, 2, 3), Rect(0, 0, inf, 4)));
    // Partly off the bitmap: the visible part is drawn.
    EXPECT_TRUE(context.drawImage(Image::filled(1, 1, 1, 2, 3), Rect(-4, 12, 6, 10)));
    EXPECT_EQ(pixelAt(context, 1, 15), (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(pixelAt(context, 2, 15), kBlack);
    EXPECT_EQ(pixelAt(context, 1, 11), kBlack);
}

}  // namespace
}  // namespace platform::graphics
