#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/capture/Output.h"
#include "platform/capture/PixelBuffer.h"
#include "platform/capture/SampleBufferDelegate.h"
#include "platform/dispatch/SerialQueue.h"

namespace platform::capture {

// Hands the session's frames, as BGRA pixel buffers, to a weakly held delegate on a serial queue.
// With `alwaysDiscardsLateVideoFrames` (the default) a frame that arrives while the delegate is
// still busy with an earlier one is dropped, so the queue never builds a backlog; without it up
// to MAX_QUEUED_FRAMES frames wait on the queue and the rest are dropped.
class VideoDataOutput final : public Output {
public:
    struct VideoSettings {
        std::uint32_t pixelFormatType = PixelBuffer::FORMAT_BGRA;
    };
    static constexpr int MAX_QUEUED_FRAMES = 4;

    static std::shared_ptr<VideoDataOutput> make();
    VideoDataOutput() = default;

    std::vector<std::uint32_t> availableVideoPixelFormatTypes() const { return {PixelBuffer::FORMAT_BGRA}; }
    VideoSettings videoSettings() const;
    // Only the formats above are offered; settings asking for another are refused (false).
    bool setVideoSettings(const VideoSettings& settings);

    bool alwaysDiscardsLateVideoFrames() const { return alwaysDiscards_.load(); }
    void setAlwaysDiscardsLateVideoFrames(bool discards) { alwaysDiscards_.store(discards); }

    // A null delegate or queue stops the deliveries.
    void setSampleBufferDelegate(std::weak_ptr<SampleBufferDelegate> delegate,
                                 std::shared_ptr<dispatch::SerialQueue> queue);
    std::shared_ptr<SampleBufferDelegate> sampleBufferDelegate() const;
    std::shared_ptr<dispatch::SerialQueue> sampleBufferCallbackQueue() const;

protected:
    void handleFrame(const SampleBuffer& sample, bool waitUntilHandled) override;

private:
    struct Target {
        std::weak_ptr<SampleBufferDelegate> delegate;
        std::shared_ptr<dispatch::SerialQueue> queue;
    };
    // Shared with the tasks on the queue, which may outlive the output.
    struct Traffic {
        std::atomic<int> inFlight{0};
        std::atomic<bool> dropNoticePending{false};
    };
    void drop(const Target& target, const SampleBuffer& sample);

    mutable std::mutex mutex_;
    Target target_;
    VideoSettings settings_;
    std::atomic<bool> alwaysDiscards_{true};
    const std::shared_ptr<Traffic> traffic_ = std::make_shared<Traffic>();
};

}  // namespace platform::capture
