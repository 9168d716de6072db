#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/capture/CaptureTypes.h"
#include "platform/capture/Connection.h"
#include "platform/capture/SampleBuffer.h"

namespace platform::capture {

class Session;

// Something a session hands its camera's frames to. An output belongs to one session at a time.
class Output : public std::enable_shared_from_this<Output> {
public:
    virtual ~Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // The video connection while the output is in a session that has a camera input; null otherwise.
    std::shared_ptr<Connection> connection(MediaType mediaType) const;
    std::vector<std::shared_ptr<Connection>> connections() const;
    // The session the output was added to, if it still exists.
    std::shared_ptr<Session> session() const;

protected:
    Output() = default;
    // Each frame of the session's camera, on the source's thread, one at a time.
    virtual void handleFrame(const SampleBuffer& sample, bool waitUntilHandled) = 0;
    const std::shared_ptr<Connection>& videoConnection() const { return videoConnection_; }

private:
    friend class Session;
    friend class FrameRouter;
    void attach(const std::shared_ptr<Session>& session);
    void detach();

    mutable std::mutex mutex_;
    std::weak_ptr<Session> session_;
    const std::shared_ptr<Connection> videoConnection_ = std::make_shared<Connection>(MediaType::video);
};

}  // namespace platform::capture
