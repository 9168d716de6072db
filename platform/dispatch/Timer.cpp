#include "platform/dispatch/Timer.h"

#include "platform/dispatch/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace platform::dispatch {

Timer::Timer(double interval, bool repeats, Block block, RunLoop& loop)
    : interval_(std::max(interval, 0.0001)), repeats_(repeats), block_(std::move(block)), loop_(loop) {}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block) {
    return scheduledTimer(interval, repeats, std::move(block), RunLoop::main());
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block, RunLoop& loop) {
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(block), loop);
    timer->schedule(loop.now() + timer->interval_);
    return timer;
}

void Timer::schedule(double due) {
    nextDue_ = due;
    // The pending task is the loop's only hold on the timer: once it has run, been cancelled or
    // been dropped with the loop's work, nothing of the loop keeps the timer (or its block) alive.
    token_ = loop_.asyncAfter(due - loop_.now(), [timer = shared_from_this()] { timer->onDue(); });
}

void Timer::onDue() {
    if (!valid_) return;
    if (repeats_) {
        double next = nextDue_ + interval_;
        const double now = loop_.now();
        if (next <= now) next += std::ceil((now - next) / interval_ + 1e-9) * interval_;
        schedule(next);
    }
    fire();
}

void Timer::fire() {
    if (!valid_) return;
    // Cancelling the pending firing may drop the last reference while this call still runs.
    const auto keep = weak_from_this().lock();
    if (!repeats_) {
        valid_ = false;
        loop_.cancel(token_);
    }
    // A copy, so that the block may invalidate its own timer while it runs.
    if (auto block = block_) block(*this);
    if (!valid_) block_ = nullptr;
}

void Timer::invalidate() {
    if (!valid_) return;
    // As in `fire`: the cancelled firing may have held the last reference.
    const auto keep = weak_from_this().lock();
    valid_ = false;
    loop_.cancel(token_);
    block_ = nullptr;
}

}  // namespace platform::dispatch
