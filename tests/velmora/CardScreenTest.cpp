/*
 * Drives the card screen from its creation to its cancelled end: first state, scene wiring,
 * theming, camera access, appearance and the back button. Most tests open the screen through the
 * fixture, which installs scripted recognizers and a scripted back camera, and then inspect the
 * screen's public members. Time moves only when a test advances it, so the state during a
 * dismissal can be checked apart from the state after it. Callbacks are collected in the fixture's
 * fired list, which the looping tests clear before they open the next screen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "CardScreenTestSupport.h"
#include "common/utils/UIColorExtension.h"
#include "module/controller/VelmoraStoryboard.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/NavigationBarAppearance.h"

namespace velmora {
namespace {

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::ui::NavigationController;
using platform::ui::ViewController;
using testing::CardScreenFixture;
using testing::sameImage;

// The colour expected wherever no "general" settings are stored and the built-in look applies.
const Color ACCENT = colorWithHexString("#2596be");

class CardScreenTest : public CardScreenFixture {
protected:
    // A tap on the screen's back button, as the navigation bar delivers it.
    static void tapBack(IdRecognizeViewController& screen) {
        // A failed ASSERT leaves only this helper, not the calling test. The action is expected to
        // be sent even on a repeated tap; whether that tap has any effect is for the caller to
        // check.
        ASSERT_EQ(screen.navigationItem()->leftBarButtonItem(), screen.btnBack.get());
        EXPECT_TRUE(screen.btnBack->sendAction());
    }
    // Reads through the current screen, so a successful open must come first.
    std::shared_ptr<NavigationController> navigation() const { return screen->navigationController(); }
};

// Holds for a screen whose view has not been loaded, whichever way it was made. The ASSERT lines
// guard the pointers that the next lines dereference, and a failing one ends only this helper.
void expectFirstState(const IdRecognizeViewController& screen) {
    EXPECT_FALSE(screen.session->isRunning());
    EXPECT_TRUE(screen.session->inputs().empty());
    EXPECT_NE(screen.photoOutput, nullptr);
    ASSERT_NE(screen.videoPreviewLayer, nullptr);
    // The layer exists from the start but shows no session until the camera set-up joins the two.
    EXPECT_EQ(screen.videoPreviewLayer->session(), nullptr);
    EXPECT_TRUE(screen.DataMaster.empty());
    EXPECT_TRUE(screen.dataCore.empty());
    EXPECT_NE(screen.tarnLoading, nullptr);
    EXPECT_NE(screen.core, nullptr);
    ASSERT_NE(screen.gateWayInput, nullptr);
    EXPECT_FALSE(screen.gateWayInput->nik.has_value());
    ASSERT_NE(screen.response, nullptr);
    // Both fields are optionals, so this tests that neither has been given a value. A status
    // holding false would fail here too.
    EXPECT_FALSE(screen.response->status || screen.response->message);
    EXPECT_TRUE(screen.response->data.empty());
    EXPECT_FALSE(screen.realIdTrue);
    EXPECT_NE(screen.clientConfig, nullptr);
    EXPECT_NE(screen.configManager, nullptr);
    EXPECT_FALSE(IdRecognizeViewControllerTestPeer::hasTimer(screen));
    EXPECT_EQ(IdRecognizeViewControllerTestPeer::remainingTime(screen), 0);
    EXPECT_TRUE(screen.tempOCR.empty());
    EXPECT_FALSE(screen.images.has_value());
    EXPECT_EQ(screen.serviceLevel, "");
    EXPECT_FALSE(screen.cancel || screen.complete);
    // The cast succeeds only if the screen took its recognizer from the factory that the fixture
    // installed in SetUp.
    EXPECT_NE(std::dynamic_pointer_cast<platform::vision::ScriptedTextRecognizer>(screen.textRecognizer),
              nullptr);
    EXPECT_NE(screen.faceDetector, nullptr);
}

TEST_F(CardScreenTest, BothWaysOfMakingTheScreenGiveTheSameFirstStateAndOwnObjects) {
    auto fromScene = VelmoraStoryboard::storyboard()->instantiate<IdRecognizeViewController>("idRecognize");
    ASSERT_NE(fromScene, nullptr);  // every outlet connected
    auto byHand = std::make_shared<IdRecognizeViewController>();
    for (const auto& s : {fromScene, byHand}) expectFirstState(*s);
    // Without the scene nothing fills the outlets, so code that runs on a screen made by hand must
    // not rely on them.
    for (const auto* outlet : byHand->outlets()) EXPECT_FALSE(outlet->isConnected()) << outlet->name();

    // These compare addresses, not contents. Two screens sharing a session or a response would see
    // each other's camera state or results.
    EXPECT_NE(fromScene->session, byHand->session);
    EXPECT_NE(fromScene->photoOutput, byHand->photoOutput);
    EXPECT_NE(fromScene->tarnLoading, byHand->tarnLoading);
    EXPECT_NE(fromScene->core, byHand->core);
    EXPECT_NE(fromScene->gateWayInput, byHand->gateWayInput);
    EXPECT_NE(fromScene->response, byHand->response);
    EXPECT_NE(fromScene->clientConfig, byHand->clientConfig);
    EXPECT_NE(fromScene->configManager, byHand->configManager);
}

TEST_F(CardScreenTest, TheSceneWiresTheThreeActions) {
    auto fromScene = VelmoraStoryboard::storyboard()->instantiate<IdRecognizeViewController>("idRecognize");
    ASSERT_NE(fromScene, nullptr);
    // The count is exact, so adding or removing an outlet on the screen means changing it here.
    EXPECT_EQ(fromScene->outlets().size(), 14u);
    EXPECT_EQ(fromScene->navigationItem()->leftBarButtonItems(),
              platform::ui::NavigationItem::Items{fromScene->btnBack.get()});
    EXPECT_EQ(fromScene->navigationItem()->rightBarButtonItems(),
              platform::ui::NavigationItem::Items{fromScene->btnFlash.get()});
    EXPECT_TRUE(fromScene->btnBack->hasAction());
    EXPECT_TRUE(fromScene->btnFlash->hasAction());
    // Exactly one target, so that one touch starts one capture.
    EXPECT_EQ(fromScene->btnTakePicture->targetCount(platform::ui::ControlEvent::TouchUpInside), 1u);
    // The views hang in the scene's tree once the view loads.
    EXPECT_EQ(fromScene->btnTakePicture->superview(), fromScene->viewBtn.get());
    EXPECT_TRUE(fromScene->viewCamera->isDescendant(*fromScene->view()));
}

// --- set-up and theming

TEST_F(CardScreenTest, TheBuiltInLookThemesTheBarTheTorchAndTheInstruction) {
    // Only a language table is stored here, and its title must lose to the built-in one. That
    // shows the built-in look is chosen by the absence of "general", not by the absence of all
    // settings.
    ConfigManager().saveClientLang(
        {{"en", {{"id_recognize_title", "Stored title"}}}});  // not shown: no "general"
    ASSERT_NE(open("01", "62011"), nullptr);
    const auto bar = navigation()->navigationBar();

    EXPECT_EQ(screen->navigationItem()->title(), "Take Id Picture");
    EXPECT_EQ(bar->titleTextAttributes().foregroundColor, ACCENT);
    EXPECT_FALSE(bar->barTintColor().has_value());
    EXPECT_EQ(screen->view()->backgroundColor(), Color::black());  // alpha 2.7 clamped: opaque
    EXPECT_EQ(platform::ui::NavigationBarAppearance::shared().tintColor(), ACCENT);
    EXPECT_EQ(
        screen->lbPostitionCard->text(),
        "Position your ID Card in the frame provided, \n and make sure the contents is clearly visible.");

    // The built-in images come from the library's own bundle, whereas the images a host names are
    // looked up in the host's bundle.
    const auto& library = platform::foundation::Bundle::library();
    EXPECT_EQ(screen->btnFlash->tintColor(), ACCENT);
    EXPECT_TRUE(sameImage(screen->btnFlash->image(), platform::ui::imageNamed("vlmr_ic_flash.png", library)));
    EXPECT_EQ(screen->btnBack->tintColor(), ACCENT);
    EXPECT_TRUE(sameImage(screen->btnBack->image(), platform::ui::imageNamed("velmora-back.png", library)));
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItems(),
              platform::ui::NavigationItem::Items{screen->btnFlash.get()});
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItems(),
              platform::ui::NavigationItem::Items{screen->btnBack.get()});

    // A screen shown over this one gets a back button without text.
    ASSERT_NE(bar->topItem(), nullptr);
    ASSERT_NE(bar->topItem()->backBarButtonItem(), nullptr);
    EXPECT_EQ(bar->topItem()->backBarButtonItem()->title(), "");

    // The application's later bars take the accent colour.
    EXPECT_EQ(std::make_shared<platform::ui::NavigationBar>()->tintColor(), ACCENT);
}

TEST_F(CardScreenTest, TheHostsLookTakesItsColoursImagesAndTextsInTheStoredLanguage) {
    testing::TempDir hostBundle;
    // Writes an 8 by 8 grey PNG whose shade serves as its identity: after decoding, a first pixel
    // of 10 means the back image and 20 the flash image.
    auto write = [&](const std::string& name, std::uint8_t shade) {
        platform::foundation::writeFileAtomically(
            hostBundle.path() + "/" + name,
            *platform::graphics::encodePNG(platform::graphics::Image::filled(8, 8, shade, shade, shade)),
            0600);
    };
    write("host_back.png", 10);
    write("host_flash.png", 20);
    // Must stay alive while the screen is opened and its images are looked up. Being declared
    // after the temporary directory, it is destroyed before it.
    const testing::HostBundleFolder hostImages(hostBundle.path());

    ConfigManager config;
    config.saveClientGeneral(
        {{"color",
          {{"title_bar_color", "#102030"},
           {"title_button_color", "405060"},
           {"title_text_color", "#708090"},
           {"id_recognize_instruction_color", "#a0b0c0"}}},
         {"image", {{"title_bar_back", "host_back.png"}, {"title_bar_flash_active", "host_flash.png"}}}});
    // Both languages hold both texts, so finding "Kartu" and "Pegang" proves that the stored
    // language made the choice and not the first or only table.
    config.saveClientLang(
        {{"en", {{"id_recognize_title", "Card"}, {"id_recognize_instruction", "Hold it"}}},
         {"id", {{"id_recognize_title", "Kartu"}, {"id_recognize_instruction", "Pegang"}}}});
    config.saveLang("id");
    ASSERT_NE(open("01", "62011"), nullptr);
    const auto bar = navigation()->navigationBar();

    EXPECT_EQ(bar->barTintColor(), colorWithHexString("#102030"));
    EXPECT_EQ(bar->titleTextAttributes().foregroundColor, colorWithHexString("#708090"));
    // The stored value was "405060" without a hash sign and is expected to give the same colour as
    // "#405060". One key colours both buttons.
    EXPECT_EQ(screen->btnBack->tintColor(), colorWithHexString("#405060"));
    EXPECT_EQ(screen->btnFlash->tintColor(), colorWithHexString("#405060"));
    ASSERT_TRUE(screen->btnBack->image().has_value());
    EXPECT_EQ(screen->btnBack->image()->pixels()[0], 10);
    ASSERT_TRUE(screen->btnFlash->image().has_value());
    EXPECT_EQ(screen->btnFlash->image()->pixels()[0], 20);
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItems(),
              platform::ui::NavigationItem::Items{screen->btnBack.get()});
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItems(),
              platform::ui::NavigationItem::Items{screen->btnFlash.get()});
    EXPECT_EQ(screen->navigationItem()->title(), "Kartu");
    EXPECT_EQ(screen->lbPostitionCard->text(), "Pegang");
    EXPECT_EQ(screen->lbPostitionCard->textColor(), colorWithHexString("#a0b0c0"));
    EXPECT_EQ(screen->view()->backgroundColor(), Color::black());
    // Only the built-in look sets the application's bars.
    EXPECT_FALSE(platform::ui::NavigationBarAppearance::shared().tintColor().has_value());
}

TEST_F(CardScreenTest, AHostsLookKeyThatIsMissingOrNotTextLeavesItsOneElementAsTheSceneMadeIt) {
    // The library's flash image is the reference for an untouched button, since the host's flash
    // entry below is a number and names no image.
    const auto sceneFlash =
        platform::ui::imageNamed("vlmr_ic_flash.png", platform::foundation::Bundle::library());
    // Every fault here is confined to its own element. The valid bar colour must still be applied,
    // while the numeric title colour and numeric flash image are passed over. The back image is
    // different: its name is text, so it is looked up, and the failed lookup leaves the button
    // with no image at all.
    ConfigManager config;
    // No image table, a title colour of the wrong type, and an image name the host lacks.
    config.saveClientGeneral({{"color", {{"title_bar_color", "#102030"}, {"title_text_color", 7}}},
                              {"image", {{"title_bar_back", "nowhere.png"}, {"title_bar_flash_active", 3}}}});
    config.saveClientLang({{"en", {{"id_recognize_title", "Card"}}}});  // no "id" table for "id"
    config.saveLang("id");
    ASSERT_NE(open("01", "62011"), nullptr);
    const auto bar = navigation()->navigationBar();

    EXPECT_EQ(bar->barTintColor(), colorWithHexString("#102030"));
    // Neither the accent nor any other built-in colour steps in once a "general" table exists.
    EXPECT_FALSE(bar->titleTextAttributes().foregroundColor.has_value());
    EXPECT_FALSE(screen->btnFlash->tintColor().has_value());
    EXPECT_FALSE(screen->btnBack->image().has_value());  // named, but not in the host's bundle
    EXPECT_TRUE(sameImage(screen->btnFlash->image(), sceneFlash));
    EXPECT_FALSE(screen->navigationItem()->title().has_value());  // no built-in title in its place
    EXPECT_FALSE(screen->lbPostitionCard->text().has_value());
    EXPECT_FALSE(platform::ui::NavigationBarAppearance::shared().tintColor().has_value());
}

TEST_F(CardScreenTest, TheSpinnerFollowsTheSystemVersionAndStartsHidden) {
    for (const auto& [version, style] :
         {std::pair{"12.5.1", platform::ui::ActivityIndicatorStyle::WhiteLarge},
          std::pair{"13.0", platform::ui::ActivityIndicatorStyle::Large}}) {
        SCOPED_TRACE(version);
        // The version has to be set before the view loads, and each version needs a new screen,
        // because loading is what gives the spinner its style. The two versions lie on either side
        // of the change at 13.
        platform::ui::Device::current().setSystemVersion(std::string(version));
        auto made = VelmoraStoryboard::storyboard()->instantiate<IdRecognizeViewController>("idRecognize");
        made->loadViewIfNeeded();
        EXPECT_EQ(made->indicatorLoading->style(), style);
        EXPECT_EQ(made->indicatorLoading->color(), Color::white());
        EXPECT_TRUE(made->indicatorLoading->isHidden());
    }
}

TEST_F(CardScreenTest, TheBracketsAreTurnedToTheirCornersAndTheShutterIsRound) {
    ASSERT_NE(open("01", "62011"), nullptr);
    // Quarter turns computed with sine and cosine may miss 0 and 1 by a rounding error, hence the
    // tolerance. The offsets must be exactly zero, as the brackets are turned and not moved.
    auto near = [](const AffineTransform& t, const AffineTransform& expected) {
        return std::abs(t.a - expected.a) < 1e-9 && std::abs(t.b - expected.b) < 1e-9 &&
               std::abs(t.c - expected.c) < 1e-9 && std::abs(t.d - expected.d) < 1e-9 && t.tx == 0 &&
               t.ty == 0;
    };
    EXPECT_TRUE(near(screen->imgBorderLeft->transform(), {1, 0, 0, 1, 0, 0}));
    // One quarter turn further for each corner, going clockwise from the top left: 0, 90, 180 and
    // 270 degrees. With these numbers the point (1, 0) goes to (0, 1), which lies below the centre
    // because y grows downwards.
    EXPECT_TRUE(near(screen->imgBorderRight->transform(), {0, 1, -1, 0, 0, 0}));
    EXPECT_TRUE(near(screen->imgBorderRightBottom->transform(), {-1, 0, 0, -1, 0, 0}));
    EXPECT_TRUE(near(screen->imgBorderLeftBottom->transform(), {0, -1, 1, 0, 0, 0}));
    // A point right of the centre goes below it under the top-right bracket's turn.
    EXPECT_GT(screen->imgBorderRight->transform().apply({1, 0}).y, 0.5);

    for (const auto& round : {std::static_pointer_cast<platform::ui::View>(screen->viewBtn.get()),
                              std::static_pointer_cast<platform::ui::View>(screen->btnTakePicture.get())}) {
        // The corner radius clips the view's content only when masking is on, so both settings are
        // needed.
        EXPECT_TRUE(round->layer()->masksToBounds());
        EXPECT_EQ(round->layer()->cornerRadius(), 35);
    }
}

// --- camera access and appearance

struct AccessCase {
    // The access state before the screen opens.
    platform::capture::AuthorizationStatus status;
    // Matters only for notDetermined; in the other states no prompt is shown and the answer goes
    // unused.
    bool promptAnswer;
    int prompts;
    bool setUp;
};

// The five rows cover access already granted, granted at the prompt, refused at the prompt, denied
// and restricted. Every row opens its own screen but shares the fixture's camera and photo source,
// so each pass must close its screen before the next begins.
TEST_F(CardScreenTest, TheCameraIsSetUpAfterTheLoadOnlyWhenAccessIsOrBecomesGranted) {
    using platform::capture::AuthorizationStatus;
    const AccessCase cases[] = {
        {AuthorizationStatus::authorized, true, 0, true},
        {AuthorizationStatus::notDetermined, true, 1, true},
        {AuthorizationStatus::notDetermined, false, 1, false},
        {AuthorizationStatus::denied, true, 0, false},
        {AuthorizationStatus::restricted, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        // Clears the prompt count of the previous row, which is compared exactly below. It must
        // come before the status and answer are set.
        platform::capture::Authorization::reset();
        platform::capture::Authorization::setStatus(platform::capture::MediaType::video, c.status);
        platform::capture::Authorization::setPromptAnswer(c.promptAnswer);
        fired.clear();
        ASSERT_NE(open("01", "62011"), nullptr);
        // The empty block waits its turn behind an answer already queued, and runUntilIdle then
        // runs whatever that answer passed on to the main loop. Checking sooner could miss the
        // set-up after a granted prompt.
        platform::capture::Authorization::answerQueue()->sync([] {});
        runUntilIdle();

        EXPECT_EQ(platform::capture::Authorization::promptCount(), c.prompts);
        EXPECT_EQ(screen->session->hasInput(platform::capture::MediaType::video), c.setUp);
        // Compares two truths: the preview must show this screen's session when access was
        // granted, and must not when it was refused.
        EXPECT_EQ(screen->videoPreviewLayer->session() == screen->session, c.setUp);
        if (c.setUp) {
            EXPECT_TRUE(screen->session->isRunning());
            EXPECT_EQ(screen->session->sessionPreset(), platform::capture::SessionPreset::photo);
            EXPECT_EQ(screen->photoOutput->session(), screen->session);
            EXPECT_EQ(screen->videoPreviewLayer->videoGravity(),
                      platform::capture::VideoGravity::resizeAspectFill);
            EXPECT_EQ(screen->videoPreviewLayer->superlayer(), screen->viewCamera->layer());
            EXPECT_EQ(screen->videoPreviewLayer->frame().size, screen->viewCamera->frame().size);
            EXPECT_TRUE(camera->isRunning());
        }
        // Without a camera the shutter does nothing: no spinner, no capture. (With one, the
        // capture finds no photo and is refused.)
        const int captures = photos->captureCount();
        press();
        EXPECT_EQ(photos->captureCount(), captures + (c.setUp ? 1 : 0));
        EXPECT_FALSE(spinnerShown());
        if (c.setUp) {
            // No photo was queued, so the capture fails and an alert appears. Only its presence is
            // tested, and it is closed so that the screen can leave.
            EXPECT_TRUE(alertMessage());
            closeAlert();
        }

        screen->btnBack->sendAction();
        advance(ViewController::TRANSITION_DURATION);
        EXPECT_FALSE(screen->session->isRunning());  // stopped on the way out
    }
}

TEST_F(CardScreenTest, WithoutABackCameraTheSetUpStopsQuietly) {
    // Camera access is still granted by the fixture, so the missing device is the only reason for
    // the set-up to end. It must end before the session gets an output or the preview gets a
    // session, and without an alert.
    platform::capture::DeviceRegistry::shared().removeAll();
    ASSERT_NE(open("01", "62011"), nullptr);
    EXPECT_TRUE(screen->session->inputs().empty());
    EXPECT_TRUE(screen->session->outputs().empty());
    EXPECT_EQ(screen->videoPreviewLayer->session(), nullptr);
    EXPECT_EQ(alertOnShow(), nullptr);
}

TEST_F(CardScreenTest, EachLayoutPassHoldsPortraitAndEachAppearanceRestartsAStoppedCamera) {
    ASSERT_NE(open("01", "62011"), nullptr);
    expectLayoutPassesHoldPortrait(*screen, 1);

    // The title is set by hand so that the next appearance has something to clear.
    screen->btnTakePicture->setTitle(std::string("Snap"));
    // The count is taken after opening has already started the camera. The appearance while it
    // runs must leave the count as it is, and the one after stopRunning must raise it by exactly
    // one.
    const int starts = camera->startCount();
    screen->viewWillAppear(false);  // running: left alone
    EXPECT_EQ(camera->startCount(), starts);
    EXPECT_EQ(screen->btnTakePicture->title(), "");
    screen->session->stopRunning();
    screen->viewWillAppear(false);
    EXPECT_TRUE(screen->session->isRunning());
    EXPECT_EQ(camera->startCount(), starts + 1);
}

TEST_F(CardScreenTest, PhotoSettingsAreNewForEveryCaptureWithTheFlashOff) {
    auto made = std::make_shared<IdRecognizeViewController>();
    const auto first = made->currentSettings();
    const auto second = made->currentSettings();
    // Compares the two pointers, so equal contents are fine but one shared settings object is not.
    // The screen is made by hand and its view never loaded, so currentSettings must work without
    // outlets.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->flashMode(), platform::capture::FlashMode::off);
    // The output offers no HEVC here: the default codec.
    EXPECT_EQ(first->codec(), platform::capture::PhotoSettings::CODEC_JPEG);
}

// --- back

struct BackCase {
    // The product and level go into the request; the message is what the cancel callback must then
    // report.
    std::string product;
    std::string level;
    std::string message;
};

// Follows one cancellation through three moments: taps while the screen is still leaving, the end
// of the transition, and a late tap. The message is written and the callback fired at the second
// moment only, and each tap besides the first changes nothing.
TEST_F(CardScreenTest, BackCancelsWithTheModesMessageOnceTheScreenHasGoneAndOnlyOnce) {
    const std::vector<BackCase> cases = {
        {"01", "62011", "ID Recognize Process Canceled"},
        {"06", "99999", "RealID Process Canceled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        fired.clear();
        ASSERT_NE(open(c.product, c.level), nullptr);

        tapBack(*screen);
        tapBack(*screen);  // a second tap while the screen is leaving
        // Runs the pending work without letting the transition time pass, so a callback fired
        // straight from the tap would be caught by the next line.
        runUntilIdle();
        EXPECT_TRUE(fired.empty());  // not before the dismissal has finished
        EXPECT_EQ(screen->response->message, std::nullopt);

        advance(ViewController::TRANSITION_DURATION);
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired[0].callback, "cancel");
        EXPECT_EQ(fired[0].message, c.message);
        EXPECT_FALSE(fired[0].screenStillPresented);
        // The callback receives the screen's own response. A cancellation sets just its message,
        // leaving the status absent and the data empty.
        EXPECT_EQ(fired[0].response, screen->response);
        EXPECT_FALSE(screen->response->status.has_value());
        EXPECT_TRUE(screen->response->data.empty());

        tapBack(*screen);  // and one after it has gone
        advance(1.0);
        EXPECT_EQ(fired.size(), 1u);
    }
}

TEST_F(CardScreenTest, TheScreenKeepsTheCallbacksItWasHandedAndGoesAwayAfterItsEnd) {
    ASSERT_NE(open("01", "62010"), nullptr);
    std::vector<std::string> later;
    // The level "nope" makes the entry object refuse the request, so its callback comes at once
    // and no second screen takes part.
    auto request = testing::requestFor("01", "nope", std::nullopt);
    auto note = [&later](const std::shared_ptr<VLMRResponse>&) { later.push_back("later"); };
    vlmr->start(request, note, note, note);  // refused, and its callbacks replace the entry object's
    runUntilIdle();
    ASSERT_EQ(later.size(), 1u);

    // The fixture's pointer is dropped in mid-dismissal, so from there on only the presentation
    // and pending work can keep the screen alive. It must live long enough to report the
    // cancellation and then be freed; a callback or timer that still owned it would keep the weak
    // pointer from expiring.
    std::weak_ptr<IdRecognizeViewController> weak = screen;
    tapBack(*screen);
    screen.reset();
    advance(ViewController::TRANSITION_DURATION);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "cancel");
    // Still one entry, the refusal: the cancellation went to the callbacks the screen was opened
    // with.
    EXPECT_EQ(later.size(), 1u);
    EXPECT_TRUE(weak.expired());
}

TEST_F(CardScreenTest, BackWithoutACancelCallbackStillLeaves) {
    ASSERT_NE(open("01", "62012"), nullptr);
    // Cleared after opening, because the request itself always brings a callback in this fixture.
    // An empty std::function throws when called, so the screen has to test for it first.
    screen->cancel = nullptr;
    tapBack(*screen);
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // The message is written to the response even though nobody is there to receive it.
    EXPECT_EQ(screen->response->message, "ID Recognize Process Canceled");
    EXPECT_TRUE(fired.empty());
}

}  // namespace
}  // namespace velmora
