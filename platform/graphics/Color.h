#pragma once

namespace platform::graphics {

// A colour in the device RGB space, each component a fraction from 0 to 1.
struct Color {
    double red = 0, green = 0, blue = 0, alpha = 1;

    static Color black() { return {0, 0, 0, 1}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
    bool operator==(const Color&) const = default;
};

}  // namespace platform::graphics
