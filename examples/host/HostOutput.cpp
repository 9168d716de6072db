/*
 * One non-recursive mutex guards the closed flag and the writing, so a function passed to either
 * method must not call back into the same object.
 */
#include "HostOutput.h"

namespace host {

bool HostOutput::print(std::ostream& stream, const std::string& line, const std::function<void()>& then) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    stream << line << std::endl;
    if (then) then();
    return true;
}

void HostOutput::close(const std::function<void()>& last) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    if (last) last();
}

}  // namespace host
