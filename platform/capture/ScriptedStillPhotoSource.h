#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "platform/capture/StillPhotoSource.h"

namespace platform::capture {

// Photos a test scripts: each capture takes the next scripted result; with none scripted, the
// photo is the current frame as the platform would take it.
class ScriptedStillPhotoSource final : public StillPhotoSource {
public:
    void enqueuePhoto(std::vector<std::uint8_t> fileData);
    // A capture that fails with this description, with or without data.
    void enqueueError(std::string localizedDescription,
                      std::optional<std::vector<std::uint8_t>> fileData = std::nullopt);
    int captureCount() const;

    StillPhoto capture(const PixelBufferRef& currentFrame) override;

private:
    mutable std::mutex mutex_;
    std::deque<StillPhoto> script_;
    int captures_ = 0;
};

}  // namespace platform::capture
