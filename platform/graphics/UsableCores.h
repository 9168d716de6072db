#pragma once

#include <sched.h>

#include <algorithm>
#include <thread>

namespace platform::graphics {

// The processors the calling thread may run on: a process held to one core (taskset, a container's
// CPU set) gains nothing from helper threads, which would only take turns on that core.
inline unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace platform::graphics
