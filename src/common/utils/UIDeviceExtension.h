#pragma once

#include "platform/ui/Device.h"

namespace velmora {

// The phone families the liveness screen tells apart by the pixel height of the main screen
// (portrait), each compared exactly. Computed anew at every call; the device given plays no part
// beyond the screen it reports.
struct UIDeviceExtension {
    UIDeviceExtension() = delete;

    static bool iPhone5(const platform::ui::Device& device = platform::ui::Device::current());
    static bool iPhone7(const platform::ui::Device& device = platform::ui::Device::current());
    static bool iPhone7plus(const platform::ui::Device& device = platform::ui::Device::current());
    static bool iPhoneX(const platform::ui::Device& device = platform::ui::Device::current());
    static bool iPhoneXSMax(const platform::ui::Device& device = platform::ui::Device::current());
    static bool iPhoneXR(const platform::ui::Device& device = platform::ui::Device::current());
};

}  // namespace velmora
