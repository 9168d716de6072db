#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Types.h"

namespace platform::ui {

class ViewController;
class Window;

// The application: its windows (the last one added is the front one), the key window, and the
// hooks a host uses to watch the interface. Main queue only.
class Application {
public:
    using PresentationObserver = std::function<void(ViewController& presented)>;

    static Application& shared();

    const std::vector<std::shared_ptr<Window>>& windows() const { return windows_; }
    // Adds the window (once) in front of the others; its root controller appears.
    void addWindow(const std::shared_ptr<Window>& window);
    // Takes the window away; its root controller disappears.
    void removeWindow(const std::shared_ptr<Window>& window);
    std::shared_ptr<Window> keyWindow() const;
    // Adds the window when needed and makes it the key window.
    void makeKeyWindow(const std::shared_ptr<Window>& window);
    bool hasWindow(const Window& window) const;

    // Told of every controller whose presentation has ended (alerts included), before the
    // presentation's own completion. A host prints alerts and taps their buttons from here.
    void setPresentationObserver(PresentationObserver observer) { observer_ = std::move(observer); }
    void notifyPresented(ViewController& presented);

    // Sends didReceiveMemoryWarning to every controller in the windows: roots, their children and
    // everything they present.
    void simulateMemoryWarning();

    InterfaceOrientation interfaceOrientation() const { return interfaceOrientation_; }
    // Takes the device's orientation when it is an interface orientation that the front-most
    // controller of the key window supports.
    void attemptRotationToDeviceOrientation();

    // Asks the application's loop to end: whoever drives the main queue for the application stops
    // once the request is seen. Safe from any thread; wakes the main queue.
    void requestTermination();
    bool isTerminationRequested() const { return terminationRequested_.load(); }

    // Drops the windows and the observer, forgets the orientation and any termination request
    // (between tests).
    void reset();

private:
    Application() = default;
    std::vector<std::shared_ptr<Window>> windows_;
    std::weak_ptr<Window> key_;
    PresentationObserver observer_;
    InterfaceOrientation interfaceOrientation_ = InterfaceOrientation::Portrait;
    std::atomic<bool> terminationRequested_{false};
};

}  // namespace platform::ui
