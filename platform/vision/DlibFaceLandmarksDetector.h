#pragma once

#include <memory>
#include <mutex>

#include "platform/vision/FaceLandmarksDetector.h"

namespace platform::vision {

// Still-photo face detection on dlib's HOG frontal face detector, which needs no model file. It
// reports boxes without landmark regions: the landmark models at hand may not be used commercially.
//
// The detector finds faces of 80 pixels and more, and its cost grows with the area it searches, so
// a picture is searched in two ways:
// - whole, on a copy `workingWidth` pixels wide: faces of about 80 / workingWidth of the width and
//   more (a quarter of it at 320 pixels), whatever their colour;
// - closer up, where a skin-coloured patch of a face's size lies (the printed portrait of a card in
//   a camera frame is a tenth of the frame's width or less): a square around the patch, enlarged so
//   that a face as wide as the patch is searched at about 150 pixels. Patches from
//   `smallestFace` of the picture's width up are looked at.
// Searching the whole frame enlarged instead finds the same portraits at six times the cost.
// Detections scoring below `minimumScore` are dropped (a badge or an emblem may come close); a face
// found both ways is reported once, with its better score.
class DlibFaceLandmarksDetector : public FaceLandmarksDetector {
public:
    struct Options {
        int workingWidth = 320;
        // Enlargements of the whole-picture copy by dlib's pyramid, each doubling its sides.
        int upsampling = 0;
        double minimumScore = 0.5;
        // Look closer at skin-coloured patches; off: only the whole picture is searched.
        bool lookCloser = true;
        double smallestFace = 0.04;
    };

    DlibFaceLandmarksDetector();
    explicit DlibFaceLandmarksDetector(Options options);
    ~DlibFaceLandmarksDetector() override;

    FaceLandmarksResult perform(const VisionImage& image) override;

private:
    struct Model;
    Options options_;
    std::mutex mutex_;  // the model is not safe for concurrent use
    std::unique_ptr<Model> model_;
};

}  // namespace platform::vision
