/*
 * Isolates a test by pointing process-wide state at private replacements: environment variables,
 * default settings, the bundle's dictionary, the main loop's clock and the console sink. SetUp
 * installs them and TearDown puts back defaults, not whatever was there before. As this state
 * belongs to the process, two sandboxes must not be active at once in it.
 */
#include "support/Sandbox.h"

#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"

namespace velmora::testing {

// Shared with the console sink, which may be called from other threads, so the mutex guards every
// access.
struct Sandbox::Lines {
    std::mutex mutex;
    std::vector<std::string> lines;
};

TempDir::TempDir() {
    // mkdtemp overwrites the six X characters in place, so the string must be writable and holds
    // the real path afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failures instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    return names;
}

platform::dispatch::RunLoop& Sandbox::mainLoop() { return platform::dispatch::RunLoop::main(); }

void Sandbox::runUntilIdle() { mainLoop().runUntilIdle(); }

void Sandbox::advance(double seconds) { mainLoop().advance(seconds); }

void Sandbox::SetUp() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-sandbox-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    // These two folders are only named here, not created.
    configDir_ = root_ + "/config";
    documentsDir_ = root_ + "/Documents";
    ::setenv("VELMORA_CONFIG_DIR", configDir_.c_str(), 1);
    ::setenv("VELMORA_DOCUMENTS_DIR", documentsDir_.c_str(), 1);
    platform::foundation::UserDefaults::resetStandard();
    platform::foundation::Bundle::main().setInfoDictionary(std::nullopt);

    clock = std::make_shared<platform::dispatch::ManualClock>(1000.0);
    mainLoop().reset();
    mainLoop().setClock(clock);

    lines_ = std::make_shared<Lines>();
    // The sink keeps its own reference to the record, not to the fixture.
    platform::foundation::Console::setSink([lines = lines_](const std::string& line) {
        std::lock_guard lock(lines->mutex);
        lines->lines.push_back(line);
    });
}

void Sandbox::TearDown() {
    mainLoop().reset();
    mainLoop().setClock(nullptr);
    platform::foundation::Console::setSink(nullptr);
    platform::foundation::UserDefaults::resetStandard();
    platform::foundation::Bundle::main().setInfoDictionary(std::nullopt);
    ::unsetenv("VELMORA_CONFIG_DIR");
    ::unsetenv("VELMORA_DOCUMENTS_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::vector<std::string> Sandbox::consoleLines() const {
    // The copy is made under the lock, so callers can read it while more lines arrive.
    std::lock_guard lock(lines_->mutex);
    return lines_->lines;
}

}  // namespace velmora::testing
