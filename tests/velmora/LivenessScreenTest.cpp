/*
 * Drives the liveness screen with scripted camera frames and face reports on a clock that the
 * tests advance by hand. A typical test stores a look, opens the screen, pushes a frame with one
 * face, advances three seconds for the countdown and then ends the transition. The result is read
 * from `fired`, the callbacks to the host, or in validation mode from `posted`, the notifications.
 * The order matters: host callbacks wait for the dismissal to end, while notifications are posted
 * as soon as the pop has started.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "LivenessScreenTestSupport.h"
#include "common/utils/UIColorExtension.h"
#include "module/Core.h"
#include "module/controller/VelmoraStoryboard.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Base64.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Device.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/NavigationBar.h"

namespace velmora {
namespace {

using Peer = LivenessViewControllerTestPeer;
using platform::vision::ScriptedFaceDetector;
using Report = ScriptedFaceDetector::Report;

class LivenessScreenTest : public testing::LivenessScreenFixture {};

// The four colours all differ, so a colour applied to the wrong element shows up. The image name
// matches no file, which leaves the back button without a picture.
const nlohmann::json HOST_GENERAL = {
    {"color",
     {{"title_bar_color", "#112233"},
      {"title_button_color", "#445566"},
      {"title_text_color", "#778899"},
      {"liveness_instruction_color", "#aabbcc"}}},
    {"image", {{"title_bar_back", "no-such-image.png"}}}};
// No text repeats between keys or languages, so an expected string identifies both the key and the
// language it was read from.
const nlohmann::json HOST_LANG = {
    {"en",
     {{"liveness_title", "Selfie"},
      {"liveness_instruction", "Face the camera"},
      {"liveness_instruction_cont", "Hold it"},
      {"liveness_anti_spoof_error_msg", "spoof"},
      {"liveness_brightness_error_msg", "dark"}}},
    {"id",
     {{"liveness_title", "Swafoto"},
      {"liveness_instruction", "Hadap kamera"},
      {"liveness_instruction_cont", "Tahan"},
      {"liveness_anti_spoof_error_msg", "palsu"},
      {"liveness_brightness_error_msg", "gelap"}}}};

// --- set-up and looks

TEST_F(LivenessScreenTest, TheBuiltInLookSpeaksTheFirstStepOnceAndStartsTheCamera) {
    storeLook({}, HOST_LANG, "id");  // a filled "lang" without "general" still gives the built-in look
    ASSERT_TRUE(open());
    const auto accent = colorWithHexString("#2596be");
    EXPECT_EQ(screen->navigationItem()->title(), "Scan Face");
    auto bar = screen->navigationController()->navigationBar();
    EXPECT_EQ(bar->titleTextAttributes().foregroundColor, accent);
    EXPECT_EQ(screen->btnBack->tintColor(), accent);
    EXPECT_TRUE(screen->btnBack->image().has_value());
    EXPECT_EQ(instruction(), "Position Your Face in the Middle");
    ASSERT_EQ(speech->spoken().size(), 1u);
    EXPECT_EQ(speech->spoken()[0].text, "Position Your Face in the Middle");
    // The stored language is "id", yet the voice is American English.
    EXPECT_EQ(speech->spoken()[0].voice->language, "en-US");
    // The built-in look takes no texts from the stored "lang", so both messages stay empty
    // although HOST_LANG holds values for them.
    EXPECT_EQ(screen->ANTI_SPOOF_ERROR_MESSAGE, "");
    EXPECT_EQ(screen->BRIGHTNESS_ERROR_MESSAGE, "");

    ASSERT_TRUE(madeWith.has_value());
    // Starts from the default options and changes four, so the equality below also fails if the
    // screen alters an option not named here.
    platform::vision::FaceDetectorOptions expected;
    expected.performanceMode = platform::vision::FaceDetectorOptions::PerformanceMode::Fast;
    expected.landmarkMode = platform::vision::FaceDetectorOptions::LandmarkMode::All;
    expected.classificationMode = platform::vision::FaceDetectorOptions::ClassificationMode::All;
    expected.minFaceSize = 0.1;
    EXPECT_EQ(*madeWith, expected);
    EXPECT_EQ(Peer::options(*screen), expected);

    EXPECT_TRUE(camera->isRunning());
    EXPECT_EQ(Peer::frameSource(*screen)->fps(), 5);
    auto layer = Peer::frameSource(*screen)->previewLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->superlayer(), screen->videoPreview->layer());
    EXPECT_EQ(layer->frame(), screen->videoPreview->bounds());
    EXPECT_EQ(screen->stepIndicator->layer()->cornerRadius(), 20);
    EXPECT_TRUE(screen->stepIndicator->clipsToBounds());
    EXPECT_EQ(screen->videoPreview->layer()->cornerRadius(), 95);
    EXPECT_TRUE(screen->videoPreview->layer()->masksToBounds());

    ASSERT_NE(screen->progress, nullptr);
    EXPECT_EQ(screen->progress->lineColor(), accent);
    // The ring must be the last subview: later siblings are drawn on top, and the preview would
    // otherwise cover it.
    EXPECT_EQ(screen->view()->subviews().back(), screen->progress);
}

TEST_F(LivenessScreenTest, TheHostsLookTakesTheTextsOfTheStoredLanguage) {
    // The last row has an empty locale, which falls back to the English texts.
    for (const auto& [locale, title, text, spoof, dark] :
         {std::tuple{"id", "Swafoto", "Hadap kamera", "palsu", "gelap"},
          std::tuple{"en", "Selfie", "Face the camera", "spoof", "dark"},
          std::tuple{"", "Selfie", "Face the camera", "spoof", "dark"}}) {
        SCOPED_TRACE(locale);
        storeLook(HOST_GENERAL, HOST_LANG, locale);
        // A new synthesizer for each pass, because spoken() accumulates and the count of one below
        // would fail on the second locale. The factory has to be replaced before the screen opens
        // and asks for it.
        speech = std::make_shared<platform::speech::ScriptedSpeechSynthesizer>();
        LivenessViewController::setSpeechSynthesizerFactory([s = speech] { return s; });
        ASSERT_TRUE(open());
        EXPECT_EQ(screen->navigationItem()->title(), title);
        EXPECT_EQ(instruction(), text);
        ASSERT_EQ(speech->spoken().size(), 1u);
        EXPECT_EQ(speech->spoken()[0].text, text);
        EXPECT_EQ(speech->spoken()[0].voice->language, "en-US");
        EXPECT_EQ(screen->ANTI_SPOOF_ERROR_MESSAGE, spoof);
        EXPECT_EQ(screen->BRIGHTNESS_ERROR_MESSAGE, dark);
        auto bar = screen->navigationController()->navigationBar();
        EXPECT_EQ(bar->barTintColor(), colorWithHexString("#112233"));
        EXPECT_EQ(bar->titleTextAttributes().foregroundColor, colorWithHexString("#778899"));
        EXPECT_EQ(screen->btnBack->tintColor(), colorWithHexString("#445566"));
        EXPECT_FALSE(screen->btnBack->image().has_value());  // the host's bundle lacks it
        EXPECT_EQ(screen->stepIndicator->textColor(), colorWithHexString("#aabbcc"));
        EXPECT_EQ(screen->counterLabel->textColor(), colorWithHexString("#aabbcc"));
        // The host look has no effect on the ring, which keeps the built-in accent colour.
        EXPECT_EQ(screen->progress->lineColor(), colorWithHexString("#2596be"));
        screen->btnBackAction(*screen->btnBack);
        finishTransition();
    }
}

TEST_F(LivenessScreenTest, AHostLookWithMissingOrWronglyTypedKeysStillSetsUp) {
    // The colour table is a string, the image name and the title are numbers, and "other" is a key
    // of no use here. The instruction is the one well-formed value, so it must still be picked up
    // while the rest is passed over without an exception.
    storeLook({{"color", "not a table"}, {"image", {{"title_bar_back", 7}}}, {"other", 1}},
              {{"en", {{"liveness_title", 3}, {"liveness_instruction", "Look here"}}}}, "en");
    ASSERT_TRUE(open());
    EXPECT_EQ(instruction(), "Look here");
    EXPECT_TRUE(camera->isRunning());
    EXPECT_NE(screen->progress, nullptr);
    EXPECT_EQ(speech->spoken().size(), 1u);
}

TEST_F(LivenessScreenTest, TheRingSitsByTheNativeScreenHeight) {
    // dx and dy are the expected offsets of the ring's centre from the preview's centre. Where
    // placed is false the height is not one the screen knows, and the offsets are not used.
    struct Case {
        double height;
        double dx, dy;
        bool placed;
    };
    // The preview made below is centred on (125, 135), so a height of 2208 with offsets 5 and 20
    // must put the ring's centre at (130, 155). The 1335 row is one above the known 1334 and shows
    // that heights are matched exactly, not by range.
    const Case cases[] = {{1136, -20, 20, true}, {1334, -20, 20, true}, {2208, 5, 20, true},
                          {2436, -20, 40, true}, {1792, 5, 50, true},   {2688, 0, 40, true},
                          {2532, 0, 0, false},   {1335, 0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        platform::ui::Device::current().setScreen({1170, c.height}, 3);
        // Made without the storyboard, so the preview outlet has to be connected by hand before
        // progressCircular, which places the ring relative to it.
        auto made = std::make_shared<LivenessViewController>();
        auto preview = std::make_shared<platform::ui::View>(platform::graphics::Rect(30, 40, 190, 190));
        made->view()->addSubview(preview);
        made->videoPreview.connect(preview);
        made->progressCircular();
        const auto centre = preview->center();
        if (c.placed) {
            EXPECT_EQ(made->progress->center(), (platform::graphics::Point{centre.x + c.dx, centre.y + c.dy}));
        } else {
            // With an unknown height the ring is still created and added, but keeps its initial
            // frame at the origin.
            EXPECT_EQ(made->progress->frame(), platform::graphics::Rect(0, 0, 257, 255));
        }
        EXPECT_EQ(made->view()->subviews().back(), made->progress);
    }
}

TEST_F(LivenessScreenTest, EachLayoutPassHoldsPortrait) {
    ASSERT_TRUE(open());
    expectLayoutPassesHoldPortrait(*screen, 2);
}

// --- countdown

TEST_F(LivenessScreenTest, OneFaceCountsDownThreeSecondsThenTheGateHandsTheSelfieBack) {
    storeLook({}, {}, "en");
    ASSERT_TRUE(open());
    oneFace();
    EXPECT_EQ(counter(), "3");
    EXPECT_EQ(instruction(), "Stay Still");
    EXPECT_NE(Peer::currentStep(*screen), 1);
    // Step 1 is the resting step to which a reset returns. While a face is being counted the step
    // lies anywhere from 2 to 6, so the test checks the range and not one value.
    EXPECT_GE(Peer::currentStep(*screen), 2);
    EXPECT_LE(Peer::currentStep(*screen), 6);
    oneFace();  // more single faces leave the countdown alone
    advance(1.0);
    EXPECT_EQ(counter(), "2");
    oneFace();
    advance(1.0);
    EXPECT_EQ(counter(), "1");
    EXPECT_TRUE(fired.empty());
    // Taken before the last second runs out. No frame arrives after it, so the payload handed to
    // the host must equal this one exactly.
    const nlohmann::json judged = screen->checkStart();
    advance(1.0);
    EXPECT_EQ(counter(), "");
    EXPECT_EQ(instruction(), "Position Your Face in the Middle");
    EXPECT_FALSE(Peer::timerRunning(*screen));
    EXPECT_FALSE(camera->isRunning());  // the ending stops the camera at once
    // The host callback waits for the dismissal to end, so `fired` can only be read after this.
    finishTransition();

    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "complete");
    EXPECT_EQ(fired[0].data, judged);
    EXPECT_EQ(fired[0].data["trxId"], "trx-7");
    const auto params = nlohmann::json::parse(fired[0].data["params"].get<std::string>());
    ASSERT_EQ(params.size(), 1u);
    const auto jpeg = platform::graphics::base64Decode(params["selfieImage"].get<std::string>());
    ASSERT_TRUE(jpeg.has_value());
    const auto selfie = platform::graphics::decodeImage(*jpeg);
    ASSERT_TRUE(selfie.has_value());
    // The selfie keeps the size of the scripted camera picture, 48 by 64, with no scaling on its
    // way through the file and Base64.
    EXPECT_EQ(selfie->pixelWidth(), 48);
    EXPECT_EQ(selfie->pixelHeight(), 64);
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // Neither more time nor another face may start a second check on a screen that has already
    // answered.
    advance(5.0);
    oneFace();
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(LivenessScreenTest, NoFaceSeveralFacesOrNoListResetTheCountdownAndAnErrorDoesNot) {
    storeLook({}, {}, "id");
    ASSERT_TRUE(open());
    // Three reports that must all reset: an empty list, two faces, and no list at all. Each pass
    // begins a new countdown, so it also proves that the previous reset left the screen able to
    // start again.
    for (const Report& reset : {ScriptedFaceDetector::faces(0), ScriptedFaceDetector::faces(2),
                                ScriptedFaceDetector::noFaceList()}) {
        oneFace();
        EXPECT_EQ(counter(), "3");
        // The counting text follows the "id" locale, while the built-in first instruction checked
        // after the reset stays English.
        EXPECT_EQ(instruction(), "Tetap Diam");
        advance(1.0);
        frame(200, ScriptedFaceDetector::failure("busy"));  // ignored
        // The countdown stands at 2 because one second has passed; the failed report neither reset
        // it to empty nor restarted it at 3.
        EXPECT_EQ(counter(), "2");
        frame(200, reset);
        EXPECT_EQ(counter(), "");
        EXPECT_EQ(instruction(), "Position Your Face in the Middle");
        EXPECT_EQ(Peer::currentStep(*screen), 1);
        EXPECT_FALSE(Peer::hasCompletedSteps(*screen));
        EXPECT_FALSE(Peer::timerRunning(*screen));
        // Long enough for a whole countdown, so a timer that had survived the reset would have
        // ended in a callback or an alert by now.
        advance(3.0);
        EXPECT_TRUE(fired.empty());
        EXPECT_EQ(alertOnShow(), nullptr);
    }
    // The next single face starts again from three.
    oneFace();
    EXPECT_EQ(counter(), "3");
}

TEST_F(LivenessScreenTest, TheInstructionLineFollowsTheStoredLocaleAndLook) {
    struct Case {
        nlohmann::json general;
        std::string locale;
        // The instruction expected while the countdown runs, and the one expected after a reset.
        std::string counting, restored;
    };
    const std::string first = "Position Your Face in the Middle";
    const Case cases[] = {
        {HOST_GENERAL, "en", "Hold it", "Face the camera"},
        {HOST_GENERAL, "id", "Tahan", "Hadap kamera"},
        {{}, "en", "Stay Still", first},
        // No stored locale: the line keeps what the set-up gave it.
        {HOST_GENERAL, "", "Face the camera", "Face the camera"},
        {{}, "", first, first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale + " " + c.general.dump());
        storeLook(c.general, HOST_LANG, c.locale);
        ASSERT_TRUE(open());
        oneFace();
        EXPECT_EQ(instruction(), c.counting);
        // In the rows without a locale the instruction does not change when counting starts, so
        // the counter is what proves that the countdown began.
        EXPECT_EQ(counter(), "3");
        frame(200, ScriptedFaceDetector::faces(0));
        EXPECT_EQ(instruction(), c.restored);
        screen->btnBackAction(*screen->btnBack);
        finishTransition();
    }
}

// --- gate

TEST_F(LivenessScreenTest, TheGatePassesAbove70AndShowsTheLightAlertAt70) {
    // The limit is strict: 71 passes and 70 does not. The row with an empty locale expects the
    // English alert text.
    for (const auto& [level, locale, passes] : {std::tuple{71, "en", true}, std::tuple{70, "en", false},
                                                std::tuple{70, "id", false}, std::tuple{0, "", false}}) {
        SCOPED_TRACE(level);
        storeLook({}, {}, locale);
        fired.clear();
        ASSERT_TRUE(open(passes ? "62001" : "62000"));
        // The level becomes the pixel value of the frame, which is the light that the gate judges.
        oneFace(static_cast<std::uint8_t>(level));
        advance(3.0);
        finishTransition();
        if (passes) {
            ASSERT_EQ(fired.size(), 1u);
            // A pass has already dismissed the screen, so the alert checks and the way back below
            // apply to failures alone.
            EXPECT_EQ(fired[0].callback, "complete");
            continue;
        }
        EXPECT_TRUE(fired.empty());
        auto alert = alertOnShow();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "");
        EXPECT_EQ(alert->message(), std::string(locale) == "id"
                                        ? LivenessViewController::BRIGHTNESS_FAILED_MESSAGE_ID
                                        : LivenessViewController::BRIGHTNESS_FAILED_MESSAGE_EN);
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions()[0]->title(), "Ok");
        screen->btnBackAction(*screen->btnBack);
        finishTransition();
        finishTransition();
    }
}

TEST_F(LivenessScreenTest, OkAfterAFailedGateResetsAndSetsTheCameraUpAgain) {
    storeLook({}, {}, "en");
    ASSERT_TRUE(open());
    // A level of 40 is below the limit, so the gate fails and shows its alert instead of ending
    // the check.
    oneFace(40);
    advance(3.0);
    finishTransition();
    // Taken before Ok is tapped, because the screen then changes to another source; both the old
    // source and its layer are examined afterwards.
    auto first = Peer::frameSource(*screen);
    auto firstLayer = first->previewLayer();
    // Behind the alert frames still count: a face starts a new countdown.
    oneFace(40);
    EXPECT_EQ(counter(), "3");

    ASSERT_TRUE(alertOnShow()->tapAction("Ok"));
    finishTransition();
    EXPECT_EQ(counter(), "");
    EXPECT_EQ(instruction(), "Position Your Face in the Middle");
    auto second = Peer::frameSource(*screen);
    EXPECT_NE(second, first);
    // One camera at a time: the replaced source no longer runs beside the new one.
    EXPECT_FALSE(first->captureSession()->isRunning());
    EXPECT_TRUE(second->captureSession()->isRunning());
    EXPECT_EQ(firstLayer->superlayer(), nullptr);
    EXPECT_EQ(second->previewLayer()->superlayer(), screen->videoPreview->layer());
    EXPECT_TRUE(camera->isRunning());
    // One start for the opening and one for the restart after Ok.
    EXPECT_EQ(camera->startCount(), 2);
    EXPECT_EQ(speech->spoken().size(), 1u);  // a restart speaks nothing

    // The new camera's frames run a new check, which passes in good light.
    oneFace(180);
    advance(3.0);
    finishTransition();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "complete");
}

TEST_F(LivenessScreenTest, AServiceLevelOutsideTheTableDrivesTheRingAndStays) {
    storeLook({}, {}, "en");
    // Instantiated directly rather than through open(), so that the service level can be set to an
    // arbitrary value. It must be set before the presentation puts the screen to work.
    screen = VelmoraStoryboard::storyboard()->instantiate<LivenessViewController>("Liveness1");
    screen->serviceLevel = "62099";
    auto navigation = platform::ui::NavigationController::withRootViewController(screen);
    root->present(navigation, false);
    runUntilIdle();
    oneFace();
    advance(3.0);
    finishTransition();
    // The countdown ran to its end, but a level outside the table leads to neither a callback nor
    // a dismissal. The next single face simply counts from three again.
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(root->presentedViewController(), navigation);
    oneFace();
    EXPECT_EQ(counter(), "3");
}

// --- per frame

TEST_F(LivenessScreenTest, EachFrameLeavesItsFileAndPayloadInStandaloneMode) {
    ASSERT_TRUE(open("62000", std::nullopt));
    frame(90);
    Core core;
    const auto stored = core.loadImageFromDocumentsDirectory("selfieImage.jpg");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->pixelWidth(), 48);
    // There is no file location outside validation mode, although the frame has just been stored
    // under selfieImage.jpg.
    EXPECT_FALSE(screen->fileImg().has_value());
    const auto payload = screen->checkStart();
    // The payload keeps the trxId key with an empty string, so a reader can rely on the key being
    // there.
    EXPECT_EQ(payload["trxId"], "");  // no trxId in the request
    EXPECT_TRUE(nlohmann::json::parse(payload["params"].get<std::string>()).contains("selfieImage"));
    ASSERT_TRUE(screen->imgAntiSpofing().has_value());
    // The first byte equals the frame's level, which ties the kept bitmap to the frame just
    // pushed: 90 here, then 120 after the second frame.
    EXPECT_EQ(screen->imgAntiSpofing()->pixels()[0], 90);

    frame(120);
    EXPECT_EQ(screen->imgAntiSpofing()->pixels()[0], 120);
    EXPECT_NE(screen->checkStart(), payload);
    // Two frames, two detector runs: each picture is handed over exactly once, and the last one
    // seen is the latest frame.
    EXPECT_EQ(faces->processCount(), 2u);
    EXPECT_EQ(faces->lastImage()->image.pixels()[0], 120);
}

TEST_F(LivenessScreenTest, AFrameWithoutAPictureChangesNothing) {
    ASSERT_TRUE(open());
    frame(90);
    const auto before = screen->checkStart();
    // The time still moves forward, as for an ordinary frame, so the absent picture is the one
    // thing out of the ordinary.
    frameTime += 1;
    camera->push(platform::capture::Time::make(frameTime, 1), nullptr);
    runUntilIdle();
    // The count is still that of the first frame: a frame without a picture never reaches the
    // detector.
    EXPECT_EQ(faces->processCount(), 1u);
    EXPECT_EQ(screen->checkStart(), before);
}

// A documents folder that cannot take the selfie ends the check once, with the reason: not as a
// face too dark to see, frame after frame. The frame that failed is not published.
TEST_F(LivenessScreenTest, AFolderThatCannotTakeTheSelfieEndsTheCheckOnceWithTheReason) {
    // Either the documents path is a plain file before the screen opens, or it turns into one
    // after a good frame, or the folder is fine but a directory occupies the selfie's own file
    // name.
    enum class Fault { folderIsAFile, folderBecomesAFile, folderInTheFilesPlace };
    // Counts the message over the whole console output so far, not just over the current pass.
    const auto storageLines = [this] {
        const auto lines = consoleLines();
        return std::count(lines.begin(), lines.end(),
                          "The selfie could not be stored in the documents directory; the verification is "
                          "interrupted.");
    };
    // A running total, since the console is not emptied between passes. Each of the six passes,
    // two modes by three faults, must add exactly one line.
    std::ptrdiff_t storageLinesSoFar = 0;
    for (const bool validation : {false, true}) {
        for (const Fault fault :
             {Fault::folderIsAFile, Fault::folderBecomesAFile, Fault::folderInTheFilesPlace}) {
            SCOPED_TRACE(::testing::Message() << "validation " << validation << ", fault " << int(fault));
            fired.clear();
            posted.clear();
            std::filesystem::remove_all(documentsDir());
            // The two modes write to different names, so the blocking directory has to be created
            // at the name that the tested mode uses.
            const std::string selfieFile =
                documentsDir() + "/" +
                (validation ? LivenessViewController::ATTEMPT_FILE_NAME : std::string("selfieImage.jpg"));
            // Puts a regular file at the folder's path, after which nothing can be created beneath
            // that path.
            const auto breakFolder = [&] {
                std::filesystem::remove_all(documentsDir());
                std::ofstream(documentsDir()) << "not a folder";
            };
            if (fault == Fault::folderIsAFile) breakFolder();
            if (fault == Fault::folderInTheFilesPlace) std::filesystem::create_directories(selfieFile);
            if (validation) {
                observe(LivenessViewController::NOTIFICATION_IMAGE_VALIDATION);
                observe(LivenessViewController::NOTIFICATION_CANCEL);
                ASSERT_TRUE(openFromForm({{"nik", "1"}}));
            } else {
                ASSERT_TRUE(open());
            }
            if (fault == Fault::folderBecomesAFile) {
                oneFace(90);  // a good frame, and a countdown running
                breakFolder();
            }
            // Taken after the good frame, where the fault has one, and before the failing frame.
            // The comparisons below then show that a picture which could not be stored replaced
            // neither the payload nor the bitmap.
            const auto payload = screen->checkStart();
            const auto bitmap = screen->imgAntiSpofing();
            oneFace(150);
            EXPECT_EQ(screen->checkStart(), payload);
            EXPECT_TRUE(testing::sameImage(screen->imgAntiSpofing(), bitmap));
            EXPECT_FALSE(camera->isRunning());
            EXPECT_FALSE(Peer::timerRunning(*screen));
            if (validation) {
                // The notification is already there before the transition ends, unlike the host
                // callback in the other branch.
                ASSERT_EQ(posted.size(), 1u);
                EXPECT_EQ(posted[0].name, "notificationCancel");
                EXPECT_EQ(posted[0].userInfo,
                          (nlohmann::json{{"message", "The selfie could not be stored on this device."}}));
                finishTransition();
                EXPECT_EQ(form->navigationController()->topViewController(), form);
            } else {
                EXPECT_TRUE(fired.empty());  // not before the screen has gone
                finishTransition();
                ASSERT_EQ(fired.size(), 1u);
                EXPECT_EQ(fired[0].callback, "interrupt");
                EXPECT_EQ(fired[0].message, "The selfie could not be stored on this device.");
                EXPECT_FALSE(fired[0].screenStillPresented);
            }
            // Nothing more: no light alert, no second answer, whatever comes late.
            oneFace(150);
            advance(5.0);
            finishTransition();
            EXPECT_EQ(alertOnShow(), nullptr);
            EXPECT_EQ(fired.size(), validation ? 0u : 1u);
            EXPECT_EQ(posted.size(), validation ? 1u : 0u);
            // The increment comes first, so the first pass expects 1 and the last expects 6. A
            // message repeated for the late frame would break the equality.
            EXPECT_EQ(storageLines(), ++storageLinesSoFar);
            // Validation passes register their observers anew. Without this removal the next pass
            // would record each notification twice, and the expected size of one would fail.
            for (auto token : observers)
                platform::foundation::NotificationCenter::defaultCenter().removeObserver(token);
            observers.clear();
            // In validation mode the form stays presented after the pop, so it is dismissed here
            // to leave the root free for the next pass.
            if (validation) root->dismiss(false);
            runUntilIdle();
            // Removes whatever the fault left at this path, be it a plain file or a directory
            // tree, so that it does not outlive the test.
            std::filesystem::remove_all(documentsDir());
        }
    }
}

// --- validation mode

TEST_F(LivenessScreenTest, ValidationModePopsThenPostsTheFileNameAndThePayload) {
    observe(LivenessViewController::NOTIFICATION_IMAGE_VALIDATION);
    observe(LivenessViewController::NOTIFICATION_VALIDATION_CHECK_START);
    observe(LivenessViewController::NOTIFICATION_CANCEL);
    // The form leaves out the address, which must appear in the payload as an empty string and not
    // be missing.
    ASSERT_TRUE(openFromForm({{"nik", "3171"}, {"name", "SITI"}, {"birthdate", "01-01-1990"},
                              {"birthplace", "JAKARTA"}}));
    oneFace(100);
    // The attempt's frames have a file of their own until one passes.
    EXPECT_EQ(screen->fileImg()->lastPathComponent(), LivenessViewController::ATTEMPT_FILE_NAME);
    Core core;
    // The final name must not exist yet: it appears when the gate passes, so a reader of that file
    // never finds a picture from an unfinished attempt.
    EXPECT_FALSE(core.loadImageFromDocumentsDirectory("faceCaptureValidationImage.jpg").has_value());
    const auto payload = screen->checkStart();
    const auto params = nlohmann::json::parse(payload["params"].get<std::string>());
    EXPECT_EQ(params["nik"], "3171");
    EXPECT_EQ(params["address"], "");
    // In this mode the payload carries the file's name in place of the Base64 picture.
    EXPECT_EQ(params["selfiePath"], "faceCaptureValidationImage.jpg");
    EXPECT_FALSE(params.contains("selfieImage"));
    advance(3.0);

    // The order is part of the contract: first the name of the stored file, then the payload for
    // the check.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].name, "notificationImageValidation");
    EXPECT_EQ(posted[0].userInfo, (nlohmann::json{{"fileName", "faceCaptureValidationImage.jpg"}}));
    EXPECT_EQ(posted[1].name, "notificationValidationCheckStart");
    EXPECT_EQ(posted[1].userInfo, payload);
    EXPECT_EQ(topWhenPosted, (std::vector<bool>{true, true}));  // the pop had started
    const auto selfie = core.loadImageFromDocumentsDirectory("faceCaptureValidationImage.jpg");
    ASSERT_TRUE(selfie.has_value());
    // 100 is the level of the frame pushed above, so the file under the final name holds the
    // picture that passed the gate.
    EXPECT_EQ(selfie->pixels()[0], 100);
    // The attempt's file is gone once its picture is available under the final name.
    EXPECT_FALSE(std::filesystem::exists(documentsDir() + "/" + LivenessViewController::ATTEMPT_FILE_NAME));
    finishTransition();
    EXPECT_EQ(form->navigationController()->topViewController(), form);
    EXPECT_TRUE(fired.empty());
    // Back after the end must not add a cancel to the two notifications already posted.
    screen->btnBackAction(*screen->btnBack);
    EXPECT_EQ(posted.size(), 2u);
}

TEST_F(LivenessScreenTest, BackInValidationModePopsAndPostsTheCancelOnce) {
    observe(LivenessViewController::NOTIFICATION_IMAGE_VALIDATION);
    observe(LivenessViewController::NOTIFICATION_CANCEL);
    ASSERT_TRUE(openFromForm({}));
    screen->btnBackAction(*screen->btnBack);
    // The second press comes before the pop has finished, while the button can still be reached,
    // and must not post again.
    screen->btnBackAction(*screen->btnBack);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, "notificationCancel");
    EXPECT_EQ(posted[0].userInfo, (nlohmann::json{{"message", "Liveness Process Canceled"}}));
    finishTransition();
    EXPECT_EQ(form->navigationController()->topViewController(), form);
    // A face and a full countdown after the cancel: the screen has ended and must post neither a
    // result nor a second cancel.
    oneFace();
    advance(3.0);
    EXPECT_EQ(posted.size(), 1u);
}

// --- the ending

TEST_F(LivenessScreenTest, BackCancelsOnceAndNothingFollowsIt) {
    ASSERT_TRUE(open());
    oneFace();
    advance(1.0);
    // From here the detector keeps its reports until release(), so the next frame is still being
    // judged when the user leaves.
    faces->setHolding(true);
    frame(200);  // a report still in the detector when the user goes back
    screen->btnBackAction(*screen->btnBack);
    screen->btnBackAction(*screen->btnBack);
    EXPECT_FALSE(camera->isRunning());
    EXPECT_FALSE(Peer::timerRunning(*screen));
    finishTransition();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "cancel");
    EXPECT_EQ(fired[0].message, "Liveness Process Canceled");
    EXPECT_TRUE(fired[0].data.empty());

    // The held frame now reports one face. Had the ended screen acted on it, a new countdown would
    // have shown 3, whereas the counter must keep the 2 it had when Back was pressed.
    faces->setReport(ScriptedFaceDetector::faces(1));
    faces->release();
    runUntilIdle();
    advance(5.0);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(counter(), "2");  // nothing touched the screen after its ending
}

// The host hears of the ending only once the screen has gone: neither callback may fire while
// the dismissal's transition still runs.
TEST_F(LivenessScreenTest, CompleteAndCancelFireOnlyWhenTheDismissalHasEnded) {
    for (const bool pass : {true, false}) {
        SCOPED_TRACE(pass ? "pass" : "back");
        fired.clear();
        ASSERT_TRUE(open());
        if (pass) {
            oneFace();
            advance(3.0);
        } else {
            screen->btnBackAction(*screen->btnBack);
        }
        // Lets the work already queued run first, so the dismissal has begun before its duration
        // is measured out below.
        runUntilIdle();
        // Stops at nine tenths of the transition, where the screen is still presented and nothing
        // may have fired; the remaining tenth must bring the callback.
        advance(platform::ui::ViewController::TRANSITION_DURATION * 0.9);
        EXPECT_TRUE(fired.empty());
        EXPECT_NE(root->presentedViewController(), nullptr);
        advance(platform::ui::ViewController::TRANSITION_DURATION * 0.1);
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired[0].callback, pass ? "complete" : "cancel");
        EXPECT_FALSE(fired[0].screenStillPresented);
    }
}

TEST_F(LivenessScreenTest, AGatePassThenBackEndsOnce) {
    ASSERT_TRUE(open());
    oneFace();
    advance(3.0);
    // Back is pressed after the gate has passed but before the dismissal ends. The first ending
    // wins, so the host gets complete and no cancel.
    screen->btnBackAction(*screen->btnBack);
    finishTransition();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "complete");
}

TEST_F(LivenessScreenTest, TheScreenMayGoWhileReportsAndFramesAreInFlight) {
    ASSERT_TRUE(open());
    // The held report still carries a completion for this screen. That must not keep the screen
    // alive, nor touch it once it has gone.
    faces->setHolding(true);
    frame(200);
    std::weak_ptr<LivenessViewController> weak = screen;
    screen->btnBackAction(*screen->btnBack);
    finishTransition();
    // Gives up the fixture's own reference; otherwise the weak pointer could not expire, whatever
    // the screen's other owners did.
    screen.reset();
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
    // The report is delivered after the screen has been destroyed, so its completion has to notice
    // that and do nothing.
    faces->release();
    runUntilIdle();
    advance(3.0);
    // The single callback is that of the Back press; the late report and the three seconds added
    // none.
    EXPECT_EQ(fired.size(), 1u);
}

}  // namespace
}  // namespace velmora
