/*
 * Reads one table of the host's stored configuration in each getter. A call asks configManager
 * again, overwrites the matching member with the answer and returns a copy, so the member holds
 * what its getter last read.
 */
#include "velmora/ClientConfig.h"

#include "core/ConfigConstant.h"
#include "core/ConfigTables.h"

namespace velmora {

ClientConfig::ClientConfig() : configManager(std::make_shared<ConfigManager>()) {}

nlohmann::json ClientConfig::getColor() {
    color = tableIn(configManager->getClientGeneral(), ConfigConstant::GENERAL_COLOR);
    return color;
}

nlohmann::json ClientConfig::getImage() {
    image = tableIn(configManager->getClientGeneral(), ConfigConstant::GENERAL_IMAGE);
    return image;
}

nlohmann::json ClientConfig::getLangEN() {
    langEN = tableIn(configManager->getClientLang(), ConfigConstant::LANG_EN);
    return langEN;
}

nlohmann::json ClientConfig::getLangID() {
    langID = tableIn(configManager->getClientLang(), ConfigConstant::LANG_ID);
    return langID;
}

}  // namespace velmora
