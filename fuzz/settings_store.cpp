// The settings store's file reader on any bytes: it keeps what it can read and says why when the
// file did not read cleanly; what it keeps it can write, and the written text reads back cleanly
// as the same values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/foundation/UserDefaults.h"

using platform::foundation::UserDefaults;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto decoded = UserDefaults::decode(text);
    if (!decoded.values.is_object()) __builtin_trap();
    const auto encoded = UserDefaults::encode(decoded.values);
    if (!encoded) return 0;  // larger than a settings file may be
    const auto again = UserDefaults::decode(*encoded);
    if (again.problem || again.values != decoded.values) __builtin_trap();
    return 0;
}
