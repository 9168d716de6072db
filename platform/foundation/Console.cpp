/*
 * Passes each line to the installed sink, or to standard error without one. The mutex stays held
 * while the sink runs, so lines arrive one at a time and a sink must not call the console itself.
 */
#include "platform/foundation/Console.h"

#include <cstdio>
#include <mutex>

namespace platform::foundation {
namespace {
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}
Console::Sink& currentSink() {
    static Console::Sink sink;
    return sink;
}
}  // namespace

void Console::log(const std::string& line) {
    std::lock_guard lock(sinkMutex());
    if (auto& sink = currentSink()) {
        sink(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

Console::Sink Console::setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    auto previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace platform::foundation
