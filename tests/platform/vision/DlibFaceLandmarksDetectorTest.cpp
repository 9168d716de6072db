#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "VisionFixtures.h"
#include "platform/vision/DlibFaceLandmarksDetector.h"
#include "platform/vision/ImageMat.h"

namespace {

using platform::graphics::ImageOrientation;
using platform::vision::DlibFaceLandmarksDetector;
using platform::vision::FaceObservation;
using platform::vision::ImageMat;
using platform::vision::VisionImage;
using velmora::cardgen::Variant;

DlibFaceLandmarksDetector& detector() {
    static DlibFaceLandmarksDetector shared;
    return shared;
}

// The box's centre in pixels of the upright picture, y downwards.
cv::Point2d centreInPixels(const FaceObservation& face, int width, int height) {
    const auto& box = face.boundingBox;
    return {(box.origin.x + box.size.width / 2) * width, (1 - (box.origin.y + box.size.height / 2)) * height};
}

TEST(DlibFaceLandmarksDetector, FindsThePortraitOnACardInNormalisedCoordinates) {
    const auto& photo = velmora::testing::cardPhoto(Variant::Clean, 1);
    const auto& image = velmora::testing::cardImage(Variant::Clean, 1);

    const auto result = detector().perform(VisionImage(image));
    ASSERT_FALSE(result.error);
    ASSERT_EQ(result.observations.size(), 1u);
    const auto& face = result.observations[0];
    EXPECT_FALSE(face.landmarks);
    EXPECT_GE(face.confidence, 0.5);
    const auto& box = face.boundingBox;
    EXPECT_GT(box.size.width, 0.0);
    EXPECT_GT(box.size.height, 0.0);
    EXPECT_GE(box.minX(), 0.0);
    EXPECT_GE(box.minY(), 0.0);
    EXPECT_LE(box.maxX(), 1.0);
    EXPECT_LE(box.maxY(), 1.0);
    // Origin bottom left: the centre, turned back to pixels from the top, lies in the photo area.
    const auto centre = centreInPixels(face, image.pixelWidth(), image.pixelHeight());
    EXPECT_TRUE(photo.portraitArea.contains(cv::Point(centre))) << centre << " not in " << photo.portraitArea;
}

TEST(DlibFaceLandmarksDetector, TurnsThePictureByItsOrientationFirst) {
    const auto& photo = velmora::testing::cardPhoto(Variant::Clean, 1);
    const cv::Mat upright = ImageMat::uprightBgr(VisionImage(velmora::testing::cardImage(Variant::Clean, 1)));
    // Stored turned a quarter clockwise; "left" says to turn it back anticlockwise.
    cv::Mat stored;
    cv::rotate(upright, stored, cv::ROTATE_90_CLOCKWISE);
    const auto image = ImageMat::toImage(stored).withOrientation(ImageOrientation::Left);

    const auto result = detector().perform(VisionImage(image));
    ASSERT_FALSE(result.error);
    ASSERT_EQ(result.observations.size(), 1u);
    const auto centre = centreInPixels(result.observations[0], upright.cols, upright.rows);
    EXPECT_TRUE(photo.portraitArea.contains(cv::Point(centre))) << centre << " not in " << photo.portraitArea;
}

TEST(DlibFaceLandmarksDetector, FindsNoFaceOnACardWithoutPortrait) {
    const auto result = detector().perform(VisionImage(velmora::testing::cardImage(Variant::NoFace, 1)));
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.observations.empty());
}

TEST(DlibFaceLandmarksDetector, AnImageWithoutBitmapIsAnError) {
    const auto result = detector().perform(VisionImage(platform::graphics::Image()));
    EXPECT_TRUE(result.error);
    EXPECT_TRUE(result.observations.empty());
}

}  // namespace
