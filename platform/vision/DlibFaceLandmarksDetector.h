#pragma once

#include <future>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <vector>

#include "platform/vision/FaceLandmarksDetector.h"

namespace platform::vision {

// Still-photo face detection on dlib's HOG frontal face detector, which needs no model file. It
// reports boxes without landmark regions: the landmark models at hand may not be used commercially.
//
// The detector finds faces of 80 pixels and more, and its cost grows with the area it searches, so
// a picture is searched whole on a copy `workingWidth` pixels wide: faces of about
// 80 / workingWidth of the width and more (a quarter of it at 320 pixels), whatever their colour.
// Detections scoring below `minimumScore` are dropped; of faces found overlapping, the better
// scored is reported. Readers that know where to look closer search a picture of their own making
// with `search`.
class DlibFaceLandmarksDetector : public FaceLandmarksDetector {
public:
    struct Options {
        int workingWidth = 320;
        // Enlargements of the whole-picture copy by dlib's pyramid, each doubling its sides.
        int upsampling = 0;
        double minimumScore = 0.5;
    };

    // A face as the detector saw it, in pixels of the picture searched, with its score.
    struct Found {
        cv::Rect2d box;
        double score;
    };

    // The detector's model is built on a thread of its own from the moment the detector is made,
    // so that a screen that makes it on opening does not build it on its main queue with the
    // first photo; a search that comes sooner waits for it.
    DlibFaceLandmarksDetector();
    explicit DlibFaceLandmarksDetector(Options options);
    ~DlibFaceLandmarksDetector() override;

    FaceLandmarksResult perform(const VisionImage& image) override;

    // Every face of an upright grey picture searched whole, on its `workingWidth` copy, in the
    // picture's pixels, down to the detector's own boundary (a score of 0).
    std::vector<Found> searchWhole(const cv::Mat& gray);
    // Every face of an upright grey picture searched as it stands, in its pixels, down to the
    // detector's own boundary.
    std::vector<Found> search(const cv::Mat& gray);
    // The faces to report on an upright picture of `size`: best scored first, each overlapping a
    // better one dropped, in normalised coordinates with the origin at the picture's bottom left.
    static std::vector<FaceObservation> observations(std::vector<Found> faces, cv::Size size);

    const Options& options() const { return options_; }

private:
    struct Model;
    Model& model();  // with `mutex_` held

    Options options_;
    std::mutex mutex_;  // the model is not safe for concurrent use
    std::future<std::unique_ptr<Model>> building_;
    std::unique_ptr<Model> model_;
};

}  // namespace platform::vision
