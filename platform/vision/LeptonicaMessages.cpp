/*
 * Installs, once per process, a Leptonica handler that splits each message into lines and logs
 * them to the console.
 */
#include "platform/vision/LeptonicaMessages.h"

#include <leptonica/allheaders.h>

#include <mutex>
#include <string_view>

#include "platform/foundation/Console.h"

namespace platform::vision {

namespace {

void toConsole(const char* message) {
    if (!message) return;
    std::string_view rest(message);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end);
        if (!line.empty()) foundation::Console::log(std::string(line));
        if (end == std::string_view::npos) break;
        // Steps past the newline as well: "a\n\nb" logs "a" and "b", the empty line between them
        // being dropped.
        rest.remove_prefix(end + 1);
    }
}

}  // namespace

void routeLeptonicaMessagesToConsole() {
    static std::once_flag once;
    std::call_once(once, [] { leptSetStderrHandler(toConsole); });
}

}  // namespace platform::vision
