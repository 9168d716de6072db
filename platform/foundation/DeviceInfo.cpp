/*
 * Answers questions about the machine from the kernel's own description, and keeps one generated
 * identifier in a file. The identifier is read back at each call, and made and stored only when
 * the file gives no usable one.
 */
#include "platform/foundation/DeviceInfo.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <sys/utsname.h>

#include "platform/foundation/FileSystem.h"

namespace platform::foundation {
namespace {

// Checks the form only, 32 hexadecimal digits and 4 dashes in either case, not the version or
// variant bits.
bool isUuidText(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

std::string makeUuid() {
    std::array<unsigned char, 16> bytes{};
    std::ifstream random("/dev/urandom", std::ios::binary);
    if (!random.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) {
        std::random_device device;
        for (auto& b : bytes) b = static_cast<unsigned char>(device());
    }
    // Each mask keeps the random low bits and sets the fixed high ones: 0xB7 becomes 0x47 here,
    // and 0xFF becomes 0xBF in the next line.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace

std::string DeviceInfo::vendorIdentifier() {
    static std::mutex mutex;
    // Held through reading and writing, so two threads of this process cannot each make a
    // different identifier on the first call.
    std::lock_guard lock(mutex);
    const std::string dir = configDirectory();
    const std::string path = appendPathComponent(dir, "vendor-id");
    if (auto data = readFile(path)) {
        std::string text(data->begin(), data->end());
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
        if (isUuidText(text)) {
            // Lower-case text in the file is accepted and returned in upper case; the file itself
            // is left as it is.
            for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return text;
        }
    }
    const std::string uuid = makeUuid();
    if (!createDirectories(dir, 0700)) return {};
    // The write returns an error text on failure, so a value here means that nothing was stored.
    // An empty result is returned then, as an unsaved identifier would differ at the next call.
    if (writeFileAtomically(path, Bytes(uuid.begin(), uuid.end()), 0600)) return {};
    return uuid;
}

std::string DeviceInfo::systemVersion() {
    struct utsname info{};
    if (::uname(&info) != 0) return {};
    std::string release = info.release;
    // Keep the numeric version, drop the distribution's suffix ("6.1.0-18-amd64" -> "6.1.0").
    auto end = release.find_first_not_of("0123456789.");
    // A release that starts with another character gives an empty string.
    return end == std::string::npos ? release : release.substr(0, end);
}

std::string DeviceInfo::deviceName() {
    struct utsname info{};
    if (::uname(&info) != 0) return {};
    return info.nodename;
}

std::string DeviceInfo::model() {
    struct utsname info{};
    if (::uname(&info) != 0) return {};
    return info.machine;
}

}  // namespace platform::foundation
