#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/dispatch/Task.h"
#include "platform/foundation/FileSystem.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"

namespace platform::net {

// Handed the body (present, maybe empty, on success), the answer's head and the error; exactly
// one of response and error is present.
using DataTaskCompletion =
    std::function<void(std::optional<foundation::Bytes> data, std::optional<HTTPURLResponse> response,
                       std::optional<URLError> error)>;

class URLSessionDataTask;

namespace detail {

// What a task needs of the session that made it; the session's engine is the one implementation.
class TaskHost {
public:
    virtual ~TaskHost() = default;
    virtual void startTask(const std::shared_ptr<URLSessionDataTask>& task) = 0;
    virtual void stopTask(const std::shared_ptr<URLSessionDataTask>& task) = 0;
    virtual void deliver(dispatch::Task completion) = 0;

protected:
    friend class net::URLSessionDataTask;
    struct Key {
        explicit Key() = default;
    };
    // Ends the task with this outcome unless it has already ended; true when this call ended it.
    static bool finish(URLSessionDataTask& task, std::optional<foundation::Bytes> data,
                       std::optional<HTTPURLResponse> response, std::optional<URLError> error);
};

}  // namespace detail

// One request made by a session. It starts suspended; `resume` sends it. The completion is
// called exactly once, on the session's callback queue, never from inside `resume` or `cancel`:
// with the answer, with a transport error, or with a cancelled error.
class URLSessionDataTask : public std::enable_shared_from_this<URLSessionDataTask> {
public:
    enum class State { suspended, running, completed };

    URLSessionDataTask(detail::TaskHost::Key, std::uint64_t taskIdentifier, URLRequest request,
                       DataTaskCompletion completion, std::shared_ptr<detail::TaskHost> host);

    void resume();
    void cancel();

    State state() const;
    std::uint64_t taskIdentifier() const { return taskIdentifier_; }
    const URLRequest& originalRequest() const { return request_; }

private:
    friend class detail::TaskHost;
    bool finish(std::optional<foundation::Bytes> data, std::optional<HTTPURLResponse> response,
                std::optional<URLError> error);
    void deliver(DataTaskCompletion completion, std::optional<foundation::Bytes> data,
                 std::optional<HTTPURLResponse> response, std::optional<URLError> error);

    const std::uint64_t taskIdentifier_;
    const URLRequest request_;
    const std::shared_ptr<detail::TaskHost> host_;
    mutable std::mutex mutex_;
    State state_ = State::suspended;
    DataTaskCompletion completion_;
};

}  // namespace platform::net
