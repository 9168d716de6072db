#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>

#include "support/vision/VisionFixtures.h"
#include "tools/cardgen/CardGenerator.h"

namespace {

using velmora::cardgen::CardGenerator;
using velmora::cardgen::Variant;

TEST(CardGenerator, IsReadyWithItsFontsAndFaces) {
    std::string reason;
    // On failure the generator's own reason is printed with the assertion.
    EXPECT_TRUE(velmora::testing::cardGenerator().ready(&reason)) << reason;
}

TEST(CardGenerator, MakesTheSamePhotoForTheSameSeedAndDistinctCardsOtherwise) {
    const auto& generator = velmora::testing::cardGenerator();
    const auto photo = generator.generate(Variant::Tilted, 4);
    EXPECT_EQ(photo.size, cv::Size(CardGenerator::FRAME_WIDTH, CardGenerator::FRAME_HEIGHT));
    EXPECT_FALSE(photo.jpeg.empty());
    // Compares the encoded bytes, so drawing and JPEG encoding must both be repeatable.
    EXPECT_EQ(generator.generate(Variant::Tilted, 4).jpeg, photo.jpeg);

    // At least twenty distinct good cards: the flat renders differ by seed and by variant.
    std::set<std::vector<std::uint8_t>> cards;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        for (Variant v : CardGenerator::allVariants()) {
            if (!CardGenerator::isGood(v)) continue;
            const cv::Mat card = generator.renderCard(v, seed);
            // The set compares whole pixel buffers and drops identical cards. With three seeds,
            // reaching 20 takes at least seven good variants, as six would give 18 at most.
            cards.emplace(card.datastart, card.dataend);
        }
    }
    EXPECT_GE(cards.size(), 20u);
}

TEST(CardGenerator, NamesItsVariantsBothWays) {
    for (Variant v : CardGenerator::allVariants()) {
        // Each name must lead back to its own variant, so two variants sharing a name would fail
        // here.
        EXPECT_EQ(CardGenerator::variantNamed(CardGenerator::nameOf(v)), v);
    }
    EXPECT_FALSE(CardGenerator::variantNamed("hologram"));
    EXPECT_FALSE(CardGenerator::isGood(Variant::NoFace));
    EXPECT_TRUE(CardGenerator::isGood(Variant::Realistic));
    EXPECT_TRUE(CardGenerator::isGood(Variant::HandHeld));
    for (Variant v : {Variant::LookAlike, Variant::NoPortrait, Variant::Scene}) EXPECT_FALSE(CardGenerator::isGood(v));
    EXPECT_TRUE(CardGenerator::lacksPortrait(Variant::NoPortrait));
}

// The lifelike kinds draw every skin tone on red and on blue over a modest set of seeds, and say
// which they drew; the photos without a portrait say none.
TEST(CardGenerator, LifelikeCardsCarryPortraitsOfEverySkinToneOnRedAndBlue) {
    const auto& generator = velmora::testing::cardGenerator();
    std::set<std::string> tones, grounds;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        const auto [tone, ground] = generator.portraitOf(Variant::Real, seed);
        tones.insert(tone);
        grounds.insert(ground);
    }
    // Equality works both ways: a tone never drawn in the 30 seeds fails, and so does one missing
    // from the published list.
    EXPECT_EQ(tones, std::set<std::string>(CardGenerator::skinTones().begin(), CardGenerator::skinTones().end()));
    EXPECT_EQ(grounds, (std::set<std::string>{"blue", "red"}));
    EXPECT_EQ(generator.portraitOf(Variant::NoPortrait, 1).first, "");

    const auto small = generator.generate(Variant::Soft900, 1);
    EXPECT_EQ(small.size, cv::Size(900, 1200));
    // Decodes the JPEG as well, since the reported size alone would not show that the encoded
    // picture is 900 wide and 1200 high.
    EXPECT_EQ(cv::imdecode(small.jpeg, cv::IMREAD_COLOR).size(), cv::Size(900, 1200));
    EXPECT_FALSE(small.skinTone.empty());
    EXPECT_FALSE(generator.generate(Variant::Scene, 1).showsCard);
}

// The kinds made after genuine cards that were hard to read: each shows a card with its labels
// and portrait, framed as its kind says, and tells truly where the card and its photo area lie.
TEST(CardGenerator, HardGenuineKindsTellWhereTheirCardAndPortraitLie) {
    struct Case {
        Variant variant;
        double narrowest, widest;  // the card's top edge over the frame's width
        double steepest;           // degrees
    };
    const Case cases[] = {
        {Variant::Scan, 0.82, 0.93, 0.6},
        {Variant::BlueCast, 0.64, 0.92, 5.5},
        {Variant::HeldUp, 0.55, 0.8, 7},
        {Variant::Worn, 0.54, 0.82, 9},
    };
    const auto& generator = velmora::testing::cardGenerator();
    for (const auto& c : cases) {
        EXPECT_TRUE(CardGenerator::isGood(c.variant));
        EXPECT_TRUE(CardGenerator::isLifelike(c.variant));
        EXPECT_FALSE(CardGenerator::lacksPortrait(c.variant));
        for (std::uint32_t seed = 1; seed <= 2; ++seed) {
            const auto photo = generator.generate(c.variant, seed);
            SCOPED_TRACE(photo.name);
            EXPECT_TRUE(photo.showsCard && photo.showsFace && photo.showsLabels);
            EXPECT_FALSE(photo.skinTone.empty());
            EXPECT_EQ(cv::imdecode(photo.jpeg, cv::IMREAD_COLOR).size(), photo.size);
            ASSERT_EQ(photo.cardCorners.size(), 4u);
            const cv::Rect frame({0, 0}, photo.size);
            for (const auto& corner : photo.cardCorners) EXPECT_TRUE(frame.contains(cv::Point(corner))) << corner;
            const cv::Point2f top = photo.cardCorners[1] - photo.cardCorners[0];
            EXPECT_GE(cv::norm(top) / photo.size.width, c.narrowest);
            EXPECT_LE(cv::norm(top) / photo.size.width, c.widest);
            EXPECT_LE(std::abs(std::atan2(top.y, top.x)) * 180 / M_PI, c.steepest);
            // The photo area lies inside the card, on its right.
            const cv::Rect area = photo.portraitArea;
            EXPECT_EQ(area & frame, area);
            const cv::Point2f middle(area.x + area.width / 2.0f, area.y + area.height / 2.0f);
            EXPECT_GT(cv::pointPolygonTest(photo.cardCorners, middle, false), 0);
            EXPECT_GT(middle.x, (photo.cardCorners[0].x + photo.cardCorners[1].x) / 2);
            EXPECT_GT(area.width / cv::norm(top), 0.2);
            EXPECT_LT(area.width / cv::norm(top), 0.3);
        }
    }
}

}  // namespace
