#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace velmora::bench {

// A benchmark's own documents folder and settings, away from the user's: a folder of this process
// in the system's temporary folder holding "Documents" and "config", named in the environment that
// the library and the sample host read them from, and removed with everything in it at the end.
class ScratchFolders {
public:
    explicit ScratchFolders(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / ("velmora-" + name + "-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_ / "Documents");
        std::filesystem::create_directories(path_ / "config");
        ::setenv("VELMORA_DOCUMENTS_DIR", (path_ / "Documents").c_str(), 1);
        ::setenv("VELMORA_CONFIG_DIR", (path_ / "config").c_str(), 1);
    }
    ~ScratchFolders() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolders(const ScratchFolders&) = delete;
    ScratchFolders& operator=(const ScratchFolders&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace velmora::bench
