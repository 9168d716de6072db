#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <string>

namespace host {

// The host's printing, shared by whatever reports: callbacks and alerts on standard output, notes
// on standard error, from any thread. Once closed it prints nothing more, so nothing the library
// still reports can follow the host's last word (its time-out line).
class HostOutput {
public:
    // Writes the line and a line break to `stream` and flushes it, then runs `then`, both under one
    // lock; does neither once the output is closed. Returns whether the line was written.
    bool print(std::ostream& stream, const std::string& line, const std::function<void()>& then = {});
    // Runs `last` under the lock (it may print a final line to a stream of its own) and closes the
    // output; every later print is dropped. Runs `last` only for the first close.
    void close(const std::function<void()>& last);

private:
    std::mutex mutex_;
    bool closed_ = false;
};

}  // namespace host
