#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "card/CardTextReader.h"
#include "platform/dispatch/RunLoop.h"
#include "support/vision/RecognitionReport.h"
#include "support/vision/VisionFixtures.h"

namespace {

using platform::dispatch::RunLoop;
using velmora::card::CardTextReader;
using platform::vision::Text;
using platform::vision::VisionImage;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

using velmora::testing::linesOf;
using velmora::testing::RecognitionReport;

// Real recognition runs on a worker thread; the main queue is driven on the real clock.
class CardTextReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { recognizer = std::make_shared<CardTextReader>(); }
    static void TearDownTestSuite() { recognizer.reset(); }
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(nullptr);
    }

    static std::shared_ptr<RecognitionReport> start(CardTextReader& r, const VisionImage& image) {
        return velmora::testing::startRecognition(r, image);
    }
    static bool waitFor(const std::shared_ptr<RecognitionReport>& report) { return velmora::testing::waitFor(report); }

    // The lines the shared reader reports on a generated photo; none, with a failure, when it
    // reports no text.
    static std::vector<std::string> linesReadOn(velmora::cardgen::Variant variant, std::uint32_t seed) {
        const auto report = start(*recognizer, VisionImage(velmora::testing::cardImage(variant, seed)));
        if (!waitFor(report) || !report->text) {
            ADD_FAILURE() << "no text reported";
            return {};
        }
        return linesOf(*report->text);
    }

    static inline std::shared_ptr<CardTextReader> recognizer;
};

TEST_F(CardTextReaderTest, ReadsTheLabelsOfACleanCardApartFromTheirValues) {
    const auto report =
        start(*recognizer, VisionImage(velmora::testing::cardImage(velmora::cardgen::Variant::Clean, 1)));
    EXPECT_FALSE(report->called) << "the report must come later, never inside the call";

    ASSERT_TRUE(waitFor(report));
    EXPECT_TRUE(report->onMainQueue);
    EXPECT_FALSE(report->error);
    ASSERT_TRUE(report->text);
    const auto lines = linesOf(*report->text);
    EXPECT_THAT(lines, Contains("NIK"));
    EXPECT_THAT(lines, Contains("Berlaku Hingga"));
    // No label comes out with its colon or its value.
    EXPECT_THAT(lines, Not(Contains(HasSubstr("Hingga :"))));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("Hingga:"))));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("\n"))));
}

TEST_F(CardTextReaderTest, ReadsTheWholeLabelColumnWhenNoLinesAreExpected) {
    CardTextReader::Options options;
    options.expectedLines.clear();
    CardTextReader whole(options);
    const auto report = start(whole, VisionImage(velmora::testing::cardImage(velmora::cardgen::Variant::Clean, 1)));
    ASSERT_TRUE(waitFor(report));
    ASSERT_TRUE(report->text);
    const auto lines = linesOf(*report->text);
    for (const char* label : {"NIK", "Tempat/Tgl Lahir", "Berlaku Hingga"}) EXPECT_THAT(lines, Contains(label));
    // Top to bottom, as the card prints them.
    const auto at = [&](const char* label) { return std::find(lines.begin(), lines.end(), label) - lines.begin(); };
    EXPECT_LT(at("NIK"), at("Tempat/Tgl Lahir"));
    EXPECT_LT(at("Tempat/Tgl Lahir"), at("Berlaku Hingga"));
}

// Photos as real ones are: background print and tint under the text, the colon set right after
// the label, a card held in a hand, a soft 900 x 1200 frame. Several seeds each, not one; a hard
// photo may be missed, as a phone's recognizer misses some.
TEST_F(CardTextReaderTest, ReadsBothLabelsOnPrintedHandHeldAndSoftPhotos) {
    using velmora::cardgen::Variant;
    for (Variant v : {Variant::Printed, Variant::HandHeld, Variant::Soft900}) {
        int both = 0;
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(velmora::testing::cardPhoto(v, seed).name);
            const auto report = start(*recognizer, VisionImage(velmora::testing::cardImage(v, seed)));
            ASSERT_TRUE(waitFor(report));
            ASSERT_TRUE(report->text);
            const auto lines = linesOf(*report->text);
            both += std::count(lines.begin(), lines.end(), "NIK") > 0 &&
                    std::count(lines.begin(), lines.end(), "Berlaku Hingga") > 0;
        }
        EXPECT_GE(both, 2) << velmora::cardgen::CardGenerator::nameOf(v);
    }
}

// Out of focus, the arm of the r runs into the l after it: read as it stands, the label comes out
// "Bertaku Hingga" or "Beriaku Hingga" on these photos. On the blurred ones a narrowed, sharpened
// copy reads right; on the soft ones no copy does, while the recogniser weighs the l a close second.
// (Blurred seed 102's label was read only from a card outline a couple of per cent off; from its
// exact outline, or the generator's own corners, it stays "Bertaku Hingga".)
TEST_F(CardTextReaderTest, ReadsTheValidityLabelWhoseLettersBlurRunTogether) {
    using velmora::cardgen::Variant;
    const std::pair<Variant, std::uint32_t> photos[] = {
        {Variant::Blurred, 104}, {Variant::Blurred, 117},
        {Variant::Soft900, 108}, {Variant::Soft900, 113},
    };
    for (const auto& [variant, seed] : photos) {
        SCOPED_TRACE(velmora::testing::cardPhoto(variant, seed).name);
        EXPECT_THAT(linesReadOn(variant, seed), Contains("Berlaku Hingga"));
    }
}

// Hand-held photos that the phone's movement smeared by 7 to 13 pixels, across labels about 17
// pixels high: as taken, their labels read as nothing like "NIK" or "Berlaku Hingga".
TEST_F(CardTextReaderTest, ReadsBothLabelsOnceTheCamerasMovementIsUndone) {
    using velmora::cardgen::Variant;
    for (std::uint32_t seed : {107u, 111u, 112u, 120u}) {
        SCOPED_TRACE(velmora::testing::cardPhoto(Variant::HandHeld, seed).name);
        EXPECT_THAT(linesReadOn(Variant::HandHeld, seed), AllOf(Contains("NIK"), Contains("Berlaku Hingga")));
    }
}

// Smeared photos on which, with the smear undone, the label column's phrases still miss a label
// (read "NK", or "Berlaku" and no "Hingga"), while the row where the layout puts that label reads it.
TEST_F(CardTextReaderTest, ReadsALabelOnItsRowWhereUndoingTheSmearBrokeItsPhrase) {
    using velmora::cardgen::Variant;
    const std::pair<Variant, std::uint32_t> photos[] = {
        {Variant::HandHeld, 1106}, {Variant::HandHeld, 3307}, {Variant::Real, 2901},
        {Variant::Worn, 110},      {Variant::Worn, 134},
    };
    for (const auto& [variant, seed] : photos) {
        SCOPED_TRACE(velmora::testing::cardPhoto(variant, seed).name);
        EXPECT_THAT(linesReadOn(variant, seed), AllOf(Contains("NIK"), Contains("Berlaku Hingga")));
    }
}

// Genuine cards' print on photos of the kinds genuine cards were refused on: a crisp flat scan with
// its white margin, a soft phone photo with a blue cast and a lifelong validity, a card held up
// in front of its owner's face with fingers over its top edge, and hand-held cards whose "Hingga"
// is partly worn away. Worn, "Hingga" reads as other marks where its letters faded, or lost its
// "H" (worn-16), or broke the label's phrase after "Berlaku" (worn-22); none was read before.
TEST_F(CardTextReaderTest, ReadsTheLabelsOfGenuineCardsOnTheKindsOfPhotoTheyWereRefusedOn) {
    using velmora::cardgen::Variant;
    const std::pair<Variant, std::uint32_t> photos[] = {
        {Variant::Scan, 1}, {Variant::BlueCast, 1}, {Variant::HeldUp, 1},
        {Variant::Worn, 5}, {Variant::Worn, 16},    {Variant::Worn, 22},
    };
    for (const auto& [variant, seed] : photos) {
        SCOPED_TRACE(velmora::testing::cardPhoto(variant, seed).name);
        EXPECT_THAT(linesReadOn(variant, seed), AllOf(Contains("NIK"), Contains("Berlaku Hingga")));
    }
}

// Validity labels none of the readings above found: a worn "Hingga" whose rubbed-off parts left its
// letters thin but dark (worn-133), or broke it into pieces ("Berlaku ji saga", worn-509); a
// letter of a blurred label read as another ("Bertaku Hingga", handheld-9133); a scan whose blank
// before the colon reads as a dash ("Berlaku Hingga -", scan-918), and a colon read as "!"
// (tilted-126); a label whose slipped letter only the page reading saw ("Berlaku Hingg",
// heldup-712).
TEST_F(CardTextReaderTest, ReadsAValidityLabelWornThinOrToPiecesOrALetterOff) {
    using velmora::cardgen::Variant;
    const std::pair<Variant, std::uint32_t> photos[] = {
        {Variant::Worn, 133},   {Variant::Worn, 509},   {Variant::HandHeld, 9133}, {Variant::Scan, 918},
        {Variant::Tilted, 126}, {Variant::HeldUp, 712},
    };
    for (const auto& [variant, seed] : photos) {
        SCOPED_TRACE(velmora::testing::cardPhoto(variant, seed).name);
        EXPECT_THAT(linesReadOn(variant, seed), Contains("Berlaku Hingga"));
    }
}

TEST_F(CardTextReaderTest, AnImageWithoutBitmapIsAnErrorReportedLater) {
    // The recognizer may go before its report: the pending work does not depend on it.
    auto shortLived = std::make_unique<CardTextReader>();
    const auto report = start(*shortLived, VisionImage(platform::graphics::Image()));
    shortLived.reset();
    EXPECT_FALSE(report->called);

    ASSERT_TRUE(waitFor(report));
    EXPECT_TRUE(report->onMainQueue);
    EXPECT_FALSE(report->text);
    ASSERT_TRUE(report->error);
    EXPECT_FALSE(report->error->empty());
}

TEST_F(CardTextReaderTest, AnEmptyCompletionIsTolerated) {
    recognizer->process(VisionImage(platform::graphics::Image()), {});
    auto report = start(*recognizer, VisionImage(platform::graphics::Image()));
    ASSERT_TRUE(waitFor(report));
}

}  // namespace
