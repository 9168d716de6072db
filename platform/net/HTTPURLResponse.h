#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/FileSystem.h"
#include "platform/net/HTTPHeaderFields.h"

namespace platform::net {

// The answer's head: the address it finally came from (after redirects), its status code and
// its header fields (repeated fields combined with ", ").
class HTTPURLResponse {
public:
    HTTPURLResponse(foundation::URL url, int statusCode, HTTPHeaderFields headerFields);

    const foundation::URL& url() const { return url_; }
    int statusCode() const { return statusCode_; }
    const HTTPHeaderFields& allHeaderFields() const { return headerFields_; }
    std::optional<std::string> value(std::string_view field) const { return headerFields_.value(field); }

private:
    foundation::URL url_;
    int statusCode_;
    HTTPHeaderFields headerFields_;
};

}  // namespace platform::net
