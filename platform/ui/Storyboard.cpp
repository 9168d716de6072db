/*
 * Maps storyboard names to scene factories and segues in one registry for the process, and builds
 * view controllers from it. A Storyboard looks its name up again on each call, so registering or
 * unregistering also affects objects that already exist. Instantiating runs the factory, checks
 * the outlets, links the controller to its storyboard, then wakes the views and last the
 * controller.
 */
#include "platform/ui/Storyboard.h"

#include <map>
#include <mutex>

namespace platform::ui {

namespace {

struct Definition {
    std::map<std::string, Storyboard::SceneFactory> scenes;
    // Keyed by source scene and identifier, so two scenes can use the same segue identifier.
    std::map<std::pair<std::string, std::string>, Storyboard::Segue> segues;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Definition> storyboards;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Works on a copy of the child list, so an awakeFromNib that adds or removes subviews can't break
// the loop.
void awakeTree(View& view) {
    // Children first, so a view wakes up with its subviews ready.
    const auto children = view.subviews();
    for (const auto& child : children) awakeTree(*child);
    view.awakeFromNib();
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

void Storyboard::registerScene(const std::string& storyboard, const std::string& identifier, SceneFactory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // The first registration creates the storyboard's entry; a repeated identifier replaces the
    // earlier factory.
    r.storyboards[storyboard].scenes[identifier] = std::move(factory);
}

void Storyboard::registerSegue(const std::string& storyboard, const std::string& sourceScene,
                               const std::string& identifier, Segue segue) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.storyboards[storyboard].segues[{sourceScene, identifier}] = std::move(segue);
}

bool Storyboard::isRegistered(const std::string& storyboard) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.storyboards.count(storyboard) != 0;
}

void Storyboard::unregister(const std::string& storyboard) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.storyboards.erase(storyboard);
}

std::shared_ptr<Storyboard> Storyboard::named(const std::string& name, const foundation::Bundle& bundle) {
    if (!isRegistered(name)) {
        foundation::Console::log("Could not find a storyboard named '" + name + "'");
        return nullptr;
    }
    return std::make_shared<Storyboard>(name, bundle);
}

std::optional<Storyboard::Segue> Storyboard::segue(const std::string& sourceScene, const std::string& identifier) const {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto sb = r.storyboards.find(name_);
    if (sb == r.storyboards.end()) return std::nullopt;
    auto it = sb->second.segues.find({sourceScene, identifier});
    if (it == sb->second.segues.end()) return std::nullopt;
    // Returned as a copy, which stays valid after the lock is released or the storyboard is
    // unregistered.
    return it->second;
}

std::shared_ptr<ViewController> Storyboard::instantiateViewController(const std::string& identifier) {
    // Copied out under the lock and called after it is released: a factory that used the registry
    // itself would otherwise block on this non-recursive mutex.
    SceneFactory factory;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        if (auto sb = r.storyboards.find(name_); sb != r.storyboards.end()) {
            if (auto it = sb->second.scenes.find(identifier); it != sb->second.scenes.end()) factory = it->second;
        }
    }
    const std::string where = "Storyboard \"" + name_ + "\": scene \"" + identifier + "\"";
    if (!factory) {
        foundation::Console::log("Storyboard \"" + name_ + "\" doesn't contain a view controller with identifier '" +
                                 identifier + "'");
        return nullptr;
    }
    auto controller = factory(*this);
    if (!controller) {
        foundation::Console::log(where + " made no view controller");
        return nullptr;
    }
    // Checked before anything wakes up, so awakeFromNib can count on the required outlets.
    if (auto missing = controller->missingOutlets(); !missing.empty()) {
        foundation::Console::log(where + " leaves outlets of " + controller->description() +
                                 " unconnected: " + joined(missing));
        return nullptr;
    }
    // Needs this object to be owned by a shared_ptr, as named() makes it.
    controller->storyboard_ = shared_from_this();
    controller->sceneIdentifier_ = identifier;
    if (controller->sceneView_) awakeTree(*controller->sceneView_);
    controller->awakeFromNib();
    return controller;
}

}  // namespace platform::ui
