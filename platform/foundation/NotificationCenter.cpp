/*
 * Keeps a mutex-guarded list of observers and, on each post, drops those whose owner is gone,
 * copies the matching ones and calls the copies after releasing the lock.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform::foundation {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Block block,
                                                          std::weak_ptr<const void> owner) {
    std::lock_guard lock(mutex_);
    // An empty weak pointer shares ownership with nothing: such an observer lives until removed.
    const std::weak_ptr<const void> none;
    // Compares ownership rather than calling expired(), which is true both for an empty pointer
    // and for an owner already destroyed.
    const bool owned = owner.owner_before(none) || none.owner_before(owner);
    entries_.push_back({next_, name, std::move(block), std::move(owner), owned});
    return next_++;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const std::string& name, nlohmann::json userInfo) {
    std::vector<Entry> targets;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [](const Entry& e) { return e.owned && e.owner.expired(); });
        for (const auto& e : entries_) {
            if (e.name == name) targets.push_back(e);
        }
    }
    // With the lock released, a block may add, remove or post without deadlock; an observer
    // removed meanwhile can still receive this post.
    const Notification note{name, std::move(userInfo)};
    for (const auto& e : targets) {
        // Holds the owner alive until its block returns.
        auto keep = e.owner.lock();
        if (e.owned && !keep) continue;
        if (e.block) e.block(note);
    }
}

}  // namespace platform::foundation
