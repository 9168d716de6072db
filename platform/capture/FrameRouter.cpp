/*
 * Passes each camera frame to preview stores and session outputs through an immutable set of
 * routes. Changes copy the current set, edit the copy and swap it in under the mutex, so a
 * delivery in progress keeps the set it began with; an output just removed may therefore still
 * receive that frame.
 */
#include "platform/capture/FrameRouter.h"

#include <algorithm>

namespace platform::capture {

std::shared_ptr<const FrameRouter::Routes> FrameRouter::routes() const {
    std::lock_guard lock(mutex_);
    return routes_;
}

void FrameRouter::setOutputs(std::vector<std::shared_ptr<Output>> outputs) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<Routes>(*routes_);
    next->outputs = std::move(outputs);
    routes_ = std::move(next);
}

void FrameRouter::addFrameStore(const std::shared_ptr<LatestFrame>& store) {
    if (!store) return;
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<Routes>(*routes_);
    // Stores are held weakly, so entries of destroyed previews are swept out here.
    std::erase_if(next->stores, [](const std::weak_ptr<LatestFrame>& s) { return s.expired(); });
    next->stores.push_back(store);
    routes_ = std::move(next);
}

void FrameRouter::removeFrameStore(const LatestFrame* store) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<Routes>(*routes_);
    std::erase_if(next->stores, [store](const std::weak_ptr<LatestFrame>& s) {
        auto held = s.lock();
        return !held || held.get() == store;
    });
    routes_ = std::move(next);
}

void FrameRouter::frameSourceDidOutput(const SampleBuffer& sample, bool waitUntilHandled) {
    const auto current = routes();
    for (const auto& weakStore : current->stores) {
        // The locked pointer keeps the store alive during the call.
        if (auto store = weakStore.lock()) store->store(sample);
    }
    // Outputs come after the stores, so the stores already have this frame when an output handles
    // it.
    for (const auto& output : current->outputs) output->handleFrame(sample, waitUntilHandled);
}

}  // namespace platform::capture
