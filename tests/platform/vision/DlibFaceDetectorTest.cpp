/*
 * Runs two face detectors over pictures composed in memory and checks how many faces come back,
 * where they lie and on which queue the answer arrives. Frames come from the selfie clip
 * generator, or from its empty room with cut-outs or card photos blended in at a known place and
 * size, so expected boxes can be computed. Most tests call detectNow and read the result at once.
 * The queue tests go through ask, which collects callbacks in the fixture's shared answers while
 * the main loop is driven. Pixel limits assume frames 480 wide and 640 high, except where a test
 * halves one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/dispatch/RunLoop.h"
#include "platform/vision/DlibFaceDetector.h"
#include "platform/vision/ImageMat.h"
#include "platform/vision/ScriptedFaceDetector.h"
#include "support/Sandbox.h"
#include "support/vision/VisionFixtures.h"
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

const std::string FACES = VELMORA_TEST_FIXTURES_DIR "/faces/";

// One frame of a generated selfie clip, at the camera's 480 x 640.
Image selfieFrame(selfievideo::Kind kind, const std::vector<std::string>& portraits, int index = 0) {
    selfievideo::Clip clip;
    clip.width = 480;
    clip.height = 640;
    // The clip grows by a tenth of a second per index: index 0 asks for 0.1 s, index 2 for 0.3 s.
    // A clip that has frames, but too few for the index, makes frames.at throw.
    clip.seconds = 0.1 * (index + 1);
    std::vector<std::string> paths;
    for (const auto& p : portraits) paths.push_back(FACES + p);
    const auto frames = selfievideo::frames(kind, paths, clip);
    return frames.empty() ? Image() : ImageMat::toImage(frames.at(index));
}

// A cut-out portrait and its face as dlib's window sees it, in the cut-out's 300 x 400 pixels.
struct Portrait {
    const char* file;
    double faceX, faceY, faceWidth;  // centre and width
};
constexpr Portrait LIGHT_1{"portrait-light-1.png", 156.4, 229.5, 210.5};
constexpr Portrait LIGHT_2{"portrait-light-2.png", 143.4, 175.8, 119.4};
constexpr Portrait MEDIUM_1{"portrait-medium-1.png", 148.6, 155.1, 133.3};
constexpr Portrait DEEP_2{"portrait-deep-2.png", 148.2, 162.3, 135.6};

// A person on a selfie frame (480 x 640): whose face is `fraction` of the frame's width, centred
// at `at`.
struct Person {
    Portrait portrait;
    double fraction;
    cv::Point2d at;
};

// The empty room of a selfie clip with `scene` laid over it (BGR or BGRA, whose alpha is kept) at
// `origin`, cut at the frame's border.
void lay(cv::Mat& frame, const cv::Mat& scene, cv::Point origin) {
    // Clipping first keeps both pixel accesses below in bounds. A scene 100 wide at x = -20 is
    // copied into columns 0 to 79, starting from its own column 20; a scene wholly outside gives
    // an empty area and leaves the frame untouched.
    const cv::Rect area = cv::Rect(origin, scene.size()) & cv::Rect(0, 0, frame.cols, frame.rows);
    for (int y = area.y; y < area.br().y; ++y) {
        for (int x = area.x; x < area.br().x; ++x) {
            // Expects 8-bit pixels in three or four channels. The frame position minus the origin
            // is the position in the scene, and the channel count turns a column into a byte
            // offset.
            const uchar* in = scene.ptr<uchar>(y - origin.y) + (x - origin.x) * scene.channels();
            auto& out = frame.at<cv::Vec3b>(y, x);
            // Alpha 255 replaces the room and 0 leaves it. With alpha 51, a is 0.2, so a scene
            // value of 200 over a room value of 100 gives 0.2 * 200 + 0.8 * 100 = 120.
            const double a = scene.channels() == 4 ? in[3] / 255.0 : 1.0;
            for (int c = 0; c < 3; ++c) out[c] = cv::saturate_cast<uchar>(a * in[c] + (1 - a) * out[c]);
        }
    }
}

cv::Mat emptyRoom() {
    selfievideo::Clip clip;
    clip.width = 480;
    clip.height = 640;
    clip.seconds = 0.1;
    return selfievideo::frames(selfievideo::Kind::none, {}, clip).at(0);
}

Image roomWith(const std::vector<Person>& people) {
    cv::Mat frame = emptyRoom();
    for (const auto& person : people) {
        // IMREAD_UNCHANGED keeps the alpha channel; without it lay would paint the cut-out's
        // background over the room as an opaque rectangle.
        const cv::Mat cutout = cv::imread(FACES + person.portrait.file, cv::IMREAD_UNCHANGED);
        // Scaling by the face's width, not the picture's, makes the face itself fill the fraction.
        // LIGHT_1 at 0.20 gives 96 / 210.5 = 0.456, which puts its face centre at (71.3, 104.7) in
        // the scaled cut-out. To centre it at (150, 300), the cut-out's corner goes to (79, 195).
        const double scale = person.fraction * frame.cols / person.portrait.faceWidth;
        cv::Mat scaled;
        cv::resize(cutout, scaled, {}, scale, scale, cv::INTER_AREA);
        lay(frame, scaled,
            {static_cast<int>(std::lround(person.at.x - person.portrait.faceX * scale)),
             static_cast<int>(std::lround(person.at.y - person.portrait.faceY * scale))});
    }
    return ImageMat::toImage(frame);
}

// Shared starting point for the detectors under test. A minFaceSize of 0.1 means 48 pixels on a
// 480 wide frame. The performance mode keeps its default, so tests that depend on another mode or
// size change their own copy.
FaceDetectorOptions selfieOptions() {
    FaceDetectorOptions options;
    options.landmarkMode = FaceDetectorOptions::LandmarkMode::All;
    options.classificationMode = FaceDetectorOptions::ClassificationMode::All;
    options.minFaceSize = 0.1;
    return options;
}

// One callback as it arrived. The optionals stay as delivered, so a test can tell an empty list of
// faces from a failure that has no list.
struct Answer {
    bool onMainQueue = false;
    std::optional<std::vector<DetectedFace>> faces;
    std::optional<std::string> error;
};

class FaceDetectorTest : public velmora::testing::Sandbox {
protected:
    void ask(FaceDetector& detector, const Image& image) {
        // The callback holds its own reference to the vector, so an answer that arrives late still
        // has somewhere to go even if the fixture has gone.
        detector.process(VisionImage(image), [answers = answers](auto faces, auto error) {
            answers->push_back({RunLoop::main().isCurrent(), std::move(faces), std::move(error)});
        });
    }
    // The real detector answers from its own thread: wait for the answers on the real clock.
    void awaitAnswers(std::size_t count) {
        // Sandbox installs a manual clock, which moves only when told to, so the wait needs real
        // time instead. The result of runUntil is dropped here: after a timeout the caller's check
        // of the count is what fails.
        mainLoop().setClock(platform::dispatch::SystemClock::shared());
        mainLoop().runUntil([&] { return answers->size() >= count; }, 60);
    }
    std::shared_ptr<std::vector<Answer>> answers = std::make_shared<std::vector<Answer>>();
};

TEST_F(FaceDetectorTest, FindsOneFaceOfEverySkinToneOnASelfieFrame) {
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
        // The box must be wider than 120 pixels and lie within the frame's sides, and its middle
        // must be above row 384.
        EXPECT_GT(box.size.width, 0.25 * 480);
        EXPECT_GE(box.origin.x, 0);
        EXPECT_LE(box.origin.x + box.size.width, 480);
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
    // An empty room is a successful answer with an empty list, not a missing one; both checks are
    // needed to tell these apart.
    ASSERT_TRUE(none.faces.has_value());
    EXPECT_TRUE(none.faces->empty());
}

// At a laptop's webcam a face is often a sixth of the frame or less; the coarse pass alone sees
// faces from about a quarter of the width.
TEST_F(FaceDetectorTest, FindsFacesDownToATenthOfTheWidthInFastMode) {
    DlibFaceDetector detector(selfieOptions());
    // The faces are 57.6, 72 and 96 pixels wide, each tried alone and at a different place in the
    // frame.
    const Person people[] = {
        {DEEP_2, 0.12, {110, 420}}, {MEDIUM_1, 0.15, {360, 200}}, {LIGHT_1, 0.20, {150, 300}}};
    for (const auto& person : people) {
        SCOPED_TRACE(std::string(person.portrait.file) + " at " + std::to_string(person.fraction));
        const auto result = detector.detectNow(VisionImage(roomWith({person})));
        ASSERT_TRUE(result.faces.has_value()) << result.error.value_or("");
        ASSERT_EQ(result.faces->size(), 1u);
        const auto& box = result.faces->front().frame;
        // Tolerances follow the expected face width. For the 0.12 face of 57.6 pixels the centre
        // may be off by 14.4 pixels each way, and the box may be 40.3 to 86.4 pixels wide.
        const double width = person.fraction * 480;
        EXPECT_NEAR(box.origin.x + box.size.width / 2, person.at.x, 0.25 * width);
        EXPECT_NEAR(box.origin.y + box.size.height / 2, person.at.y, 0.25 * width);
        EXPECT_GT(box.size.width, 0.7 * width);
        EXPECT_LT(box.size.width, 1.5 * width);
    }
}

TEST_F(FaceDetectorTest, CountsEachOfTwoSmallFacesOnce) {
    DlibFaceDetector detector(selfieOptions());
    // The centres are 210 pixels apart, far more than either face is wide, so a third box would
    // mean that one face was counted twice.
    const auto result = detector.detectNow(
        VisionImage(roomWith({{MEDIUM_1, 0.15, {140, 260}}, {LIGHT_2, 0.12, {350, 300}}})));
    ASSERT_TRUE(result.faces.has_value());
    ASSERT_EQ(result.faces->size(), 2u);
    std::vector<double> centres;
    for (const auto& face : *result.faces) centres.push_back(face.frame.origin.x + face.frame.size.width / 2);
    // Sorting from left to right frees the checks from the order in which the detector lists its
    // faces. The allowed errors are 18 and 14.4 pixels.
    std::sort(centres.begin(), centres.end());
    EXPECT_NEAR(centres[0], 140, 0.25 * 0.15 * 480);
    EXPECT_NEAR(centres[1], 350, 0.25 * 0.12 * 480);
}

// Print, patterns and text fitted into a frame offer the enlarged search many small windows.
TEST_F(FaceDetectorTest, FindsNoFaceOnFaceFreePicturesFittedIntoAFrame) {
    using velmora::cardgen::Variant;
    DlibFaceDetector detector(selfieOptions());
    const std::pair<Variant, std::uint32_t> photos[] = {{Variant::NotACard, 1}, {Variant::NoPortrait, 134}};
    for (const auto& [variant, seed] : photos) {
        SCOPED_TRACE(velmora::testing::cardPhoto(variant, seed).name);
        const cv::Mat photo = ImageMat::uprightBgr(VisionImage(velmora::testing::cardImage(variant, seed)));
        // The photo is brought to the frame's full width and centred vertically. One of 1600 x
        // 1000 becomes 480 x 300 and starts at row 170; one taller than the frame gets a negative
        // row, and lay trims it at top and bottom.
        const cv::Mat fitted = ImageMat::scaled(photo, 480.0 / photo.cols);
        cv::Mat frame = emptyRoom();
        lay(frame, fitted, {0, (frame.rows - fitted.rows) / 2});
        const auto result = detector.detectNow(VisionImage(ImageMat::toImage(frame)));
        ASSERT_TRUE(result.faces.has_value());
        EXPECT_TRUE(result.faces->empty());
    }
}

TEST_F(FaceDetectorTest, FacesBelowTheSmallestSizeAreNotReported) {
    struct Case {
        Image frame;
        double minFaceSize;
    };
    // Each face is smaller than its limit: the first must stay under 288 pixels, the second is 72
    // against 120 and the third 57.6 against 96. The expected answer is an empty list, not an
    // error.
    const Case cases[] = {
        {selfieFrame(selfievideo::Kind::one, {"portrait-medium-1.png"}), 0.6},
        {roomWith({{MEDIUM_1, 0.15, {240, 300}}}), 0.25},
        {roomWith({{LIGHT_2, 0.12, {240, 300}}}), 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minFaceSize);
        FaceDetectorOptions options = selfieOptions();
        options.minFaceSize = c.minFaceSize;
        DlibFaceDetector detector(options);
        const auto result = detector.detectNow(VisionImage(c.frame));
        ASSERT_TRUE(result.faces.has_value());
        EXPECT_TRUE(result.faces->empty());
    }
}

// The enlargement a tiny smallest size asks for is bounded (twice the frame's width), not overflowed.
TEST_F(FaceDetectorTest, ATinySmallestFaceSizeStillFindsTheCloseFace) {
    const cv::Mat frame =
        ImageMat::uprightBgr(VisionImage(selfieFrame(selfievideo::Kind::one, {"portrait-medium-1.png"})));
    // Halving gives a 240 x 320 picture, on which a minFaceSize of 1e-12 asks for faces of a tiny
    // part of a pixel. Both performance modes must cope with it and still count the face once.
    const Image half = ImageMat::toImage(ImageMat::scaled(frame, 0.5));
    for (auto mode :
         {FaceDetectorOptions::PerformanceMode::Fast, FaceDetectorOptions::PerformanceMode::Accurate}) {
        FaceDetectorOptions options = selfieOptions();
        options.performanceMode = mode;
        options.minFaceSize = 1e-12;
        DlibFaceDetector detector(options);
        const auto result = detector.detectNow(VisionImage(half));
        ASSERT_TRUE(result.faces.has_value());
        EXPECT_EQ(result.faces->size(), 1u);
    }
}

TEST_F(FaceDetectorTest, AnswersEveryFrameInFlightLaterOnTheMainQueueInOrder) {
    // Held by pointer so that the test can destroy the detector while its requests are still
    // pending.
    auto detector = std::make_shared<DlibFaceDetector>(selfieOptions());
    const Image one = selfieFrame(selfievideo::Kind::one, {"portrait-light-1.png"});
    const Image none = selfieFrame(selfievideo::Kind::none, {});
    // The requests are chosen to give one face, no face, an error and one face again, so an
    // exchange of neighbouring answers shows up in the checks below.
    ask(*detector, one);
    ask(*detector, none);
    ask(*detector, Image());  // no bitmap: an error, not a crash
    ask(*detector, one);
    EXPECT_TRUE(answers->empty());  // never inside the call
    detector.reset();                // frames in flight are answered all the same
    awaitAnswers(4);
    // Must stop the test when answers are missing, because the lines below index the vector
    // without a bounds check.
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
    // Queued reports are used up first, one a request, and the set report answers once the queue
    // is empty. Three requests therefore yield two faces, the failure "busy" and then one face.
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

    // While holding, a request is counted and its image kept, but no answer comes even when the
    // loop runs idle. After release the answer still needs a turn of the main loop. The pixel
    // value 9 tells this image from the earlier black ones.
    detector.setHolding(true);
    ask(detector, Image::filled(4, 4, 9, 9, 9));
    runUntilIdle();
    EXPECT_EQ(answers->size(), 3u);
    EXPECT_EQ(detector.heldCount(), 1u);
    detector.release();
    runUntilIdle();
    EXPECT_EQ(answers->size(), 4u);
    EXPECT_EQ(detector.processCount(), 4u);
    EXPECT_EQ(detector.lastImage()->image.pixels()[0], 9);
    EXPECT_TRUE(answers->back().onMainQueue);
}

}  // namespace
