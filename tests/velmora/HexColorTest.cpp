/*
 * Checks the colour helpers: reading a hexadecimal text into a Color, writing one back in two
 * styles, and judging colours by distance, saturation, closeness to black or white, and contrast.
 * The larger tests keep a table of inputs with expected results and run it through a helper in a
 * loop, so a new rule usually means a new row. They share no state except the console sink, which
 * the contrast test swaps and has to put back. Many rows sit exactly on a bound, so turning a
 * strict comparison into an inclusive one shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utils/UIColorExtension.h"
#include "platform/foundation/Console.h"

namespace velmora {
namespace {

using platform::graphics::Color;

// The reader is usable at compile time, which the colour-ink test relies on for its references.
static_assert(colorWithHexString("#ff0000") == Color{1, 0, 0, 1});

// Divides by 255, so 0x25, 0x96, 0xbe becomes 37/255, 150/255, 190/255. EXPECT_EQ adds no
// tolerance of its own, so the reader is held to the same fractions.
Color bytes(int r, int g, int b, double alpha = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, alpha}; }

struct HexCase {
    const char* name;
    std::string text;
    double alpha;
    Color expected;
};

// The digits form one number whose low 24 bits are split into red, green and blue, which explains
// the short and long rows. "#fff" is 0x000fff and gives 0, 15, 255, while 0x80ff0000 loses its top
// byte. The nine digits 1002596be need more than 32 bits, so the value stops at 0xffffffff and the
// colour is white.
TEST(HexColorTest, ReadsColourTexts) {
    const Color accent = bytes(0x25, 0x96, 0xbe);
    // A text without a usable first digit reads as zero, so bad input ends in black with the
    // caller's alpha instead of an error.
    const std::vector<HexCase> cases = {
        {"with #", "#2596be", 1.0, accent},
        {"without #, upper case", "2596BE", 1.0, accent},
        {"mixed case", "#2596Be", 1.0, accent},
        {"blanks and line breaks around", " \t\n#2596be \r\n", 1.0, accent},
        {"non-ASCII blanks around", "\u00a0\u2003#2596be\u3000\u2028", 1.0, accent},
        {"trailing characters", "#2596be;", 1.0, accent},
        {"trailing blank and text", "#2596be is the accent", 1.0, accent},
        {"pure red", "#ff0000", 1.0, bytes(255, 0, 0)},
        {"light grey", "#d3d3d1", 1.0, bytes(211, 211, 209)},
        {"eight digits keep the last six", "#80ff0000", 1.0, bytes(255, 0, 0)},
        {"three digits are not expanded", "#fff", 1.0, bytes(0, 15, 255)},
        {"one digit is blue", "#7", 1.0, bytes(0, 0, 7)},
        {"blank inside ends the number", "#25 96be", 1.0, bytes(0, 0, 0x25)},
        {"alpha is passed through", "#ff0000", 0.5, bytes(255, 0, 0, 0.5)},
        {"empty gives black", "", 1.0, bytes(0, 0, 0)},
        {"blanks only give black", " \n ", 1.0, bytes(0, 0, 0)},
        {"only # gives black", "#", 1.0, bytes(0, 0, 0)},
        {"second # gives black", "##2596be", 1.0, bytes(0, 0, 0)},
        {"other character first gives black", "#g2596b", 1.0, bytes(0, 0, 0)},
        {"black keeps the alpha", "none", 0.25, bytes(0, 0, 0, 0.25)},
        // As the platform's hexadecimal scanner reads them:
        {"blanks after # are skipped", "#  2596be", 1.0, accent},
        {"0x prefix", "#0x2596be", 1.0, accent},
        {"leading zeros are not significant", "#00000000002596be", 1.0, accent},
        {"more than 32 bits saturate", "#1002596be", 1.0, bytes(255, 255, 255)},
    };
    for (const HexCase& c : cases) {
        EXPECT_EQ(colorWithHexString(c.text, c.alpha), c.expected) << c.name;
    }
}

TEST(HexColorTest, AlphaDefaultsToOpaque) { EXPECT_EQ(colorWithHexString("#2596be").alpha, 1.0); }

TEST(HexColorTest, ComponentsAreTheFractions) {
    // Alpha is handed on as given, not divided by 255 like the other three components.
    EXPECT_EQ(components(colorWithHexString("#2596be", 0.5)),
              (ColorComponents{37 / 255.0, 150 / 255.0, 190 / 255.0, 0.5}));
    EXPECT_EQ(components(Color::clear()), (ColorComponents{0, 0, 0, 0}));
}

TEST(HexColorTest, CoreImageColorCarriesTheComponents) {
    const Color accent = colorWithHexString("#2596be", 0.5);
    EXPECT_EQ(coreImageColor(accent), accent);
}

TEST(HexColorTest, WritesHexTexts) {
    struct Case {
        Color color;
        std::string truncatedLower;  // toHexString
        std::string roundedUpper;    // hexStringFromUIColor
    };
    // The two writers differ in how they reach a byte. 0.5 * 255 is 127.5, which truncates to 7f
    // and rounds to 80; 0.002 * 255 is 0.51, which truncates to 00 and rounds to 01.
    const std::vector<Case> cases = {
        {{0.5, 0.5, 0.5, 1}, "#7f7f7f", "#808080"}, {colorWithHexString("#2596be"), "#2596be", "#2596BE"},
        {{1, 0, 0, 0}, "#ff0000", "#FF0000"},  // alpha plays no part
        {Color::black(), "#000000", "#000000"},     {{0.999, 0.002, 0.003, 1}, "#fe0000", "#FF0101"},
        {{1.5, -0.5, 0, 1}, "#ff0000", "#FF0000"},  // out of range: the nearest bound
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toHexString(c.color), c.truncatedLower);
        EXPECT_EQ(hexStringFromUIColor(c.color), c.roundedUpper);
    }
}

TEST(HexColorTest, TellsDistinctColours) {
    struct Case {
        const char* name;
        Color a, b;
        bool distinct;
    };
    // Two bounds meet here. A component has to differ by more than 0.25 to count, and two colours
    // that are both grey, with channels less than 0.03 apart, are never distinct. That is why
    // black and white give false, while 0.03 of red against white gives true.
    const std::vector<Case> cases = {
        {"same", {0.2, 0.4, 0.6, 1}, {0.2, 0.4, 0.6, 1}, false},
        {"red and blue", {1, 0, 0, 1}, {0, 0, 1, 1}, true},
        {"exactly 0.25 apart", {0.5, 0.2, 0.2, 1}, {0.75, 0.2, 0.2, 1}, false},
        {"alpha only, coloured", {1, 0, 0, 1}, {1, 0, 0, 0.5}, true},
        {"alpha only, grey", {0.5, 0.5, 0.5, 1}, {0.5, 0.5, 0.5, 0.5}, false},
        {"black and white are both grey", Color::black(), Color::white(), false},
        {"0.02 off grey is grey", {0.02, 0, 0, 1}, Color::white(), false},
        {"exactly 0.03 off grey is not grey", {0.03, 0, 0, 1}, Color::white(), true},
        {"grey and a colour", {0.5, 0.5, 0.5, 1}, {0.5, 0.9, 0.5, 1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDistinct(c.a, c.b), c.distinct) << c.name;
        // The answer must not depend on the argument order.
        EXPECT_EQ(isDistinct(c.b, c.a), c.distinct) << c.name << " (swapped)";
    }
}

TEST(HexColorTest, RaisesSaturationToTheMinimum) {
    struct Case {
        const char* name;
        Color color;
        double minimum;
        Color expected;
    };
    // Saturation is (max - min) / max, so 0.4, 0.4, 0.8 has 0.5. Raising it to 0.75 keeps the
    // largest channel and moves the lowest to 0.8 * (1 - 0.75) = 0.2. Black has a largest channel
    // of 0, so no saturation can change it.
    const std::vector<Case> cases = {
        {"saturated enough", {1, 0, 0, 1}, 0.5, {1, 0, 0, 1}},
        {"exactly the minimum", {0.4, 0.4, 0.8, 1}, 0.5, {0.4, 0.4, 0.8, 1}},
        {"blue raised", {0.4, 0.4, 0.8, 1}, 0.75, {0.2, 0.2, 0.8, 1}},
        {"grey takes hue 0 (red)", {0.5, 0.5, 0.5, 0.7}, 0.5, {0.5, 0.25, 0.25, 0.7}},
        {"black stays black", {0, 0, 0, 1}, 1, {0, 0, 0, 1}},
        {"green raised fully", {0.5, 1, 0.5, 1}, 1, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        const Color result = colorWithMinimumSaturation(c.color, c.minimum);
        // The result comes out of floating-point arithmetic, so it is compared with a small
        // tolerance instead of exactly.
        EXPECT_NEAR(result.red, c.expected.red, 1e-9) << c.name;
        EXPECT_NEAR(result.green, c.expected.green, 1e-9) << c.name;
        EXPECT_NEAR(result.blue, c.expected.blue, 1e-9) << c.name;
        EXPECT_NEAR(result.alpha, c.expected.alpha, 1e-9) << c.name;
    }
}

TEST(HexColorTest, TellsBlackOrWhiteByStrictBounds) {
    struct Case {
        Color color;
        bool blackOrWhite;
    };
    // All three channels must be above 0.91, or all three below 0.09; a channel exactly on the
    // bound fails, as does a single middle one. Alpha is ignored, as the rows with alpha 0 show.
    const std::vector<Case> cases = {
        {{0.92, 0.95, 1, 1}, true}, {{0.91, 0.95, 1, 1}, false}, {{0.08, 0, 0.05, 0}, true},
        {{0.09, 0, 0, 1}, false},   {{1, 1, 0.5, 1}, false},     {{1, 1, 1, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isBlackOrWhite(c.color), c.blackOrWhite)
            << c.color.red << " " << c.color.green << " " << c.color.blue;
    }
}

TEST(HexColorTest, TellsContrastByLuminanceRatioAndLogsTheOtherColour) {
    std::vector<std::string> lines;
    auto previous =
        platform::foundation::Console::setSink([&](const std::string& line) { lines.push_back(line); });
    struct Case {
        Color a, b;
        bool contrasting;
    };
    // The ratio is (lighter + 0.05) / (darker + 0.05) over weighted channel sums. 0.55 / 0.35 is
    // about 1.57 and fails, 0.55 / 0.30 is about 1.83 and passes, so these two rows enclose the
    // limit.
    const std::vector<Case> cases = {
        {{0.2, 0.4, 0.6, 1}, {0.2, 0.4, 0.6, 1}, false},  // ratio 1
        {Color::black(), Color::white(), true},           // ratio 21
        {Color::white(), Color::black(), true},
        {{0.5, 0.5, 0.5, 1}, {0.3, 0.3, 0.3, 1}, false},    // 0.55 / 0.35
        {{0.5, 0.5, 0.5, 1}, {0.25, 0.25, 0.25, 1}, true},  // 0.55 / 0.30
        {{0, 0, 0.3, 1}, Color::black(), false},            // 0.07166 / 0.05
        {{0, 1, 0, 1}, Color::black(), true},
    };
    for (const Case& c : cases) EXPECT_EQ(isContrastingColor(c.a, c.b), c.contrasting);
    // The sink refers to the local vector of lines, so it has to be replaced before the test can
    // return. The ASSERT below leaves early on failure and therefore comes after this.
    platform::foundation::Console::setSink(previous);
    ASSERT_EQ(lines.size(), cases.size());
    EXPECT_EQ(lines[1].rfind("color: ", 0), 0u);
    EXPECT_NE(lines[1].find("1 1 1 1"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace velmora
