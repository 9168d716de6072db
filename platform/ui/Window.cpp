/*
 * Swaps a window's root controller and ties its appearance callbacks to whether the application
 * holds the window. A root set off screen gets its view installed at once, but its callbacks wait
 * for didBecomeVisible. Appearing ends on a later main-queue turn, disappearing at once.
 */
#include "platform/ui/Window.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

namespace {

void appear(const std::shared_ptr<ViewController>& controller) {
    controller->beginAppearanceTransition(true, false);
    // The weak capture keeps nothing alive: a controller released before that turn gets no
    // did-callback.
    dispatch::RunLoop::main().async([weak = std::weak_ptr<ViewController>(controller)] {
        if (auto c = weak.lock()) c->endAppearanceTransition();
    });
}

void disappear(const std::shared_ptr<ViewController>& controller) {
    controller->beginAppearanceTransition(false, false);
    controller->endAppearanceTransition();
}

}  // namespace

Window::Window() : Window(Device::current().screenBounds()) {}
Window::Window(const graphics::Rect& frame) : View(frame) {}
Window::~Window() = default;

bool Window::isOnScreen() const { return Application::shared().hasWindow(*this); }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == root_) return;
    // This local reference keeps the old controller alive through its callbacks, during which
    // root_ is already the new one.
    auto old = std::move(root_);
    root_ = std::move(controller);
    if (old) {
        // Checked first because view() would load a view just to remove it.
        if (old->isViewLoaded()) old->viewIfLoaded()->removeFromSuperview();
        if (isOnScreen()) disappear(old);
    }
    if (!root_) return;
    auto v = root_->view();
    v->setFrame(bounds());
    insertSubview(v, 0);
    if (isOnScreen()) appear(root_);
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::makeKeyAndVisible() {
    Application::shared().makeKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

void Window::didBecomeVisible() {
    if (root_) appear(root_);
    setNeedsLayout();
}

void Window::didBecomeHidden() {
    if (root_) disappear(root_);
}

void Window::scheduleLayoutPass() {
    if (layoutScheduled_) return;
    layoutScheduled_ = true;
    dispatch::RunLoop::main().async([weak = std::weak_ptr<View>(shared_from_this())] {
        auto self = std::static_pointer_cast<Window>(weak.lock());
        if (!self) return;
        // Cleared before the layout, so that a request made during it queues another pass instead
        // of being dropped.
        self->layoutScheduled_ = false;
        self->layoutIfNeeded();
    });
}

}  // namespace platform::ui
