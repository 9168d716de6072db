/*
 * Exercises two face detectors behind one interface: the real one on generated selfie frames, and
 * the scripted one that gives prepared answers. Tests of what is found call detectNow and read the
 * result directly. Tests of delivery go through ask, which collects the answers in a shared list,
 * and then drain the run loop or wait until enough have arrived. Both detectors must answer later,
 * on the main queue and in the order asked.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/dispatch/RunLoop.h"
#include "platform/vision/DlibFaceDetector.h"
#include "platform/vision/ImageMat.h"
#include "platform/vision/ScriptedFaceDetector.h"
#include "support/Sandbox.h"
#include "tools/selfievideo/SelfieVideo.h"

namespace {

using platform::dispatch::RunLoop;
using platform::graphics::Image;
using platform::vision::DetectedFace;
using platform::vision::DlibFaceDetector;
using platform::vision::FaceDetector;
using platform::vision::FaceDetectorOptions;
using platform::vision::ImageMat;
using platform::vision::ScriptedFaceDetector;
using platform::vision::VisionImage;

// The closing slash is needed, as file names are appended to this as they are.
const std::string FACES = VELMORA_TEST_FIXTURES_DIR "/faces/";

// One frame of a generated selfie clip, at the camera's 480 x 640.
Image selfieFrame(selfievideo::Kind kind, const std::vector<std::string>& portraits, int index = 0) {
    selfievideo::Clip clip;
    clip.width = 480;
    clip.height = 640;
    // The clip grows with the frame wanted: 0.1 seconds for index 0, 0.5 seconds for index 4.
    clip.seconds = 0.1 * (index + 1);
    std::vector<std::string> paths;
    for (const auto& p : portraits) paths.push_back(FACES + p);
    const auto frames = selfievideo::frames(kind, paths, clip);
    // An empty clip yields an image without a bitmap, which a test can tell apart with hasBitmap.
    return frames.empty() ? Image() : ImageMat::toImage(frames.at(index));
}

FaceDetectorOptions selfieOptions() {
    FaceDetectorOptions options;
    options.landmarkMode = FaceDetectorOptions::LandmarkMode::All;
    options.classificationMode = FaceDetectorOptions::ClassificationMode::All;
    // Low enough for the faces in these clips to be found; the test of the smallest size raises it
    // on its own copy.
    options.minFaceSize = 0.1;
    return options;
}

// One call of a detector's completion. An empty face list means that the frame was examined and
// nobody was found, whereas absent faces come with an error.
struct Answer {
    bool onMainQueue = false;
    std::optional<std::vector<DetectedFace>> faces;
    std::optional<std::string> error;
};

class FaceDetectorTest : public velmora::testing::Sandbox {
protected:
    void ask(FaceDetector& detector, const Image& image) {
        // The callback captures a copy of the shared pointer, not the fixture, so an answer
        // arriving late still has a live list to write to. The queue is checked inside the
        // callback, where it says something about the delivery.
        detector.process(VisionImage(image), [answers = answers](auto faces, auto error) {
            answers->push_back({RunLoop::main().isCurrent(), std::move(faces), std::move(error)});
        });
    }
    // The real detector answers from its own thread: wait for the answers on the real clock.
    void awaitAnswers(std::size_t count) {
        mainLoop().setClock(platform::dispatch::SystemClock::shared());
        // The wait also ends at its limit of 60, so a caller still has to check the number of
        // answers before indexing them.
        mainLoop().runUntil([&] { return answers->size() >= count; }, 60);
    }
    std::shared_ptr<std::vector<Answer>> answers = std::make_shared<std::vector<Answer>>();
};

TEST_F(FaceDetectorTest, FindsOneFaceOfEverySkinToneOnASelfieFrame) {
    // One detector handles all five frames in turn, so nothing from an earlier portrait may carry
    // over into the next result.
    DlibFaceDetector detector(selfieOptions());
    for (const char* portrait : {"portrait-light-1.png", "portrait-light-2.png", "portrait-medium-1.png",
                                 "portrait-brown-1.png", "portrait-deep-1.png"}) {
        SCOPED_TRACE(portrait);
        const Image frame = selfieFrame(selfievideo::Kind::one, {portrait});
        ASSERT_TRUE(frame.hasBitmap());
        const auto result = detector.detectNow(VisionImage(frame));
        ASSERT_TRUE(result.faces.has_value()) << result.error.value_or("");
        ASSERT_EQ(result.faces->size(), 1u);
        const auto& box = result.faces->front().frame;
        // The face must be wider than 120 of the 480 pixels, which rules out a small false find.
        EXPECT_GT(box.size.width, 0.25 * 480);
        EXPECT_GE(box.origin.x, 0);
        EXPECT_LE(box.origin.x + box.size.width, 480);
        // The middle of the box has to lie above row 384 of 640.
        EXPECT_LT(box.origin.y + box.size.height / 2, 640 * 0.6);  // the face, not the hands
    }
}

TEST_F(FaceDetectorTest, CountsTwoPeopleAndAnEmptyRoom) {
    DlibFaceDetector detector(selfieOptions());
    const auto two = detector.detectNow(
        VisionImage(selfieFrame(selfievideo::Kind::two, {"portrait-medium-1.png", "portrait-light-1.png"})));
    ASSERT_TRUE(two.faces.has_value());
    EXPECT_EQ(two.faces->size(), 2u);
    const auto none = detector.detectNow(VisionImage(selfieFrame(selfievideo::Kind::none, {})));
    // The empty room must give a present but empty list: finding nobody is a result, not a
    // failure.
    ASSERT_TRUE(none.faces.has_value());
    EXPECT_TRUE(none.faces->empty());
}

TEST_F(FaceDetectorTest, FacesBelowTheSmallestSizeAreNotReported) {
    FaceDetectorOptions options = selfieOptions();
    // The same portrait is found when the limit is 0.1, so the empty list comes from the size
    // limit alone.
    options.minFaceSize = 0.6;
    DlibFaceDetector detector(options);
    const auto result =
        detector.detectNow(VisionImage(selfieFrame(selfievideo::Kind::one, {"portrait-medium-1.png"})));
    ASSERT_TRUE(result.faces.has_value());
    EXPECT_TRUE(result.faces->empty());
}

TEST_F(FaceDetectorTest, AnswersEveryFrameInFlightLaterOnTheMainQueueInOrder) {
    auto detector = std::make_shared<DlibFaceDetector>(selfieOptions());
    const Image one = selfieFrame(selfievideo::Kind::one, {"portrait-light-1.png"});
    const Image none = selfieFrame(selfievideo::Kind::none, {});
    ask(*detector, one);
    ask(*detector, none);
    ask(*detector, Image());  // no bitmap: an error, not a crash
    // Asked after the faulty frame to show that an error takes its own place in the order and does
    // not stop the frames behind it.
    ask(*detector, one);
    EXPECT_TRUE(answers->empty());  // never inside the call
    // Drops the test's only reference while requests are pending; their completions must not
    // depend on the detector object still being there.
    detector.reset();                // frames in flight are answered all the same
    awaitAnswers(4);
    // Has to hold before the answers are indexed. The differing results, one face, none, an error
    // and one face, reveal a swapped order.
    ASSERT_EQ(answers->size(), 4u);
    for (const auto& a : *answers) EXPECT_TRUE(a.onMainQueue);
    EXPECT_EQ((*answers)[0].faces->size(), 1u);
    EXPECT_TRUE((*answers)[1].faces->empty());
    EXPECT_FALSE((*answers)[2].faces.has_value());
    EXPECT_TRUE((*answers)[2].error.has_value());
    EXPECT_EQ((*answers)[3].faces->size(), 1u);
}

TEST_F(FaceDetectorTest, TheScriptedDetectorAnswersItsScriptOnTheMainQueue) {
    ScriptedFaceDetector detector(selfieOptions());
    EXPECT_EQ(detector.options(), selfieOptions());
    // The queued reports are used up first, in order, and then the standing report applies: the
    // three requests get two faces, "busy" and one face, although the standing report was set
    // first.
    detector.setReport(ScriptedFaceDetector::faces(1));
    detector.queueReport(ScriptedFaceDetector::faces(2));
    detector.queueReport(ScriptedFaceDetector::failure("busy"));
    for (int i = 0; i < 3; ++i) ask(detector, Image::filled(4, 4, 0, 0, 0));
    EXPECT_TRUE(answers->empty());
    runUntilIdle();
    ASSERT_EQ(answers->size(), 3u);
    EXPECT_EQ((*answers)[0].faces->size(), 2u);
    EXPECT_EQ((*answers)[1].error, "busy");
    EXPECT_EQ((*answers)[2].faces->size(), 1u);

    // While holding, a request is taken and counted but not answered, even when the loop drains.
    // Releasing lets its answer through on the next run.
    detector.setHolding(true);
    ask(detector, Image::filled(4, 4, 9, 9, 9));
    runUntilIdle();
    EXPECT_EQ(answers->size(), 3u);
    EXPECT_EQ(detector.heldCount(), 1u);
    detector.release();
    runUntilIdle();
    EXPECT_EQ(answers->size(), 4u);
    // Three scripted requests and the held one make four.
    EXPECT_EQ(detector.processCount(), 4u);
    // The value 9 comes from the last image asked about; the earlier ones were filled with 0.
    EXPECT_EQ(detector.lastImage()->image.pixels()[0], 9);
    EXPECT_TRUE(answers->back().onMainQueue);
}

}  // namespace
