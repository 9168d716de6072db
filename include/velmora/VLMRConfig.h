#pragma once

#include <optional>
#include <string>

namespace velmora {

// The settings of one verification.
class VLMRConfig {
public:
    std::optional<std::string> trxId;
    std::optional<std::string> zoloz;
    std::optional<std::string> product;
    std::optional<std::string> serviceLevel;
    std::optional<std::string> gatewayUrl;

    // The five settings as compact JSON (absent ones as null, every "/" escaped); the empty text
    // when a field is not valid UTF-8.
    std::string toString() const;
};

}  // namespace velmora
