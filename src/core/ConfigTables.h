#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/graphics/Color.h"

namespace velmora {

// The table under `key`; an empty table when it is missing or not a dictionary.
nlohmann::json tableIn(const nlohmann::json& dictionary, const std::string& key);
// The text under `key`; absent when it is missing or not text.
std::optional<std::string> textIn(const nlohmann::json& table, const std::string& key);
// The hex colour text under `key` as a colour; absent when it is missing or not text.
std::optional<platform::graphics::Color> colorIn(const nlohmann::json& table, const std::string& key);

}  // namespace velmora
