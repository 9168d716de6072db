#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/capture/SampleBuffer.h"

namespace platform::capture {

// The most recent frame of a session, kept for whoever shows or photographs it. Written on the
// source's thread, read anywhere; holding a frame shares its buffer.
class LatestFrame {
public:
    void store(const SampleBuffer& sample) {
        SampleBuffer previous;
        {
            std::lock_guard lock(mutex_);
            previous = std::move(sample_);
            sample_ = sample;
        }
        serial_.fetch_add(1, std::memory_order_release);
    }
    SampleBuffer sample() const {
        std::lock_guard lock(mutex_);
        return sample_;
    }
    // Counts the frames stored, so a reader can tell that a new one came.
    std::uint64_t serial() const { return serial_.load(std::memory_order_acquire); }
    void clear() {
        SampleBuffer previous;
        std::lock_guard lock(mutex_);
        previous = std::move(sample_);
        sample_ = SampleBuffer();
    }

private:
    mutable std::mutex mutex_;
    SampleBuffer sample_;
    std::atomic<std::uint64_t> serial_{0};
};

}  // namespace platform::capture
