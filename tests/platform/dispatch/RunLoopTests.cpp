/*
 * Exercises a task loop in two settings. The fixture tests drive the main loop on a manual clock,
 * so due times can be compared exactly and nothing waits. The later tests build their own loop on
 * the real clock and let other threads post to it or wake it while the test thread sits in
 * runUntil. In both settings tasks run on the thread that drives the loop, which is why many flags
 * and counters here are plain variables.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/SerialQueue.h"
#include "support/Sandbox.h"

namespace {

using platform::dispatch::RunLoop;
using platform::dispatch::SerialQueue;
using platform::dispatch::SystemClock;

// The sandbox supplies mainLoop(), the manual clock and the helpers runUntilIdle() and advance().
// The expected times below rely on that clock reading 1000.0 when a test starts.
class RunLoopTest : public velmora::testing::Sandbox {};

// Tasks posted from "a" go behind "b", which was already in the queue, and "a.2.1" goes behind
// everything since it is posted last. A single drain runs them all, so the second one returns 0.
TEST_F(RunLoopTest, AsyncDefersAndRunsInPostingOrder) {
    std::vector<std::string> log;
    mainLoop().async([&] {
        log.push_back("a");
        EXPECT_TRUE(mainLoop().isCurrent());
        // Posted from inside the loop: still not run before this task returns.
        mainLoop().async([&] { log.push_back("a.1"); });
        mainLoop().async([&] {
            log.push_back("a.2");
            mainLoop().async([&] { log.push_back("a.2.1"); });
        });
        log.push_back("a-end");
    });
    mainLoop().async([&] { log.push_back("b"); });
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(mainLoop().isCurrent());

    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a-end", "b", "a.1", "a.2", "a.2.1"}));
    EXPECT_EQ(mainLoop().runUntilIdle(), 0u);
}

// Five tasks run: three increments, the outer task that only posts, and the increment it posts.
// The counter therefore ends at 4 while the loop reports 5.
TEST_F(RunLoopTest, RunUntilIdleCountsTheTasksItRan) {
    int ran = 0;
    for (int i = 0; i < 3; ++i) mainLoop().async([&] { ++ran; });
    mainLoop().async([&] { mainLoop().async([&] { ++ran; }); });
    EXPECT_EQ(mainLoop().runUntilIdle(), 5u);
    EXPECT_EQ(ran, 4);
}

TEST_F(RunLoopTest, DelayedTasksFireAtTheirDueTimesInOrderUnderAdvance) {
    std::vector<std::pair<std::string, double>> fired;
    // Builds a task that notes its name and the clock reading at the moment it runs, not when it
    // was posted. The name is copied because the parameter is gone by then.
    auto record = [&](std::string name) {
        return [&fired, this, name] { fired.emplace_back(name, clock->now()); };
    };
    mainLoop().asyncAfter(3.0, record("three"));
    mainLoop().asyncAfter(1.0, [&, record] {
        record("one")();
        // Posted by a delayed task and due inside the advanced window: fires in this advance.
        mainLoop().asyncAfter(1.5, record("one+1.5"));
        // Ready work posted by a delayed task runs before the next due task.
        mainLoop().async(record("one-ready"));
        // Due after the window: stays pending.
        mainLoop().asyncAfter(10.0, record("late"));
    });
    mainLoop().asyncAfter(2.0, record("two-first"));
    mainLoop().asyncAfter(2.0, record("two-second"));
    mainLoop().asyncAfter(-4.0, record("negative"));

    // A negative delay counts as due now, so that task runs in a drain that does not move the
    // clock.
    runUntilIdle();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], (std::pair<std::string, double>{"negative", 1000.0}));

    // The clock steps to each due time on the way, so a task due at 1001 reads 1001.0 and not
    // 1005.0. That is also why "one+1.5" is due at 1002.5 and lands between "two-second" and
    // "three". Tasks with equal due times keep their posting order.
    advance(5.0);
    const std::vector<std::pair<std::string, double>> expected{
        {"negative", 1000.0},   {"one", 1001.0},     {"one-ready", 1001.0}, {"two-first", 1002.0},
        {"two-second", 1002.0}, {"one+1.5", 1002.5}, {"three", 1003.0}};
    EXPECT_EQ(fired, expected);
    EXPECT_DOUBLE_EQ(clock->now(), 1005.0);
    EXPECT_EQ(mainLoop().pendingDelayedCount(), 1u);

    // "late" was posted at 1001 with a delay of 10, so it is due at 1011, exactly where this
    // advance from 1005 ends.
    advance(6.0);
    ASSERT_EQ(fired.size(), expected.size() + 1);
    EXPECT_EQ(fired.back(), (std::pair<std::string, double>{"late", 1011.0}));
}

TEST_F(RunLoopTest, AdvanceStopsExactlyAtTheWindowsEnd) {
    bool fired = false;
    mainLoop().asyncAfter(2.0, [&] { fired = true; });
    advance(1.999);
    EXPECT_FALSE(fired);
    // A task due right at the end of the window belongs to it. Before this step the clock is one
    // millisecond short.
    advance(0.001);
    EXPECT_TRUE(fired);
}

TEST_F(RunLoopTest, CancelDropsOnlyThatTask) {
    std::vector<int> fired;
    // The first two tasks share a due time, so only the returned id can tell them apart when one
    // is cancelled.
    const auto first = mainLoop().asyncAfter(1.0, [&] { fired.push_back(1); });
    const auto second = mainLoop().asyncAfter(1.0, [&] { fired.push_back(2); });
    const auto third = mainLoop().asyncAfter(3.0, [&] { fired.push_back(3); });
    EXPECT_NE(first, second);
    mainLoop().cancel(second);
    mainLoop().cancel(987654);  // unknown: nothing happens
    // A task may cancel one that is still pending.
    mainLoop().async([&] { mainLoop().cancel(third); });
    // The ready task that cancels the third one runs before the clock reaches 1003, so only the
    // first task fires.
    advance(5.0);
    EXPECT_EQ(fired, std::vector<int>{1});
    EXPECT_EQ(mainLoop().pendingDelayedCount(), 0u);
    mainLoop().cancel(first);  // already fired: nothing happens
}

TEST_F(RunLoopTest, ResetDropsWorkAndReleasesItsCaptures) {
    auto token = std::make_shared<int>(1);
    std::weak_ptr<int> watch = token;
    bool ran = false;
    mainLoop().async([token, &ran] { ran = true; });
    mainLoop().asyncAfter(1.0, [token, &ran] { ran = true; });
    // From here the two queued tasks are the only owners of the token. The weak pointer can expire
    // only if reset destroys both the ready and the delayed task, not just skips them.
    token.reset();
    EXPECT_FALSE(watch.expired());
    mainLoop().reset();
    EXPECT_TRUE(watch.expired());
    advance(2.0);
    EXPECT_FALSE(ran);
}

TEST_F(RunLoopTest, RunUntilOnAManualClockNeverBlocks) {
    bool done = false;
    mainLoop().async([&] { done = true; });
    EXPECT_TRUE(mainLoop().runUntil([&] { return done; }, 1.0));
    // Time only moves when told, so waiting for a delayed task would never end.
    mainLoop().asyncAfter(5.0, [] {});
    // With no ready work and a clock that stands still, runUntil gives up at once with false. The
    // 1000 s timeout neither elapses nor moves the clock.
    EXPECT_FALSE(mainLoop().runUntil([] { return false; }, 1000.0));
    EXPECT_DOUBLE_EQ(clock->now(), 1000.0);
}

TEST_F(RunLoopTest, SetClockWithNothingRestoresTheSystemClock) {
    EXPECT_EQ(mainLoop().clock(), clock);
    mainLoop().setClock(nullptr);
    EXPECT_EQ(mainLoop().clock(), SystemClock::shared());
    // The fixture's clock goes back in after the null clock has selected the shared system clock,
    // and it still reads 1000.0.
    mainLoop().setClock(clock);
    EXPECT_DOUBLE_EQ(mainLoop().now(), 1000.0);
}

// The loops below run on the real clock: they wait for another thread, never for a sleep. Each
// wait has a long timeout that it must not reach, so a lost wake-up shows as a failure.
constexpr double kLongWait = 60.0;

TEST(RunLoopSystemClockTest, PostFromAnotherThreadWakesRunUntil) {
    // The loop is declared before the queue, so the queue is destroyed first and its tasks never
    // outlive the loop they post to.
    RunLoop loop;
    SerialQueue queue("test.poster");
    for (int round = 0; round < 50; ++round) {
        bool done = false;
        bool ranOnLoop = false;
        queue.async([&] {
            loop.async([&] {
                // A plain bool is enough: this task and the condition in runUntil both run on the
                // test thread. The queue's thread only posts.
                done = true;
                ranOnLoop = loop.isCurrent();
            });
        });
        const double start = SystemClock::shared()->now();
        ASSERT_TRUE(loop.runUntil([&] { return done; }, kLongWait));
        // The elapsed time is checked as well, because a wait that slept through its wake-up could
        // still find the condition true at the timeout.
        ASSERT_LT(SystemClock::shared()->now() - start, kLongWait / 2) << "round " << round;
        EXPECT_TRUE(ranOnLoop);
    }
}

TEST(RunLoopSystemClockTest, WakeFromAnotherThreadReevaluatesTheCondition) {
    RunLoop loop;
    SerialQueue queue("test.waker");
    for (int round = 0; round < 200; ++round) {
        std::atomic<bool> done{false};
        queue.async([&] {
            // The flag is set before the wake. In the other order the loop could check the
            // condition, still see false and go back to waiting. It is atomic because it is
            // written on the queue's thread and read on the loop's.
            done = true;
            loop.wake();
        });
        const double start = SystemClock::shared()->now();
        ASSERT_TRUE(loop.runUntil([&] { return done.load(); }, kLongWait));
        ASSERT_LT(SystemClock::shared()->now() - start, kLongWait / 2) << "round " << round;
        // Waits for the posted task to end before the flag it refers to goes out of scope with
        // this round.
        queue.sync([] {});
    }
}

TEST(RunLoopSystemClockTest, RunUntilWaitsForDelayedWorkOnTheRealClock) {
    RunLoop loop;
    bool done = false;
    loop.asyncAfter(0.002, [&] { done = true; });
    EXPECT_TRUE(loop.runUntil([&] { return done; }, kLongWait));
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.0));
}

TEST(RunLoopSystemClockTest, AsyncIsSafeFromManyThreads) {
    RunLoop loop;
    constexpr int kThreads = 4, kEach = 500;
    std::atomic<int> posted{0};
    // Not atomic although four threads post: the increments themselves run only on the test
    // thread, inside runUntil and runUntilIdle.
    int ran = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                loop.async([&] { ++ran; });
                ++posted;
            }
        });
    }
    EXPECT_TRUE(loop.runUntil([&] { return ran == kThreads * kEach; }, kLongWait));
    for (auto& t : threads) t.join();
    // Runs whatever might still be queued once the posters have finished, so the total of 4 * 500
    // = 2000 shows that no task was lost or run twice.
    loop.runUntilIdle();
    EXPECT_EQ(ran, kThreads * kEach);
}

}  // namespace
