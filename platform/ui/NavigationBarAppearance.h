#pragma once

#include <mutex>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/ui/TextAttributes.h"

namespace platform::ui {

// The application-wide look of navigation bars: a navigation bar made afterwards starts with
// every value set here. Bars that already exist keep theirs.
class NavigationBarAppearance {
public:
    static NavigationBarAppearance& shared();

    std::optional<graphics::Color> tintColor() const;
    void setTintColor(std::optional<graphics::Color> color);
    std::optional<graphics::Color> barTintColor() const;
    void setBarTintColor(std::optional<graphics::Color> color);
    std::optional<TextAttributes> titleTextAttributes() const;
    void setTitleTextAttributes(std::optional<TextAttributes> attributes);
    std::optional<bool> isTranslucent() const;
    void setTranslucent(std::optional<bool> translucent);

    // Forgets every value (between tests).
    void reset();

private:
    NavigationBarAppearance() = default;
    mutable std::mutex mutex_;
    std::optional<graphics::Color> tint_;
    std::optional<graphics::Color> barTint_;
    std::optional<TextAttributes> titleAttributes_;
    std::optional<bool> translucent_;
};

}  // namespace platform::ui
