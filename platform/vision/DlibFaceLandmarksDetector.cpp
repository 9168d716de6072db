#include "platform/vision/DlibFaceLandmarksDetector.h"

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms/interpolation.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "platform/vision/ImageMat.h"

namespace platform::vision {

struct DlibFaceLandmarksDetector::Model {
    dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
};

DlibFaceLandmarksDetector::DlibFaceLandmarksDetector() : DlibFaceLandmarksDetector(Options{}) {}

DlibFaceLandmarksDetector::DlibFaceLandmarksDetector(Options options) : options_(options) {}

DlibFaceLandmarksDetector::~DlibFaceLandmarksDetector() = default;

FaceLandmarksResult DlibFaceLandmarksDetector::perform(const VisionImage& image) {
    FaceLandmarksResult result;
    if (!image.image.hasBitmap()) {
        result.error = "The image has no bitmap to search for faces.";
        return result;
    }
    try {
        const cv::Mat gray = ImageMat::uprightGray(image);
        const double scale = std::min(1.0, double(options_.workingWidth) / gray.cols);
        cv::Mat work;
        cv::resize(gray, work, {}, scale, scale, cv::INTER_AREA);

        dlib::array2d<unsigned char> pixels(work.rows, work.cols);
        for (int y = 0; y < work.rows; ++y) std::copy_n(work.ptr<unsigned char>(y), work.cols, &pixels[y][0]);
        double enlargement = 1;
        for (int i = 0; i < options_.upsampling; ++i) {
            dlib::pyramid_up(pixels);
            enlargement *= 2;
        }

        std::vector<dlib::rect_detection> detections;
        {
            std::lock_guard lock(mutex_);
            if (!model_) model_ = std::make_unique<Model>();
            model_->detector(pixels, detections, 0.0);
        }
        std::stable_sort(detections.begin(), detections.end(), [](const auto& a, const auto& b) {
            return a.detection_confidence > b.detection_confidence;
        });

        const double toUpright = 1 / (scale * enlargement);
        const double width = gray.cols, height = gray.rows;
        for (const auto& d : detections) {
            if (d.detection_confidence < options_.minimumScore) continue;
            const double left = std::clamp(d.rect.left() * toUpright, 0.0, width);
            const double right = std::clamp((d.rect.right() + 1) * toUpright, 0.0, width);
            const double top = std::clamp(d.rect.top() * toUpright, 0.0, height);
            const double bottom = std::clamp((d.rect.bottom() + 1) * toUpright, 0.0, height);
            if (right <= left || bottom <= top) continue;
            FaceObservation face;
            // Normalised, with the origin at the bottom left of the upright picture.
            face.boundingBox = graphics::Rect(left / width, 1 - bottom / height, (right - left) / width,
                                              (bottom - top) / height);
            face.confidence = d.detection_confidence;
            result.observations.push_back(face);
        }
    } catch (const std::exception& e) {
        result.observations.clear();
        result.error = std::string("Face detection failed: ") + e.what();
    }
    return result;
}

}  // namespace platform::vision
