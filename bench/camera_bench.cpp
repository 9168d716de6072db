// The front camera's own work per frame, set beside the consumer's: the rate test and the
// hand-over must cost next to nothing against even a plain copy of the frame.
#include <benchmark/benchmark.h>

#include <optional>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <opencv2/core.hpp>

#include "common/utils/CameraPreview.h"
#include "platform/capture/Device.h"
#include "platform/capture/DeviceRegistry.h"
#include "platform/capture/FrameShaper.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "platform/capture/VideoDataOutput.h"

namespace {

using namespace platform::capture;

class NullConsumer : public velmora::CameraPreviewDelegate {
public:
    void videoCapture(velmora::CameraPreview&, const PixelBufferRef& frame, const Time&) override {
        benchmark::DoNotOptimize(frame.get());
    }
};

const PixelBufferRef& portraitFrame() {
    static const PixelBufferRef frame = PixelBuffer::makeFilled(480, 640, 90, 120, 150);
    return frame;
}

// The rate test with every frame passing (frames 1/30 s apart at 30 fps) and handed to a
// consumer that does nothing.
void captureOutputLoop(benchmark::State& state, std::int64_t fps, std::optional<Time> lastTimestamp) {
    auto preview = std::make_shared<velmora::CameraPreview>();
    auto consumer = std::make_shared<NullConsumer>();
    preview->setDelegate(consumer);
    preview->setFps(fps);
    if (lastTimestamp) preview->setLastTimestamp(*lastTimestamp);
    auto output = VideoDataOutput::make();
    Connection connection;
    std::int64_t n = 0;
    for (auto _ : state) {
        preview->captureOutputDidOutput(*output, SampleBuffer(Time::make(n++, 30), portraitFrame()),
                                        connection);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CaptureOutputPassing(benchmark::State& state) { captureOutputLoop(state, 30, std::nullopt); }
BENCHMARK(BM_CaptureOutputPassing);

// The rate test turning every frame away.
void BM_CaptureOutputFailing(benchmark::State& state) {
    captureOutputLoop(state, 5, Time::make(std::numeric_limits<std::int64_t>::max() / 2, 30));
}
BENCHMARK(BM_CaptureOutputFailing);

// The least a consumer could do with a frame: copy it once.
void BM_MemcpyPortraitFrame(benchmark::State& state) {
    const PixelBuffer& frame = *portraitFrame();
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[frame.dataSize()]);
    for (auto _ : state) {
        std::memcpy(copy.get(), frame.baseAddress(), frame.dataSize());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.dataSize()));
}
BENCHMARK(BM_MemcpyPortraitFrame);

// A frame from the camera source through the session and video output to the preview on
// "camera.queue" and back: the whole hand-over, including the thread hop.
void BM_HandOverToCameraQueue(benchmark::State& state) {
    auto camera = std::make_shared<ScriptedFrameSource>();
    DeviceRegistry::shared().setDevice(DevicePosition::front, Device::make(DevicePosition::front, camera));
    auto preview = std::make_shared<velmora::CameraPreview>();
    auto consumer = std::make_shared<NullConsumer>();
    preview->setDelegate(consumer);
    preview->setFps(30);
    preview->setUp([](bool) {});
    preview->start();
    std::int64_t n = 0;
    for (auto _ : state) camera->push(Time::make(n++, 30), portraitFrame());
    preview->stop();
    DeviceRegistry::shared().removeAll();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandOverToCameraQueue);

// What a real source does to each picture before the hand-over: 640 x 480 BGR to a 360 x 480
// BGRA portrait frame from the pool.
void BM_ShapeLandscapePicture(benchmark::State& state) {
    cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(30, 60, 90));
    FrameShaper shaper({640, 480});
    for (auto _ : state) {
        auto frame = shaper.shape(picture);
        benchmark::DoNotOptimize(frame.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShapeLandscapePicture);

}  // namespace
