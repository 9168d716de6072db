#pragma once

#include <memory>
#include <string>

#include "platform/dispatch/Task.h"

namespace platform::dispatch {

// A serial queue backed by one thread of its own. Tasks run one after the other in the order they
// were posted. The thread ends when the queue is destroyed, after the tasks already posted; if the
// last owner lets go from inside one of the queue's own tasks, the thread finishes on its own
// instead of being joined from itself.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const;
    void async(Task task);
    // Runs `task` on the queue and waits for it; runs it in place when called from the queue.
    void sync(const Task& task);
    bool isCurrent() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform::dispatch
