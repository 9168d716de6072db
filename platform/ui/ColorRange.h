#pragma once

#include <algorithm>
#include <optional>

#include "platform/graphics/Color.h"

namespace platform::ui {

// Colours reach the interface with every component inside 0..1, as the platform's colour
// constructors clamp them: an alpha of 2.7 is an opaque colour.
inline graphics::Color clamped(graphics::Color c) {
    return {std::clamp(c.red, 0.0, 1.0), std::clamp(c.green, 0.0, 1.0), std::clamp(c.blue, 0.0, 1.0),
            std::clamp(c.alpha, 0.0, 1.0)};
}

inline std::optional<graphics::Color> clamped(const std::optional<graphics::Color>& c) {
    if (!c) return std::nullopt;
    return clamped(*c);
}

}  // namespace platform::ui
