#pragma once

#include <functional>
#include <string>

namespace platform::foundation {

// The console: one line per call, to standard error unless a sink is installed (tests and hosts
// capture the lines). Never given personal data.
class Console {
public:
    using Sink = std::function<void(const std::string& line)>;
    static void log(const std::string& line);
    // Replaces the sink; an empty sink restores standard error. Returns the previous sink.
    static Sink setSink(Sink sink);
};

}  // namespace platform::foundation
