#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace platform::graphics {

// Asks for the memory of a large bitmap to be backed by large pages before it is first touched: a
// photo drawn at a phone's screen scale or read back from its file takes tens of megabytes, and
// faulting those in a small page at a time costs more than filling them. Only a hint; the system
// may ignore it.
inline void adviseLargePages(std::uint8_t* data, std::size_t bytes) {
    constexpr std::size_t LARGE_PAGE = std::size_t{2} << 20;
    if (bytes < 4 * LARGE_PAGE) return;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(LARGE_PAGE - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace platform::graphics
