// The benchmark program's entry. Tesseract's OpenMP runtime reads its thread limit once, while the
// program loads, and the card benchmarks compare on one core: without a limit in the environment,
// the program sets OMP_THREAD_LIMIT=1 and starts itself again. A limit the caller set is kept.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT") == nullptr) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("velmora_bench: cannot start again with OMP_THREAD_LIMIT=1");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
