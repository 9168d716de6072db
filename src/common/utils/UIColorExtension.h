#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"

namespace velmora {

// A colour's red, green, blue and alpha, each a fraction from 0 to 1 for the colours the library makes.
struct ColorComponents {
    double red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const ColorComponents&) const = default;
};

namespace hex_color_detail {

// Length of the blank or line break (UTF-8) that starts at `pos`, or 0.
constexpr std::size_t blankAt(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const std::size_t left = s.size() - pos;
    if (left >= 1 && (byte(pos) == 0x20 || (byte(pos) >= 0x09 && byte(pos) <= 0x0d))) return 1;
    if (left >= 2 && byte(pos) == 0xc2 && (byte(pos + 1) == 0x85 || byte(pos + 1) == 0xa0)) return 2;
    if (left >= 3) {
        const unsigned a = byte(pos), b = byte(pos + 1), c = byte(pos + 2);
        if (a == 0xe1 && b == 0x9a && c == 0x80) return 3;  // U+1680
        if (a == 0xe2 && b == 0x80 && ((c >= 0x80 && c <= 0x8a) || c == 0xa8 || c == 0xa9 || c == 0xaf)) {
            return 3;  // U+2000..200A, 2028, 2029, 202F
        }
        if (a == 0xe2 && b == 0x81 && c == 0x9f) return 3;  // U+205F
        if (a == 0xe3 && b == 0x80 && c == 0x80) return 3;  // U+3000
    }
    return 0;
}

// Length of the blank or line break that ends right before `end`, or 0.
constexpr std::size_t blankBefore(std::string_view s, std::size_t end) {
    for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
        if (blankAt(s.substr(0, end), end - length) == length) return length;
    }
    return 0;
}

constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the hexadecimal number at the start of `s`, read as a text scanner reads an
// unsigned 32-bit hexadecimal integer: leading blanks skipped, an optional "0x" or "0X", then the
// run of hexadecimal digits up to the first other character; 0 when there is no digit, and all
// bits set when the number does not fit in 32 bits.
constexpr std::uint32_t scanHex(std::string_view s) {
    std::size_t pos = 0;
    while (std::size_t n = blankAt(s, pos)) pos += n;
    if (s.size() - pos >= 3 && s[pos] == '0' && (s[pos + 1] == 'x' || s[pos + 1] == 'X') &&
        hexDigit(s[pos + 2]) >= 0) {
        pos += 2;
    }
    std::uint32_t value = 0;
    bool overflow = false;
    for (; pos < s.size() && hexDigit(s[pos]) >= 0; ++pos) {
        if (value > 0x0fffffffu) overflow = true;
        value = value << 4 | static_cast<std::uint32_t>(hexDigit(s[pos]));
    }
    return overflow ? 0xffffffffu : value;
}

}  // namespace hex_color_detail

// The colour of a hexadecimal colour text, red first, as in "#2596be": blanks and line breaks
// around the text are ignored, one leading "#" may be left out, digits may be in either case and
// whatever follows the digits is ignored. The number's lowest three bytes are blue, green and red,
// so of up to eight digits only the last six count and fewer than six fill from blue upward. A text
// without digits gives black. Alpha never comes from the text.
constexpr platform::graphics::Color colorWithHexString(std::string_view hexString, double alpha = 1.0) {
    using namespace hex_color_detail;
    std::size_t begin = 0, end = hexString.size();
    while (begin < end) {
        const std::size_t n = blankAt(hexString.substr(0, end), begin);
        if (n == 0) break;
        begin += n;
    }
    while (end > begin) {
        const std::size_t n = blankBefore(hexString.substr(begin), end - begin);
        if (n == 0) break;
        end -= n;
    }
    std::string_view text = hexString.substr(begin, end - begin);
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    const std::uint32_t value = scanHex(text);
    return {((value >> 16) & 255) / 255.0, ((value >> 8) & 255) / 255.0, (value & 255) / 255.0, alpha};
}

// The colour as the platform's image-processing colour, which here is the colour type itself.
platform::graphics::Color coreImageColor(const platform::graphics::Color& color);

// The colour's components, read through its image-processing colour, as the colour-ink test reads
// them.
ColorComponents components(const platform::graphics::Color& color);

// The two hex writers and the saturation floor take a component outside 0..1 as its nearest bound.

// "#rrggbb" in lower case, each component times 255 truncated toward zero (0.5 gives 7f). Alpha
// plays no part.
std::string toHexString(const platform::graphics::Color& color);

// "#RRGGBB" in upper case, each component times 255 rounded half away from zero (0.5 gives 80).
// Takes the colour it describes and no receiver: the receiver would play no part.
std::string hexStringFromUIColor(const platform::graphics::Color& color);

// Whether the colours differ by more than 0.25 in some component (alpha included), unless both are
// near grey (red within 0.03 of green and of blue, in each colour).
bool isDistinct(const platform::graphics::Color& color, const platform::graphics::Color& compareColor);

// The colour with at least this saturation (hue, brightness and alpha kept); the colour itself when
// it is saturated enough.
platform::graphics::Color colorWithMinimumSaturation(const platform::graphics::Color& color,
                                                     double minimumSaturation);

// Whether red, green and blue are all above 0.91 or all below 0.09.
bool isBlackOrWhite(const platform::graphics::Color& color);

// Whether the luminance ratio of the two colours (linear components, no gamma step) exceeds 1.6.
// Writes the other colour to the console.
bool isContrastingColor(const platform::graphics::Color& color, const platform::graphics::Color& other);

}  // namespace velmora
