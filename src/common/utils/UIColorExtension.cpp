/*
 * Converts colours to hexadecimal text, raises their saturation and compares them by channel,
 * greyness or luminance. The comparisons read a colour through components, without limiting its
 * values, whereas the hex writers and the saturation path pass each channel through unit first.
 * Saturation is changed by a round trip through hue, saturation and brightness, so the two helpers
 * for it must stay exact inverses in their numbering of the colour circle.
 */
#include "common/utils/UIColorExtension.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/Console.h"

namespace velmora {

using platform::graphics::Color;

namespace {

// NaN is replaced first because std::clamp would hand it back unchanged, and the hex writers
// convert the result to an integer, which needs a finite number.
double unit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

struct HueSaturationBrightness {
    double hue = 0, saturation = 0, brightness = 0, alpha = 0;
};

// The largest channel picks the part of the colour circle (0 for red, 2 for green, 4 for blue, in
// sixths) and the other two shift it: (0.5, 1, 0) gives 1.5 sixths, hue 0.25. Greys keep hue and
// saturation 0, and the test on max avoids dividing by zero for black.
HueSaturationBrightness hueSaturationBrightness(const Color& color) {
    const double r = unit(color.red), g = unit(color.green), b = unit(color.blue);
    const double max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
    HueSaturationBrightness hsb{0, max > 0 ? delta / max : 0, max, unit(color.alpha)};
    if (delta > 0) {
        double sixths;
        if (max == r) {
            sixths = (g - b) / delta;
        } else if (max == g) {
            sixths = (b - r) / delta + 2;
        } else {
            sixths = (r - g) / delta + 4;
        }
        hsb.hue = sixths / 6;
        // Only the red case can fall below zero: (1, 0, 0.5) gives -0.5 sixths, which wraps to a
        // hue of about 0.917.
        if (hsb.hue < 0) hsb.hue += 1;
    }
    return hsb;
}

// Hue 0.25 at full saturation and brightness is sector 1 with f 0.5, so q is 0.5 and p is 0, which
// returns (0.5, 1, 0).
Color colorWithHueSaturationBrightness(double hue, double saturation, double brightness, double alpha) {
    const double s = unit(saturation), v = unit(brightness);
    const double h = unit(hue) * 6;
    const double sector = std::floor(h), f = h - sector;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // Hue 1 gives sector 6, which the remainder folds back to 0, the same red as hue 0.
    switch (static_cast<int>(sector) % 6) {
        case 0:
            return {v, t, p, alpha};
        case 1:
            return {q, v, p, alpha};
        case 2:
            return {p, v, t, alpha};
        case 3:
            return {p, q, v, alpha};
        case 4:
            return {t, p, v, alpha};
        default:
            return {v, p, q, alpha};
    }
}

double luminance(const ColorComponents& c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; }

std::string description(const Color& color) {
    char text[96];
    std::snprintf(text, sizeof text, "RGBA %g %g %g %g", color.red, color.green, color.blue, color.alpha);
    return text;
}

}  // namespace

Color coreImageColor(const Color& color) { return color; }

ColorComponents components(const Color& color) {
    const Color c = coreImageColor(color);
    return {c.red, c.green, c.blue, c.alpha};
}

std::string toHexString(const Color& color) {
    const auto byte = [](double v) { return static_cast<unsigned>(unit(v) * 255.0); };
    // Packing the bytes into one number lets the six-digit format keep leading zeros: pure blue
    // prints as "#0000ff".
    const unsigned value = byte(color.red) << 16 | byte(color.green) << 8 | byte(color.blue);
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", value);
    return text;
}

std::string hexStringFromUIColor(const Color& color) {
    const auto byte = [](double v) { return std::lroundf(static_cast<float>(unit(v) * 255.0)); };
    char text[16];
    std::snprintf(text, sizeof text, "#%02lX%02lX%02lX", byte(color.red), byte(color.green),
                  byte(color.blue));
    return text;
}

bool isDistinct(const Color& color, const Color& compareColor) {
    const ColorComponents a = components(color), b = components(compareColor);
    constexpr double threshold = 0.25, greyThreshold = 0.03;
    if (std::abs(a.red - b.red) > threshold || std::abs(a.green - b.green) > threshold ||
        std::abs(a.blue - b.blue) > threshold || std::abs(a.alpha - b.alpha) > threshold) {
        // Two greys are never distinct however far apart they lie, so black against white answers
        // false.
        const bool bothGrey =
            std::abs(a.red - a.green) < greyThreshold && std::abs(a.red - a.blue) < greyThreshold &&
            std::abs(b.red - b.green) < greyThreshold && std::abs(b.red - b.blue) < greyThreshold;
        return !bothGrey;
    }
    return false;
}

Color colorWithMinimumSaturation(const Color& color, double minimumSaturation) {
    const HueSaturationBrightness hsb = hueSaturationBrightness(color);
    if (hsb.saturation < minimumSaturation) {
        // A grey carries hue 0, so the floor tints it towards red: a 0.5 grey with a minimum of
        // 0.2 becomes (0.5, 0.4, 0.4). Black stays black, since its brightness is 0.
        return colorWithHueSaturationBrightness(hsb.hue, minimumSaturation, hsb.brightness, hsb.alpha);
    }
    return color;
}

bool isBlackOrWhite(const Color& color) {
    const ColorComponents c = components(color);
    return (c.red > 0.91 && c.green > 0.91 && c.blue > 0.91) ||
           (c.red < 0.09 && c.green < 0.09 && c.blue < 0.09);
}

bool isContrastingColor(const Color& color, const Color& other) {
    platform::foundation::Console::log("color: " + description(other));
    const double l1 = luminance(components(color)), l2 = luminance(components(other));
    // The larger luminance goes on top, so the order of the colours does not matter, and the 0.05
    // keeps the divisor above zero for black. White against a 0.6 grey gives 1.05 / 0.65, about
    // 1.62, and passes; a 0.7 grey gives 1.4 and does not.
    const double ratio = l1 > l2 ? (l1 + 0.05) / (l2 + 0.05) : (l2 + 0.05) / (l1 + 0.05);
    return ratio > 1.6;
}

}  // namespace velmora
