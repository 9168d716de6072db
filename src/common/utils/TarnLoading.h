#pragma once

#include <memory>
#include <string>

#include "velmora/ConfigManager.h"

namespace platform::ui {
class ViewController;
}

namespace velmora {

// Shows the screens' one-button error and warning alerts, in the host's colours when a UI
// configuration is stored. Keeps nothing between alerts: every alert reads the store anew.
class TarnLoading {
public:
    TarnLoading();

    std::shared_ptr<ConfigManager> configManager;

    // An alert with the title and message as given and one "ok" button that only closes it,
    // presented animated from `vc`. Main queue only; nothing waits for the alert to be closed.
    void showAlertMessage(const std::shared_ptr<platform::ui::ViewController>& vc,
                          const std::string& titleStr, const std::string& messageStr);
};

}  // namespace velmora
