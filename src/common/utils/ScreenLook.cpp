/*
 * Dresses a screen's navigation bar and back button either from the built-in look or from the
 * host's stored configuration. The answer of hostGeneral decides between them: a table is what
 * dressHostBar takes, and an absent one leaves dressBuiltInBar, which needs no configuration. The
 * functions keep no state of their own, and both dressing functions accept a null back button and
 * a screen without a navigation controller.
 */
#include "common/utils/ScreenLook.h"

#include <memory>

#include "core/ConfigConstant.h"
#include "core/ConfigTables.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

namespace velmora {

namespace ui = platform::ui;
using platform::foundation::Bundle;

void ScreenLook::clearBackTitle(ui::ViewController& screen) {
    auto navigation = screen.navigationController();
    if (!navigation) return;
    // The platform takes a back button's title from the item below the one on show, so the empty
    // title goes on the bar's current top item and not on this screen's own item.
    if (auto top = navigation->navigationBar()->topItem()) {
        top->setBackBarButtonItem(std::make_shared<ui::BarButtonItem>(std::optional<std::string>(""),
                                                                      ui::BarButtonItemStyle::Plain));
    }
}

std::optional<nlohmann::json> ScreenLook::hostGeneral(const ConfigManager& configManager) {
    nlohmann::json general = configManager.getClientGeneral();
    // The type is tested first because empty() is false for a number or a text, which would
    // otherwise pass as a table.
    if (!general.is_object() || general.empty()) return std::nullopt;
    return general;
}

nlohmann::json ScreenLook::hostTexts(const ConfigManager& configManager) {
    // The comparison is exact, so a getLang() of "ID" or "id-ID" picks the English table.
    return tableIn(configManager.getClientLang(), configManager.getLang() == ConfigConstant::LANG_ID
                                                      ? ConfigConstant::LANG_ID
                                                      : ConfigConstant::LANG_EN);
}

void ScreenLook::dressBuiltInBar(ui::ViewController& screen, const std::string& title,
                                 const platform::graphics::Color& accent,
                                 const std::shared_ptr<ui::BarButtonItem>& back) {
    // The title sits on the screen's own item, so it is set even when no navigation controller
    // holds the screen.
    screen.navigationItem()->setTitle(title);
    if (auto navigation = screen.navigationController()) {
        navigation->navigationBar()->setTitleTextAttributes(ui::TextAttributes{accent, std::nullopt});
    }
    if (back) {
        back->setTintColor(accent);
        back->setImage(ui::imageNamed(BACK_IMAGE, Bundle::library()));
    }
}

void ScreenLook::dressHostBar(ui::ViewController& screen, const nlohmann::json& general,
                              const std::shared_ptr<ui::BarButtonItem>& back) {
    const nlohmann::json colors = tableIn(general, ConfigConstant::GENERAL_COLOR);
    if (auto navigation = screen.navigationController()) {
        // Each key is tested by itself: a host that stores only a title-text colour gets that
        // colour while the bar keeps its tint.
        if (auto tint = colorIn(colors, ConfigConstant::COLOR_TITLE_BAR)) {
            navigation->navigationBar()->setBarTintColor(tint);
        }
        if (auto titleColor = colorIn(colors, ConfigConstant::COLOR_TITLE_TEXT)) {
            navigation->navigationBar()->setTitleTextAttributes(ui::TextAttributes{titleColor, std::nullopt});
        }
    }
    if (back) {
        if (auto tint = colorIn(colors, ConfigConstant::COLOR_TITLE_BUTTON)) back->setTintColor(tint);
        if (auto name = textIn(tableIn(general, ConfigConstant::GENERAL_IMAGE),
                               ConfigConstant::IMAGE_TITLE_BAR_BACK)) {
            back->setImage(ui::imageNamed(*name, Bundle::main()));
        }
    }
}

}  // namespace velmora
