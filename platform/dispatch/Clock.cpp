/*
 * Reads the steady clock as seconds from an unspecified start, so differences between readings
 * carry meaning, not single values.
 */
#include "platform/dispatch/Clock.h"

#include <chrono>

namespace platform::dispatch {

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<SystemClock> SystemClock::shared() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace platform::dispatch
