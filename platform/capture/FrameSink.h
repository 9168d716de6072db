#pragma once

#include "platform/capture/SampleBuffer.h"

namespace platform::capture {

// Whatever a running frame source delivers to: a session's router of frames to its outputs.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Called on the source's thread (a test's thread for scripted sources), one frame at a time.
    // With `waitUntilHandled` the call returns only after every consumer has handled the frame on
    // its own queue; otherwise consumers get it asynchronously and busy ones may drop it.
    virtual void frameSourceDidOutput(const SampleBuffer& sample, bool waitUntilHandled) = 0;
};

}  // namespace platform::capture
