/*
 * Checks the application delegate's launch and orientation answers, then runs the program's entry
 * function on the test's main loop. The orientation lock and the shared application are
 * process-wide, so the fixture puts both back after each test. The entry tests queue their work
 * before calling the entry, because that call does not return until termination is requested.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "AppDelegate.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/Sandbox.h"

namespace {

using platform::ui::Application;
using platform::ui::InterfaceOrientationMask;
using velmora::AppDelegate;

class AppDelegateTest : public velmora::testing::Sandbox {
protected:
    void TearDown() override {
        // The lock is static and would otherwise carry AllButUpsideDown from one test into the
        // next, where Portrait is expected.
        AppDelegate::orientationLock = InterfaceOrientationMask::Portrait;
        Application::shared().reset();
        Sandbox::TearDown();
    }
};

TEST_F(AppDelegateTest, ANewDelegateHasNoWindowAndAllowsPortraitOnlyForAnyWindow) {
    AppDelegate delegate;
    EXPECT_EQ(delegate.window, nullptr);
    auto window = std::make_shared<platform::ui::Window>();
    for (const auto& asked : {std::shared_ptr<platform::ui::Window>(), window}) {
        EXPECT_EQ(delegate.supportedInterfaceOrientationsFor(Application::shared(), asked),
                  InterfaceOrientationMask::Portrait);
    }
    // Pins the raw mask value too: Portrait is 2, so renumbering the enum fails here although the
    // comparisons above would still pass.
    EXPECT_EQ(static_cast<unsigned>(AppDelegate::orientationLock.load()), 2u);
}

TEST_F(AppDelegateTest, TheAnswerFollowsTheClassWideOrientationLock) {
    AppDelegate first;
    AppDelegate second;
    AppDelegate::orientationLock = InterfaceOrientationMask::AllButUpsideDown;
    EXPECT_EQ(first.supportedInterfaceOrientationsFor(Application::shared(), nullptr),
              InterfaceOrientationMask::AllButUpsideDown);
    // first.window is null here; a second delegate gives the same answer because the lock belongs
    // to the class, not to an instance.
    EXPECT_EQ(second.supportedInterfaceOrientationsFor(Application::shared(), first.window),
              InterfaceOrientationMask::AllButUpsideDown);
}

TEST_F(AppDelegateTest, FinishingTheLaunchAnswersTrueWithOrWithoutOptionsAndChangesNothing) {
    AppDelegate delegate;
    EXPECT_TRUE(delegate.didFinishLaunchingWithOptions(Application::shared(), std::nullopt));
    EXPECT_TRUE(delegate.didFinishLaunchingWithOptions(Application::shared(),
                                                       nlohmann::json{{"url", "velmora://x"}}));
    EXPECT_EQ(delegate.window, nullptr);
    EXPECT_EQ(AppDelegate::orientationLock.load(), InterfaceOrientationMask::Portrait);
    EXPECT_TRUE(Application::shared().windows().empty());
    EXPECT_EQ(mainLoop().runUntilIdle(), 0u);
}

TEST_F(AppDelegateTest, TheEntryRunsTheMainQueueUntilTheApplicationIsAskedToTerminate) {
    std::vector<int> ran;
    mainLoop().async([&ran] { ran.push_back(1); });
    mainLoop().async([&ran] {
        ran.push_back(2);
        Application::shared().requestTermination();
    });
    char name[] = "velmora";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(velmora::applicationMain(1, argv), 0);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(AppDelegateTest, TheEntryWaitsForWorkFromOtherThreadsAndEndsWhenAnotherThreadAsks) {
    // On the system clock the loop blocks between tasks; another thread's post and the
    // termination request each wake it.
    mainLoop().setClock(platform::dispatch::SystemClock::shared());
    platform::dispatch::SerialQueue worker("test.worker");
    bool posted = false;
    // The work hops from the worker to the main loop and back, so the termination request comes
    // from another thread while the main loop is inside applicationMain.
    worker.async([this, &posted, &worker] {
        mainLoop().async([&posted, &worker] {
            posted = true;
            worker.async([] { Application::shared().requestTermination(); });
        });
    });
    char name[] = "velmora";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(velmora::applicationMain(1, argv), 0);
    EXPECT_TRUE(posted);
    // Waits for the worker's last block to finish, since the loop may end while requestTermination
    // is still returning on that thread.
    worker.sync([] {});
}

}  // namespace
