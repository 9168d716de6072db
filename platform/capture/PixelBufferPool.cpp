#include "platform/capture/PixelBufferPool.h"

#include <new>

namespace platform::capture {

// One pooled buffer and room for the one share count it is lent out with. The slot learns that
// the last consumer let go when the share count's memory is handed back (after every strong and
// weak reference is gone): a release store that the next take's acquire load pairs with, so the
// consumers' last reads happen before the buffer is written again.
struct PixelBufferPool::Slot {
    static constexpr std::size_t COUNT_BYTES = 64;

    std::unique_ptr<PixelBuffer> buffer;
    std::atomic<bool> lent{false};
    alignas(std::max_align_t) std::byte count[COUNT_BYTES];
};

namespace {

// Places the lent buffer's share count in its slot, so lending allocates nothing. It keeps the
// slot alive while the count exists, also when the pool is destroyed first.
template <typename T>
struct SlotAllocator {
    using value_type = T;

    std::shared_ptr<PixelBufferPool::Slot> slot;

    explicit SlotAllocator(std::shared_ptr<PixelBufferPool::Slot> s) : slot(std::move(s)) {}
    template <typename U>
    SlotAllocator(const SlotAllocator<U>& other) : slot(other.slot) {}

    T* allocate(std::size_t n) {
        static_assert(sizeof(T) <= PixelBufferPool::Slot::COUNT_BYTES, "the share count fits its slot");
        static_assert(alignof(T) <= alignof(std::max_align_t));
        if (n != 1) throw std::bad_alloc();
        return reinterpret_cast<T*>(slot->count);
    }
    void deallocate(T*, std::size_t) { slot->lent.store(false, std::memory_order_release); }

    template <typename U>
    bool operator==(const SlotAllocator<U>& other) const { return slot == other.slot; }
};

std::shared_ptr<PixelBuffer> lend(const std::shared_ptr<PixelBufferPool::Slot>& slot) {
    slot->lent.store(true, std::memory_order_relaxed);
    // The buffer belongs to the slot: the share count deletes nothing.
    return {slot->buffer.get(), [](PixelBuffer*) {}, SlotAllocator<PixelBuffer>(slot)};
}

}  // namespace

std::shared_ptr<PixelBuffer> PixelBufferPool::take(int width, int height) {
    for (auto& slot : slots_) {
        if (!slot->lent.load(std::memory_order_acquire) && slot->buffer->width() == width &&
            slot->buffer->height() == height) {
            return lend(slot);
        }
    }
    if (width < 1 || height < 1) return nullptr;
    auto slot = std::make_shared<Slot>();
    slot->buffer = std::make_unique<PixelBuffer>(width, height);
    if (slots_.size() < CAPACITY) {
        slots_.push_back(slot);
    } else {
        // Replace a free buffer of another size, if any; otherwise the new one stays unpooled.
        for (auto& pooled : slots_) {
            if (!pooled->lent.load(std::memory_order_acquire)) {
                pooled = slot;
                break;
            }
        }
    }
    return lend(slot);
}

}  // namespace platform::capture
