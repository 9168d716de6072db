// The card screen's judgement of one 1200 x 1600 photo, through the screen itself: the photo is
// delivered as the camera delivers it and judged at service level "62012" (text recognition, face
// check, colour band and colour-ink test, and the hand-back when it is accepted), beside a plain
// `tesseract PHOTO - -l ind` run on the same photo. Times are processor times of the whole
// process (the recognizer's worker thread included; the child's own for the plain run), steadier
// than wall time on a busy machine; "wall_ratio" compares the waits instead, in which the face
// check overlaps the recognition. Both must be kept to one core from the environment:
//   OMP_THREAD_LIMIT=1 taskset -c 0 velmora_bench --benchmark_filter=CardJudgement
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "ScratchFolders.h"
#include "module/controller/IdRecognizeViewController.h"
#include "platform/capture/Photo.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Console.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/ImageCodec.h"
#include "tools/cardgen/Yardstick.h"

namespace velmora {

// Tells whether the screen has decided on the photo it was handed.
struct IdRecognizeViewControllerTestPeer {
    static bool decided(const IdRecognizeViewController& screen) {
        return screen.judgement_ != IdRecognizeViewController::Judgement::judging;
    }
    static bool accepted(const IdRecognizeViewController& screen) {
        return screen.judgement_ == IdRecognizeViewController::Judgement::accepted;
    }
};

}  // namespace velmora

namespace {

using velmora::IdRecognizeViewController;
using velmora::IdRecognizeViewControllerTestPeer;

using velmora::cardgen::processorSeconds;

double wallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

using Photo = velmora::cardgen::CardFile;
const Photo& photo(std::uint32_t seed) { return velmora::cardgen::realisticCardFile(seed); }

// The card screen's own documents folder and settings, away from the user's.
void useScratchFolders() { static const velmora::bench::ScratchFolders folders("card-bench"); }

// One judgement on a new screen, as a camera delivery starts it; true when the photo was accepted.
bool judge(const Photo& p) {
    auto screen = std::make_shared<IdRecognizeViewController>();
    screen->serviceLevel = "62012";
    screen->dataCore = {{"trxId", "bench"}, {"product", "01"}};
    screen->videoPreviewLayer->setBounds(platform::graphics::Rect(0, 0, 390, 844));
    screen->didFinishProcessingPhoto(*screen->photoOutput, platform::capture::Photo(p.jpeg, {}, 0),
                                     std::nullopt);
    platform::dispatch::RunLoop::main().runUntil(
        [&] { return IdRecognizeViewControllerTestPeer::decided(*screen); }, 300.0);
    return IdRecognizeViewControllerTestPeer::accepted(*screen);
}

// The screen's console lines ("colored :", refused alerts without a window) are not wanted here.
struct QuietConsole {
    QuietConsole() : previous(platform::foundation::Console::setSink([](const std::string&) {})) {}
    ~QuietConsole() { platform::foundation::Console::setSink(previous); }
    platform::foundation::Console::Sink previous;
};

// The judgement beside the plain run of the same photo; "ratio" is judgement over plain run.
void BM_CardJudgementVersusPlainTesseract(benchmark::State& state) {
    const char* limit = std::getenv("OMP_THREAD_LIMIT");
    if (!limit || std::string(limit) != "1") {
        state.SkipWithError("run with OMP_THREAD_LIMIT=1 to compare on one core");
        return;
    }
    useScratchFolders();
    const QuietConsole quiet;
    const auto& p = photo(static_cast<std::uint32_t>(state.range(0)));
    judge(p);  // loads the languages and the face detector's model
    double judgement = 0, plain = 0, judgementWall = 0, plainWall = 0;
    int accepted = 0;
    for (auto _ : state) {
        const double cliStart = wallSeconds();
        const double cli = velmora::cardgen::plainTesseractSeconds(p.file);
        plainWall += wallSeconds() - cliStart;
        if (cli < 0) {
            state.SkipWithError("the tesseract command (tesseract-ocr) is not installed");
            return;
        }
        const double start = processorSeconds();
        const double wallStart = wallSeconds();
        accepted += judge(p);
        const double ours = processorSeconds() - start;
        judgementWall += wallSeconds() - wallStart;
        plain += cli;
        judgement += ours;
        state.SetIterationTime(ours);
    }
    state.counters["plain_s"] = benchmark::Counter(plain, benchmark::Counter::kAvgIterations);
    state.counters["judgement_s"] = benchmark::Counter(judgement, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = plain > 0 ? judgement / plain : 0;
    // What the user waits for: the face check runs beside the recognition.
    state.counters["wall_ratio"] = plainWall > 0 ? judgementWall / plainWall : 0;
    state.counters["accepted"] = benchmark::Counter(accepted, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CardJudgementVersusPlainTesseract)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// --- the screen's own parts of the judgement, one photo at a time

const platform::graphics::Image& decodedPhoto() {
    static const platform::graphics::Image image = *platform::graphics::decodeImage(photo(1).jpeg);
    return image;
}

void BM_CardPhotoDecode(benchmark::State& state) {
    const auto& p = photo(1);
    for (auto _ : state) benchmark::DoNotOptimize(platform::graphics::decodeImage(p.jpeg));
}
BENCHMARK(BM_CardPhotoDecode)->Unit(benchmark::kMillisecond);

// The face detector and the drawing of what it found.
void BM_CardFaceCheck(benchmark::State& state) {
    const QuietConsole quiet;
    auto screen = std::make_shared<IdRecognizeViewController>();
    screen->checkFaceDetection(decodedPhoto());
    for (auto _ : state) {
        screen->tempOCR.clear();
        screen->checkFaceDetection(decodedPhoto());
    }
    state.counters["faces"] = double(screen->tempOCR.count("face"));
}
BENCHMARK(BM_CardFaceCheck)->Unit(benchmark::kMillisecond);

void BM_CardFaceMarking(benchmark::State& state) {
    auto screen = std::make_shared<IdRecognizeViewController>();
    screen->images = decodedPhoto();
    platform::vision::FaceObservation face;
    face.boundingBox = platform::graphics::Rect(0.6, 0.4, 0.25, 0.2);
    for (auto _ : state) screen->addFaceLandmarksToImage(face);
}
BENCHMARK(BM_CardFaceMarking)->Unit(benchmark::kMillisecond);

void BM_CardBandAndInkTest(benchmark::State& state) {
    const QuietConsole quiet;
    auto screen = std::make_shared<IdRecognizeViewController>();
    screen->videoPreviewLayer->setBounds(platform::graphics::Rect(0, 0, 390, 844));
    for (auto _ : state) {
        auto band = screen->processImageIntoSquare(decodedPhoto());
        benchmark::DoNotOptimize(band && screen->isIdColored(*band));
    }
}
BENCHMARK(BM_CardBandAndInkTest)->Unit(benchmark::kMillisecond);

// What an accepted photo costs besides its judgement: the file, read back, and the payload.
void BM_CardHandBack(benchmark::State& state) {
    useScratchFolders();
    velmora::Core core;
    for (auto _ : state) {
        auto url = core.saveImageToDocumentsDirectory(decodedPhoto(), "idImage.jpg");
        auto stored = core.loadImageFromDocumentsDirectory("idImage.jpg");
        benchmark::DoNotOptimize(core.checkGateWayeUrl({}, "bench", core.getBase64String(stored), "01", ""));
    }
}
BENCHMARK(BM_CardHandBack)->Unit(benchmark::kMillisecond);

}  // namespace
