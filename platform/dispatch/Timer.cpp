#include "platform/dispatch/Timer.h"

#include <algorithm>
#include <cmath>

namespace platform::dispatch {

Timer::Timer(double interval, bool repeats, Block block, RunLoop& loop)
    : interval_(std::max(interval, 0.0001)), repeats_(repeats), block_(std::move(block)), loop_(loop) {}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block, RunLoop& loop) {
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(block), loop);
    timer->self_ = timer;
    timer->schedule(loop.now() + timer->interval_);
    return timer;
}

void Timer::schedule(double due) {
    nextDue_ = due;
    std::weak_ptr<Timer> weak = weak_from_this();
    token_ = loop_.asyncAfter(due - loop_.now(), [weak] {
        auto timer = weak.lock();
        if (!timer || !timer->valid_) return;
        if (timer->repeats_) {
            double next = timer->nextDue_ + timer->interval_;
            const double now = timer->loop_.now();
            if (next <= now) next += std::ceil((now - next) / timer->interval_ + 1e-9) * timer->interval_;
            timer->schedule(next);
        }
        timer->fire();
    });
}

void Timer::fire() {
    if (!valid_) return;
    auto keep = shared_from_this();
    if (!repeats_) {
        valid_ = false;
        loop_.cancel(token_);
    }
    // A copy, so that the block may invalidate its own timer while it runs.
    if (auto block = block_) block(*this);
    if (!valid_) {
        block_ = nullptr;
        self_.reset();
    }
}

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    loop_.cancel(token_);
    block_ = nullptr;
    self_.reset();
}

}  // namespace platform::dispatch
