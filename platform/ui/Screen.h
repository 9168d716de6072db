#pragma once

#include "platform/graphics/Geometry.h"

namespace platform::ui {

// The main screen, as the device describes it (see Device::setScreen).
class Screen {
public:
    static Screen& main();
    graphics::Rect bounds() const;        // points
    graphics::Rect nativeBounds() const;  // pixels, portrait
    double scale() const;

private:
    Screen() = default;
};

}  // namespace platform::ui
