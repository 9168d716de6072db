#pragma once

#include <optional>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::vision {

// Points of one facial region, each normalised to the face's bounding box (0..1, origin bottom left).
struct FaceLandmarkRegion {
    std::vector<graphics::Point> normalizedPoints;
    std::size_t pointCount() const { return normalizedPoints.size(); }
};

// The regions a face may carry; any of them may be missing.
struct FaceLandmarks {
    std::optional<FaceLandmarkRegion> faceContour, outerLips, innerLips, leftEye, rightEye, leftPupil,
        rightPupil, leftEyebrow, rightEyebrow, nose, noseCrest, medianLine;
};

// One face found on a picture. The box is in normalised coordinates of the upright picture: 0..1
// on both axes, origin at the bottom left, y growing upwards.
struct FaceObservation {
    graphics::Rect boundingBox;
    double confidence = 0;
    std::optional<FaceLandmarks> landmarks;
};

}  // namespace platform::vision
