#pragma once

#include <cstddef>
#include <string>

namespace platform::net {

// Settings a session keeps for all its tasks.
struct URLSessionConfiguration {
    static constexpr std::size_t DEFAULT_MAXIMUM_BODY_BYTES = std::size_t{64} << 20;
    static constexpr long DEFAULT_MAXIMUM_REDIRECTS = 16;
    static constexpr std::size_t DEFAULT_MAXIMUM_HEADER_BYTES = std::size_t{256} << 10;

    // A larger answer body ends the task with `URLError::Code::dataLengthExceedsMaximum`, so a
    // server cannot make the process hold an unbounded amount of memory.
    std::size_t maximumBodyBytes = DEFAULT_MAXIMUM_BODY_BYTES;
    // Likewise for the answer's header lines, all heads of a transfer (redirects, interim answers)
    // together; more ends the task with `URLError::Code::badServerResponse`.
    std::size_t maximumHeaderBytes = DEFAULT_MAXIMUM_HEADER_BYTES;
    // Redirects are followed to http and https addresses only, at most this many times.
    long maximumRedirects = DEFAULT_MAXIMUM_REDIRECTS;
    std::string callbackQueueLabel = "platform.net.session.callbacks";
};

}  // namespace platform::net
