#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform::foundation {

// A key-value store persisted as one compact JSON file per domain, mode 0600, replaced
// atomically. Every change, removals included, reaches the file at once, so nothing a process
// cleared comes back in the next one.
//
// The file is outside input: one larger than MAX_FILE_BYTES, nesting deeper than the JSON limit,
// or not a JSON object is moved aside (to "<file>.unreadable", numbered when that exists) with a
// console line, so that the next change cannot overwrite what a person may still recover; the
// keys that can be read with text that is not UTF-8 replaced are kept. The store never writes
// what it would refuse to read.
class UserDefaults {
public:
    static constexpr std::size_t MAX_FILE_BYTES = 4u << 20;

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

    // False, with a console line, when the value cannot be kept: it nests too deeply or would make
    // the file too large. The store is then unchanged.
    bool set(const std::string& key, nlohmann::json value);
    void remove(const std::string& key);
    // Writes what an earlier failed write left pending; true when the file holds the store.
    bool synchronize();

    const std::string& filePath() const { return path_; }

    // What a settings file's bytes hold: the keys that could be read, and, when the file did not
    // read cleanly, why. No file access; never throws.
    struct Decoded {
        nlohmann::json values = nlohmann::json::object();
        std::optional<std::string> problem;
    };
    static Decoded decode(const std::string& text);
    // The file's text for `values`; absent when it would be larger than MAX_FILE_BYTES.
    static std::optional<std::string> encode(const nlohmann::json& values);

private:
    bool persistLocked();

    std::string path_;
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
    bool dirty_ = false;
};

}  // namespace platform::foundation
