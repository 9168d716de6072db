#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/capture/CaptureTypes.h"
#include "platform/capture/Error.h"
#include "platform/capture/FrameSink.h"

namespace platform::capture {

// What stands behind a camera device: something that, while started, delivers upright portrait
// frames with time stamps to one sink. Starting it for another sink hands it over to that sink;
// only the sink it runs for can stop it. A source that goes away stops its capture and releases
// what it opened.
class FrameSource {
public:
    virtual ~FrameSource() = default;

    // What the source reads (a device path, a file, "scripted"), for messages.
    virtual std::string description() const = 0;
    // Absent when the source can be opened now; otherwise why not. A device input is refused
    // with this error.
    virtual std::optional<Error> checkAvailability() = 0;
    // Starts delivering to `sink` (held weakly) at `size`, and returns once capture runs. False
    // when the source could not start; `lastError` then says why.
    virtual bool start(const std::shared_ptr<FrameSink>& sink, const CaptureSize& size) = 0;
    // Stops, when the source runs for `sink`; otherwise does nothing.
    virtual void stop(const FrameSink* sink) = 0;
    virtual bool isRunning() const = 0;
    virtual std::optional<Error> lastError() const { return std::nullopt; }
};

}  // namespace platform::capture
