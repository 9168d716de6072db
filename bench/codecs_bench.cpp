// Codec costs on one camera frame: the liveness check encodes a PNG per processed frame, the card
// photo goes out as a low-quality JPEG in Base64.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/graphics/Base64.h"
#include "platform/graphics/ImageCodec.h"

namespace {

using namespace platform::graphics;

// 640x480, opaque: smooth gradients as a lit scene gives, plus mild sensor noise.
const Image& cameraFrame() {
    // Built once, on the first call, and shared by every benchmark here; each one fetches it
    // before its timed loop, so building it is never measured.
    static const Image frame = [] {
        constexpr int width = 640, height = 480;
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        std::uint32_t seed = 12345;
        std::size_t i = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Unsigned arithmetic wraps at 32 bits, and the seed is fixed, so every run
                // encodes the same picture and sizes stay comparable. The first pixel's top byte
                // is 5, which gives noise 5 % 9 - 4 = 1 and the colour 41, 61, 201.
                seed = seed * 1664525u + 1013904223u;
                const int noise = static_cast<int>((seed >> 24) % 9) - 4;
                // One noise value from -4 to 4 serves all three colours of a pixel. The gradients
                // keep the sums between 36 and 223, so the clamp matters only if their constants
                // change.
                auto channel = [noise](double v) {
                    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v) + noise, 0, 255));
                };
                rgba[i++] = channel(40 + 180.0 * x / width);
                rgba[i++] = channel(60 + 140.0 * y / height);
                rgba[i++] = channel(200 - 120.0 * (x + y) / (width + height));
                rgba[i++] = 255;
            }
        }
        return Image(width, height, std::move(rgba));
    }();
    return frame;
}

void reportSize(benchmark::State& state, std::size_t bytes) {
    state.counters["out_bytes"] = static_cast<double>(bytes);
}

void BM_PngEncode640x480(benchmark::State& state) {
    const Image& frame = cameraFrame();
    std::size_t size = 0;
    for (auto _ : state) {
        auto png = encodePNG(frame);
        if (!png) state.SkipWithError("encode failed");
        // SkipWithError does not leave the loop body, so the size must not be read from an empty
        // result.
        size = png ? png->size() : 0;
        benchmark::DoNotOptimize(png);
    }
    reportSize(state, size);
    // Throughput counts the raw RGBA bytes going in, 640 x 480 x 4 = 1,228,800 per iteration, not
    // the PNG bytes coming out.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.pixels().size()));
}
BENCHMARK(BM_PngEncode640x480)->Unit(benchmark::kMillisecond);

void BM_PngDecode640x480(benchmark::State& state) {
    const auto png = encodePNG(cameraFrame());
    // Returning before the loop is allowed once the error is set, and it keeps the dereference
    // below from meeting an empty result.
    if (!png) return state.SkipWithError("encode failed");
    for (auto _ : state) {
        auto image = decodeImage(*png);
        if (!image) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image);
    }
    // Here "out_bytes" is the size of the PNG being decoded, not of the decoded pixels.
    reportSize(state, png->size());
}
BENCHMARK(BM_PngDecode640x480)->Unit(benchmark::kMillisecond);

void BM_JpegEncode640x480(benchmark::State& state) {
    const Image& frame = cameraFrame();
    // Benchmark arguments are integers, so quality comes as a percentage: 10 becomes 0.1 and 90
    // becomes 0.9.
    const double quality = static_cast<double>(state.range(0)) / 100.0;
    std::size_t size = 0;
    for (auto _ : state) {
        auto jpeg = encodeJPEG(frame, quality);
        if (!jpeg) state.SkipWithError("encode failed");
        size = jpeg ? jpeg->size() : 0;
        benchmark::DoNotOptimize(jpeg);
    }
    reportSize(state, size);
}
BENCHMARK(BM_JpegEncode640x480)->Arg(10)->Arg(90)->Unit(benchmark::kMillisecond);

void BM_JpegDecode640x480(benchmark::State& state) {
    const auto jpeg = encodeJPEG(cameraFrame(), 0.1);
    if (!jpeg) return state.SkipWithError("encode failed");
    for (auto _ : state) {
        auto image = decodeImage(*jpeg);
        if (!image) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_JpegDecode640x480)->Unit(benchmark::kMillisecond);

void BM_Base64OfJpeg640x480(benchmark::State& state) {
    // Encoded outside the loop, so only the Base64 step is timed.
    const auto jpeg = encodeJPEG(cameraFrame(), 0.1);
    if (!jpeg) return state.SkipWithError("encode failed");
    std::size_t size = 0;
    for (auto _ : state) {
        auto text = base64Encode(*jpeg);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    reportSize(state, size);
    // Throughput counts the JPEG bytes read, while "out_bytes" gives the longer text, about four
    // characters for every three bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * jpeg->size()));
}
BENCHMARK(BM_Base64OfJpeg640x480)->Unit(benchmark::kMicrosecond);

}  // namespace
