/*
 * Hands out scripted results first in, first out, under a mutex, and falls back to the current
 * frame once the queue is empty.
 */
#include "platform/capture/ScriptedStillPhotoSource.h"

namespace platform::capture {

void ScriptedStillPhotoSource::enqueuePhoto(std::vector<std::uint8_t> fileData) {
    std::lock_guard lock(mutex_);
    script_.push_back({std::move(fileData), std::nullopt});
}

void ScriptedStillPhotoSource::enqueueError(std::string localizedDescription,
                                            std::optional<std::vector<std::uint8_t>> fileData) {
    std::lock_guard lock(mutex_);
    script_.push_back({std::move(fileData), Error::make(Error::UNKNOWN, std::move(localizedDescription))});
}

int ScriptedStillPhotoSource::captureCount() const {
    std::lock_guard lock(mutex_);
    return captures_;
}

StillPhoto ScriptedStillPhotoSource::capture(const PixelBufferRef& currentFrame) {
    {
        std::lock_guard lock(mutex_);
        // Counts each capture, including scripted failures and those that fall back to the frame.
        ++captures_;
        if (!script_.empty()) {
            StillPhoto next = std::move(script_.front());
            script_.pop_front();
            return next;
        }
    }
    // Encoding runs with the lock released, so other threads can go on scripting meanwhile.
    return photoOfFrame(currentFrame);
}

}  // namespace platform::capture
