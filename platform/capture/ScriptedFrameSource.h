#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/capture/FrameSource.h"

namespace platform::capture {

// A camera that a test drives: it delivers exactly the frames the test pushes, with the time
// stamps the test chooses. A synchronous push returns after the consumers have handled the
// frame on their queues; a queued push hands it over and returns at once (busy consumers may
// drop it), and the test waits with the consumer queue's `sync`. Opening and starting can be
// scripted to fail.
class ScriptedFrameSource final : public FrameSource {
public:
    enum class Delivery { synchronous, queued };

    explicit ScriptedFrameSource(std::string name = "scripted camera") : name_(std::move(name)) {}

    std::string description() const override { return name_; }
    std::optional<Error> checkAvailability() override;
    bool start(const std::shared_ptr<FrameSink>& sink, const CaptureSize& size) override;
    void stop(const FrameSink* sink) override;
    bool isRunning() const override;
    std::optional<Error> lastError() const override;

    // --- scripting
    // Device inputs for this camera fail with this description (none: they succeed).
    void setAvailabilityError(std::optional<std::string> localizedDescription);
    // Starts fail with this description (none: they succeed).
    void setStartError(std::optional<std::string> localizedDescription);
    // Delivers one frame to the session the camera runs for. False when it is not running.
    bool push(const Time& presentationTimeStamp, PixelBufferRef imageBuffer = nullptr,
              Delivery delivery = Delivery::synchronous);

    // The capture size of the last start.
    CaptureSize requestedSize() const;
    int startCount() const;
    int stopCount() const;

private:
    const std::string name_;
    mutable std::mutex mutex_;
    std::optional<std::string> availabilityError_;
    std::optional<std::string> startError_;
    std::optional<Error> lastError_;
    std::weak_ptr<FrameSink> sink_;
    const FrameSink* sinkIdentity_ = nullptr;
    bool running_ = false;
    CaptureSize size_;
    int starts_ = 0;
    int stops_ = 0;
};

}  // namespace platform::capture
