/*
 * Checks that colour alone decides between a card and its copy: generated photos are accepted, and
 * the same photos turned grey are refused as copied, with every other argument held equal.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "module/CardJudgement.h"
#include "platform/graphics/ImageCodec.h"
#include "support/Sandbox.h"
#include "tools/cardgen/CardGenerator.h"

namespace velmora {
namespace {

using cardgen::CardGenerator;
using cardgen::Variant;
using platform::graphics::Image;

using CardCopyTest = testing::Sandbox;

// Everything the level "62012" asks for, found.
CardJudgement::Findings allFound() {
    // With every finding present, a refusal in the test below cannot come from a missing one; only
    // the picture differs.
    return {{"NIK", std::string("NIK")},
            {"BerlakuHingga", std::string("Berlaku Hingga")},
            {"Berlaku", std::string("BH")},
            {"Hingga", std::string("ua")},
            {"face", true}};
}

// The photo printed in grey and photographed again: grey channels, a JPEG's noise on them.
Image greyscaleCopyOf(const std::vector<std::uint8_t>& jpeg) {
    // Decoding to one channel drops the colour, and the conversion back repeats that value in all
    // three, so the copy is still a three-channel picture like the original.
    cv::Mat grey = cv::imdecode(jpeg, cv::IMREAD_GRAYSCALE), bgr;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    std::vector<std::uint8_t> copy;
    cv::imencode(".jpg", bgr, copy, {cv::IMWRITE_JPEG_QUALITY, 80});
    return *platform::graphics::decodeImage(copy);
}

TEST_F(CardCopyTest, AGreyscaleCopyOfAGoodCardIsRefusedAsACopyWhileTheCardIsAccepted) {
    const CardGenerator generator;
    ASSERT_TRUE(generator.ready());
    // Two variants with three seeds give six photos, each judged once in colour and once as its
    // copy.
    for (Variant variant : {Variant::Clean, Variant::Printed}) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            const auto photo = generator.generate(variant, seed);
            SCOPED_TRACE(photo.name);
            const Image colour = *platform::graphics::decodeImage(photo.jpeg);
            EXPECT_EQ(CardJudgement::decide("62012", allFound(), colour, 390), CardJudgement::Verdict::accepted);
            EXPECT_EQ(CardJudgement::decide("62012", allFound(), greyscaleCopyOf(photo.jpeg), 390),
                      CardJudgement::Verdict::copied);
        }
    }
}

}  // namespace
}  // namespace velmora
