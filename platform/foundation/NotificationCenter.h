#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform::foundation {

struct Notification {
    std::string name;
    nlohmann::json userInfo;  // an object, or null when none was given
};

// Delivers each post synchronously, on the posting thread, to the observers of its name in the
// order they were added. An observer tied to an owner is skipped once the owner is gone.
class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    static NotificationCenter& defaultCenter();

    Token addObserver(const std::string& name, Block block, std::weak_ptr<const void> owner = {});
    void removeObserver(Token token);
    void post(const std::string& name, nlohmann::json userInfo = nullptr);

private:
    struct Entry {
        Token token;
        std::string name;
        Block block;
        std::weak_ptr<const void> owner;
        bool owned;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    Token next_ = 1;
};

}  // namespace platform::foundation
