#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/vision/VisionImage.h"

namespace platform::vision {

// How a face detector is to work. A new record holds the detector's defaults; a caller sets what
// it wants before it makes the detector from it.
struct FaceDetectorOptions {
    enum class PerformanceMode { Fast, Accurate };
    enum class LandmarkMode { None, All };
    enum class ClassificationMode { None, All };

    PerformanceMode performanceMode = PerformanceMode::Fast;
    LandmarkMode landmarkMode = LandmarkMode::None;
    ClassificationMode classificationMode = ClassificationMode::None;
    // The smallest face looked for, as a fraction of the picture's width.
    double minFaceSize = 0.1;

    bool operator==(const FaceDetectorOptions&) const = default;
};

// One face a detector found: its box in the picture's pixels, origin top left.
struct DetectedFace {
    graphics::Rect frame;
};

// Finds faces on camera frames. `process` returns at once; the completion runs later on the main
// queue (never inside the call) with either the faces found (possibly none) or an error text.
class FaceDetector {
public:
    using Completion =
        std::function<void(std::optional<std::vector<DetectedFace>> faces, std::optional<std::string> error)>;

    virtual ~FaceDetector() = default;
    virtual const FaceDetectorOptions& options() const = 0;
    virtual void process(const VisionImage& image, Completion completion) = 0;
};

}  // namespace platform::vision
