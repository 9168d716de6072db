/*
 * Searches an image for frontal faces with dlib and reports them as rectangles in the pixels of
 * the upright image. Queued and direct calls meet in one shared worker, which turns the image
 * grey, scales it to a width chosen from the options, runs the model and maps the finds back.
 * Queued requests run on the worker's serial queue and hand their result to the main run loop;
 * direct calls run on the caller's thread, so a mutex guards the shared model.
 */
#include "platform/vision/DlibFaceDetector.h"

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/vision/FrontalFaceModel.h"
#include "platform/vision/ImageMat.h"

namespace platform::vision {

namespace {

// The smallest face, in pixels, that dlib's frontal detector finds.
constexpr double DETECTOR_FACE = 80;

// The width at which a frame `width` pixels wide is searched.
int searchWidth(int width, const FaceDetectorOptions& options, const DlibFaceDetector::Tuning& tuning) {
    // Never enlarges: a frame narrower than the tuned width is searched at its own width.
    if (options.performanceMode == FaceDetectorOptions::PerformanceMode::Fast)
        return std::clamp(tuning.fastWidth, 1, width);
    const double smallest = options.minFaceSize > 0 ? options.minFaceSize : 0.1;
    // With a smallest face of 0.25 this gives 80 / 0.25 = 320 pixels; with 0.1 it gives 800, which
    // a frame 300 pixels wide caps at 600.
    return std::clamp(static_cast<int>(std::ceil(DETECTOR_FACE / smallest)), 1, 2 * width);
}

}  // namespace

// The detector's model and the thread it is used on; requests hold it until they are answered.
struct DlibFaceDetector::Worker {
    dispatch::SerialQueue queue{"face.detector"};
    // Made on first use, on the worker's thread (or the caller's, for detectNow).
    std::unique_ptr<dlib::frontal_face_detector> model;
    std::mutex mutex;  // the model is not safe for concurrent use

    Result detect(const VisionImage& image, const FaceDetectorOptions& options, const Tuning& tuning) {
        Result result;
        if (!image.image.hasBitmap()) {
            result.error = "The image has no bitmap to search for faces.";
            return result;
        }
        try {
            const cv::Mat gray = ImageMat::uprightGray(image);
            const int width = searchWidth(gray.cols, options, tuning);
            const double factor = double(width) / gray.cols;
            const cv::Mat work = ImageMat::scaled(gray, factor);
            std::vector<dlib::rect_detection> detections;
            {
                // The queue alone does not keep calls apart, since detectNow bypasses it. Only the
                // model needs the lock, so greying and scaling stay outside it.
                std::lock_guard lock(mutex);
                if (!model) model = std::make_unique<dlib::frontal_face_detector>(makeFrontalFaceDetector());
                (*model)(dlib::cv_image<unsigned char>(work), detections, 0.0);
            }
            std::vector<DetectedFace> faces;
            const double smallest = std::max(0.0, options.minFaceSize) * gray.cols;
            for (const auto& d : detections) {
                if (d.detection_confidence < tuning.minimumScore) continue;
                const double left = std::clamp(d.rect.left() / factor, 0.0, double(gray.cols));
                const double top = std::clamp(d.rect.top() / factor, 0.0, double(gray.rows));
                // dlib's right and bottom edges are inclusive, hence the + 1: at a factor of 0.5,
                // a find from 10 to 49 becomes 20 to 100.
                const double right = std::clamp((d.rect.right() + 1) / factor, 0.0, double(gray.cols));
                const double bottom = std::clamp((d.rect.bottom() + 1) / factor, 0.0, double(gray.rows));
                if (right - left < smallest || bottom <= top) continue;
                faces.push_back({graphics::Rect(left, top, right - left, bottom - top)});
            }
            // An empty list means that the search ran and found no one; after a failure the list
            // stays unset and only the error is filled in.
            result.faces = std::move(faces);
        } catch (const std::exception& e) {
            result.error = std::string("Face detection failed: ") + e.what();
        }
        return result;
    }
};

DlibFaceDetector::DlibFaceDetector(FaceDetectorOptions options) : DlibFaceDetector(options, Tuning{}) {}

DlibFaceDetector::DlibFaceDetector(FaceDetectorOptions options, Tuning tuning)
    : options_(options), tuning_(tuning), worker_(std::make_shared<Worker>()) {}

DlibFaceDetector::~DlibFaceDetector() = default;

void DlibFaceDetector::process(const VisionImage& image, Completion completion) {
    // Captures the worker and copies of the settings, not `this`, so the task does not depend on
    // the detector's lifetime.
    worker_->queue.async([worker = worker_, options = options_, tuning = tuning_, image,
                          completion = std::move(completion)]() mutable {
        Result result = worker->detect(image, options, tuning);
        dispatch::RunLoop::main().async([completion = std::move(completion), result = std::move(result)]() mutable {
            if (completion) completion(std::move(result.faces), std::move(result.error));
        });
    });
}

DlibFaceDetector::Result DlibFaceDetector::detectNow(const VisionImage& image) {
    return worker_->detect(image, options_, tuning_);
}

}  // namespace platform::vision
