#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"
#include "velmora/ConfigManager.h"

namespace velmora {

// The look every screen gives its navigation bar and back button: the built-in accent and image, or
// the host's stored colours and image. What a screen dresses beyond the bar stays with the screen.
struct ScreenLook {
    // The library's own back-button image.
    static inline const std::string BACK_IMAGE = "velmora-back.png";

    // The screen under this one on the navigation stack shows an empty back title.
    static void clearBackTitle(platform::ui::ViewController& screen);
    // The host's stored "general" table; absent when none is stored or it is empty or not a table,
    // and the built-in look applies.
    static std::optional<nlohmann::json> hostGeneral(const ConfigManager& configManager);
    // The host's texts in the stored language: Indonesian when it is stored, English otherwise.
    static nlohmann::json hostTexts(const ConfigManager& configManager);

    // `title`, its text in `accent`, and `back` in `accent` with the library's image.
    static void dressBuiltInBar(platform::ui::ViewController& screen, const std::string& title,
                                const platform::graphics::Color& accent,
                                const std::shared_ptr<platform::ui::BarButtonItem>& back);
    // The host's bar tint, title-text colour, back-button tint and back image. A key that is missing
    // or not text leaves its element as it was; a named image the host's bundle lacks leaves the
    // button without one.
    static void dressHostBar(platform::ui::ViewController& screen, const nlohmann::json& general,
                             const std::shared_ptr<platform::ui::BarButtonItem>& back);
};

}  // namespace velmora
