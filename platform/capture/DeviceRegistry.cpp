/*
 * Maps each position to at most one camera in a process-wide registry guarded by a mutex.
 * `registerSource` builds a camera from a text and stores it through `setDevice`, where
 * `Device::defaultDevice` then finds it.
 */
#include "platform/capture/DeviceRegistry.h"

#include "platform/capture/FrameSourceFactory.h"

namespace platform::capture {

DeviceRegistry& DeviceRegistry::shared() {
    static DeviceRegistry registry;
    return registry;
}

void DeviceRegistry::setDevice(DevicePosition position, std::shared_ptr<Device> device) {
    // Declared before the lock so that it is destroyed after the unlock: if this was the last
    // owner, the old device is torn down without the mutex held.
    std::shared_ptr<Device> replaced;
    std::lock_guard lock(mutex_);
    auto it = devices_.find(position);
    if (it != devices_.end()) replaced = std::move(it->second);
    if (device) {
        devices_[position] = std::move(device);
    } else if (it != devices_.end()) {
        devices_.erase(it);
    }
}

std::shared_ptr<Device> DeviceRegistry::device(DevicePosition position) const {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(position);
    return it == devices_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Device>> DeviceRegistry::devices() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Device>> all;
    for (const auto& [position, device] : devices_) all.push_back(device);
    return all;
}

void DeviceRegistry::removeAll() {
    // Outlives the lock for the same reason as `replaced` in `setDevice`.
    std::map<DevicePosition, std::shared_ptr<Device>> removed;
    std::lock_guard lock(mutex_);
    removed.swap(devices_);
}

DeviceRegistry::Registration DeviceRegistry::registerSource(DevicePosition position,
                                                            const std::string& spec) {
    auto source = makeFrameSource(spec);
    // Returning here leaves any camera already at this position in place.
    if (!source) {
        return {nullptr,
                Error::make(Error::INVALID_ARGUMENT, "No camera source is named by \"" + spec + "\".")};
    }
    auto device = Device::make(position, source);
    device->setStillPhotoSource(makeStillPhotoSource(spec));
    setDevice(position, device);
    return {device, source->checkAvailability()};
}

}  // namespace platform::capture
