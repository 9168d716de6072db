#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/UserDefaults.h"

namespace velmora {

// The stored UI configuration and text language, over the standard user-defaults store. Every user
// makes its own; all of them see the same store, and nothing is cached here.
class ConfigManager {
public:
    ConfigManager();

    std::shared_ptr<platform::foundation::UserDefaults> defaults;

    void saveLang(const std::string& Lang);
    void saveClientGeneral(const nlohmann::json& dataGeneral);
    void saveClientLang(const nlohmann::json& dataLang);
    // The stored locale text; "" when none, or something else, is stored.
    std::string getLang() const;
    // The stored dictionaries; empty when none, or something else, is stored.
    nlohmann::json getClientGeneral() const;
    nlohmann::json getClientLang() const;
    void removeClientGeneral();
    void removeClientLang();
    void removeLang();
};

}  // namespace velmora
