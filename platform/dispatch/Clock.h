#pragma once

#include <atomic>
#include <memory>

namespace platform::dispatch {

// Seconds on a monotonic time line. Everything that waits (timers, delayed work, animations,
// frame time stamps) reads one clock so that tests can drive time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    // A manual clock never lets a run loop block waiting for it: time moves only when told.
    virtual bool isManual() const { return false; }
};

class SystemClock final : public Clock {
public:
    double now() const override;
    static std::shared_ptr<SystemClock> shared();
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0.0) : now_(start) {}
    double now() const override { return now_.load(); }
    bool isManual() const override { return true; }
    void set(double seconds) { now_.store(seconds); }
    void advance(double seconds) { set(now() + seconds); }

private:
    std::atomic<double> now_;
};

}  // namespace platform::dispatch
