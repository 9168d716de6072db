/*
 * Moves one request through suspended, running and completed under a mutex and hands its
 * completion over a single time. Both cancel and finish end the task: whichever takes the lock
 * first moves the completion out, and the other finds the task completed and leaves. Calls to the
 * host are made after the lock is released, so a host that calls back into the task does not
 * deadlock on it.
 */
#include "platform/net/URLSessionDataTask.h"

namespace platform::net {

bool detail::TaskHost::finish(URLSessionDataTask& task, std::optional<foundation::Bytes> data,
                              std::optional<HTTPURLResponse> response, std::optional<URLError> error) {
    return task.finish(std::move(data), std::move(response), std::move(error));
}

// The key type is protected in TaskHost, so this constructor can be public for make_shared and
// still stay out of reach of ordinary callers.
URLSessionDataTask::URLSessionDataTask(detail::TaskHost::Key, std::uint64_t taskIdentifier,
                                       URLRequest request, DataTaskCompletion completion,
                                       std::shared_ptr<detail::TaskHost> host)
    : taskIdentifier_(taskIdentifier),
      request_(std::move(request)),
      host_(std::move(host)),
      completion_(std::move(completion)) {}

void URLSessionDataTask::resume() {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::suspended) return;
        state_ = State::running;
    }
    host_->startTask(shared_from_this());
}

void URLSessionDataTask::cancel() {
    DataTaskCompletion completion;
    bool wasRunning;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::completed) return;
        wasRunning = state_ == State::running;
        state_ = State::completed;
        completion = std::move(completion_);
        // A moved-from std::function has an unspecified value; clearing it makes sure the task
        // keeps nothing the handler captured.
        completion_ = nullptr;
    }
    deliver(std::move(completion), std::nullopt, std::nullopt, URLError(URLError::Code::cancelled));
    // A suspended task was never handed to the host, so it has nothing to stop. The state is
    // already completed, so a late finish from the host returns false.
    if (wasRunning) host_->stopTask(shared_from_this());
}

URLSessionDataTask::State URLSessionDataTask::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool URLSessionDataTask::finish(std::optional<foundation::Bytes> data,
                                std::optional<HTTPURLResponse> response, std::optional<URLError> error) {
    DataTaskCompletion completion;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::completed) return false;
        state_ = State::completed;
        completion = std::move(completion_);
        completion_ = nullptr;
    }
    deliver(std::move(completion), std::move(data), std::move(response), std::move(error));
    return true;
}

void URLSessionDataTask::deliver(DataTaskCompletion completion, std::optional<foundation::Bytes> data,
                                 std::optional<HTTPURLResponse> response, std::optional<URLError> error) {
    // The handler travels inside the delivery, so whatever it captured is let go right after its
    // call, on the callback queue.
    host_->deliver([completion = std::move(completion), data = std::move(data),
                    response = std::move(response), error = std::move(error)]() mutable {
        if (completion) completion(std::move(data), std::move(response), std::move(error));
    });
}

}  // namespace platform::net
