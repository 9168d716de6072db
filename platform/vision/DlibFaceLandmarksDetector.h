#pragma once

#include <future>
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
// - where an identity card lies in the picture, its portrait area (right of its fields),
//   straightened and enlarged so that the printed portrait, a tenth of a camera frame's width or
//   less, is searched at about twice the detector's smallest face. Neither the skin's colour nor
//   the portrait's ground matters; the card's outline is what is looked for. When neither way
//   finds a face, the portrait area is searched again, enlarged, sharpened, then with its contrast
//   equalised: a soft, blurred or dark photo's face is found there, at a cost paid only by photos
//   still without one.
// Searching the whole frame enlarged instead finds the same portraits at many times the cost.
// Detections scoring below `minimumScore` are dropped (a badge or an emblem may come close), except
// on the card where a portrait's face sits: there the detector's own boundary is enough. A face
// found both ways is reported once, with its better score.
class DlibFaceLandmarksDetector : public FaceLandmarksDetector {
public:
    struct Options {
        int workingWidth = 320;
        // Enlargements of the whole-picture copy by dlib's pyramid, each doubling its sides.
        int upsampling = 0;
        double minimumScore = 0.5;
        // Look closer at the portrait area of a card lying in the picture; off: only the whole
        // picture is searched.
        bool lookCloser = true;
    };

    // The detector's model is built on a thread of its own from the moment the detector is made,
    // so that a screen that makes it on opening does not build it on its main queue with the
    // first photo; a search that comes sooner waits for it.
    DlibFaceLandmarksDetector();
    explicit DlibFaceLandmarksDetector(Options options);
    ~DlibFaceLandmarksDetector() override;

    FaceLandmarksResult perform(const VisionImage& image) override;

private:
    struct Model;
    Options options_;
    std::mutex mutex_;  // the model is not safe for concurrent use
    std::future<std::unique_ptr<Model>> building_;
    std::unique_ptr<Model> model_;
};

}  // namespace platform::vision
