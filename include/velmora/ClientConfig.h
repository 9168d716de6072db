#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "velmora/ConfigManager.h"

namespace velmora {

// The host's UI dictionary ("uiConfigPath", "vlmrLocale") and readers of the stored tables.
class ClientConfig {
public:
    ClientConfig();

    nlohmann::json clientConfig = nlohmann::json::object();
    nlohmann::json color = nlohmann::json::object();
    nlohmann::json image = nlohmann::json::object();
    nlohmann::json langEN = nlohmann::json::object();
    nlohmann::json langID = nlohmann::json::object();
    std::shared_ptr<ConfigManager> configManager;

    // Each reads its table from the store anew, keeps it in the field of the same name and returns
    // it; an empty table when the store holds none.
    nlohmann::json getColor();
    nlohmann::json getImage();
    nlohmann::json getLangEN();
    nlohmann::json getLangID();
};

}  // namespace velmora
