/*
 * Holds a JSON object in memory and mirrors it to one file. The constructor reads and decodes the
 * file, moving it aside if it did not read cleanly. After that, changes are made to the values
 * under the instance mutex and the whole file is rewritten before the lock is released. A dirty
 * flag set before each write and cleared only on success lets synchronize retry a failed one. A
 * separate mutex guards the shared standard store.
 */
#include "platform/foundation/UserDefaults.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/foundation/Console.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/JsonText.h"

namespace platform::foundation {
namespace {

// Renames an unreadable file out of the way of the next write; the new path, or absent.
std::optional<std::string> moveAside(const std::string& path) {
    // Tries ".unreadable", then "-1" to "-99" after it. Names in use are skipped because rename
    // would replace what is there, and lstat also counts a dangling symbolic link as in use.
    for (int n = 0; n < 100; ++n) {
        std::string aside = path + ".unreadable";
        if (n > 0) aside += "-" + std::to_string(n);
        struct stat info {};
        if (::lstat(aside.c_str(), &info) == 0) continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        return std::nullopt;
    }
    return std::nullopt;
}

std::mutex& standardMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<UserDefaults>& standardSlot() {
    static std::shared_ptr<UserDefaults> slot;
    return slot;
}
}  // namespace

UserDefaults::UserDefaults(std::string filePath) : path_(std::move(filePath)) {
    auto file = readRegularFile(path_, MAX_FILE_BYTES);
    // No file yet is the normal first run: the store starts empty, with no console line.
    if (file.failure == ReadFailure::Missing) return;
    if (file.failure == ReadFailure::IsDirectory) {
        // Nothing to lose, and no write can replace a directory.
        Console::log("The settings file " + path_ + " is a directory; settings are kept in memory only");
        return;
    }
    Decoded decoded;
    if (file.data) {
        decoded = decode(std::string(file.data->begin(), file.data->end()));
        // Taken over even when a problem is reported, since decode may have saved some keys from a
        // damaged text.
        values_ = std::move(decoded.values);
        if (!decoded.problem) return;
    } else {
        decoded.problem = file.error;
    }
    std::string line = "The settings file " + path_ + " could not be read (" + *decoded.problem + ")";
    if (auto aside = moveAside(path_)) {
        line += "; it was moved to " + *aside;
    } else {
        line += "; it could not be moved aside, and the next change replaces it";
    }
    line += values_.empty() ? "; nothing of it is used" : "; the keys it could be read for are kept";
    Console::log(line);
}

UserDefaults::Decoded UserDefaults::decode(const std::string& text) {
    Decoded decoded;
    // An empty file counts as an empty store, not as a problem, so it is not moved aside.
    if (text.empty()) return decoded;
    auto read = readJson(text);
    if (read.value && read.value->is_object()) {
        decoded.values = std::move(*read.value);
        return decoded;
    }
    // Valid JSON of another kind, such as [1,2], leaves `failure` at None and so skips the repair
    // below.
    decoded.problem = read.value ? "it is not a JSON object" : read.error;
    if (read.failure == JsonReadFailure::Malformed) {
        // One bad byte in a text value must not cost every other key.
        const std::string repaired = replaceInvalidUtf8(text);
        // If no byte was replaced, a second parse would fail the same way. With a stray FF byte in
        // the value of "a", "a" keeps U+FFFD in its place and "b" is untouched; the problem stays
        // set, so the constructor still moves the original file aside.
        if (repaired != text) {
            auto again = readJson(repaired);
            if (again.value && again.value->is_object()) {
                decoded.values = std::move(*again.value);
                decoded.problem = "it holds text that is not UTF-8";
            }
        }
    }
    return decoded;
}

std::optional<std::string> UserDefaults::encode(const nlohmann::json& values) {
    // Replacement keeps a value that is not valid UTF-8 from failing the whole store.
    std::string text = values.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The limit applies to the encoded text, the same measure the constructor uses when reading.
    if (text.size() > MAX_FILE_BYTES) return std::nullopt;
    return text;
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    // Held while the store is built, so concurrent first callers get one store and the file is
    // read once.
    std::lock_guard lock(standardMutex());
    auto& slot = standardSlot();
    if (!slot) slot = std::make_shared<UserDefaults>(appendPathComponent(configDirectory(), "standard.json"));
    return slot;
}

void UserDefaults::resetStandard() {
    std::lock_guard lock(standardMutex());
    // Empties only the slot; holders of the old pointer keep a working store.
    standardSlot().reset();
}

std::optional<nlohmann::json> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    // Returns a copy made under the lock, so the caller's value is unaffected by later changes.
    return *it;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<nlohmann::json> UserDefaults::dictionary(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

// Stores the value first, encodes the whole store to measure it, and rolls back if it is too
// large. True means the value is held in memory; a failed file write is only logged and left for
// synchronize.
bool UserDefaults::set(const std::string& key, nlohmann::json value) {
    // The file nests one level deeper than the value.
    if (nestsDeeperThan(value, MAX_JSON_NESTING - 1)) {
        Console::log("Could not save user defaults: the value under \"" + key + "\" nests deeper than " +
                     std::to_string(MAX_JSON_NESTING - 1) + " levels");
        return false;
    }
    std::lock_guard lock(mutex_);
    // An absent key gives an empty optional, distinct from a stored null, so the rollback knows
    // whether to restore or erase.
    auto previous =
        values_.find(key) != values_.end() ? std::optional(std::move(values_[key])) : std::nullopt;
    values_[key] = std::move(value);
    if (!encode(values_)) {
        if (previous) {
            values_[key] = std::move(*previous);
        } else {
            values_.erase(key);
        }
        Console::log("Could not save user defaults: the value under \"" + key +
                     "\" would make the file larger than " + std::to_string(MAX_FILE_BYTES) + " bytes");
        return false;
    }
    dirty_ = true;
    persistLocked();
    return true;
}

void UserDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    // Removing an unknown key causes no file write.
    if (values_.erase(key) == 0) return;
    dirty_ = true;
    persistLocked();
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    return !dirty_ || persistLocked();
}

// The caller must hold mutex_; it is not recursive, so locking it again here would deadlock.
bool UserDefaults::persistLocked() {
    const auto slash = path_.rfind('/');
    // For "/a/b.json" this creates "/a"; a bare file name or a file directly under the root needs
    // no directory.
    if (slash != std::string::npos && slash > 0) createDirectories(path_.substr(0, slash), 0700);
    const auto text = encode(values_).value_or("{}");
    if (auto error = writeFileAtomically(path_, Bytes(text.begin(), text.end()), 0600)) {
        Console::log("Could not save user defaults: " + *error);
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace platform::foundation
