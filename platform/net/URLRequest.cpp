/*
 * Builds a request, passing the constructor's timeout through the same check as later changes.
 */
#include "platform/net/URLRequest.h"

#include <cmath>

namespace platform::net {

URLRequest::URLRequest(foundation::URL url, double timeoutInterval) : url_(std::move(url)) {
    setTimeoutInterval(timeoutInterval);
}

bool URLRequest::setValue(std::optional<std::string> value, std::string_view field) {
    return headers_.setValue(std::move(value), field);
}

void URLRequest::setTimeoutInterval(double seconds) {
    // Infinity and NaN fail isfinite, so they too become 60 seconds.
    timeoutInterval_ = std::isfinite(seconds) && seconds > 0 ? seconds : DEFAULT_TIMEOUT_INTERVAL;
}

}  // namespace platform::net
