#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "card/CardRectifier.h"
#include "platform/vision/ImageMat.h"
#include "support/vision/VisionFixtures.h"

namespace {

using velmora::card::CardRectifier;
using platform::vision::ImageMat;
using platform::vision::VisionImage;
using velmora::cardgen::Variant;

TEST(CardRectifier, FindsTheCardsCornersInGeneratedPhotos) {
    for (Variant v : {Variant::Clean, Variant::Tilted, Variant::Slanted, Variant::Small, Variant::Dark,
                      Variant::HandHeld, Variant::Printed}) {
        // Fingers over the border and print running to the card's edge blur its outline: within
        // about 3 % of the frame's width there, which is what the label column and the portrait
        // area allow for.
        const double tolerance = v == Variant::HandHeld || v == Variant::Printed ? 40.0 : 24.0;
        const auto& photo = velmora::testing::cardPhoto(v, 2);
        SCOPED_TRACE(photo.name);
        const auto quad =
            CardRectifier::findCard(ImageMat::uprightBgr(VisionImage(velmora::testing::cardImage(v, 2))));
        ASSERT_TRUE(quad);
        for (int i = 0; i < 4; ++i) {
            // Within 2 % of the frame's width; the rounded corners are cut off a little.
            EXPECT_LT(
                std::hypot((*quad)[i].x - photo.cardCorners[i].x, (*quad)[i].y - photo.cardCorners[i].y),
                tolerance)
                << "corner " << i << " at " << (*quad)[i] << ", card's at " << photo.cardCorners[i];
        }
    }
}

TEST(CardRectifier, FindsACardOnATexturedDeskWhosePortraitIsBluerThanItsGround) {
    // The desk's weave leaves the card's edge no closed outline, and the portrait's deep blue
    // ground sets the bluish ground's level above the card's own pale blue: found by that ground
    // taken at a lower level, its pieces together. Such an outline is coarse (its corners off by up
    // to a tenth of the frame) but covers most of the card: enough to find its label column and
    // portrait.
    for (std::uint32_t seed : {107u, 121u, 139u}) {
        const auto& photo = velmora::testing::cardPhoto(Variant::Real, seed);
        SCOPED_TRACE(photo.name);
        const auto quad =
            CardRectifier::findCard(ImageMat::uprightBgr(VisionImage(velmora::testing::cardImage(Variant::Real, seed))));
        ASSERT_TRUE(quad);
        const std::vector<cv::Point2f> found(quad->begin(), quad->end());
        std::vector<cv::Point2f> common;
        const double shared = cv::intersectConvexConvex(found, photo.cardCorners, common);
        const double either = cv::contourArea(found) + cv::contourArea(photo.cardCorners) - shared;
        EXPECT_GT(shared / either, 0.65);
    }
}

// Every corner of the card found within 4 % of the card's width of its place, which the label
// column and the portrait area need.
void expectCornersFound(std::initializer_list<std::pair<Variant, std::uint32_t>> photos) {
    for (const auto& [variant, seed] : photos) {
        const auto& photo = velmora::testing::cardPhoto(variant, seed);
        SCOPED_TRACE(photo.name);
        const auto quad =
            CardRectifier::findCard(ImageMat::uprightBgr(VisionImage(velmora::testing::cardImage(variant, seed))));
        ASSERT_TRUE(quad);
        const auto truth = CardRectifier::ordered(
            {photo.cardCorners[0], photo.cardCorners[1], photo.cardCorners[2], photo.cardCorners[3]});
        const double width = std::hypot(truth[1].x - truth[0].x, truth[1].y - truth[0].y);
        for (int i = 0; i < 4; ++i) {
            EXPECT_LT(std::hypot((*quad)[i].x - truth[i].x, (*quad)[i].y - truth[i].y), 0.04 * width)
                << "corner " << i << " at " << (*quad)[i] << ", card's at " << truth[i];
        }
    }
}

TEST(CardRectifier, FindsTheCardsOwnSidesPastFingersAndAWhiteSheet) {
    // Fingers over the border joined to the card's outline, and a white sheet the pale card lies
    // against, had pulled its outline in or out by a tenth of its width and more; around a card on
    // a pale knitted desk, it had followed the frame's own border. Found by its straight sides now,
    // every corner within 4 % of the card's width of its place, which the label column and the
    // portrait area need.
    expectCornersFound({
        {Variant::HandHeld, 105}, {Variant::HandHeld, 106}, {Variant::HandHeld, 136},  // fingers
        {Variant::Real, 139}, {Variant::Soft900, 128},                                 // white sheet
        {Variant::Clean, 322}, {Variant::Small, 330}, {Variant::Printed, 333},         // pale desk
    });
}

TEST(CardRectifier, FindsTheCardsEdgesPastPrintAcrossItAKnittedDeskAndItsPortrait) {
    // A row of print across the card, the NIK's above all, had cut the card's header off (the
    // outline a fifth short); the lines of a knitted desk had made a quadrilateral of twice the
    // card's size or more; the portrait's coloured ground had been taken for the card. Every corner
    // within 4 % of the card's width of its place now.
    expectCornersFound({
        {Variant::LowQuality, 7228}, {Variant::Clean, 7283}, {Variant::Glare, 7309},  // header cut off
        {Variant::Slanted, 4108}, {Variant::Small, 4138}, {Variant::Clean, 1301},     // knitted desk
        {Variant::Small, 3332}, {Variant::Small, 1322},                               //
        {Variant::Scan, 4101}, {Variant::Soft900, 326}, {Variant::Dark, 1500},        // portrait
    });
}

// Asked of a photo, as the recognizer and the face detector ask it, from several threads at once:
// everyone gets the one answer, in the upright photo's pixels whatever the stored orientation.
TEST(CardRectifier, FindsACardInAPhotoOnceForEveryoneWhoAsks) {
    const auto& photo = velmora::testing::cardPhoto(Variant::Tilted, 2);
    const platform::graphics::Image stored = velmora::testing::cardImage(Variant::Tilted, 2);
    for (const auto orientation : {platform::graphics::ImageOrientation::Up, platform::graphics::ImageOrientation::Down}) {
        const VisionImage image(stored, orientation);
        std::vector<std::optional<CardRectifier::Quad>> answers(6);
        std::vector<std::thread> askers;
        for (auto& answer : answers) askers.emplace_back([&] { answer = CardRectifier::findCard(image); });
        for (auto& t : askers) t.join();
        ASSERT_TRUE(answers[0]);
        for (const auto& answer : answers) EXPECT_EQ(answer, answers[0]);
        // Turned upside down, the card's top left corner is where the stored photo's bottom right was.
        const bool turned = orientation == platform::graphics::ImageOrientation::Down;
        const cv::Point2f expected = turned ? cv::Point2f(float(stored.pixelWidth()), float(stored.pixelHeight())) -
                                                  photo.cardCorners[2]
                                            : photo.cardCorners[0];
        EXPECT_LT(std::hypot((*answers[0])[0].x - expected.x, (*answers[0])[0].y - expected.y), 24.0);
    }
    EXPECT_FALSE(CardRectifier::findCard(VisionImage(platform::graphics::Image())));
}

TEST(CardRectifier, FindsNoCardInAPlainPicture) {
    EXPECT_FALSE(CardRectifier::findCard(cv::Mat(400, 300, CV_8UC3, cv::Scalar(90, 120, 150))));
    EXPECT_FALSE(CardRectifier::findCard(cv::Mat()));
}

TEST(CardRectifier, OrdersCornersWithTheLongSidesHorizontal) {
    // A card standing upright: its long sides vertical.
    const auto q = CardRectifier::ordered(
        {cv::Point2f(100, 0), cv::Point2f(100, 158), cv::Point2f(0, 158), cv::Point2f(0, 0)});
    const double top = std::hypot(q[1].x - q[0].x, q[1].y - q[0].y);
    const double left = std::hypot(q[3].x - q[0].x, q[3].y - q[0].y);
    EXPECT_GT(top, left);
    // Flat cards keep their natural order.
    const auto flat = CardRectifier::ordered(
        {cv::Point2f(158, 100), cv::Point2f(0, 0), cv::Point2f(0, 100), cv::Point2f(158, 0)});
    EXPECT_EQ(flat[0], cv::Point2f(0, 0));
    EXPECT_EQ(flat[1], cv::Point2f(158, 0));
    EXPECT_EQ(flat[2], cv::Point2f(158, 100));
    EXPECT_EQ(flat[3], cv::Point2f(0, 100));
}

TEST(CardRectifier, RectifiesToAnUprightCardOfTheGivenWidth) {
    const auto& photo = velmora::testing::cardPhoto(Variant::Tilted, 1);
    CardRectifier::Quad corners;
    std::copy(photo.cardCorners.begin(), photo.cardCorners.end(), corners.begin());
    const cv::Mat card = CardRectifier::rectify(
        ImageMat::uprightBgr(VisionImage(velmora::testing::cardImage(Variant::Tilted, 1))), corners, 856);
    EXPECT_EQ(card.cols, 856);
    EXPECT_EQ(card.rows, 540);
}

}  // namespace
