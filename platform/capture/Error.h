/*
 * Describes a capture failure as a domain, a numeric code and a readable text, built through
 * `make`.
 */
#pragma once

#include <string>

namespace platform::capture {

// A failure of a capture operation, described for people: screens show `localizedDescription`.
struct Error {
    // Unscoped, so a value converts to the int that `code` and `make` use without a cast.
    enum Code : int {
        UNKNOWN = 0,
        DEVICE_NOT_AVAILABLE = 1,
        NOT_LOCKED_FOR_CONFIGURATION = 2,
        NO_TORCH = 3,
        INVALID_ARGUMENT = 4,
        SESSION_NOT_RUNNING = 5,
        NO_FRAME_AVAILABLE = 6,
        SETTINGS_REUSED = 7,
        ENCODING_FAILED = 8,
    };

    static constexpr const char* DOMAIN = "platform.capture";

    std::string domain = DOMAIN;
    int code = UNKNOWN;
    std::string localizedDescription;

    static Error make(int code, std::string description) {
        return Error{DOMAIN, code, std::move(description)};
    }
};

}  // namespace platform::capture
