// The card screen's marked copy of a face found on a 1200 x 1600 photo, drawn at the device's screen
// scale as the face check draws it, beside the same drawing at one pixel a point: "ratio" is the
// scale's drawing over the one-pixel drawing, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "module/controller/IdRecognizeViewController.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Device.h"
#include "tools/cardgen/Yardstick.h"

namespace {

double secondsToMark(velmora::IdRecognizeViewController& screen, double scale) {
    platform::ui::Device::current().setScreen({390 * scale, 844 * scale}, scale);
    platform::vision::FaceObservation face;
    face.boundingBox = platform::graphics::Rect(0.6, 0.4, 0.25, 0.2);
    const auto start = std::chrono::steady_clock::now();
    screen.addFaceLandmarksToImage(face);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Arg: the screen's scale (a phone's 3 or 2).
void BM_CardFaceMarkingAtScreenScale(benchmark::State& state) {
    auto screen = std::make_shared<velmora::IdRecognizeViewController>();
    screen->images = *platform::graphics::decodeImage(velmora::cardgen::realisticCardFile(1).jpeg);
    const double scale = static_cast<double>(state.range(0));
    double scaled = 0, single = 0;
    for (auto _ : state) {
        const double seconds = secondsToMark(*screen, scale);
        single += secondsToMark(*screen, 1);
        scaled += seconds;
        state.SetIterationTime(seconds);
    }
    platform::ui::Device::current().reset();
    state.counters["one_pixel_ms"] = benchmark::Counter(single * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = single > 0 ? scaled / single : 0;
}
BENCHMARK(BM_CardFaceMarkingAtScreenScale)->Arg(3)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
