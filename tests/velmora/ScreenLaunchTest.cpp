/*
 * Starts requests through VLMR and checks which screen each product opens, what data the screen
 * receives and which window's root controller presents it. Typically a test shows a root
 * controller, builds a request, starts it, takes the navigation controller that the root presents
 * and casts its top controller to the expected class. Product 00 leads to the liveness screen, 01
 * and 06 to the card screen, and 02 to the form. The three callbacks write their names to fired,
 * which stays empty when a screen merely opens.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RequestSupport.h"
#include "module/controller/IdRecognizeViewController.h"
#include "module/controller/IdValidationViewController.h"
#include "module/controller/LivenessViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/UiTestSupport.h"
#include "platform/vision/ScriptedTextRecognizer.h"
#include "velmora/VLMR.h"

namespace velmora {
namespace {

using nlohmann::json;
using platform::ui::Application;
using platform::ui::NavigationController;
using platform::ui::ViewController;
using platform::ui::Window;

class ScreenLaunchTest : public testing::UiSandbox {
protected:
    void SetUp() override {
        UiSandbox::SetUp();
        // The factory is static, so it would carry over into later tests if TearDown did not clear
        // it. Each call makes a new recognizer.
        IdRecognizeViewController::setTextRecognizerFactory(
            [] { return std::make_shared<platform::vision::ScriptedTextRecognizer>(); });
        vlmr = std::make_shared<VLMR>();
    }
    void TearDown() override {
        IdRecognizeViewController::setTextRecognizerFactory(nullptr);
        UiSandbox::TearDown();
    }

    static std::shared_ptr<VLMRRequest> request(std::optional<std::string> product,
                                                std::optional<std::string> level) {
        return testing::requestFor(std::move(product), std::move(level), "trx-7");
    }

    VLMRResponseCallback record(const std::string& name) {
        // Copies the name but captures this, so the callback may run long after record returns,
        // though not after the fixture is gone.
        return [this, name](const std::shared_ptr<VLMRResponse>&) { fired.push_back(name); };
    }

    // Runs the queued work, so a presentation has begun when this returns. Its animation is still
    // under way, and a test has to advance the clock to finish it.
    void start(const std::shared_ptr<VLMRRequest>& r) {
        vlmr->start(r, record("complete"), record("interrupt"), record("cancel"));
        runUntilIdle();
    }

    // The navigation controller that `root` presents, or none.
    static std::shared_ptr<NavigationController> presentedBy(const std::shared_ptr<ViewController>& root) {
        // The cast also gives null when the root presents something other than a navigation
        // controller, so a non-null result proves both facts.
        return std::dynamic_pointer_cast<NavigationController>(root->presentedViewController());
    }

    std::shared_ptr<VLMR> vlmr;
    std::vector<std::string> fired;
};

// One row of the launch table. An empty optional leaves that request field absent, and dataCore is
// the complete object expected on the screen, so an extra key fails as surely as a missing one.
struct LaunchCase {
    std::string product;
    std::optional<std::string> level;
    std::optional<std::string> gatewayUrl;
    json dataCore;
};

TEST_F(ScreenLaunchTest, EachProductOpensItsScreenWithItsPropertiesInAFullScreenNavigationController) {
    // The gateway address reaches the screen data for product 00 only: rows for 01, 06 and 02 also
    // set it, yet expect just trxId and product. The two 06 rows, one with level 99999 and one
    // with none, show that this product opens its screen whatever the level.
    const std::vector<LaunchCase> cases = {
        {"00",
         "62000",
         "https://gw.example/v",
         {{"trxId", "trx-7"}, {"product", "00"}, {"gatewayUrl", "https://gw.example/v"}}},
        {"00", "62001", std::nullopt, {{"trxId", "trx-7"}, {"product", "00"}}},
        {"01", "62012", "https://gw.example/v", {{"trxId", "trx-7"}, {"product", "01"}}},
        {"01", "62010", std::nullopt, {{"trxId", "trx-7"}, {"product", "01"}}},
        {"06", "99999", std::nullopt, {{"trxId", "trx-7"}, {"product", "06"}}},
        {"06", std::nullopt, "https://gw.example/v", {{"trxId", "trx-7"}, {"product", "06"}}},
        {"02", "62020", "https://gw.example/v", {{"trxId", "trx-7"}, {"product", "02"}}},
    };
    for (const auto& c : cases) {
        // Names the row in any failure message, for example "06 at (none)", since all rows share
        // the same assertions.
        SCOPED_TRACE(c.product + " at " + c.level.value_or("(none)"));
        // Each row starts from a reset UI, so a window or presentation from the previous row
        // cannot affect it.
        resetUi();
        auto root = std::make_shared<ViewController>();
        showInWindow(root);
        auto r = request(c.product, c.level);
        r->vlmrConfig->gatewayUrl = c.gatewayUrl;
        start(r);

        auto navigation = presentedBy(root);
        // A failed ASSERT leaves the whole test function, so the remaining rows are not run. It is
        // needed here because the pointer is used right below.
        ASSERT_NE(navigation, nullptr);
        EXPECT_EQ(navigation->modalPresentationStyle(), platform::ui::ModalPresentationStyle::FullScreen);
        ASSERT_EQ(navigation->viewControllers().size(), 1u);
        const auto screen = navigation->topViewController();
        EXPECT_TRUE(navigation->isBeingPresented());  // animated
        // Advancing by exactly one transition length is enough to take the navigation controller
        // from being presented to shown, and its screen to Appeared.
        advance(ViewController::TRANSITION_DURATION);
        EXPECT_FALSE(navigation->isBeingPresented());
        EXPECT_EQ(screen->appearance(), ViewController::Appearance::Appeared);

        if (c.product == "00") {
            auto liveness = std::dynamic_pointer_cast<LivenessViewController>(screen);
            ASSERT_NE(liveness, nullptr);
            // Reads the optional without a check, so every row for product 00 must give a level.
            EXPECT_EQ(liveness->serviceLevel, *c.level);
            EXPECT_EQ(liveness->dataCore, c.dataCore);
            EXPECT_FALSE(liveness->isTrueIdValidation);
            EXPECT_TRUE(liveness->DataMasterId.empty());
            EXPECT_TRUE(liveness->cancel && liveness->complete);
        } else if (c.product == "02") {
            auto form = std::dynamic_pointer_cast<IdValidationViewController>(screen);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->dataCore, c.dataCore);
            EXPECT_TRUE(form->cancel && form->complete);
        } else {
            auto card = std::dynamic_pointer_cast<IdRecognizeViewController>(screen);
            ASSERT_NE(card, nullptr);
            // Also guards the level check below: the 06 row without a level never has its optional
            // read, while rows for 01 must give one.
            const bool realId = c.product == "06";
            EXPECT_EQ(card->realIdTrue, realId);
            // Real-ID mode leaves the screen's own empty level, whatever the request held.
            EXPECT_EQ(card->serviceLevel, realId ? "" : *c.level);
            EXPECT_EQ(card->dataCore, c.dataCore);
            EXPECT_TRUE(card->cancel && card->complete);
        }
        EXPECT_TRUE(fired.empty());
    }
}

TEST_F(ScreenLaunchTest, ScreenDataLeavesOutWhatTheRequestLacks) {
    auto root = std::make_shared<ViewController>();
    showInWindow(root);
    auto r = request("00", "62000");
    // The request helper fills in a trxId every time, so it is cleared afterwards to get a request
    // without one.
    r->vlmrConfig->trxId = std::nullopt;
    start(r);
    auto navigation = presentedBy(root);
    ASSERT_NE(navigation, nullptr);
    auto liveness = std::dynamic_pointer_cast<LivenessViewController>(navigation->topViewController());
    ASSERT_NE(liveness, nullptr);
    // The key has to be missing altogether; a null trxId would make the objects differ. The extra
    // parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ(liveness->dataCore, (json{{"product", "00"}}));
}

TEST_F(ScreenLaunchTest, TheFormGetsOnlyTheIdentityFieldsTheRequestHolds) {
    auto root = std::make_shared<ViewController>();
    showInWindow(root);
    auto r = request("02", "62020");
    r->vlmrID->nik = "3171012345678901";
    r->vlmrID->name = "SITI RAHAYU";
    // An empty text counts as held, so the form receives the address as "". The birth date and
    // birthplace are never set and must not appear as keys.
    r->vlmrID->address = "";
    r->vlmrID->faceCaptureImage = "selfie.jpg";
    start(r);
    auto navigation = presentedBy(root);
    ASSERT_NE(navigation, nullptr);
    auto form = std::dynamic_pointer_cast<IdValidationViewController>(navigation->topViewController());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->DataMaster,
              (json{{"nik", "3171012345678901"}, {"name", "SITI RAHAYU"}, {"address", ""}}));
    // Looks for the key under which the identity's getParams puts the face image, to show that the
    // image set above does not reach the form.
    EXPECT_FALSE(form->DataMaster.contains("selfieImage"));
}

TEST_F(ScreenLaunchTest, TheRootControllerOfTheLastWindowPresents) {
    auto first = std::make_shared<ViewController>();
    showInWindow(first);
    auto last = std::make_shared<ViewController>();
    auto window = std::make_shared<Window>();
    window->setRootViewController(last);
    // Added after the window that holds first, which makes this one the last.
    Application::shared().addWindow(window);
    runUntilIdle();

    start(request("01", "62011"));
    EXPECT_EQ(first->presentedViewController(), nullptr);
    EXPECT_NE(presentedBy(last), nullptr);
}

TEST_F(ScreenLaunchTest, WithoutAWindowOrARootControllerNothingIsPresentedOrReported) {
    // No window exists yet for these two starts; the two further down find a window that has no
    // root controller. Together the four starts cover all four products.
    start(request("01", "62011"));
    start(request("06", std::nullopt));

    auto bare = std::make_shared<Window>();
    Application::shared().addWindow(bare);
    runUntilIdle();
    start(request("00", "62000"));
    start(request("02", "62020"));

    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(consoleLines().empty());
    // Gives delayed work a second of test time to run, so a late callback would be caught as well
    // as an immediate one.
    advance(1.0);
    EXPECT_TRUE(fired.empty());
}

}  // namespace
}  // namespace velmora
