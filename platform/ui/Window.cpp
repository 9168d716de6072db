#include "platform/ui/Window.h"

#include "platform/dispatch/RunLoop.h"

namespace platform::ui {

Window::Window(const graphics::Rect& frame) : View(frame) {}
Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> controller) { root_ = std::move(controller); }

bool Window::isKeyWindow() const { return false; }

void Window::makeKeyAndVisible() {}

void Window::scheduleLayoutPass() {
    if (layoutScheduled_) return;
    layoutScheduled_ = true;
    dispatch::RunLoop::main().async([weak = std::weak_ptr<View>(shared_from_this())] {
        auto self = std::static_pointer_cast<Window>(weak.lock());
        if (!self) return;
        self->layoutScheduled_ = false;
        self->layoutIfNeeded();
    });
}

void Window::layoutSubviews() {}

}  // namespace platform::ui
