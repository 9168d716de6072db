#include <gtest/gtest.h>

#include <set>

#include "VisionFixtures.h"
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
}

}  // namespace
