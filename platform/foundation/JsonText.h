#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

bool isValidUtf8(std::string_view text);
// Every byte that is not part of a well-formed UTF-8 sequence becomes U+FFFD.
std::string replaceInvalidUtf8(std::string_view text);

// How deeply JSON from outside (request files, stored settings, a host's dictionaries, network
// answers) may nest. Copying, comparing and writing a JSON value recurse once a level, so a deeper
// value is refused before anything does that to it.
inline constexpr std::size_t MAX_JSON_NESTING = 64;

// Whether arrays and objects nest more than `limit` levels: in a JSON text (brackets inside
// strings do not count), or in a value already built. Neither recurses.
bool textNestsDeeperThan(std::string_view text, std::size_t limit = MAX_JSON_NESTING);
bool nestsDeeperThan(const nlohmann::json& value, std::size_t limit = MAX_JSON_NESTING);

enum class JsonReadFailure {
    None,
    Malformed,         // not JSON; `byte` is where the reader stopped
    NumberOutOfRange,  // a number that no double holds, such as 1e999
    TooDeep,           // nests deeper than the limit
};

struct JsonReadResult {
    std::optional<nlohmann::json> value;
    std::string error;
    JsonReadFailure failure = JsonReadFailure::None;
    std::size_t byte = 0;
};

// Reads any JSON text nesting at most `maxNesting` levels; never throws. `error` says what is
// wrong in plain words and quotes nothing of the text.
JsonReadResult readJson(std::string_view text, std::size_t maxNesting = MAX_JSON_NESTING);

// Reads a JSON text whose top level is an object or an array, as the platform's reader does;
// anything else, text that does not parse or nests too deeply, gives the platform's error
// description.
JsonReadResult readJsonContainer(const std::string& text);

}  // namespace platform::foundation
