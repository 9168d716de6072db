#include "velmora/MainQueue.h"

#include <atomic>
#include <limits>

#include "platform/dispatch/RunLoop.h"

namespace velmora {
namespace {

std::atomic<bool> stopRequested{false};

}  // namespace

void MainQueue::run() {
    platform::dispatch::RunLoop::main().runUntil([] { return stopRequested.exchange(false); },
                                                 std::numeric_limits<double>::infinity());
}

bool MainQueue::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    return platform::dispatch::RunLoop::main().runUntil(done, timeoutSeconds);
}

void MainQueue::stop() {
    stopRequested = true;
    platform::dispatch::RunLoop::main().wake();
}

}  // namespace velmora
