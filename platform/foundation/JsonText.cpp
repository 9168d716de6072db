#include "platform/foundation/JsonText.h"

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
}  // namespace

std::optional<std::string> writeJson(const nlohmann::json& value, JsonStyle style) {
    try {
        const int indent = style == JsonStyle::PrettyEscapedSlashes ? 2 : -1;
        std::string text = value.dump(indent, ' ', false, nlohmann::json::error_handler_t::strict);
        if (style == JsonStyle::Compact) return text;
        return escapeSlashes(text);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

JsonReadResult readJsonContainer(const std::string& text) {
    JsonReadResult result;
    try {
        auto parsed = nlohmann::json::parse(text);
        if (!parsed.is_object() && !parsed.is_array()) {
            result.error = "The data couldn't be read because it isn't in the correct format.";
            return result;
        }
        result.value = std::move(parsed);
    } catch (const nlohmann::json::exception&) {
        result.error = "The data couldn't be read because it isn't in the correct format.";
    }
    return result;
}

}  // namespace platform::foundation
