#include "common/utils/TarnLoading.h"

#include "common/utils/UIColorExtension.h"
#include "core/ConfigConstant.h"
#include "core/ConfigTables.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace velmora {

using platform::ui::AlertAction;
using platform::ui::AlertActionStyle;
using platform::ui::AlertController;
using platform::ui::AlertControllerStyle;

TarnLoading::TarnLoading() : configManager(std::make_shared<ConfigManager>()) {}

void TarnLoading::showAlertMessage(const std::shared_ptr<platform::ui::ViewController>& vc,
                                   const std::string& titleStr, const std::string& messageStr) {
    auto alert = AlertController::make(titleStr, messageStr, AlertControllerStyle::Alert);
    auto action = AlertAction::make("ok", AlertActionStyle::Default, [](AlertAction&) {});

    const nlohmann::json general =
        configManager ? configManager->getClientGeneral() : nlohmann::json::object();
    if (general.empty()) {
        alert->addAction(action);
    } else {
        // A colour that is missing or not text leaves its element in the platform's look; the
        // other element is still themed.
        const nlohmann::json colors = tableIn(general, ConfigConstant::GENERAL_COLOR);
        if (auto text = textIn(colors, ConfigConstant::COLOR_ERROR_POPUP_BUTTON_TEXT)) {
            action->setValue(colorWithHexString(*text, 1.0), "titleTextColor");
        }
        alert->addAction(action);
        if (auto text = textIn(colors, ConfigConstant::COLOR_ERROR_POPUP_TEXT)) {
            alert->view()->setTintColor(colorWithHexString(*text, 1.0));
        }
    }

    if (vc) vc->present(alert, true);
}

}  // namespace velmora
