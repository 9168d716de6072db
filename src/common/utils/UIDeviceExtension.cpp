/*
 * Recognises a phone family by comparing the screen's native pixel height with one fixed number
 * for each family. The numbers all differ, so at most one test holds for a given height, and an
 * unlisted height fails them all.
 */
#include "common/utils/UIDeviceExtension.h"

namespace velmora {

namespace {

// Whole pixel counts are exact in a double, so equality needs no tolerance.
bool nativeHeightIs(const platform::ui::Device& device, double pixels) {
    return device.nativeBounds().size.height == pixels;
}

}  // namespace

bool UIDeviceExtension::iPhone5(const platform::ui::Device& device) { return nativeHeightIs(device, 1136); }
bool UIDeviceExtension::iPhone7(const platform::ui::Device& device) { return nativeHeightIs(device, 1334); }
bool UIDeviceExtension::iPhone7plus(const platform::ui::Device& device) { return nativeHeightIs(device, 2208); }
bool UIDeviceExtension::iPhoneX(const platform::ui::Device& device) { return nativeHeightIs(device, 2436); }
bool UIDeviceExtension::iPhoneXSMax(const platform::ui::Device& device) { return nativeHeightIs(device, 2688); }
bool UIDeviceExtension::iPhoneXR(const platform::ui::Device& device) { return nativeHeightIs(device, 1792); }

}  // namespace velmora
