#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/capture/PixelBuffer.h"

namespace platform::capture {

// Recycles frame buffers on a source's capture thread: a buffer comes back into use once every
// consumer has let go of it, so a steady stream of frames allocates nothing. Taken from one
// thread only; consumers may let go of their buffers on any thread, also after the pool is gone.
class PixelBufferPool {
public:
    static constexpr std::size_t CAPACITY = 6;

    // A buffer of that size that nobody else holds: a recycled one, or a new one.
    std::shared_ptr<PixelBuffer> take(int width, int height);
    std::size_t pooledCount() const { return slots_.size(); }

    struct Slot;

private:
    std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace platform::capture
