#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/capture/CaptureTypes.h"
#include "platform/capture/Error.h"
#include "platform/capture/FrameSource.h"
#include "platform/capture/StillPhotoSource.h"

namespace platform::capture {

// A camera: a position, the frame source that stands behind it, an optional source of still
// photos, and a torch. The torch here lights nothing; it keeps its mode and level and follows
// the platform's rules (configuration lock, supported modes), and a host or test can script any
// of its steps to fail with an error description.
class Device {
public:
    enum class Step { lockForConfiguration, setTorchMode, setTorchModeOn };
    static constexpr float MAX_AVAILABLE_TORCH_LEVEL = 1.0f;

    static std::shared_ptr<Device> make(DevicePosition position, std::shared_ptr<FrameSource> frameSource,
                                        std::string localizedName = {});
    // The registered camera of that type, media and position (see DeviceRegistry); null when
    // there is none.
    static std::shared_ptr<Device> defaultDevice(DeviceType type, MediaType mediaType,
                                                 DevicePosition position);
    // The default camera for a media type: the back camera, else the front one.
    static std::shared_ptr<Device> defaultDevice(MediaType mediaType);

    Device(DevicePosition position, std::shared_ptr<FrameSource> frameSource, std::string localizedName);

    const std::string& uniqueID() const { return uniqueID_; }
    const std::string& localizedName() const { return localizedName_; }
    DevicePosition position() const { return position_; }
    DeviceType deviceType() const { return DeviceType::builtInWideAngleCamera; }
    bool hasMediaType(MediaType mediaType) const { return mediaType == MediaType::video; }
    const std::shared_ptr<FrameSource>& frameSource() const { return frameSource_; }
    std::shared_ptr<StillPhotoSource> stillPhotoSource() const;
    // Null: photos are the current frame, JPEG-encoded.
    void setStillPhotoSource(std::shared_ptr<StillPhotoSource> source);

    // --- configuration lock
    // Absent on success. The lock stays until `unlockForConfiguration`.
    std::optional<Error> lockForConfiguration();
    void unlockForConfiguration();
    bool isLockedForConfiguration() const;

    // --- torch
    bool hasTorch() const;
    void setHasTorch(bool hasTorch);
    bool isTorchModeSupported(TorchMode mode) const;
    TorchMode torchMode() const;
    // 0 while off; the level asked for while on.
    float torchLevel() const;
    bool isTorchActive() const;
    // Needs the configuration lock and a torch. Absent on success.
    std::optional<Error> setTorchMode(TorchMode mode);
    // Switches the torch on at `level` (above 0, at most MAX_AVAILABLE_TORCH_LEVEL). Needs the
    // configuration lock and a torch. Absent on success.
    std::optional<Error> setTorchModeOn(float level);

    // --- scripting (hosts and tests)
    // The next call of `step` fails with this description and changes nothing; calls queue up.
    void failNext(Step step, std::string localizedDescription);
    void clearScriptedFailures();

private:
    std::optional<Error> takeScriptedFailure(Step step);

    const std::string uniqueID_;
    const std::string localizedName_;
    const DevicePosition position_;
    const std::shared_ptr<FrameSource> frameSource_;

    mutable std::mutex mutex_;
    std::shared_ptr<StillPhotoSource> stillPhotoSource_;
    bool locked_ = false;
    bool hasTorch_ = false;
    TorchMode torchMode_ = TorchMode::off;
    float torchLevel_ = 0.0f;
    std::deque<std::pair<Step, std::string>> failures_;
};

}  // namespace platform::capture
