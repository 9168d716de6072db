#include "platform/vision/DlibFaceDetector.h"

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/vision/FrontalFaceModel.h"
#include "platform/vision/ImageMat.h"

namespace platform::vision {

namespace {

// The smallest face, in pixels, that dlib's frontal detector finds: its window's width.
constexpr double DETECTOR_FACE = 80;
// The window finds faces from about 0.8 to 1.2 times its own width, so single levels this far apart
// leave no face size unsearched between them (dlib's own pyramid steps by 1.2, one level more).
constexpr double CLOSER_STEP = 1.26;

double smallestFace(const FaceDetectorOptions& options) {
    return options.minFaceSize > 0 ? options.minFaceSize : 0.1;
}

// How a frame is searched: dlib's whole pyramid from `width` pixels wide down; when that finds no
// face, the single levels `closer` (widths, largest first).
struct Search {
    int width = 0;
    std::vector<int> closer;
};

Search searchFor(int width, int height, const FaceDetectorOptions& options,
                 const DlibFaceDetector::Tuning& tuning) {
    Search search;
    // Bounded before it becomes a whole number: a tiny `minFaceSize` would overflow it.
    const int enlarged =
        static_cast<int>(std::clamp(std::ceil(DETECTOR_FACE / smallestFace(options)), 1.0, 2.0 * width));
    if (options.performanceMode == FaceDetectorOptions::PerformanceMode::Accurate) {
        search.width = enlarged;
        return search;
    }
    // The coarse pass sees the faces close to the camera cheaply. Faces down to `minFaceSize` need
    // the frame enlarged, several times the cost, so only the sizes the coarse pass cannot see are
    // searched, and only when it found nothing.
    search.width = std::clamp(tuning.fastWidth, 1, width);
    if (enlarged <= search.width) return search;
    const double range = double(enlarged) / search.width;
    const int levels = static_cast<int>(std::ceil(std::log(range) / std::log(CLOSER_STEP) - 1e-9));
    const double step = std::pow(range, 1.0 / levels);
    for (int k = 0; k < levels; ++k) {
        const double level = enlarged / std::pow(step, k);
        // A level on which the window does not fit can hold no face.
        if (level >= DETECTOR_FACE && level * height / width >= DETECTOR_FACE)
            search.closer.push_back(static_cast<int>(std::lround(level)));
    }
    return search;
}

// A find of dlib's, in the frame's pixels.
struct Find {
    double left, top, right, bottom, score;
    dlib::rectangle box() const {
        return dlib::rectangle(std::lround(left), std::lround(top), std::lround(right) - 1,
                               std::lround(bottom) - 1);
    }
};

// dlib's finds on `gray` searched at `width` pixels wide that are faces for the options: scoring
// at least the tuning's minimum, at least `minFaceSize` wide; clamped to the frame.
void scan(dlib::frontal_face_detector& detector, const cv::Mat& gray, int width,
          const FaceDetectorOptions& options, const DlibFaceDetector::Tuning& tuning,
          std::vector<Find>& finds) {
    const double factor = double(width) / gray.cols;
    const cv::Mat work = ImageMat::scaled(gray, factor);
    std::vector<dlib::rect_detection> detections;
    detector(dlib::cv_image<unsigned char>(work), detections, 0.0);
    const double smallest = std::max(0.0, options.minFaceSize) * gray.cols;
    for (const auto& d : detections) {
        if (d.detection_confidence < tuning.minimumScore) continue;
        const double left = std::clamp(d.rect.left() / factor, 0.0, double(gray.cols));
        const double top = std::clamp(d.rect.top() / factor, 0.0, double(gray.rows));
        const double right = std::clamp((d.rect.right() + 1) / factor, 0.0, double(gray.cols));
        const double bottom = std::clamp((d.rect.bottom() + 1) / factor, 0.0, double(gray.rows));
        if (right - left < smallest || bottom <= top) continue;
        finds.push_back({left, top, right, bottom, d.detection_confidence});
    }
}

}  // namespace

// The detector's model and the thread it is used on; requests hold it until they are answered.
struct DlibFaceDetector::Worker {
    dispatch::SerialQueue queue{"face.detector"};
    // Made on first use, on the worker's thread (or the caller's, for detectNow): the model, and
    // the same searching the picture at its own scale only.
    std::unique_ptr<dlib::frontal_face_detector> model;
    std::unique_ptr<dlib::frontal_face_detector> oneLevel;
    std::mutex mutex;  // the models are not safe for concurrent use

    void load() {
        if (model) return;
        model = std::make_unique<dlib::frontal_face_detector>(makeFrontalFaceDetector());
        dlib::frontal_face_detector::image_scanner_type scanner;
        scanner.copy_configuration(model->get_scanner());
        scanner.set_max_pyramid_levels(1);
        std::vector<dlib::frontal_face_detector::feature_vector_type> weights;
        for (unsigned long i = 0; i < model->num_detectors(); ++i) weights.push_back(model->get_w(i));
        oneLevel =
            std::make_unique<dlib::frontal_face_detector>(scanner, model->get_overlap_tester(), weights);
    }

    // The finds of the closer levels: a face is found on neighbouring levels alike, and counted once,
    // at its best score, as dlib's own pyramid does.
    std::vector<Find> scanCloser(const cv::Mat& gray, const std::vector<int>& widths,
                                 const FaceDetectorOptions& options, const Tuning& tuning) {
        std::vector<Find> finds;
        for (int width : widths) scan(*oneLevel, gray, width, options, tuning, finds);
        std::stable_sort(finds.begin(), finds.end(),
                         [](const Find& a, const Find& b) { return a.score > b.score; });
        const auto& overlaps = model->get_overlap_tester();
        std::vector<Find> kept;
        for (const auto& f : finds) {
            const bool seen = std::any_of(kept.begin(), kept.end(),
                                          [&](const Find& k) { return overlaps(k.box(), f.box()); });
            if (!seen) kept.push_back(f);
        }
        return kept;
    }

    Result detect(const VisionImage& image, const FaceDetectorOptions& options, const Tuning& tuning) {
        Result result;
        if (!image.image.hasBitmap()) {
            result.error = "The image has no bitmap to search for faces.";
            return result;
        }
        try {
            const cv::Mat gray = ImageMat::uprightGray(image);
            const Search plan = searchFor(gray.cols, gray.rows, options, tuning);
            std::vector<Find> finds;
            {
                std::lock_guard lock(mutex);
                load();
                scan(*model, gray, plan.width, options, tuning, finds);
                if (finds.empty() && !plan.closer.empty())
                    finds = scanCloser(gray, plan.closer, options, tuning);
            }
            std::vector<DetectedFace> faces;
            for (const auto& f : finds)
                faces.push_back({graphics::Rect(f.left, f.top, f.right - f.left, f.bottom - f.top)});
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
