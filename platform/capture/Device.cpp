/*
 * Implements a camera with a simulated torch and looks up default cameras through DeviceRegistry.
 * One mutex guards the still photo source, the configuration flag, the torch state and the
 * scripted failures; identity, position and frame source are const and need no lock. The torch can
 * be set only after `setHasTorch(true)` and then `lockForConfiguration`. The three steps that can
 * be scripted take a matching failure first, before they check or change anything.
 */
#include "platform/capture/Device.h"

#include <atomic>

#include "platform/capture/DeviceRegistry.h"

namespace platform::capture {

namespace {
std::string nextUniqueID(DevicePosition position) {
    // One counter serves all positions, so the number alone is unique in the process: a front
    // camera made first ends in "front.1", a back camera made next in "back.2".
    static std::atomic<int> counter{0};
    const char* where = position == DevicePosition::front  ? "front"
                        : position == DevicePosition::back ? "back"
                                                           : "camera";
    return std::string("platform.capture.") + where + "." + std::to_string(++counter);
}

std::string defaultName(DevicePosition position) {
    switch (position) {
        case DevicePosition::front:
            return "Front Camera";
        case DevicePosition::back:
            return "Back Camera";
        case DevicePosition::unspecified:
            break;
    }
    return "Camera";
}
}  // namespace

Device::Device(DevicePosition position, std::shared_ptr<FrameSource> frameSource, std::string localizedName)
    : uniqueID_(nextUniqueID(position)),
      localizedName_(localizedName.empty() ? defaultName(position) : std::move(localizedName)),
      position_(position),
      frameSource_(std::move(frameSource)) {}

std::shared_ptr<Device> Device::make(DevicePosition position, std::shared_ptr<FrameSource> frameSource,
                                     std::string localizedName) {
    return std::make_shared<Device>(position, std::move(frameSource), std::move(localizedName));
}

// The device type is not used in the lookup. An unspecified position finds only a camera
// registered as unspecified; it does not fall back to back or front.
std::shared_ptr<Device> Device::defaultDevice(DeviceType, MediaType mediaType, DevicePosition position) {
    if (mediaType != MediaType::video) return nullptr;
    return DeviceRegistry::shared().device(position);
}

std::shared_ptr<Device> Device::defaultDevice(MediaType mediaType) {
    if (mediaType != MediaType::video) return nullptr;
    if (auto back = DeviceRegistry::shared().device(DevicePosition::back)) return back;
    return DeviceRegistry::shared().device(DevicePosition::front);
}

std::shared_ptr<StillPhotoSource> Device::stillPhotoSource() const {
    std::lock_guard lock(mutex_);
    return stillPhotoSource_;
}

void Device::setStillPhotoSource(std::shared_ptr<StillPhotoSource> source) {
    std::lock_guard lock(mutex_);
    stillPhotoSource_ = std::move(source);
}

// The caller must hold `mutex_`. The oldest failure of the given step is taken and the rest keep
// their order: from setTorchMode "a", lockForConfiguration "b", setTorchMode "c", a call for
// setTorchMode returns "a" and leaves "b" and "c".
std::optional<Error> Device::takeScriptedFailure(Step step) {
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->first == step) {
            // The error takes over the text before the erase destroys the entry.
            Error error = Error::make(Error::UNKNOWN, std::move(it->second));
            failures_.erase(it);
            return error;
        }
    }
    return std::nullopt;
}

std::optional<Error> Device::lockForConfiguration() {
    std::lock_guard lock(mutex_);
    if (auto failure = takeScriptedFailure(Step::lockForConfiguration)) return failure;
    // A flag, not a count: after two calls, a single unlock releases the configuration.
    locked_ = true;
    return std::nullopt;
}

void Device::unlockForConfiguration() {
    std::lock_guard lock(mutex_);
    locked_ = false;
}

bool Device::isLockedForConfiguration() const {
    std::lock_guard lock(mutex_);
    return locked_;
}

bool Device::hasTorch() const {
    std::lock_guard lock(mutex_);
    return hasTorch_;
}

void Device::setHasTorch(bool hasTorch) {
    std::lock_guard lock(mutex_);
    hasTorch_ = hasTorch;
    // Losing the torch also clears its mode and level, so `isTorchActive` cannot stay true.
    if (!hasTorch) {
        torchMode_ = TorchMode::off;
        torchLevel_ = 0.0f;
    }
}

// `hasTorch` takes the mutex itself, so this must not be called with `mutex_` held.
bool Device::isTorchModeSupported(TorchMode) const { return hasTorch(); }

TorchMode Device::torchMode() const {
    std::lock_guard lock(mutex_);
    return torchMode_;
}

float Device::torchLevel() const {
    std::lock_guard lock(mutex_);
    return torchLevel_;
}

bool Device::isTorchActive() const {
    std::lock_guard lock(mutex_);
    // Activity follows the level, not the mode: in automatic mode the level is 0, so the torch
    // counts as inactive.
    return torchLevel_ > 0.0f;
}

std::optional<Error> Device::setTorchMode(TorchMode mode) {
    std::lock_guard lock(mutex_);
    if (auto failure = takeScriptedFailure(Step::setTorchMode)) return failure;
    if (!hasTorch_) return Error::make(Error::NO_TORCH, "This camera has no torch.");
    if (!locked_) {
        return Error::make(Error::NOT_LOCKED_FOR_CONFIGURATION,
                           "The camera is not locked for configuration.");
    }
    torchMode_ = mode;
    torchLevel_ = mode == TorchMode::on ? MAX_AVAILABLE_TORCH_LEVEL : 0.0f;
    return std::nullopt;
}

std::optional<Error> Device::setTorchModeOn(float level) {
    std::lock_guard lock(mutex_);
    if (auto failure = takeScriptedFailure(Step::setTorchModeOn)) return failure;
    if (!hasTorch_) return Error::make(Error::NO_TORCH, "This camera has no torch.");
    if (!locked_) {
        return Error::make(Error::NOT_LOCKED_FOR_CONFIGURATION,
                           "The camera is not locked for configuration.");
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused too; 0 and
    // 1.5 are refused, 0.5 and 1 pass.
    if (!(level > 0.0f && level <= MAX_AVAILABLE_TORCH_LEVEL)) {
        return Error::make(Error::INVALID_ARGUMENT, "The torch level must be above 0 and at most 1.");
    }
    torchMode_ = TorchMode::on;
    torchLevel_ = level;
    return std::nullopt;
}

void Device::failNext(Step step, std::string localizedDescription) {
    std::lock_guard lock(mutex_);
    failures_.emplace_back(step, std::move(localizedDescription));
}

void Device::clearScriptedFailures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

}  // namespace platform::capture
