// The card photo's judgement on one core: text recognition, face, colour band and colour-ink test,
// beside a plain `tesseract PHOTO - -l eng+ind` run on the same photo. Times are processor times
// (all threads of this process; the child's own for the plain run), steadier than wall time on a
// busy machine. Tesseract's OpenMP threads must be limited from the environment, for example:
//   OMP_THREAD_LIMIT=1 taskset -c 0 velmora_bench --benchmark_filter=Vision
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <opencv2/imgcodecs.hpp>

#include "card/CardPortraitDetector.h"
#include "card/CardTextReader.h"
#include "common/utils/ImageUtils.h"
#include "module/CardJudgement.h"
#include "platform/foundation/Console.h"
#include "platform/vision/ImageMat.h"
#include "tools/cardgen/CardGenerator.h"
#include "tools/cardgen/Yardstick.h"

namespace {

using platform::vision::VisionImage;
using velmora::cardgen::CardGenerator;
using velmora::CardJudgement;
using velmora::cardgen::Variant;

using velmora::cardgen::processorSeconds;

struct Photo {
    std::string file;
    cv::Mat bgr;
    VisionImage image;
};

// A realistic good card, decoded once.
const Photo& photo(std::uint32_t seed) {
    static std::map<std::uint32_t, Photo> photos;
    auto [it, added] = photos.try_emplace(seed);
    if (added) {
        const auto& card = velmora::cardgen::realisticCardFile(seed);
        it->second.file = card.file;
        it->second.bgr = cv::imdecode(card.jpeg, cv::IMREAD_COLOR);
        it->second.image = VisionImage(platform::vision::ImageMat::toImage(it->second.bgr));
    }
    return it->second;
}

velmora::card::CardTextReader& recognizer() {
    static velmora::card::CardTextReader shared;
    return shared;
}

// The recognizer with Tesseract's two-language retries, for comparison.
velmora::card::CardTextReader& twoLanguageRecognizer() {
    static velmora::card::CardTextReader shared([] {
        velmora::card::CardTextReader::Options options;
        options.languages = "eng+ind";
        return options;
    }());
    return shared;
}

velmora::card::CardPortraitDetector& faces() {
    static velmora::card::CardPortraitDetector shared;
    return shared;
}

// The whole frame searched enlarged, without closer looks, for comparison.
velmora::card::CardPortraitDetector& wholeFrameFaces() {
    static velmora::card::CardPortraitDetector shared(
        {.workingWidth = 640, .upsampling = 1, .lookCloser = false});
    return shared;
}

// The preview width of the card screen on a phone of 390 points, which sets the colour band.
constexpr double PREVIEW_WIDTH = 390;

// The card screen's own decision at "62012" (CardJudgement) on what the recognizer and the
// detector found.
bool judge(const Photo& p) {
    // The colour-ink test's console line is not wanted among the figures.
    static const bool quiet = (platform::foundation::Console::setSink([](const std::string&) {}), true);
    (void)quiet;
    const auto outcome = recognizer().recognizeNow(p.image);
    const auto found = faces().perform(p.image);
    CardJudgement::Findings findings;
    if (outcome.text) CardJudgement::noteLabels(*outcome.text, findings);
    if (!found.observations.empty()) findings["face"] = true;
    return !outcome.error && CardJudgement::decide("62012", findings, p.image.image, PREVIEW_WIDTH) ==
                                 CardJudgement::Verdict::accepted;
}

void BM_VisionCardJudgement(benchmark::State& state) {
    const auto& p = photo(static_cast<std::uint32_t>(state.range(0)));
    judge(p);  // loads the languages and the detector
    int accepted = 0;
    for (auto _ : state) accepted += judge(p);
    state.counters["accepted"] = benchmark::Counter(accepted, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_VisionCardJudgement)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// Arg 0: the default recognizer; 1: the same with "eng+ind".
void BM_VisionTextRecognition(benchmark::State& state) {
    const auto& p = photo(1);
    auto& r = state.range(0) == 0 ? recognizer() : twoLanguageRecognizer();
    r.recognizeNow(p.image);
    for (auto _ : state) benchmark::DoNotOptimize(r.recognizeNow(p.image));
}
BENCHMARK(BM_VisionTextRecognition)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Arg 0: the default detector; 1: the whole frame searched enlarged.
void BM_VisionFaceDetection(benchmark::State& state) {
    const auto& p = photo(2);
    auto& detector = state.range(0) == 0 ? faces() : wholeFrameFaces();
    int found = 0;
    detector.perform(p.image);
    for (auto _ : state) found += !detector.perform(p.image).observations.empty();
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_VisionFaceDetection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_VisionBandAndColourTest(benchmark::State& state) {
    const auto& p = photo(1);
    for (auto _ : state) {
        const auto band = CardJudgement::colourBand(p.image.image, PREVIEW_WIDTH);
        benchmark::DoNotOptimize(band && velmora::ImageUtils::isPhotoColored(*band));
    }
}
BENCHMARK(BM_VisionBandAndColourTest)->Unit(benchmark::kMicrosecond);

// The plain run beside the judgement of the same photo; "ratio" is judgement over plain run.
void BM_VisionJudgementVersusPlainTesseract(benchmark::State& state) {
    const char* limit = std::getenv("OMP_THREAD_LIMIT");
    if (!limit || std::string(limit) != "1") {
        state.SkipWithError("run with OMP_THREAD_LIMIT=1 to compare on one core");
        return;
    }
    const auto& p = photo(static_cast<std::uint32_t>(state.range(0)));
    judge(p);
    double judgement = 0, plain = 0;
    for (auto _ : state) {
        const double cli = velmora::cardgen::plainTesseractSeconds(p.file);
        if (cli < 0) {
            state.SkipWithError("the tesseract command (tesseract-ocr) is not installed");
            return;
        }
        const double start = processorSeconds();
        judge(p);
        const double ours = processorSeconds() - start;
        plain += cli;
        judgement += ours;
        state.SetIterationTime(ours);
    }
    state.counters["plain_s"] = benchmark::Counter(plain, benchmark::Counter::kAvgIterations);
    state.counters["judgement_s"] = benchmark::Counter(judgement, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = plain > 0 ? judgement / plain : 0;
}
BENCHMARK(BM_VisionJudgementVersusPlainTesseract)
    ->DenseRange(1, 6)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
