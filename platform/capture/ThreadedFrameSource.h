#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/capture/FrameReader.h"
#include "platform/capture/FrameSource.h"
#include "platform/dispatch/Clock.h"

namespace platform::capture {

// A frame source with a capture thread of its own: each start opens a reader on a new thread,
// which reads, shapes (FrameShaper) and delivers pictures at the reader's pace, rewinding at the
// end, until stopped. Time stamps are the main queue's clock (or the one set) in nanoseconds, so
// that frame times and timers share one time line; the pace is kept on real time. Stopping joins
// the thread, except from the thread itself, which then finishes on its own; the reader is
// released on it.
class ThreadedFrameSource : public FrameSource {
public:
    static constexpr std::int32_t TIMESCALE = 1'000'000'000;

    ~ThreadedFrameSource() override;

    bool start(const std::shared_ptr<FrameSink>& sink, const CaptureSize& size) override;
    void stop(const FrameSink* sink) override;
    bool isRunning() const override;
    std::optional<Error> lastError() const override;

    // The clock of the time stamps (the main queue's unless set); read by the next start.
    void setClock(std::shared_ptr<dispatch::Clock> clock);

protected:
    ThreadedFrameSource() = default;
    virtual std::unique_ptr<FrameReader> makeReader() const = 0;

private:
    class Worker;
    static void finish(const std::shared_ptr<Worker>& worker);

    std::mutex operationMutex_;  // serialises start and stop, which wait for the thread
    mutable std::mutex mutex_;
    std::shared_ptr<Worker> worker_;
    std::optional<Error> lastError_;
    std::shared_ptr<dispatch::Clock> clock_;
};

}  // namespace platform::capture
