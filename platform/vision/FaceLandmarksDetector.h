#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/vision/FaceObservation.h"
#include "platform/vision/VisionImage.h"

namespace platform::vision {

// The outcome of one face-landmarks request: the faces found (in the detector's order), or an
// error text when the request could not be performed.
struct FaceLandmarksResult {
    std::vector<FaceObservation> observations;
    std::optional<std::string> error;
};

// Finds faces on a still picture. The request is synchronous: the answer is there when `perform`
// returns, on the calling thread.
class FaceLandmarksDetector {
public:
    virtual ~FaceLandmarksDetector() = default;
    virtual FaceLandmarksResult perform(const VisionImage& image) = 0;
};

}  // namespace platform::vision
