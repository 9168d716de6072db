#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture/FolderStillPhotoSource.h"
#include "platform/capture/FrameShaper.h"
#include "platform/capture/FrameSourceFactory.h"
#include "platform/capture/ImageFolderFrameSource.h"
#include "platform/capture/ImageSequence.h"
#include "platform/capture/ImageSequenceFrameSource.h"
#include "platform/capture/PictureFile.h"
#include "platform/capture/VideoCaptureFrameSource.h"
#include "platform/foundation/Console.h"
#include "platform/graphics/ImageCodec.h"
#include "support/Sandbox.h"

namespace {

using namespace platform::capture;
using velmora::testing::TempDir;

// Collects the frames of a real source and lets the test wait for a number of them.
class CollectingSink : public FrameSink {
public:
    // Called on the capture thread. The hook is copied under the lock but run without it, so it
    // can take its time or destroy the source while the test still reaches the sink. The sample is
    // stored after the hook, so a waiting test sees it once the hook has returned.
    void frameSourceDidOutput(const SampleBuffer& sample, bool) override {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            hook = onFrame;
        }
        if (hook) hook();
        {
            std::lock_guard lock(mutex_);
            samples_.push_back(sample);
        }
        changed_.notify_all();
    }
    // Waits on a condition, not a clock: the bound only keeps a broken source from hanging CI.
    bool waitFor(std::size_t count) {
        // The source keeps running while the test waits, so more than `count` samples may be there
        // on return. False means that the time ran out.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return samples_.size() >= count; });
    }
    // Returns a copy, so that a test can go through the samples without holding the lock.
    std::vector<SampleBuffer> samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    // Set this before the source starts: tests assign it without the lock, while the capture
    // thread reads it.
    std::function<void()> onFrame;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SampleBuffer> samples_;
};

// B, G, R of the pixel at (x, y).
cv::Vec3b pixelAt(const PixelBuffer& buffer, int x, int y) {
    // Going through row() respects the padding at the end of each row. A pixel takes four bytes,
    // of which the alpha byte is left out.
    const std::uint8_t* p = buffer.row(y) + x * 4;
    return {p[0], p[1], p[2]};
}

// cv::Mat takes the rows first, so the height comes before the width.
cv::Mat filled(int width, int height, cv::Scalar bgr) { return cv::Mat(height, width, CV_8UC3, bgr); }

// A landscape picture in three bands: red left, green centre 3:4, blue right.
cv::Mat banded(int width, int height) {
    cv::Mat picture = filled(width, height, {0, 255, 0});
    // The green band is exactly what the portrait crop keeps. For 640 x 480 that is x 140 to 499,
    // so red covers 0 to 139 and blue 500 to 639, and either colour in a cropped frame betrays a
    // crop in the wrong place.
    const cv::Rect kept = FrameShaper::portraitCrop(width, height);
    picture(cv::Rect(0, 0, kept.x, height)).setTo(cv::Scalar(0, 0, 255));
    picture(cv::Rect(kept.x + kept.width, 0, width - kept.x - kept.width, height))
        .setTo(cv::Scalar(255, 0, 0));
    return picture;
}

TEST(FrameShaperTest, LandscapeBecomesItsCentrePortraitPartNeverTurned) {
    // The kept width is three quarters of the height, centred: a height of 1080 gives 810, and
    // (1920 - 810) / 2 puts it at x 555. Pictures at least as high as wide are kept whole.
    struct Case {
        int width, height;
        cv::Rect kept;
    } cases[] = {
        {640, 480, {140, 0, 360, 480}},
        {1920, 1080, {555, 0, 810, 1080}},
        {480, 640, {0, 0, 480, 640}},  // portrait already
        {500, 500, {0, 0, 500, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(FrameShaper::portraitCrop(c.width, c.height), c.kept);
    }
}

TEST(FrameShaperTest, LargePicturesShrinkToThePresetsPortraitBox) {
    // With the 640 x 480 preset a frame may be 480 high: 1000 x 2000 shrinks by 480 / 2000 to 240
    // x 480, while 270 x 360 is below the limit and stays. An empty preset sets no limit.
    struct Case {
        cv::Size kept;
        CaptureSize preset;
        cv::Size frame;
    } cases[] = {
        {{360, 480}, {640, 480}, {360, 480}},     {{810, 1080}, {640, 480}, {360, 480}},
        {{1000, 2000}, {640, 480}, {240, 480}},   {{270, 360}, {640, 480}, {270, 360}},  // never enlarged
        {{810, 1080}, {}, {810, 1080}},  // "photo": the largest
        {{810, 1080}, {1920, 1080}, {810, 1080}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrameShaper::fittedSize(c.kept, c.preset), c.frame);
    }
}

TEST(FrameShaperTest, ShapesIntoPaddedBGRABuffersFromAPool) {
    FrameShaper shaper({640, 480});
    auto frame = shaper.shape(banded(640, 480));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width(), 360);
    EXPECT_EQ(frame->height(), 480);
    EXPECT_EQ(frame->bytesPerRow(), 1472u);  // 1440 padded to 64
    // Columns 0 and 359 are the outermost ones of the crop, so being off by a single pixel would
    // show red or blue there.
    for (int x : {0, 180, 359}) {
        for (int y : {0, 479}) EXPECT_EQ(pixelAt(*frame, x, y), cv::Vec3b(0, 255, 0)) << x << "," << y;
    }
    // The source picture has no alpha channel; the shaper fills the byte as opaque.
    EXPECT_EQ(frame->row(0)[3], 255);

    // A plain pointer, kept for comparing addresses: it does not hold the buffer, so resetting
    // `frame` really gives it back to the pool.
    const PixelBuffer* first = frame.get();
    auto second = shaper.shape(filled(640, 480, {1, 2, 3}));
    EXPECT_NE(second.get(), first);  // the first is still held
    frame.reset();
    auto third = shaper.shape(filled(640, 480, {1, 2, 3}));
    EXPECT_EQ(third.get(), first);  // given back, so recycled

    // One grey channel is spread over blue, green and red alike. An empty picture gives null
    // instead of a frame.
    cv::Mat grey(10, 8, CV_8UC1, cv::Scalar(77));
    auto fromGrey = shaper.shape(grey);
    ASSERT_NE(fromGrey, nullptr);
    EXPECT_EQ(pixelAt(*fromGrey, 3, 3), cv::Vec3b(77, 77, 77));
    EXPECT_EQ(shaper.shape(cv::Mat()), nullptr);
}

class RealSourceTest : public ::testing::Test {
protected:
    // The extension in `name` decides the file format, so a .png keeps its colours exactly while a
    // .jpg may shift them slightly. Returns the full path.
    std::string writePicture(const std::string& name, const cv::Mat& picture) {
        const std::string path = dir.path() + "/" + name;
        EXPECT_TRUE(cv::imwrite(path, picture));
        return path;
    }
    TempDir dir;
};

TEST_F(RealSourceTest, FolderPlaysItsPicturesInNameOrderAsPortraitFrames) {
    // Written as b, a, c, so that playing in the order of creation would fail the test. The text
    // file has to be passed over.
    writePicture("b.png", filled(640, 480, {0, 255, 0}));
    writePicture("a.png", filled(640, 480, {255, 0, 0}));
    writePicture("c.jpg", filled(640, 480, {0, 0, 255}));
    std::ofstream(dir.path() + "/notes.txt") << "not a picture";
    auto source = makeFrameSource(dir.path());
    ASSERT_TRUE(std::dynamic_pointer_cast<ImageFolderFrameSource>(source));
    EXPECT_FALSE(source->checkAvailability());

    auto sink = std::make_shared<CollectingSink>();
    ASSERT_TRUE(source->start(sink, {640, 480}));
    EXPECT_TRUE(source->isRunning());
    // Three pictures and four frames: the fourth must be a.png again, which shows that the folder
    // starts over.
    ASSERT_TRUE(sink->waitFor(4));
    source->stop(sink.get());
    EXPECT_FALSE(source->isRunning());

    const auto samples = sink->samples();
    const cv::Vec3b expected[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        const auto& buffer = samples[i].imageBuffer();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->width(), 360);
        EXPECT_EQ(buffer->height(), 480);
        const cv::Vec3b centre = pixelAt(*buffer, 180, 240);
        // The tolerance of 3 is for c.jpg, whose compression loses a little colour.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(centre[channel], expected[i][channel], 3) << i;
        // The time stamps must keep rising even where the folder returns to its first picture.
        if (i > 0) {
            EXPECT_GT(samples[i].presentationTimeStamp(), samples[i - 1].presentationTimeStamp());
        }
    }
}

TEST_F(RealSourceTest, OnePictureIsShapedOnceAndRepeated) {
    const std::string path = writePicture("card.png", banded(800, 600));
    auto source = makeFrameSource(path);
    auto sink = std::make_shared<CollectingSink>();
    ASSERT_TRUE(source->start(sink, {640, 480}));
    ASSERT_TRUE(sink->waitFor(3));
    source->stop(sink.get());
    const auto samples = sink->samples();
    // The same address in both samples means that the shaped frame was reused, not made anew.
    EXPECT_EQ(samples[0].imageBuffer().get(), samples[2].imageBuffer().get());
    // The whole picture on an 800 x 1067 portrait frame, shrunk to fit 360 x 480: its red and
    // blue sides are kept, with the plain background above and below.
    const auto& frame = *samples[0].imageBuffer();
    EXPECT_EQ(frame.width(), 360);
    EXPECT_EQ(frame.height(), 480);
    // Shrunk by 360 / 800, the picture is 360 x 270 and lies at about rows 105 to 374 of the
    // frame. Row 240 therefore crosses the three bands, while rows 10 and 470 below lie in the
    // background.
    EXPECT_EQ(pixelAt(frame, 2, 240), cv::Vec3b(0, 0, 255));
    EXPECT_EQ(pixelAt(frame, 180, 240), cv::Vec3b(0, 255, 0));
    EXPECT_EQ(pixelAt(frame, 357, 240), cv::Vec3b(255, 0, 0));
    const cv::Vec3b background(FrameShaper::BACKGROUND_GREY, FrameShaper::BACKGROUND_GREY,
                               FrameShaper::BACKGROUND_GREY);
    EXPECT_EQ(pixelAt(frame, 180, 10), background);
    EXPECT_EQ(pixelAt(frame, 180, 470), background);
}

TEST(FrameShaperTest, StillPicturesAreFittedWholeWhileVideoKeepsTheCentreCrop) {
    const cv::Mat landscape = banded(640, 480);
    const cv::Mat whole = FrameShaper::portrait(landscape, Framing::wholePicture);
    // A width of 640 needs a height of 640 x 4 / 3, cut to 853. The 480 picture rows sit in the
    // middle, from about 186 to 665, so row 426 crosses them; at() takes the row before the
    // column.
    EXPECT_EQ(whole.size(), cv::Size(640, 853));
    EXPECT_EQ(whole.at<cv::Vec3b>(426, 0), cv::Vec3b(0, 0, 255));
    EXPECT_EQ(whole.at<cv::Vec3b>(426, 639), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(FrameShaper::portrait(landscape, Framing::centreCrop).size(), cv::Size(360, 480));
    // A picture that is already portrait gets no background and keeps its size.
    const cv::Mat upright = filled(300, 400, {1, 2, 3});
    EXPECT_EQ(FrameShaper::portrait(upright, Framing::wholePicture).size(), cv::Size(300, 400));
}

TEST_F(RealSourceTest, VideoFilePlaysAndStartsOverAtItsEnd) {
    const std::string path = dir.path() + "/clip.avi";
    {
        // The writer lives in its own block because its destructor completes the file, which must
        // be done before the source opens it.
        cv::VideoWriter writer(path, cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30.0,
                               cv::Size(320, 240));
        ASSERT_TRUE(writer.isOpened());
        for (int i = 0; i < 5; ++i) writer.write(banded(320, 240));
    }
    auto source = makeFrameSource(path);
    auto video = std::dynamic_pointer_cast<VideoCaptureFrameSource>(source);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->kind(), VideoCaptureFrameSource::Kind::videoFile);
    EXPECT_FALSE(source->checkAvailability());

    auto sink = std::make_shared<CollectingSink>();
    ASSERT_TRUE(source->start(sink, {640, 480}));
    // The file has 5 frames, so 8 samples can come in only if it was played again from the start.
    ASSERT_TRUE(sink->waitFor(8));  // more than the file holds
    source.reset();                 // going away stops it
    for (const auto& sample : sink->samples()) {
        ASSERT_NE(sample.imageBuffer(), nullptr);
        // From 320 x 240 the crop keeps 240 x 3 / 4 = 180 columns, and the result is not enlarged
        // to the preset.
        EXPECT_EQ(sample.imageBuffer()->width(), 180);
        EXPECT_EQ(sample.imageBuffer()->height(), 240);
        // Motion JPEG changes colours a little, so the centre has to be clearly green rather than
        // exactly so.
        const cv::Vec3b centre = pixelAt(*sample.imageBuffer(), 90, 120);
        EXPECT_GT(centre[1], 200);
        EXPECT_LT(centre[2], 60);
    }
}

TEST_F(RealSourceTest, ImageSequencePatternPlays) {
    for (int i = 0; i < 3; ++i)
        writePicture(cv::format("img_%03d.png", i), filled(64, 48, {0, 0, 40.0 * (i + 1)}));
    auto source = makeFrameSource(dir.path() + "/img_%03d.png");
    ASSERT_TRUE(std::dynamic_pointer_cast<ImageSequenceFrameSource>(source));
    EXPECT_FALSE(source->checkAvailability());
    auto sink = std::make_shared<CollectingSink>();
    ASSERT_TRUE(source->start(sink, {640, 480}));
    ASSERT_TRUE(sink->waitFor(3));
    source->stop(sink.get());
    const auto samples = sink->samples();
    EXPECT_EQ(samples[0].imageBuffer()->width(), 36);
    EXPECT_EQ(pixelAt(*samples[0].imageBuffer(), 0, 0)[2], 40);
    EXPECT_EQ(pixelAt(*samples[2].imageBuffer(), 0, 0)[2], 120);
}

TEST_F(RealSourceTest, DroppingTheSourceFromItsOwnThreadLetsTheThreadFinish) {
    writePicture("a.png", filled(64, 48, {9, 9, 9}));
    writePicture("b.png", filled(64, 48, {9, 9, 9}));
    // The last owner of the source, handed to the sink once the test has let go.
    struct LastOwner {
        // The mutex guards the two fields that the test and the capture thread exchange: the test
        // fills `source` after the start, and the hook empties it and sets `dropped`.
        std::mutex mutex;
        std::condition_variable changed;
        std::shared_ptr<FrameSource> source;
        bool dropped = false;
    };
    auto owner = std::make_shared<LastOwner>();
    auto sink = std::make_shared<CollectingSink>();
    sink->onFrame = [owner] {
        std::shared_ptr<FrameSource> last;
        {
            // The pointer is moved out under the lock but destroyed after it, so that the
            // destructor of the source does not run while the mutex is held.
            std::lock_guard lock(owner->mutex);
            last = std::move(owner->source);
        }
        // Frames that arrive before the test has handed over the source find nothing here and pass
        // by.
        if (!last) return;
        // A thread cannot join itself, so the destructor must come back without waiting for the
        // capture thread to end. If it hung, `dropped` would stay false and the test would time
        // out.
        last.reset();  // destroyed here, on the capture thread
        std::lock_guard lock(owner->mutex);
        owner->dropped = true;
        owner->changed.notify_all();
    };
    auto source = makeFrameSource(dir.path());
    ASSERT_TRUE(source->start(sink, {}));
    {
        std::lock_guard lock(owner->mutex);
        // Moved rather than copied: if the test kept a pointer of its own, the hook's reset would
        // not destroy the source.
        owner->source = std::move(source);
    }
    std::unique_lock lock(owner->mutex);
    // The wait releases the mutex so that the hook can take it, and the condition also covers a
    // drop that happened before the wait began.
    EXPECT_TRUE(owner->changed.wait_for(lock, std::chrono::seconds(20), [&] { return owner->dropped; }));
}

TEST_F(RealSourceTest, SourcesThatCannotOpenSaySo) {
    EXPECT_EQ(makeFrameSource(""), nullptr);
    auto camera = std::dynamic_pointer_cast<VideoCaptureFrameSource>(makeFrameSource("/dev/video987"));
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->kind(), VideoCaptureFrameSource::Kind::camera);
    auto error = camera->checkAvailability();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription, "The camera /dev/video987 is not connected.");
    auto numbered = std::dynamic_pointer_cast<VideoCaptureFrameSource>(makeFrameSource("7"));
    ASSERT_TRUE(numbered);
    EXPECT_EQ(numbered->location(), "/dev/video7");
    EXPECT_EQ(std::dynamic_pointer_cast<VideoCaptureFrameSource>(makeFrameSource("v4l2:2"))->location(),
              "/dev/video2");

    EXPECT_TRUE(makeFrameSource(dir.path())->checkAvailability());  // an empty folder
    auto missingVideo = makeFrameSource(dir.path() + "/none.mp4");
    ASSERT_TRUE(std::dynamic_pointer_cast<VideoCaptureFrameSource>(missingVideo));
    EXPECT_EQ(missingVideo->checkAvailability()->localizedDescription,
              "The video " + dir.path() + "/none.mp4 does not exist.");
    // Sources that exist but are not what a camera can be say what they are.
    mkfifo((dir.path() + "/pipe").c_str(), 0600);
    const std::pair<std::string, std::string> wrong[] = {
        {"/dev/null", "/dev/null is a device but not a camera (cameras are /dev/videoN)."},
        {dir.path() + "/pipe",
         dir.path() + "/pipe is neither a video file, a picture, a folder nor a camera."},
    };
    for (const auto& [spec, issue] : wrong) {
        auto source = makeFrameSource(spec);
        ASSERT_TRUE(source);
        auto problem = source->checkAvailability();
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->localizedDescription, issue);
    }

    auto sink = std::make_shared<CollectingSink>();
    EXPECT_FALSE(missingVideo->start(sink, {}));
    EXPECT_TRUE(missingVideo->lastError());
    EXPECT_FALSE(missingVideo->isRunning());
}

// The decoder's complaint about a file that is no video reaches the console, where a host can
// route or silence it, as whole lines.
TEST_F(RealSourceTest, TheDecodersMessagesGoToTheConsole) {
    const std::string path = dir.path() + "/not-a-video.mp4";
    std::ofstream(path) << "not a video\n";
    std::vector<std::string> lines;
    std::mutex mutex;
    auto previous = platform::foundation::Console::setSink([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    auto error = makeFrameSource(path)->checkAvailability();
    platform::foundation::Console::setSink(previous);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription, "The video " + path + " cannot be read.");
    ASSERT_FALSE(lines.empty());
    bool named = false;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        named = named || line.find("moov atom not found") != std::string::npos;
    }
    EXPECT_TRUE(named) << lines.front();
}

TEST_F(RealSourceTest, FolderPhotosAreTheNextPictureEachTime) {
    writePicture("1.png", banded(640, 480));
    writePicture("2.png", filled(300, 400, {10, 20, 30}));
    auto still = makeStillPhotoSource(dir.path());
    ASSERT_TRUE(std::dynamic_pointer_cast<FolderStillPhotoSource>(still));
    EXPECT_EQ(makeStillPhotoSource(dir.path() + "/clip.avi"), nullptr);

    // The landscape picture whole on a portrait photo; the portrait one as it is.
    const cv::Size expected[] = {{640, 853}, {300, 400}, {640, 853}};
    // Three captures from two pictures: the third is the first picture again, so the folder starts
    // over. 640 x 480 grows to 640 x 853 with its background, while 300 x 400 is already portrait.
    for (const cv::Size& size : expected) {
        StillPhoto photo = still->capture(nullptr);
        ASSERT_FALSE(photo.error);
        ASSERT_TRUE(photo.fileData);
        auto image = platform::graphics::decodeImage(*photo.fileData);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), size.width);
        EXPECT_EQ(image->pixelHeight(), size.height);
    }
    // Making the source for a missing folder succeeds; the problem is reported by the capture.
    StillPhoto none = FolderStillPhotoSource(dir.path() + "/missing").capture(nullptr);
    EXPECT_TRUE(none.error);
}

// Pictures that claim sizes beyond the limit, or cannot be decoded at all, are skipped by the
// frame source and refused by the photo source with a sentence that says why: nothing is decoded
// and nothing is thrown on any thread.
TEST_F(RealSourceTest, HostilePicturesAreRefusedFromTheirHeaderAndNeverThrow) {
    // `issue` is a part of the expected message, because the full one may say more around it.
    struct Case {
        const char* fixture;
        const char* issue;
    } cases[] = {
        {"huge-65500.png", "is too large (65500 x 65500 pixels)"},
        {"huge-20000.png", "is too large (20000 x 20000 pixels)"},
        {"huge-20000.jpg", "is too large (20000 x 20000 pixels)"},
        {"garbage.png", "is not a picture whose size can be told"},
        {"cut.jpg", "cannot be decoded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = dir.path() + "/" + c.fixture;
        std::filesystem::copy_file(std::string(VELMORA_TEST_FIXTURES_DIR) + "/pictures/" + c.fixture, path,
                                   std::filesystem::copy_options::overwrite_existing);

        StillPhoto photo = makeStillPhotoSource(path)->capture(nullptr);
        EXPECT_FALSE(photo.fileData);
        ASSERT_TRUE(photo.error);
        EXPECT_NE(photo.error->localizedDescription.find(c.issue), std::string::npos)
            << photo.error->localizedDescription;

        auto source = makeFrameSource(path);
        auto sink = std::make_shared<CollectingSink>();
        // The result of start is not checked here; what counts is that no frame has reached the
        // sink by the time stop has returned.
        source->start(sink, {640, 480});
        source->stop(sink.get());
        EXPECT_TRUE(sink->samples().empty());
        std::filesystem::remove(path);
    }
    // Beside a good picture, a hostile one is passed over.
    std::filesystem::copy_file(std::string(VELMORA_TEST_FIXTURES_DIR) + "/pictures/huge-65500.png",
                               dir.path() + "/a.png");
    // In name order a.png comes first, so the source meets the refused picture before the good
    // one. The width of 300 below shows that the first frame delivered is b.png.
    writePicture("b.png", filled(300, 400, {10, 20, 30}));
    auto source = makeFrameSource(dir.path());
    auto sink = std::make_shared<CollectingSink>();
    ASSERT_TRUE(source->start(sink, {640, 480}));
    ASSERT_TRUE(sink->waitFor(2));
    source->stop(sink.get());
    EXPECT_EQ(sink->samples()[0].imageBuffer()->width(), 300);
    StillPhoto photo = makeStillPhotoSource(dir.path())->capture(nullptr);
    EXPECT_TRUE(photo.fileData);
}

// Runs `work` on a thread of its own and says whether it ended within a bound. A thread that is
// still blocked then in opening one of `pipes` for reading is let go by opening that pipe for
// writing, so that a failing test ends instead of hanging.
bool finishesPromptly(const std::vector<std::string>& pipes, const std::function<void()>& work) {
    std::promise<void> done;
    auto ended = done.get_future();
    std::thread thread([&] {
        work();
        done.set_value();
    });
    const bool prompt = ended.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    while (ended.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        for (const auto& pipe : pipes) {
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
    }
    thread.join();
    return prompt;
}

TEST(ImageSequenceTest, PatternsHoldOneDecimalNumber) {
    struct Case {
        const char* pattern;
        const char* seventh;  // the name of number 7; null when the pattern is refused
    } cases[] = {
        {"img_%d.png", "img_7.png"},
        {"img_%03d.png", "img_007.png"},
        {"img_%3d.png", "img_  7.png"},
        {"%0d", "7"},
        {"a/b%d/c.jpg", "a/b7/c.jpg"},
        {"card 100%.jpg", nullptr},
        {"img_%s.png", nullptr},
        {"%d_%d.png", nullptr},
        {"%%d.png", nullptr},
        {"img_%10d.png", nullptr},
        {"%n%d", nullptr},
        {"%", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto sequence = ImageSequence::parse(c.pattern);
        ASSERT_EQ(sequence.has_value(), c.seventh != nullptr);
        if (sequence) {
            EXPECT_EQ(sequence->fileName(7), c.seventh);
        }
    }
}

// A pipe where a picture is expected is never opened for reading: nothing would ever come out of
// it, and waiting for it held the host before its time-out could start.
TEST_F(RealSourceTest, PipesInAnImageSequenceAreRefusedWithoutWaiting) {
    const std::string pipe = dir.path() + "/img_000.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string pattern = dir.path() + "/img_%03d.png";
    std::optional<Error> error;
    PictureFile file;
    EXPECT_TRUE(finishesPromptly({pipe}, [&] {
        error = makeFrameSource(pattern)->checkAvailability();
        file = PictureFile::read(pipe);
    }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription, "The picture " + pipe + " is not a regular file.");
    EXPECT_TRUE(file.picture.empty());
    EXPECT_EQ(file.issue, "The picture " + pipe + " is not a regular file.");
}

// Files of a sequence are checked one by one, as the pictures of a folder are: a pipe or a
// picture whose header claims more than the pixel limit is passed over, never decoded.
TEST_F(RealSourceTest, ImageSequencesPassOverPipesAndOversizedPictures) {
    writePicture("img_1.png", filled(64, 48, {0, 0, 200}));
    const std::string pipe = dir.path() + "/img_2.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::copy_file(std::string(VELMORA_TEST_FIXTURES_DIR) + "/pictures/huge-20000.png",
                               dir.path() + "/img_3.png");
    writePicture("img_4.png", filled(64, 48, {200, 0, 0}));

    auto source = makeFrameSource(dir.path() + "/img_%d.png");
    auto sink = std::make_shared<CollectingSink>();
    EXPECT_TRUE(finishesPromptly({pipe}, [&] {
        EXPECT_FALSE(source->checkAvailability());
        ASSERT_TRUE(source->start(sink, {640, 480}));
        EXPECT_TRUE(sink->waitFor(3));
        source->stop(sink.get());
    }));
    const auto samples = sink->samples();
    ASSERT_GE(samples.size(), 3u);
    const int reds[] = {200, 0, 200};  // 1, 4, then 1 again
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pixelAt(*samples[i].imageBuffer(), 10, 10)[2], reds[i]) << i;

    // A sequence that starts with an oversized picture is refused as the photo source refuses it.
    std::filesystem::remove(dir.path() + "/img_1.png");
    std::filesystem::rename(dir.path() + "/img_3.png", dir.path() + "/img_0.png");
    auto oversized = makeFrameSource(dir.path() + "/img_%d.png")->checkAvailability();
    ASSERT_TRUE(oversized);
    EXPECT_EQ(oversized->localizedDescription,
              "The picture " + dir.path() + "/img_0.png is too large (20000 x 20000 pixels).");
    const std::string empty = dir.path() + "/none_%d.png";
    EXPECT_EQ(makeFrameSource(empty)->checkAvailability()->localizedDescription,
              "There are no pictures at " + empty + ".");
}

// A path that names a file is that file, whatever its name holds; only a path that names nothing
// may be a pattern.
TEST_F(RealSourceTest, AFileWithAPercentInItsNameIsThatFile) {
    for (const char* name : {"card 100%.png", "img_%03d.png"}) {
        SCOPED_TRACE(name);
        const std::string path = writePicture(name, filled(300, 400, {10, 20, 30}));
        auto source = makeFrameSource(path);
        ASSERT_TRUE(std::dynamic_pointer_cast<ImageFolderFrameSource>(source));
        EXPECT_FALSE(source->checkAvailability());
        auto still = makeStillPhotoSource(path);
        ASSERT_TRUE(still);
        EXPECT_TRUE(still->capture(nullptr).fileData);
    }
    const std::string missing = dir.path() + "/gone 100%.png";
    auto source = makeFrameSource(missing);
    ASSERT_TRUE(std::dynamic_pointer_cast<ImageSequenceFrameSource>(source));
    EXPECT_EQ(source->checkAvailability()->localizedDescription,
              missing + " is neither a file nor an image sequence pattern (one %d, as in img_%03d.png).");
    EXPECT_EQ(makeStillPhotoSource(missing), nullptr);
}

// A video whose stream states frames over the pixel limit is refused once its headers are read,
// before a frame is decoded. The file is a small Motion-JPEG clip whose container and frame
// headers are made to claim 16000 x 16000.
TEST_F(RealSourceTest, VideosOfFramesOverThePixelLimitAreRefusedBeforeDecoding) {
    const std::string path = dir.path() + "/huge.avi";
    {
        cv::VideoWriter writer(path, cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30.0,
                               cv::Size(16, 16));
        ASSERT_TRUE(writer.isOpened());
        for (int i = 0; i < 3; ++i) writer.write(filled(16, 16, {0, 200, 0}));
    }
    std::vector<char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    constexpr unsigned SIDE = 16000;
    auto littleEndian = [&](std::size_t at, unsigned value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    int patched = 0;
    for (std::size_t at = 0; at + 24 < bytes.size(); ++at) {
        const char* here = bytes.data() + at;
        if (std::equal(here, here + 4, "avih")) {  // the main header's width and height
            littleEndian(at + 40, SIDE);
            littleEndian(at + 44, SIDE);
            ++patched;
        } else if (std::equal(here, here + 4, "strf")) {  // the stream's bitmap header
            littleEndian(at + 12, SIDE);
            littleEndian(at + 16, SIDE);
            ++patched;
        } else if (static_cast<unsigned char>(here[0]) == 0xFF &&
                   static_cast<unsigned char>(here[1]) == 0xC0) {
            for (std::size_t field : {5u, 7u}) {  // each frame's height and width
                bytes[at + field] = static_cast<char>(SIDE >> 8);
                bytes[at + field + 1] = static_cast<char>(SIDE & 0xFF);
            }
            ++patched;
        }
    }
    ASSERT_GE(patched, 5);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const std::string refusal = "The video " + path + " is too large (16000 x 16000 pixels).";
    auto source = makeFrameSource(path);
    ASSERT_TRUE(std::dynamic_pointer_cast<VideoCaptureFrameSource>(source));
    auto error = source->checkAvailability();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription, refusal);
    auto sink = std::make_shared<CollectingSink>();
    EXPECT_FALSE(source->start(sink, {640, 480}));
    ASSERT_TRUE(source->lastError());
    EXPECT_EQ(source->lastError()->localizedDescription, refusal);
    EXPECT_TRUE(sink->samples().empty());
}

}  // namespace
