#pragma once

#include <optional>

#include "platform/graphics/Color.h"
#include "platform/ui/Font.h"

namespace platform::ui {

// The attributes of a bar's title text; an absent one leaves the platform's own.
struct TextAttributes {
    std::optional<graphics::Color> foregroundColor;
    std::optional<Font> font;
    bool operator==(const TextAttributes&) const = default;
};

}  // namespace platform::ui
