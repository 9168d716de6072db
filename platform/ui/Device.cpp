/*
 * Keeps one shared record of the device, in which a value set by a host hides what the operating
 * system reports. The stored fields are guarded by one mutex, held for a single call at a time, so
 * two getter calls in a row may see different settings. An orientation change is announced after
 * the mutex is released, and the key-value setter reaches the same path once its input has passed
 * the checks.
 */
#include "platform/ui/Device.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/NotificationCenter.h"

namespace platform::ui {

Device& Device::current() {
    static Device device;
    return device;
}

std::string Device::name() const {
    std::lock_guard lock(mutex_);
    // An empty string still counts as a set name; setting nullopt brings the system's name back.
    return name_ ? *name_ : foundation::DeviceInfo::deviceName();
}

void Device::setName(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::string Device::model() const {
    std::lock_guard lock(mutex_);
    return model_ ? *model_ : foundation::DeviceInfo::model();
}

void Device::setModel(std::optional<std::string> model) {
    std::lock_guard lock(mutex_);
    model_ = std::move(model);
}

std::string Device::systemVersion() const {
    std::lock_guard lock(mutex_);
    return systemVersion_ ? *systemVersion_ : foundation::DeviceInfo::systemVersion();
}

void Device::setSystemVersion(std::optional<std::string> version) {
    std::lock_guard lock(mutex_);
    systemVersion_ = std::move(version);
}

std::optional<std::string> Device::identifierForVendor() const {
    auto id = foundation::DeviceInfo::vendorIdentifier();
    if (id.empty()) return std::nullopt;
    return id;
}

graphics::Size Device::nativeScreenSize() const {
    std::lock_guard lock(mutex_);
    return nativeSize_;
}

// The lock is taken inside nativeScreenSize; the mutex is not recursive, so it must not be held
// here too.
graphics::Rect Device::nativeBounds() const { return {{0, 0}, nativeScreenSize()}; }

double Device::screenScale() const {
    std::lock_guard lock(mutex_);
    return scale_;
}

graphics::Rect Device::screenBounds() const {
    std::lock_guard lock(mutex_);
    // Size and scale are read under one lock so that they belong together: 1170 x 2532 at scale 3
    // gives 390 x 844 points.
    return {0, 0, nativeSize_.width / scale_, nativeSize_.height / scale_};
}

void Device::setScreen(graphics::Size nativeSize, double scale) {
    std::lock_guard lock(mutex_);
    nativeSize_ = nativeSize;
    // screenBounds divides by the scale, so zero, negative and NaN all become 1.
    scale_ = scale > 0 ? scale : 1;
}

DeviceOrientation Device::orientation() const {
    std::lock_guard lock(mutex_);
    return orientation_;
}

void Device::setOrientation(DeviceOrientation orientation) {
    bool changed;
    {
        // The inner block ends the lock before the post, so an observer called from it can read
        // the device without deadlock.
        std::lock_guard lock(mutex_);
        changed = orientation_ != orientation;
        orientation_ = orientation;
        ++orientationSets_;
    }
    if (changed) foundation::NotificationCenter::defaultCenter().post(ORIENTATION_DID_CHANGE_NOTIFICATION);
}

bool Device::setValue(std::int64_t value, const std::string& key) {
    if (key != "orientation") {
        foundation::Console::log("Device: no value to set for the key \"" + key + "\"");
        return false;
    }
    // Compared at full width before the cast, so a large number cannot be narrowed into a valid
    // orientation.
    if (value < static_cast<int>(DeviceOrientation::Unknown) || value > static_cast<int>(DeviceOrientation::FaceDown)) {
        foundation::Console::log("Device: " + std::to_string(value) + " is no orientation");
        return false;
    }
    setOrientation(static_cast<DeviceOrientation>(value));
    return true;
}

std::uint64_t Device::orientationSetCount() const {
    std::lock_guard lock(mutex_);
    return orientationSets_;
}

// Posts no notification, even when the orientation changes back to portrait.
void Device::reset() {
    std::lock_guard lock(mutex_);
    name_.reset();
    model_.reset();
    systemVersion_.reset();
    nativeSize_ = DEFAULT_NATIVE_SCREEN_SIZE;
    scale_ = DEFAULT_SCALE;
    orientation_ = DeviceOrientation::Portrait;
    orientationSets_ = 0;
}

}  // namespace platform::ui
