/*
 * Keeps the permission status of each media type in one process-wide state, with one mutex around
 * every access. A request settles an undetermined status at once from the preset answer, then
 * posts the outcome to the serial queue, so `status` may already show the decision before the
 * handler has run.
 */
#include "platform/capture/Authorization.h"

#include <map>
#include <mutex>

namespace platform::capture {

namespace {
struct State {
    std::mutex mutex;
    std::map<MediaType, AuthorizationStatus> statuses;
    bool promptAnswer = true;
    int promptCount = 0;
    std::shared_ptr<dispatch::SerialQueue> queue =
        std::make_shared<dispatch::SerialQueue>("capture.authorization");
};

State& state() {
    static State s;
    return s;
}
}  // namespace

AuthorizationStatus Authorization::status(MediaType mediaType) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.statuses.find(mediaType);
    return it == s.statuses.end() ? AuthorizationStatus::notDetermined : it->second;
}

void Authorization::requestAccess(MediaType mediaType, std::function<void(bool granted)> handler) {
    auto& s = state();
    bool granted;
    std::shared_ptr<dispatch::SerialQueue> queue;
    {
        std::lock_guard lock(s.mutex);
        // A status already present is left alone, so the user is asked once: with the preset
        // answer false, two requests give a count of 1, the status denied and false to both
        // handlers.
        auto& current = s.statuses.try_emplace(mediaType, AuthorizationStatus::notDetermined).first->second;
        if (current == AuthorizationStatus::notDetermined) {
            ++s.promptCount;
            current = s.promptAnswer ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
        }
        granted = current == AuthorizationStatus::authorized;
        queue = s.queue;
    }
    // Without a handler the request has still settled the status and counted its prompt.
    if (!handler) return;
    queue->async([handler = std::move(handler), granted] { handler(granted); });
}

void Authorization::setStatus(MediaType mediaType, AuthorizationStatus status) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.statuses[mediaType] = status;
}

void Authorization::setPromptAnswer(bool granted) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.promptAnswer = granted;
}

int Authorization::promptCount() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.promptCount;
}

std::shared_ptr<dispatch::SerialQueue> Authorization::answerQueue() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.queue;
}

void Authorization::reset() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // The queue is kept, so a reset does not withdraw answers posted earlier.
    s.statuses.clear();
    s.promptAnswer = true;
    s.promptCount = 0;
}

}  // namespace platform::capture
