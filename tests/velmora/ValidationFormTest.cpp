/*
 * Drives a real IdValidationViewController from outside and checks what it shows, stores and hands
 * back. Identity data enters through the request, colours and texts through ConfigManager before
 * the form opens, and liveness reports as posts to the default NotificationCenter, so no camera
 * takes part. For a form opened by the entry object, the outcome arrives in fired, and only after
 * the dismissal, so tests advance the clock before reading it. Most tests call open() first,
 * because the fixture's helpers work on the form it stores; those that make a form by hand load or
 * present it themselves.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "common/utils/UIColorExtension.h"
#include "module/controller/IdValidationViewController.h"
#include "module/controller/LivenessViewController.h"
#include "module/controller/VelmoraStoryboard.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/UiTestSupport.h"
#include "velmora/VLMR.h"

namespace velmora {
namespace {

using platform::foundation::NotificationCenter;
using platform::graphics::Color;
using platform::ui::AlertController;
using platform::ui::Keyboard;
using platform::ui::NavigationController;
using platform::ui::ViewController;
using testing::sameImage;

// The built-in look uses this colour for the title and the back button, and the scene itself uses
// it as the send button's background.
const Color ACCENT = colorWithHexString("#2596be");
const std::string SELFIE_FILE = "faceCaptureValidationImage.jpg";

// The result the liveness screen builds for the form's identity data.
nlohmann::json livenessResult(const std::string& trxId = "trx-9") {
    // The identity values stay the same and only trxId varies, so a test can tell a replaced
    // result from a kept one by passing another id.
    return Core().checkGateWayeUrl({{"nik", "3171012345678901"}, {"name", "SITI RAHAYU"}}, trxId, "", "02",
                                   SELFIE_FILE);
}

// Without a second argument the user info is JSON null, which stands for a notification that
// carries none.
void post(const std::string& name, nlohmann::json userInfo = nullptr) {
    NotificationCenter::defaultCenter().post(name, std::move(userInfo));
}

// A passed check, as the liveness screen reports it to the form: the file name, then the result.
void postPass(const nlohmann::json& result = livenessResult()) {
    // Two separate notifications: the first fills txtImage, the second fills checkStart. Neither
    // carries the other's value, so a passed check needs both.
    post(LivenessViewController::NOTIFICATION_IMAGE_VALIDATION, {{"fileName", SELFIE_FILE}});
    post(LivenessViewController::NOTIFICATION_VALIDATION_CHECK_START, result);
}

void postCancel() {
    post(LivenessViewController::NOTIFICATION_CANCEL, {{"message", "Liveness Process Canceled"}});
}

// A validation form opened through the entry object, product "02" at "62020", on a window.
class ValidationFormTest : public testing::HostScreenFixture {
protected:
    // The fixture's own reference goes first, so that it does not keep the form alive while the
    // base class tears down.
    void TearDown() override {
        form.reset();
        HostScreenFixture::TearDown();
    }

    // Gives all five identity values, so each text field has something of its own to show. The
    // result is also stored in form, which the helpers below dereference without a check; callers
    // therefore assert that it is not null. A later call replaces the stored form.
    std::shared_ptr<IdValidationViewController> open() {
        auto request = testing::requestFor("02", "62020", "trx-9");
        request->vlmrID->nik = "3171012345678901";
        request->vlmrID->name = "SITI RAHAYU";
        request->vlmrID->birthdate = "17-08-1990";
        request->vlmrID->birthplace = "JAKARTA";
        request->vlmrID->address = "JL. MERDEKA NO. 10";
        form = startShowing<IdValidationViewController>(request);
        return form;
    }

    std::shared_ptr<NavigationController> navigation() const { return form->navigationController(); }

    // Another screen pushed over the form and popped again: the form comes on screen once more.
    void coverAndReturn() {
        // Each half runs for a full transition before the next starts, so the form has really left
        // the screen before it appears again.
        navigation()->pushViewController(std::make_shared<ViewController>(), true);
        advance(ViewController::TRANSITION_DURATION);
        navigation()->popViewController(true);
        advance(ViewController::TRANSITION_DURATION);
    }

    std::shared_ptr<AlertController> alertOnShow() const { return alertOver(form); }
    // The alerts shown so far, as the application told of them.
    std::vector<std::string> shownAlerts() {
        // Advancing first lets a warning that is still queued come on screen before the list is
        // copied. The list is not cleared, so a second call in the same test still counts the
        // earlier alerts.
        advance(ViewController::TRANSITION_DURATION);
        std::vector<std::string> alerts;
        for (const auto& alert : presentedAlerts) alerts.push_back(alert);
        return alerts;
    }
    void watchAlerts() {
        // Records alerts from this call on, so it has to come before the report that triggers one.
        // An entry joins title and message, as in "Warning: Liveness Process Canceled", and a
        // missing part counts as empty text.
        platform::ui::Application::shared().setPresentationObserver([this](ViewController& controller) {
            if (auto* alert = dynamic_cast<AlertController*>(&controller)) {
                presentedAlerts.push_back(alert->title().value_or("") + ": " + alert->message().value_or(""));
            }
        });
    }

    void tapSend() {
        // The complete callback waits for the end of the dismissal, hence the advance before the
        // caller looks at fired.
        form->btnStart->sendActions(platform::ui::ControlEvent::TouchUpInside);
        advance(ViewController::TRANSITION_DURATION);
    }
    void tapBack() {
        // A failed assertion here leaves only this helper, not the test that called it, so the
        // button is then not pressed and the test goes on.
        ASSERT_EQ(form->navigationItem()->leftBarButtonItem(), form->btnBack.get());
        form->btnBack->sendAction();
        advance(ViewController::TRANSITION_DURATION);
    }

    std::shared_ptr<IdValidationViewController> form;
    std::vector<std::string> presentedAlerts;
};

// --- set-up and theming

TEST_F(ValidationFormTest, TheBuiltInLookDressesTheBarAndBackButtonAndShowsTheIdentityData) {
    ConfigManager config;
    // Stored texts alone do not switch the form to the host's look: with no general settings
    // saved, neither "Stored" nor "Stored NIK" may show up below.
    config.saveClientLang({{"en", {{"id_validation_title", "Stored"}, {"id_validation_nik", "Stored NIK"}}}});
    config.saveLang("id");  // the built-in title is English all the same
    ASSERT_NE(open(), nullptr);
    const auto bar = navigation()->navigationBar();

    EXPECT_EQ(form->navigationItem()->title(), "Id Validation Form");
    EXPECT_EQ(bar->titleTextAttributes().foregroundColor, ACCENT);
    EXPECT_FALSE(bar->barTintColor().has_value());
    EXPECT_EQ(form->btnBack->tintColor(), ACCENT);
    EXPECT_TRUE(
        sameImage(form->btnBack->image(),
                  platform::ui::imageNamed("velmora-back.png", platform::foundation::Bundle::library())));
    // The scene's own captions and buttons: no text table is read.
    EXPECT_EQ(form->lbNik->text(), "NIK");
    EXPECT_EQ(form->btntakePicture->title(), "Take Selfie");
    EXPECT_EQ(form->btnStart->title(), "Send Data");

    EXPECT_EQ(form->txtNik->text(), "3171012345678901");
    EXPECT_EQ(form->txtName->text(), "SITI RAHAYU");
    EXPECT_EQ(form->txtBirthDate->text(), "17-08-1990");
    EXPECT_EQ(form->txtBirthPlace->text(), "JAKARTA");
    EXPECT_EQ(form->txtAddress->text(), "JL. MERDEKA NO. 10");
    EXPECT_EQ(form->txtImage->text(), "");

    // The form answers the five identity fields; the selfie field takes no touch and no delegate.
    for (const auto* field :
         {&form->txtNik, &form->txtName, &form->txtBirthDate, &form->txtBirthPlace, &form->txtAddress}) {
        EXPECT_EQ((*field)->delegate(), std::static_pointer_cast<platform::ui::TextFieldDelegate>(form));
    }
    EXPECT_EQ(form->txtImage->delegate(), nullptr);
    EXPECT_FALSE(form->txtImage->simulateTap());
    EXPECT_FALSE(form->txtImage->isEditing());
    // A screen pushed over the form shows a back button without text.
    ASSERT_NE(bar->topItem(), nullptr);
    ASSERT_NE(bar->topItem()->backBarButtonItem(), nullptr);
    EXPECT_EQ(bar->topItem()->backBarButtonItem()->title(), "");
}

TEST_F(ValidationFormTest, TheHostsLookAppliesEveryKeyFromTheStoredLanguagesTable) {
    // Every colour below is different and every text carries its table and key, so a value applied
    // to the wrong element fails its comparison.
    testing::TempDir hostBundle;
    platform::foundation::writeFileAtomically(
        hostBundle.path() + "/host_back.png",
        *platform::graphics::encodePNG(platform::graphics::Image::filled(8, 8, 10, 10, 10)), 0600);
    const testing::HostBundleFolder hostImages(hostBundle.path());

    // Builds texts such as "en:id_validation_nik" from the prefix and the key, so one comparison
    // proves both the language and the key that was read.
    auto table = [](const std::string& prefix) {
        nlohmann::json texts;
        for (const char* key :
             {"id_validation_title", "id_validation_nik", "id_validation_name", "id_validation_birthdate",
              "id_validation_birthplace", "id_validation_address", "id_validation_selfie",
              "id_validation_button_selfie", "id_validation_button_send_data"}) {
            texts[key] = prefix + key;
        }
        return texts;
    };
    ConfigManager config;
    // title_button_color is written without the leading "#" on purpose of the comparison further
    // down, where it has to equal colorWithHexString("#405060"): both spellings are accepted.
    config.saveClientGeneral({{"color",
                               {{"title_bar_color", "#102030"},
                                {"title_button_color", "405060"},
                                {"title_text_color", "#708090"},
                                {"id_validation_button_color", "#a0b0c0"},
                                {"id_validation_button_text_color", "#c0d0e0"},
                                {"id_validation_label_color", "#e0f0a0"}}},
                              {"image", {{"title_bar_back", "host_back.png"}}}});
    config.saveClientLang({{"en", table("en:")}, {"id", table("id:")}});

    // The "id" table only for exactly "id"; every other stored locale, and none, gives "en".
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {"id", "id:"}, {std::nullopt, "en:"}, {"en", "en:"}, {"ID", "en:"}, {"id-ID", "en:"}};
    // The form is opened anew for each locale, since the texts are looked for on a fresh form, and
    // tapBack() at the end closes it so that the next round can present another.
    for (const auto& [locale, prefix] : cases) {
        SCOPED_TRACE(locale.value_or("(none)"));
        if (locale) {
            config.saveLang(*locale);
        } else {
            // The case before this one stored "id", so leaving the locale alone would test "id"
            // again rather than no locale.
            platform::foundation::UserDefaults::standard()->remove("vlmrLocale");
        }
        ASSERT_NE(open(), nullptr);
        const auto bar = navigation()->navigationBar();
        EXPECT_EQ(bar->barTintColor(), colorWithHexString("#102030"));
        EXPECT_EQ(bar->titleTextAttributes().foregroundColor, colorWithHexString("#708090"));
        EXPECT_EQ(form->btnBack->tintColor(), colorWithHexString("#405060"));
        ASSERT_TRUE(form->btnBack->image().has_value());
        // The host's image is filled with 10 in each colour channel, so a first byte of 10
        // identifies it as the picture from the host's folder.
        EXPECT_EQ(form->btnBack->image()->pixels()[0], 10);

        EXPECT_EQ(form->navigationItem()->title(), prefix + "id_validation_title");
        EXPECT_EQ(form->lbNik->text(), prefix + "id_validation_nik");
        EXPECT_EQ(form->lbName->text(), prefix + "id_validation_name");
        EXPECT_EQ(form->lbBirthdate->text(), prefix + "id_validation_birthdate");
        EXPECT_EQ(form->lbBirthPlace->text(), prefix + "id_validation_birthplace");
        EXPECT_EQ(form->lbAddress->text(), prefix + "id_validation_address");
        EXPECT_EQ(form->lbSelfie->text(), prefix + "id_validation_selfie");
        EXPECT_EQ(form->btntakePicture->title(), prefix + "id_validation_button_selfie");
        EXPECT_EQ(form->btnStart->title(), prefix + "id_validation_button_send_data");
        for (const auto* button : {&form->btntakePicture, &form->btnStart}) {
            EXPECT_EQ((*button)->backgroundColor(), colorWithHexString("#a0b0c0"));
            EXPECT_EQ((*button)->titleColor(), colorWithHexString("#c0d0e0"));
        }
        for (const auto* label : {&form->lbNik, &form->lbName, &form->lbBirthdate, &form->lbBirthPlace,
                                  &form->lbAddress, &form->lbSelfie}) {
            EXPECT_EQ((*label)->textColor(), colorWithHexString("#e0f0a0"));
        }
        EXPECT_EQ(form->txtName->text(), "SITI RAHAYU");
        tapBack();
    }
}

TEST_F(ValidationFormTest, AHostsLookKeyThatIsMissingOrNotTextLeavesItsElementAndTheRestApplies) {
    ConfigManager config;
    // No image table, wrong types, an image name the host lacks, a language table with one text.
    config.saveClientGeneral({{"color", {{"title_bar_color", 5}, {"id_validation_label_color", "#e0f0a0"}}},
                              {"image", {{"title_bar_back", "nowhere.png"}}}});
    config.saveClientLang({{"en", {{"id_validation_nik", "Nomor"}, {"id_validation_name", 3}}}});
    ASSERT_NE(open(), nullptr);
    const auto bar = navigation()->navigationBar();

    EXPECT_FALSE(bar->barTintColor().has_value());
    // Once a host look is stored, a missing key does not fall back to the built-in look: the title
    // colour stays unset instead of becoming ACCENT, and the same goes for the back button's tint.
    EXPECT_FALSE(bar->titleTextAttributes().foregroundColor.has_value());
    EXPECT_FALSE(form->btnBack->tintColor().has_value());
    EXPECT_FALSE(form->btnBack->image().has_value());  // named, but not in the host's bundle
    // The "en" table has no id_validation_title, so the title stays unset; "Id Validation Form"
    // belongs to the built-in look only.
    EXPECT_FALSE(form->navigationItem()->title().has_value());
    EXPECT_EQ(form->lbNik->text(), "Nomor");
    EXPECT_EQ(form->lbName->text(), "Name");  // the scene's
    EXPECT_EQ(form->lbName->textColor(), colorWithHexString("#e0f0a0"));
    EXPECT_EQ(form->btnStart->title(), "Send Data");
    EXPECT_EQ(form->btnStart->backgroundColor(), ACCENT);  // the scene's
    EXPECT_EQ(form->txtNik->text(), "3171012345678901");
}

TEST_F(ValidationFormTest, IdentityValuesThatAreMissingOrNotTextShowAsEmpty) {
    auto made = VelmoraStoryboard::storyboard()->instantiate<IdValidationViewController>("IdValidation");
    ASSERT_NE(made, nullptr);
    // Set before the form is presented, because the fields take their text from DataMaster during
    // set-up. The number 42, the null and the absent address all have to end as empty text, while
    // the two strings come through unchanged.
    made->DataMaster = {{"nik", "3171"}, {"name", 42}, {"birthdate", nullptr}, {"birthplace", "BOGOR"}};
    // Shown without a navigation controller: the bar's steps are skipped, the rest is set.
    auto presenter = std::make_shared<ViewController>();
    auto holder = showInWindow(presenter);
    presenter->present(made, false);
    runUntilIdle();
    EXPECT_EQ(made->txtNik->text(), "3171");
    EXPECT_EQ(made->txtName->text(), "");
    EXPECT_EQ(made->txtBirthDate->text(), "");
    EXPECT_EQ(made->txtBirthPlace->text(), "BOGOR");
    EXPECT_EQ(made->txtAddress->text(), "");
    // The title and the back button belong to the form's own navigation item, so they are set even
    // though there is no bar to dress.
    EXPECT_EQ(made->navigationItem()->title(), "Id Validation Form");
    EXPECT_EQ(made->btnBack->tintColor(), ACCENT);
}

TEST_F(ValidationFormTest, EachLayoutPassHoldsPortrait) {
    ASSERT_NE(open(), nullptr);
    expectLayoutPassesHoldPortrait(*form, 2);
}

// --- the liveness screen's reports

TEST_F(ValidationFormTest, APassedCheckShowsTheFileNameAndStoresTheResultEvenAfterRepeatedAppearances) {
    ASSERT_NE(open(), nullptr);
    postPass();
    EXPECT_EQ(form->txtImage->text(), SELFIE_FILE);
    EXPECT_EQ(form->checkStart, livenessResult());

    // Two more appearances: the registrations are renewed, not added to.
    coverAndReturn();
    coverAndReturn();
    // The different transaction id makes the second result distinguishable from the first, which a
    // repeat of the same report would not be.
    postPass(livenessResult("trx-second"));
    EXPECT_EQ(form->txtImage->text(), SELFIE_FILE);
    EXPECT_EQ(form->checkStart, livenessResult("trx-second"));  // replaced whole
}

TEST_F(ValidationFormTest, AnAbandonedSelfieEmptiesTheFieldAtOnceAndShowsOneWarningLater) {
    ASSERT_NE(open(), nullptr);
    watchAlerts();
    postPass();
    coverAndReturn();
    coverAndReturn();

    // The field is emptied within the post itself, before the main queue gets a turn, so the stale
    // file name is gone even while the warning is still waiting.
    postCancel();
    EXPECT_EQ(form->txtImage->text(), "");
    EXPECT_EQ(alertOnShow(), nullptr);  // the alert waits for a later turn of the main queue
    postCancel();                       // a second report while the first alert is pending
    EXPECT_EQ(shownAlerts(), std::vector<std::string>{"Warning: Liveness Process Canceled"});
    ASSERT_NE(alertOnShow(), nullptr);
    EXPECT_EQ(alertOnShow()->actions().size(), 1u);
    EXPECT_EQ(form->checkStart, livenessResult());  // an earlier result stays
    postCancel();                                   // and one while it is on show
    EXPECT_EQ(shownAlerts().size(), 1u);
    EXPECT_TRUE(consoleLines().empty());

    alertOnShow()->tapAction("ok");
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(alertOnShow(), nullptr);
    // Sending after an abandoned second attempt still delivers the first result: the cancel report
    // clears the shown file name but not checkStart.
    tapSend();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].data, livenessResult());
}

TEST_F(ValidationFormTest, ReportsWithoutUserInfoOrWithValuesThatAreNotTextChangeNothing) {
    ASSERT_NE(open(), nullptr);
    watchAlerts();
    // Starts from a filled field and a stored result; on an empty form, a report that wrongly
    // cleared them would go unnoticed.
    postPass();
    const std::string fileName = LivenessViewController::NOTIFICATION_IMAGE_VALIDATION;
    const std::string checkStart = LivenessViewController::NOTIFICATION_VALIDATION_CHECK_START;
    const std::string cancel = LivenessViewController::NOTIFICATION_CANCEL;
    // A check result counts only as an object whose values are text. One nested params object has
    // the whole report refused, even though its trxId is valid, so checkStart is never partly
    // updated. The other two reports need their own key with a text value.
    const std::vector<std::pair<std::string, nlohmann::json>> reports = {
        {fileName, nullptr},
        {fileName, nlohmann::json::array({"fileName"})},
        {fileName, {{"fileName", nullptr}}},  // what the liveness screen sends without a selfie file
        {fileName, {{"fileName", 7}}},
        {fileName, {{"name", "other.jpg"}}},
        {checkStart, nullptr},
        {checkStart, "text"},
        {checkStart, nlohmann::json::array()},
        {checkStart, {{"trxId", "trx-9"}, {"params", {{"nested", true}}}}},
        {checkStart, {{"trxId", 9}}},
        {cancel, nullptr},
        {cancel, {{"message", nullptr}}},
        {cancel, {{"message", 1}}},
        {cancel, {{"text", "Liveness Process Canceled"}}},
    };
    for (const auto& [name, userInfo] : reports) {
        SCOPED_TRACE(name + " " + userInfo.dump());
        post(name, userInfo);
        // Lets queued work run before the comparison, so a change made on a later turn would be
        // caught under the right trace.
        runUntilIdle();
        EXPECT_EQ(form->txtImage->text(), SELFIE_FILE);
        EXPECT_EQ(form->checkStart, livenessResult());
    }
    EXPECT_TRUE(shownAlerts().empty());
}

TEST_F(ValidationFormTest, AReleasedFormIsReachedByNoReport) {
    std::weak_ptr<IdValidationViewController> weak;
    {
        auto made = VelmoraStoryboard::storyboard()->instantiate<IdValidationViewController>("IdValidation");
        ASSERT_NE(made, nullptr);
        // Loading the view and calling viewWillAppear by hand makes the form register for the
        // liveness reports without a window. The touch on the address field adds the keyboard
        // registrations, so both kinds are in place when the last strong reference goes.
        made->loadViewIfNeeded();
        made->viewWillAppear(false);
        made->txtAddress->sendActions(platform::ui::ControlEvent::TouchDown);
        weak = made;
    }
    EXPECT_TRUE(weak.expired());  // the registrations do not hold it
    postPass();
    postCancel();
    post(Keyboard::WILL_SHOW_NOTIFICATION,
         {{Keyboard::FRAME_END_USER_INFO_KEY, Keyboard::rectValue({0, 500, 390, 300})}});
    runUntilIdle();
    EXPECT_TRUE(consoleLines().empty());
}

// --- the selfie button

TEST_F(ValidationFormTest, TheSelfieButtonOpensTheLivenessScreenInValidationModeOnce) {
    ASSERT_NE(open(), nullptr);
    form->btntakePicture->sendActions(platform::ui::ControlEvent::TouchUpInside);
    form->btntakePicture->sendActions(platform::ui::ControlEvent::TouchUpInside);  // while it comes up
    // The root form plus one liveness screen: the second tap, sent during the push, must not add a
    // third entry.
    ASSERT_EQ(navigation()->viewControllers().size(), 2u);
    auto liveness = std::dynamic_pointer_cast<LivenessViewController>(navigation()->topViewController());
    ASSERT_NE(liveness, nullptr);
    EXPECT_TRUE(liveness->isTrueIdValidation);
    // Preparing the segue hands over dataCore and DataMaster and turns the validation mode on. The
    // callbacks stay unset, so the liveness screen cannot end the host's request itself; the form
    // learns of the outcome through notifications.
    EXPECT_EQ(liveness->dataCore, form->dataCore);
    EXPECT_EQ(liveness->dataCore, (nlohmann::json{{"trxId", "trx-9"}, {"product", "02"}}));
    EXPECT_EQ(liveness->DataMasterId, form->DataMaster);
    EXPECT_EQ(liveness->serviceLevel, "");
    EXPECT_FALSE(liveness->complete || liveness->cancel);
    EXPECT_TRUE(fired.empty());
}

TEST_F(ValidationFormTest, ASegueOtherThanGoLivenessGetsNoPreparation) {
    ASSERT_NE(open(), nullptr);
    for (const std::optional<std::string>& identifier :
         {std::optional<std::string>{}, std::optional<std::string>{"GoElsewhere"}}) {
        auto liveness = std::make_shared<LivenessViewController>();
        platform::ui::StoryboardSegue segue(identifier, form, liveness);
        // The destination is a LivenessViewController in both rounds, so it is the identifier and
        // not the destination's type that decides whether anything is handed over. A segue without
        // an identifier counts as another one.
        form->prepare(segue, std::any(form));
        EXPECT_FALSE(liveness->isTrueIdValidation);
        EXPECT_TRUE(liveness->dataCore.empty());
        EXPECT_TRUE(liveness->DataMasterId.empty());
    }
}

// --- send and back

TEST_F(ValidationFormTest, SendHandsBackTheStoredResultOnceAfterTheDismissal) {
    const std::vector<std::pair<bool, nlohmann::json>> cases = {{false, nlohmann::json::object()},
                                                                {true, livenessResult()}};
    for (const auto& [selfie, expected] : cases) {
        SCOPED_TRACE(selfie ? "after a selfie" : "without a selfie");
        // Both rounds share the list, and each expects exactly one entry.
        fired.clear();
        ASSERT_NE(open(), nullptr);
        if (selfie) postPass();
        form->txtName->becomeFirstResponder();
        form->txtName->insertText(" TYPED");  // the fields are never read back
        // Three presses before the dismissal ends: the first one decides. The second send must not
        // complete twice, and the back button must not add a cancel.
        form->btnStart->sendActions(platform::ui::ControlEvent::TouchUpInside);
        form->btnStart->sendActions(platform::ui::ControlEvent::TouchUpInside);
        form->btnBack->sendAction();
        EXPECT_TRUE(fired.empty());  // only once the dismissal has ended
        advance(ViewController::TRANSITION_DURATION);
        // Matters most in the round without a selfie, where a report still accepted after the end
        // would replace the empty checkStart with a full result.
        postPass(livenessResult("trx-late"));  // what arrives later changes nothing
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired[0].callback, "complete");
        EXPECT_FALSE(fired[0].screenStillPresented);
        EXPECT_EQ(fired[0].data, expected);
        EXPECT_EQ(fired[0].response, form->response);
        EXPECT_FALSE(fired[0].message.has_value());
        EXPECT_FALSE(form->response->status.has_value());
        EXPECT_EQ(form->checkStart, expected);
    }
}

TEST_F(ValidationFormTest, BackCancelsOnceAndDeliversNoResult) {
    ASSERT_NE(open(), nullptr);
    // A result is stored first, so the empty data checked below shows that cancelling withholds
    // it, not that there was nothing to send.
    postPass();
    postCancel();  // a warning alert pending, then on show: back still closes the whole form
    advance(ViewController::TRANSITION_DURATION);
    ASSERT_NE(alertOnShow(), nullptr);
    form->btnBack->sendAction();
    form->btnBack->sendAction();
    form->btnStart->sendActions(platform::ui::ControlEvent::TouchUpInside);
    advance(ViewController::TRANSITION_DURATION);
    runUntilIdle();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "cancel");
    EXPECT_EQ(fired[0].message, "ID Validation Process Canceled");
    EXPECT_TRUE(fired[0].data.empty());
    EXPECT_FALSE(fired[0].screenStillPresented);
    // The alert was presented over the form, yet nothing is left on the root: one back press takes
    // down the alert and the form together.
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ValidationFormTest, AWarningDueAfterTheFormHasEndedIsNotShown) {
    ASSERT_NE(open(), nullptr);
    watchAlerts();
    // Queues the warning without letting it appear; the form is then closed first, and the queued
    // step has to find it ended and present nothing.
    postCancel();
    tapBack();
    runUntilIdle();
    EXPECT_TRUE(shownAlerts().empty());
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "cancel");
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(ValidationFormTest, SendWithoutARootToDismissFromDoesNothingAndLeavesTheFormUsable) {
    auto made = VelmoraStoryboard::storyboard()->instantiate<IdValidationViewController>("IdValidation");
    ASSERT_NE(made, nullptr);
    std::vector<std::string> calls;
    made->complete = [&](const std::shared_ptr<VLMRResponse>&) { calls.push_back("complete"); };
    made->cancel = [&](const std::shared_ptr<VLMRResponse>&) { calls.push_back("cancel"); };
    made->loadViewIfNeeded();  // in no window, presented by nobody
    // With nothing to dismiss, neither press may use up the form's single ending. If one did, the
    // send after the later presentation would be ignored and calls would stay empty.
    made->btnStart->sendActions(platform::ui::ControlEvent::TouchUpInside);
    made->btnBack->sendAction();
    runUntilIdle();
    EXPECT_TRUE(calls.empty());

    // Shown later, it still ends normally.
    auto nav = NavigationController::withRootViewController(made);
    root->present(nav, false);
    runUntilIdle();
    made->btnStart->sendActions(platform::ui::ControlEvent::TouchUpInside);
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(calls, std::vector<std::string>{"complete"});
}

// --- keyboard

TEST_F(ValidationFormTest, TheViewFollowsTheKeyboardOnlyOnceTheAddressFieldHasBeenTouched) {
    ASSERT_NE(open(), nullptr);
    Keyboard::setHeight(300);
    auto originY = [&] { return form->view()->frame().origin.y; };

    ASSERT_TRUE(form->txtNik->simulateTap());
    EXPECT_TRUE(Keyboard::isVisible());
    EXPECT_EQ(originY(), 0);  // not yet observing
    EXPECT_TRUE(form->txtNik->simulateReturn());
    EXPECT_FALSE(Keyboard::isVisible());

    // If each touch added a registration that shifted the view again, five touches would give
    // -1500 instead of -300.
    for (int touch = 0; touch < 5; ++touch)
        form->txtAddress->sendActions(platform::ui::ControlEvent::TouchDown);
    ASSERT_TRUE(form->txtAddress->simulateTap());
    EXPECT_EQ(originY(), -300);  // one keyboard height, however many touches
    // The view is moved as a whole and keeps its size; it is not shrunk to the space above the
    // keyboard.
    EXPECT_EQ(form->view()->frame().size, window->bounds().size);

    // A second will-show while shifted (another height) keeps the first shift.
    Keyboard::setHeight(260);
    // Moving to another field announces the keyboard again, now 260 high. The origin has to stay
    // at -300, neither changing to -260 nor adding up to -560.
    ASSERT_TRUE(form->txtName->becomeFirstResponder());
    EXPECT_EQ(originY(), -300);

    // Return closes the keyboard and the view comes back.
    EXPECT_TRUE(form->txtName->simulateReturn());
    EXPECT_FALSE(Keyboard::isVisible());
    EXPECT_EQ(originY(), 0);

    // From now on any field's keyboard moves the view.
    ASSERT_TRUE(form->txtBirthPlace->simulateTap());
    // The view was back at 0, so the new height of 260 counts this time. The field is not the
    // address field, which shows that observing stays on after the first touch there.
    EXPECT_EQ(originY(), -260);
    EXPECT_TRUE(form->txtBirthPlace->simulateReturn());
    EXPECT_EQ(originY(), 0);
}

TEST_F(ValidationFormTest, AWillShowWithoutAReadableEndFrameMovesNothing) {
    ASSERT_NE(open(), nullptr);
    // Turns the keyboard observation on; without it the view would stay at 0 for any user info and
    // the loop would prove nothing.
    form->txtAddress->sendActions(platform::ui::ControlEvent::TouchDown);
    const std::string willShow = Keyboard::WILL_SHOW_NOTIFICATION;
    const std::string endKey = Keyboard::FRAME_END_USER_INFO_KEY;
    // In turn: no user info, no end frame, an end frame that is text, and a rectangle without its
    // height.
    for (const nlohmann::json& userInfo :
         {nlohmann::json(nullptr), nlohmann::json{{"other", 1}}, nlohmann::json{{endKey, "300"}},
          nlohmann::json{{endKey, {{"x", 0}, {"y", 0}, {"width", 390}}}}}) {
        SCOPED_TRACE(userInfo.dump());
        post(willShow, userInfo);
        EXPECT_EQ(form->view()->frame().origin.y, 0);
    }
    // The shift is the frame's height, 280, and not its y position of 500.
    post(willShow, {{endKey, Keyboard::rectValue({0, 500, 390, 280})}});
    EXPECT_EQ(form->view()->frame().origin.y, -280);
    post(Keyboard::WILL_HIDE_NOTIFICATION);  // its user info is not read
    EXPECT_EQ(form->view()->frame().origin.y, 0);
    // Hiding sets the origin to 0 and does not add the height back, so a repeated hide leaves it
    // at 0 where adding would give 280.
    post(Keyboard::WILL_HIDE_NOTIFICATION);
    EXPECT_EQ(form->view()->frame().origin.y, 0);
}

TEST_F(ValidationFormTest, ReturnIsRefusedInAFieldThatIsNoneOfTheFive) {
    ASSERT_NE(open(), nullptr);
    auto other = std::make_shared<platform::ui::TextField>();
    form->view()->addSubview(other);
    // The form is made the delegate by hand, so the question reaches it, and it recognises only
    // its five identity fields. Refusing means that the field keeps the focus and the keyboard
    // stays up.
    other->setDelegate(std::static_pointer_cast<platform::ui::TextFieldDelegate>(form));
    ASSERT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(other->simulateReturn());
    EXPECT_TRUE(other->isEditing());
    EXPECT_TRUE(Keyboard::isVisible());
    // Asked directly, because the selfie field has no delegate and cannot be tapped into. It
    // belongs to the form but is refused like a foreign field.
    EXPECT_FALSE(form->textFieldShouldReturn(*form->txtImage));
}

}  // namespace
}  // namespace velmora
