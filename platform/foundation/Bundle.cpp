/*
 * Keeps a resource folder and an information dictionary behind a mutex, and hands out copies so
 * that callers hold no reference into guarded data. Resource lookup accepts plain file names and
 * checks the disk at each call.
 */
#include "platform/foundation/Bundle.h"

#include <cstdlib>
#include <sys/stat.h>

#include "platform/foundation/FileSystem.h"

#ifndef VELMORA_RESOURCES_DIR
#define VELMORA_RESOURCES_DIR ""
#endif

namespace platform::foundation {

Bundle::Bundle(std::string resourcePath) : resourcePath_(std::move(resourcePath)) {}

Bundle& Bundle::main() {
    static Bundle bundle;
    return bundle;
}

Bundle& Bundle::library() {
    // The folder is chosen once, at the first call; a later change to the environment variable has
    // no effect.
    static Bundle bundle([] {
        if (const char* dir = std::getenv("VELMORA_RESOURCES_DIR"); dir && *dir) return std::string(dir);
        return std::string(VELMORA_RESOURCES_DIR);
    }());
    return bundle;
}

std::optional<nlohmann::json> Bundle::infoDictionary() const {
    std::lock_guard lock(mutex_);
    return info_;
}

void Bundle::setInfoDictionary(std::optional<nlohmann::json> info) {
    std::lock_guard lock(mutex_);
    info_ = std::move(info);
}

std::string Bundle::resourcePath() const {
    std::lock_guard lock(mutex_);
    return resourcePath_;
}

void Bundle::setResourcePath(std::string path) {
    std::lock_guard lock(mutex_);
    resourcePath_ = std::move(path);
}

std::optional<std::string> Bundle::pathForResource(const std::string& name) const {
    // A resource name is one file name inside the bundle, never a path out of it.
    if (name.empty() || name.find_first_of(std::string("/\0", 2)) != std::string::npos || name == "." ||
        name == "..") {
        return std::nullopt;
    }
    const std::string dir = resourcePath();
    // Joining onto an empty folder would give the bare name, which would then be looked up in the
    // working directory.
    if (dir.empty()) return std::nullopt;
    std::string path = appendPathComponent(dir, name);
    struct stat info{};
    // The call follows symbolic links, so a link to a regular file counts as a resource.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return path;
}

}  // namespace platform::foundation
