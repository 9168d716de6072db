// The sample host's request reader on any bytes: a request or an error that says what is wrong,
// never a crash, a hang or an exception; and what it accepts, the library's record writers and
// the UI-configuration check can take.
#include <cstddef>
#include <cstdint>
#include <string>

#include "examples/host/HostRequest.h"
#include "platform/foundation/JsonText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto loaded = host::parseRequest(text, "request.json");
    if (!loaded.request) {
        if (loaded.error.empty()) __builtin_trap();
        return 0;
    }
    (void)loaded.request->vlmrConfig->toString();
    (void)loaded.request->vlmrID->toString();
    (void)platform::foundation::nestsDeeperThan(loaded.request->clientConfig->clientConfig);
    return 0;
}
