// The card judgement as a user meets it: whole runs of the sample host program on a photo, timed
// from outside as processes.
//
// - BM_CardJudgementProcessVersusPlainTesseract: the processor time that judging a photo adds to a
//   host run (a run that presses the shutter, less a run on the same photo that taps back at once)
//   against a plain `tesseract PHOTO - -l ind` run less the same command on a tiny picture, so that
//   neither side pays its start-up. Every run is pinned to one core with OMP_THREAD_LIMIT=1, the
//   minimum of three runs is taken, and "ratio" is the median over lifelike photos of several
//   seeds that the host accepts, measured in the same run.
// - BM_EightCardJudgementsAtOnce: eight host processes with default threads judging at the same
//   time, against one alone; "ratio" is the slowest of the eight's wall time over the lone one's.
//
//   velmora_bench --benchmark_filter=CardJudgementProcess|EightCardJudgements
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "ScratchFolders.h"
#include "tools/cardgen/CardGenerator.h"

namespace {

#ifdef VELMORA_HOST_PROGRAM

namespace fs = std::filesystem;
using velmora::cardgen::CardGenerator;
using velmora::cardgen::Variant;

struct Times {
    double processor = -1;  // user and system seconds of the child
    double wall = -1;
};

double wallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Starts a command with its output discarded, on `core` with one OpenMP thread when core >= 0.
pid_t launch(const std::vector<std::string>& command, int core) {
    const pid_t child = fork();
    if (child != 0) return child;
    if (core >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(core, &set);
        sched_setaffinity(0, sizeof set, &set);
        setenv("OMP_THREAD_LIMIT", "1", 1);
    }
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
    std::vector<char*> argv;
    for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

Times finish(pid_t child, double started, int* exitStatus = nullptr) {
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return {};
    if (exitStatus) *exitStatus = WEXITSTATUS(status);
    return {double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6,
            wallSeconds() - started};
}

Times run(const std::vector<std::string>& command, int core) {
    const double started = wallSeconds();
    return finish(launch(command, core), started);
}

// The least processor time of three runs: what the work costs without the machine's disturbance.
double leastOfThree(const std::vector<std::string>& command, int core) {
    double least = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
        const double t = run(command, core).processor;
        if (t < 0) return -1;
        least = std::min(least, t);
    }
    return least;
}

// Photos, a request at "62012" and the host's own folders, in a scratch folder of this process.
struct Scratch {
    velmora::bench::ScratchFolders folders{"process-bench"};
    fs::path dir = folders.path();
    std::string request, tiny;
    std::vector<std::string> photos;

    Scratch() {
        request = (dir / "card.json").string();
        std::ofstream(request) << R"({"vlmrConfig": {"trxId": "bench", "product": "01", "serviceLevel": "62012"},)"
                               << R"( "clientConfig": {}})";
        tiny = (dir / "tiny.png").string();
        cv::imwrite(tiny, cv::Mat(8, 8, CV_8UC3, cv::Scalar(255, 255, 255)));
        const CardGenerator generator;
        // Lifelike photos of several kinds and seeds (print, hands, glare, soft frames), the first
        // five that the host accepts: a refused photo leaves the host waiting for its time-out, so
        // its run has no end to time.
        for (std::uint32_t seed = 1; seed <= 12 && photos.size() < 5; ++seed) {
            const auto photo = generator.generate(Variant::Real, seed);
            const std::string file = (dir / (photo.name + ".jpg")).string();
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(photo.jpeg.data()), static_cast<std::streamsize>(photo.jpeg.size()));
            int status = -1;
            finish(launch(host(file, "shutter"), -1), wallSeconds(), &status);
            if (status == 0) photos.push_back(file);
        }
    }
    std::vector<std::string> host(const std::string& photo, const std::string& user) const {
        return {VELMORA_HOST_PROGRAM, "--user", user, "--back-camera", photo, "--timeout", "60", request};
    }
};

const Scratch& scratch() {
    static const Scratch shared;
    return shared;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_CardJudgementProcessVersusPlainTesseract(benchmark::State& state) {
    const auto& s = scratch();
    const int core = 0;
    for (auto _ : state) {
        const double startUp = leastOfThree({"tesseract", s.tiny, "-", "-l", "ind"}, core);
        if (startUp < 0) {
            state.SkipWithError("the tesseract command (tesseract-ocr) is not installed");
            return;
        }
        if (s.photos.empty()) {
            state.SkipWithError("the host accepted none of the photos");
            return;
        }
        std::vector<double> ratios, ours, plains;
        for (const auto& photo : s.photos) {
            const double judgement =
                leastOfThree(s.host(photo, "shutter"), core) - leastOfThree(s.host(photo, "back"), core);
            const double plain = leastOfThree({"tesseract", photo, "-", "-l", "ind"}, core) - startUp;
            ours.push_back(judgement);
            plains.push_back(plain);
            ratios.push_back(plain > 0 ? judgement / plain : 0);
        }
        state.counters["judgement_s"] = median(ours);
        state.counters["plain_s"] = median(plains);
        state.counters["ratio"] = median(ratios);
        state.counters["worst_ratio"] = *std::max_element(ratios.begin(), ratios.end());
    }
}
BENCHMARK(BM_CardJudgementProcessVersusPlainTesseract)->Iterations(1)->Unit(benchmark::kSecond);

void BM_EightCardJudgementsAtOnce(benchmark::State& state) {
    const auto& s = scratch();
    if (s.photos.empty()) {
        state.SkipWithError("the host accepted none of the photos");
        return;
    }
    const auto command = s.host(s.photos.front(), "shutter");
    for (auto _ : state) {
        double alone = std::numeric_limits<double>::infinity();
        for (int i = 0; i < 3; ++i) alone = std::min(alone, run(command, -1).wall);
        const double started = wallSeconds();
        std::vector<pid_t> children;
        for (int i = 0; i < 8; ++i) children.push_back(launch(command, -1));
        double slowest = 0;
        for (pid_t child : children) slowest = std::max(slowest, finish(child, started).wall);
        state.counters["alone_s"] = alone;
        state.counters["slowest_of_eight_s"] = slowest;
        state.counters["ratio"] = alone > 0 ? slowest / alone : 0;
    }
}
BENCHMARK(BM_EightCardJudgementsAtOnce)->Iterations(1)->Unit(benchmark::kSecond);

#endif  // VELMORA_HOST_PROGRAM

}  // namespace
