#include "velmora/ConfigManager.h"

#include "core/ConfigConstant.h"
#include "velmora/VLMRConstants.h"

namespace velmora {

ConfigManager::ConfigManager() : defaults(platform::foundation::UserDefaults::standard()) {}

void ConfigManager::saveLang(const std::string& Lang) {
    defaults->set(VLMRConstants::LOCALE, Lang);
    defaults->synchronize();
}

void ConfigManager::saveClientGeneral(const nlohmann::json& dataGeneral) {
    defaults->set(ConfigConstant::GENERAL, dataGeneral);
    defaults->synchronize();
}

void ConfigManager::saveClientLang(const nlohmann::json& dataLang) {
    defaults->set(ConfigConstant::LANG, dataLang);
    defaults->synchronize();
}

std::string ConfigManager::getLang() const { return defaults->string(VLMRConstants::LOCALE).value_or(""); }

nlohmann::json ConfigManager::getClientGeneral() const {
    return defaults->dictionary(ConfigConstant::GENERAL).value_or(nlohmann::json::object());
}

nlohmann::json ConfigManager::getClientLang() const {
    return defaults->dictionary(ConfigConstant::LANG).value_or(nlohmann::json::object());
}

// The store writes removals through at once: a removal that waited for a later flush could be
// lost at exit and bring a cleared configuration back in the next launch.
void ConfigManager::removeClientGeneral() { defaults->remove(ConfigConstant::GENERAL); }
void ConfigManager::removeClientLang() { defaults->remove(ConfigConstant::LANG); }
void ConfigManager::removeLang() { defaults->remove(VLMRConstants::LOCALE); }

}  // namespace velmora
