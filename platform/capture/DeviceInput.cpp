/*
 * Makes a session input only after checking, in this order, that there is a device, that it has a
 * frame source, and that the source reports itself available.
 */
#include "platform/capture/DeviceInput.h"

namespace platform::capture {

DeviceInputResult DeviceInput::make(const std::shared_ptr<Device>& device) {
    if (!device) return {nullptr, Error::make(Error::INVALID_ARGUMENT, "No camera was given.")};
    if (const auto& source = device->frameSource()) {
        if (auto error = source->checkAvailability()) return {nullptr, std::move(error)};
    } else {
        return {nullptr, Error::make(Error::DEVICE_NOT_AVAILABLE, "The camera has no source of pictures.")};
    }
    return {std::make_shared<DeviceInput>(device), std::nullopt};
}

}  // namespace platform::capture
