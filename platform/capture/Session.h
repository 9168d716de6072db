#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/CaptureTypes.h"
#include "platform/capture/DeviceInput.h"
#include "platform/capture/FrameRouter.h"
#include "platform/capture/LatestFrame.h"
#include "platform/capture/Output.h"
#include "platform/capture/SessionPreset.h"

namespace platform::capture {

// A capture session: one camera input, outputs, a preset. While it runs, the camera's frame
// source delivers to the session's outputs and previews. Changes made between
// `beginConfiguration` and the matching `commitConfiguration` take effect at the commit; others
// at once. A camera that another session starts later is handed over to that session (this one
// then gets no more frames), and a session that goes away stops its camera.
class Session : public std::enable_shared_from_this<Session> {
public:
    static std::shared_ptr<Session> make();
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void beginConfiguration();
    void commitConfiguration();

    // "high" until set.
    std::string sessionPreset() const;
    bool canSetSessionPreset(const std::string& preset) const;
    // An unknown preset is ignored.
    void setSessionPreset(const std::string& preset);

    // One camera input a session; an input belongs to one session.
    bool canAddInput(const std::shared_ptr<DeviceInput>& input) const;
    // Ignored when `canAddInput` says no.
    void addInput(const std::shared_ptr<DeviceInput>& input);
    void removeInput(const std::shared_ptr<DeviceInput>& input);
    std::vector<std::shared_ptr<DeviceInput>> inputs() const;
    bool hasInput(MediaType mediaType) const;
    // The camera of the video input, if any.
    std::shared_ptr<Device> videoDevice() const;

    // One output of each kind a session; an output belongs to one session.
    bool canAddOutput(const std::shared_ptr<Output>& output) const;
    // Ignored when `canAddOutput` says no.
    void addOutput(const std::shared_ptr<Output>& output);
    void removeOutput(const std::shared_ptr<Output>& output);
    std::vector<std::shared_ptr<Output>> outputs() const;

    bool isRunning() const { return running_.load(); }
    // Returns once the camera runs (or failed to start: see `runtimeError`). Does nothing when
    // the session runs already.
    void startRunning();
    // Returns once the camera has stopped. Does nothing when the session is not running.
    void stopRunning();
    // Why the camera could not start, after a `startRunning` whose camera failed.
    std::optional<Error> runtimeError() const;

    // Previews register where they keep the latest frame (held weakly).
    void addFrameStore(const std::shared_ptr<LatestFrame>& store);
    void removeFrameStore(const LatestFrame* store);

private:
    // Brings the camera in line with the running state, the input and the preset. Called with
    // `operationMutex_` held and `mutex_` free.
    void applyLocked();
    bool configuring() const;

    // Serialises starting and stopping the camera, which may block; never taken on frame paths.
    std::recursive_mutex operationMutex_;
    mutable std::mutex mutex_;
    int configurationDepth_ = 0;
    std::string preset_ = SessionPreset::high;
    std::shared_ptr<DeviceInput> input_;
    std::vector<std::shared_ptr<Output>> outputs_;
    std::optional<Error> runtimeError_;
    std::atomic<bool> running_{false};

    const std::shared_ptr<FrameRouter> router_ = std::make_shared<FrameRouter>();
    std::shared_ptr<FrameSource> activeSource_;
    CaptureSize activeSize_;
};

}  // namespace platform::capture
