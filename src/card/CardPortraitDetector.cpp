#include "card/CardPortraitDetector.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "card/CardLayout.h"
#include "card/CardRectifier.h"
#include "card/MotionBlur.h"
#include "platform/vision/ImageMat.h"

namespace velmora::card {

using platform::vision::DlibFaceLandmarksDetector;
using platform::vision::FaceLandmarksResult;
using platform::vision::ImageMat;
using platform::vision::VisionImage;

namespace {

// Width of the rectified card whose portrait area is searched: its portrait is then about 210
// pixels wide and the face in it well above the detector's 80 pixels, whatever the card's size in
// the picture.
constexpr int CARD_WIDTH = 900;
// The portrait area enlarged by this much is searched again when no face was found on the card:
// a soft photo's face often scores above the detector's threshold then.
constexpr double CLOSER_ENLARGEMENT = 1.7;
// The shorter side below which a picture is not searched for a card.
constexpr int SMALLEST_CARD_PICTURE = 240;
// Contrast-limited equalisation of the portrait area for the last closer looks: a deep or brown
// face on a saturated red or blue ground is a dark patch on a dark ground in grey, its features
// a few grey levels apart.
constexpr double EQUALISING_CLIP = 2.0;
constexpr int EQUALISING_TILES = 4;  // a side
// The camera's smears undone on a portrait in which no face was found otherwise, at most.
constexpr std::size_t SMEARS = 2;

struct Found : DlibFaceLandmarksDetector::Found {
    bool counts = false;  // scores high enough for where it was found
};

// Where the face of a portrait sits in the portrait area, as shares of the area: the printed photo
// fills about 0.28 to 0.93 of its width and 0.16 to 0.74 of its height, and the face, a third of
// the area's width, lies in the middle of the photo's upper part. A box found there is trusted at
// the detector's own boundary (a score of 0) rather than at the minimum score asked elsewhere: a
// blurred or dark face scores low, while an empty photo area, its ground, lines and printing do not
// reach that boundary in that place.
bool wherePortraitFaceSits(const cv::Rect2d& box, cv::Size area) {
    const double x = (box.x + box.width / 2) / area.width, y = (box.y + box.height / 2) / area.height;
    const double width = box.width / area.width;
    return x > 0.40 && x < 0.90 && y > 0.20 && y < 0.60 && width > 0.18 && width < 0.45;
}

// Glare, a lamp's bright spot or a shadow across the portrait leaves a deep or brown face a dark
// patch whose features lie a few grey levels apart on a lit ground, which equalising over a few
// tiles does not separate. Divided by the light's slow change across it (a blur wider than an
// eye, narrower than the face), each pixel is as bright as it is against its surroundings, at
// mid-grey where it is as bright as they are.
cv::Mat evenlyLit(const cv::Mat& gray) {
    constexpr double LIGHT_SPREAD = 25;  // pixels, of a portrait area about 320 wide
    constexpr double MID_GREY = 160;
    cv::Mat f, light, out;
    gray.convertTo(f, CV_32F);
    cv::GaussianBlur(f, light, {}, LIGHT_SPREAD);
    cv::Mat(f / (light + 1) * MID_GREY).convertTo(out, CV_8U);
    return out;
}

// The portrait area of a card lying in the picture, straightened, and the transform from its
// pixels back to the picture's; none when no card is seen.
struct PortraitArea {
    cv::Mat gray;
    cv::Mat toArea, toPicture;  // 3 x 3, from the picture's pixels and back
};

std::optional<PortraitArea> portraitArea(const VisionImage& image, const cv::Mat& gray) {
    // Even filling such a picture, a card's portrait would be smaller than the smallest face the
    // detector finds; and the model's first, warming use on a small blank picture stays short.
    if (std::min(gray.cols, gray.rows) < SMALLEST_CARD_PICTURE) return std::nullopt;
    const auto quad = CardRectifier::findCard(image);
    if (!quad) return std::nullopt;
    const cv::Mat toCard = CardRectifier::toCard(*quad, CARD_WIDTH);
    const int cardHeight = static_cast<int>(std::lround(CARD_WIDTH / CardRectifier::CARD_ASPECT));
    const cv::Rect2d share = CardLayout::portraitArea();
    const cv::Rect area(static_cast<int>(share.x * CARD_WIDTH), static_cast<int>(share.y * cardHeight),
                        static_cast<int>(share.width * CARD_WIDTH), static_cast<int>(share.height * cardHeight));
    // Only the area itself is warped: the transform shifted so that its corner is the origin.
    const cv::Mat shift = (cv::Mat_<double>(3, 3) << 1, 0, -area.x, 0, 1, -area.y, 0, 0, 1);
    const cv::Mat toArea = shift * toCard;
    PortraitArea out;
    cv::warpPerspective(gray, out.gray, toArea, area.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    out.toArea = toArea;
    out.toPicture = toArea.inv();
    return out;
}

// The portrait area with each pixel at its brightest channel. Luminance weighs green most, so a
// deep or brown face, brightest in red, sinks into a few dark grey levels there, features and all;
// its brightest channel keeps them apart whatever the skin's hue, and lifts a saturated red or
// blue ground away from the face.
cv::Mat brightestPortraitArea(const VisionImage& image, const PortraitArea& area) {
    cv::Mat colour;
    cv::warpPerspective(ImageMat::uprightBgr(image), colour, area.toArea, area.gray.size(), cv::INTER_LINEAR,
                        cv::BORDER_REPLICATE);
    return ImageMat::brightestChannel(colour);
}

}  // namespace

CardPortraitDetector::CardPortraitDetector() : CardPortraitDetector(Options{}) {}

CardPortraitDetector::CardPortraitDetector(Options options)
    : options_(options), detector_({options.workingWidth, options.upsampling, options.minimumScore}) {}

CardPortraitDetector::~CardPortraitDetector() = default;

FaceLandmarksResult CardPortraitDetector::perform(const VisionImage& image) {
    FaceLandmarksResult result;
    if (!image.image.hasBitmap()) {
        result.error = "The image has no bitmap to search for faces.";
        return result;
    }
    try {
        const cv::Mat gray = ImageMat::uprightGray(image);
        std::optional<PortraitArea> portrait;
        if (options_.lookCloser) portrait = portraitArea(image, gray);

        const auto counting = [&](const DlibFaceLandmarksDetector::Found& f) {
            return f.score >= options_.minimumScore;
        };
        std::vector<Found> found;
        for (const auto& f : detector_.searchWhole(gray)) found.push_back({f, counting(f)});
        if (portrait) {
            std::vector<Found> onCard;
            // One look at the area as `pixels`, `enlargement` times its size; whether a face now
            // counts on the card.
            const auto look = [&](const cv::Mat& pixels, double enlargement) {
                for (auto f : detector_.search(pixels)) {
                    const double toArea = 1 / enlargement;
                    f.box = cv::Rect2d(f.box.x * toArea, f.box.y * toArea, f.box.width * toArea, f.box.height * toArea);
                    const bool counts = counting(f) || wherePortraitFaceSits(f.box, portrait->gray.size());
                    onCard.push_back({f, counts});
                }
                return std::any_of(onCard.begin(), onCard.end(), [](const Found& f) { return f.counts; });
            };
            // A soft, blurred or dark portrait scores low as it stands: it is looked at again
            // enlarged, sharpened, equalised, then at its brightest channel equalised, as it
            // stands and enlarged, then with the camera's smear undone, then evenly lit, only
            // while no face counts. (The grey area equalised and
            // enlarged too found one face more in two hundred, for the cost of the enlarged
            // look again on every card without a face.)
            const auto equalised = [](const cv::Mat& area) {
                cv::Mat out;
                cv::createCLAHE(EQUALISING_CLIP, {EQUALISING_TILES, EQUALISING_TILES})->apply(area, out);
                return out;
            };
            const bool faceSeen = std::any_of(found.begin(), found.end(), counting);
            bool counted = look(portrait->gray, 1) || faceSeen ||
                           look(ImageMat::scaled(portrait->gray, CLOSER_ENLARGEMENT), CLOSER_ENLARGEMENT) ||
                           look(ImageMat::sharpened(portrait->gray, 2, 1), 1) ||
                           look(equalised(portrait->gray), 1);
            // A look at the area as it stands and enlarged.
            const auto lookAtBoth = [&](const cv::Mat& pixels) {
                return look(pixels, 1) ||
                       look(ImageMat::scaled(pixels, CLOSER_ENLARGEMENT), CLOSER_ENLARGEMENT);
            };
            if (!counted) {
                const cv::Mat brightest = brightestPortraitArea(image, *portrait);
                counted = lookAtBoth(equalised(brightest));
                // A phone that moves while the shutter is open smears the portrait with the rest of
                // the card, beyond what sharpening brings back; the streak read from the area itself
                // is undone, in grey and at the brightest channel, the likeliest streak first.
                if (!counted) {
                    for (const auto& streak : MotionBlur::estimate(portrait->gray, SMEARS)) {
                        counted = lookAtBoth(MotionBlur::deconvolved(portrait->gray, streak)) ||
                                  lookAtBoth(equalised(MotionBlur::deconvolved(brightest, streak)));
                        if (counted) break;
                    }
                }
                if (!counted) lookAtBoth(equalised(evenlyLit(portrait->gray)));
            }
            for (auto& f : onCard) {
                // Back into the picture: the box around the face's corners seen there.
                std::vector<cv::Point2f> corners = {
                    cv::Point2f(float(f.box.x), float(f.box.y)), cv::Point2f(float(f.box.br().x), float(f.box.y)),
                    cv::Point2f(float(f.box.br().x), float(f.box.br().y)), cv::Point2f(float(f.box.x), float(f.box.br().y))};
                cv::perspectiveTransform(corners, corners, portrait->toPicture);
                f.box = cv::boundingRect(corners);
                found.push_back(f);
            }
        }
        std::vector<DlibFaceLandmarksDetector::Found> faces;
        for (const auto& f : found) {
            if (f.counts) faces.push_back(f);
        }
        result.observations = DlibFaceLandmarksDetector::observations(std::move(faces), gray.size());
    } catch (const std::exception& e) {
        result.observations.clear();
        result.error = std::string("Face detection failed: ") + e.what();
    }
    return result;
}

}  // namespace velmora::card
