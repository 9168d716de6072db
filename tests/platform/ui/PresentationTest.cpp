/*
 * Covers modal presentation: who presents whom, when callbacks and completions run, which requests
 * are refused, and how alerts and memory warnings behave. The traced root "A" sits in a window and
 * the tests present controllers over it, with the controllers and some completions writing to one
 * log so that their relative order can be compared. A presentation or dismissal starts at once but
 * ends later, after TRANSITION_DURATION when animated or on a later turn when not. Until that end
 * the presenting and presented links stay in place.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"

namespace {

using namespace platform::ui;
using velmora::testing::EventLog;
using velmora::testing::makeLog;
using velmora::testing::TracingController;

// Shows the traced root in a window, without which presenting would be refused.
class PresentationTest : public velmora::testing::UiSandbox {
protected:
    void SetUp() override {
        UiSandbox::SetUp();
        log = makeLog();
        root = std::make_shared<TracingController>("A", log);
        window = showInWindow(root);
        // Drops the events of the root's own first appearance, so expected lists start with what
        // the test does.
        log->clear();
    }
    // Searches for a fragment, so a test doesn't depend on the full wording or on how many other
    // lines were written.
    bool hasLine(const std::string& part) const {
        for (const auto& l : consoleLines()) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }

    EventLog log;
    std::shared_ptr<TracingController> root;
    std::shared_ptr<Window> window;
};

TEST_F(PresentationTest, AnimatedFullScreenPresentationEndsAfterTheTransitionInPlatformOrder) {
    auto b = std::make_shared<TracingController>("B", log);
    // Full screen is what makes the presenter disappear; with the automatic style it would stay
    // and log nothing.
    b->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    root->present(b, true, [&] { log->push_back("completion"); });

    EXPECT_EQ(root->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), root);
    EXPECT_EQ(b->view()->window(), window);
    EXPECT_EQ(b->view()->frame(), window->bounds());
    // The new view is loaded, placed in the window and laid out inside the present call, before
    // any time passes.
    EXPECT_EQ(*log, (std::vector<std::string>{"B.didLoad", "A.willDisappear", "B.willAppear", "B.willLayout",
                                              "B.didLayout"}));
    // Stops just short of the end: still the five events from the start, so nothing finishes
    // early.
    advance(ViewController::TRANSITION_DURATION - 0.01);
    EXPECT_EQ(log->size(), 5u);
    advance(0.01);
    // The completion runs last, after both controllers have had their closing callbacks.
    EXPECT_EQ(*log, (std::vector<std::string>{"B.didLoad", "A.willDisappear", "B.willAppear", "B.willLayout",
                                              "B.didLayout", "A.didDisappear", "B.didAppear", "completion"}));

    log->clear();
    b->dismiss(true, [&] { log->push_back("dismissed"); });
    // The returning presenter isn't laid out again, unlike a controller uncovered by a navigation
    // pop.
    EXPECT_EQ(*log, (std::vector<std::string>{"B.willDisappear", "A.willAppear"}));
    EXPECT_EQ(root->presentedViewController(), b);  // until the transition ends
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(*log, (std::vector<std::string>{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear",
                                              "dismissed"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(b->presentingViewController(), nullptr);
    EXPECT_EQ(b->view()->window(), nullptr);
}

TEST_F(PresentationTest, PlainTransitionsEndOnTheNextTurnAndSheetsLeaveThePresenterOnScreen) {
    auto b = std::make_shared<TracingController>("B", log);  // automatic style: a sheet
    bool done = false;
    root->present(b, false, [&] { done = true; });
    // Even without animation the completion doesn't run inside present, so callers can't rely on
    // it having happened when the call returns.
    EXPECT_FALSE(done);
    runUntilIdle();
    EXPECT_TRUE(done);
    // No "A" events at all: a sheet doesn't hide its presenter, so the root stays in the Appeared
    // state throughout.
    EXPECT_EQ(*log, (std::vector<std::string>{"B.didLoad", "B.willAppear", "B.willLayout", "B.didLayout",
                                              "B.didAppear"}));
    done = false;
    // Dismissing is asked of the presenter here, and of the presented controller in the test
    // above; both end the same presentation.
    root->dismiss(false, [&] { done = true; });
    runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(root->appearance(), ViewController::Appearance::Appeared);
}

TEST_F(PresentationTest, ASecondPresentationIsRefusedWithOneConsoleLine) {
    auto first = std::make_shared<ViewController>();
    auto second = AlertController::make("t", "m");
    root->present(first, true);
    advance(ViewController::TRANSITION_DURATION);
    bool called = false;
    root->present(second, true, [&] { called = true; });
    // Well past a transition, so the completion of the refused call is dropped and not merely
    // late.
    advance(1);
    EXPECT_FALSE(called);
    // The refused controller is left without a presenter, which is why the same object can be
    // presented further down.
    EXPECT_EQ(second->presentingViewController(), nullptr);
    ASSERT_EQ(consoleLines().size(), 1u);
    EXPECT_NE(consoleLines()[0].find("which is already presenting"), std::string::npos);

    // Once the first is gone, the presenter presents again.
    root->dismiss(false);
    runUntilIdle();
    root->present(second, false, [&] { called = true; });
    runUntilIdle();
    EXPECT_TRUE(called);
}

TEST_F(PresentationTest, ControllersOutsideAWindowCannotPresent) {
    auto loose = std::make_shared<ViewController>();
    // With its view loaded, the controller lacks nothing but a window, so that must be the cause
    // of the refusal.
    loose->loadViewIfNeeded();
    bool called = false;
    loose->present(std::make_shared<ViewController>(), false, [&] { called = true; });
    runUntilIdle();
    EXPECT_FALSE(called);
    // As with the other refusal, the caller learns of it from the console, while the completion
    // stays uncalled.
    EXPECT_TRUE(hasLine("not in the window hierarchy"));
}

TEST_F(PresentationTest, AScreenInsideANavigationControllerDismissesTheWholeStack) {
    auto screen = std::make_shared<TracingController>("S", log);
    auto nav = NavigationController::withRootViewController(screen);
    nav->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    root->present(nav, true);
    EXPECT_EQ(screen->navigationController(), nav);
    // The link belongs to the navigation controller, but a controller inside it finds its
    // presenter by looking up through its parents.
    EXPECT_EQ(screen->presentingViewController(), root);
    advance(ViewController::TRANSITION_DURATION);
    // The order differs from presenting a plain controller: the content loads after
    // "A.willDisappear", not before it. The navigation controller isn't traced and so logs
    // nothing.
    EXPECT_EQ(*log, (std::vector<std::string>{"A.willDisappear", "S.didLoad", "S.willAppear", "S.willLayout",
                                              "S.didLayout", "A.didDisappear", "S.didAppear"}));

    // The screen presents an alert through its navigation controller.
    auto alert = AlertController::make("", "m");
    screen->present(alert, true);
    // The request moves up to the navigation controller, which becomes the actual presenter, yet
    // the screen still reports the alert as presented.
    EXPECT_EQ(alert->presentingViewController(), nav);
    EXPECT_EQ(screen->presentedViewController(), alert);
    advance(ViewController::TRANSITION_DURATION);

    // The window's root dismisses what it presents: the navigation controller and the alert above it.
    log->clear();
    bool done = false;
    window->rootViewController()->dismiss(true, [&] { done = true; });
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_TRUE(done);
    EXPECT_EQ(screen->view()->window(), nullptr);
    EXPECT_EQ(alert->view()->window(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // One dismissal takes down both levels in a single transition, so the screen disappears once
    // and the root appears once.
    EXPECT_EQ(*log, (std::vector<std::string>{"S.willDisappear", "A.willAppear", "S.didDisappear", "A.didAppear"}));
}

TEST_F(PresentationTest, ADismissalAskedForDuringThePresentationWaitsForIt) {
    auto screen = std::make_shared<ViewController>();
    auto nav = NavigationController::withRootViewController(screen);
    std::vector<std::string> order;
    root->present(nav, true, [&] { order.push_back("presented"); });
    // Asked for while the presentation is still running, both dismissals are put off until it
    // ends.
    screen->dismiss(true, [&] { order.push_back("dismissed"); });
    screen->dismiss(true, [&] { order.push_back("dismissed twice"); });  // nothing left to dismiss by then
    advance(ViewController::TRANSITION_DURATION);
    // The first wait covers the presentation alone; the dismissal then starts and needs a full
    // transition of its own.
    EXPECT_EQ(order, std::vector<std::string>{"presented"});
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(order, (std::vector<std::string>{"presented", "dismissed"}));
    advance(1);
    // The second dismissal finds nothing presented by its turn, and its completion is dropped, not
    // run late.
    EXPECT_EQ(order, (std::vector<std::string>{"presented", "dismissed"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(PresentationTest, DismissingWhatIsNotPresentedDoesNothing) {
    bool called = false;
    root->dismiss(true, [&] { called = true; });
    advance(1);
    // A completion can't be used as a sign that nothing is presented, since it isn't called when
    // there was nothing to dismiss.
    EXPECT_FALSE(called);
}

TEST_F(PresentationTest, TheObserverSeesAlertsAndTappingAnActionDismissesThenRunsItsHandler) {
    std::vector<std::string> seen;
    // The observer plays the user: it sees the alert during presentation and taps its button
    // straight away.
    Application::shared().setPresentationObserver([&](ViewController& presented) {
        auto* alert = dynamic_cast<AlertController*>(&presented);
        // A failed ASSERT returns from the lambda alone, not from the test, but it does guard the
        // dereference below.
        ASSERT_NE(alert, nullptr);
        seen.push_back(alert->title().value_or("") + "|" + alert->message().value_or(""));
        // The observer gets a plain reference, and shared_from_this turns it into a share in
        // ownership. That requires the alert to be owned by a shared_ptr already.
        auto self = std::static_pointer_cast<AlertController>(alert->shared_from_this());
        EXPECT_TRUE(self->tapAction("ok"));
    });
    auto alert = AlertController::make("Warning", "Liveness Process Canceled");
    bool handled = false;
    alert->addAction(AlertAction::make("ok", AlertActionStyle::Default, [&](AlertAction& a) {
        handled = true;
        EXPECT_EQ(a.title(), "ok");
        EXPECT_EQ(root->presentedViewController(), nullptr);  // the alert has gone first
    }));
    root->present(alert, true);
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(seen, std::vector<std::string>{"Warning|Liveness Process Canceled"});
    // The tap was accepted, but its handler waits for the alert's dismissal, which takes another
    // transition.
    EXPECT_FALSE(handled);
    EXPECT_FALSE(alert->tapAction("ok"));  // already closing
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_TRUE(handled);
    EXPECT_EQ(root->appearance(), ViewController::Appearance::Appeared);  // an alert never hid it
}

TEST_F(PresentationTest, AlertsRecordTheirLookAndRefuseForeignOrDisabledActions) {
    auto alert = AlertController::make("", "msg", AlertControllerStyle::Alert);
    auto ok = AlertAction::make("ok", AlertActionStyle::Default);
    // The colour can be set by key, as one would with key-value coding. An unknown key returns
    // false and writes a console line.
    EXPECT_TRUE(ok->setValue({1, 0, 0, 1}, "titleTextColor"));
    EXPECT_EQ(ok->titleTextColor(), (platform::graphics::Color{1, 0, 0, 1}));
    EXPECT_FALSE(ok->setValue({1, 0, 0, 1}, "textColor"));
    EXPECT_EQ(consoleLines().size(), 1u);
    alert->addAction(ok);
    alert->view()->setTintColor(platform::graphics::Color{0, 1, 0, 1});
    EXPECT_EQ(alert->view()->tintColor(), (platform::graphics::Color{0, 1, 0, 1}));
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->preferredStyle(), AlertControllerStyle::Alert);

    EXPECT_FALSE(alert->tapAction(ok));  // not presented
    root->present(alert, false);
    runUntilIdle();
    // Actions are matched by identity: a new action with the same title and style isn't one of the
    // alert's own.
    EXPECT_FALSE(alert->tapAction(AlertAction::make("ok", AlertActionStyle::Default)));
    // The presented alert refuses its own action while disabled and accepts it once enabled again,
    // which shows that the flag is read at the time of the tap.
    ok->setEnabled(false);
    EXPECT_FALSE(alert->tapAction(ok));
    ok->setEnabled(true);
    EXPECT_TRUE(alert->tapAction(ok));
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(PresentationTest, MemoryWarningsReachEveryControllerOnScreen) {
    auto screen = std::make_shared<TracingController>("S", log);
    auto nav = NavigationController::withRootViewController(screen);
    root->present(nav, false);
    runUntilIdle();
    log->clear();
    Application::shared().simulateMemoryWarning();
    // The warning goes from the root outwards to what it presents, and through the navigation
    // controller to the screen inside it.
    EXPECT_EQ(*log, (std::vector<std::string>{"A.memoryWarning", "S.memoryWarning"}));
}

}  // namespace
