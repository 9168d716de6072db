#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/ColorRange.h"
#include "platform/ui/NavigationBarAppearance.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextAttributes.h"
#include "platform/ui/View.h"

namespace platform::ui {

// The bar at the top of a navigation controller. Its items are the navigation items of the
// controllers on the stack, bottom first. A new bar takes the values of the shared appearance.
class NavigationBar : public View {
public:
    static constexpr double HEIGHT = 44;

    explicit NavigationBar(const graphics::Rect& frame = {});
    static NavigationBarAppearance& appearance() { return NavigationBarAppearance::shared(); }

    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items) { items_ = std::move(items); }
    std::shared_ptr<NavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
    // The item below the top one, whose back button the top shows.
    std::shared_ptr<NavigationItem> backItem() const;
    void pushItem(std::shared_ptr<NavigationItem> item);
    std::shared_ptr<NavigationItem> popItem();

    const std::optional<graphics::Color>& barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<graphics::Color> color) { barTint_ = clamped(color); }
    const TextAttributes& titleTextAttributes() const { return titleAttributes_; }
    // Replaces every title attribute.
    void setTitleTextAttributes(TextAttributes attributes) { titleAttributes_ = std::move(attributes); }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }

private:
    std::vector<std::shared_ptr<NavigationItem>> items_;
    std::optional<graphics::Color> barTint_;
    TextAttributes titleAttributes_;
    bool translucent_ = true;
};

}  // namespace platform::ui
