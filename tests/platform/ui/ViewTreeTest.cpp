/*
 * Pins down how views, their layers and their window behave together: geometry, ownership,
 * inherited tint, layout passes and keyed animations. Layout is observed by counting or logging
 * callbacks, run either directly through layoutIfNeeded or by letting the run loop drain. The
 * animation test moves the sandbox's clock by hand, so its order of advance and runUntilIdle calls
 * decides which completions have been delivered at each check.
 */
#include <gtest/gtest.h>

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "UiTestSupport.h"

namespace {

using platform::graphics::AffineTransform;
using platform::graphics::Rect;
using platform::ui::BasicAnimation;
using platform::ui::FillMode;
using platform::ui::Layer;
using platform::ui::View;
using platform::ui::Window;

class ViewTreeTest : public velmora::testing::UiSandbox {};

// Leaves its subviews where they are and only counts, so a change in the count means that a pass
// really reached this view.
struct CountingView : View {
    using View::View;
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};

TEST_F(ViewTreeTest, FrameBoundsCenterAndTransformStayConsistent) {
    // The centre follows from the frame: x is 10 + 100 / 2 = 60, y is 20 + 50 / 2 = 45.
    auto v = std::make_shared<View>(Rect{10, 20, 100, 50});
    EXPECT_EQ(v->bounds(), (Rect{0, 0, 100, 50}));
    EXPECT_EQ(v->center().x, 60);
    EXPECT_EQ(v->center().y, 45);
    // Moving the centre keeps the size, so the origin becomes 0 - 50 and 0 - 25.
    v->setCenter({0, 0});
    EXPECT_EQ(v->frame(), (Rect{-50, -25, 100, 50}));
    // A quarter turn about the centre swaps the sides of the enclosing frame: 100 x 50 becomes 50
    // x 100, with its origin at (-25, -50). The bounds are in the view's own coordinates and stay
    // put. The frame is compared with a tolerance because the sine and cosine of M_PI / 2 are not
    // exact in floating point.
    v->setTransform(AffineTransform::rotation(M_PI / 2));
    const Rect f = v->frame();
    EXPECT_NEAR(f.origin.x, -25, 1e-9);
    EXPECT_NEAR(f.origin.y, -50, 1e-9);
    EXPECT_NEAR(f.size.width, 50, 1e-9);
    EXPECT_NEAR(f.size.height, 100, 1e-9);
    EXPECT_EQ(v->bounds(), (Rect{0, 0, 100, 50}));
}

TEST_F(ViewTreeTest, SubviewsOwnLayersAndSuperviewIsWeak) {
    auto parent = std::make_shared<View>(Rect{0, 0, 200, 200});
    auto a = std::make_shared<View>();
    auto b = std::make_shared<View>();
    parent->addSubview(a);
    parent->addSubview(b);
    auto extra = std::make_shared<Layer>();
    parent->layer()->addSublayer(extra);
    // Inserting a view that is already a subview moves it instead of adding it twice. The layers
    // go from a, b, extra to b, a, extra: the bare layer, which belongs to no view, keeps its
    // place behind them.
    parent->insertSubview(b, 0);
    ASSERT_EQ(parent->subviews().size(), 2u);
    EXPECT_EQ(parent->subviews()[0], b);
    const auto& subs = parent->layer()->sublayers();
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[0], b->layer());
    EXPECT_EQ(subs[1], a->layer());
    EXPECT_EQ(subs[2], extra);
    EXPECT_EQ(a->superview(), parent);
    EXPECT_EQ(a->layer()->superlayer(), parent->layer());

    // A view cannot become a subview of its own descendant.
    a->addSubview(parent);
    EXPECT_EQ(parent->superview(), nullptr);

    // Takes the view's layer out along with the view, leaving b's layer and the bare one.
    a->removeFromSuperview();
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(parent->layer()->sublayers().size(), 2u);

    // The test held the only strong reference to the parent, so it expires here unless a child or
    // a layer keeps it alive. b survives through the test's own pointer and must then report no
    // superview, not a dangling one.
    std::weak_ptr<View> weakParent = parent;
    parent.reset();
    EXPECT_TRUE(weakParent.expired());
    EXPECT_EQ(b->superview(), nullptr);
}

TEST_F(ViewTreeTest, TintIsInheritedUntilSet) {
    auto parent = std::make_shared<View>();
    auto child = std::make_shared<View>();
    parent->addSubview(child);
    EXPECT_EQ(child->tintColor(), View::defaultTintColor());
    parent->setTintColor(platform::graphics::Color{1, 0, 0, 1});
    EXPECT_EQ(child->tintColor(), (platform::graphics::Color{1, 0, 0, 1}));
    // A colour of the child's own wins over the parent's red, which is still set.
    child->setTintColor(platform::graphics::Color::white());
    EXPECT_EQ(child->tintColor(), platform::graphics::Color::white());
}

TEST_F(ViewTreeTest, LayoutPassRunsOnlyForMarkedViews) {
    auto root = std::make_shared<CountingView>(Rect{0, 0, 100, 100});
    auto child = std::make_shared<CountingView>(Rect{0, 0, 10, 10});
    root->addSubview(child);
    root->layoutIfNeeded();
    EXPECT_EQ(root->layouts, 1);
    EXPECT_EQ(child->layouts, 1);  // its first sizing marked it
    root->layoutIfNeeded();
    EXPECT_EQ(root->layouts, 1);
    // The new size marks the child but not the root. The pass starts at the root all the same and
    // must go down through an unmarked view to reach the child.
    child->setFrame({0, 0, 20, 20});
    root->layoutIfNeeded();
    EXPECT_EQ(root->layouts, 1);
    EXPECT_EQ(child->layouts, 2);
    child->setFrame({5, 5, 20, 20});  // a move alone needs no layout
    root->layoutIfNeeded();
    EXPECT_EQ(child->layouts, 2);
}

TEST_F(ViewTreeTest, WindowRunsTheLayoutPassOnTheMainQueue) {
    auto window = std::make_shared<Window>(Rect{0, 0, 390, 844});
    auto child = std::make_shared<CountingView>(Rect{0, 0, 10, 10});
    window->addSubview(child);
    runUntilIdle();
    EXPECT_EQ(child->layouts, 1);
    // Two marks before the queue runs are merged into one pass: the count stays at 1 until the
    // loop drains, then becomes 2, not 3.
    child->setNeedsLayout();
    child->setNeedsLayout();
    EXPECT_EQ(child->layouts, 1);
    runUntilIdle();
    EXPECT_EQ(child->layouts, 2);
}

TEST_F(ViewTreeTest, AnimationsAreKeptByKeyAndEndOnTheMainClock) {
    auto layer = std::make_shared<Layer>();
    std::vector<std::pair<std::string, bool>> ends;
    BasicAnimation a("strokeEnd");
    // The explicit type picks the variant's integer alternative, and the check below makes sure
    // that the layer has not turned it into a double.
    a.setFromValue(std::int64_t{3});
    a.setToValue(0.5);
    a.setDuration(1.0);
    a.setCompletion([&](bool finished) { ends.emplace_back("a", finished); });
    layer->addAnimation(a, "ring");
    ASSERT_NE(layer->animation("ring"), nullptr);
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(layer->animation("ring")->fromValue()));
    // Read from the animation the layer holds: the begin time is filled in on adding, and the test
    // has not advanced the clock yet.
    EXPECT_EQ(layer->animation("ring")->beginTime(), 1000.0);

    // A second animation under the key replaces the first, which is told it did not finish.
    advance(0.5);
    // The copy carries a's completion too, so b needs its own; otherwise its end would be logged
    // as "a".
    BasicAnimation b = a;
    b.setDuration(2.0);
    b.setFillMode(FillMode::Forwards);
    b.setRemovedOnCompletion(false);
    b.setCompletion([&](bool finished) { ends.emplace_back("b", finished); });
    layer->addAnimation(b, "ring");
    runUntilIdle();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], std::make_pair(std::string("a"), false));
    // b was added at 0.5 and lasts 2.0. After 1.9 it is still running; the further 0.1 completes
    // it.
    advance(1.9);
    EXPECT_EQ(ends.size(), 1u);
    advance(0.1);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1], std::make_pair(std::string("b"), true));
    // Kept on completion: still there, and removing it tells nobody.
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"ring"});
    // Its end has already been reported as finished, so a second report here would make three
    // entries.
    layer->removeAnimation("ring");
    runUntilIdle();
    EXPECT_EQ(ends.size(), 2u);
    EXPECT_EQ(layer->animation("ring"), nullptr);

    // A zero duration runs for the platform's default time.
    BasicAnimation c("opacity");
    // Left with its default removal setting, unlike b, this animation disappears from the layer
    // when it ends: present 0.01 before the default time is up, gone once it is.
    layer->addAnimation(c, "fade");
    advance(BasicAnimation::DEFAULT_DURATION - 0.01);
    EXPECT_NE(layer->animation("fade"), nullptr);
    advance(0.01);
    EXPECT_EQ(layer->animation("fade"), nullptr);
}

TEST_F(ViewTreeTest, SetSublayersToNoneRemovesEveryLayer) {
    auto layer = std::make_shared<Layer>();
    auto a = std::make_shared<Layer>();
    layer->addSublayer(a);
    layer->addSublayer(std::make_shared<Layer>());
    // The test still holds a, so it outlives its removal and can show that its link to the former
    // superlayer was cleared as well.
    layer->setSublayers({});
    EXPECT_TRUE(layer->sublayers().empty());
    EXPECT_EQ(a->superlayer(), nullptr);
}

TEST_F(ViewTreeTest, ColoursAreClampedToTheirRange) {
    auto v = std::make_shared<View>();
    v->setBackgroundColor(platform::graphics::Color{0, 0, 0, 2.7});
    EXPECT_EQ(v->backgroundColor(), platform::graphics::Color::black());
    // Each component is clamped by itself: -1 becomes 0, 2 becomes 1, and 0.5 is kept.
    v->setTintColor(platform::graphics::Color{-1, 2, 0.5, 1});
    EXPECT_EQ(v->tintColor(), (platform::graphics::Color{0, 1, 0.5, 1}));
}

TEST_F(ViewTreeTest, EveryLayoutPassOfAControllersViewRunsItsHooks) {
    auto log = velmora::testing::makeLog();
    auto controller = std::make_shared<velmora::testing::TracingController>("C", log);
    auto window = showInWindow(controller);
    // Showing the controller has already logged its loading and appearance; clearing leaves just
    // the events of the pass asked for next.
    log->clear();
    controller->view()->setNeedsLayout();
    runUntilIdle();
    EXPECT_EQ(*log, (std::vector<std::string>{"C.willLayout", "C.didLayout"}));
    runUntilIdle();
    EXPECT_EQ(log->size(), 2u);  // nothing marked, no pass
    window->setFrame({0, 0, 844, 390});
    // The view is given the window's new bounds explicitly. Both size changes end in a single pass
    // over the controller's view, adding one pair of hooks to the two entries already there.
    controller->view()->setFrame(window->bounds());
    runUntilIdle();
    EXPECT_EQ(log->size(), 4u);
}

}  // namespace
