#include "platform/vision/DlibFaceLandmarksDetector.h"

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms/interpolation.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/vision/ImageMat.h"

namespace platform::vision {

namespace {

// Width of the colour copy in which skin-coloured patches are looked for.
constexpr int PATCH_SEARCH_WIDTH = 240;
// A patch is searched enlarged (or reduced) so that its longer side measures this many pixels: a
// face as wide as the patch is then well above the detector's 80 pixels, and a face half as wide
// as a face-and-neck patch still reaches them.
constexpr double PATCH_SIDE = 150;
// Side of the searched square around a patch, in patch sides.
constexpr double SQUARE_SIDE = 2.2;
// At most this many patches are looked at, the largest first.
constexpr std::size_t MAX_PATCHES = 6;

struct Found {
    cv::Rect2d box;  // in pixels of the upright picture
    double score;
};

// Scaled by `factor` on both axes, never below one pixel.
cv::Mat resized(const cv::Mat& picture, double factor) {
    if (factor == 1) return picture;
    const cv::Size size(std::max(1, static_cast<int>(std::lround(picture.cols * factor))),
                        std::max(1, static_cast<int>(std::lround(picture.rows * factor))));
    cv::Mat out;
    cv::resize(picture, out, size, 0, 0, factor < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

dlib::array2d<unsigned char> toDlib(const cv::Mat& gray) {
    dlib::array2d<unsigned char> pixels(gray.rows, gray.cols);
    for (int y = 0; y < gray.rows; ++y) std::copy_n(gray.ptr<unsigned char>(y), gray.cols, &pixels[y][0]);
    return pixels;
}

// A part of the upright picture to search closer up, in its pixels, and the factor that brings the
// patch in it to PATCH_SIDE.
struct Square {
    cv::Rect area;
    double factor;
};

// Squares around skin-coloured patches of a face's size, the largest patches first.
std::vector<Square> skinSquares(const VisionImage& image, cv::Size upright, double smallestFace,
                                double largestFace) {
    const double factor = std::min(1.0, double(PATCH_SEARCH_WIDTH) / upright.width);
    const cv::Mat small = ImageMat::uprightBgr(image, factor);
    if (small.empty()) return {};
    // Skin of most complexions in fairly white light falls in this chroma box, the usual one for
    // finding faces; the red and blue backdrops of identity photos and a card's light blue ground
    // do not. A face in a grey picture or under coloured light is left to the whole-picture search.
    cv::Mat ycc, skin;
    cv::cvtColor(small, ycc, cv::COLOR_BGR2YCrCb);
    cv::inRange(ycc, cv::Scalar(0, 136, 77), cv::Scalar(255, 173, 127), skin);
    cv::morphologyEx(skin, skin, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, {3, 3}));

    cv::Mat labels, stats, centres;
    const int count = cv::connectedComponentsWithStats(skin, labels, stats, centres, 8, CV_32S);
    struct Patch {
        cv::Rect box;
        int area;
    };
    std::vector<Patch> patches;
    const double minSide = smallestFace * small.cols, maxSide = largestFace * small.cols;
    for (int i = 1; i < count; ++i) {
        const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                           stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        const int area = stats.at<int>(i, cv::CC_STAT_AREA);
        const int side = std::max(box.width, box.height);
        // A face is a compact patch, neither a streak nor a scatter of specks; a wooden desk or a
        // bare arm is larger than the faces that the whole-picture search misses.
        if (side < minSide || side > maxSide) continue;
        if (area < 0.35 * box.area() || box.width > 2.5 * box.height || box.height > 2.5 * box.width)
            continue;
        patches.push_back({box, area});
    }
    std::sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) { return a.area > b.area; });

    std::vector<Square> squares;
    const cv::Rect whole(0, 0, upright.width, upright.height);
    for (const auto& p : patches) {
        if (squares.size() == MAX_PATCHES) break;
        const double side = std::max(p.box.width, p.box.height) / factor;
        const cv::Point2d centre((p.box.x + p.box.width / 2.0) / factor,
                                 (p.box.y + p.box.height / 2.0) / factor);
        // A speck beside a patch already looked at (a hand, the neck) is seen with it.
        const bool seen = std::any_of(squares.begin(), squares.end(), [&](const Square& s) {
            return s.area.contains(cv::Point(centre)) && side * s.factor < PATCH_SIDE;
        });
        if (seen) continue;
        const double half = SQUARE_SIDE * side / 2;
        const cv::Rect area = cv::Rect(cv::Point(int(centre.x - half), int(centre.y - half)),
                                       cv::Point(int(centre.x + half), int(centre.y + half))) &
                              whole;
        if (area.width < 8 || area.height < 8) continue;
        squares.push_back({area, PATCH_SIDE / side});
    }
    return squares;
}

// Intersection over union.
double overlap(const cv::Rect2d& a, const cv::Rect2d& b) {
    const double common = (a & b).area();
    const double either = a.area() + b.area() - common;
    return either > 0 ? common / either : 0;
}

}  // namespace

struct DlibFaceLandmarksDetector::Model {
    dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();

    // Faces on an upright grey picture, in its pixels, scaled back by `toPicture` and shifted by
    // `origin`.
    void search(dlib::array2d<unsigned char>& pixels, double toPicture, cv::Point2d origin,
                std::vector<Found>& found) {
        std::vector<dlib::rect_detection> detections;
        detector(pixels, detections, 0.0);
        for (const auto& d : detections) {
            found.push_back(
                {cv::Rect2d(origin.x + d.rect.left() * toPicture, origin.y + d.rect.top() * toPicture,
                            d.rect.width() * toPicture, d.rect.height() * toPicture),
                 d.detection_confidence});
        }
    }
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
        const double scale = std::min(1.0, double(std::max(1, options_.workingWidth)) / gray.cols);
        const cv::Mat work = resized(gray, scale);
        auto whole = toDlib(work);
        double enlargement = 1;
        for (int i = 0; i < options_.upsampling; ++i) {
            dlib::pyramid_up(whole);
            enlargement *= 2;
        }

        std::vector<Square> squares;
        if (options_.lookCloser) {
            // The whole-picture search finds faces from about 80 of its pixels up; patches up to
            // half again that size are still looked at, since a face seldom fills its patch.
            const double coarsest = 80.0 / (work.cols * enlargement);
            squares = skinSquares(image, gray.size(), options_.smallestFace, std::min(0.4, 1.5 * coarsest));
        }
        std::vector<cv::Mat> crops;
        for (const auto& s : squares) crops.push_back(resized(gray(s.area), s.factor));

        std::vector<Found> found;
        {
            std::lock_guard lock(mutex_);
            if (!model_) model_ = std::make_unique<Model>();
            model_->search(whole, 1 / (scale * enlargement), {0, 0}, found);
            for (std::size_t i = 0; i < squares.size(); ++i) {
                auto pixels = toDlib(crops[i]);
                model_->search(pixels, 1 / squares[i].factor, cv::Point2d(squares[i].area.tl()), found);
            }
        }
        std::erase_if(found, [&](const Found& f) { return f.score < options_.minimumScore; });
        std::stable_sort(found.begin(), found.end(),
                         [](const Found& a, const Found& b) { return a.score > b.score; });
        std::vector<Found> faces;
        for (const auto& f : found) {
            if (std::none_of(faces.begin(), faces.end(),
                             [&](const Found& g) { return overlap(f.box, g.box) > 0.4; }))
                faces.push_back(f);
        }

        const double width = gray.cols, height = gray.rows;
        for (const auto& f : faces) {
            const double left = std::clamp(f.box.x, 0.0, width);
            const double right = std::clamp(f.box.x + f.box.width, 0.0, width);
            const double top = std::clamp(f.box.y, 0.0, height);
            const double bottom = std::clamp(f.box.y + f.box.height, 0.0, height);
            if (right <= left || bottom <= top) continue;
            FaceObservation face;
            // Normalised, with the origin at the bottom left of the upright picture.
            face.boundingBox = graphics::Rect(left / width, 1 - bottom / height, (right - left) / width,
                                              (bottom - top) / height);
            face.confidence = f.score;
            result.observations.push_back(face);
        }
    } catch (const std::exception& e) {
        result.observations.clear();
        result.error = std::string("Face detection failed: ") + e.what();
    }
    return result;
}

}  // namespace platform::vision
