#pragma once

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/ui/Types.h"

namespace platform::ui {
class Application;
class Window;
}  // namespace platform::ui

namespace velmora {

// A minimal application delegate, for when this code is started as an application of its own. A
// host application has its own delegate and entry; nothing in the library uses this one.
class AppDelegate {
public:
    AppDelegate() = default;

    // The application's window; none at first.
    std::shared_ptr<platform::ui::Window> window;

    // The interface orientations the application allows, for the whole class.
    static inline std::atomic<platform::ui::InterfaceOrientationMask> orientationLock{
        platform::ui::InterfaceOrientationMask::Portrait};

    // Answers true and changes nothing.
    bool didFinishLaunchingWithOptions(platform::ui::Application& application,
                                       const std::optional<nlohmann::json>& launchOptions);
    // The current `orientationLock`, whatever window is asked about.
    platform::ui::InterfaceOrientationMask supportedInterfaceOrientationsFor(
        platform::ui::Application& application, const std::shared_ptr<platform::ui::Window>& window);
};

// The application entry with `AppDelegate`: creates the delegate, tells it the launch has finished
// and drives the main queue until the application is asked to terminate
// (`platform::ui::Application::requestTermination`). Returns the process's exit status, which a
// program's own `main` returns. Run it on the main thread, with the main queue on its system clock.
int applicationMain(int argc, char** argv);

}  // namespace velmora
