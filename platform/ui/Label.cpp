/*
 * Creates labels with user interaction turned off and stores their optional text.
 */
#include "platform/ui/Label.h"

namespace platform::ui {

Label::Label(const graphics::Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(std::optional<std::string> text) { text_ = std::move(text); }

}  // namespace platform::ui
