// The card screen's hand-back of an accepted 12-megapixel photo (4032 x 3024 pixels, portrait, as a
// phone's back camera takes it): save it as "idImage.jpg" (PNG data, written through a temporary
// file), read it back, encode it as JPEG at quality 0.1 and as Base64, and build the payload. Goal:
// at most 150 ms; "of_goal" is the time over those 150 ms, so at most 1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "ScratchFolders.h"
#include "module/Core.h"
#include "platform/graphics/Image.h"
#include "tools/cardgen/CardGenerator.h"

namespace {

using platform::graphics::Image;

constexpr double GOAL_SECONDS = 0.150;

// A generated card photo brought to 3024 x 4032 with a camera's sensor noise, so that the codecs
// see the fine detail of a real photo rather than smooth enlarged pixels.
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
        return Image(rgba.cols, rgba.rows, std::vector<std::uint8_t>(rgba.datastart, rgba.dataend));
    }();
    return photo;
}

void BM_CardHandBack12Megapixel(benchmark::State& state) {
    const velmora::bench::ScratchFolders folders("handback");
    const Image& photo = twelveMegapixelPhoto();
    velmora::Core core;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto url = core.saveImageToDocumentsDirectory(photo, "idImage.jpg");
        auto stored = core.loadImageFromDocumentsDirectory("idImage.jpg");
        auto payload = core.checkGateWayeUrl(nlohmann::json::object(), "bench", core.getBase64String(stored),
                                             "01", "");
        benchmark::DoNotOptimize(payload);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!url || !stored) state.SkipWithError("the photo could not be stored and read back");
    }
    state.counters["of_goal"] = seconds / static_cast<double>(state.iterations()) / GOAL_SECONDS;
}
BENCHMARK(BM_CardHandBack12Megapixel)->Unit(benchmark::kMillisecond)->UseRealTime();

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
