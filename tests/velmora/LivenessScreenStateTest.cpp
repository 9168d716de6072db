/*
 * Checks what the liveness screen holds before it is shown: its list of steps, its first values
 * and its outlets. Screens are made both from the storyboard and directly, since the two ways must
 * lead to the same start. Internal state is read through the test peer, and no test here presents
 * the screen or starts a camera.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LivenessScreenTestSupport.h"
#include "liveness/constant/SelfieContants.h"
#include "module/controller/LivenessViewController.h"
#include "module/controller/VelmoraStoryboard.h"
#include "platform/ui/UiTestSupport.h"

namespace velmora {
namespace {

using Peer = LivenessViewControllerTestPeer;

using LivenessScreenStateTest = testing::UiSandbox;

TEST_F(LivenessScreenStateTest, TheStepListHasTheFaceStepFirstAndSixEntries) {
    auto screen = std::make_shared<LivenessViewController>();
    // The order matters: step numbers start at 1, so step 1 is the face position and 2 to 6 are
    // the others.
    const std::vector<std::string> steps = {
        "Position Your Face in the Middle", "lookLeft", "lookRight", "lookUp", "lookDown", "smile"};
    EXPECT_EQ(Peer::detectionOptions(*screen), steps);
    EXPECT_EQ(Peer::detectionOptions(*screen).front(), SelfieContants::POSTITIONFACEINMIDDLE);

    // These constants are outside the step list, and their texts are pinned one by one. STAYSTILL
    // is in capitals here, unlike the "Stay Still" shown during the countdown.
    const std::vector<std::pair<std::string, std::string>> unused = {
        {SelfieContants::FACE_CENTER, "faceCenter"}, {SelfieContants::BLINK, "blink"},
        {SelfieContants::ORIGINAL, "original"},      {SelfieContants::ORIGINAL_FACE_ONLY, "originalFaceOnly"},
        {SelfieContants::FACE_ID_SP, "faceId"},      {SelfieContants::KEY_NAME, "name"},
        {SelfieContants::KEY_VALUE, "value"},        {SelfieContants::STAYSTILL, "STAY STILL"},
    };
    for (const auto& [member, text] : unused) EXPECT_EQ(member, text);
}

TEST_F(LivenessScreenStateTest, BothWaysOfMakingTheScreenGiveTheSameFirstStateAndOwnObjects) {
    auto fromScene = VelmoraStoryboard::storyboard()->instantiate<LivenessViewController>("Liveness1");
    ASSERT_NE(fromScene, nullptr);  // every outlet connected
    auto byHand = std::make_shared<LivenessViewController>();
    // Checking both in one loop catches a field that is set on just one of the two paths.
    for (const auto& screen : {fromScene, byHand}) {
        EXPECT_EQ(Peer::currentStep(*screen), 1);
        EXPECT_EQ(Peer::remainingTime(*screen), 0);
        EXPECT_FALSE(Peer::hasCompletedSteps(*screen));
        EXPECT_FALSE(Peer::hasTimer(*screen));
        EXPECT_FALSE(Peer::hasFrameSource(*screen));
        EXPECT_FALSE(Peer::hasFaceDetector(*screen));
        // The detector options are still the defaults; the set-up fills them in when the screen
        // opens.
        EXPECT_EQ(Peer::options(*screen), platform::vision::FaceDetectorOptions{});
        EXPECT_EQ(Peer::detectionOptions(*screen).size(), 6u);
        EXPECT_EQ(screen->progress, nullptr);
        EXPECT_EQ(screen->serviceLevel, "");
        EXPECT_FALSE(screen->isTrueIdValidation);
        EXPECT_TRUE(screen->dataCore.empty());
        EXPECT_TRUE(screen->DataMasterId.empty());
        EXPECT_TRUE(screen->checkStart().empty());
        EXPECT_FALSE(screen->fileImg().has_value());
        EXPECT_FALSE(screen->imgAntiSpofing().has_value());
        EXPECT_FALSE(screen->cancel || screen->complete);
        EXPECT_TRUE(screen->response->data.empty());
        EXPECT_FALSE(screen->response->message.has_value());
        EXPECT_EQ(screen->ANTI_SPOOF_ERROR_MESSAGE, "");
        EXPECT_EQ(screen->BRIGHTNESS_ERROR_MESSAGE, "");
        EXPECT_FALSE(screen->vlmrConfigSet->product.has_value());
    }
    // Objects shared between two screens would let the answer or settings of one check leak into
    // the next.
    EXPECT_NE(fromScene->response, byHand->response);
    EXPECT_NE(fromScene->core, byHand->core);
    EXPECT_NE(fromScene->configManager, byHand->configManager);
    EXPECT_NE(fromScene->tarnLoading, byHand->tarnLoading);
    EXPECT_NE(fromScene->clientConfig, byHand->clientConfig);
    EXPECT_NE(fromScene->vlmrConfigSet, byHand->vlmrConfigSet);
}

TEST_F(LivenessScreenStateTest, TheSceneConnectsFourOutletsAndTheBackAction) {
    auto screen = VelmoraStoryboard::storyboard()->instantiate<LivenessViewController>("Liveness1");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->outlets().size(), 4u);
    // Compares the whole list, so an additional bar button fails as well.
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItems(),
              platform::ui::NavigationItem::Items{screen->btnBack.get()});
    // Without a connected action the back button would show but could not cancel.
    EXPECT_TRUE(screen->btnBack->hasAction());
    EXPECT_TRUE(screen->stepIndicator->isDescendant(*screen->view()));
}

}  // namespace
}  // namespace velmora
