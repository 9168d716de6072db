/*
 * Plays a camera without a thread of its own: start records the sink and size, and push hands a
 * frame to that sink on the caller's thread. One mutex guards the scripted errors, the counters
 * and the running state. The sink is held weakly, with its raw address beside it for stop to
 * compare.
 */
#include "platform/capture/ScriptedFrameSource.h"

namespace platform::capture {

std::optional<Error> ScriptedFrameSource::checkAvailability() {
    std::lock_guard lock(mutex_);
    if (availabilityError_) return Error::make(Error::DEVICE_NOT_AVAILABLE, *availabilityError_);
    return std::nullopt;
}

bool ScriptedFrameSource::start(const std::shared_ptr<FrameSink>& sink, const CaptureSize& size) {
    std::lock_guard lock(mutex_);
    ++starts_;
    // A scripted failure counts as a start but leaves the sink, size and running state of an
    // earlier start as they were.
    if (startError_) {
        lastError_ = Error::make(Error::DEVICE_NOT_AVAILABLE, *startError_);
        return false;
    }
    lastError_.reset();
    sink_ = sink;
    sinkIdentity_ = sink.get();
    size_ = size;
    running_ = true;
    return true;
}

void ScriptedFrameSource::stop(const FrameSink* sink) {
    std::lock_guard lock(mutex_);
    // After another sink has taken the camera over, a stop from the former one changes nothing and
    // is not counted.
    if (!running_ || sinkIdentity_ != sink) return;
    ++stops_;
    running_ = false;
    sink_.reset();
    sinkIdentity_ = nullptr;
}

bool ScriptedFrameSource::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::optional<Error> ScriptedFrameSource::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

void ScriptedFrameSource::setAvailabilityError(std::optional<std::string> localizedDescription) {
    std::lock_guard lock(mutex_);
    availabilityError_ = std::move(localizedDescription);
}

void ScriptedFrameSource::setStartError(std::optional<std::string> localizedDescription) {
    std::lock_guard lock(mutex_);
    startError_ = std::move(localizedDescription);
}

bool ScriptedFrameSource::push(const Time& presentationTimeStamp, PixelBufferRef imageBuffer,
                               Delivery delivery) {
    std::shared_ptr<FrameSink> sink;
    {
        std::lock_guard lock(mutex_);
        // The sink is called after the lock is released, so a consumer may stop or query this
        // camera while handling the frame. The strong reference keeps the sink alive for the call;
        // when it is already gone, push returns false.
        if (running_) sink = sink_.lock();
    }
    if (!sink) return false;
    sink->frameSourceDidOutput(SampleBuffer(presentationTimeStamp, std::move(imageBuffer)),
                               delivery == Delivery::synchronous);
    return true;
}

CaptureSize ScriptedFrameSource::requestedSize() const {
    std::lock_guard lock(mutex_);
    return size_;
}

int ScriptedFrameSource::startCount() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

int ScriptedFrameSource::stopCount() const {
    std::lock_guard lock(mutex_);
    return stops_;
}

}  // namespace platform::capture
