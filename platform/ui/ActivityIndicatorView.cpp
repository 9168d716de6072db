/*
 * Keeps the view's hidden flag in step with the animation state. Starting and stopping act only on
 * a change of state, so a repeated call leaves the visibility untouched.
 */
#include "platform/ui/ActivityIndicatorView.h"

namespace platform::ui {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style, const graphics::Rect& frame)
    : View(frame), style_(style) {
    setHidden(true);  // a stopped spinner that hides when stopped starts hidden
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // A spinner that is turning stays as it is until stopAnimating hides it.
    if (hides && !animating_) setHidden(true);
}

void ActivityIndicatorView::startAnimating() {
    if (animating_) return;
    animating_ = true;
    if (hidesWhenStopped_) setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

}  // namespace platform::ui
