#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/dispatch/SerialQueue.h"

namespace {

using platform::dispatch::SerialQueue;

// Far beyond what any of these waits needs: a queue that never runs the task fails the test
// instead of hanging the whole run.
constexpr auto GENEROUS = std::chrono::seconds(30);

template <class Future>
::testing::AssertionResult arrives(Future& future) {
    if (future.wait_for(GENEROUS) == std::future_status::ready) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the task never ran";
}

TEST(SerialQueueTest, RunsTasksOneAfterTheOtherInPostingOrder) {
    SerialQueue queue("test.order");
    EXPECT_EQ(queue.label(), "test.order");
    std::vector<int> seen;  // touched only on the queue
    std::atomic<int> running{0};
    bool overlapped = false;
    for (int i = 0; i < 1000; ++i) {
        queue.async([&, i] {
            // fetch_add returns the count before the increment, so anything but 0 means another
            // task was still inside its body.
            if (running.fetch_add(1) != 0) overlapped = true;
            seen.push_back(i);
            running.fetch_sub(1);
        });
    }
    // An empty sync acts as a barrier: it returns after the tasks posted before it, so the test
    // thread may then read what they wrote without a lock.
    queue.sync([] {});
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(overlapped);
}

TEST(SerialQueueTest, SyncWaitsAndRunsOnTheQueue) {
    SerialQueue queue("test.sync");
    EXPECT_FALSE(queue.isCurrent());
    bool onQueue = false;
    std::thread::id where;
    queue.sync([&] {
        onQueue = queue.isCurrent();
        where = std::this_thread::get_id();
    });
    EXPECT_TRUE(onQueue);
    EXPECT_NE(where, std::this_thread::get_id());
}

TEST(SerialQueueTest, SyncFromItsOwnTaskRunsInPlace) {
    SerialQueue queue("test.reentrant");
    std::vector<int> order;
    queue.sync([&] {
        order.push_back(1);
        // Waiting for a new task here would deadlock, as the queue cannot reach it until the
        // current one ends. The inner block therefore runs at once, between 1 and 3.
        queue.sync([&] { order.push_back(2); });
        order.push_back(3);
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(SerialQueueTest, SyncFromManyThreads) {
    SerialQueue queue("test.many");
    int counter = 0;  // touched only on the queue
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) queue.sync([&] { ++counter; });
        });
    }
    for (auto& t : threads) t.join();
    queue.sync([] {});
    EXPECT_EQ(counter, 400);
}

TEST(SerialQueueTest, DestructionRunsWhatWasAlreadyPosted) {
    std::atomic<int> counter{0};
    {
        // Leaving this scope destroys the queue. The destructor has to finish the posted tasks
        // before it returns, or the count read below would fall short of 100.
        SerialQueue queue("test.drain");
        for (int i = 0; i < 100; ++i) queue.async([&] { ++counter; });
    }
    EXPECT_EQ(counter.load(), 100);
}

TEST(SerialQueueTest, LastOwnerLettingGoInsideItsOwnTask) {
    auto queue = std::make_shared<SerialQueue>("test.self-release");
    // Shared with the tasks: a test that gives up waiting must not leave them a dangling promise.
    auto releasedInside = std::make_shared<std::promise<void>>();
    auto laterTaskRan = std::make_shared<std::promise<void>>();
    auto released = releasedInside->get_future();
    auto later = laterTaskRan->get_future();
    queue->async([held = queue, releasedInside]() mutable {
        held.reset();  // the last owner: the queue is destroyed on its own thread
        releasedInside->set_value();
    });
    queue->async([laterTaskRan] { laterTaskRan->set_value(); });
    queue.reset();
    EXPECT_TRUE(arrives(released));
    EXPECT_TRUE(arrives(later));
}

TEST(SerialQueueTest, LastOwnerHeldByAFinishedTask) {
    // The task's captures die on the queue's thread after the task has run.
    auto queue = std::make_shared<SerialQueue>("test.capture-release");
    auto ran = std::make_shared<std::promise<void>>();
    auto done = ran->get_future();
    queue->async([held = queue, ran] { ran->set_value(); });
    queue.reset();
    EXPECT_TRUE(arrives(done));
}

}  // namespace
