#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace velmora {

// The root of the window that shows `screen`: what a screen's ending dismisses from. None while the
// screen's view is not loaded or in no window (back has already taken the screen away).
inline std::shared_ptr<platform::ui::ViewController> windowRoot(const platform::ui::ViewController& screen) {
    const auto& shown = screen.viewIfLoaded();
    const auto window = shown ? shown->window() : nullptr;
    return window ? window->rootViewController() : nullptr;
}

}  // namespace velmora
