#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/vision/FaceLandmarksDetector.h"

namespace platform::vision {

// A face-landmarks detector whose answer the test sets; it answers synchronously, like the real one.
class ScriptedFaceLandmarksDetector : public FaceLandmarksDetector {
public:
    // A face in the given normalised box, with every landmark region when asked for (plausible
    // outlines, so that drawing them can be tested).
    static FaceObservation face(const graphics::Rect& boundingBox, bool withLandmarks = false);
    static FaceLandmarks sampleLandmarks();

    void setObservations(std::vector<FaceObservation> observations);
    void setError(const std::string& error);

    std::size_t performCount() const;
    std::optional<VisionImage> lastImage() const;

    FaceLandmarksResult perform(const VisionImage& image) override;

private:
    mutable std::mutex mutex_;
    FaceLandmarksResult result_;
    std::size_t performCount_ = 0;
    std::optional<VisionImage> lastImage_;
};

}  // namespace platform::vision
