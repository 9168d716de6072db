#pragma once

#include <functional>

namespace velmora {

// The main queue: every callback of the library, and every screen's work, runs on it. The host's
// main thread drives it, the way a mobile application's main thread drives its run loop.
//
//     velmora::VLMR::sharedInstance()->start(request, onComplete, onInterrupt, onCancel);
//     velmora::MainQueue::run();  // until a callback calls velmora::MainQueue::stop()
class MainQueue {
public:
    // Runs the queue's work on the calling thread until `stop` is called. Call it from the host's
    // main thread only.
    static void run();
    // Runs the queue's work until `done` answers true or `timeoutSeconds` pass; returns whether
    // `done` answered true. `done` is asked on the calling thread after each round of work.
    static bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
    // Ends the current `run` once the work in hand is done, or makes the next one return at once.
    // Safe from any thread, and from a callback.
    static void stop();
};

}  // namespace velmora
