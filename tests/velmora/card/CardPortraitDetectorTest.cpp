#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "card/CardPortraitDetector.h"
#include "platform/vision/ImageMat.h"
#include "support/vision/VisionFixtures.h"

namespace {

using platform::graphics::ImageOrientation;
using velmora::card::CardPortraitDetector;
using platform::vision::FaceObservation;
using platform::vision::ImageMat;
using platform::vision::VisionImage;
using velmora::cardgen::CardGenerator;
using velmora::cardgen::Variant;

CardPortraitDetector& detector() {
    static CardPortraitDetector shared;
    return shared;
}

// The box's centre in pixels of the upright picture, y downwards.
cv::Point2d centreInPixels(const FaceObservation& face, int width, int height) {
    const auto& box = face.boundingBox;
    return {(box.origin.x + box.size.width / 2) * width, (1 - (box.origin.y + box.size.height / 2)) * height};
}

// One face is found on the generated photo, inside its card's portrait.
void expectTheOnePortraitFound(Variant variant, std::uint32_t seed) {
    const auto& photo = velmora::testing::cardPhoto(variant, seed);
    SCOPED_TRACE(photo.name + " " + photo.skinTone + " on " + photo.portraitGround);
    const auto result = detector().perform(VisionImage(velmora::testing::cardImage(variant, seed)));
    ASSERT_FALSE(result.error);
    ASSERT_EQ(result.observations.size(), 1u);
    const auto centre = centreInPixels(result.observations[0], photo.size.width, photo.size.height);
    EXPECT_TRUE(photo.portraitArea.contains(cv::Point(centre))) << centre << " not in " << photo.portraitArea;
}

TEST(CardPortraitDetector, FindsThePortraitOnACardInNormalisedCoordinates) {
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

TEST(CardPortraitDetector, TurnsThePictureByItsOrientationFirst) {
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

// Photos without a face, a few of a kind per test: each goes through every closer look, which
// takes long under the thread sanitizer.
struct FaceFreePhotos {
    Variant variant;
    std::vector<std::uint32_t> seeds;
};

// "noportrait_103_118": the kind and the seeds, as a test name may hold them (letters, digits, '_').
std::string nameOf(const FaceFreePhotos& photos) {
    std::string name;
    for (char c : CardGenerator::nameOf(photos.variant)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    for (std::uint32_t seed : photos.seeds) {
        name += "_" + std::to_string(seed);
    }
    return name;
}

void PrintTo(const FaceFreePhotos& photos, std::ostream* os) { *os << nameOf(photos); }

class FaceFreePhotosTest : public ::testing::TestWithParam<FaceFreePhotos> {};

TEST_P(FaceFreePhotosTest, FindsNoFace) {
    for (std::uint32_t seed : GetParam().seeds) {
        SCOPED_TRACE(velmora::testing::cardPhoto(GetParam().variant, seed).name);
        const auto result = detector().perform(VisionImage(velmora::testing::cardImage(GetParam().variant, seed)));
        EXPECT_FALSE(result.error);
        EXPECT_TRUE(result.observations.empty());
    }
}

// The last rows: empty photo areas as real cards show them (a plain blue ground, a bare frame,
// print showing through). Nothing there reaches the detector's boundary where a face would sit.
INSTANTIATE_TEST_SUITE_P(CardPortraitDetector, FaceFreePhotosTest,
                         ::testing::Values(FaceFreePhotos{Variant::NoFace, {1, 2, 3}},
                                           FaceFreePhotos{Variant::NotACard, {1, 2, 3}},
                                           FaceFreePhotos{Variant::NoPortrait, {1, 2, 3}},
                                           FaceFreePhotos{Variant::NoPortrait, {103, 118}},
                                           FaceFreePhotos{Variant::NoPortrait, {134, 135}}),
                         [](const ::testing::TestParamInfo<FaceFreePhotos>& info) { return nameOf(info.param); });

TEST(CardPortraitDetector, FindsTheSoftPortraitOfABlurredCardPhoto) {
    // Out of focus, these portraits score below the threshold at the area's usual size.
    for (std::uint32_t seed : {105u, 113u, 119u}) expectTheOnePortraitFound(Variant::Blurred, seed);
}

TEST(CardPortraitDetector, FindsADarkMotionBlurredPortraitWhereTheCardsFaceSits) {
    // Hand-held shots streaked by motion, deep, brown and medium faces on red or blue: each scores
    // below the minimum everywhere, and is found in the portrait's place once the area's contrast is
    // equalised or at the detector's own boundary there. (Seed 110's face sits so close to that
    // boundary that it comes and goes with a pixel's shift of the card's outline.)
    for (std::uint32_t seed : {111u, 117u, 136u}) expectTheOnePortraitFound(Variant::HandHeld, seed);
}

TEST(CardPortraitDetector, FindsADarkFaceOnASaturatedGroundAtItsBrightestChannel) {
    // A deep face under glare on red, a brown one streaked by motion on blue: in grey each is a dark
    // patch on a dark ground that no look at the grey area finds, equalised or not.
    const std::pair<Variant, std::uint32_t> photos[] = {{Variant::Glare, 924}, {Variant::HandHeld, 704}};
    for (const auto& [variant, seed] : photos) expectTheOnePortraitFound(variant, seed);
}

TEST(CardPortraitDetector, FindsAPortraitSmearedByTheCamerasMovementOnceTheSmearIsUndone) {
    // Smeared across the card by the phone's movement, these faces are found by no look at the area
    // as it stands, enlarged, sharpened, equalised or at its brightest channel.
    const std::pair<Variant, std::uint32_t> photos[] = {
        {Variant::HandHeld, 1503}, {Variant::HandHeld, 6101}, {Variant::Real, 4521},
        {Variant::Worn, 1112},     {Variant::Worn, 2904},
    };
    for (const auto& [variant, seed] : photos) expectTheOnePortraitFound(variant, seed);
}

TEST(CardPortraitDetector, FindsADeepFaceUnderGlareOnceTheLightIsEvenedOut) {
    // Deep faces that a lamp's glare or uneven light leaves a dark patch on a lit red or blue
    // ground: no look at the area, equalised, at its brightest channel or with a smear undone,
    // finds them.
    const std::pair<Variant, std::uint32_t> photos[] = {
        {Variant::Glare, 4900}, {Variant::Glare, 5733}, {Variant::Real, 113}, {Variant::Real, 8328}};
    for (const auto& [variant, seed] : photos) expectTheOnePortraitFound(variant, seed);
}

// A portrait photo of the fixtures, cut to its face and shoulders, `width` pixels wide, laid on a
// plain grey-blue 1200 x 1600 picture with its top left corner at `at`.
cv::Mat portraitOnPlainGround(int width, cv::Point at) {
    const cv::Mat photo = cv::imread(VELMORA_TEST_FIXTURES_DIR "/faces/astronaut.png", cv::IMREAD_COLOR);
    if (photo.empty()) return {};
    cv::Mat portrait;
    const cv::Mat crop = photo(cv::Rect(125, 0, 225, 300));
    cv::resize(crop, portrait, {width, width * crop.rows / crop.cols}, 0, 0, cv::INTER_AREA);
    cv::Mat picture(1600, 1200, CV_8UC3, cv::Scalar(130, 110, 90));
    portrait.copyTo(picture(cv::Rect(at, portrait.size())));
    return picture;
}

TEST(CardPortraitDetector, FindsACardsPortraitWhateverItsSkinToneAndGround) {
    // Portraits of every skin tone on red and blue, on cards as real photos show them; the area
    // searched is the card's, not a skin-coloured patch. A face found lies in the portrait.
    std::set<std::string> seen;
    int found = 0, photos = 0;
    for (Variant v : {Variant::Real, Variant::Printed}) {
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            const auto& photo = velmora::testing::cardPhoto(v, seed);
            SCOPED_TRACE(photo.name + " " + photo.skinTone + " on " + photo.portraitGround);
            seen.insert(photo.skinTone + "/" + photo.portraitGround);
            const auto result = detector().perform(VisionImage(velmora::testing::cardImage(v, seed)));
            ASSERT_FALSE(result.error);
            ++photos;
            if (result.observations.empty()) continue;
            ++found;
            ASSERT_EQ(result.observations.size(), 1u);
            const auto centre = centreInPixels(result.observations[0], photo.size.width, photo.size.height);
            EXPECT_TRUE(photo.portraitArea.contains(cv::Point(centre)))
                << centre << " not in " << photo.portraitArea;
        }
    }
    EXPECT_GE(found, photos - 1);
    EXPECT_GE(seen.size(), 4u) << "the seeds must show several skin tones and grounds";
}

TEST(CardPortraitDetector, ReportsALargeFaceOnceWhateverTheWaysThatFindIt) {
    const cv::Mat picture = portraitOnPlainGround(560, {300, 400});
    ASSERT_FALSE(picture.empty());
    for (bool closer : {false, true}) {
        SCOPED_TRACE(closer ? "closer looks" : "whole picture only");
        CardPortraitDetector::Options options;
        options.lookCloser = closer;
        CardPortraitDetector own(options);
        const auto result = own.perform(VisionImage(ImageMat::toImage(picture)));
        ASSERT_FALSE(result.error);
        ASSERT_EQ(result.observations.size(), 1u);
        const auto centre = centreInPixels(result.observations[0], picture.cols, picture.rows);
        EXPECT_TRUE(cv::Rect(300, 400, 560, 747).contains(cv::Point(centre))) << centre;
    }
}

TEST(CardPortraitDetector, AnImageWithoutBitmapIsAnError) {
    const auto result = detector().perform(VisionImage(platform::graphics::Image()));
    EXPECT_TRUE(result.error);
    EXPECT_TRUE(result.observations.empty());
}

}  // namespace
