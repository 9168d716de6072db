#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "common/utils/TarnLoading.h"
#include "module/Core.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlet.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"
#include "velmora/ClientConfig.h"
#include "velmora/ConfigManager.h"
#include "velmora/VLMRResponse.h"

namespace velmora {

// The identity-data validation form: shows the customer's identity data, takes a selfie through
// the liveness screen (segue "GoLiveness", pushed on the form's own navigation controller) and
// hands the result to the host. Made from the scene "IdValidation" of the storyboard "velmora" (or
// directly: both give the same first state); the entry object sets `dataCore`, `DataMaster`,
// `cancel` and `complete`, in that order, before it presents the form. It is the delegate of its
// five identity fields. Every service object here is the form's own. Main queue only.
class IdValidationViewController : public platform::ui::ViewController,
                                   public platform::ui::TextFieldDelegate {
public:
    IdValidationViewController();
    ~IdValidationViewController() override;

    platform::ui::Outlet<platform::ui::Label> lbNik{this, "lbNik"};
    platform::ui::Outlet<platform::ui::Label> lbName{this, "lbName"};
    platform::ui::Outlet<platform::ui::Label> lbBirthdate{this, "lbBirthdate"};
    platform::ui::Outlet<platform::ui::Label> lbBirthPlace{this, "lbBirthPlace"};
    platform::ui::Outlet<platform::ui::Label> lbAddress{this, "lbAddress"};
    platform::ui::Outlet<platform::ui::Label> lbSelfie{this, "lbSelfie"};
    platform::ui::Outlet<platform::ui::TextField> txtNik{this, "txtNik"};
    platform::ui::Outlet<platform::ui::TextField> txtName{this, "txtName"};
    platform::ui::Outlet<platform::ui::TextField> txtBirthDate{this, "txtBirthDate"};
    platform::ui::Outlet<platform::ui::TextField> txtBirthPlace{this, "txtBirthPlace"};
    platform::ui::Outlet<platform::ui::TextField> txtAddress{this, "txtAddress"};
    // The read-only selfie field: the saved selfie's file name.
    platform::ui::Outlet<platform::ui::TextField> txtImage{this, "txtImage"};
    platform::ui::Outlet<platform::ui::Button> btntakePicture{this, "btntakePicture"};
    platform::ui::Outlet<platform::ui::Button> btnStart{this, "btnStart"};
    platform::ui::Outlet<platform::ui::BarButtonItem> btnBack{this, "btnBack"};

    // "nik", "name", "birthdate", "birthplace", "address" as the request held them.
    nlohmann::json DataMaster = nlohmann::json::object();
    // The result that the liveness screen built, sent to the host by the send button.
    nlohmann::json checkStart = nlohmann::json::object();
    // "trxId" and "product" of the request.
    nlohmann::json dataCore = nlohmann::json::object();
    std::shared_ptr<TarnLoading> tarnLoading;
    // Held for the form's life; the form calls nothing on it.
    std::shared_ptr<Core> core;
    // Held for the form's life; the form reads nothing from it.
    std::shared_ptr<ClientConfig> clientConfig;
    std::shared_ptr<ConfigManager> configManager;
    const std::shared_ptr<VLMRResponse> response;
    VLMRResponseCallback cancel;
    VLMRResponseCallback complete;

    // --- the actions the scene wires to `btntakePicture`, `btnStart` and `btnBack`
    void btnTakePictureAction(platform::ui::Button& sender);
    void btnStartAction(platform::ui::Button& sender);
    void btnBackAction(platform::ui::BarButtonItem& sender);

    // --- the platform's hooks
    void viewDidLoad() override;

    static inline const std::string CANCEL_MESSAGE = "ID Validation Process Canceled";

private:
    // A verification ends once: the first ending (send or back) takes it, and any later attempt
    // finds it taken and does nothing.
    bool claimEnding();

    bool ended_ = false;
};

}  // namespace velmora
