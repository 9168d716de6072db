/*
 * Binds one action to a bar item and runs it on a tap.
 */
#include "platform/ui/BarButtonItem.h"

namespace platform::ui {

void BarButtonItem::setTargetAction(std::weak_ptr<void> target, Action action) {
    auto locked = target.lock();
    // Kept separately because an expired weak_ptr alone cannot tell a dead target from none given.
    hasTarget_ = locked != nullptr;
    identity_ = locked.get();
    target_ = std::move(target);
    action_ = std::move(action);
}

bool BarButtonItem::sendAction() {
    if (!enabled_ || !action_) return false;
    if (hasTarget_ && target_.expired()) return false;
    auto keep = weak_from_this().lock();
    auto action = action_;  // the action may replace itself
    action(*this);
    return true;
}

}  // namespace platform::ui
