/*
 * Sets the title colour by key name; an unknown key leaves the action unchanged, logs a line and
 * returns false.
 */
#include "platform/ui/AlertAction.h"

#include "platform/foundation/Console.h"

namespace platform::ui {

bool AlertAction::setValue(const graphics::Color& value, const std::string& key) {
    if (key != "titleTextColor") {
        foundation::Console::log("AlertAction: no value to set for the key \"" + key + "\"");
        return false;
    }
    titleTextColor_ = value;
    return true;
}

}  // namespace platform::ui
