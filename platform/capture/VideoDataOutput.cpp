/*
 * Forwards frames to a delegate on its queue and limits how many are under way. handleFrame()
 * copies the target under the mutex, then waits for the delegate, queues the frame, or lets drop()
 * queue a notice instead. Queued tasks hold the output strongly but the delegate weakly. The
 * output must be owned by a shared_ptr, as make() gives, or nothing is delivered.
 */
#include "platform/capture/VideoDataOutput.h"

#include <algorithm>

namespace platform::capture {

std::shared_ptr<VideoDataOutput> VideoDataOutput::make() { return std::make_shared<VideoDataOutput>(); }

VideoDataOutput::VideoSettings VideoDataOutput::videoSettings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

bool VideoDataOutput::setVideoSettings(const VideoSettings& settings) {
    const auto formats = availableVideoPixelFormatTypes();
    if (std::find(formats.begin(), formats.end(), settings.pixelFormatType) == formats.end()) return false;
    std::lock_guard lock(mutex_);
    settings_ = settings;
    return true;
}

void VideoDataOutput::setSampleBufferDelegate(std::weak_ptr<SampleBufferDelegate> delegate,
                                              std::shared_ptr<dispatch::SerialQueue> queue) {
    std::lock_guard lock(mutex_);
    // Both change under one lock, so no frame meets a new delegate with an old queue. Frames
    // already queued still go to the earlier delegate.
    target_ = Target{std::move(delegate), std::move(queue)};
}

std::shared_ptr<SampleBufferDelegate> VideoDataOutput::sampleBufferDelegate() const {
    std::lock_guard lock(mutex_);
    return target_.delegate.lock();
}

std::shared_ptr<dispatch::SerialQueue> VideoDataOutput::sampleBufferCallbackQueue() const {
    std::lock_guard lock(mutex_);
    return target_.queue;
}

void VideoDataOutput::handleFrame(const SampleBuffer& sample, bool waitUntilHandled) {
    if (!videoConnection()->isEnabled()) return;
    Target target;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the delegate runs without the mutex held and may call the setters from
        // its callback.
        target = target_;
    }
    auto self = std::static_pointer_cast<VideoDataOutput>(weak_from_this().lock());
    if (!self || !target.queue || target.delegate.expired()) return;
    auto connection = videoConnection();

    if (waitUntilHandled) {
        traffic_->inFlight.fetch_add(1);
        target.queue->sync([&] {
            if (auto delegate = target.delegate.lock())
                delegate->captureOutputDidOutput(*self, sample, *connection);
        });
        traffic_->inFlight.fetch_sub(1);
        return;
    }

    // Frames come from one source thread, so only the queue's tasks race with this count, and
    // they only lower it.
    const int limit = alwaysDiscards_.load() ? 1 : MAX_QUEUED_FRAMES;
    // The count includes the frame the delegate is working on: with a limit of 4, one running and
    // three waiting make the next a drop.
    if (traffic_->inFlight.load() >= limit) {
        drop(target, sample);
        return;
    }
    traffic_->inFlight.fetch_add(1);
    target.queue->async([self = std::move(self), delegate = std::move(target.delegate), sample, connection,
                         traffic = traffic_] {
        if (auto consumer = delegate.lock()) consumer->captureOutputDidOutput(*self, sample, *connection);
        // Lowered even when the delegate is gone; otherwise the count would stay up and later
        // frames would be dropped.
        traffic->inFlight.fetch_sub(1);
    });
}

void VideoDataOutput::drop(const Target& target, const SampleBuffer& sample) {
    auto self = std::static_pointer_cast<VideoDataOutput>(weak_from_this().lock());
    // One notice waits at a time: three drops before the queue runs give one call, with the first
    // dropped sample.
    if (!self || traffic_->dropNoticePending.exchange(true)) return;
    target.queue->async([self = std::move(self), delegate = target.delegate, sample,
                         connection = videoConnection(), traffic = traffic_] {
        // Cleared before the call, so a frame dropped during it gets a notice of its own.
        traffic->dropNoticePending.store(false);
        if (auto consumer = delegate.lock()) consumer->captureOutputDidDrop(*self, sample, *connection);
    });
}

}  // namespace platform::capture
