/*
 * Splits the turn to portrait in two: the rotation attempt runs at once, while the orientation
 * write waits on the main run loop and captures nothing.
 */
#include "common/utils/PortraitLock.h"

#include <cstdint>

#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewController.h"

namespace velmora {

void PortraitLock::afterLayout() {
    platform::ui::ViewController::attemptRotationToDeviceOrientation();
    platform::dispatch::RunLoop::main().async([] {
        platform::ui::Device::current().setValue(
            static_cast<std::int64_t>(platform::ui::InterfaceOrientation::Portrait), "orientation");
    });
}

}  // namespace velmora
