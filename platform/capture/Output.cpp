/*
 * Links an output to its session through a weak pointer, so the output does not keep the session
 * alive; attach, detach and session() share one mutex.
 */
#include "platform/capture/Output.h"

#include "platform/capture/Session.h"

namespace platform::capture {

std::shared_ptr<Connection> Output::connection(MediaType mediaType) const {
    if (mediaType != MediaType::video) return nullptr;
    // The strong pointer keeps the session alive for the question below, which is asked after
    // session() has released the mutex.
    auto owner = session();
    if (!owner || !owner->hasInput(MediaType::video)) return nullptr;
    return videoConnection_;
}

std::vector<std::shared_ptr<Connection>> Output::connections() const {
    if (auto video = connection(MediaType::video)) return {video};
    return {};
}

std::shared_ptr<Session> Output::session() const {
    std::lock_guard lock(mutex_);
    return session_.lock();
}

void Output::attach(const std::shared_ptr<Session>& session) {
    std::lock_guard lock(mutex_);
    session_ = session;
}

void Output::detach() {
    std::lock_guard lock(mutex_);
    session_.reset();
}

}  // namespace platform::capture
