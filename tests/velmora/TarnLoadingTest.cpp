/*
 * Drives TarnLoading in two settings. The alert tests run on a window with one screen: a test may
 * save host colours through ConfigManager, then asks for an alert, advances the clock past the
 * transition and inspects what the screen presents. The drawing tests need no window: they pass a
 * plain photo and unit-square boxes to visualization and probe single pixels of the result.
 * Simulated time moves only when a test advances it, so an alert's presentation or dismissal has
 * not ended until the transition duration has been played through.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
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
using platform::graphics::Image;
using platform::graphics::Rect;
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
        // Collects alerts whose presentation has ended, which lets a test tell an alert that is
        // merely attached to the screen from one whose animation is over.
        Application::shared().setPresentationObserver(
            [this](ViewController& presented) { presentedEnded.push_back(&presented); });
        runUntilIdle();
    }
    void TearDown() override {
        // The observer held by the shared application captures this fixture, so the application is
        // reset first, while the window, the screen and the list it writes to still exist.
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
        // The TarnLoading temporary is destroyed at the end of this statement, before the clock
        // moves. Tests that go on to tap the button therefore also show that the alert works
        // without the object that made it.
        TarnLoading().showAlertMessage(screen, title, message);
        advance(ViewController::TRANSITION_DURATION);
        return shownAlert();
    }

    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<ViewController> screen;
    // Raw pointers kept for identity checks. They own nothing, so a test must hold the alert
    // itself if it compares against this list.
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
    // The button carries a handler even though tapping it has no visible effect beyond the
    // dismissal checked below.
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

// The two colours are independent: a missing or non-text value leaves its own element unthemed and
// does not disturb the other. A text that gives no colour is still applied, as black: "white"
// yields a black button title, not the built-in look.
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
        // The colours reach the alert through the store alone. This ConfigManager is a temporary,
        // and the TarnLoading made in show() is handed nothing but the screen and the texts.
        velmora::ConfigManager().saveClientGeneral(c.general);
        auto alert = show();
        ASSERT_NE(alert, nullptr);
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions().front()->title(), std::optional<std::string>("ok"));
        EXPECT_EQ(alert->actions().front()->titleTextColor(), c.button);
        EXPECT_EQ(alert->view()->ownTintColor(), c.tint);
        // The alert has to be closed before the next case, because the same screen presents them
        // all and shownAlert() would otherwise find the old one.
        ASSERT_TRUE(alert->tapAction("ok"));
        advance(ViewController::TRANSITION_DURATION);
        ASSERT_EQ(screen->presentedViewController(), nullptr);
    }
}

// One TarnLoading object serves both alerts while the store changes between them. A colour cached
// in the object on first use would tint the second alert too.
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

    // An empty dictionary replaces the earlier one as a whole, so no colour remains for the second
    // alert to pick up.
    store.saveClientGeneral(json::object());
    loading.showAlertMessage(screen, "Warning", "two");
    advance(ViewController::TRANSITION_DURATION);
    auto second = shownAlert();
    ASSERT_NE(second, nullptr);
    // The first alert is still held here, so its address cannot have been reused and the
    // comparison really tells two objects apart.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->message(), std::optional<std::string>("two"));
    EXPECT_FALSE(second->view()->ownTintColor().has_value());
}

TEST_F(TarnLoadingTest, WithoutAScreenNothingIsShown) {
    TarnLoading().showAlertMessage(nullptr, "Warning", "nothing");
    // Time is advanced by a full transition so that a presentation started by mistake would have
    // ended and been recorded.
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_TRUE(presentedEnded.empty());
}

using Rgba = std::array<int, 4>;

// Rows follow one another from the top, four bytes a pixel. In a picture 100 wide, (20, 19) starts
// at byte (19 * 100 + 20) * 4 = 7680. There is no bounds check, so callers must stay inside the
// picture. The bytes are copied out, which allows the image to be a temporary.
Rgba pixelAt(const Image& image, int x, int y) {
    const std::uint8_t* p = image.data() + (static_cast<std::size_t>(y) * image.pixelWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// One step of difference per channel is allowed for rounding when colours are blended, since exact
// results can fall between two byte values.
bool near(const Rgba& a, const Rgba& b) {
    for (int c = 0; c < 4; ++c) {
        if (std::abs(a[c] - b[c]) > 1) return false;
    }
    return true;
}

// A photo of 100 x 80 points in one colour, at the given scale.
Image photo(double scale = 1.0) {
    // The size in points stays the same while the pixel count grows: scale 2 gives 200 x 160
    // pixels for the same 100 x 80 points.
    return Image::filled(static_cast<int>(100 * scale), static_cast<int>(80 * scale), 200, 100, 50, 255,
                         scale);
}

constexpr Rgba kPhoto{200, 100, 50, 255};
constexpr Rgba kGreened{140, 147, 35, 255};  // the photo under 30 % green
constexpr Rgba kBlack{0, 0, 0, 255};

TEST(TarnLoadingVisualizationTest, OutlinesAndTintsEachBoxWhereTheTransformPutsIt) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // (0.2, 0.25, 0.5, 0.5) goes to x 21..71 (x * 100 + 1) and y 20..60 (80 * (1 - y)).
        const Image marked = TarnLoading().visualization(photo(scale), {{Rect(0.2, 0.25, 0.5, 0.5)}});
        ASSERT_TRUE(marked.hasBitmap());
        EXPECT_EQ(marked.pixelWidth(), 100);
        EXPECT_EQ(marked.pixelHeight(), 80);
        // The result has one pixel per point whatever the scale of the input, which is why a
        // single probe table serves both turns of the loop.
        EXPECT_EQ(marked.scale(), 1.0);
        struct Probe {
            int x, y;
            Rgba expected;
        };
        // Across row 40 and down column 40: photo, the 2-point border centred on the edge, tint.
        const std::vector<Probe> probes = {
            {19, 40, kPhoto},   {20, 40, kBlack}, {21, 40, kBlack},   {22, 40, kGreened}, {45, 40, kGreened},
            {69, 40, kGreened}, {70, 40, kBlack}, {71, 40, kBlack},   {72, 40, kPhoto},   {40, 18, kPhoto},
            {40, 19, kBlack},   {40, 20, kBlack}, {40, 21, kGreened}, {40, 58, kGreened}, {40, 59, kBlack},
            {40, 60, kBlack},   {40, 61, kPhoto}, {0, 0, kPhoto},     {99, 79, kPhoto},
        };
        for (const Probe& p : probes) {
            EXPECT_TRUE(near(pixelAt(marked, p.x, p.y), p.expected)) << p.x << ", " << p.y;
        }
        // The corners are rounded: the outermost corner pixel is only partly black.
        const Rgba corner = pixelAt(marked, 20, 19);
        // A square corner would give red 0 here and an untouched pixel would give 200. The wide
        // range accepts any partial coverage and does not fix the exact corner radius.
        EXPECT_GT(corner[0], 10);
        EXPECT_LT(corner[0], 190);
    }
}

// The shift of one point applies to x alone. Vertically the box spans 0 to 80, so half of the top
// and of the bottom border is cut off, leaving one black row at each end.
TEST(TarnLoadingVisualizationTest, TheWholeUnitSquareLandsOnePointToTheRight) {
    const Image marked = TarnLoading().visualization(photo(), {{Rect(0, 0, 1, 1)}});
    ASSERT_TRUE(marked.hasBitmap());
    // The left border runs along x = 1, the right one along x = 101, off the picture.
    EXPECT_TRUE(near(pixelAt(marked, 0, 40), kBlack));
    EXPECT_TRUE(near(pixelAt(marked, 1, 40), kBlack));
    EXPECT_TRUE(near(pixelAt(marked, 2, 40), kGreened));
    EXPECT_TRUE(near(pixelAt(marked, 99, 40), kGreened));
    EXPECT_TRUE(near(pixelAt(marked, 50, 0), kBlack));
    EXPECT_TRUE(near(pixelAt(marked, 50, 1), kGreened));
    EXPECT_TRUE(near(pixelAt(marked, 50, 79), kBlack));
}

// The boxes cover x 11..61 and 31..81, y 32..72 and 16..56. Tinting the shared area box by box
// would take red from 200 to 140 and then to 98, far outside the tolerance.
TEST(TarnLoadingVisualizationTest, OverlappingBoxesAreTintedOnce) {
    const Image marked =
        TarnLoading().visualization(photo(), {{Rect(0.1, 0.1, 0.5, 0.5)}, {Rect(0.3, 0.3, 0.5, 0.5)}});
    // Inside both boxes and away from every border: (50, 40) is x 0.49, y 0.5.
    EXPECT_TRUE(near(pixelAt(marked, 50, 40), kGreened));
}

TEST(TarnLoadingVisualizationTest, WithoutObservationsThePhotoIsRedrawn) {
    // Neighbouring pixels all differ, so a flipped, shifted or smoothed redraw would change the
    // bytes. The largest index is 23, which keeps i * 10 at 230 or less, within a byte.
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 6 * 4; ++i)
        rgba.insert(rgba.end(), {std::uint8_t(i * 10), std::uint8_t(255 - i), 7, 255});
    const Image gradient(6, 4, rgba);
    const Image redrawn = TarnLoading().visualization(gradient, {});
    ASSERT_TRUE(redrawn.hasBitmap());
    // Opaque pixels must come through unchanged, so the comparison is exact and does not use
    // near().
    EXPECT_EQ(redrawn.pixels(), gradient.pixels());

    // A translucent photo is drawn over black into the opaque picture.
    const Image faint = Image::filled(2, 2, 255, 255, 255, 128);
    // White at alpha 128 over black gives 255 * 128 / 255 = 128 in each colour channel, and the
    // result is fully opaque.
    EXPECT_TRUE(near(pixelAt(TarnLoading().visualization(faint, {}), 1, 1), {128, 128, 128, 255}));

    // Nothing to draw into: the image comes back as it is.
    EXPECT_FALSE(TarnLoading().visualization(Image(), {{Rect(0, 0, 1, 1)}}).hasBitmap());
}

}  // namespace
