/*
 * Fills a new bar from the shared appearance, then keeps its items as a stack whose last element
 * is the top.
 */
#include "platform/ui/NavigationBar.h"

namespace platform::ui {

NavigationBar::NavigationBar(const graphics::Rect& frame) : View(frame) {
    const auto& look = appearance();
    // An absent tint or translucency is skipped, so the bar's own starting value stays.
    if (auto tint = look.tintColor()) setTintColor(tint);
    barTint_ = look.barTintColor();
    if (auto attributes = look.titleTextAttributes()) titleAttributes_ = *attributes;
    if (auto translucent = look.isTranslucent()) translucent_ = *translucent;
}

std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
    // For items {a, b, c} this is b.
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void NavigationBar::pushItem(std::shared_ptr<NavigationItem> item) {
    if (item) items_.push_back(std::move(item));
}

std::shared_ptr<NavigationItem> NavigationBar::popItem() {
    if (items_.empty()) return nullptr;
    auto top = items_.back();
    items_.pop_back();
    return top;
}

}  // namespace platform::ui
