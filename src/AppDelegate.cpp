/*
 * Runs the library as an application of its own: one delegate is told of the launch, then the main
 * loop is driven until termination is requested. The delegate ignores its arguments, and the
 * orientation it reports comes from one static atomic.
 */
#include "AppDelegate.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace velmora {

bool AppDelegate::didFinishLaunchingWithOptions(platform::ui::Application&,
                                                const std::optional<nlohmann::json>&) {
    return true;
}

platform::ui::InterfaceOrientationMask AppDelegate::supportedInterfaceOrientationsFor(
    platform::ui::Application&, const std::shared_ptr<platform::ui::Window>&) {
    return orientationLock.load();
}

int applicationMain(int, char**) {
    auto& application = platform::ui::Application::shared();
    auto& loop = platform::dispatch::RunLoop::main();
    auto delegate = std::make_shared<AppDelegate>();
    delegate->didFinishLaunchingWithOptions(application, std::nullopt);
    // A long bound: `requestTermination` wakes the loop, so it does not wait that long for it.
    constexpr double waitSeconds = 3600;
    // A return from `runUntil` when the hour runs out does not end the application: the flag is
    // tested again and another wait begins.
    while (!application.isTerminationRequested()) {
        loop.runUntil([&application] { return application.isTerminationRequested(); }, waitSeconds);
    }
    return 0;
}

}  // namespace velmora
