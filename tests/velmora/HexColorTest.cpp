#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utils/UIColorExtension.h"

namespace velmora {
namespace {

using platform::graphics::Color;

// The reader is usable at compile time, which the colour-ink test relies on for its references.
static_assert(colorWithHexString("#ff0000") == Color{1, 0, 0, 1});

Color bytes(int r, int g, int b, double alpha = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, alpha}; }

struct HexCase {
    const char* name;
    std::string text;
    double alpha;
    Color expected;
};

TEST(HexColorTest, ReadsColourTexts) {
    const Color accent = bytes(0x25, 0x96, 0xbe);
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
    EXPECT_EQ(components(colorWithHexString("#2596be", 0.5)),
              (ColorComponents{37 / 255.0, 150 / 255.0, 190 / 255.0, 0.5}));
    EXPECT_EQ(components(Color::clear()), (ColorComponents{0, 0, 0, 0}));
}

}  // namespace
}  // namespace velmora
