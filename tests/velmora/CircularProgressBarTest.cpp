/*
 * Pins down how the ring view draws itself and animates. The view holds two shape layers, a track
 * and an arc above it, which get their paths from the frame, line width and colours in force at
 * the first layout or in awakeFromNib(). Later layouts leave the drawing alone, while
 * setLineWidth() and setProgress() act on the layers directly. The tests force a layout with
 * layOut(), build the expected paths with track() and arc(), and move running animations on with
 * advance().
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

#include "common/utils/CircularProgressBar.h"
#include "common/utils/UIColorExtension.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Sandbox.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::BezierPath;
using platform::ui::LineCap;
using velmora::CircularProgressBar;
using velmora::colorWithHexString;

constexpr double pi = std::numbers::pi;

class CircularProgressBarTest : public velmora::testing::Sandbox {
protected:
    // The default sides are odd and unequal, so a swapped side or a rounded centre would show up:
    // the centre is (128.5, 127.5) and the radius 102.5.
    static std::shared_ptr<CircularProgressBar> ring(const Rect& frame = Rect(0, 0, 257, 255)) {
        return std::make_shared<CircularProgressBar>(frame);
    }
    // One layout pass of the ring's layer, as the platform runs it.
    static void layOut(CircularProgressBar& bar) {
        // layoutIfNeeded() passes over a layer that is not marked, so without this line a second
        // call of the helper would test nothing.
        bar.layer()->setNeedsLayout();
        bar.layer()->layoutIfNeeded();
    }
    static BezierPath track(Point center, double radius) {
        return BezierPath::arc(center, radius, -60.0, 2 * pi, true);
    }
    // From -pi / 2 to 3 * pi / 2 is exactly one turn, so the stroke end equals the share of the
    // circle that is drawn.
    static BezierPath arc(Point center, double radius) {
        return BezierPath::arc(center, radius, -pi / 2, 3 * pi / 2, true);
    }
};

TEST_F(CircularProgressBarTest, DefaultsBeforeAnyLayoutDrawNothing) {
    auto bar = ring();
    EXPECT_EQ(bar->lineWidth(), 50);
    EXPECT_EQ(bar->wholeCircleAnimationDuration(), 2.0);
    EXPECT_EQ(bar->lineBackgroundColor(), colorWithHexString("#d3d3d1"));
    EXPECT_EQ(bar->lineColor(), colorWithHexString("#2596be"));
    EXPECT_EQ(bar->lineFinishColor(), (Color{0, 1, 0, 1}));
    // Both layers exist from construction, but they are attached and given a path only when the
    // ring is drawn.
    EXPECT_TRUE(bar->layer()->sublayers().empty());
    EXPECT_FALSE(bar->foregroundLayer()->path().has_value());
    EXPECT_FALSE(bar->backgroundLayer()->path().has_value());
}

TEST_F(CircularProgressBarTest, FirstLayoutBuildsTrackThenArcFromTheGeometryOfThatMoment) {
    auto bar = ring();
    layOut(*bar);

    const auto& sublayers = bar->layer()->sublayers();
    // Sublayers are painted in order, so the track has to come first or it would cover the arc.
    ASSERT_EQ(sublayers.size(), 2u);
    EXPECT_EQ(sublayers[0], bar->backgroundLayer());
    EXPECT_EQ(sublayers[1], bar->foregroundLayer());

    // 257 by 255: the shorter side decides, (255 - 50) / 2; the centre is the middle of the view.
    const Point center{128.5, 127.5};
    const auto& background = *bar->backgroundLayer();
    EXPECT_EQ(background.path(), track(center, 102.5));
    EXPECT_EQ(background.strokeColor(), colorWithHexString("#d3d3d1"));
    // The drawn width is 0.3 of the nominal one: 50 * 0.3 = 15. The radius, in contrast, is worked
    // out from the full 50.
    EXPECT_DOUBLE_EQ(background.lineWidth(), 15.0);
    EXPECT_EQ(background.fillColor(), Color::clear());
    EXPECT_EQ(background.lineCap(), LineCap::Butt);

    const auto& foreground = *bar->foregroundLayer();
    EXPECT_EQ(foreground.path(), arc(center, 102.5));
    EXPECT_EQ(foreground.strokeColor(), colorWithHexString("#2596be"));
    EXPECT_DOUBLE_EQ(foreground.lineWidth(), 15.0);
    EXPECT_EQ(foreground.fillColor(), Color::clear());
    EXPECT_EQ(foreground.lineCap(), LineCap::Round);
    EXPECT_EQ(foreground.strokeEnd(), 0.0);
}

TEST_F(CircularProgressBarTest, RadiusTakesTheShorterSideOfTheFrameLessTheNominalWidth) {
    struct Case {
        Rect frame;
        double radius;
        Point center;
    };
    // The radius is (shorter side - 50) / 2 and the centre is half the size, with the frame's
    // origin left out: 80 by 300 at (10, 20) gives (80 - 50) / 2 = 15 around (40, 150).
    const std::vector<Case> cases = {
        {Rect(0, 0, 100, 100), 25, {50, 50}},
        {Rect(10, 20, 80, 300), 15, {40, 150}},
        {Rect(0, 0, 257, 255), 102.5, {128.5, 127.5}},
        // Narrower than the nominal width: the radius goes negative and is kept as it is.
        {Rect(0, 0, 30, 40), -10, {15, 20}},
    };
    for (const auto& c : cases) {
        auto bar = ring(c.frame);
        layOut(*bar);
        EXPECT_EQ(bar->backgroundLayer()->path(), track(c.center, c.radius)) << c.frame.size.width;
        EXPECT_EQ(bar->foregroundLayer()->path(), arc(c.center, c.radius)) << c.frame.size.width;
    }
}

TEST_F(CircularProgressBarTest, DrawsOnceLaterSizesColoursAndProgressBeforeTheLayoutDoNotShow) {
    auto bar = ring();
    // A colour set before the first layout is used by it. The colours set further down are stored
    // and can be read back, but the layers took theirs when they were drawn.
    bar->setLineColor(colorWithHexString("#ff0000"));
    bar->setProgress(0.8, false);
    layOut(*bar);
    EXPECT_EQ(bar->foregroundLayer()->strokeColor(), colorWithHexString("#ff0000"));
    // Drawing the arc starts it empty again.
    EXPECT_EQ(bar->foregroundLayer()->strokeEnd(), 0.0);

    bar->setLineColor(colorWithHexString("#00ff00"));
    bar->setLineBackgroundColor(colorWithHexString("#0000ff"));
    bar->setLineFinishColor(colorWithHexString("#123456"));
    // Drawing again would give radius (500 - 50) / 2 = 225 around (250, 250); the unchanged path
    // below proves that this layout did not draw.
    bar->setFrame(Rect(0, 0, 500, 500));
    layOut(*bar);
    EXPECT_EQ(bar->lineFinishColor(), colorWithHexString("#123456"));
    EXPECT_EQ(bar->foregroundLayer()->strokeColor(), colorWithHexString("#ff0000"));
    EXPECT_EQ(bar->backgroundLayer()->strokeColor(), colorWithHexString("#d3d3d1"));
    EXPECT_EQ(bar->foregroundLayer()->path(), arc({128.5, 127.5}, 102.5));
    EXPECT_EQ(bar->layer()->sublayers().size(), 2u);
}

TEST_F(CircularProgressBarTest, LineWidthChangeResetsBothLinesButNotTheRadius) {
    auto bar = ring();
    layOut(*bar);
    bar->setLineWidth(20);
    // The new width reaches the drawn layers without another layout, as 20 * 0.3 = 6. The radius
    // keeps the value from the layout; a fresh drawing would have made it (255 - 20) / 2 = 117.5.
    EXPECT_DOUBLE_EQ(bar->foregroundLayer()->lineWidth(), 6.0);
    EXPECT_DOUBLE_EQ(bar->backgroundLayer()->lineWidth(), 6.0);
    EXPECT_EQ(bar->foregroundLayer()->path(), arc({128.5, 127.5}, 102.5));

    // Before the first layout the width set then is the one the layers are drawn with.
    auto early = ring(Rect(0, 0, 100, 100));
    early->setLineWidth(20);
    layOut(*early);
    EXPECT_DOUBLE_EQ(early->foregroundLayer()->lineWidth(), 6.0);
    // Here the width was set in time for the radius as well: (100 - 20) / 2 = 40.
    EXPECT_EQ(early->foregroundLayer()->path(), arc({50, 50}, 40));
}

TEST_F(CircularProgressBarTest, AwakeFromNibDrawsAtOnceAndTheFirstLayoutDrawsAgain) {
    auto bar = ring(Rect(0, 0, 100, 100));
    // This drawing does not use up the one that belongs to the first layout, so the new frame
    // below still counts: radius (100 - 50) / 2 = 25 now, (200 - 50) / 2 = 75 after the layout.
    bar->awakeFromNib();
    EXPECT_EQ(bar->foregroundLayer()->path(), arc({50, 50}, 25));
    bar->setFrame(Rect(0, 0, 200, 200));
    layOut(*bar);
    EXPECT_EQ(bar->foregroundLayer()->path(), arc({100, 100}, 75));
    // Drawing twice must not stack a second pair of layers on the view.
    EXPECT_EQ(bar->layer()->sublayers().size(), 2u);
}

TEST_F(CircularProgressBarTest, ProgressSetsTheStrokeEndAndRecordsTheAnimationWithoutWaitingForIt) {
    struct Case {
        double to;
        bool animated;
        double duration;
    };
    // The duration is the target times the 2.0 seconds of a whole circle, so 0.5 takes 1.0 and 1.5
    // takes 3.0. Targets outside 0 to 1 are not clamped, and -0.5 even gives a duration of -1.0.
    // The 0 in the last row is not compared, because the loop moves on before it gets there.
    const std::vector<Case> cases = {
        {0.5, true, 1.0}, {0.0, true, 0.0},   {1.0, true, 2.0},
        {1.5, true, 3.0}, {-0.5, true, -1.0}, {0.7, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        auto bar = ring();
        layOut(*bar);
        std::vector<bool> told;
        bar->setProgress(c.to, c.animated, [&told](bool finished) { told.push_back(finished); });
        // The loop is not run and no time passes between the call and this check, so the handler
        // must have been called inside setProgress(), and exactly once.
        EXPECT_EQ(told, std::vector<bool>{true});
        EXPECT_EQ(bar->foregroundLayer()->strokeEnd(), c.to);

        const auto animation = bar->foregroundLayer()->animation("foregroundAnimation");
        if (!c.animated) {
            EXPECT_EQ(animation, nullptr);
            EXPECT_TRUE(bar->foregroundLayer()->animationKeys().empty());
            continue;
        }
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->keyPath(), "strokeEnd");
        // The start value is an integer while the end value is a double. std::get throws on the
        // wrong alternative, so the type is asserted first.
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(animation->fromValue()));
        EXPECT_EQ(std::get<std::int64_t>(animation->fromValue()), 3);
        ASSERT_TRUE(std::holds_alternative<double>(animation->toValue()));
        EXPECT_EQ(std::get<double>(animation->toValue()), c.to);
        EXPECT_DOUBLE_EQ(animation->duration(), c.duration);
        EXPECT_FALSE(animation->timingFunctionName().has_value());
        // Nothing of the animation outlasts it, so the final look depends on the stroke end having
        // been set on the layer itself.
        EXPECT_EQ(animation->fillMode(), platform::ui::FillMode::Removed);
        EXPECT_TRUE(animation->isRemovedOnCompletion());
        EXPECT_TRUE(bar->backgroundLayer()->animationKeys().empty());
    }
}

TEST_F(CircularProgressBarTest, ALaterAnimationTakesTheKeyAndARunningOneEndsOnTheClock) {
    auto bar = ring();
    layOut(*bar);
    bar->setProgress(1.0, true, nullptr);
    bar->setProgress(0.25, true, nullptr);
    // Both animations use the same key, so the second replaces the first instead of running beside
    // it.
    EXPECT_EQ(bar->foregroundLayer()->animationKeys(), std::vector<std::string>{"foregroundAnimation"});
    EXPECT_EQ(std::get<double>(bar->foregroundLayer()->animation("foregroundAnimation")->toValue()), 0.25);
    // The second animation lasts 0.25 * 2.0 = 0.5 seconds, although it follows a progress of 1.0:
    // the distance travelled does not count. It is still there at 0.49 and gone at 0.51.
    advance(0.49);
    EXPECT_NE(bar->foregroundLayer()->animation("foregroundAnimation"), nullptr);
    advance(0.02);
    EXPECT_EQ(bar->foregroundLayer()->animation("foregroundAnimation"), nullptr);
    EXPECT_EQ(bar->foregroundLayer()->strokeEnd(), 0.25);
}

TEST_F(CircularProgressBarTest, ARingInAWindowIsDrawnByTheWindowsLayoutPass) {
    auto window = std::make_shared<platform::ui::Window>(Rect(0, 0, 390, 844));
    auto root = std::make_shared<platform::ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    runUntilIdle();

    auto bar = ring();
    bar->setCenter({200, 300});
    root->view()->addSubview(bar);
    // Marking the view is enough here; the window's own pass inside runUntilIdle() does what
    // layOut() does in the other tests.
    bar->setNeedsLayout();
    runUntilIdle();
    // Drawn in the ring's own coordinates, wherever it stands.
    EXPECT_EQ(bar->foregroundLayer()->path(), arc({128.5, 127.5}, 102.5));
    // The application object is shared by the whole process, so the window is dropped before the
    // next test starts.
    platform::ui::Application::shared().reset();
}

}  // namespace
