/*
 * Holds no screen values: each call asks the current device again, so a change there shows at
 * once.
 */
#include "platform/ui/Screen.h"

#include "platform/ui/Device.h"

namespace platform::ui {

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

graphics::Rect Screen::bounds() const { return Device::current().screenBounds(); }
graphics::Rect Screen::nativeBounds() const { return Device::current().nativeBounds(); }
double Screen::scale() const { return Device::current().screenScale(); }

}  // namespace platform::ui
