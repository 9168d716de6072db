/*
 * Looks up nested host settings in JSON and answers with an empty table or nothing when the shape
 * is wrong. Both the container and the value's type are checked before conversion, so a number
 * under a text key reads as missing and lookups can be chained.
 */
#include "core/ConfigTables.h"

#include "common/utils/UIColorExtension.h"

namespace velmora {

nlohmann::json tableIn(const nlohmann::json& dictionary, const std::string& key) {
    if (!dictionary.is_object()) return nlohmann::json::object();
    auto it = dictionary.find(key);
    if (it == dictionary.end() || !it->is_object()) return nlohmann::json::object();
    return *it;
}

std::optional<std::string> textIn(const nlohmann::json& table, const std::string& key) {
    if (!table.is_object()) return std::nullopt;
    auto it = table.find(key);
    if (it == table.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<platform::graphics::Color> colorIn(const nlohmann::json& table, const std::string& key) {
    if (auto text = textIn(table, key)) return colorWithHexString(*text);
    return std::nullopt;
}

}  // namespace velmora
