/*
 * Tests CameraPreview against a scripted camera registered as the front device, so frames and
 * their times come from the test and not from hardware. A pushed frame goes through the capture
 * session to the preview, which hands it to its delegate when at least 1/fps seconds have passed
 * since the last one handed on; FrameRecorder keeps what arrives. Later tests cover set-up, its
 * failures, and starting and stopping. Tests count on a plain push having delivered its frame when
 * it returns, while queued delivery needs a sync on the camera queue.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/utils/CameraPreview.h"
#include "platform/capture/Device.h"
#include "platform/capture/DeviceInput.h"
#include "platform/capture/DeviceRegistry.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "platform/capture/SessionPreset.h"
#include "support/Sandbox.h"

namespace {

using namespace platform::capture;
using velmora::CameraPreview;
using velmora::CameraPreviewDelegate;

// Records the frames handed on, and where.
class FrameRecorder : public CameraPreviewDelegate {
public:
    // Can run on the camera queue while the test thread reads, hence the lock. onCameraQueue is
    // never set back to true, so a single call from elsewhere stays visible.
    void videoCapture(CameraPreview& capture, const PixelBufferRef& frame, const Time& timestamp) override {
        std::lock_guard lock(mutex_);
        times.push_back(timestamp);
        buffers.push_back(frame);
        onCameraQueue = onCameraQueue && capture.queue()->isCurrent();
    }
    std::vector<Time> recorded() {
        std::lock_guard lock(mutex_);
        return times;
    }

    std::vector<Time> times;
    std::vector<PixelBufferRef> buffers;
    bool onCameraQueue = true;

private:
    std::mutex mutex_;
};

class CameraPreviewTest : public velmora::testing::Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        camera = std::make_shared<ScriptedFrameSource>("front camera");
        // The registry is shared by the whole process, so TearDown must empty it or a later test
        // could find this camera.
        DeviceRegistry::shared().setDevice(DevicePosition::front,
                                           Device::make(DevicePosition::front, camera));
        recorder = std::make_shared<FrameRecorder>();
    }
    void TearDown() override {
        DeviceRegistry::shared().removeAll();
        Sandbox::TearDown();
    }

    // A preview set up, started and handing frames to `recorder` at `fps`.
    std::shared_ptr<CameraPreview> running(std::int64_t fps) {
        auto preview = std::make_shared<CameraPreview>();
        // The preview keeps its delegate weakly; the fixture's recorder member is what keeps the
        // object alive.
        preview->setDelegate(recorder);
        preview->setFps(fps);
        bool ready = false;
        preview->setUp([&](bool success) { ready = success; });
        // setUp reports before it returns, so ready is already settled here.
        EXPECT_TRUE(ready);
        preview->start();
        return preview;
    }

    // Pushes frames at value/timescale seconds and returns the values of those handed on.
    std::vector<std::int64_t> handedOn(const std::vector<std::int64_t>& values, std::int32_t timescale) {
        // Counted first, so frames from earlier calls in the same test are left out.
        const std::size_t before = recorder->recorded().size();
        for (std::int64_t v : values) camera->push(Time::make(v, timescale));
        std::vector<std::int64_t> out;
        const auto times = recorder->recorded();
        // Times are converted back to the caller's scale, so a frame pushed as 6/30 reads as 6.
        for (std::size_t i = before; i < times.size(); ++i)
            out.push_back(times[i].convertScale(timescale).value);
        return out;
    }

    static std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
        std::vector<std::int64_t> values;
        for (std::int64_t v = from; v < to; ++v) values.push_back(v);
        return values;
    }

    std::shared_ptr<ScriptedFrameSource> camera;
    std::shared_ptr<FrameRecorder> recorder;
};

TEST_F(CameraPreviewTest, RateTestHandsOnFramesAtLeastOneIntervalAfterTheLastHandedOn) {
    // At 5 fps the interval is 6 thirtieths, so 0, 6, 12, 18 and 24 pass; at 3 fps it is 10. At 1
    // fps the next frame would be due at 30, one past the last pushed.
    struct Case {
        std::int64_t fps;
        std::vector<std::int64_t> expected;  // in thirtieths of a second, of frames 0..29
    } cases[] = {
        {5, {0, 6, 12, 18, 24}},
        {3, {0, 10, 20}},
        {30, range(0, 30)},
        {1, {0}},
        {0, {0}},  // below 1 counts as 1
        {-7, {0}},
        {std::numeric_limits<std::int64_t>::max(), range(0, 30)},  // clamped to the 32-bit range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("fps " + std::to_string(c.fps));
        recorder = std::make_shared<FrameRecorder>();
        auto preview = running(c.fps);
        EXPECT_EQ(handedOn(range(0, 30), 30), c.expected);
        EXPECT_TRUE(recorder->onCameraQueue);
    }
}

TEST_F(CameraPreviewTest, FirstFrameAlwaysPassesAndTheBoundaryIsExact) {
    auto preview = running(5);
    EXPECT_FALSE(preview->lastTimestamp().isValid());
    EXPECT_EQ(handedOn({-1000}, 1), (std::vector<std::int64_t>{-1000}));  // whatever its time stamp

    // The distance from -1000 s is far over the interval, so this frame passes and becomes the new
    // reference.
    camera->push(Time::make(10, 1));
    camera->push(Time::make(10'199'999'999, 1'000'000'000));  // a hair before 1/5 s later
    camera->push(Time::make(51, 5));                          // exactly 1/5 s later
    // This is 10.399999999 s, 1 ns short of 1/5 s after the frame at 10.2 s, so it is dropped.
    camera->push(Time::make(10'200'000'000 + 199'999'999, 1'000'000'000));
    const auto times = recorder->recorded();
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[1], Time::make(10, 1));
    EXPECT_EQ(times[2], Time::make(51, 5));
    EXPECT_EQ(preview->lastTimestamp(), Time::make(51, 5));
}

TEST_F(CameraPreviewTest, MixedTimescalesAndEarlierFrames) {
    auto preview = running(5);
    // In 600ths of a second this frame is at 20 and the interval is 120, which makes the next one
    // due at 140.
    camera->push(Time::make(1, 30));
    camera->push(Time::make(139, 600));               // 1/30 + 119/600: 1/600 s short of 1/5
    camera->push(Time::make(140, 600));               // exactly 1/5 later, on another timescale
    camera->push(Time::make(0, 1));                   // earlier than the last: never passes
    camera->push(Time::make(7'000'000, 30'000'000));  // 7/30: the last frame's own time
    camera->push(Time::make(13, 30));                 // 140/600 + 1/5
    const auto times = recorder->recorded();
    ASSERT_EQ(times.size(), 3u);
    // The frame was pushed as 140/600, so equality has to compare the times and not the raw
    // fields.
    EXPECT_EQ(times[1], Time::make(7, 30));
    EXPECT_EQ(times[2], Time::make(13, 30));
}

TEST_F(CameraPreviewTest, ChangingFpsWhileRunningTakesEffectFromTheNextFrame) {
    auto preview = running(5);
    EXPECT_EQ(handedOn(range(0, 13), 30), (std::vector<std::int64_t>{0, 6, 12}));
    preview->setFps(1);
    EXPECT_EQ(preview->fps(), 1);
    // The interval is now 30 thirtieths, counted from the frame at 12 handed on before the change:
    // 42, then 72. The next would be 102, beyond the range.
    EXPECT_EQ(handedOn(range(13, 80), 30), (std::vector<std::int64_t>{42, 72}));
}

TEST_F(CameraPreviewTest, WithoutADelegateFramesStillMoveTheLastTimestamp) {
    auto preview = running(5);
    preview->setDelegate(std::weak_ptr<CameraPreviewDelegate>());
    camera->push(Time::make(0, 30));
    // 3/30 s is half the interval, so the last timestamp must stay at 0.
    camera->push(Time::make(3, 30));
    EXPECT_EQ(preview->lastTimestamp(), Time::make(0, 30));
    camera->push(Time::make(6, 30));
    EXPECT_EQ(preview->lastTimestamp(), Time::make(6, 30));
    EXPECT_TRUE(recorder->recorded().empty());

    // A delegate that went away is no delegate.
    auto gone = std::make_shared<FrameRecorder>();
    preview->setDelegate(gone);
    // Destroys this recorder, since the preview holds only a weak reference; the next frame, 6/30
    // s later, must still move the timestamp.
    gone.reset();
    camera->push(Time::make(12, 30));
    EXPECT_EQ(preview->lastTimestamp(), Time::make(12, 30));
}

TEST_F(CameraPreviewTest, BuffersArePassedOnAsDeliveredOrAbsent) {
    auto preview = running(5);
    auto frame = PixelBuffer::makeFilled(360, 480, 1, 2, 3);
    camera->push(Time::make(0, 30), frame);
    camera->push(Time::make(6, 30));  // no image buffer: passes the rate test all the same
    ASSERT_EQ(recorder->buffers.size(), 2u);
    EXPECT_EQ(recorder->buffers[0].get(), frame.get());  // not copied
    EXPECT_EQ(recorder->buffers[1], nullptr);
}

TEST_F(CameraPreviewTest, SetUpConfiguresTheFrontCameraBeforeReturning) {
    auto preview = std::make_shared<CameraPreview>();
    // The state before set-up: a new preview already has a rate and a queue, but no delegate or
    // layer.
    EXPECT_EQ(preview->fps(), 3);
    EXPECT_EQ(preview->delegate(), nullptr);
    EXPECT_EQ(preview->previewLayer(), nullptr);
    EXPECT_EQ(preview->queue()->label(), "camera.queue");

    int calls = 0;
    bool result = false;
    preview->setUp([&](bool success) {
        ++calls;
        result = success;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(result);
    // Failures write a console line, as the next test shows, so success has to write none.
    EXPECT_TRUE(consoleLines().empty());

    const auto& session = preview->captureSession();
    EXPECT_EQ(session->sessionPreset(), SessionPreset::preset640x480);
    ASSERT_EQ(session->inputs().size(), 1u);
    EXPECT_EQ(session->videoDevice()->position(), DevicePosition::front);
    ASSERT_EQ(session->outputs().size(), 1u);
    EXPECT_EQ(session->outputs()[0], preview->videoOutput());
    EXPECT_FALSE(session->isRunning());

    const auto& output = preview->videoOutput();
    EXPECT_EQ(output->videoSettings().pixelFormatType, PixelBuffer::FORMAT_BGRA);
    EXPECT_TRUE(output->alwaysDiscardsLateVideoFrames());
    EXPECT_EQ(output->sampleBufferDelegate(), preview);
    EXPECT_EQ(output->sampleBufferCallbackQueue(), preview->queue());
    EXPECT_EQ(output->connection(MediaType::video)->videoOrientation(), VideoOrientation::portrait);

    auto layer = preview->previewLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->session(), session);
    EXPECT_EQ(layer->videoGravity(), VideoGravity::resizeAspectFill);
    EXPECT_EQ(layer->connection()->videoOrientation(), VideoOrientation::portrait);

    preview->start();
    EXPECT_EQ(camera->requestedSize(), (CaptureSize{640, 480}));
}

TEST_F(CameraPreviewTest, SetUpFailuresWriteTheirLineAndReportFalse) {
    // The two failures strike at different points: either no front device is registered at all, or
    // the device exists but its source reports an error when the input is created.
    struct Case {
        const char* name;
        bool removeCamera;
        bool refuseInput;
        const char* line;
    } cases[] = {
        {"no front camera", true, false, "Error: no video devices available"},
        {"input refused", false, true, "Error: could not create AVCaptureDeviceInput"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<ScriptedFrameSource>();
        if (c.refuseInput) source->setAvailabilityError("The camera is in use.");
        DeviceRegistry::shared().setDevice(
            DevicePosition::front, c.removeCamera ? nullptr : Device::make(DevicePosition::front, source));
        // The console record runs on across the cases, so each compares just the lines its own
        // setUp added.
        const std::size_t linesBefore = consoleLines().size();
        auto preview = std::make_shared<CameraPreview>();
        std::vector<bool> results;
        preview->setUp([&](bool success) { results.push_back(success); });
        EXPECT_EQ(results, std::vector<bool>{false});  // called once, before setUp returned
        const auto lines = consoleLines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + linesBefore, lines.end()),
                  std::vector<std::string>{c.line});
        EXPECT_EQ(preview->previewLayer(), nullptr);
        // A failed set-up must not leave the session half configured.
        EXPECT_TRUE(preview->captureSession()->inputs().empty());
        EXPECT_TRUE(preview->captureSession()->outputs().empty());
        preview->start();  // a failed set-up leaves nothing to run
        EXPECT_EQ(source->startCount(), 0);
    }
}

TEST_F(CameraPreviewTest, ARefusedInputStillReportsTrueButNoFramesCome) {
    auto preview = std::make_shared<CameraPreview>();
    preview->setDelegate(recorder);
    // Another camera input already in the session: the front camera's is refused.
    auto other = Device::make(DevicePosition::back, std::make_shared<ScriptedFrameSource>());
    // Added before setUp(), so that the session declines the front camera's input. Unlike the
    // refused case above, the input itself can be created, so no error line is written and success
    // is still reported.
    preview->captureSession()->addInput(DeviceInput::make(other).input);
    bool result = false;
    preview->setUp([&](bool success) { result = success; });
    EXPECT_TRUE(result);
    EXPECT_TRUE(consoleLines().empty());
    preview->start();
    EXPECT_FALSE(camera->push(Time::make(0, 30)));
    EXPECT_TRUE(recorder->recorded().empty());
}

TEST_F(CameraPreviewTest, StartTwiceStartsOnceAndStopWhenStoppedDoesNothing) {
    auto preview = std::make_shared<CameraPreview>();
    preview->setUp([](bool) {});
    preview->stop();
    // Counted at the source: a stop before the first start must not reach the camera.
    EXPECT_EQ(camera->stopCount(), 0);
    preview->start();
    preview->start();
    EXPECT_EQ(camera->startCount(), 1);
    EXPECT_TRUE(preview->captureSession()->isRunning());
    preview->stop();
    preview->stop();
    EXPECT_EQ(camera->stopCount(), 1);
    EXPECT_FALSE(preview->captureSession()->isRunning());

    // After a restart the rate test goes on from the last frame handed on.
    preview->setDelegate(recorder);
    preview->setFps(5);
    preview->start();
    camera->push(Time::make(0, 30));
    preview->stop();
    preview->start();
    // 5/30 s is short of the 6/30 s interval and is dropped. Had the restart cleared the last
    // timestamp, this frame would have passed and the one at 6/30 been dropped instead.
    camera->push(Time::make(5, 30));
    camera->push(Time::make(6, 30));
    EXPECT_EQ(recorder->recorded(), (std::vector<Time>{Time::make(0, 30), Time::make(6, 30)}));
}

TEST_F(CameraPreviewTest, QueuedFramesReachTheDelegateOnTheCameraQueue) {
    auto preview = running(30);
    for (int i = 0; i < 3; ++i) {
        camera->push(Time::make(i, 30), nullptr, ScriptedFrameSource::Delivery::queued);
        // Queued delivery leaves the frame to the camera queue. Waiting there after each push lets
        // it through before the next one comes, so that none is discarded as late.
        preview->queue()->sync([] {});
    }
    // At 30 fps the interval is one thirtieth of a second, so all three frames pass the rate test.
    EXPECT_EQ(recorder->recorded().size(), 3u);
    EXPECT_TRUE(recorder->onCameraQueue);
}

}  // namespace
