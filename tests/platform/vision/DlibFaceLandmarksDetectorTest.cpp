/*
 * Checks a face detector built on dlib at three levels: perform on a whole picture, search on raw
 * grey pixels, and the static step that turns raw finds into observations. The pictures place one
 * photo at a known rectangle on a plain ground, so a find is judged by whether its centre falls
 * inside that rectangle. perform and observations give normalised boxes measured from the bottom
 * left, while search gives pixels from the top left, so each test converts accordingly.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/vision/DlibFaceLandmarksDetector.h"
#include "platform/vision/ImageMat.h"

namespace {

using platform::vision::DlibFaceLandmarksDetector;
using platform::vision::ImageMat;
using platform::vision::VisionImage;

// A portrait photo of the fixtures, cut to its face and shoulders, `width` pixels wide, laid on a
// plain grey-blue picture of `size` with its top left corner at `at`.
cv::Mat portraitOnPlainGround(int width, cv::Point at, cv::Size size) {
    const cv::Mat photo = cv::imread(VELMORA_TEST_FIXTURES_DIR "/faces/astronaut.png", cv::IMREAD_COLOR);
    // An unreadable fixture yields an empty picture, which callers must check before using it.
    if (photo.empty()) return {};
    cv::Mat portrait;
    const cv::Mat crop = photo(cv::Rect(125, 0, 225, 300));
    // Multiplying before dividing keeps the proportions in whole numbers: 560 * 300 / 225 is 746
    // and 150 * 300 / 225 is 200, whereas 300 / 225 first would be 1. The result must fit inside
    // the picture at its position, or taking the rectangle below throws.
    cv::resize(crop, portrait, {width, width * crop.rows / crop.cols}, 0, 0, cv::INTER_AREA);
    cv::Mat picture(size, CV_8UC3, cv::Scalar(130, 110, 90));
    portrait.copyTo(picture(cv::Rect(at, portrait.size())));
    return picture;
}

TEST(DlibFaceLandmarksDetector, FindsAFaceInTheWholePictureInNormalisedCoordinates) {
    const cv::Mat picture = portraitOnPlainGround(560, {300, 400}, {1200, 1600});
    ASSERT_FALSE(picture.empty());
    DlibFaceLandmarksDetector detector;
    const auto result = detector.perform(VisionImage(ImageMat::toImage(picture)));
    ASSERT_FALSE(result.error);
    ASSERT_EQ(result.observations.size(), 1u);
    const auto& box = result.observations[0].boundingBox;
    EXPECT_FALSE(result.observations[0].landmarks);
    // Origin bottom left: the centre, turned back to pixels from the top, lies in the portrait.
    const cv::Point centre(static_cast<int>((box.origin.x + box.size.width / 2) * picture.cols),
                           static_cast<int>((1 - (box.origin.y + box.size.height / 2)) * picture.rows));
    EXPECT_TRUE(cv::Rect(300, 400, 560, 747).contains(centre)) << centre;
}

TEST(DlibFaceLandmarksDetector, SearchesAGivenPictureInItsOwnPixels) {
    // The face is too small for the whole picture's working copy, and found searched as it stands.
    const cv::Mat picture = portraitOnPlainGround(150, {700, 900}, {1200, 1600});
    ASSERT_FALSE(picture.empty());
    cv::Mat gray;
    cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
    DlibFaceLandmarksDetector detector;
    EXPECT_TRUE(detector.perform(VisionImage(ImageMat::toImage(picture))).observations.empty());

    // The area starts 100 pixels left of and above the portrait, so in its own coordinates the 150
    // x 200 portrait begins at (100, 100). The clone is a compact picture of its own instead of a
    // view with the large picture's row stride.
    const cv::Rect area(600, 800, 400, 400);
    const auto found = detector.search(gray(area).clone());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GT(found[0].score, 0.0);
    const cv::Point centre(static_cast<int>(found[0].box.x + found[0].box.width / 2),
                           static_cast<int>(found[0].box.y + found[0].box.height / 2));
    EXPECT_TRUE(cv::Rect(100, 100, 150, 200).contains(centre)) << centre;
}

TEST(DlibFaceLandmarksDetector, ReportsOverlappingFindsOnceAtTheirBestScore) {
    using Found = DlibFaceLandmarksDetector::Found;
    // The first two boxes share 190 x 195 pixels, about 86 percent of their union, and merge into
    // the one scoring 1.2. Its left edge is 110 / 1000 = 0.11 and its bottom edge, 305 from the
    // top, becomes 1 - 305 / 500 = 0.39. The third box overlaps neither and stays. Scores pass
    // through as confidence and may exceed 1.
    const auto faces = DlibFaceLandmarksDetector::observations(
        {Found{{100, 100, 200, 200}, 0.6}, Found{{110, 105, 200, 200}, 1.2}, Found{{600, 100, 100, 100}, 0.3}},
        {1000, 500});
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_DOUBLE_EQ(faces[0].confidence, 1.2);
    EXPECT_DOUBLE_EQ(faces[0].boundingBox.origin.x, 0.11);
    EXPECT_DOUBLE_EQ(faces[0].boundingBox.origin.y, 1 - 305.0 / 500);
    EXPECT_DOUBLE_EQ(faces[1].confidence, 0.3);
}

TEST(DlibFaceLandmarksDetector, AnImageWithoutBitmapIsAnError) {
    DlibFaceLandmarksDetector detector;
    const auto result = detector.perform(VisionImage(platform::graphics::Image()));
    EXPECT_TRUE(result.error);
    EXPECT_TRUE(result.observations.empty());
}

}  // namespace
