#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform::foundation {

// The platform writer's text styles. Every style writes non-ASCII characters as they are and
// refuses text that is not valid UTF-8 (the result is then absent).
enum class JsonStyle {
    Compact,                   // no whitespace, "/" left as it is
    CompactEscapedSlashes,     // no whitespace, every "/" written as "\/"
    PrettyEscapedSlashes,      // line breaks and two-blank indentation, every "/" written as "\/"
};

std::optional<std::string> writeJson(const nlohmann::json& value, JsonStyle style);

// Reads a JSON text whose top level is an object or an array, as the platform's reader does;
// anything else, or text that does not parse, gives an error description.
struct JsonReadResult {
    std::optional<nlohmann::json> value;
    std::string error;
};
JsonReadResult readJsonContainer(const std::string& text);

}  // namespace platform::foundation
