/*
 * Holds a control's target-action registrations and runs those that match an event. Each
 * registration carries a set of event bits, which addTarget stores, removeTarget clears bit by bit
 * and sendActions tests. simulateTap drives the same path as a touch would.
 */
#include "platform/ui/Control.h"

#include <algorithm>

namespace platform::ui {

ControlState Control::state() const {
    auto s = ControlState::Normal;
    if (highlighted_) s = s | ControlState::Highlighted;
    if (!enabled_) s = s | ControlState::Disabled;
    if (selected_) s = s | ControlState::Selected;
    return s;
}

void Control::addTarget(std::weak_ptr<void> target, Action action, ControlEvent events) {
    if (!action) return;
    auto locked = target.lock();
    const bool hasTarget = locked != nullptr;
    registrations_.push_back({std::move(target), locked.get(), hasTarget, std::move(action), events});
}

void Control::removeTarget(const void* target, ControlEvent events) {
    for (auto it = registrations_.begin(); it != registrations_.end();) {
        // A null target matches every registration.
        if (target && it->identity != target) {
            ++it;
            continue;
        }
        const auto remaining = static_cast<ControlEvent>(static_cast<unsigned>(it->events) &
                                                         ~static_cast<unsigned>(events));
        // A registration goes only when no event is left: one for TouchDown and TouchUpInside
        // stays for the second when the first is removed.
        if (static_cast<unsigned>(remaining) == 0) {
            it = registrations_.erase(it);
        } else {
            it->events = remaining;
            ++it;
        }
    }
}

// Registrations whose target has died still count, since sendActions skips them without erasing
// them.
std::size_t Control::targetCount(ControlEvent event) const {
    return static_cast<std::size_t>(std::count_if(registrations_.begin(), registrations_.end(),
                                                  [event](const Registration& r) { return contains(r.events, event); }));
}

void Control::sendActions(ControlEvent event) {
    // An action may add or remove registrations, or drop the control's last owner.
    auto keep = weak_from_this().lock();
    // Collected before any runs: an action removed by an earlier one still runs this time, and a
    // new one waits for the next event.
    std::vector<Action> due;
    for (const auto& r : registrations_) {
        if (!contains(r.events, event)) continue;
        if (r.hasTarget && r.target.expired()) continue;
        due.push_back(r.action);
    }
    for (auto& action : due) action(*this);
}

bool Control::simulateTap() {
    if (!enabled_ || !canReceiveTouches()) return false;
    // Spans both events, so the control outlives a TouchDown action that drops its last owner.
    auto keep = weak_from_this().lock();
    sendActions(ControlEvent::TouchDown);
    sendActions(ControlEvent::TouchUpInside);
    return true;
}

}  // namespace platform::ui
