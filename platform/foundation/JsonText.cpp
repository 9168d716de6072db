/*
 * Converts between JSON text and nlohmann::json values, turning the library's exceptions into
 * absent results or failure codes. Reading scans the raw text for nesting first and parses it only
 * if that passes; readJsonContainer then narrows the result to objects and arrays. Writing leaves
 * the UTF-8 check to the library's strict mode. The UTF-8 functions walk their text with one
 * shared sequence scanner, and no state is kept between calls.
 */
#include "platform/foundation/JsonText.h"

#include <utility>
#include <vector>

namespace platform::foundation {
namespace {
// A "/" can only stand inside a string of a JSON text, and the writer never emits "\/" itself,
// so escaping every "/" of the finished text escapes exactly the slashes of the values.
std::string escapeSlashes(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}
// The length of the well-formed UTF-8 sequence at `i`, or 0 when none starts there.
std::size_t utf8SequenceAt(std::string_view text, std::size_t i) {
    // A position past the end reads as 0, which is neither a continuation byte nor inside a
    // second-byte range below, so a sequence cut off by the end of the text yields 0 without
    // further bounds checks.
    const auto byte = [&](std::size_t k) {
        return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
    };
    const auto continuation = [&](std::size_t k) { return (byte(k) & 0xC0u) == 0x80u; };
    const unsigned c = byte(i);
    if (c < 0x80) return 1;
    // C0 and C1 could only start overlong forms and 80 to BF are stray continuation bytes; they
    // match no branch and reach the final 0.
    if (c >= 0xC2 && c <= 0xDF) return continuation(i + 1) ? 2 : 0;
    const unsigned next = byte(i + 1);
    if (c >= 0xE0 && c <= 0xEF) {
        // No overlong forms (E0) and no surrogates (ED).
        const bool second = c == 0xE0   ? next >= 0xA0 && next <= 0xBF
                            : c == 0xED ? next >= 0x80 && next <= 0x9F
                                        : continuation(i + 1);
        return second && continuation(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // No overlong forms (F0) and nothing past U+10FFFF (F4).
        const bool second = c == 0xF0   ? next >= 0x90 && next <= 0xBF
                            : c == 0xF4 ? next >= 0x80 && next <= 0x8F
                                        : continuation(i + 1);
        return second && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceAt(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string replaceInvalidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceAt(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a good character after a broken lead survives: C3 28
            // becomes U+FFFD followed by "(".
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

std::optional<std::string> writeJson(const nlohmann::json& value, JsonStyle style) {
    try {
        const int indent = style == JsonStyle::PrettyEscapedSlashes ? 2 : -1;
        // Strict mode throws on text that is not UTF-8, and the handler below turns that into an
        // absent result.
        std::string text = value.dump(indent, ' ', false, nlohmann::json::error_handler_t::strict);
        if (style == JsonStyle::Compact) return text;
        return escapeSlashes(text);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

bool textNestsDeeperThan(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth test above keeps a surplus closing bracket in malformed text from wrapping
            // the unsigned count.
            --depth;
        }
    }
    return false;
}

// Walks the value with its own stack of pointers. The outermost container is level 1, so [[1]]
// exceeds a limit of 1 but not 2, and a scalar exceeds no limit.
bool nestsDeeperThan(const nlohmann::json& value, std::size_t limit) {
    // Each entry is a container and the level it stands on.
    std::vector<std::pair<const nlohmann::json*, std::size_t>> pending;
    if (value.is_structured()) pending.emplace_back(&value, 1);
    while (!pending.empty()) {
        const auto [container, level] = pending.back();
        pending.pop_back();
        if (level > limit) return true;
        for (const auto& child : *container) {
            if (child.is_structured()) pending.emplace_back(&child, level + 1);
        }
    }
    return false;
}

JsonReadResult readJson(std::string_view text, std::size_t maxNesting) {
    JsonReadResult result;
    // Must come before the parse, so that no deeper value is ever built. Text that is both too
    // deep and malformed is therefore reported as TooDeep.
    if (textNestsDeeperThan(text, maxNesting)) {
        result.failure = JsonReadFailure::TooDeep;
        result.error = "nests deeper than " + std::to_string(maxNesting) + " levels";
        return result;
    }
    try {
        result.value = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        result.failure = JsonReadFailure::Malformed;
        // The library counts bytes from 1; this makes it an offset from 0, without wrapping when
        // the count is 0.
        result.byte = e.byte > 0 ? e.byte - 1 : 0;
        result.error = "malformed JSON";
    } catch (const nlohmann::json::out_of_range&) {
        result.failure = JsonReadFailure::NumberOutOfRange;
        result.error = "holds a number too large to read";
    } catch (const std::exception&) {
        // Whatever else the reader may throw (memory included) is a text that cannot be read.
        result.failure = JsonReadFailure::Malformed;
        result.error = "malformed JSON";
    }
    return result;
}

JsonReadResult readJsonContainer(const std::string& text) {
    auto result = readJson(text);
    // A bare scalar such as 42 parses, but is refused here.
    if (result.value && !result.value->is_object() && !result.value->is_array()) {
        result.value.reset();
        result.failure = JsonReadFailure::Malformed;
    }
    // Replaces the more precise message from readJson; `failure` still tells the cases apart.
    if (!result.value) result.error = "The data couldn't be read because it isn't in the correct format.";
    return result;
}

}  // namespace platform::foundation
