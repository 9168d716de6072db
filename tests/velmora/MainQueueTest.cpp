#include "velmora/MainQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "support/Sandbox.h"

namespace velmora::testing {
namespace {

// The host drives the main queue on the real clock, as a program's main thread does.
class MainQueueTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        mainLoop().setClock(platform::dispatch::SystemClock::shared());
    }
};

TEST_F(MainQueueTest, StopFromACallbackEndsRunAfterTheWorkInHand) {
    std::vector<int> ran;
    mainLoop().async([&] {
        ran.push_back(1);
        MainQueue::stop();
        mainLoop().async([&] { ran.push_back(2); });
    });
    MainQueue::run();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    // The stop was used up: a later stop is needed to end the next run.
    bool second = false;
    mainLoop().async([&] {
        second = true;
        MainQueue::stop();
    });
    MainQueue::run();
    EXPECT_TRUE(second);
}

TEST_F(MainQueueTest, StopFromAnotherThreadEndsRun) {
    std::thread other([] { MainQueue::stop(); });
    MainQueue::run();
    other.join();
}

TEST_F(MainQueueTest, RunUntilAnswersWhetherTheConditionCameTrue) {
    bool done = false;
    mainLoop().async([&] { done = true; });
    EXPECT_TRUE(MainQueue::runUntil([&] { return done; }, 60));
    EXPECT_FALSE(MainQueue::runUntil([] { return false; }, 0));
}

}  // namespace
}  // namespace velmora::testing
