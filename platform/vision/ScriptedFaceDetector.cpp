/*
 * Answers face-detection requests from reports set beforehand, without looking at the picture. A
 * request is counted, its image kept and its report chosen under one mutex. The report then goes
 * to the main run loop through `answer`, or waits in `held_` with its completion until `release`
 * passes it on.
 */
#include "platform/vision/ScriptedFaceDetector.h"

#include "platform/dispatch/RunLoop.h"

namespace platform::vision {

namespace {

void answer(FaceDetector::Completion completion, ScriptedFaceDetector::Report report) {
    dispatch::RunLoop::main().async([completion = std::move(completion), report = std::move(report)]() mutable {
        if (completion) completion(std::move(report.faces), std::move(report.error));
    });
}

}  // namespace

ScriptedFaceDetector::Report ScriptedFaceDetector::faces(std::size_t count, double width) {
    std::vector<DetectedFace> found;
    // Each face gets a slot twice its own width and sits in the middle of it: two faces across 480
    // give a side of 120 and left edges at 60 and 300. A count of 0 yields a list that is present
    // but empty, unlike `noFaceList`.
    const double side = count ? width / (2.0 * count) : 0;
    for (std::size_t i = 0; i < count; ++i) found.push_back({graphics::Rect(side * (2.0 * i + 0.5), side, side, side)});
    return {std::move(found), std::nullopt};
}

void ScriptedFaceDetector::process(const VisionImage& image, Completion completion) {
    std::unique_lock lock(mutex_);
    ++processCount_;
    lastImage_ = image;
    Report report = standing_;
    if (!queued_.empty()) {
        // A queued report is used up by one request, while the standing one is copied and stays
        // for later ones.
        report = std::move(queued_.front());
        queued_.pop_front();
    }
    if (holding_) {
        held_.push_back({std::move(completion), std::move(report)});
        return;
    }
    lock.unlock();
    answer(std::move(completion), std::move(report));
}

void ScriptedFaceDetector::setReport(Report report) {
    std::lock_guard lock(mutex_);
    standing_ = std::move(report);
}

void ScriptedFaceDetector::queueReport(Report report) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(report));
}

void ScriptedFaceDetector::setHolding(bool holding) {
    // Turning holding off does not post the answers already held; they still need `release`.
    std::lock_guard lock(mutex_);
    holding_ = holding;
}

void ScriptedFaceDetector::release() {
    std::vector<Held> held;
    {
        std::lock_guard lock(mutex_);
        // Swapping under the lock lets the posting run without it. `holding_` is left as it is, so
        // later requests may be held again.
        held.swap(held_);
    }
    for (auto& h : held) answer(std::move(h.completion), std::move(h.report));
}

std::size_t ScriptedFaceDetector::heldCount() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

std::size_t ScriptedFaceDetector::processCount() const {
    std::lock_guard lock(mutex_);
    return processCount_;
}

std::optional<VisionImage> ScriptedFaceDetector::lastImage() const {
    std::lock_guard lock(mutex_);
    return lastImage_;
}

}  // namespace platform::vision
