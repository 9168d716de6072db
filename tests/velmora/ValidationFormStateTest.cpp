/*
 * Checks what an IdValidationViewController holds before anything is shown, whether the storyboard
 * or a plain constructor made it, and what the scene adds on top: connected outlets, button
 * targets and the GoLiveness segue. The first two tests put nothing on a window. The last one
 * does, because the segue pushes onto the form's navigation controller and the new screen appears
 * only once the transition time has been advanced.
 */
#include <gtest/gtest.h>

#include <any>

#include "module/controller/IdValidationViewController.h"
#include "module/controller/LivenessViewController.h"
#include "module/controller/VelmoraStoryboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/UiTestSupport.h"

namespace velmora {
namespace {

using platform::ui::ControlEvent;
using platform::ui::NavigationController;
using platform::ui::ViewController;

using ValidationFormStateTest = testing::UiSandbox;

TEST_F(ValidationFormStateTest, BothWaysOfMakingTheFormGiveTheSameFirstStateAndOwnObjects) {
    auto fromScene = VelmoraStoryboard::storyboard()->instantiate<IdValidationViewController>("IdValidation");
    ASSERT_NE(fromScene, nullptr);  // every outlet connected
    auto byHand = std::make_shared<IdValidationViewController>();
    // Both forms run through the same checks, so a default that only the scene or only the
    // constructor supplied would fail for the other form.
    for (const auto& form : {fromScene, byHand}) {
        EXPECT_TRUE(form->DataMaster.empty());
        EXPECT_TRUE(form->checkStart.empty());
        EXPECT_TRUE(form->dataCore.empty());
        EXPECT_FALSE(form->cancel || form->complete);
        ASSERT_NE(form->response, nullptr);
        EXPECT_FALSE(form->response->status || form->response->message);
        EXPECT_TRUE(form->response->data.empty());
        EXPECT_TRUE(form->tarnLoading && form->core && form->clientConfig && form->configManager);
        // The form answers its text fields as their delegate.
        EXPECT_NE(std::dynamic_pointer_cast<platform::ui::TextFieldDelegate>(form), nullptr);
    }
    // The outlet list exists without a scene, but each entry is unconnected, so a form made by
    // hand has no field or button to reach.
    for (const auto* outlet : byHand->outlets()) EXPECT_FALSE(outlet->isConnected()) << outlet->name();
    // The pointers differ down to the configManager inside tarnLoading and clientConfig, so
    // replacing a helper's contents in one form does not reach the other through them.
    EXPECT_NE(fromScene->tarnLoading, byHand->tarnLoading);
    EXPECT_NE(fromScene->core, byHand->core);
    EXPECT_NE(fromScene->clientConfig, byHand->clientConfig);
    EXPECT_NE(fromScene->configManager, byHand->configManager);
    EXPECT_NE(fromScene->response, byHand->response);
    EXPECT_NE(fromScene->tarnLoading->configManager, byHand->tarnLoading->configManager);
    EXPECT_NE(fromScene->clientConfig->configManager, byHand->clientConfig->configManager);
}

TEST_F(ValidationFormStateTest, TheSceneConnectsFifteenOutletsAndWiresTheThreeActions) {
    auto form = VelmoraStoryboard::storyboard()->instantiate<IdValidationViewController>("IdValidation");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->outlets().size(), 15u);
    // One target each: a second registration for the same event would run the action twice for one
    // tap.
    EXPECT_EQ(form->btntakePicture->targetCount(ControlEvent::TouchUpInside), 1u);
    EXPECT_EQ(form->btnStart->targetCount(ControlEvent::TouchUpInside), 1u);
    EXPECT_EQ(form->navigationItem()->leftBarButtonItems(),
              platform::ui::NavigationItem::Items{form->btnBack.get()});
    EXPECT_TRUE(form->btnBack->hasAction());
    EXPECT_TRUE(form->txtAddress->isDescendant(*form->view()));
}

TEST_F(ValidationFormStateTest, GoLivenessPushesALivenessScreenOnTheFormsNavigationController) {
    auto form = VelmoraStoryboard::storyboard()->instantiate<IdValidationViewController>("IdValidation");
    ASSERT_NE(form, nullptr);
    auto navigation = NavigationController::withRootViewController(form);
    showInWindow(navigation);

    // The stack already counts two screens before any time has passed, while the Appeared state is
    // checked only after a full transition. The null presented controller shows a push, not a
    // modal presentation.
    form->performSegue("GoLiveness", std::any(form));
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<LivenessViewController>(navigation->topViewController()), nullptr);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(navigation->topViewController()->appearance(), ViewController::Appearance::Appeared);
    // The machine has no front camera: the liveness screen's set-up says so, and nothing else does.
    EXPECT_EQ(consoleLines(), std::vector<std::string>{"Error: no video devices available"});
}

}  // namespace
}  // namespace velmora
