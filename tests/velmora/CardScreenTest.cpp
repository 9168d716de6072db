#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/controller/IdRecognizeViewController.h"
#include "module/controller/VelmoraStoryboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/UiTestSupport.h"
#include "platform/vision/ScriptedTextRecognizer.h"
#include "velmora/VLMR.h"

namespace velmora {

struct IdRecognizeViewControllerTestPeer {
    static bool hasTimer(const IdRecognizeViewController& screen) { return screen.timer != nullptr; }
    static std::int64_t remainingTime(const IdRecognizeViewController& screen) {
        return screen.remainingTime;
    }
};

namespace {

using platform::ui::NavigationController;
using platform::ui::ViewController;

struct Fired {
    std::string callback;
    std::shared_ptr<VLMRResponse> response;
    std::optional<std::string> message;  // as seen when it fired
    bool screenStillPresented;
};

class CardScreenTest : public testing::UiSandbox {
protected:
    void SetUp() override {
        UiSandbox::SetUp();
        IdRecognizeViewController::setTextRecognizerFactory(
            [] { return std::make_shared<platform::vision::ScriptedTextRecognizer>(); });
        root = std::make_shared<ViewController>();
        showInWindow(root);
        vlmr = std::make_shared<VLMR>();
    }
    void TearDown() override {
        IdRecognizeViewController::setTextRecognizerFactory(nullptr);
        UiSandbox::TearDown();
    }

    VLMRResponseCallback record(const std::string& name) {
        return [this, name](const std::shared_ptr<VLMRResponse>& response) {
            fired.push_back({name, response, response->message, root->presentedViewController() != nullptr});
        };
    }

    // Starts a card verification and returns its screen, on show.
    std::shared_ptr<IdRecognizeViewController> open(const std::string& product, const std::string& level) {
        auto request = std::make_shared<VLMRRequest>();
        request->vlmrConfig->trxId = "trx-9";
        request->vlmrConfig->product = product;
        request->vlmrConfig->serviceLevel = level;
        vlmr->start(request, record("complete"), record("interrupt"), record("cancel"));
        runUntilIdle();
        advance(ViewController::TRANSITION_DURATION);
        auto navigation = std::dynamic_pointer_cast<NavigationController>(root->presentedViewController());
        if (!navigation) return nullptr;
        return std::dynamic_pointer_cast<IdRecognizeViewController>(navigation->topViewController());
    }

    // A tap on the screen's back button, as the navigation bar delivers it.
    static void tapBack(IdRecognizeViewController& screen) {
        ASSERT_EQ(screen.navigationItem()->leftBarButtonItem(), screen.btnBack.get());
        EXPECT_TRUE(screen.btnBack->sendAction());
    }

    std::shared_ptr<ViewController> root;
    std::shared_ptr<VLMR> vlmr;
    std::vector<Fired> fired;
};

void expectFirstState(const IdRecognizeViewController& screen) {
    EXPECT_FALSE(screen.session->isRunning());
    EXPECT_TRUE(screen.session->inputs().empty());
    EXPECT_NE(screen.photoOutput, nullptr);
    ASSERT_NE(screen.videoPreviewLayer, nullptr);
    EXPECT_EQ(screen.videoPreviewLayer->session(), nullptr);
    EXPECT_TRUE(screen.DataMaster.empty());
    EXPECT_TRUE(screen.dataCore.empty());
    EXPECT_NE(screen.tarnLoading, nullptr);
    EXPECT_NE(screen.core, nullptr);
    ASSERT_NE(screen.gateWayInput, nullptr);
    EXPECT_FALSE(screen.gateWayInput->nik.has_value());
    ASSERT_NE(screen.response, nullptr);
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
    EXPECT_NE(std::dynamic_pointer_cast<platform::vision::ScriptedTextRecognizer>(screen.textRecognizer),
              nullptr);
}

TEST_F(CardScreenTest, BothWaysOfMakingTheScreenGiveTheSameFirstStateAndOwnObjects) {
    auto fromScene = VelmoraStoryboard::storyboard()->instantiate<IdRecognizeViewController>("idRecognize");
    ASSERT_NE(fromScene, nullptr);  // every outlet connected
    auto byHand = std::make_shared<IdRecognizeViewController>();
    for (const auto& screen : {fromScene, byHand}) expectFirstState(*screen);
    for (const auto* outlet : byHand->outlets()) EXPECT_FALSE(outlet->isConnected()) << outlet->name();

    EXPECT_NE(fromScene->session, byHand->session);
    EXPECT_NE(fromScene->photoOutput, byHand->photoOutput);
    EXPECT_NE(fromScene->tarnLoading, byHand->tarnLoading);
    EXPECT_NE(fromScene->core, byHand->core);
    EXPECT_NE(fromScene->gateWayInput, byHand->gateWayInput);
    EXPECT_NE(fromScene->response, byHand->response);
    EXPECT_NE(fromScene->clientConfig, byHand->clientConfig);
    EXPECT_NE(fromScene->configManager, byHand->configManager);
    EXPECT_NE(fromScene->textRecognizer, byHand->textRecognizer);
}

TEST_F(CardScreenTest, TheSceneWiresTheThreeActions) {
    auto screen = VelmoraStoryboard::storyboard()->instantiate<IdRecognizeViewController>("idRecognize");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->outlets().size(), 14u);
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItems(),
              platform::ui::NavigationItem::Items{screen->btnBack.get()});
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItems(),
              platform::ui::NavigationItem::Items{screen->btnFlash.get()});
    EXPECT_TRUE(screen->btnBack->hasAction());
    EXPECT_TRUE(screen->btnFlash->hasAction());
    EXPECT_EQ(screen->btnTakePicture->targetCount(platform::ui::ControlEvent::TouchUpInside), 1u);
    // The views hang in the scene's tree once the view loads.
    EXPECT_EQ(screen->btnTakePicture->superview(), screen->viewBtn.get());
    EXPECT_TRUE(screen->viewCamera->isDescendant(*screen->view()));
}

struct BackCase {
    std::string product;
    std::string level;
    std::string message;
};

TEST_F(CardScreenTest, BackCancelsWithTheModesMessageOnceTheScreenHasGoneAndOnlyOnce) {
    const std::vector<BackCase> cases = {
        {"01", "62011", "ID Recognize Process Canceled"},
        {"06", "99999", "RealID Process Canceled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        fired.clear();
        auto screen = open(c.product, c.level);
        ASSERT_NE(screen, nullptr);

        tapBack(*screen);
        tapBack(*screen);  // a second tap while the screen is leaving
        runUntilIdle();
        EXPECT_TRUE(fired.empty());  // not before the dismissal has finished
        EXPECT_EQ(screen->response->message, std::nullopt);

        advance(ViewController::TRANSITION_DURATION);
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired[0].callback, "cancel");
        EXPECT_EQ(fired[0].message, c.message);
        EXPECT_FALSE(fired[0].screenStillPresented);
        EXPECT_EQ(fired[0].response, screen->response);
        EXPECT_FALSE(screen->response->status.has_value());
        EXPECT_TRUE(screen->response->data.empty());

        tapBack(*screen);  // and one after it has gone
        advance(1.0);
        EXPECT_EQ(fired.size(), 1u);
    }
}

TEST_F(CardScreenTest, TheScreenKeepsTheCallbacksItWasHandedAndGoesAwayAfterItsEnd) {
    auto screen = open("01", "62010");
    ASSERT_NE(screen, nullptr);
    std::vector<std::string> later;
    auto request = std::make_shared<VLMRRequest>();
    request->vlmrConfig->product = "01";
    request->vlmrConfig->serviceLevel = "nope";
    auto note = [&later](const std::shared_ptr<VLMRResponse>&) { later.push_back("later"); };
    vlmr->start(request, note, note, note);  // refused, and its callbacks replace the entry object's
    runUntilIdle();
    ASSERT_EQ(later.size(), 1u);

    std::weak_ptr<IdRecognizeViewController> weak = screen;
    tapBack(*screen);
    screen.reset();
    advance(ViewController::TRANSITION_DURATION);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "cancel");
    EXPECT_EQ(later.size(), 1u);
    EXPECT_TRUE(weak.expired());
}

TEST_F(CardScreenTest, BackWithoutACancelCallbackStillLeaves) {
    auto screen = open("01", "62012");
    ASSERT_NE(screen, nullptr);
    screen->cancel = nullptr;
    tapBack(*screen);
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(screen->response->message, "ID Recognize Process Canceled");
    EXPECT_TRUE(fired.empty());
}

}  // namespace
}  // namespace velmora
