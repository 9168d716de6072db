#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora {

// The one result record of every callback. Its owner (the entry object or a screen) hands the same
// object to each callback it fires and never resets it.
class VLMRResponse {
public:
    std::optional<std::string> status;   // never written by the library
    std::optional<std::string> message;  // the reason, on interrupt and cancel
    nlohmann::json data = nlohmann::json::object();  // the result payload, on complete
};

// A host callback. It receives the owner's response object itself, not a copy.
using VLMRResponseCallback = std::function<void(const std::shared_ptr<VLMRResponse>&)>;

}  // namespace velmora
