/*
 * Checks how pictures are measured: the mean brightness used by the liveness gate, and the search
 * for coloured ink that tells a colour photo from a greyscale copy. Small images are built from
 * byte lists, measured, and compared with values worked out by hand or by a slower reference
 * calculation in the test. Both measures work on premultiplied pixels at the image's point size,
 * so alpha, scale and orientation can change a result. The ink search also announces a find on the
 * console, and the fixture counts those lines to prove that one picture gives one announcement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/utils/ImageUtils.h"
#include "common/utils/UIColorExtension.h"
#include "liveness/antispoof/FaceAntiSpoofing.h"
#include "liveness/antispoof/Pixel.h"
#include "platform/graphics/Image.h"
#include "support/Sandbox.h"

namespace velmora {
namespace {

using platform::graphics::Image;
using platform::graphics::ImageOrientation;
using Rgba = std::array<int, 4>;

// The five reference inks. Tests that compute expected results loop over this list, so it has to
// agree with the references inside ImageUtils.
const std::array<const char*, 5> kInkTexts = {"#ff0000", "#b32928", "#d01b2b", "#0000ff", "#2d437b"};

// Repeats the given pixels until the image is full: red, red, white at 3 x 2 makes two equal rows.
// The list must not be empty, because its size is the divisor of the index. Width and height are
// in pixels; dividing them by the scale gives the point size.
Image imageOf(int width, int height, const std::vector<Rgba>& pixels, double scale = 1.0,
              ImageOrientation orientation = ImageOrientation::Up) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < width * height; ++i) {
        for (int c : pixels[static_cast<std::size_t>(i) % pixels.size()])
            bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return Image(width, height, std::move(bytes), scale, orientation);
}

Image pixel(int r, int g, int b, int a = 255) { return Image::filled(1, 1, r, g, b, a); }

struct InkCase {
    const char* name;
    Rgba pixel;
    bool ink;
};

// Each one-pixel photo is ink or not, as its case says.
void expectInk(const std::vector<InkCase>& cases) {
    for (const InkCase& c : cases) {
        EXPECT_EQ(ImageUtils::isPhotoColored(pixel(c.pixel[0], c.pixel[1], c.pixel[2], c.pixel[3])), c.ink)
            << c.name;
    }
}

// Adds two shortcuts to the sandbox, whose recorded console lines grow during a test. A test that
// measures several pictures therefore compares counts before and after, or a total at the end.
class ImageMeasuresTest : public testing::Sandbox {
protected:
    std::int64_t brightness(const Image& image) { return FaceAntiSpoofing().checkBrightness(image, 1); }
    int coloredLines() {
        int n = 0;
        // The whole line has to match, so other console output is not counted.
        for (const std::string& line : consoleLines()) n += line == "colored :";
        return n;
    }
};

TEST(PixelTest, ByteViewsReadAndWriteTheirOwnBits) {
    Pixel p(0x44332211u);  // bytes 17, 34, 51, 68 from the lowest
    EXPECT_EQ(p.red(), 17);
    EXPECT_EQ(p.green(), 34);
    EXPECT_EQ(p.blue(), 51);
    EXPECT_EQ(p.alpha(), 68);
    p.setGreen(170);
    EXPECT_EQ(p.value, 0x4433aa11u);

    struct Write {
        void (Pixel::*set)(std::uint8_t);
        std::uint32_t expected;
    };
    // The writes start from the same value in a fresh Pixel, so a setter that spills into a
    // neighbouring byte shows in the full 32-bit comparison.
    for (const Write& w : {Write{&Pixel::setRed, 0x443322ffu}, Write{&Pixel::setGreen, 0x4433ff11u},
                           Write{&Pixel::setBlue, 0x44ff2211u}, Write{&Pixel::setAlpha, 0xff332211u}}) {
        Pixel q(0x44332211u);
        (q.*w.set)(0xff);
        EXPECT_EQ(q.value, w.expected);
    }
    EXPECT_EQ(Pixel().value, 0u);
}

TEST_F(ImageMeasuresTest, BrightnessScores) {
    struct Case {
        const char* name;
        Image image;
        std::int64_t expected;
    };
    // The score is the truncated mean of all premultiplied colour bytes. 200, 100, 50 gives 350 /
    // 3 = 116, and a white pixel beside 0, 0, 1 gives 766 / 6 = 127. White at alpha 128 counts as
    // 128. A side shorter than one point truncates to zero pixels, which has to give 0 and not a
    // division by zero.
    const std::vector<Case> cases = {
        {"one pixel 200/100/50", pixel(200, 100, 50), 116},
        {"white", Image::filled(8, 8, 255, 255, 255), 255},
        {"black", Image::filled(8, 8, 0, 0, 0), 0},
        {"half-transparent white counts premultiplied", pixel(255, 255, 255, 128), 128},
        {"fully transparent white", pixel(255, 255, 255, 0), 0},
        {"mean truncated", imageOf(2, 1, {{255, 255, 255, 255}, {0, 0, 1, 255}}), 127},
        {"scale 2, measured at its point size", Image::filled(200, 100, 90, 90, 90, 255, 2.0), 90},
        {"less than one point wide", Image::filled(1, 30, 255, 255, 255, 255, 2.0), 0},
        {"less than one point high", Image::filled(30, 1, 255, 255, 255, 255, 1.5), 0},
        {"no bitmap", Image(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(brightness(c.image), c.expected) << c.name;
}

TEST_F(ImageMeasuresTest, BrightnessSumsEveryPremultipliedPixel) {
    // Wider than one block of the summing loop, with a partial last block and mixed alpha.
    std::mt19937 random(7);
    std::vector<Rgba> pixels;
    std::int64_t total = 0;
    for (int i = 0; i < 131 * 5; ++i) {
        // Every third pixel gets a random alpha, so opaque and translucent pixels are mixed within
        // the rows.
        const Rgba p{int(random() % 256), int(random() % 256), int(random() % 256),
                     i % 3 ? 255 : int(random() % 256)};
        pixels.push_back(p);
        // The channels are rounded one by one after premultiplying. Summing first and rounding
        // once would give a different total.
        for (int c = 0; c < 3; ++c) total += std::lround(p[c] * p[3] / 255.0);
    }
    // The divisor is the number of colour bytes, 3 * 655 = 1965; integer division truncates as the
    // measure does.
    EXPECT_EQ(brightness(imageOf(131, 5, pixels)), total / (3 * 131 * 5));
}

TEST_F(ImageMeasuresTest, BrightnessIgnoresTheSecondArgument) {
    const Image image = imageOf(3, 1, {{10, 200, 30, 255}, {90, 0, 255, 255}, {1, 2, 3, 255}});
    FaceAntiSpoofing measure;
    const std::int64_t score = measure.checkBrightness(image, 1);
    // Zero, a negative and the largest value would all disturb the score if the argument took part
    // in the calculation.
    for (std::int64_t other : {std::int64_t{0}, std::int64_t{-5}, std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(measure.checkBrightness(image, other), score);
    }
    EXPECT_EQ(FaceAntiSpoofing::BRIGHTNESS_THRESHOLD, 70);
}

TEST_F(ImageMeasuresTest, EachInkColourIsFoundAndAnnouncedOnce) {
    for (const char* text : kInkTexts) {
        const platform::graphics::Color ink = colorWithHexString(text);
        const int r = int(ink.red * 255), g = int(ink.green * 255), b = int(ink.blue * 255);
        // Lines from the earlier inks are still recorded, so the count is taken anew before this
        // picture.
        const int before = coloredLines();
        // Many ink pixels, one console line.
        EXPECT_TRUE(ImageUtils::isPhotoColored(Image::filled(100, 40, r, g, b))) << text;
        EXPECT_EQ(coloredLines(), before + 1) << text;
    }
    EXPECT_EQ(consoleLines().size(), kInkTexts.size());
}

TEST_F(ImageMeasuresTest, NearMissesAreNotInk) {
    // Distances are sums of absolute byte differences: below 100 matches, 100 does not.
    const std::vector<InkCase> cases = {
        {"red, 99 off", {255, 99, 0, 255}, true},
        {"red, 100 off", {255, 100, 0, 255}, false},
        {"dark red, 99 off", {179, 140, 40, 255}, true},
        {"dark red, 100 off", {179, 141, 40, 255}, false},
        {"crimson, 99 off", {208, 126, 43, 255}, true},
        {"crimson, 100 off", {208, 127, 43, 255}, false},
        {"blue, 99 off", {0, 99, 255, 255}, true},
        {"blue, 100 off", {0, 100, 255, 255}, false},
        {"navy, 99 off", {45, 166, 123, 255}, true},
        {"navy, 100 off", {45, 167, 123, 255}, false},
        {"blue, 99 over three channels", {33, 33, 222, 255}, true},
        {"blue, 100 over three channels", {33, 34, 222, 255}, false},
        {"white", {255, 255, 255, 255}, false},
        {"green", {0, 255, 0, 255}, false},
        {"half-transparent red is dark red, premultiplied", {255, 0, 0, 128}, false},
        {"transparent", {0, 0, 0, 0}, false},
    };
    expectInk(cases);
    int expectedLines = 0;
    // One line is expected for each picture with ink and none for the rest; the size check below
    // also rules out any other output.
    for (const InkCase& c : cases) expectedLines += c.ink;
    EXPECT_EQ(coloredLines(), expectedLines);
    EXPECT_EQ(consoleLines().size(), static_cast<std::size_t>(expectedLines));
}

// A greyscale copy of a card must not pass: every grey from about 46 to 88 lies within the dark
// blue's distance, and so do greys with the faint cast of a photographed copy. A pixel is a grey when
// its channels lie within 16 levels of one another; tinted pixels at the same distance stay ink.
TEST_F(ImageMeasuresTest, GreysAreNeverInk) {
    for (int v = 0; v < 256; ++v) EXPECT_FALSE(ImageUtils::isPhotoColored(pixel(v, v, v))) << v;
    // 60, 60, 75 and 60, 60, 76 are 70 and 69 away from #2d437b, well within reach. What separates
    // them is the spread between their highest and lowest channel: 15 makes a grey, 16 does not.
    expectInk({
        {"grey with a faint blue cast", {60, 62, 70, 255}, false},
        {"channels 15 apart", {60, 60, 75, 255}, false},
        {"channels 16 apart", {60, 60, 76, 255}, true},
        {"the dark blue itself", {45, 67, 123, 255}, true},
        {"the dark blue, faded", {70, 80, 118, 255}, true},
        {"the dark red", {179, 41, 40, 255}, true},
    });
}

TEST_F(ImageMeasuresTest, InkIsFoundWhereverItIs) {
    // Rows wider than the test's blocks, with a partial last block: every position counts.
    const int width = 150, height = 2;
    for (int position = 0; position < width * height; ++position) {
        std::vector<Rgba> pixels(width * height, Rgba{240, 240, 240, 255});
        // A single ink pixel on light grey has to be enough, so skipping any position in a row
        // would fail here.
        pixels[position] = {45, 67, 123, 255};
        ASSERT_TRUE(ImageUtils::isPhotoColored(imageOf(width, height, pixels))) << position;
    }
    EXPECT_FALSE(ImageUtils::isPhotoColored(Image::filled(width, height, 240, 240, 240)));
    EXPECT_EQ(coloredLines(), width * height);
}

TEST_F(ImageMeasuresTest, InkIsLookedForAtThePointSize) {
    struct Case {
        const char* name;
        Image image;
        bool ink;
    };
    const Rgba red{255, 0, 0, 255}, white{255, 255, 255, 255};
    // The picture is first drawn at its point size, which averages neighbours. One red and three
    // whites become about 255, 191, 191, which is 382 from red; two reds and one white become 255,
    // 85, 85, which is 170 away. Both are beyond the limit of 100.
    const std::vector<Case> cases = {
        {"one red pixel of four at scale 1", imageOf(2, 2, {red, white, white, white}), true},
        // At scale 2 the four pixels make one, pink.
        {"one red pixel of four at scale 2", imageOf(2, 2, {red, white, white, white}, 2.0), false},
        // 1.5 points wide is one pixel, not two: red, red and white average to pink.
        {"1.5 points truncated to 1", imageOf(3, 2, {red, red, white}, 2.0), false},
        {"same pixels at scale 1", imageOf(3, 2, {red, red, white}), true},
        // Turned a quarter, the 2 x 1 pixels are stretched unturned into 1 x 2: each pixel pink.
        {"quarter turn drawn unturned", imageOf(2, 1, {red, white}, 1.0, ImageOrientation::Right), false},
        {"half turn", imageOf(2, 1, {red, white}, 1.0, ImageOrientation::Down), true},
        {"less than one point", Image::filled(1, 1, 255, 0, 0, 255, 2.0), false},
        {"no bitmap", Image(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(ImageUtils::isPhotoColored(c.image), c.ink) << c.name;
}

TEST_F(ImageMeasuresTest, ColorDistanceOnTheByteScale) {
    // The distance is the square root of the summed byte differences, with red in the lowest byte
    // of the pixel.
    EXPECT_EQ(ImageUtils::colorDistance(colorWithHexString("#ff0000"), Pixel(0x000000ffu)), 0.0);
    // |41 - 37| + |150 - 150| + |185 - 190| = 9; alpha plays no part.
    EXPECT_EQ(ImageUtils::colorDistance(colorWithHexString("#2596be"), Pixel(0x00b99629u)), 3.0);
    EXPECT_EQ(ImageUtils::colorDistance(colorWithHexString("#2596be", 0.2), Pixel(0xffb99629u)), 3.0);
    EXPECT_DOUBLE_EQ(ImageUtils::colorDistance(colorWithHexString("#000000"), Pixel(0x00ffffffu)),
                     std::sqrt(765.0));
}

TEST_F(ImageMeasuresTest, InkTestAgreesWithTheColourDistance) {
    std::vector<Rgba> samples;
    // Steps of 17 give 16 values per channel, from 0 to 255 inclusive, so 4096 colours cover the
    // whole cube.
    for (int r = 0; r < 256; r += 17) {
        for (int g = 0; g < 256; g += 17) {
            for (int b = 0; b < 256; b += 17) samples.push_back({r, g, b, 255});
        }
    }
    // Pixels around the edge of each reference's reach, 99 and 100 away.
    std::mt19937 random(3);
    for (const char* text : kInkTexts) {
        const platform::graphics::Color ink = colorWithHexString(text);
        const std::array<int, 3> centre{int(ink.red * 255), int(ink.green * 255), int(ink.blue * 255)};
        for (int n = 0; n < 300; ++n) {
            // Alternates between 99, just inside the reach, and 100, just outside.
            int left = 99 + n % 2;
            std::array<int, 3> p = centre;
            for (int c = 0; c < 3 && left > 0; ++c) {
                // The first two channels take a random share and the last takes whatever is left.
                const int step = c == 2 ? left : int(random() % (left + 1));
                // The step is cut at 0 and 255. What cannot be spent stays in the remainder, so
                // some samples end up closer than 99.
                const int up = std::min(step, 255 - p[c]), down = std::min(step, p[c]);
                const int moved = random() % 2 ? up : -down;
                p[c] += moved;
                left -= std::abs(moved);
            }
            samples.push_back({p[0], p[1], p[2], 255});
        }
    }
    for (const Rgba& s : samples) {
        const Pixel px(static_cast<std::uint32_t>(s[0] | s[1] << 8 | s[2] << 16 | s[3] << 24));
        bool expected = false;
        for (const char* text : kInkTexts) {
            // Truncating the root and asking for less than 10 equals a sum below 100: the root of
            // 99 is 9.95 and passes, the root of 100 is 10 and fails.
            expected = expected || std::trunc(ImageUtils::colorDistance(colorWithHexString(text), px)) < 10;
        }
        // Greys are never ink (see GreysAreNeverInk).
        expected = expected && std::max({s[0], s[1], s[2]}) - std::min({s[0], s[1], s[2]}) >= 16;
        ASSERT_EQ(ImageUtils::isPhotoColored(pixel(s[0], s[1], s[2])), expected)
            << s[0] << "," << s[1] << "," << s[2];
    }
}

}  // namespace
}  // namespace velmora
