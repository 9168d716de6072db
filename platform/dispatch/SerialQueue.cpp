/*
 * Runs tasks on one dedicated thread, which sleeps on a condition variable while its list is
 * empty. The list, the stop flag and the thread live in a state block that the queue object and
 * the thread share. A synchronous call posts a wrapper that fulfils a promise, and blocks until
 * then.
 */
#include "platform/dispatch/SerialQueue.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace platform::dispatch {

struct SerialQueue::State {
    std::string label;
    std::mutex mutex;
    std::condition_variable wakeup;
    std::deque<Task> tasks;
    bool stopping = false;
    std::thread::id threadId;
    std::thread thread;

    void loop() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                wakeup.wait(lock, [&] { return stopping || !tasks.empty(); });
                // An empty list gets past the wait only when stopping is set, so tasks still in
                // the list run before the thread ends.
                if (tasks.empty()) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            if (task) task();
        }
    }
};

SerialQueue::SerialQueue(std::string label) : state_(std::make_shared<State>()) {
    state_->label = std::move(label);
    // The thread keeps its own reference to the state, so it may outlive the queue object.
    state_->thread = std::thread([state = state_] { state->loop(); });
    state_->threadId = state_->thread.get_id();
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wakeup.notify_all();
    if (std::this_thread::get_id() == state_->threadId) {
        state_->thread.detach();
    } else if (state_->thread.joinable()) {
        state_->thread.join();
    }
}

const std::string& SerialQueue::label() const { return state_->label; }

void SerialQueue::async(Task task) {
    {
        std::lock_guard lock(state_->mutex);
        state_->tasks.push_back(std::move(task));
    }
    state_->wakeup.notify_one();
}

void SerialQueue::sync(const Task& task) {
    // Posting and waiting here would block forever, as the waiting thread is the one that must run
    // the task.
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    async([&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == state_->threadId; }

}  // namespace platform::dispatch
