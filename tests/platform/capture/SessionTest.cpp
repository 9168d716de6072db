/*
 * Drives capture sessions with a scripted camera, from setting them up to what their outputs
 * deliver. A frame pushed into the source passes through the running session to the video output's
 * delegate on its queue, to the preview layer and to the photo output, which answers on the main
 * queue. A plain push returns after the delegate has handled the frame, while a queued one returns
 * at once, which the tests with a busy consumer need. The video output does not keep its delegate
 * alive, so the tests hold on to their recorders.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/capture/Device.h"
#include "platform/capture/DeviceInput.h"
#include "platform/capture/PhotoOutput.h"
#include "platform/capture/PreviewLayer.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "platform/capture/ScriptedStillPhotoSource.h"
#include "platform/capture/Session.h"
#include "platform/capture/VideoDataOutput.h"
#include "platform/graphics/ImageCodec.h"
#include "support/Sandbox.h"

namespace {

using namespace platform::capture;
using platform::dispatch::SerialQueue;

// Records what a video data output hands over. With `holdFirst`, the first frame blocks on the
// queue until `release()`, so that the test controls when the consumer is busy.
class Recorder : public SampleBufferDelegate {
public:
    // `queue` is kept just to check that the callbacks run on it; it must be the queue given to
    // the output along with this delegate.
    explicit Recorder(std::shared_ptr<SerialQueue> queue, bool holdFirst = false)
        : queue_(std::move(queue)), holding_(holdFirst) {}

    // The frame is recorded before the callback blocks, so a held frame already counts. Waiting
    // gives up the mutex, which lets the test call count() and release() while the queue stays
    // blocked. After the release `holding_` stays false and later frames pass straight through.
    void captureOutputDidOutput(Output&, const SampleBuffer& sample, Connection&) override {
        std::unique_lock lock(mutex_);
        times.push_back(sample.presentationTimeStamp());
        buffers.push_back(sample.imageBuffer());
        // Once false it stays false, so a single callback off the queue is remembered to the end.
        onQueue = onQueue && queue_->isCurrent();
        if (holding_) {
            busy_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !holding_; });
        }
    }
    void captureOutputDidDrop(Output&, const SampleBuffer&, Connection&) override {
        std::lock_guard lock(mutex_);
        // Counts the notices, which can be fewer than the frames dropped.
        ++dropNotices;
    }

    // Needs `holdFirst`: without it nothing sets `busy_`, and this would wait forever.
    void waitUntilBusy() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return busy_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return times.size();
    }

    // Tests read these fields without the lock, so they do it once the queue is idle: after a
    // plain push has returned or after an empty sync.
    std::vector<Time> times;
    std::vector<PixelBufferRef> buffers;
    int dropNotices = 0;
    bool onQueue = true;

private:
    std::shared_ptr<SerialQueue> queue_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_;
    bool busy_ = false;
};

// Has no lock because the answers come on the main queue, which the tests run themselves through
// runUntilIdle. A failed capture adds a photo too, so the same index in both lists belongs to the
// same answer.
class PhotoRecorder : public PhotoCaptureDelegate {
public:
    void didFinishProcessingPhoto(PhotoOutput&, const Photo& photo,
                                  const std::optional<Error>& error) override {
        photos.push_back(photo);
        errors.push_back(error);
    }
    std::vector<Photo> photos;
    std::vector<std::optional<Error>> errors;
};

class SessionTest : public velmora::testing::Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        source = std::make_shared<ScriptedFrameSource>();
        // The session sees just the device; the tests steer the camera behind it through `source`.
        device = Device::make(DevicePosition::front, source);
        queue = std::make_shared<SerialQueue>("test.frames");
    }

    // Null if the device refuses. Two calls give two inputs for the same camera, which the test of
    // the input limit uses.
    std::shared_ptr<DeviceInput> input() { return DeviceInput::make(device).input; }

    // A running session with the camera and `output`.
    std::shared_ptr<Session> runningSession(const std::shared_ptr<Output>& output) {
        auto session = Session::make();
        session->setSessionPreset(SessionPreset::preset640x480);
        session->addInput(input());
        // A null output leaves a session that runs the camera for nobody, enough for counting
        // starts and stops.
        if (output) session->addOutput(output);
        session->startRunning();
        return session;
    }

    std::shared_ptr<ScriptedFrameSource> source;
    std::shared_ptr<Device> device;
    std::shared_ptr<SerialQueue> queue;
};

TEST_F(SessionTest, PresetNamesTheCaptureSizeAndChangesApplyAtCommit) {
    auto session = Session::make();
    EXPECT_EQ(session->sessionPreset(), SessionPreset::high);
    EXPECT_FALSE(session->canSetSessionPreset("huge"));
    // An unknown preset is ignored, and the session keeps the one it had.
    session->setSessionPreset("huge");
    EXPECT_EQ(session->sessionPreset(), SessionPreset::high);

    session->setSessionPreset(SessionPreset::preset640x480);
    session->addInput(input());
    session->startRunning();
    EXPECT_EQ(source->startCount(), 1);
    EXPECT_EQ(source->requestedSize(), (CaptureSize{640, 480}));

    // Until the commit the new preset is held back and the source keeps running as it was, with
    // one start counted. The commit then starts it again at the new size, which makes two.
    session->beginConfiguration();
    session->setSessionPreset(SessionPreset::photo);
    EXPECT_EQ(source->startCount(), 1);
    session->commitConfiguration();
    EXPECT_EQ(source->startCount(), 2);
    EXPECT_TRUE(source->requestedSize().isLargest());
}

TEST_F(SessionTest, OneCameraInputAndOneOutputOfEachKind) {
    auto session = Session::make();
    auto first = input();
    ASSERT_TRUE(session->canAddInput(first));
    session->addInput(first);
    EXPECT_FALSE(session->canAddInput(input()));
    EXPECT_FALSE(Session::make()->canAddInput(first));  // it belongs to `session`

    auto video = VideoDataOutput::make();
    // A connection needs both ends, the camera input and the output in the same session, so there
    // is none yet.
    EXPECT_EQ(video->connection(MediaType::video), nullptr);
    ASSERT_TRUE(session->canAddOutput(video));
    session->addOutput(video);
    EXPECT_NE(video->connection(MediaType::video), nullptr);
    EXPECT_FALSE(session->canAddOutput(video));
    // A second video output is refused even though it is a different object, while a photo output
    // may join.
    EXPECT_FALSE(session->canAddOutput(VideoDataOutput::make()));
    EXPECT_TRUE(session->canAddOutput(PhotoOutput::make()));
    EXPECT_FALSE(Session::make()->canAddOutput(video));

    // Removing the input also frees it, so that another session can take it.
    session->removeInput(first);
    EXPECT_EQ(video->connection(MediaType::video), nullptr);  // no camera, no connection
    EXPECT_TRUE(Session::make()->canAddInput(first));
}

TEST_F(SessionTest, StartAndStopAreIdempotentAndAGoneSessionStopsItsCamera) {
    auto session = runningSession(nullptr);
    session->startRunning();
    EXPECT_EQ(source->startCount(), 1);
    session->stopRunning();
    session->stopRunning();
    EXPECT_EQ(source->stopCount(), 1);
    EXPECT_FALSE(source->isRunning());

    session->startRunning();
    EXPECT_TRUE(source->isRunning());
    // Nobody calls stopRunning this time: destroying the running session has to stop the camera by
    // itself.
    session.reset();
    EXPECT_FALSE(source->isRunning());
}

TEST_F(SessionTest, ALaterSessionTakesTheCameraOver) {
    auto firstOutput = VideoDataOutput::make();
    auto firstRecorder = std::make_shared<Recorder>(queue);
    firstOutput->setSampleBufferDelegate(firstRecorder, queue);
    auto first = runningSession(firstOutput);

    auto secondOutput = VideoDataOutput::make();
    auto secondRecorder = std::make_shared<Recorder>(queue);
    secondOutput->setSampleBufferDelegate(secondRecorder, queue);
    // Both sessions use the same device. Starting the second takes the camera away although the
    // first was never told to stop.
    auto second = runningSession(secondOutput);

    ASSERT_TRUE(source->push(Time::make(1, 30)));
    EXPECT_EQ(firstRecorder->count(), 0u);
    EXPECT_EQ(secondRecorder->count(), 1u);

    first->stopRunning();  // no longer its camera: nothing stops
    first.reset();
    // If the first session had stopped the camera on its way out, this push would not reach the
    // second recorder.
    EXPECT_TRUE(source->push(Time::make(2, 30)));
    EXPECT_EQ(secondRecorder->count(), 2u);
}

TEST_F(SessionTest, VideoOutputHandsTheSameBufferOnItsQueue) {
    auto output = VideoDataOutput::make();
    EXPECT_TRUE(output->alwaysDiscardsLateVideoFrames());
    EXPECT_EQ(output->videoSettings().pixelFormatType, PixelBuffer::FORMAT_BGRA);
    EXPECT_FALSE(output->setVideoSettings({0x34323076}));  // '420v' is not offered
    auto recorder = std::make_shared<Recorder>(queue);
    output->setSampleBufferDelegate(recorder, queue);
    auto session = runningSession(output);

    // The buffer is compared by address below: the delegate must get this very object and not a
    // copy.
    auto frame = PixelBuffer::makeFilled(4, 3, 10, 20, 30);
    ASSERT_TRUE(source->push(Time::make(7, 30), frame));
    ASSERT_TRUE(source->push(Time::make(8, 30)));  // a frame without a buffer
    ASSERT_EQ(recorder->count(), 2u);              // synchronous: handled before push returned
    EXPECT_TRUE(recorder->onQueue);
    EXPECT_EQ(recorder->buffers[0].get(), frame.get());
    EXPECT_EQ(recorder->buffers[1], nullptr);
    EXPECT_EQ(recorder->times[0], Time::make(7, 30));

    // Disabling the connection cuts off the delegate while the session goes on running, so the
    // count stays at 2.
    output->connection(MediaType::video)->setEnabled(false);
    source->push(Time::make(9, 30), frame);
    EXPECT_EQ(recorder->count(), 2u);
}

TEST_F(SessionTest, LateFramesAreDroppedWhileTheConsumerIsBusy) {
    auto output = VideoDataOutput::make();
    auto recorder = std::make_shared<Recorder>(queue, /*holdFirst*/ true);
    output->setSampleBufferDelegate(recorder, queue);
    auto session = runningSession(output);

    using Delivery = ScriptedFrameSource::Delivery;
    ASSERT_TRUE(source->push(Time::make(0, 30), nullptr, Delivery::queued));
    // Makes sure that frame 0 is inside the callback before the others are pushed, so that they
    // certainly find the consumer busy.
    recorder->waitUntilBusy();
    // These have to be queued: a plain push would wait for a consumer that this same thread
    // releases two lines later, and neither would move on.
    for (int i = 1; i <= 3; ++i) source->push(Time::make(i, 30), nullptr, Delivery::queued);
    recorder->release();
    // The empty block is reached after all earlier work on the queue, so the counts below are
    // final.
    queue->sync([] {});
    EXPECT_EQ(recorder->count(), 1u);
    EXPECT_EQ(recorder->dropNotices, 1);  // three drops, told once

    // The consumer is free again, so frame 4 gets through: dropping ends with the backlog.
    source->push(Time::make(4, 30), nullptr, Delivery::queued);
    queue->sync([] {});
    ASSERT_EQ(recorder->count(), 2u);
    EXPECT_EQ(recorder->times[1], Time::make(4, 30));
}

TEST_F(SessionTest, WithoutDiscardingAShortBacklogWaits) {
    auto output = VideoDataOutput::make();
    output->setAlwaysDiscardsLateVideoFrames(false);
    auto recorder = std::make_shared<Recorder>(queue, /*holdFirst*/ true);
    output->setSampleBufferDelegate(recorder, queue);
    auto session = runningSession(output);

    using Delivery = ScriptedFrameSource::Delivery;
    source->push(Time::make(0, 30), nullptr, Delivery::queued);
    recorder->waitUntilBusy();
    for (int i = 1; i <= 5; ++i) source->push(Time::make(i, 30), nullptr, Delivery::queued);
    recorder->release();
    queue->sync([] {});
    // The frame being handled counts towards the limit: frame 0 is held, 1 to 3 wait behind it,
    // and 4 and 5 find no room.
    ASSERT_EQ(recorder->count(), static_cast<std::size_t>(VideoDataOutput::MAX_QUEUED_FRAMES));
    EXPECT_EQ(recorder->times.back(), Time::make(3, 30));  // in order, the last ones dropped
}

TEST_F(SessionTest, AGoneDelegateGetsNothing) {
    auto output = VideoDataOutput::make();
    auto recorder = std::make_shared<Recorder>(queue);
    output->setSampleBufferDelegate(recorder, queue);
    auto session = runningSession(output);
    // This was the last owner, so the output now finds no delegate. The push still succeeds, but
    // nobody is called.
    recorder.reset();
    EXPECT_EQ(output->sampleBufferDelegate(), nullptr);
    EXPECT_TRUE(source->push(Time::make(1, 30), PixelBuffer::make(2, 2)));
}

TEST_F(SessionTest, PreviewKeepsTheLatestFrame) {
    auto session = Session::make();
    auto layer = PreviewLayer::make(session);
    EXPECT_EQ(layer->videoGravity(), VideoGravity::resizeAspect);
    // The layer has a connection once the session has a camera; it appears with the input, even
    // before the session runs.
    EXPECT_EQ(layer->connection(), nullptr);
    session->addInput(input());
    ASSERT_NE(layer->connection(), nullptr);
    EXPECT_EQ(layer->connection()->videoOrientation(), VideoOrientation::landscapeRight);
    session->startRunning();

    // Before the first frame there is nothing to convert, so the refresh reports no change.
    EXPECT_FALSE(layer->refreshContents());
    auto frame = PixelBuffer::makeFilled(3, 4, 200, 100, 50);
    source->push(Time::make(1, 30), frame);
    EXPECT_EQ(layer->latestFrame().get(), frame.get());
    EXPECT_EQ(layer->frameSerial(), 1u);
    // Refreshing turns the latest frame into the layer's contents and returns true if there was a
    // new one. The second call below finds the same frame and returns false.
    ASSERT_TRUE(layer->refreshContents());
    ASSERT_TRUE(layer->contents().has_value());
    EXPECT_EQ(layer->contents()->pixelWidth(), 3);
    EXPECT_EQ(layer->contents()->pixels()[0], 200);  // RGBA for the view tree
    EXPECT_FALSE(layer->refreshContents());

    layer->setBounds({0, 0, 300, 300});
    layer->setVideoGravity(VideoGravity::resizeAspectFill);
    // Filling takes the larger scale, 300 / 360, which gives 300 x 400 with 50 cut off above and
    // below. Fitting takes the smaller, 300 / 480, which gives 225 x 300 with (300 - 225) / 2 =
    // 37.5 free on each side.
    EXPECT_EQ(layer->pictureRect({360, 480}), (platform::graphics::Rect{0, -50, 300, 400}));
    layer->setVideoGravity(VideoGravity::resizeAspect);
    EXPECT_EQ(layer->pictureRect({360, 480}), (platform::graphics::Rect{37.5, 0, 225, 300}));
}

TEST_F(SessionTest, PhotoIsTheCurrentFrameDeliveredOnTheMainQueue) {
    auto output = PhotoOutput::make();
    auto session = runningSession(output);
    auto recorder = std::make_shared<PhotoRecorder>();

    // The session runs but no frame has been pushed yet, so this capture ends in an error,
    // delivered like a photo.
    output->capturePhoto(PhotoSettings::make(), recorder);
    EXPECT_TRUE(recorder->photos.empty());  // never before capturePhoto returns
    runUntilIdle();
    ASSERT_EQ(recorder->errors.size(), 1u);
    ASSERT_TRUE(recorder->errors[0]);
    EXPECT_EQ(recorder->errors[0]->code, Error::NO_FRAME_AVAILABLE);

    source->push(Time::make(5, 30), PixelBuffer::makeFilled(6, 8, 250, 0, 0));
    auto settings = PhotoSettings::make();
    output->capturePhoto(settings, recorder);
    output->capturePhoto(settings, recorder);  // settings serve one capture
    runUntilIdle();
    // The answer of the failed first capture stays at index 0, so the good photo is at 1 and the
    // one with the reused settings at 2.
    ASSERT_EQ(recorder->photos.size(), 3u);
    EXPECT_FALSE(recorder->errors[1]);
    ASSERT_TRUE(recorder->photos[1].fileDataRepresentation());
    auto image = platform::graphics::decodeImage(*recorder->photos[1].fileDataRepresentation());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 6);
    EXPECT_EQ(image->pixelHeight(), 8);
    // Red went in as 250; the loose bound leaves room for what encoding may change.
    EXPECT_GT(image->pixels()[0], 200);
    EXPECT_EQ(recorder->photos[1].timestamp(), Time::make(5, 30));
    ASSERT_TRUE(recorder->errors[2]);
    EXPECT_EQ(recorder->errors[2]->code, Error::SETTINGS_REUSED);

    session->stopRunning();
    // A frame did arrive earlier, but a stopped session does not serve it. The HEVC request is
    // refused for its format even though the session is stopped as well.
    output->capturePhoto(PhotoSettings::make(), recorder);
    output->capturePhoto(PhotoSettings::makeWithFormat(PhotoSettings::CODEC_HEVC), recorder);
    runUntilIdle();
    ASSERT_EQ(recorder->errors.size(), 5u);
    EXPECT_EQ(recorder->errors[3]->code, Error::SESSION_NOT_RUNNING);
    EXPECT_EQ(recorder->errors[4]->code, Error::INVALID_ARGUMENT);
}

TEST_F(SessionTest, PhotoComesFromTheDevicesStillSourceWhenItHasOne) {
    auto still = std::make_shared<ScriptedStillPhotoSource>();
    device->setStillPhotoSource(still);
    // Captures take the queued entries in order, and the bytes reach the delegate unchanged. No
    // frame is pushed in this test, so the photos cannot come from the video stream.
    still->enqueuePhoto({0xff, 0xd8, 0xff});
    // This entry carries both an error and data, and the delegate is given both.
    still->enqueueError("The lens is covered.", std::vector<std::uint8_t>{1, 2});
    auto output = PhotoOutput::make();
    auto session = runningSession(output);
    auto recorder = std::make_shared<PhotoRecorder>();

    output->capturePhoto(PhotoSettings::make(), recorder);
    output->capturePhoto(PhotoSettings::make(), recorder);
    // The delegate is empty from the start, yet the camera is still triggered: three captures are
    // counted, but two answers are recorded.
    output->capturePhoto(PhotoSettings::make(), std::weak_ptr<PhotoCaptureDelegate>());  // nobody to tell
    runUntilIdle();
    ASSERT_EQ(recorder->photos.size(), 2u);
    EXPECT_EQ(recorder->photos[0].fileDataRepresentation(), (std::vector<std::uint8_t>{0xff, 0xd8, 0xff}));
    ASSERT_TRUE(recorder->errors[1]);
    EXPECT_EQ(recorder->errors[1]->localizedDescription, "The lens is covered.");
    EXPECT_TRUE(recorder->photos[1].fileDataRepresentation());
    EXPECT_EQ(still->captureCount(), 3);
}

}  // namespace
