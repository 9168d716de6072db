#pragma once

#include <mutex>
#include <utility>

namespace velmora {

// Where a screen takes one of its service objects from: a maker that a host or a test installs in
// place of the default. Installing may happen on any thread while screens are made on the main
// queue, so the slot is guarded; the maker is handed out as a copy and called outside the lock, so
// a slow maker holds up no one and a maker may itself install another.
template <class Factory>
class FactorySlot {
public:
    void set(Factory factory) {
        std::lock_guard lock(mutex_);
        factory_ = std::move(factory);
    }
    // The installed maker; empty when none is, and the default applies.
    Factory get() const {
        std::lock_guard lock(mutex_);
        return factory_;
    }

private:
    mutable std::mutex mutex_;
    Factory factory_;
};

}  // namespace velmora
