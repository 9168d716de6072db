/*
 * Drives a navigation controller through pushes and pops and checks its stack, its bar and the
 * order of the appearance callbacks. TracingController writes its callbacks into a shared log,
 * prefixed with its letter, so one list shows how the events of several controllers interleave. An
 * animated change alters the stack and bar at once, but the closing callbacks and the release of a
 * popped controller wait until the clock has been advanced by TRANSITION_DURATION. The later tests
 * cover bar appearance and navigation items.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/NavigationController.h"

namespace {

using namespace platform::ui;
using velmora::testing::EventLog;
using velmora::testing::makeLog;
using velmora::testing::TracingController;

// Puts a navigation controller with the traced root "F" into a window, so that transitions run
// with their callbacks.
class NavigationTest : public velmora::testing::UiSandbox {
protected:
    void SetUp() override {
        // The base set-up comes first, because the rest already creates controllers and a window.
        UiSandbox::SetUp();
        log = makeLog();
        first = std::make_shared<TracingController>("F", log);
        nav = NavigationController::withRootViewController(first);
        window = showInWindow(nav);
        // Showing the window makes the root load and appear; clearing the log leaves just the
        // events a test causes itself.
        log->clear();
    }
    EventLog log;
    std::shared_ptr<TracingController> first;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<Window> window;
};

TEST_F(NavigationTest, PushAndPopRunTheirTransitionsInPlatformOrder) {
    auto second = std::make_shared<TracingController>("S", log);
    second->navigationItem()->setTitle("Scan Face");
    nav->pushViewController(second, true);
    EXPECT_EQ(nav->topViewController(), second);
    EXPECT_EQ(second->navigationController(), nav);
    ASSERT_EQ(nav->navigationBar()->items().size(), 2u);
    EXPECT_EQ(nav->navigationBar()->topItem(), second->navigationItem());
    EXPECT_EQ(nav->navigationBar()->backItem(), first->navigationItem());
    // The incoming view loads before the outgoing one is told it will disappear. No "did"
    // appearance event is logged until time moves on.
    EXPECT_EQ(*log, (std::vector<std::string>{"S.didLoad", "F.willDisappear", "S.willAppear", "S.willLayout",
                                              "S.didLayout"}));
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(*log, (std::vector<std::string>{"S.didLoad", "F.willDisappear", "S.willAppear", "S.willLayout",
                                              "S.didLayout", "F.didDisappear", "S.didAppear"}));
    // Once covered, the first view is taken out of the hierarchy, though its controller stays on
    // the stack.
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(second->view()->window(), window);

    log->clear();
    auto popped = nav->popViewController(true);
    EXPECT_EQ(popped, second);
    EXPECT_EQ(nav->viewControllers(), std::vector<std::shared_ptr<ViewController>>{first});
    EXPECT_EQ(nav->navigationBar()->topItem(), first->navigationItem());
    EXPECT_EQ(second->navigationController(), nav);  // until the transition ends
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(second->navigationController(), nullptr);
    EXPECT_EQ(second->view()->window(), nullptr);
    // No "F.didLoad" here: the root kept its loaded view while covered, and is merely laid out
    // again.
    EXPECT_EQ(*log, (std::vector<std::string>{"S.willDisappear", "F.willAppear", "F.willLayout", "F.didLayout",
                                              "S.didDisappear", "F.didAppear"}));
}

TEST_F(NavigationTest, TheRootStaysAndAControllerCannotBePushedTwice) {
    // Popping with just the root on the stack returns null and leaves the root in place.
    EXPECT_EQ(nav->popViewController(true), nullptr);
    auto second = std::make_shared<ViewController>();
    nav->pushViewController(second, false);
    // The repeated push is refused with one console line, so the stack holds root and second, not
    // three entries.
    nav->pushViewController(second, false);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(consoleLines().size(), 1u);
    runUntilIdle();
}

TEST_F(NavigationTest, ANewTransitionEndsTheRunningOne) {
    auto second = std::make_shared<TracingController>("S", log);
    auto third = std::make_shared<TracingController>("T", log);
    nav->pushViewController(second, true);
    // No time passes between the pushes, so the second push itself has to finish the first
    // transition.
    nav->pushViewController(third, true);
    // The first push ended before the second began.
    const std::vector<std::string> expectedStart{"S.didLoad",     "F.willDisappear", "S.willAppear", "S.willLayout",
                                                 "S.didLayout",   "F.didDisappear",  "S.didAppear",  "T.didLoad",
                                                 "S.willDisappear", "T.willAppear",  "T.willLayout", "T.didLayout"};
    // S gets didAppear before its willDisappear, so its callbacks stay paired even though its
    // animation was cut short.
    EXPECT_EQ(*log, expectedStart);
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(log->back(), "T.didAppear");
    auto popped = nav->popToRootViewController(false);
    // The popped controllers come back in stack order, lowest first, without the root.
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{second, third}));
    // The parent links and the last callback are checked after the pending work has run, since
    // even a change without animation may leave work for a later turn.
    runUntilIdle();
    EXPECT_EQ(nav->topViewController(), first);
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_EQ(third->parent(), nullptr);
    EXPECT_EQ(log->back(), "F.didAppear");
}

TEST_F(NavigationTest, OffScreenChangesOnlyRebuildTheStack) {
    // A separate log, because this navigation controller is not put into a window and the
    // fixture's log belongs to the one that is.
    auto log2 = makeLog();
    auto root = std::make_shared<TracingController>("R", log2);
    auto offscreen = NavigationController::withRootViewController(root);
    auto next = std::make_shared<TracingController>("N", log2);
    offscreen->pushViewController(next, true);
    EXPECT_EQ(offscreen->viewControllers().size(), 2u);
    // Not even didLoad is logged, so pushing off screen doesn't load the views, although animation
    // was asked for.
    EXPECT_TRUE(log2->empty());
    EXPECT_EQ(offscreen->popViewController(true), next);
    runUntilIdle();
    EXPECT_TRUE(log2->empty());
    // The popped controller is released without any time being advanced, as there is no transition
    // to wait for.
    EXPECT_EQ(next->parent(), nullptr);
}

TEST_F(NavigationTest, NewBarsTakeTheSharedAppearance) {
    const platform::graphics::Color accent{0x25 / 255.0, 0x96 / 255.0, 0xbe / 255.0, 1};
    // Created ahead of the appearance change, to show that a bar takes the shared values when it
    // is made: this one still has the default tint afterwards.
    auto before = std::make_shared<NavigationBar>();
    NavigationBar::appearance().setTintColor(accent);
    NavigationBar::appearance().setTitleTextAttributes(TextAttributes{accent, std::nullopt});
    auto after = NavigationController::withRootViewController(std::make_shared<ViewController>());
    EXPECT_EQ(after->navigationBar()->tintColor(), accent);
    EXPECT_EQ(after->navigationBar()->titleTextAttributes().foregroundColor, accent);
    EXPECT_EQ(before->tintColor(), View::defaultTintColor());
    EXPECT_TRUE(after->navigationBar()->isTranslucent());

    // A bar's own values replace the attributes whole.
    after->navigationBar()->setTitleTextAttributes(TextAttributes{platform::graphics::Color::white(), std::nullopt});
    after->navigationBar()->setBarTintColor(platform::graphics::Color::black());
    EXPECT_EQ(after->navigationBar()->titleTextAttributes().foregroundColor, platform::graphics::Color::white());
    EXPECT_EQ(after->navigationBar()->barTintColor(), platform::graphics::Color::black());
}

TEST_F(NavigationTest, NavigationItemsKeepBarButtonsAndTheBackItem) {
    auto item = first->navigationItem();
    auto back = std::make_shared<BarButtonItem>(std::optional<std::string>(""), BarButtonItemStyle::Plain);
    item->setBackBarButtonItem(back);
    auto flash = std::make_shared<BarButtonItem>();
    item->setRightBarButtonItems({flash});
    // A title set on the controller is passed on to its navigation item, which is the same object
    // the bar shows on top.
    first->setTitle("Take Id Picture");
    EXPECT_EQ(item->title(), "Take Id Picture");
    EXPECT_EQ(nav->navigationBar()->topItem()->backBarButtonItem(), back);
    // The single-button getter reads from the list set above, so the two forms share their
    // storage.
    EXPECT_EQ(item->rightBarButtonItem(), flash);
    // Null clears the left side and leaves an empty list, not a list holding a null button.
    item->setLeftBarButtonItem(nullptr);
    EXPECT_TRUE(item->leftBarButtonItems().empty());
}

}  // namespace
