#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform::foundation {

// A key-value store persisted as one JSON file per domain, mode 0600, replaced atomically.
// Every change, removals included, reaches the file at once, so nothing a process cleared comes
// back in the next one. A file that cannot be read or parsed reads as empty and stays untouched
// until the next change.
class UserDefaults {
public:
    explicit UserDefaults(std::string filePath);

    // The standard domain: "standard.json" in the settings directory.
    static std::shared_ptr<UserDefaults> standard();
    // Forgets the standard store, so the next `standard()` reads its file anew (tests and hosts
    // that move the settings directory).
    static void resetStandard();

    std::optional<nlohmann::json> object(const std::string& key) const;
    // The value when it is text; absent otherwise.
    std::optional<std::string> string(const std::string& key) const;
    // The value when it is a dictionary; absent otherwise.
    std::optional<nlohmann::json> dictionary(const std::string& key) const;

    void set(const std::string& key, nlohmann::json value);
    void remove(const std::string& key);
    // Writes what an earlier failed write left pending; true when the file holds the store.
    bool synchronize();

    const std::string& filePath() const { return path_; }

private:
    bool persistLocked();

    std::string path_;
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
    bool dirty_ = false;
};

}  // namespace platform::foundation
