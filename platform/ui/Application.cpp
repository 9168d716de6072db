/*
 * Keeps the list of open windows, a weak reference to the key one, and the state that a host
 * observes or polls. Windows enter through addWindow, directly or by way of makeKeyWindow, and
 * hear that they became visible or hidden only after the list has changed. The memory warning and
 * the presentation observer run on copies, so a callback may change the application meanwhile. The
 * termination flag is atomic; the other members have no lock.
 */
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

Application& Application::shared() {
    static Application app;
    return app;
}

bool Application::hasWindow(const Window& window) const {
    return std::any_of(windows_.begin(), windows_.end(),
                       [&](const std::shared_ptr<Window>& w) { return w.get() == &window; });
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
    // A window already in the list keeps its place: adding it again neither brings it to the front
    // nor repeats didBecomeVisible.
    if (!window || hasWindow(*window)) return;
    windows_.push_back(window);
    window->didBecomeVisible();
}

void Application::removeWindow(const std::shared_ptr<Window>& window) {
    if (!window || !hasWindow(*window)) return;
    auto keep = window;
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    // Cleared before didBecomeHidden runs, so code called from there finds no key window. No other
    // window is promoted.
    if (key_.lock() == window) key_.reset();
    window->didBecomeHidden();
}

std::shared_ptr<Window> Application::keyWindow() const { return key_.lock(); }

void Application::makeKeyWindow(const std::shared_ptr<Window>& window) {
    if (!window) return;
    addWindow(window);
    key_ = window;
}

void Application::notifyPresented(ViewController& presented) {
    if (observer_) {
        auto observer = observer_;  // the observer may replace itself
        observer(presented);
    }
}

namespace {

// Goes depth first: the controller, its children, then what it presents. A null controller ends
// the branch.
void warn(const std::shared_ptr<ViewController>& controller) {
    if (!controller) return;
    controller->didReceiveMemoryWarning();
    for (const auto& child : controller->children()) warn(child);
    if (auto presented = controller->presentedViewController(); presented && !presented->parent()) {
        // Presented controllers hang off the root of their presenter's chain: warn them once.
        if (presented->presentingViewController() == controller) warn(presented);
    }
}

}  // namespace

void Application::simulateMemoryWarning() {
    // The copy keeps the loop valid, and the windows alive, if a handler adds or removes one.
    const auto windows = windows_;
    for (const auto& w : windows) warn(w->rootViewController());
}

void Application::attemptRotationToDeviceOrientation() {
    const auto device = Device::current().orientation();
    const int raw = static_cast<int>(device);
    // Only 1 to 4 convert to an interface orientation; a raw value of 5 leaves the current one as
    // it was.
    if (raw < 1 || raw > 4) return;
    const auto wanted = static_cast<InterfaceOrientation>(raw);
    auto window = keyWindow();
    // Without a key window the last one added stands in.
    if (!window && !windows_.empty()) window = windows_.back();
    std::shared_ptr<ViewController> front = window ? window->rootViewController() : nullptr;
    while (front && front->presentedViewController()) front = front->presentedViewController();
    const auto mask = front ? front->supportedInterfaceOrientations() : InterfaceOrientationMask::AllButUpsideDown;
    if (allows(mask, wanted)) interfaceOrientation_ = wanted;
}

void Application::requestTermination() {
    // The flag is set before the wake, so a loop that wakes and checks it finds the request.
    terminationRequested_.store(true);
    dispatch::RunLoop::main().wake();
}

// Unlike removeWindow, this does not call didBecomeHidden on the windows it drops.
void Application::reset() {
    terminationRequested_.store(false);
    const auto windows = windows_;
    windows_.clear();
    key_.reset();
    observer_ = nullptr;
    interfaceOrientation_ = InterfaceOrientation::Portrait;
    (void)windows;  // released after the list is empty, so no window sees a half-cleared application
}

}  // namespace platform::ui
