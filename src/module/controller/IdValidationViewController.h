#pragma once

#include <any>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/utils/TarnLoading.h"
#include "module/Core.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlet.h"
#include "platform/ui/StoryboardSegue.h"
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
//
// The liveness screen reports back by three notifications on the default centre. The form
// observes them from its first appearance on; each appearance renews the registrations instead of
// adding to them, so one post reaches each handler once. The registrations (and those of the
// keyboard) hold the form weakly and are removed with it. A notification whose user info is
// missing or not of the expected kind changes nothing, and so does any notification once the form
// has ended.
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
    // The selfie button: performs the segue "GoLiveness". Does nothing once the form has ended or
    // while another screen is already above it.
    void btnTakePictureAction(platform::ui::Button& sender);
    // Send: the window's root dismisses the form's presentation; then `complete` with `checkStart`
    // as `data` (empty when no selfie was taken).
    void btnStartAction(platform::ui::Button& sender);
    // Back: the form's presentation is dismissed; then `cancel` with `CANCEL_MESSAGE`.
    void btnBackAction(platform::ui::BarButtonItem& sender);

    // --- the platform's hooks
    void viewDidLoad() override;
    // Keeps the device in portrait.
    void viewDidLayoutSubviews() override;
    // Registers (again) for the liveness screen's three notifications.
    void viewWillAppear(bool animated) override;
    // "GoLiveness" opens the liveness screen in validation mode with the form's dictionaries.
    void prepare(platform::ui::StoryboardSegue& segue, const std::any& sender) override;
    // Return closes the keyboard of the five identity fields (true); any other field gets false.
    bool textFieldShouldReturn(platform::ui::TextField& textField) override;

    // --- the form's operations
    // Fills the five identity fields from `DataMaster`: "" where a key is missing or not text.
    void setupValue();
    // Touch down on the address field: from then on the form follows the keyboard.
    void clickAdress(platform::ui::TextField& textField);
    // Keyboard shown: the root view moves up by the height of the keyboard's end frame, unless it
    // is already moved. Keyboard hidden: it moves back.
    void keyboardWillShow(const platform::foundation::Notification& notification);
    void keyboardWillHide(const platform::foundation::Notification& notification);
    // "notificationImageValidation": "fileName" (text) becomes the selfie field's text.
    void showFileName(const platform::foundation::Notification& notification);
    // "notificationValidationCheckStart": the user info (a dictionary of texts) becomes
    // `checkStart`, replacing the one before.
    void showValidationCheckStart(const platform::foundation::Notification& notification);
    // "notificationCancel": the selfie field is emptied at once; on a later turn of the main
    // queue the "Warning" alert shows "message" (text), unless an alert is already on show.
    void showCancel(const platform::foundation::Notification& notification);

    static inline const std::string CANCEL_MESSAGE = "ID Validation Process Canceled";
    static inline const std::string WARNING_TITLE = "Warning";
    static inline const std::string ACCENT_COLOR = "#2596be";
    // Keys of the liveness screen's reports (their names are the liveness screen's).
    static inline const std::string FILE_NAME_KEY = "fileName";
    static inline const std::string MESSAGE_KEY = "message";

private:
    // A verification ends once: the first ending (send or back) takes it, and any later attempt
    // finds it taken and does nothing.
    bool claimEnding();

    std::shared_ptr<IdValidationViewController> self();
    void applyBuiltInLook();
    void applyHostLook(const nlohmann::json& general);
    // Registers `handler` for `name` on the default centre, holding the form weakly.
    platform::foundation::NotificationCenter::Token observe(
        const std::string& name,
        void (IdValidationViewController::*handler)(const platform::foundation::Notification&));
    static void removeObservers(std::vector<platform::foundation::NotificationCenter::Token>& tokens);

    bool ended_ = false;
    std::vector<platform::foundation::NotificationCenter::Token> livenessObservers_;
    std::vector<platform::foundation::NotificationCenter::Token> keyboardObservers_;
};

}  // namespace velmora
