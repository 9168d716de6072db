/*
 * Runs the identity form from set-up to its single ending. viewDidLoad dresses the screen in the
 * host's look or the built-in one and fills the fields from DataMaster, so that dictionary must be
 * set before the view loads. Each appearance renews the three observers through which the liveness
 * screen's reports reach checkStart, the selfie field or a warning. Send and back both go through
 * claimEnding, whose ended_ flag also silences later reports, and the host's callback runs once
 * the dismissal has completed.
 */
#include "module/controller/IdValidationViewController.h"

#include <utility>

#include "common/utils/Constants.h"
#include "common/utils/PortraitLock.h"
#include "common/utils/ScreenLook.h"
#include "common/utils/UIColorExtension.h"
#include "common/utils/WindowRoot.h"
#include "core/ConfigConstant.h"
#include "core/ConfigTables.h"
#include "module/controller/LivenessViewController.h"
#include "module/controller/VelmoraStoryboard.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "velmora/VLMRConstants.h"

namespace velmora {

namespace {

using platform::foundation::Notification;
using platform::foundation::NotificationCenter;
namespace ui = platform::ui;

// A result as the liveness screen builds it: a dictionary whose values are all texts.
bool isTextDictionary(const nlohmann::json& value) {
    // An array can be iterated just like an object, so the kind is tested before the values. An
    // empty object passes, since the loop finds nothing to refuse: {} gives true, {"a": 1} gives
    // false.
    if (!value.is_object()) return false;
    for (const auto& entry : value) {
        if (!entry.is_string()) return false;
    }
    return true;
}

}  // namespace

IdValidationViewController::IdValidationViewController()
    : tarnLoading(std::make_shared<TarnLoading>()),
      core(std::make_shared<Core>()),
      clientConfig(std::make_shared<ClientConfig>()),
      configManager(std::make_shared<ConfigManager>()),
      response(std::make_shared<VLMRResponse>()) {}

// The weak references in the handlers have expired by now, so a post could no longer reach the
// form; removing the tokens takes the entries themselves off the centre.
IdValidationViewController::~IdValidationViewController() {
    removeObservers(livenessObservers_);
    removeObservers(keyboardObservers_);
}

// Works only while a shared_ptr owns the form: in the constructor or the destructor
// shared_from_this would throw. Registrations and completions that need the form therefore start
// from viewDidLoad or later.
std::shared_ptr<IdValidationViewController> IdValidationViewController::self() {
    return std::static_pointer_cast<IdValidationViewController>(shared_from_this());
}

// A claim is never given back, so callers test their other conditions first and call this last.
// Claiming before a presenter is found would leave a form that can no longer end.
bool IdValidationViewController::claimEnding() {
    if (ended_) return false;
    ended_ = true;
    return true;
}

// A strong capture would make the centre an owner of the form, and the destructor that removes the
// tokens would then not run. The locked pointer keeps the form alive for the length of one handler
// call.
NotificationCenter::Token IdValidationViewController::observe(
    const std::string& name, void (IdValidationViewController::*handler)(const Notification&)) {
    std::weak_ptr<IdValidationViewController> weak = self();
    return NotificationCenter::defaultCenter().addObserver(
        name,
        [weak, handler](const Notification& notification) {
            if (auto form = weak.lock()) ((*form).*handler)(notification);
        },
        weak);
}

// Clearing after the removal lets viewWillAppear fill the same vector again without a stale token
// that would be removed twice. An empty vector, as on the first appearance, is fine.
void IdValidationViewController::removeObservers(std::vector<NotificationCenter::Token>& tokens) {
    for (auto token : tokens) NotificationCenter::defaultCenter().removeObserver(token);
    tokens.clear();
}

// --- set-up and theming

void IdValidationViewController::viewDidLoad() {
    ViewController::viewDidLoad();

    const std::weak_ptr<ui::TextFieldDelegate> delegate = self();
    for (const auto* field : {&txtNik, &txtName, &txtBirthDate, &txtBirthPlace, &txtAddress}) {
        if (auto f = field->get()) f->setDelegate(delegate);
    }
    // This field shows what showFileName writes and takes no typing, which is why it is absent
    // from the delegate loop.
    if (auto selfie = txtImage.get()) selfie->setUserInteractionEnabled(false);

    ScreenLook::clearBackTitle(*this);
    // Whether a general table exists is the sole choice between the looks. Both branches end in
    // setupValue, so the fields are filled either way.
    if (auto general = ScreenLook::hostGeneral(*configManager)) {
        applyHostLook(*general);
    } else {
        applyBuiltInLook();
    }

    // Touch down comes before the keyboard rises, so the observers that clickAdress adds are in
    // place for the keyboard this same touch brings up.
    if (auto address = txtAddress.get()) {
        address->addTarget(self(), &IdValidationViewController::clickAdress, ui::ControlEvent::TouchDown);
    }
}

void IdValidationViewController::applyBuiltInLook() {
    ScreenLook::dressBuiltInBar(*this, Constants::IDVALIDATIONFORM, colorWithHexString(ACCENT_COLOR),
                                btnBack.get());
    setupValue();
}

void IdValidationViewController::applyHostLook(const nlohmann::json& general) {
    // A key that is missing or not text leaves its element as the scene made it; the others
    // still apply.
    const nlohmann::json colors = tableIn(general, ConfigConstant::GENERAL_COLOR);
    // Captures `colors` by reference, so the lambda must not outlive this call.
    auto color = [&colors](const std::string& key) { return colorIn(colors, key); };
    ScreenLook::dressHostBar(*this, general, btnBack.get());

    const nlohmann::json texts = ScreenLook::hostTexts(*configManager);
    if (auto title = textIn(texts, ConfigConstant::LANG_ID_VALIDATION_TITLE))
        navigationItem()->setTitle(*title);
    // The table holds addresses, and both the caption loop and the colour loop walk it: a label
    // added here gets its text and its colour together. The buttons' table works the same way.
    const std::pair<const ui::Outlet<ui::Label>*, const std::string*> captions[] = {
        {&lbNik, &ConfigConstant::LANG_ID_VALIDATION_NIK},
        {&lbName, &ConfigConstant::LANG_ID_VALIDATION_NAME},
        {&lbBirthdate, &ConfigConstant::LANG_ID_VALIDATION_BIRTHDATE},
        {&lbBirthPlace, &ConfigConstant::LANG_ID_VALIDATION_BIRTHPLACE},
        {&lbAddress, &ConfigConstant::LANG_ID_VALIDATION_ADDRESS},
        {&lbSelfie, &ConfigConstant::LANG_ID_VALIDATION_SELFIE},
    };
    for (const auto& [label, key] : captions) {
        if (auto text = textIn(texts, *key); text && *label) (*label)->setText(*text);
    }
    const std::pair<const ui::Outlet<ui::Button>*, const std::string*> buttons[] = {
        {&btntakePicture, &ConfigConstant::LANG_ID_VALIDATION_BUTTON_SELFIE},
        {&btnStart, &ConfigConstant::LANG_ID_VALIDATION_BUTTON_SEND_DATA},
    };
    for (const auto& [button, key] : buttons) {
        if (auto text = textIn(texts, *key); text && *button) (*button)->setTitle(*text);
    }

    if (auto background = color(ConfigConstant::COLOR_ID_VALIDATION_BUTTON)) {
        for (const auto& [button, key] : buttons) {
            if (*button) (*button)->setBackgroundColor(*background);
        }
    }
    if (auto titleColor = color(ConfigConstant::COLOR_ID_VALIDATION_BUTTON_TEXT)) {
        for (const auto& [button, key] : buttons) {
            if (*button) (*button)->setTitleColor(titleColor);
        }
    }
    if (auto textColor = color(ConfigConstant::COLOR_ID_VALIDATION_LABEL)) {
        for (const auto& [label, key] : captions) {
            if (*label) (*label)->setTextColor(*textColor);
        }
    }
    setupValue();
}

void IdValidationViewController::setupValue() {
    const std::pair<const ui::Outlet<ui::TextField>*, const std::string*> rows[] = {
        {&txtNik, &VLMRConstants::ID_NIK},
        {&txtName, &VLMRConstants::ID_NAME},
        {&txtBirthDate, &VLMRConstants::ID_BIRTHDATE},
        {&txtBirthPlace, &VLMRConstants::ID_BIRTHPLACE},
        {&txtAddress, &VLMRConstants::ID_ADDRESS},
    };
    // With {"name": "Ann", "nik": 12} the name field shows Ann and the other four are blank,
    // because a number is not text. Writing "" also clears an older value, so calling this again
    // after a change of DataMaster leaves nothing stale.
    for (const auto& [field, key] : rows) {
        if (*field) (*field)->setText(textIn(DataMaster, *key).value_or(""));
    }
}

void IdValidationViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    PortraitLock::afterLayout();
}

// --- keyboard

void IdValidationViewController::clickAdress(ui::TextField& textField) {
    // The test for an empty vector keeps repeated touches from piling up observers. They stay
    // registered until the form is destroyed, so after the first touch here a keyboard opened for
    // any other field moves the view too.
    if (&textField != txtAddress.get().get() || !keyboardObservers_.empty()) return;
    keyboardObservers_.push_back(
        observe(ui::Keyboard::WILL_SHOW_NOTIFICATION, &IdValidationViewController::keyboardWillShow));
    keyboardObservers_.push_back(
        observe(ui::Keyboard::WILL_HIDE_NOTIFICATION, &IdValidationViewController::keyboardWillHide));
}

void IdValidationViewController::keyboardWillShow(const Notification& notification) {
    if (!notification.userInfo.is_object()) return;
    const auto value = notification.userInfo.find(ui::Keyboard::FRAME_END_USER_INFO_KEY);
    if (value == notification.userInfo.end()) return;
    const auto keyboard = ui::Keyboard::rectFromValue(*value);
    // Asks for the view only if it is loaded, so that a notification does not cause it to load.
    const auto& root = viewIfLoaded();
    if (!keyboard || !root) return;
    auto frame = root->frame();
    // Only a view at 0 is moved. With a keyboard 260 high, y goes from 0 to -260; a further notice
    // finds -260 and returns, so the first offset stands until the keyboard hides.
    if (frame.origin.y != 0) return;
    frame.origin.y = 0 - keyboard->size.height;
    root->setFrame(frame);
}

void IdValidationViewController::keyboardWillHide(const Notification&) {
    const auto& root = viewIfLoaded();
    if (!root) return;
    auto frame = root->frame();
    if (frame.origin.y == 0) return;
    // Sets the position outright instead of adding the height back, so a keyboard that changed its
    // height in between still leaves the view exactly at 0.
    frame.origin.y = 0;
    root->setFrame(frame);
}

bool IdValidationViewController::textFieldShouldReturn(ui::TextField& textField) {
    for (const auto* field : {&txtNik, &txtName, &txtBirthDate, &txtBirthPlace, &txtAddress}) {
        // Compares addresses, so an unconnected outlet, which gives null, matches nothing.
        if (field->get().get() == &textField) {
            textField.resignFirstResponder();
            return true;
        }
    }
    return false;
}

// --- the selfie hand-off

void IdValidationViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Renewed rather than added to: a second set would deliver every report twice.
    removeObservers(livenessObservers_);
    // There is no matching removal on disappearance: the liveness screen posts its reports while
    // the form is still covered or only just coming back, and they must find these observers.
    livenessObservers_.push_back(observe(LivenessViewController::NOTIFICATION_VALIDATION_CHECK_START,
                                         &IdValidationViewController::showValidationCheckStart));
    livenessObservers_.push_back(observe(LivenessViewController::NOTIFICATION_IMAGE_VALIDATION,
                                         &IdValidationViewController::showFileName));
    livenessObservers_.push_back(
        observe(LivenessViewController::NOTIFICATION_CANCEL, &IdValidationViewController::showCancel));
}

void IdValidationViewController::showFileName(const Notification& notification) {
    if (ended_) return;
    // A "fileName" of JSON null, which a record without a file produces, counts as no text, and
    // the field keeps what it shows.
    auto name = textIn(notification.userInfo, FILE_NAME_KEY);
    if (auto selfie = txtImage.get(); name && selfie) selfie->setText(std::move(name));
}

void IdValidationViewController::showValidationCheckStart(const Notification& notification) {
    // One value that is not text refuses the whole dictionary, so checkStart is replaced entirely
    // or not at all.
    if (ended_ || !isTextDictionary(notification.userInfo)) return;
    checkStart = notification.userInfo;
}

void IdValidationViewController::showCancel(const Notification& notification) {
    if (ended_) return;
    auto message = textIn(notification.userInfo, MESSAGE_KEY);
    // Returning before the field is emptied keeps a report without a message from wiping the file
    // name with no warning to explain it.
    if (!message) return;
    if (auto selfie = txtImage.get()) selfie->setText(std::string());
    // The alert waits for the main queue, so that the liveness screen's pop has begun.
    platform::dispatch::RunLoop::main().async([form = self(), message = std::move(*message)] {
        // Gone with the form's presentation, or an alert (an earlier report's) already up.
        if (form->ended_ || form->presentedViewController()) return;
        form->tarnLoading->showAlertMessage(form, WARNING_TITLE, message);
    });
}

void IdValidationViewController::btnTakePictureAction(ui::Button&) {
    if (ended_) return;
    // A second tap while the liveness screen is on its way must not open another one.
    if (auto navigation = navigationController(); navigation && navigation->topViewController().get() != this)
        return;
    // The test above covers pushed screens; this one covers whatever is presented over the form,
    // such as the cancel warning.
    if (presentedViewController()) return;
    performSegue(VelmoraStoryboard::GO_LIVENESS_SEGUE, std::any(self()));
}

void IdValidationViewController::prepare(ui::StoryboardSegue& segue, const std::any&) {
    if (segue.identifier() != VelmoraStoryboard::GO_LIVENESS_SEGUE) return;
    // The storyboard decides the class of the destination, so the cast is checked before the
    // form's data is handed over.
    auto liveness = std::dynamic_pointer_cast<LivenessViewController>(segue.destination());
    if (!liveness) return;
    // Must be set before the first frame arrives: it decides which file the liveness screen saves,
    // what payload it builds and which way it hands the result back.
    liveness->isTrueIdValidation = true;
    liveness->dataCore = dataCore;
    liveness->DataMasterId = DataMaster;
}

// --- the two endings

void IdValidationViewController::btnStartAction(ui::Button&) {
    const auto root = windowRoot(*this);
    // Nothing to dismiss: no ending, and the form stays usable.
    if (!root || !root->presentedViewController() || !claimEnding()) return;
    // The completion keeps the form until it has run.
    root->dismiss(true, [form = self()] {
        // The handlers ignore reports once the ending is claimed, so none of them changes
        // checkStart between the tap and this line.
        form->response->data = form->checkStart;
        if (form->complete) form->complete(form->response);
    });
}

void IdValidationViewController::btnBackAction(ui::BarButtonItem&) {
    // The presenter dismisses the whole presentation that holds the form, an alert on it included;
    // asked of the form itself, a dismissal would take away only an alert the form presents.
    const auto presenter = presentingViewController();
    if (!presenter || !claimEnding()) return;
    presenter->dismiss(true, [form = self()] {
        form->response->message = CANCEL_MESSAGE;
        if (form->cancel) form->cancel(form->response);
    });
}

}  // namespace velmora
