#pragma once

#include "platform/capture/Connection.h"
#include "platform/capture/Output.h"
#include "platform/capture/SampleBuffer.h"

namespace platform::capture {

// The consumer of a video data output's frames, called on the output's callback queue.
class SampleBufferDelegate {
public:
    virtual ~SampleBufferDelegate() = default;
    // One frame; the next is handed over only after this returns.
    virtual void captureOutputDidOutput(Output& output, const SampleBuffer& sampleBuffer,
                                        Connection& connection) = 0;
    // A frame the output dropped because the consumer was busy. Drops that happen while such a
    // notice waits on the queue are told once.
    virtual void captureOutputDidDrop(Output& output, const SampleBuffer& sampleBuffer,
                                      Connection& connection) {
        (void)output, (void)sampleBuffer, (void)connection;
    }
};

}  // namespace platform::capture
