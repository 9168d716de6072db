// The liveness screen's per-frame costs, each against its limit, on one core:
// - the camera queue's work for one 480 x 640 frame, as the screen does it (bitmap, PNG file
//   written and read back, JPEG at 0.1, Base64, payload): median at most 25 ms, 95th percentile at
//   most 50 ms;
// - the face detector on one 480 x 640 selfie frame, with a close face, a small one (15 % of the
//   width) or none: median at most 60 ms of processor time (the camera gives 5 frames a second);
// - the main queue while the detector works on frames: no step held up more than 16 ms.
// Each benchmark pins itself (and the threads it starts) to the processor it runs on, and prints its
// figures beside the limit as counters ("..._ms", "limit_ms", "within" 1 or 0).
#include <benchmark/benchmark.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

#include "ScratchFolders.h"
#include "common/utils/CameraPreview.h"
#include "module/controller/LivenessViewController.h"
#include "platform/capture/PixelBuffer.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/speech/ScriptedSpeechSynthesizer.h"
#include "platform/vision/DlibFaceDetector.h"
#include "platform/vision/ImageMat.h"
#include "platform/vision/ScriptedFaceDetector.h"
#include "tools/selfievideo/SelfieVideo.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::graphics::Image;

// Keeps the calling thread, and the threads it starts from now on, on the processor it runs on.
void pinToOneCore() {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof(one), &one);
}

void unpin() {
    cpu_set_t all;
    CPU_ZERO(&all);
    for (int i = 0; i < CPU_SETSIZE; ++i) CPU_SET(i, &all);
    sched_setaffinity(0, sizeof(all), &all);
}

// A 480 x 640 frame of a generated selfie clip: a person before a room, with sensor noise.
const Image& selfieFrame(selfievideo::Kind kind = selfievideo::Kind::one) {
    static const Image frames[] = {
        [] {
            selfievideo::Clip clip;
            clip.width = 480;
            clip.height = 640;
            clip.seconds = 0.1;
            const auto f = selfievideo::frames(selfievideo::Kind::one,
                                               {VELMORA_TEST_FIXTURES_DIR "/faces/portrait-medium-1.png"}, clip);
            return f.empty() ? Image() : platform::vision::ImageMat::toImage(f.front());
        }(),
        [] {
            selfievideo::Clip clip;
            clip.width = 480;
            clip.height = 640;
            clip.seconds = 0.1;
            const auto f = selfievideo::frames(selfievideo::Kind::none, {}, clip);
            return f.empty() ? Image() : platform::vision::ImageMat::toImage(f.front());
        }(),
    };
    return frames[kind == selfievideo::Kind::one ? 0 : 1];
}

// The empty room with the same person farther off, as at a laptop's webcam: the face (133 of the
// cut-out's 300 pixels, centred at 149, 155) 15 % of the frame's width, in the middle.
const Image& smallFaceFrame() {
    static const Image frame = [] {
        cv::Mat room = platform::vision::ImageMat::uprightBgr(
            platform::vision::VisionImage(selfieFrame(selfievideo::Kind::none)));
        const cv::Mat cutout =
            cv::imread(VELMORA_TEST_FIXTURES_DIR "/faces/portrait-medium-1.png", cv::IMREAD_UNCHANGED);
        if (room.empty() || cutout.empty()) return Image();
        const double scale = 0.15 * room.cols / 133.3;
        cv::Mat person;
        cv::resize(cutout, person, {}, scale, scale, cv::INTER_AREA);
        const cv::Point origin(static_cast<int>(std::lround(240 - 148.6 * scale)),
                               static_cast<int>(std::lround(300 - 155.1 * scale)));
        for (int y = 0; y < person.rows; ++y) {
            for (int x = 0; x < person.cols; ++x) {
                const auto& p = person.at<cv::Vec4b>(y, x);
                auto& out = room.at<cv::Vec3b>(origin.y + y, origin.x + x);
                const double a = p[3] / 255.0;
                for (int c = 0; c < 3; ++c) out[c] = cv::saturate_cast<uchar>(a * p[c] + (1 - a) * out[c]);
            }
        }
        return platform::vision::ImageMat::toImage(room);
    }();
    return frame;
}

// Arg 0: the empty room; 1: a close face; 2: a small face.
const Image& detectorFrame(std::int64_t arg) {
    return arg == 0 ? selfieFrame(selfievideo::Kind::none) : arg == 1 ? selfieFrame() : smallFaceFrame();
}

const char* detectorFrameLabel(std::int64_t arg) {
    return arg == 0 ? "no face" : arg == 1 ? "close face" : "face 15 % of the width";
}

// Processor time of the calling thread, in milliseconds: steadier than wall time on a busy machine.
double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * (values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// The screen's own frame gate and per-frame work, called as the frame source calls it, for each
// mode; the detector is the scripted one, whose reports are handled outside the timing.
void BM_LivenessFrameWork(benchmark::State& state) {
    const velmora::bench::ScratchFolders folders("selfie-bench");
    pinToOneCore();
    platform::vision::ScriptedFaceDetector detector;
    auto shared = std::shared_ptr<platform::vision::FaceDetector>(&detector, [](auto*) {});
    velmora::LivenessViewController::setFaceDetectorFactory([shared](const auto&) { return shared; });
    auto screen = std::make_shared<velmora::LivenessViewController>();
    screen->isTrueIdValidation = state.range(0) == 1;
    screen->dataCore = {{"trxId", "TRX-1"}, {"product", screen->isTrueIdValidation ? "02" : "00"}};
    velmora::LivenessViewController::setSpeechSynthesizerFactory(
        [] { return std::make_shared<platform::speech::ScriptedSpeechSynthesizer>(); });
    // The set-up makes the detector; without a front camera it starts none.
    screen->view();
    auto source = std::make_shared<velmora::CameraPreview>();
    const auto frame = platform::capture::PixelBuffer::fromImage(selfieFrame());
    std::vector<double> times;
    std::int64_t n = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        screen->videoCapture(*source, frame, platform::capture::Time::make(n++, 5));
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.PauseTiming();
        platform::dispatch::RunLoop::main().runUntilIdle();
        state.ResumeTiming();
    }
    const double median = percentile(times, 0.5), p95 = percentile(times, 0.95);
    state.counters["median_ms"] = median;
    state.counters["p95_ms"] = p95;
    state.counters["limit_median_ms"] = 25;
    state.counters["limit_p95_ms"] = 50;
    state.counters["within"] = median <= 25 && p95 <= 50;
    state.SetLabel(screen->isTrueIdValidation ? "validation mode" : "standalone");
    velmora::LivenessViewController::setFaceDetectorFactory(nullptr);
    velmora::LivenessViewController::setSpeechSynthesizerFactory(nullptr);
    screen.reset();
    platform::dispatch::RunLoop::main().reset();
    unpin();
}
BENCHMARK(BM_LivenessFrameWork)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

// The camera-frame detector as the liveness screen sets it up, on a frame with no face, a close
// face or a small one, beside dlib's plain frontal detector searching the same frame enlarged to the
// width that brings a tenth of it to 80 pixels, as it would have to to find such faces (its grey,
// enlarged copy made outside the timing), turn and turn about. Times are the thread's processor
// time; "ratio" is the first median over the second.
void BM_FaceDetectorOnSelfieFrame(benchmark::State& state) {
    pinToOneCore();
    platform::vision::FaceDetectorOptions options;
    options.minFaceSize = 0.1;
    platform::vision::DlibFaceDetector detector(options);
    const platform::vision::VisionImage image(detectorFrame(state.range(0)));
    const cv::Mat gray = platform::vision::ImageMat::uprightGray(image);
    const cv::Mat enlarged = platform::vision::ImageMat::scaled(gray, 800.0 / gray.cols);
    auto plain = dlib::get_frontal_face_detector();
    detector.detectNow(image);  // the model is made at the first search
    std::vector<double> times, plainTimes;
    std::size_t found = 0, plainFound = 0;
    for (auto _ : state) {
        double start = threadMilliseconds();
        const auto result = detector.detectNow(image);
        times.push_back(threadMilliseconds() - start);
        found = result.faces ? result.faces->size() : 0;
        state.PauseTiming();
        start = threadMilliseconds();
        plainFound = plain(dlib::cv_image<unsigned char>(enlarged)).size();
        plainTimes.push_back(threadMilliseconds() - start);
        state.ResumeTiming();
    }
    const double median = percentile(times, 0.5), plainMedian = percentile(plainTimes, 0.5);
    state.counters["median_ms"] = median;
    state.counters["limit_ms"] = 60;
    state.counters["within"] = median <= 60;
    state.counters["plain_median_ms"] = plainMedian;
    state.counters["ratio"] = plainMedian > 0 ? median / plainMedian : 0;
    state.counters["faces"] = static_cast<double>(found);
    state.counters["plain_faces"] = static_cast<double>(plainFound);
    state.SetLabel(detectorFrameLabel(state.range(0)));
    unpin();
}
BENCHMARK(BM_FaceDetectorOnSelfieFrame)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->UseRealTime();

// The main queue while frames are in the detector, detector and main queue on one core: the longest
// wait of a main-queue step posted every 5 ms, from its posting to its run. Arg as above: the empty
// room takes the detector's longest search.
void BM_MainQueueWhileDetecting(benchmark::State& state) {
    pinToOneCore();
    auto& main = platform::dispatch::RunLoop::main();
    main.setClock(platform::dispatch::SystemClock::shared());
    double worst = 0;
    for (auto _ : state) {
        platform::vision::DlibFaceDetector detector;  // its thread starts on this core
        std::size_t answered = 0;
        const std::size_t frames = 10;
        for (std::size_t i = 0; i < frames; ++i) {
            detector.process(platform::vision::VisionImage(detectorFrame(state.range(0))),
                             [&](auto, auto) { ++answered; });
        }
        while (answered < frames) {
            const auto posted = Clock::now();
            bool ran = false;
            main.async([&] {
                worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
                ran = true;
            });
            main.runUntil([&] { return ran; }, 10);
            std::this_thread::sleep_until(posted + std::chrono::milliseconds(5));
        }
    }
    state.counters["worst_wait_ms"] = worst;
    state.counters["limit_ms"] = 16;
    state.counters["within"] = worst <= 16;
    state.SetLabel(detectorFrameLabel(state.range(0)));
    unpin();
}
BENCHMARK(BM_MainQueueWhileDetecting)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
