#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Types.h"

namespace platform::ui {

// The device the program runs on, as a phone would describe itself. Name, model and system
// version come from the operating system (foundation::DeviceInfo) until a host or a test sets
// them; the screen is a phone's (1170 x 2532 pixels at scale 3) unless set. Safe from any thread.
class Device {
public:
    static constexpr const char* ORIENTATION_DID_CHANGE_NOTIFICATION = "UIDeviceOrientationDidChangeNotification";
    static constexpr graphics::Size DEFAULT_NATIVE_SCREEN_SIZE{1170, 2532};
    static constexpr double DEFAULT_SCALE = 3;

    static Device& current();

    std::string name() const;
    void setName(std::optional<std::string> name);
    std::string model() const;
    void setModel(std::optional<std::string> model);
    std::string systemVersion() const;
    void setSystemVersion(std::optional<std::string> version);
    // The vendor identifier kept for this user; absent when none can be read or made.
    std::optional<std::string> identifierForVendor() const;

    // The screen in pixels, portrait.
    graphics::Size nativeScreenSize() const;
    graphics::Rect nativeBounds() const;
    double screenScale() const;
    // The screen in points: the native size over the scale.
    graphics::Rect screenBounds() const;
    void setScreen(graphics::Size nativeSize, double scale);

    DeviceOrientation orientation() const;
    void setOrientation(DeviceOrientation orientation);
    // The key-value setter through which code sets the orientation by its raw value ("orientation");
    // any other key, or a raw value that names no orientation, is refused with one console line.
    bool setValue(std::int64_t value, const std::string& key);
    // How often the orientation was set, changed or not (portrait locks set it on every pass).
    std::uint64_t orientationSetCount() const;

    // Back to the first values (between tests).
    void reset();

private:
    Device() = default;
    mutable std::mutex mutex_;
    std::optional<std::string> name_, model_, systemVersion_;
    graphics::Size nativeSize_ = DEFAULT_NATIVE_SCREEN_SIZE;
    double scale_ = DEFAULT_SCALE;
    DeviceOrientation orientation_ = DeviceOrientation::Portrait;
    std::uint64_t orientationSets_ = 0;
};

}  // namespace platform::ui
