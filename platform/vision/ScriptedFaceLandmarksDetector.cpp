/*
 * Returns a preset landmarks result from every `perform` call and builds sample faces to put in
 * it. The setters replace the whole result, so observations and an error never stand together. One
 * mutex guards the result, the call count and the last image.
 */
#include "platform/vision/ScriptedFaceLandmarksDetector.h"

#include <cmath>

namespace platform::vision {

namespace {

FaceLandmarkRegion region(std::vector<graphics::Point> points) {
    return FaceLandmarkRegion{std::move(points)};
}

// Points on an ellipse around (cx, cy), from angle a0 to a1 (radians).
FaceLandmarkRegion arc(double cx, double cy, double rx, double ry, double a0, double a1, int count) {
    std::vector<graphics::Point> points;
    for (int i = 0; i < count; ++i) {
        // Dividing by count - 1 puts a point on both ends of the arc, so count must be at least 2.
        // On a full turn the last point falls on the first: the 10 points of the outer lips mark 9
        // different places.
        const double a = a0 + (a1 - a0) * i / (count - 1);
        points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return region(std::move(points));
}

}  // namespace

FaceLandmarks ScriptedFaceLandmarksDetector::sampleLandmarks() {
    // Normalised to the face box, origin bottom left: eyes high, mouth low.
    FaceLandmarks l;
    // From pi to 2 pi the sine is negative, so with y pointing up this is the lower half: from
    // (0.05, 0.55) down to the chin at (0.5, 0.05) and up to (0.95, 0.55).
    l.faceContour = arc(0.5, 0.55, 0.45, 0.5, M_PI, 2 * M_PI, 11);
    l.outerLips = arc(0.5, 0.25, 0.16, 0.07, 0, 2 * M_PI, 10);
    l.innerLips = arc(0.5, 0.25, 0.1, 0.03, 0, 2 * M_PI, 6);
    l.leftEye = arc(0.32, 0.62, 0.08, 0.03, 0, 2 * M_PI, 8);
    l.rightEye = arc(0.68, 0.62, 0.08, 0.03, 0, 2 * M_PI, 8);
    l.leftPupil = region({{0.32, 0.62}});
    l.rightPupil = region({{0.68, 0.62}});
    // From 0 to pi the arc bulges upwards, from (0.42, 0.68) over (0.32, 0.71) to (0.22, 0.68).
    l.leftEyebrow = arc(0.32, 0.68, 0.1, 0.03, 0, M_PI, 5);
    l.rightEyebrow = arc(0.68, 0.68, 0.1, 0.03, 0, M_PI, 5);
    l.nose = region({{0.45, 0.45}, {0.5, 0.4}, {0.55, 0.45}, {0.5, 0.6}});
    l.noseCrest = region({{0.5, 0.62}, {0.5, 0.5}, {0.5, 0.42}});
    l.medianLine = region({{0.5, 0.95}, {0.5, 0.6}, {0.5, 0.25}, {0.5, 0.05}});
    return l;
}

FaceObservation ScriptedFaceLandmarksDetector::face(const graphics::Rect& boundingBox, bool withLandmarks) {
    FaceObservation observation;
    observation.boundingBox = boundingBox;
    observation.confidence = 1.0;
    if (withLandmarks) observation.landmarks = sampleLandmarks();
    return observation;
}

void ScriptedFaceLandmarksDetector::setObservations(std::vector<FaceObservation> observations) {
    std::lock_guard lock(mutex_);
    result_ = FaceLandmarksResult{std::move(observations), std::nullopt};
}

void ScriptedFaceLandmarksDetector::setError(const std::string& error) {
    std::lock_guard lock(mutex_);
    result_ = FaceLandmarksResult{{}, error};
}

std::size_t ScriptedFaceLandmarksDetector::performCount() const {
    std::lock_guard lock(mutex_);
    return performCount_;
}

std::optional<VisionImage> ScriptedFaceLandmarksDetector::lastImage() const {
    std::lock_guard lock(mutex_);
    return lastImage_;
}

FaceLandmarksResult ScriptedFaceLandmarksDetector::perform(const VisionImage& image) {
    std::lock_guard lock(mutex_);
    ++performCount_;
    lastImage_ = image;
    // The result is copied, not used up, so repeated calls get the same answer until a setter
    // changes it.
    return result_;
}

}  // namespace platform::vision
