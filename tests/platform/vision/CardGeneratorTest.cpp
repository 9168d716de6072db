#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <set>

#include "support/vision/VisionFixtures.h"
#include "tools/cardgen/CardGenerator.h"

namespace {

using velmora::cardgen::CardGenerator;
using velmora::cardgen::Variant;

TEST(CardGenerator, IsReadyWithItsFontsAndFaces) {
    std::string reason;
    EXPECT_TRUE(velmora::testing::cardGenerator().ready(&reason)) << reason;
}

TEST(CardGenerator, MakesTheSamePhotoForTheSameSeedAndDistinctCardsOtherwise) {
    const auto& generator = velmora::testing::cardGenerator();
    const auto photo = generator.generate(Variant::Tilted, 4);
    EXPECT_EQ(photo.size, cv::Size(CardGenerator::FRAME_WIDTH, CardGenerator::FRAME_HEIGHT));
    EXPECT_FALSE(photo.jpeg.empty());
    EXPECT_EQ(generator.generate(Variant::Tilted, 4).jpeg, photo.jpeg);

    // At least twenty distinct good cards: the flat renders differ by seed and by variant.
    std::set<std::vector<std::uint8_t>> cards;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        for (Variant v : CardGenerator::allVariants()) {
            if (!CardGenerator::isGood(v)) continue;
            const cv::Mat card = generator.renderCard(v, seed);
            cards.emplace(card.datastart, card.dataend);
        }
    }
    EXPECT_GE(cards.size(), 20u);
}

TEST(CardGenerator, NamesItsVariantsBothWays) {
    for (Variant v : CardGenerator::allVariants()) {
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
    EXPECT_EQ(tones, std::set<std::string>(CardGenerator::skinTones().begin(), CardGenerator::skinTones().end()));
    EXPECT_EQ(grounds, (std::set<std::string>{"blue", "red"}));
    EXPECT_EQ(generator.portraitOf(Variant::NoPortrait, 1).first, "");

    const auto small = generator.generate(Variant::Soft900, 1);
    EXPECT_EQ(small.size, cv::Size(900, 1200));
    EXPECT_EQ(cv::imdecode(small.jpeg, cv::IMREAD_COLOR).size(), cv::Size(900, 1200));
    EXPECT_FALSE(small.skinTone.empty());
    EXPECT_FALSE(generator.generate(Variant::Scene, 1).showsCard);
}

}  // namespace
