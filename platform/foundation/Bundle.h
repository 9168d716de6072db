#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform::foundation {

// A bundle: a folder of resources and an information dictionary. The host sets up its own main
// bundle; the library's bundle holds the library's images and scenes.
class Bundle {
public:
    explicit Bundle(std::string resourcePath = {});

    static Bundle& main();
    // The library's own resources: $VELMORA_RESOURCES_DIR, else the folder the build recorded.
    static Bundle& library();

    // The information dictionary; absent until the host sets one.
    std::optional<nlohmann::json> infoDictionary() const;
    void setInfoDictionary(std::optional<nlohmann::json> info);

    std::string resourcePath() const;
    void setResourcePath(std::string path);
    // The full path of a resource file that exists in the bundle's folder.
    std::optional<std::string> pathForResource(const std::string& name) const;

private:
    mutable std::mutex mutex_;
    std::string resourcePath_;
    std::optional<nlohmann::json> info_;
};

}  // namespace platform::foundation
