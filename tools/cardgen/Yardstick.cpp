/*
 * Times a command-line Tesseract run and this process's own work in one unit, processor seconds,
 * so that the two can be divided. Card photos come both as bytes and as a file, since the
 * command-line run takes a path. They are cached per seed, and the cache's destructor removes the
 * files.
 */
#include "tools/cardgen/Yardstick.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "tools/cardgen/CardGenerator.h"

namespace velmora::cardgen {

double plainTesseractSeconds(const std::string& file) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
        execlp("tesseract", "tesseract", file.c_str(), "-", "-l", "ind", static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit skips static destructors, which in this forked copy
        // would delete the parent's card files.
        _exit(127);
    }
    if (child < 0) return -1;
    int status = 0;
    rusage usage{};
    // wait4 reports this child's usage alone, so earlier runs don't add up.
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double processorSeconds() {
    timespec ts{};
    // Counts all threads but no child processes, so a Tesseract run adds nothing of its own time
    // here.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

namespace {
struct CardFiles : std::map<std::uint32_t, CardFile> {
    ~CardFiles() {
        std::error_code ignored;
        for (const auto& [seed, card] : *this) std::filesystem::remove(card.file, ignored);
    }
};
}  // namespace

const CardFile& realisticCardFile(std::uint32_t seed) {
    static std::mutex mutex;
    static CardFiles cards;
    // Held while a card is made, so a second caller for the same seed waits for the finished file.
    std::lock_guard lock(mutex);
    auto [it, added] = cards.try_emplace(seed);
    if (added) {
        static const CardGenerator generator;
        it->second.jpeg = generator.generate(Variant::Realistic, seed).jpeg;
        it->second.file =
            (std::filesystem::temp_directory_path() /
             ("velmora-card-" + std::to_string(getpid()) + "-" + std::to_string(seed) + ".jpg"))
                .string();
        std::ofstream(it->second.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(it->second.jpeg.data()),
                   static_cast<std::streamsize>(it->second.jpeg.size()));
    }
    // Stays valid as cards are added, because map nodes don't move.
    return it->second;
}

}  // namespace velmora::cardgen
