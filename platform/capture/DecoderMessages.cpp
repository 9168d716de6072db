#include "platform/capture/DecoderMessages.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <mutex>
#include <string>

#include "platform/foundation/Console.h"

namespace platform::capture {

namespace {

// A longer unfinished line is sent as it stands rather than kept growing.
constexpr std::size_t MAX_LINE = 4096;

// The decoder writes a line in pieces, each decoding thread its own.
void toConsole(void* context, int level, const char* format, va_list arguments) {
    // The bits above the lowest eight may carry a colour.
    if ((level & 0xff) > av_log_get_level()) return;
    thread_local std::string pending;
    thread_local int printPrefix = 1;
    char piece[1024];
    av_log_format_line2(context, level, format, arguments, piece, sizeof piece, &printPrefix);
    pending += piece;
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        if (end > 0) foundation::Console::log(pending.substr(0, end));
        pending.erase(0, end + 1);
    }
    if (pending.size() > MAX_LINE) {
        foundation::Console::log(pending);
        pending.clear();
        printPrefix = 1;
    }
}

}  // namespace

void routeDecoderMessagesToConsole() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(toConsole); });
}

}  // namespace platform::capture
