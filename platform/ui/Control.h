#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Types.h"
#include "platform/ui/View.h"

namespace platform::ui {

// A view that answers touches with target-action events. Targets are held weakly: an action
// whose target is gone is skipped.
class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;

    using View::View;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    ControlState state() const;

    // Registers `action` for every event in `events`; it runs while `target` lives. An empty
    // target (a default weak_ptr) means an action that always runs.
    void addTarget(std::weak_ptr<void> target, Action action, ControlEvent events);
    // A member function of the target, with or without the sender (any control type the sender
    // can be cast to; a sender of another type is not handed over).
    template <class P, class T, class S>
    void addTarget(const std::shared_ptr<P>& target, void (T::*method)(S&), ControlEvent events) {
        std::weak_ptr<T> weak = std::dynamic_pointer_cast<T>(target);
        if (weak.expired()) return;
        addTarget(std::weak_ptr<void>(weak.lock()),
                  [weak, method](Control& sender) {
                      auto t = weak.lock();
                      auto* s = dynamic_cast<S*>(&sender);
                      if (t && s) ((*t).*method)(*s);
                  },
                  events);
    }
    template <class P, class T>
    void addTarget(const std::shared_ptr<P>& target, void (T::*method)(), ControlEvent events) {
        std::weak_ptr<T> weak = std::dynamic_pointer_cast<T>(target);
        if (weak.expired()) return;
        addTarget(std::weak_ptr<void>(weak.lock()),
                  [weak, method](Control&) {
                      if (auto t = weak.lock()) ((*t).*method)();
                  },
                  events);
    }
    // Removes the target's registrations for the events (all of the target's when `target` is
    // null).
    void removeTarget(const void* target, ControlEvent events);
    std::size_t targetCount(ControlEvent event) const;

    // Runs every action registered for `event`, in the order of registration, whatever the
    // control's state (as the platform's own method does).
    void sendActions(ControlEvent event);
    // A finger's tap as the user makes it: nothing when the control is disabled or cannot receive
    // touches; otherwise touch down, then touch up inside. Returns whether the tap reached it.
    virtual bool simulateTap();

private:
    struct Registration {
        std::weak_ptr<void> target;
        const void* identity;
        bool hasTarget;
        Action action;
        ControlEvent events;
    };
    std::vector<Registration> registrations_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace platform::ui
