#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/Device.h"

namespace platform::capture {

// The cameras this machine has, by position: what `Device::defaultDevice` finds. Empty until a
// host (or a test) registers devices; there is at most one device a position.
class DeviceRegistry {
public:
    struct Registration {
        std::shared_ptr<Device> device;
        // Why the source cannot be opened now, if it cannot; the device is registered all the same.
        std::optional<Error> error;
    };

    static DeviceRegistry& shared();

    // Puts `device` at `position`, replacing the one there; null removes it.
    void setDevice(DevicePosition position, std::shared_ptr<Device> device);
    std::shared_ptr<Device> device(DevicePosition position) const;
    std::vector<std::shared_ptr<Device>> devices() const;
    void removeAll();

    // Registers a camera at `position` fed by `makeFrameSource(text)` (a V4L2 device, a video
    // file, an image sequence, a folder of pictures or one picture), with still photos from
    // `makeStillPhotoSource(text)` when the text names pictures. No device for a text that names
    // no kind of source.
    Registration registerSource(DevicePosition position, const std::string& spec);

private:
    mutable std::mutex mutex_;
    std::map<DevicePosition, std::shared_ptr<Device>> devices_;
};

}  // namespace platform::capture
