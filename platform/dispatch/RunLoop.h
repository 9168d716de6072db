#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/Task.h"

namespace platform::dispatch {

// The main queue: a run loop that the host's main thread drives. Work posted with `async` always
// runs on a later turn, also when it is posted from inside the loop, so a caller never sees its
// callback run before it returns. Posting is safe from any thread.
class RunLoop {
public:
    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process's main queue.
    static RunLoop& main();

    void async(Task task);
    // Runs `task` once `delay` seconds of the loop's clock have passed. Returns a token for `cancel`.
    std::uint64_t asyncAfter(double delay, Task task);
    void cancel(std::uint64_t token);

    std::shared_ptr<Clock> clock() const;
    // Tests install a manual clock; delayed work keeps its due time on the old time line.
    void setClock(std::shared_ptr<Clock> clock);
    double now() const { return clock()->now(); }

    // Runs every task that is ready now, including those the tasks post, until none is left.
    // Returns the number of tasks run.
    std::size_t runUntilIdle();
    // Manual clock only: moves time forward by `seconds`, firing each delayed task at its own due
    // time in order and draining the ready work after each.
    void advance(double seconds);
    // Drives the loop on the real clock until `done` answers true or `timeout` seconds pass.
    // Returns whether `done` became true.
    bool runUntil(const std::function<bool()>& done, double timeout);
    // Wakes a blocked `runUntil` so that it re-evaluates its condition; safe from any thread, also
    // when the loop is not blocked at that moment (the next wait then returns at once).
    void wake();

    // True while the calling thread is running one of this loop's tasks.
    bool isCurrent() const;
    // Delayed work not yet due, for tests that check nothing is left pending.
    std::size_t pendingDelayedCount() const;
    // Drops every queued and delayed task (between tests).
    void reset();

private:
    struct Delayed {
        std::uint64_t token;
        Task task;
    };
    bool runOne();
    bool popDue(double now, Task& out);

    mutable std::mutex mutex_;
    std::condition_variable wakeup_;
    std::deque<Task> ready_;
    std::multimap<double, Delayed> delayed_;
    std::shared_ptr<Clock> clock_;
    std::uint64_t nextToken_ = 1;
    std::uint64_t wakeups_ = 0;
    std::thread::id runningThread_{};
    int depth_ = 0;
};

}  // namespace platform::dispatch
