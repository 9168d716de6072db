#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/capture/CaptureTypes.h"

namespace platform::capture {

// The settings of one photo capture. Each object serves one capture only: a second capture with
// the same settings fails.
class PhotoSettings {
public:
    inline static const std::string CODEC_JPEG = "jpeg";
    inline static const std::string CODEC_HEVC = "hvc1";

    // JPEG, flash off.
    static std::shared_ptr<PhotoSettings> make();
    // A codec of the output's `availablePhotoCodecTypes()`; another makes the capture fail.
    static std::shared_ptr<PhotoSettings> makeWithFormat(const std::string& codec);

    explicit PhotoSettings(std::string codec);

    std::int64_t uniqueID() const { return uniqueID_; }
    const std::string& codec() const { return codec_; }
    FlashMode flashMode() const { return flashMode_; }
    void setFlashMode(FlashMode mode) { flashMode_ = mode; }

    // For the photo output: true the first time only.
    bool claimForCapture() { return !used_.exchange(true); }

private:
    const std::int64_t uniqueID_;
    const std::string codec_;
    FlashMode flashMode_ = FlashMode::off;
    std::atomic<bool> used_{false};
};

}  // namespace platform::capture
