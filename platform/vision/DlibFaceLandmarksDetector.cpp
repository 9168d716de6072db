/*
 * Finds faces on an upright grey copy of a picture and reports them as boxes in fractions of its
 * size, with dlib's score as the confidence. A whole-picture search shrinks wide pictures and
 * optionally doubles them again, then maps the finds back to the original pixels; weak finds and
 * duplicates are dropped after that. The model starts building on another thread at construction,
 * so the first search may have to wait for it. Searches share that one model and take turns on a
 * mutex.
 */
#include "platform/vision/DlibFaceLandmarksDetector.h"

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms/interpolation.h>

#include <algorithm>

#include "platform/vision/FrontalFaceModel.h"
#include "platform/vision/ImageMat.h"

namespace platform::vision {

namespace {

// Expects one byte per pixel. Copies row by row because the rows of a cv::Mat may have padding
// between them.
dlib::array2d<unsigned char> toDlib(const cv::Mat& gray) {
    dlib::array2d<unsigned char> pixels(gray.rows, gray.cols);
    for (int y = 0; y < gray.rows; ++y) std::copy_n(gray.ptr<unsigned char>(y), gray.cols, &pixels[y][0]);
    return pixels;
}

// Intersection over union.
double overlap(const cv::Rect2d& a, const cv::Rect2d& b) {
    const double common = (a & b).area();
    // The shared area is in both boxes, so it is subtracted once. Two 100x100 boxes 40 pixels
    // apart sideways share 6000 of 14000, about 0.43.
    const double either = a.area() + b.area() - common;
    return either > 0 ? common / either : 0;
}

}  // namespace

struct DlibFaceLandmarksDetector::Model {
    dlib::frontal_face_detector detector = makeFrontalFaceDetector();

    // Faces on an upright grey picture, in its pixels, scaled back by `toPicture`.
    std::vector<Found> search(dlib::array2d<unsigned char>& pixels, double toPicture) {
        std::vector<dlib::rect_detection> detections;
        // The threshold adjustment of 0 keeps dlib's own cut-off; `minimumScore` is applied later,
        // in `perform`.
        detector(pixels, detections, 0.0);
        std::vector<Found> found;
        for (const auto& d : detections) {
            found.push_back({cv::Rect2d(d.rect.left() * toPicture, d.rect.top() * toPicture,
                                        d.rect.width() * toPicture, d.rect.height() * toPicture),
                             d.detection_confidence});
        }
        return found;
    }
};

DlibFaceLandmarksDetector::DlibFaceLandmarksDetector() : DlibFaceLandmarksDetector(Options{}) {}

DlibFaceLandmarksDetector::DlibFaceLandmarksDetector(Options options)
    : options_(options), building_(std::async(std::launch::async, [] { return std::make_unique<Model>(); })) {}

// A model still being built is waited for by the future's own destructor.
DlibFaceLandmarksDetector::~DlibFaceLandmarksDetector() = default;

// Call with `mutex_` held, as both searches do. `get` empties the future even when it rethrows a
// failed build, so the next call finds it invalid and builds on its own thread.
DlibFaceLandmarksDetector::Model& DlibFaceLandmarksDetector::model() {
    // A model whose building failed is tried again here, and fails with an error report.
    if (!model_) model_ = building_.valid() ? building_.get() : std::make_unique<Model>();
    return *model_;
}

std::vector<DlibFaceLandmarksDetector::Found> DlibFaceLandmarksDetector::searchWhole(const cv::Mat& gray) {
    // Never above 1: a picture narrower than `workingWidth` keeps its size here.
    const double scale = std::min(1.0, double(std::max(1, options_.workingWidth)) / gray.cols);
    auto whole = toDlib(ImageMat::scaled(gray, scale));
    double enlargement = 1;
    for (int i = 0; i < options_.upsampling; ++i) {
        dlib::pyramid_up(whole);
        enlargement *= 2;
    }
    std::lock_guard lock(mutex_);
    // Undoes both resizings: a 1280 pixel wide picture with a working width of 640 and one
    // upsampling has 0.5 * 2 = 1, so its boxes need no change.
    return model().search(whole, 1 / (scale * enlargement));
}

// Searches the pixels as given, without resizing, and leaves the finds unfiltered by score.
std::vector<DlibFaceLandmarksDetector::Found> DlibFaceLandmarksDetector::search(const cv::Mat& gray) {
    auto pixels = toDlib(gray);
    std::lock_guard lock(mutex_);
    return model().search(pixels, 1);
}

std::vector<FaceObservation> DlibFaceLandmarksDetector::observations(std::vector<Found> found, cv::Size size) {
    // Best score first, so that of overlapping finds the strongest is kept and the weaker ones are
    // measured against it.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.score > b.score; });
    std::vector<Found> faces;
    for (const auto& f : found) {
        if (std::none_of(faces.begin(), faces.end(), [&](const Found& g) { return overlap(f.box, g.box) > 0.4; }))
            faces.push_back(f);
    }

    std::vector<FaceObservation> observations;
    const double width = size.width, height = size.height;
    for (const auto& f : faces) {
        const double left = std::clamp(f.box.x, 0.0, width);
        const double right = std::clamp(f.box.x + f.box.width, 0.0, width);
        const double top = std::clamp(f.box.y, 0.0, height);
        const double bottom = std::clamp(f.box.y + f.box.height, 0.0, height);
        // Drops a box lying wholly outside the picture, which clamping has reduced to nothing.
        if (right <= left || bottom <= top) continue;
        FaceObservation face;
        // Normalised, with the origin at the bottom left of the upright picture.
        face.boundingBox =
            graphics::Rect(left / width, 1 - bottom / height, (right - left) / width, (bottom - top) / height);
        face.confidence = f.score;
        observations.push_back(face);
    }
    return observations;
}

FaceLandmarksResult DlibFaceLandmarksDetector::perform(const VisionImage& image) {
    FaceLandmarksResult result;
    if (!image.image.hasBitmap()) {
        result.error = "The image has no bitmap to search for faces.";
        return result;
    }
    try {
        const cv::Mat gray = ImageMat::uprightGray(image);
        auto found = searchWhole(gray);
        std::erase_if(found, [&](const Found& f) { return f.score < options_.minimumScore; });
        result.observations = observations(std::move(found), gray.size());
    } catch (const std::exception& e) {
        // Leaves no partial finds beside an error; a failed model build rethrown by `model` ends
        // here too.
        result.observations.clear();
        result.error = std::string("Face detection failed: ") + e.what();
    }
    return result;
}

}  // namespace platform::vision
