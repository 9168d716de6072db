#pragma once

#include <string>

namespace platform::foundation {

// What the operating system tells of this device.
struct DeviceInfo {
    // A random UUID (upper-case text) made at the first call and kept in the settings directory,
    // so it stays the same for this user across launches. Empty when it can be neither read nor
    // made.
    static std::string vendorIdentifier();
    static std::string systemVersion();  // the kernel release, e.g. "6.1.0"
    static std::string deviceName();     // the host name, which the owner chose
    static std::string model();          // the machine's architecture, e.g. "x86_64"
};

}  // namespace platform::foundation
