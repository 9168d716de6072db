/*
 * Runs one field's editing session and keeps it in step with the first responder that Keyboard
 * holds. `editing_` gates typing, Return and both ends of the session. It changes before the begin
 * and end events go out, so handlers already see the new state.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/Keyboard.h"

namespace platform::ui {

TextField::TextField(const graphics::Rect& frame) : Control(frame) {}

TextField::~TextField() {
    if (editing_) Keyboard::responderGone(this);
}

bool TextField::becomeFirstResponder() {
    if (editing_) return true;
    if (!isEnabled()) return false;
    auto self = std::static_pointer_cast<TextField>(shared_from_this());
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (auto current = Keyboard::firstResponder(); current && current != self) {
        // No hide is posted here, since this field is about to take over the keyboard. The other
        // field's delegate may still refuse, and then this one doesn't begin.
        if (!current->endEditing(false, false)) return false;
    }
    editing_ = true;
    Keyboard::setFirstResponder(self);
    sendActions(ControlEvent::EditingDidBegin);
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    // The handlers called above may have ended editing again, so the flag is read afresh here and
    // for the result.
    if (editing_) Keyboard::show();
    return editing_;
}

bool TextField::resignFirstResponder() { return endEditing(true, false); }

bool TextField::endEditing(bool postHide, bool force) {
    if (!editing_) return true;
    auto keep = shared_from_this();
    if (auto d = delegate(); !force && d && !d->textFieldShouldEndEditing(*this)) return false;
    editing_ = false;
    Keyboard::clearFirstResponder(this);
    sendActions(ControlEvent::EditingDidEnd);
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    // A did-end handler may have started another field, in which case the keyboard stays up.
    if (postHide && !Keyboard::firstResponder()) Keyboard::hide();
    return true;
}

void TextField::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (!enabled && editing_) endEditing(true, true);
}

bool TextField::simulateTap() {
    if (!isEnabled() || !canReceiveTouches()) return false;
    auto keep = shared_from_this();
    sendActions(ControlEvent::TouchDown);
    becomeFirstResponder();
    sendActions(ControlEvent::TouchUpInside);
    return true;
}

bool TextField::insertText(const std::string& text) {
    if (!editing_) return false;
    // Text goes in at the end only: with "abc" in the field the delegate is asked about location
    // 3, length 0.
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharacters(*this, text_.size(), 0, text)) return false;
    text_ += text;
    sendActions(ControlEvent::EditingChanged);
    return true;
}

bool TextField::simulateReturn() {
    if (!editing_) return false;
    auto keep = shared_from_this();
    const bool yes = [&] {
        auto d = delegate();
        return d ? d->textFieldShouldReturn(*this) : true;
    }();
    if (yes) sendActions(ControlEvent::EditingDidEndOnExit);
    return yes;
}

}  // namespace platform::ui
