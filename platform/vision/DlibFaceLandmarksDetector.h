#pragma once

#include <memory>
#include <mutex>

#include "platform/vision/FaceLandmarksDetector.h"

namespace platform::vision {

// Still-photo face detection on dlib's HOG frontal face detector, which needs no model file. It
// reports boxes without landmark regions: the landmark models at hand may not be used commercially.
//
// The picture is searched on a copy about 640 pixels wide, enlarged once by dlib's pyramid, which
// finds the small printed portrait of a card in a camera frame more reliably than the full-size
// picture does; detections scoring below 0.5 are dropped (a badge or an emblem may come close).
class DlibFaceLandmarksDetector : public FaceLandmarksDetector {
public:
    struct Options {
        int workingWidth = 640;
        int upsampling = 1;
        double minimumScore = 0.5;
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
