#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/FileSystem.h"

namespace platform::foundation {
namespace {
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
    auto data = readFile(path_);
    if (!data) return;
    auto parsed = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    if (parsed.is_object()) values_ = std::move(parsed);
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    std::lock_guard lock(standardMutex());
    auto& slot = standardSlot();
    if (!slot) slot = std::make_shared<UserDefaults>(appendPathComponent(configDirectory(), "standard.json"));
    return slot;
}

void UserDefaults::resetStandard() {
    std::lock_guard lock(standardMutex());
    standardSlot().reset();
}

std::optional<nlohmann::json> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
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

void UserDefaults::set(const std::string& key, nlohmann::json value) {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
    dirty_ = true;
    persistLocked();
}

void UserDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key) == 0) return;
    dirty_ = true;
    persistLocked();
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    return !dirty_ || persistLocked();
}

bool UserDefaults::persistLocked() {
    const auto slash = path_.rfind('/');
    if (slash != std::string::npos && slash > 0) createDirectories(path_.substr(0, slash), 0700);
    // Replacement keeps a value that is not valid UTF-8 from failing the whole store.
    const std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (auto error = writeFileAtomically(path_, Bytes(text.begin(), text.end()), 0600)) {
        Console::log("Could not save user defaults: " + *error);
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace platform::foundation
