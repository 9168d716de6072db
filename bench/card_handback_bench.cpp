// The card screen's hand-back of an accepted 12-megapixel photo (4032 x 3024 pixels, portrait, as a
// phone's back camera takes it): save it as "idImage.jpg" (PNG data, written through a temporary
// file), read it back, encode it as JPEG at quality 0.1 and as Base64, and build the payload. Goal:
// at most 150 ms on one core; "of_goal" is the time over those 150 ms, so at most 1.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <random>

#include "ScratchFolders.h"
#include "module/Core.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "tools/cardgen/CardGenerator.h"

namespace {

using platform::graphics::Image;

constexpr double GOAL_SECONDS = 0.150;

// A generated card photo brought to 3024 x 4032 with a camera's sensor noise, so that the codecs
// see the fine detail of a real photo rather than smooth enlarged pixels. It reaches the screen as
// the camera hands it over: a JPEG at quality 0.9, decoded.
const Image& twelveMegapixelPhoto() {
    static const Image photo = [] {
        const velmora::cardgen::CardGenerator generator;
        const auto card = generator.generate(velmora::cardgen::Variant::Real, 1);
        cv::Mat bgr = cv::imdecode(card.jpeg, cv::IMREAD_COLOR), big;
        cv::resize(bgr, big, {3024, 4032}, 0, 0, cv::INTER_CUBIC);
        cv::Mat noise(big.size(), CV_16SC3);
        cv::theRNG().state = 12;
        cv::randn(noise, 0, 3);
        big.convertTo(big, CV_16SC3);
        big += noise;
        big.convertTo(big, CV_8UC3);
        cv::Mat rgba;
        cv::cvtColor(big, rgba, cv::COLOR_BGR2RGBA);
        const Image sensor(rgba.cols, rgba.rows, std::vector<std::uint8_t>(rgba.datastart, rgba.dataend));
        return *platform::graphics::decodeImage(*platform::graphics::encodeJPEG(sensor, 0.9));
    }();
    return photo;
}

double processSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Holds the calling thread, and every thread it starts, to the one core it runs on, for as long as
// it lives: the hand-back then sees one usable core and starts no helpers, as under `taskset -c N`.
class OneCore {
public:
    OneCore() {
        ::sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(::sched_getcpu(), &one);
        ::sched_setaffinity(0, sizeof one, &one);
    }
    ~OneCore() { ::sched_setaffinity(0, sizeof before_, &before_); }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    cpu_set_t before_{};
};

// Arg 0: with the threads the hand-back starts on a machine of several cores; 1: held to one core.
// "of_goal" is the wall time over the goal; "cpu_ms" the processor time of every thread of the
// process per hand-back, which is what one core would have to give it.
void BM_CardHandBack12Megapixel(benchmark::State& state) {
    const velmora::bench::ScratchFolders folders("handback");
    const Image& photo = twelveMegapixelPhoto();
    std::optional<OneCore> held;
    if (state.range(0) == 1) held.emplace();
    velmora::Core core;
    double seconds = 0, processor = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double processorStart = processSeconds();
        auto url = core.saveImageToDocumentsDirectory(photo, "idImage.jpg");
        auto stored = core.loadImageFromDocumentsDirectory("idImage.jpg");
        auto payload = core.checkGateWayeUrl(nlohmann::json::object(), "bench", core.getBase64String(stored),
                                             "01", "");
        benchmark::DoNotOptimize(payload);
        const bool handedBack = url && stored;
        // The screen lets go of the read-back photo before it returns: freeing it counts too.
        stored.reset();
        processor += processSeconds() - processorStart;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!handedBack) state.SkipWithError("the photo could not be stored and read back");
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["of_goal"] = seconds / iterations / GOAL_SECONDS;
    state.counters["cpu_ms"] = processor / iterations * 1e3;
}
BENCHMARK(BM_CardHandBack12Megapixel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The hand-back's steps one by one, to see where its time goes. Arg 0: save; 1: read back;
// 2: JPEG at quality 0.1 and Base64.
void BM_CardHandBack12MegapixelStep(benchmark::State& state) {
    const velmora::bench::ScratchFolders folders("handback");
    const Image& photo = twelveMegapixelPhoto();
    velmora::Core core;
    core.saveImageToDocumentsDirectory(photo, "idImage.jpg");
    const auto stored = core.loadImageFromDocumentsDirectory("idImage.jpg");
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0:
                benchmark::DoNotOptimize(core.saveImageToDocumentsDirectory(photo, "idImage.jpg"));
                break;
            case 1:
                benchmark::DoNotOptimize(core.loadImageFromDocumentsDirectory("idImage.jpg"));
                break;
            default:
                benchmark::DoNotOptimize(core.getBase64String(stored));
                break;
        }
    }
}
BENCHMARK(BM_CardHandBack12MegapixelStep)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
