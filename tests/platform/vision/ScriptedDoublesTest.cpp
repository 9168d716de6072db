#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"
#include "platform/vision/ScriptedFaceLandmarksDetector.h"
#include "platform/vision/ScriptedTextRecognizer.h"
#include "support/Sandbox.h"

namespace {

using platform::dispatch::RunLoop;
using platform::graphics::Image;
using platform::graphics::ImageOrientation;
using platform::graphics::Rect;
using platform::vision::ScriptedFaceLandmarksDetector;
using platform::vision::ScriptedTextRecognizer;
using platform::vision::Text;
using platform::vision::VisionImage;
using ::testing::ElementsAre;

// One completion call as it arrived. Text and error are separate optionals because a report may
// carry neither.
struct Answer {
    bool onMainQueue = false;
    std::optional<Text> text;
    std::optional<std::string> error;
};

class ScriptedTextRecognizerTest : public velmora::testing::Sandbox {
protected:
    // The completion holds its own share of the answer list rather than the fixture, so a late
    // answer still has somewhere to go.
    void ask(const VisionImage& image = VisionImage(Image::filled(4, 4, 0, 0, 0))) {
        recognizer.process(
            image, [answers = answers](std::optional<Text> text, std::optional<std::string> error) {
                answers->push_back({RunLoop::main().isCurrent(), std::move(text), std::move(error)});
            });
    }
    // The answer must hold text; callers assert that first where it could be missing. Blocks are
    // flattened in order, which loses their grouping.
    std::vector<std::string> linesOf(const Answer& answer) const {
        std::vector<std::string> lines;
        for (const auto& block : answer.text->blocks) {
            for (const auto& line : block.lines) lines.push_back(line.text);
        }
        return lines;
    }

    ScriptedTextRecognizer recognizer;
    std::shared_ptr<std::vector<Answer>> answers = std::make_shared<std::vector<Answer>>();
};

TEST_F(ScriptedTextRecognizerTest, AnswersTheSetLinesLaterOnTheMainQueue) {
    recognizer.setLines({{"PROVINSI JAWA BARAT"}, {"NIK", ": 3204000000000001"}, {"Berlaku Hingga"}});
    // Stored 2 wide and 3 high with a quarter turn, so the stored and upright sizes differ and the
    // checks below can tell which one was recorded.
    const auto image = Image::filled(2, 3, 9, 9, 9).withOrientation(ImageOrientation::Right);
    ask(VisionImage(image));
    EXPECT_TRUE(answers->empty());

    runUntilIdle();
    ASSERT_EQ(answers->size(), 1u);
    const auto& answer = answers->front();
    EXPECT_TRUE(answer.onMainQueue);
    EXPECT_FALSE(answer.error);
    ASSERT_TRUE(answer.text);
    // Each inner list becomes one block: "NIK" and its value share the second, so four lines make
    // three blocks.
    EXPECT_EQ(answer.text->blocks.size(), 3u);
    EXPECT_THAT(linesOf(answer),
                ElementsAre("PROVINSI JAWA BARAT", "NIK", ": 3204000000000001", "Berlaku Hingga"));
    EXPECT_EQ(recognizer.processCount(), 1u);
    ASSERT_TRUE(recognizer.lastImage());
    EXPECT_EQ(recognizer.lastImage()->orientation, ImageOrientation::Right);
    // Still 3, the stored height: the bitmap is recorded unturned, with its orientation beside it.
    EXPECT_EQ(recognizer.lastImage()->image.pixelHeight(), 3);
}

TEST_F(ScriptedTextRecognizerTest, AnswersAnErrorOrNothing) {
    recognizer.setError("recognition failed");
    ask();
    // Changed before the queue has run, yet the first request must still answer with the error set
    // when it was made.
    recognizer.setReport(std::nullopt, std::nullopt);
    ask();
    runUntilIdle();
    ASSERT_EQ(answers->size(), 2u);
    EXPECT_FALSE((*answers)[0].text);
    EXPECT_EQ((*answers)[0].error, "recognition failed");
    EXPECT_FALSE((*answers)[1].text);
    EXPECT_FALSE((*answers)[1].error);
}

TEST_F(ScriptedTextRecognizerTest, AnEmptyReportByDefault) {
    ask();
    runUntilIdle();
    ASSERT_EQ(answers->size(), 1u);
    ASSERT_TRUE(answers->front().text);
    EXPECT_TRUE(answers->front().text->blocks.empty());
}

TEST_F(ScriptedTextRecognizerTest, HoldsItsAnswersUntilReleased) {
    recognizer.setHolding(true);
    recognizer.setLines({{"NIK"}});
    ask();
    recognizer.setLines({{"Berlaku Hingga"}});
    ask();
    runUntilIdle();
    EXPECT_TRUE(answers->empty());
    // Held answers are counted apart from the queue, so running it until idle neither delivers nor
    // drops them.
    EXPECT_EQ(recognizer.heldCount(), 2u);

    recognizer.release();
    EXPECT_TRUE(answers->empty()) << "released answers still come on a later turn of the main queue";
    EXPECT_EQ(recognizer.heldCount(), 0u);
    runUntilIdle();
    ASSERT_EQ(answers->size(), 2u);
    // Each answer is the report that was set when it was asked for, in the order asked.
    EXPECT_THAT(linesOf((*answers)[0]), ElementsAre("NIK"));
    EXPECT_THAT(linesOf((*answers)[1]), ElementsAre("Berlaku Hingga"));
    EXPECT_TRUE((*answers)[1].onMainQueue);
}

TEST_F(ScriptedTextRecognizerTest, HeldAnswersThatAreNeverReleasedNeverCome) {
    recognizer.setHolding(true);
    ask();
    // Ending the hold affects later requests only. The first answer stays held, so one arrives and
    // one remains.
    recognizer.setHolding(false);
    ask();
    runUntilIdle();
    EXPECT_EQ(answers->size(), 1u);
    EXPECT_EQ(recognizer.heldCount(), 1u);
}

TEST(ScriptedFaceLandmarksDetector, AnswersTheSetFacesAtOnceAndRecordsTheRequest) {
    ScriptedFaceLandmarksDetector detector;
    // Without a script the detector reports no faces and no error, which callers can tell apart
    // from a failure.
    const auto none = detector.perform(VisionImage(Image::filled(2, 2, 0, 0, 0)));
    EXPECT_TRUE(none.observations.empty());
    EXPECT_FALSE(none.error);

    detector.setObservations({ScriptedFaceLandmarksDetector::face(Rect(0.1, 0.2, 0.3, 0.4), true),
                              ScriptedFaceLandmarksDetector::face(Rect(0.6, 0.6, 0.2, 0.2))});
    const auto two = detector.perform(VisionImage(Image::filled(5, 7, 0, 0, 0), ImageOrientation::Down));
    ASSERT_EQ(two.observations.size(), 2u);
    // The box comes back exactly as set, although the image is upside down: scripted faces are not
    // turned by the orientation.
    EXPECT_EQ(two.observations[0].boundingBox, Rect(0.1, 0.2, 0.3, 0.4));
    ASSERT_TRUE(two.observations[0].landmarks);
    EXPECT_FALSE(two.observations[1].landmarks);
    EXPECT_EQ(detector.performCount(), 2u);
    ASSERT_TRUE(detector.lastImage());
    EXPECT_EQ(detector.lastImage()->orientation, ImageOrientation::Down);
    EXPECT_EQ(detector.lastImage()->image.pixelWidth(), 5);

    // The error replaces the two faces set above; a failed result carries no observations.
    detector.setError("no request handler");
    const auto failed = detector.perform(VisionImage(Image()));
    EXPECT_EQ(failed.error, "no request handler");
    EXPECT_TRUE(failed.observations.empty());
}

TEST(ScriptedFaceLandmarksDetector, SampleLandmarksHaveEveryRegionNormalisedToTheFace) {
    const auto l = ScriptedFaceLandmarksDetector::sampleLandmarks();
    // Pointers let one loop check all twelve optional regions without copying them; a region
    // missing from the sample fails before it is dereferenced.
    for (const auto* region :
         {&l.faceContour, &l.outerLips, &l.innerLips, &l.leftEye, &l.rightEye, &l.leftPupil, &l.rightPupil,
          &l.leftEyebrow, &l.rightEyebrow, &l.nose, &l.noseCrest, &l.medianLine}) {
        ASSERT_TRUE(*region);
        EXPECT_GT((*region)->pointCount(), 0u);
        // Points are fractions of the face's box, not of the whole picture, so each coordinate
        // lies between 0 and 1.
        for (const auto& p : (*region)->normalizedPoints) {
            EXPECT_GE(p.x, 0.0);
            EXPECT_LE(p.x, 1.0);
            EXPECT_GE(p.y, 0.0);
            EXPECT_LE(p.y, 1.0);
        }
    }
    // Origin bottom left: the eyes sit above the mouth.
    EXPECT_GT(l.leftEye->normalizedPoints[0].y, l.outerLips->normalizedPoints[0].y);
}

}  // namespace
