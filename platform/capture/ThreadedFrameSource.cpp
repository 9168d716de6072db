/*
 * Runs a frame reader on its own thread and sends stamped frames to the current sink. Each start
 * either hands the running worker to the new sink or ends it and launches another, waiting until
 * the reader has opened or failed. operationMutex_ keeps starts and stops in sequence, while
 * mutex_ guards the source's fields briefly and is free whenever a thread is joined. Inside the
 * worker a separate mutex guards the sink and the stop flag.
 */
#include "platform/capture/ThreadedFrameSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

#include "platform/capture/FrameShaper.h"
#include "platform/dispatch/RunLoop.h"

namespace platform::capture {

// One run of the reader at one size. The thread's function holds a shared reference to the worker,
// so the worker outlives a source that had to detach it.
class ThreadedFrameSource::Worker {
public:
    Worker(std::unique_ptr<FrameReader> reader, const CaptureSize& size,
           const std::shared_ptr<FrameSink>& sink, std::shared_ptr<dispatch::Clock> clock)
        : size_(size),
          reader_(std::move(reader)),
          clock_(std::move(clock)),
          sink_(sink),
          sinkIdentity_(sink.get()) {}

    // Starts the thread and waits until the reader is open. Absent when it opened.
    static std::optional<Error> launch(const std::shared_ptr<Worker>& worker) {
        std::promise<std::optional<Error>> opened;
        auto result = opened.get_future();
        // Capturing the promise by reference works because launch stays in get() until run has set
        // the value.
        worker->thread_ = std::thread([worker, &opened] { worker->run(opened); });
        worker->threadId_ = worker->thread_.get_id();
        return result.get();
    }

    const CaptureSize& size() const { return size_; }
    bool finished() const { return finished_.load(); }

    bool runsFor(const FrameSink* sink) const {
        std::lock_guard lock(mutex_);
        return sinkIdentity_ == sink;
    }
    void setSink(const std::shared_ptr<FrameSink>& sink) {
        std::lock_guard lock(mutex_);
        sink_ = sink;
        sinkIdentity_ = sink.get();
    }

    void requestStop() {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock so that the loop cannot check the flag, miss the notification and
            // then sleep on.
            stopping_ = true;
        }
        wake_.notify_all();
    }

    // Waits for the thread, or lets it finish on its own when called from it.
    void joinOrDetach() {
        if (!thread_.joinable()) return;
        // This is the case when a sink stops the camera while handling a frame: a thread cannot
        // join itself. The stop flag is already set, so the loop ends after that frame.
        if (std::this_thread::get_id() == threadId_) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }

private:
    // Nothing thrown on this thread leaves it (the process would end): a reader that throws while
    // opening fails to open, and one that throws later ends the frames as its end would.
    void run(std::promise<std::optional<Error>>& opened) {
        std::optional<Error> error;
        try {
            error = reader_->open(size_);
        } catch (const std::exception&) {
            error = Error::make(Error::DEVICE_NOT_AVAILABLE, "The camera source could not be opened.");
        }
        const bool failed = error.has_value();
        opened.set_value(std::move(error));  // `opened` is gone after this
        if (!failed) {
            try {
                loop();
            } catch (const std::exception&) {
            }
        }
        // The reader is closed before the worker reports itself finished.
        reader_.reset();
        finished_.store(true);
    }

    std::shared_ptr<FrameSink> currentSink() {
        std::lock_guard lock(mutex_);
        return sink_.lock();
    }

    bool stopRequested() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    void loop() {
        using Clock = std::chrono::steady_clock;
        FrameShaper shaper(size_, reader_->framing());
        cv::Mat picture;
        PixelBufferRef still;
        const double fps = reader_->framesPerSecond();
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(fps > 0 ? 1.0 / fps : 0.0));
        auto due = Clock::now();

        while (!stopRequested()) {
            PixelBufferRef frame;
            // A still picture is read and shaped once; later frames share that buffer and differ
            // in their time stamps.
            if (reader_->isStill()) {
                if (!still) {
                    if (!reader_->read(picture)) break;
                    still = shaper.shape(picture);
                }
                frame = still;
            } else {
                // At the end of the material the reader is rewound and read once more; if either
                // fails, the loop ends and the worker finishes.
                if (!reader_->read(picture) && !(reader_->rewind() && reader_->read(picture))) break;
                frame = shaper.shape(picture);
            }
            const Time stamp = Time::makeWithSeconds(clock_->now(), TIMESCALE);
            // With the sink gone, frames are dropped but the thread keeps its pace until it is
            // stopped.
            if (auto sink = currentSink())
                sink->frameSourceDidOutput(SampleBuffer(stamp, std::move(frame)), false);

            if (fps > 0) {
                // Counting from the last due time keeps working time from adding up: at 25 frames
                // a second the period is 40 ms, so 15 ms of work leaves 25 ms of waiting. A thread
                // 30 ms late keeps its schedule and goes on at once; one 50 ms late restarts it
                // from now. Without a rate there is no wait, and reading alone sets the pace.
                due += period;
                const auto now = Clock::now();
                // A thread that fell behind takes up the pace from now instead of catching up in a burst.
                if (due < now - period) due = now;
                std::unique_lock lock(mutex_);
                wake_.wait_until(lock, due, [this] { return stopping_; });
            }
        }
    }

    const CaptureSize size_;
    std::unique_ptr<FrameReader> reader_;
    const std::shared_ptr<dispatch::Clock> clock_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::weak_ptr<FrameSink> sink_;
    // Kept for comparison only and never dereferenced, so it may outlast the sink.
    const FrameSink* sinkIdentity_;

    std::thread thread_;
    std::thread::id threadId_;
    std::atomic<bool> finished_{false};
};

ThreadedFrameSource::~ThreadedFrameSource() {
    std::shared_ptr<Worker> worker;
    {
        std::lock_guard lock(mutex_);
        worker = std::move(worker_);
    }
    // Joined with mutex_ free, because a sink on that thread may be asking this source whether it
    // is running.
    finish(worker);
}

void ThreadedFrameSource::finish(const std::shared_ptr<Worker>& worker) {
    if (!worker) return;
    worker->requestStop();
    worker->joinOrDetach();
}

bool ThreadedFrameSource::start(const std::shared_ptr<FrameSink>& sink, const CaptureSize& size) {
    std::lock_guard operation(operationMutex_);
    std::shared_ptr<Worker> previous;
    std::shared_ptr<dispatch::Clock> clock;
    {
        std::lock_guard lock(mutex_);
        if (worker_ && !worker_->finished() && worker_->size() == size) {
            // Same size and still running: the camera changes hands without being reopened, and a
            // later stop by the former sink no longer matches.
            worker_->setSink(sink);
            return true;
        }
        previous = std::move(worker_);
        clock = clock_ ? clock_ : dispatch::RunLoop::main().clock();
    }
    // The old thread is joined, and its reader closed, before a new reader opens, unless start was
    // called from that very thread.
    finish(previous);

    auto worker = std::make_shared<Worker>(makeReader(), size, sink, std::move(clock));
    auto error = Worker::launch(worker);
    // A failed open still leaves a thread to join; destroying a joinable std::thread would end the
    // process.
    if (error) finish(worker);
    std::lock_guard lock(mutex_);
    lastError_ = std::move(error);
    if (lastError_) return false;
    worker_ = std::move(worker);
    return true;
}

void ThreadedFrameSource::stop(const FrameSink* sink) {
    std::lock_guard operation(operationMutex_);
    std::shared_ptr<Worker> worker;
    {
        std::lock_guard lock(mutex_);
        if (!worker_ || !worker_->runsFor(sink)) return;
        worker = std::move(worker_);
    }
    finish(worker);
}

bool ThreadedFrameSource::isRunning() const {
    std::lock_guard lock(mutex_);
    return worker_ && !worker_->finished();
}

std::optional<Error> ThreadedFrameSource::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

void ThreadedFrameSource::setClock(std::shared_ptr<dispatch::Clock> clock) {
    std::lock_guard lock(mutex_);
    // Takes effect with the next worker; a running one keeps the clock it was made with.
    clock_ = std::move(clock);
}

}  // namespace platform::capture
