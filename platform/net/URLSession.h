#pragma once

#include <memory>

#include "platform/dispatch/SerialQueue.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSessionConfiguration.h"
#include "platform/net/URLSessionDataTask.h"

namespace platform::net {

namespace detail {
class SessionEngine;
}

// Sends HTTP and HTTPS requests off the caller's thread (one transfer thread a session) and calls
// each task's completion on the session's own callback queue, a serial queue that is never the
// main queue. TLS peer and host name verification are always on. Only http and https addresses
// are served; any other ends the task with `URLError::Code::unsupportedURL`. Nothing of a request
// or an answer is ever written to the console.
class URLSession {
public:
    URLSession();
    explicit URLSession(URLSessionConfiguration configuration);
    // Cancels the tasks still in flight; their completions (cancelled) have run when it returns,
    // unless it is called from the callback queue itself, which then runs them next.
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    // The process's session with the default configuration.
    static std::shared_ptr<URLSession> shared();

    // A suspended task for `request`; `resume` sends it.
    std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request, DataTaskCompletion completion);

    dispatch::SerialQueue& callbackQueue() const;
    const URLSessionConfiguration& configuration() const;

private:
    std::shared_ptr<detail::SessionEngine> engine_;
};

}  // namespace platform::net
