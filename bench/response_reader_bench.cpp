// The HTTP client's reading of an answer's head: one field folded over N continuation lines beside
// a head of N separate fields, read by the same reader in the same run. "ratio" is the folded
// head's time over the separate fields' time; it stays near 1 at any N when both are linear.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/net/HTTPResponseReader.h"

namespace {

using platform::net::HTTPResponseReader;

std::vector<std::string> foldedHead(int lines) {
    std::vector<std::string> head{"HTTP/1.1 200 OK\r\n", "X-Folded: start\r\n"};
    for (int i = 0; i < lines; ++i) head.emplace_back(" x\r\n");
    head.emplace_back("\r\n");
    return head;
}

std::vector<std::string> separateFields(int lines) {
    std::vector<std::string> head{"HTTP/1.1 200 OK\r\n", "X-Folded: start\r\n"};
    for (int i = 0; i < lines; ++i) head.push_back("X-" + std::to_string(i) + ": x\r\n");
    head.emplace_back("\r\n");
    return head;
}

double secondsToRead(const std::vector<std::string>& head) {
    const auto start = std::chrono::steady_clock::now();
    HTTPResponseReader reader(std::size_t{64} << 20, 0);
    for (const auto& line : head) reader.readHeaderLine(line);
    benchmark::DoNotOptimize(reader.headerFields().size());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Arg: the number of lines after the first field.
void BM_FoldedHeadBesideSeparateFields(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const auto folded = foldedHead(lines);
    const auto separate = separateFields(lines);
    double foldedSeconds = 0, separateSeconds = 0;
    for (auto _ : state) {
        const double seconds = secondsToRead(folded);
        separateSeconds += secondsToRead(separate);
        foldedSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["separate_ms"] =
        benchmark::Counter(separateSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = separateSeconds > 0 ? foldedSeconds / separateSeconds : 0;
}
BENCHMARK(BM_FoldedHeadBesideSeparateFields)->Arg(6'000)->Arg(60'000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
