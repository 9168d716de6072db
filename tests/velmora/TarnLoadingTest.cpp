#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/utils/TarnLoading.h"
#include "common/utils/UIColorExtension.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Sandbox.h"
#include "velmora/ConfigManager.h"

namespace {

using nlohmann::json;
using platform::graphics::Color;
using platform::ui::AlertActionStyle;
using platform::ui::AlertController;
using platform::ui::AlertControllerStyle;
using platform::ui::Application;
using platform::ui::ViewController;
using velmora::colorWithHexString;
using velmora::TarnLoading;

// A screen on show in the application's window, from which alerts are presented.
class TarnLoadingTest : public velmora::testing::Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 390, 844));
        screen = std::make_shared<ViewController>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        Application::shared().setPresentationObserver(
            [this](ViewController& presented) { presentedEnded.push_back(&presented); });
        runUntilIdle();
    }
    void TearDown() override {
        Application::shared().reset();
        window.reset();
        screen.reset();
        Sandbox::TearDown();
    }

    std::shared_ptr<AlertController> shownAlert() const {
        return std::dynamic_pointer_cast<AlertController>(screen->presentedViewController());
    }
    // Shows one alert through a new object and lets its presentation run its course.
    std::shared_ptr<AlertController> show(const std::string& title = "",
                                          const std::string& message = "Try again") {
        TarnLoading().showAlertMessage(screen, title, message);
        advance(ViewController::TRANSITION_DURATION);
        return shownAlert();
    }

    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<ViewController> screen;
    std::vector<ViewController*> presentedEnded;
};

TEST_F(TarnLoadingTest, BuiltInLookShowsTheTextsAndOneOkButtonPresentedAnimated) {
    TarnLoading loading;
    loading.showAlertMessage(screen, "", "Foto KTP tidak valid");
    auto alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), std::optional<std::string>(""));
    EXPECT_EQ(alert->message(), std::optional<std::string>("Foto KTP tidak valid"));
    EXPECT_EQ(alert->preferredStyle(), AlertControllerStyle::Alert);
    ASSERT_EQ(alert->actions().size(), 1u);
    const auto& ok = alert->actions().front();
    EXPECT_EQ(ok->title(), std::optional<std::string>("ok"));
    EXPECT_EQ(ok->style(), AlertActionStyle::Default);
    EXPECT_TRUE(static_cast<bool>(ok->handler()));
    EXPECT_FALSE(ok->titleTextColor().has_value());
    EXPECT_FALSE(alert->view()->ownTintColor().has_value());

    // Animated: the presentation ends after the transition, not on the next turn.
    runUntilIdle();
    EXPECT_TRUE(presentedEnded.empty());
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(presentedEnded, std::vector<ViewController*>{alert.get()});

    // Its button only closes it.
    EXPECT_TRUE(alert->tapAction("ok"));
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(TarnLoadingTest, HostLookThemesEachElementThatHasAUsableColourText) {
    struct Case {
        const char* name;
        json general;
        std::optional<Color> button;
        std::optional<Color> tint;
    };
    const Color first = colorWithHexString("#ff8800");
    const Color second = colorWithHexString("#112233");
    const std::vector<Case> cases = {
        {"both",
         {{"color", {{"error_popup_button_text_color", "#ff8800"}, {"error_popup_text_color", "#112233"}}}},
         first,
         second},
        {"button only", {{"color", {{"error_popup_button_text_color", "#ff8800"}}}}, first, std::nullopt},
        {"tint only", {{"color", {{"error_popup_text_color", "#112233"}}}}, std::nullopt, second},
        {"button not text",
         {{"color", {{"error_popup_button_text_color", 16746496}, {"error_popup_text_color", "#112233"}}}},
         std::nullopt,
         second},
        {"tint not text",
         {{"color",
           {{"error_popup_button_text_color", "#ff8800"}, {"error_popup_text_color", json::array()}}}},
         first,
         std::nullopt},
        {"no digits",
         {{"color", {{"error_popup_button_text_color", "white"}, {"error_popup_text_color", "#112233"}}}},
         Color::black(),
         second},
        {"image table only", {{"image", {{"title_bar_back", "back"}}}}, std::nullopt, std::nullopt},
        {"colour table not a dictionary", {{"color", "#ff8800"}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velmora::ConfigManager().saveClientGeneral(c.general);
        auto alert = show();
        ASSERT_NE(alert, nullptr);
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions().front()->title(), std::optional<std::string>("ok"));
        EXPECT_EQ(alert->actions().front()->titleTextColor(), c.button);
        EXPECT_EQ(alert->view()->ownTintColor(), c.tint);
        ASSERT_TRUE(alert->tapAction("ok"));
        advance(ViewController::TRANSITION_DURATION);
        ASSERT_EQ(screen->presentedViewController(), nullptr);
    }
}

TEST_F(TarnLoadingTest, EveryAlertReadsTheStoreAnew) {
    TarnLoading loading;
    velmora::ConfigManager store;
    store.saveClientGeneral({{"color", {{"error_popup_text_color", "#112233"}}}});
    loading.showAlertMessage(screen, "Warning", "one");
    advance(ViewController::TRANSITION_DURATION);
    auto first = shownAlert();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->view()->ownTintColor(), colorWithHexString("#112233"));
    ASSERT_TRUE(first->tapAction("ok"));
    advance(ViewController::TRANSITION_DURATION);

    store.saveClientGeneral(json::object());
    loading.showAlertMessage(screen, "Warning", "two");
    advance(ViewController::TRANSITION_DURATION);
    auto second = shownAlert();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->message(), std::optional<std::string>("two"));
    EXPECT_FALSE(second->view()->ownTintColor().has_value());
}

TEST_F(TarnLoadingTest, WithoutAScreenNothingIsShown) {
    TarnLoading().showAlertMessage(nullptr, "Warning", "nothing");
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_TRUE(presentedEnded.empty());
}

}  // namespace
