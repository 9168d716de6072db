// The liveness screen's per-frame hand-back: save the selfie as PNG, read it back, encode it as
// Base64 JPEG at quality 0.1 and build the payload.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "ScratchFolders.h"
#include "module/Core.h"
#include "platform/graphics/Image.h"

namespace {

using platform::graphics::Image;

// A camera-like 640x480 frame: smooth shading with sensor noise, so the codecs see realistic data.
Image selfieFrame() {
    const int w = 640, h = 480;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    // A fixed seed, so the codecs get the same noise, and so the same work, in each run.
    std::mt19937 noise(7);
    std::uniform_int_distribution<int> jitter(-6, 6);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            const int dx = x - w / 2, dy = y - h / 2;
            // An ellipse around the middle, 160 pixels to each side and about 113 up and down:
            // straight below the centre, dy = 113 gives 25538 < 25600 and is inside, dy = 114
            // gives 25992 and is outside.
            const int face = dx * dx + dy * dy * 2 < 160 * 160 ? 60 : 0;
            // At the centre (320, 240) red is 120 + 60 + 40 = 220, give or take 6. With these
            // constants the three channels stay within 84 to 245, so the clamps matter only if the
            // constants change; without them a larger sum would wrap around in the byte.
            p[0] = static_cast<std::uint8_t>(std::clamp(120 + face + x / 8 + jitter(noise), 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(100 + face / 2 + y / 6 + jitter(noise), 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(90 + (x + y) / 12 + jitter(noise), 0, 255));
            p[3] = 255;
        }
    }
    return Image(w, h, std::move(rgba));
}

void BM_SelfiePayload(benchmark::State& state) {
    // Declared before the core, so it is destroyed after it and the folders last as long as the
    // core may use them.
    const velmora::bench::ScratchFolders folders("payload-bench");
    const Image frame = selfieFrame();
    velmora::Core core;
    const nlohmann::json noIdentity = nlohmann::json::object();
    for (auto _ : state) {
        // Saving comes first because the load below reads the same file name; each later step
        // takes the result of the one before it.
        auto url = core.saveImageToDocumentsDirectory(frame, "selfieImage.jpg");
        auto image = core.loadImageFromDocumentsDirectory("selfieImage.jpg");
        const std::string base64 = core.getBase64String(image);
        auto payload = core.checkGateWayeUrl(noIdentity, "TRX-1", base64, "00", "");
        benchmark::DoNotOptimize(payload);
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(BM_SelfiePayload)->Unit(benchmark::kMillisecond);

// Times one stage of the chain per argument. The file, the loaded image and the Base64 text are
// made before the loop, so each stage finds its input ready and its time holds no other stage.
void BM_SelfiePayloadSteps(benchmark::State& state) {
    const velmora::bench::ScratchFolders folders("payload-bench");
    const Image frame = selfieFrame();
    velmora::Core core;
    core.saveImageToDocumentsDirectory(frame, "selfieImage.jpg");
    const auto loaded = core.loadImageFromDocumentsDirectory("selfieImage.jpg");
    const std::string base64 = core.getBase64String(loaded);
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(core.saveImageToDocumentsDirectory(frame, "selfieImage.jpg")); break;
        case 1: benchmark::DoNotOptimize(core.loadImageFromDocumentsDirectory("selfieImage.jpg")); break;
        case 2: benchmark::DoNotOptimize(core.getBase64String(loaded)); break;
        // Argument 3. The empty identity object is built inside the timing here, unlike in the
        // whole-chain benchmark.
        default:
            benchmark::DoNotOptimize(core.checkGateWayeUrl(nlohmann::json::object(), "TRX-1", base64, "00", ""));
        }
    }
    // Indexed by the same argument as the switch, so the order must match its cases.
    static const char* names[] = {"png write", "read back", "jpeg 0.1 + base64", "json"};
    state.SetLabel(names[state.range(0)]);
}
// Both ends are included, giving four runs, 0 to 3; a wider range would read past the end of the
// names.
BENCHMARK(BM_SelfiePayloadSteps)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
