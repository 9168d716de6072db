/*
 * Runs timers on the main loop under a simulated clock: the tests schedule them, move time forward
 * with advance, and then compare recorded firing times, firing counts and the number of delayed
 * tasks still pending. Expected times count from a clock that starts at 1000.0, so a one-second
 * timer first records 1001.0. Object lifetime is observed through weak pointers, because the loop
 * itself holds a reference to a scheduled timer until it ends, is invalidated or the loop is
 * reset.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "support/Sandbox.h"

namespace {

using platform::dispatch::Timer;

class TimerTest : public velmora::testing::Sandbox {
protected:
    // Records the clock at each firing.
    Timer::Block recorder(std::vector<double>& fired) {
        // The block keeps a reference to the caller's vector and a pointer to the fixture, so both
        // must outlive the last firing.
        return [&fired, this](Timer&) { fired.push_back(clock->now()); };
    }
};

TEST_F(TimerTest, RepeatingTimerFiresAtEachInterval) {
    std::vector<double> fired;
    auto timer = Timer::scheduledTimer(1.0, true, recorder(fired));
    EXPECT_TRUE(timer->repeats());
    EXPECT_DOUBLE_EQ(timer->timeInterval(), 1.0);
    advance(0.999);
    EXPECT_TRUE(fired.empty());
    // Completes the interval exactly: nothing fired at 1000.999, and a timer due at 1001.0 fires
    // when the clock reaches that value, not after it.
    advance(0.001);
    EXPECT_EQ(fired, std::vector<double>{1001.0});
    // Ends at 1003.5, yet the two beats passed on the way are recorded as 1002.0 and 1003.0. The
    // clock therefore has to stand at the due time while a block runs, not at the end of the whole
    // step.
    advance(2.5);
    EXPECT_EQ(fired, (std::vector<double>{1001.0, 1002.0, 1003.0}));
    advance(0.5);
    EXPECT_EQ(fired.back(), 1004.0);
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
    advance(5.0);
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_EQ(mainLoop().pendingDelayedCount(), 0u);
}

TEST_F(TimerTest, NonRepeatingTimerFiresOnceAndEnds) {
    std::vector<double> fired;
    auto timer = Timer::scheduledTimer(2.0, false, recorder(fired));
    advance(10.0);
    EXPECT_EQ(fired, std::vector<double>{1002.0});
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(mainLoop().pendingDelayedCount(), 0u);
}

TEST_F(TimerTest, InvalidateInsideItsOwnBlock) {
    int fires = 0;
    std::weak_ptr<Timer> watch;
    {
        auto timer = Timer::scheduledTimer(0.5, true, [&](Timer& self) {
            // The third firing invalidates the timer from within, and isValid must already be
            // false before the block returns. Ten seconds at 0.5 s would otherwise give twenty
            // firings, so a count of 3 shows that the timer is not scheduled again after its block
            // ends.
            if (++fires == 3) self.invalidate();
            EXPECT_EQ(self.isValid(), fires < 3);
        });
        watch = timer;
    }
    advance(10.0);
    EXPECT_EQ(fires, 3);
    EXPECT_EQ(mainLoop().pendingDelayedCount(), 0u);
    EXPECT_TRUE(watch.expired()) << "an invalid timer nobody holds is released";
}

TEST_F(TimerTest, TheLoopKeepsAValidTimerAliveUntilInvalidated) {
    int fires = 0;
    // The returned shared pointer is a temporary that dies with this statement, which leaves the
    // loop's reference as the one keeping the timer alive.
    std::weak_ptr<Timer> watch = Timer::scheduledTimer(1.0, true, [&](Timer&) { ++fires; });
    ASSERT_FALSE(watch.expired());
    advance(2.0);
    EXPECT_EQ(fires, 2);
    ASSERT_FALSE(watch.expired());
    // The locked pointer also lasts just for this statement, so expiry on the next line means
    // invalidate dropped the loop's reference at once, without the loop having to run.
    watch.lock()->invalidate();
    EXPECT_TRUE(watch.expired());
    advance(2.0);
    EXPECT_EQ(fires, 2);
}

TEST_F(TimerTest, OneShotTimerIsReleasedAfterFiringWhenNobodyHoldsIt) {
    int fires = 0;
    std::weak_ptr<Timer> watch = Timer::scheduledTimer(1.0, false, [&](Timer&) { ++fires; });
    advance(1.0);
    EXPECT_EQ(fires, 1);
    EXPECT_TRUE(watch.expired());
}

TEST_F(TimerTest, ResettingTheLoopReleasesItsTimers) {
    // A block that holds something of its owner: must not outlive a reset loop (no leak, no
    // late firing).
    auto owner = std::make_shared<int>(0);
    std::weak_ptr<int> ownerWatch = owner;
    std::weak_ptr<Timer> watch = Timer::scheduledTimer(1.0, true, [owner](Timer&) { ++*owner; });
    // From here the block's captured copy is the sole owner of the integer, so its expiry proves
    // that the block was destroyed along with the timer.
    owner.reset();
    mainLoop().reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(ownerWatch.expired());
}

TEST_F(TimerTest, ABusyLoopSkipsMissedBeatsInsteadOfBursting) {
    std::vector<double> fired;
    auto timer = Timer::scheduledTimer(1.0, true, recorder(fired));
    // The loop was busy while three and a half intervals went by.
    clock->advance(3.5);
    // The clock was moved without running the loop, so the beats at 1001, 1002 and 1003 are all
    // overdue here and collapse into one firing at 1003.5.
    runUntilIdle();
    EXPECT_EQ(fired, std::vector<double>{1003.5});
    // Back on the original beat, not 1 s after the late firing.
    advance(0.5);
    EXPECT_EQ(fired, (std::vector<double>{1003.5, 1004.0}));
    // Late by exactly whole intervals: the beat that is due now is the one being served.
    clock->advance(2.0);
    // The clock goes from 1004 to 1006, so the beats at 1005 and 1006 merge into one firing and
    // the next is due at 1007.
    runUntilIdle();
    advance(0.999);
    EXPECT_EQ(fired, (std::vector<double>{1003.5, 1004.0, 1006.0}));
    advance(0.001);
    EXPECT_EQ(fired.back(), 1007.0);
    timer->invalidate();
}

TEST_F(TimerTest, InvalidateBeforeTheFirstFiring) {
    int fires = 0;
    auto timer = Timer::scheduledTimer(1.0, false, [&](Timer&) { ++fires; });
    timer->invalidate();
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    advance(3.0);
    EXPECT_EQ(fires, 0);
    EXPECT_EQ(mainLoop().pendingDelayedCount(), 0u);
}

TEST_F(TimerTest, FireByHand) {
    int fires = 0;
    auto oneShot = Timer::scheduledTimer(5.0, false, [&](Timer&) { ++fires; });
    oneShot->fire();
    EXPECT_EQ(fires, 1);
    EXPECT_FALSE(oneShot->isValid());
    advance(10.0);
    EXPECT_EQ(fires, 1) << "a one-shot timer fired by hand does not fire again on schedule";

    std::vector<double> fired;
    auto repeating = Timer::scheduledTimer(1.0, true, recorder(fired));
    advance(0.5);
    // The first part left the clock at 1010, so this manual firing is recorded at 1010.5 and the
    // scheduled one still comes at 1011.0.
    repeating->fire();
    advance(0.5);
    EXPECT_EQ(fired, (std::vector<double>{1010.5, 1011.0})) << "firing by hand keeps the schedule";
    repeating->invalidate();
    repeating->fire();
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(TimerTest, TimerScheduledFromATimerBlock) {
    std::vector<double> fired;
    std::shared_ptr<Timer> inner;
    Timer::scheduledTimer(1.0, false,
                          [&](Timer&) { inner = Timer::scheduledTimer(0.25, false, recorder(fired)); });
    // The inner timer is created at 1001.0 and due at 1001.25, inside this same step, so advance
    // must also serve tasks added while it is running.
    advance(2.0);
    EXPECT_EQ(fired, std::vector<double>{1001.25});
}

TEST_F(TimerTest, EmptyBlockIsHarmless) {
    auto timer = Timer::scheduledTimer(1.0, true, nullptr);
    advance(3.0);
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
}

}  // namespace
