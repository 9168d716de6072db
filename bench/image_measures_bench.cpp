// The image measures against a plain copy of the same pixels: the colour-ink test of a photo
// without ink (its worst case: every pixel visited) and the brightness score of a camera frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "common/utils/ImageUtils.h"
#include "common/utils/UIColorExtension.h"
#include "liveness/antispoof/FaceAntiSpoofing.h"
#include "platform/graphics/Image.h"

namespace {

using platform::graphics::Image;

// Varied opaque pixels of which none is near an ink colour.
Image inklessImage(int width, int height, double scale = 1.0) {
    // The inks that a candidate pixel must keep away from; the colour-ink test finds nothing in
    // the image only while this list covers the colours it looks for.
    constexpr std::string_view inks[] = {"#ff0000", "#b32928", "#d01b2b", "#0000ff", "#2d437b"};
    // The fixed seed gives the same pixels in each run, so timings of different runs compare.
    std::mt19937 random(11);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        bool ink = true;
        while (ink) {
            // Setting the top byte makes the pixel opaque: on a little-endian machine the memcpy
            // below puts it fourth, in the alpha place.
            const std::uint32_t v = random() | 0xff000000u;
            ink = false;
            for (std::string_view text : inks) {
                // The distance is cut to a whole number before the comparison, so 9.9 counts as
                // ink and draws a new pixel, while 10.0 is kept.
                ink = ink || std::trunc(velmora::ImageUtils::colorDistance(velmora::colorWithHexString(text),
                                                                           velmora::Pixel(v))) < 10;
            }
            std::memcpy(&rgba[i], &v, 4);
        }
    }
    return Image(width, height, std::move(rgba), scale);
}

// The baseline for the measures. The target buffer is allocated before the loop, so only the copy
// is timed, and the two calls after the memcpy keep the compiler from dropping a copy that nobody
// reads.
void copyPixels(benchmark::State& state, const Image& image) {
    std::vector<std::uint8_t> copy(image.pixels().size());
    for (auto _ : state) {
        std::memcpy(copy.data(), image.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(copy.size()));
}

// Built at the first call and then shared by both photo benchmarks. Each calls it before its loop,
// so the slow pixel generation stays out of the timing.
const Image& photo() {
    static const Image image = inklessImage(4032, 3024);
    return image;
}

const Image& frame() {
    static const Image image = inklessImage(480, 640);
    return image;
}

void BM_PhotoMemcpy_4032x3024(benchmark::State& state) { copyPixels(state, photo()); }

void BM_IsPhotoColored_NoInk_4032x3024(benchmark::State& state) {
    const Image& image = photo();
    for (auto _ : state) {
        // A hit would mean that the image is not the worst case, so the run is reported as an
        // error instead of a misleadingly short time.
        if (velmora::ImageUtils::isPhotoColored(image)) state.SkipWithError("ink found in an inkless image");
    }
    // Counts the source pixels, 4032 x 3024 x 4 = 48,771,072 bytes per iteration, as the memcpy
    // run does, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(image.pixels().size()));
}

void BM_FrameMemcpy_480x640(benchmark::State& state) { copyPixels(state, frame()); }

void BM_CheckBrightness_480x640(benchmark::State& state) {
    const Image& image = frame();
    const velmora::FaceAntiSpoofing measure;
    for (auto _ : state) benchmark::DoNotOptimize(measure.checkBrightness(image, 1));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(image.pixels().size()));
}

// For reference: a frame at scale 2, which the measures shrink to its point size.
void BM_CheckBrightness_960x1280_Scale2(benchmark::State& state) {
    // 960 x 1280 pixels at scale 2 are 480 x 640 points, the point size of the plain frame, so the
    // extra time over that benchmark comes from the larger source.
    static const Image image = inklessImage(960, 1280, 2.0);
    const velmora::FaceAntiSpoofing measure;
    for (auto _ : state) benchmark::DoNotOptimize(measure.checkBrightness(image, 1));
}

BENCHMARK(BM_PhotoMemcpy_4032x3024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsPhotoColored_NoInk_4032x3024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameMemcpy_480x640)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckBrightness_480x640)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckBrightness_960x1280_Scale2)->Unit(benchmark::kMicrosecond);

}  // namespace
