#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/vision/FaceDetector.h"

namespace platform::vision {

// A camera-frame face detector whose reports the test sets. Like the real one it answers on the
// main queue, never inside `process`. Each request takes the next queued report, or the standing
// one when none is queued; when holding, the answers wait until the test releases them, so a test
// can choose when a report arrives.
class ScriptedFaceDetector : public FaceDetector {
public:
    struct Report {
        std::optional<std::vector<DetectedFace>> faces;
        std::optional<std::string> error;
    };
    // `count` faces side by side across a frame of `width` pixels.
    static Report faces(std::size_t count, double width = 480);
    static Report noFaceList() { return {}; }
    static Report failure(std::string error) { return {std::nullopt, std::move(error)}; }

    explicit ScriptedFaceDetector(FaceDetectorOptions options = {}) : options_(options) {}

    const FaceDetectorOptions& options() const override { return options_; }
    void process(const VisionImage& image, Completion completion) override;

    void setReport(Report report);
    void queueReport(Report report);
    void setHolding(bool holding);
    // Posts every held answer to the main queue, in the order of the requests.
    void release();
    std::size_t heldCount() const;
    std::size_t processCount() const;
    std::optional<VisionImage> lastImage() const;

private:
    struct Held {
        Completion completion;
        Report report;
    };
    const FaceDetectorOptions options_;
    mutable std::mutex mutex_;
    Report standing_ = faces(0);
    std::deque<Report> queued_;
    bool holding_ = false;
    std::vector<Held> held_;
    std::size_t processCount_ = 0;
    std::optional<VisionImage> lastImage_;
};

}  // namespace platform::vision
