#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/FileSystem.h"
#include "platform/net/HTTPHeaderFields.h"

namespace platform::net {

// What a data task sends: the address, the method, header fields, an optional body and the time
// the transfer may stay idle before it fails.
class URLRequest {
public:
    static constexpr double DEFAULT_TIMEOUT_INTERVAL = 60.0;

    explicit URLRequest(foundation::URL url, double timeoutInterval = DEFAULT_TIMEOUT_INTERVAL);

    const foundation::URL& url() const { return url_; }
    void setURL(foundation::URL url) { url_ = std::move(url); }

    const std::string& httpMethod() const { return httpMethod_; }
    void setHTTPMethod(std::string method) { httpMethod_ = std::move(method); }

    std::optional<std::string> value(std::string_view field) const { return headers_.value(field); }
    // False, and the request unchanged, for a name or value that cannot be sent safely.
    bool setValue(std::optional<std::string> value, std::string_view field);
    bool addValue(std::string_view value, std::string_view field) { return headers_.addValue(value, field); }
    const HTTPHeaderFields& allHTTPHeaderFields() const { return headers_; }

    const std::optional<foundation::Bytes>& httpBody() const { return httpBody_; }
    void setHTTPBody(std::optional<foundation::Bytes> body) { httpBody_ = std::move(body); }

    double timeoutInterval() const { return timeoutInterval_; }
    // A value that is not a positive number stands for the default.
    void setTimeoutInterval(double seconds);

private:
    foundation::URL url_;
    std::string httpMethod_ = "GET";
    HTTPHeaderFields headers_;
    std::optional<foundation::Bytes> httpBody_;
    double timeoutInterval_ = DEFAULT_TIMEOUT_INTERVAL;
};

}  // namespace platform::net
