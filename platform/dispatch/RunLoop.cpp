/*
 * Holds work in two stores behind one mutex: a first-in, first-out list of ready tasks and a map
 * of delayed tasks sorted by due time. Posting adds to a store and signals the condition variable.
 * The driving thread takes tasks out one at a time and runs them with the mutex released, so a
 * task may itself post, cancel or drive the loop again. Draining, stepping a manual clock and
 * waiting for a condition all use that same single step.
 */
#include "platform/dispatch/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform::dispatch {

RunLoop::RunLoop() : clock_(SystemClock::shared()) {}
RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    // Never destroyed: worker threads (recognizers, capture) may still post to it while the
    // process exits, after static destructors have begun.
    static RunLoop* const loop = new RunLoop;
    return *loop;
}

void RunLoop::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(task));
    }
    wakeup_.notify_all();
}

std::uint64_t RunLoop::asyncAfter(double delay, Task task) {
    std::uint64_t token;
    {
        std::lock_guard lock(mutex_);
        token = nextToken_++;
        // The due time is fixed at posting: with the clock at 10.0, a delay of 2 gives 12.0 and a
        // delay of -2 gives 10.0. Tasks with equal due times keep their posting order, because the
        // multimap inserts an equal key after the existing ones.
        delayed_.emplace(clock_->now() + std::max(0.0, delay), Delayed{token, std::move(task)});
    }
    wakeup_.notify_all();
    return token;
}

// The map is sorted by time, not token, so this searches it entry by entry. A token whose task has
// already been taken out to run matches nothing, and the call has no effect.
void RunLoop::cancel(std::uint64_t token) {
    Task dropped;
    {
        std::lock_guard lock(mutex_);
        for (auto it = delayed_.begin(); it != delayed_.end(); ++it) {
            if (it->second.token == token) {
                dropped = std::move(it->second.task);
                delayed_.erase(it);
                break;
            }
        }
    }
    // Destroyed outside the lock: a task's captures (a timer and its block) may post as they die.
}

std::shared_ptr<Clock> RunLoop::clock() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(mutex_);
    clock_ = clock ? std::move(clock) : SystemClock::shared();
}

// The caller must hold the mutex. Ready tasks go first, so a delayed task that is due waits until
// the ready list is empty.
bool RunLoop::popDue(double now, Task& out) {
    if (!ready_.empty()) {
        out = std::move(ready_.front());
        ready_.pop_front();
        return true;
    }
    auto first = delayed_.begin();
    if (first != delayed_.end() && first->first <= now) {
        out = std::move(first->second.task);
        delayed_.erase(first);
        return true;
    }
    return false;
}

bool RunLoop::runOne() {
    // Declared before the guard below and so destroyed after it: the task's captures die with the
    // mutex free and the depth already lowered.
    Task task;
    {
        std::lock_guard lock(mutex_);
        if (!popDue(clock_->now(), task)) return false;
        runningThread_ = std::this_thread::get_id();
        ++depth_;
    }
    // Restores the state even when the task throws. The depth counts nested runs: a task that
    // drives the loop raises it from 1 to 2, and the thread id is cleared only when the outermost
    // task ends.
    struct Leave {
        RunLoop& loop;
        ~Leave() {
            std::lock_guard lock(loop.mutex_);
            if (--loop.depth_ == 0) loop.runningThread_ = {};
        }
    } leave{*this};
    if (task) task();
    return true;
}

std::size_t RunLoop::runUntilIdle() {
    std::size_t count = 0;
    while (runOne()) ++count;
    return count;
}

void RunLoop::advance(double seconds) {
    auto manual = std::dynamic_pointer_cast<ManualClock>(clock());
    if (!manual) return;
    // With the clock at 0 and tasks due at 1 and 3, advancing by 2 runs the first at 1 and stops
    // at 2. If that first task posts another with a delay of 0.5, it also runs in this call, at
    // 1.5.
    const double target = manual->now() + std::max(0.0, seconds);
    runUntilIdle();
    for (;;) {
        double due;
        {
            std::lock_guard lock(mutex_);
            if (delayed_.empty() || delayed_.begin()->first > target) break;
            due = delayed_.begin()->first;
        }
        if (due > manual->now()) manual->set(due);
        runUntilIdle();
    }
    manual->set(target);
    runUntilIdle();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeout) {
    const auto clock = this->clock();
    // A NaN timeout counts as zero, since a comparison with a NaN deadline would be false forever
    // and the loop would not time out.
    const double deadline = clock->now() + (std::isnan(timeout) ? 0.0 : timeout);
    for (;;) {
        // A wake that comes after this point, while `done` is being evaluated, must still cut
        // the coming wait short.
        std::uint64_t seen;
        {
            std::lock_guard lock(mutex_);
            seen = wakeups_;
        }
        runUntilIdle();
        if (done()) return true;
        const double now = clock->now();
        if (now >= deadline) return false;
        // Waiting does not move a manual clock, so the condition is asked once more instead of
        // blocking.
        if (clock->isManual()) return done();
        std::unique_lock lock(mutex_);
        double until = deadline;
        if (!delayed_.empty()) until = std::min(until, delayed_.begin()->first);
        // Work posted after the drain but before this lock has already sent its signal. Checking
        // the stores and the counter under the lock catches it.
        if (!ready_.empty() || wakeups_ != seen || until <= now) continue;
        // Bounded, so that a huge timeout never overflows the wait's own arithmetic.
        wakeup_.wait_for(lock, std::chrono::duration<double>(std::min(until - now, 3600.0)));
    }
}

void RunLoop::wake() {
    {
        std::lock_guard lock(mutex_);
        ++wakeups_;
    }
    wakeup_.notify_all();
}

bool RunLoop::isCurrent() const {
    std::lock_guard lock(mutex_);
    return depth_ > 0 && runningThread_ == std::this_thread::get_id();
}

std::size_t RunLoop::pendingDelayedCount() const {
    std::lock_guard lock(mutex_);
    return delayed_.size();
}

void RunLoop::reset() {
    std::deque<Task> ready;
    std::multimap<double, Delayed> delayed;
    {
        std::lock_guard lock(mutex_);
        ready.swap(ready_);
        delayed.swap(delayed_);
    }
    // Destroyed outside the lock: a task's captures may post again while they die.
}

}  // namespace platform::dispatch
