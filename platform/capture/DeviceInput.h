#pragma once

#include <memory>
#include <optional>

#include "platform/capture/Device.h"
#include "platform/capture/Error.h"

namespace platform::capture {

class DeviceInput;

// The input, or the error that kept it from being made.
struct DeviceInputResult {
    std::shared_ptr<DeviceInput> input;
    std::optional<Error> error;
    explicit operator bool() const { return input != nullptr; }
};

// A camera as a session's input. Making one fails when the camera's source cannot be opened
// (a missing device or file, or a failure a test scripted on a scripted source).
class DeviceInput {
public:
    static DeviceInputResult make(const std::shared_ptr<Device>& device);

    explicit DeviceInput(std::shared_ptr<Device> device) : device_(std::move(device)) {}
    const std::shared_ptr<Device>& device() const { return device_; }

private:
    std::shared_ptr<Device> device_;
};

}  // namespace platform::capture
