/*
 * Holds an alert's buttons and turns a tap into a dismissal followed by the button's handler. A
 * tap must pass the checks in tapAction before anything changes; the handler is then left to the
 * dismissal's completion.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>

namespace platform::ui {

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message,
                                 AlertControllerStyle style)
    : message_(std::move(message)), style_(style) {
    setTitle(std::move(title));
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    // Null is dropped here so that the title lookup can dereference each entry unchecked.
    if (action) actions_.push_back(std::move(action));
}

std::shared_ptr<AlertAction> AlertController::action(const std::string& title) const {
    auto it = std::find_if(actions_.begin(), actions_.end(),
                           [&](const std::shared_ptr<AlertAction>& a) { return a->title() == title; });
    return it == actions_.end() ? nullptr : *it;
}

bool AlertController::tapAction(const std::shared_ptr<AlertAction>& action) {
    if (!action || !action->isEnabled() || tapped_) return false;
    if (std::find(actions_.begin(), actions_.end(), action) == actions_.end()) return false;
    if (!presentingViewController() || isBeingDismissed()) return false;
    // One tap closes the alert; a second one before it has gone reaches nothing.
    tapped_ = true;
    // The closure shares ownership of the alert and the action, so both last until the completion
    // has run.
    dismiss(true, [self = std::static_pointer_cast<AlertController>(shared_from_this()), action] {
        // Cleared before the handler, so an alert that the handler presents again can take a tap.
        self->tapped_ = false;
        if (action->handler()) action->handler()(*action);
    });
    return true;
}

bool AlertController::tapAction(const std::string& title) { return tapAction(action(title)); }

}  // namespace platform::ui
