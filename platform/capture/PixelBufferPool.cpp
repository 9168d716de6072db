#include "platform/capture/PixelBufferPool.h"

#include <atomic>

namespace platform::capture {

std::shared_ptr<PixelBuffer> PixelBufferPool::take(int width, int height) {
    for (auto& buffer : buffers_) {
        if (buffer.use_count() == 1 && buffer->width() == width && buffer->height() == height) {
            // The consumers' last reads happen before their release of the buffer; see them
            // before writing into it again.
            std::atomic_thread_fence(std::memory_order_acquire);
            return buffer;
        }
    }
    auto fresh = PixelBuffer::make(width, height);
    if (!fresh) return nullptr;
    if (buffers_.size() < CAPACITY) {
        buffers_.push_back(fresh);
    } else {
        // Replace a free buffer of another size, if any; otherwise the new one stays unpooled.
        for (auto& buffer : buffers_) {
            if (buffer.use_count() == 1) {
                buffer = fresh;
                break;
            }
        }
    }
    return fresh;
}

}  // namespace platform::capture
