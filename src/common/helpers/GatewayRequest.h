#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/foundation/FileSystem.h"

namespace velmora {

// Posts one JSON body to a URL on the shared URL session and hands a JSON object from the answer
// back; failures are shown to the user as "Warning" alerts on the application's last window.
// Keeps nothing between calls.
class GatewayRequest {
public:
    // Called at most once, on the session's callback queue (never the main queue), and only with
    // a dictionary and no error.
    using CompletionHandler =
        std::function<void(std::optional<nlohmann::json> dictionary, std::optional<std::string> error)>;

    GatewayRequest() = default;

    // Sends `bodyDic` as pretty-printed JSON with a POST to `with` and returns once the request has
    // started. A body that is absent, not a dictionary or cannot be written is left out. Without a
    // URL nothing is sent and one console line says so. The body is never logged.
    void request(const std::optional<platform::foundation::URL>& with,
                 const std::optional<nlohmann::json>& bodyDic, CompletionHandler completionHandler);
};

}  // namespace velmora
