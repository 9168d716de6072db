/*
 * Starts the tesseract command in a child process with its output discarded and returns the user
 * plus system processor time the kernel charged to that child. Time spent waiting, for a disk or a
 * busy core, is therefore not counted.
 */
#include "tools/cardgen/PlainTesseract.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace velmora::cardgen {

double plainTesseractSeconds(const std::string& file) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
        execlp("tesseract", "tesseract", file.c_str(), "-", "-l", "eng+ind", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) return -1;
    int status = 0;
    rusage usage{};
    // A failed exec ends the child with 127, so a missing tesseract gives -1 here just as a failed
    // run does.
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace velmora::cardgen
