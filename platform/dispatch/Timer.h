#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::dispatch {

class RunLoop;

// A timer on a run loop (the main queue unless told otherwise), used from that loop's thread.
// While it is valid the loop keeps it alive through its pending firing, so a caller may drop its
// own reference; `invalidate` ends it, and so does a loop that drops its work (`RunLoop::reset`).
// A repeating timer fires at whole multiples of its interval after it was scheduled, and skips
// beats that a busy loop missed instead of firing them in a burst.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(Timer&)>;

    // On the main queue.
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block);
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block, RunLoop& loop);
    ~Timer();

    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    bool isValid() const { return valid_; }
    void invalidate();
    // Fires now, outside the schedule; a non-repeating timer is then invalid.
    void fire();

    Timer(double interval, bool repeats, Block block, RunLoop& loop);

private:
    void schedule(double due);
    void onDue();

    double interval_;
    bool repeats_;
    Block block_;
    RunLoop& loop_;
    bool valid_ = true;
    double nextDue_ = 0.0;
    std::uint64_t token_ = 0;
};

}  // namespace platform::dispatch
