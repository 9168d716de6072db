#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/utils/CameraPreview.h"
#include "common/utils/CircularProgressBar.h"
#include "common/utils/TarnLoading.h"
#include "module/Core.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/FileSystem.h"
#include "platform/graphics/Image.h"
#include "platform/speech/SpeechSynthesizer.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlet.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/vision/FaceDetector.h"
#include "velmora/ClientConfig.h"
#include "velmora/ConfigManager.h"
#include "velmora/VLMRConfig.h"
#include "velmora/VLMRResponse.h"

namespace velmora {

// The selfie liveness screen. Made from the scene "Liveness1" of the storyboard "velmora" (or
// directly: both give the same first state) and configured by one of two openers before its view
// loads:
//   - the entry object (standalone mode, product "00"): `serviceLevel`, `dataCore` ("trxId",
//     "product", "gatewayUrl"), `cancel`, `complete`, `interrupt`, `isTrueIdValidation` = false;
//     the result goes to the host's callbacks;
//   - the validation form, in its preparation for the segue "GoLiveness" (validation mode):
//     `isTrueIdValidation` = true, `dataCore`, `DataMasterId`; the result goes back to the form by
//     notifications (the NOTIFICATION_ names below).
//
// Front-camera frames arrive on "camera.queue", where each is turned into a bitmap, handed to the
// face detector, saved and made into the result payload. The detector's reports drive a
// three-second countdown on the main queue: exactly one face starts it, no face or several faces
// reset it. At its end the last frame's brightness decides: a pass hands the result back, a failure
// shows an alert whose "Ok" starts over with a fresh camera.
//
// Each frame's record (bitmap, saved file, payload) is published whole under one lock, so the main
// queue never sees parts of two frames; the list of completed steps, which the frame gate reads on
// the camera queue, is guarded too. Everything else is main queue only. The fields the openers set
// are read on the camera queue: they must be set before the view loads.
//
// A check ends once, by a passed gate, by back, or because the device cannot keep the selfie. From
// then on the frame source is stopped, late frames and detector reports are ignored, and nothing
// calls back.
//
// The selfie file: in standalone mode every frame is saved as "selfieImage.jpg" and read back for
// the payload. In validation mode the form's result names "faceCaptureValidationImage.jpg", which
// must hold the selfie that passed: an attempt's frames are saved to a file of their own, and the
// judged frame takes the result's name only when it passes, so an abandoned attempt leaves the
// file of an earlier pass as it was. A folder that cannot take a frame ends the check at once,
// with the reason, instead of failing every frame as too dark.
class LivenessViewController : public platform::ui::ViewController, public CameraPreviewDelegate {
public:
    using FaceDetectorFactory = std::function<std::shared_ptr<platform::vision::FaceDetector>(
        const platform::vision::FaceDetectorOptions& options)>;
    using SpeechSynthesizerFactory = std::function<std::shared_ptr<platform::speech::SpeechSynthesizer>()>;

    LivenessViewController();
    ~LivenessViewController() override;

    // Where each screen's set-up takes its face detector from: the on-device detector for camera
    // frames unless a host or a test installs another maker. An empty maker restores the default.
    static void setFaceDetectorFactory(FaceDetectorFactory factory);
    // Likewise for the speech synthesizer that speaks the first instruction.
    static void setSpeechSynthesizerFactory(SpeechSynthesizerFactory factory);

    // The success ring, made at set-up.
    std::shared_ptr<CircularProgressBar> progress;

    platform::ui::Outlet<platform::ui::View> videoPreview{this, "videoPreview"};
    platform::ui::Outlet<platform::ui::Label> stepIndicator{this, "stepIndicator"};
    platform::ui::Outlet<platform::ui::Label> counterLabel{this, "counterLabel"};
    platform::ui::Outlet<platform::ui::BarButtonItem> btnBack{this, "btnBack"};

    // False: standalone mode (host callbacks); true: validation mode (notifications to the form).
    bool isTrueIdValidation = false;
    // "62000" or "62001" from the entry object; empty when the form opened the screen.
    std::string serviceLevel;
    // The form's identity dictionary in validation mode; empty in standalone mode.
    nlohmann::json DataMasterId = nlohmann::json::object();
    const std::shared_ptr<VLMRResponse> response;
    std::shared_ptr<Core> core;
    std::shared_ptr<ConfigManager> configManager;
    // "trxId" and "product" for the payload ("gatewayUrl" too from the entry object, never read).
    nlohmann::json dataCore = nlohmann::json::object();
    VLMRResponseCallback cancel;
    VLMRResponseCallback complete;
    // Standalone mode: told when the device cannot keep the selfie.
    VLMRResponseCallback interrupt;

    // Kept for the host interface; nothing reads them.
    const std::shared_ptr<VLMRConfig> vlmrConfigSet;
    std::shared_ptr<TarnLoading> tarnLoading;
    std::shared_ptr<ClientConfig> clientConfig;
    // The host's two liveness error texts, kept by the set-up in the host's look.
    std::string ANTI_SPOOF_ERROR_MESSAGE;
    std::string BRIGHTNESS_ERROR_MESSAGE;

    // --- the record of the last processed frame, each part read under the frame lock
    // The frame's bitmap.
    std::optional<platform::graphics::Image> imgAntiSpofing() const;
    // The file it was saved to in validation mode: the attempt's own file, not the result's.
    std::optional<platform::foundation::URL> fileImg() const;
    // The result payload built from it.
    nlohmann::json checkStart() const;

    // --- operations
    // Makes the success ring, places it by the phone's screen height and adds it on top.
    void progressCircular();
    // Speaks `speak` with the "en-US" voice; returns at once.
    void speakText(const std::string& speak);

    // --- the action the scene wires to `btnBack`
    void btnBackAction(platform::ui::BarButtonItem& sender);

    // --- the platform's hooks
    void viewDidLoad() override;
    // Keeps the screen in portrait (see PortraitLock).
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The frame gate, on "camera.queue".
    void videoCapture(CameraPreview& capture, const platform::capture::PixelBufferRef& didCaptureVideoFrame,
                      const platform::capture::Time& timestamp) override;

    static inline const std::string CANCEL_MESSAGE = "Liveness Process Canceled";
    static inline const std::string STORAGE_FAILED_MESSAGE = "The selfie could not be stored on this device.";
    // Where validation mode keeps the frames of an attempt that has not passed yet.
    static inline const std::string ATTEMPT_FILE_NAME = ".faceCaptureValidationAttempt.jpg";
    static inline const std::string NOTIFICATION_IMAGE_VALIDATION = "notificationImageValidation";
    static inline const std::string NOTIFICATION_VALIDATION_CHECK_START = "notificationValidationCheckStart";
    static inline const std::string NOTIFICATION_CANCEL = "notificationCancel";
    static inline const std::string BRIGHTNESS_FAILED_MESSAGE_EN =
        "Face cannot be seen clearly.\nMake sure you have enough light and try again.";
    static inline const std::string BRIGHTNESS_FAILED_MESSAGE_ID =
        "Wajah tidak dapat terlihat dengan jelas.\nPastikan Anda memiliki cukup cahaya dan coba lagi.";
    static inline const std::string STAY_STILL_EN = "Stay Still";
    static inline const std::string STAY_STILL_ID = "Tetap Diam";
    static inline const std::string ACCENT_COLOR = "#2596be";
    static inline const std::string SPEECH_LANGUAGE = "en-US";
    static constexpr std::int64_t FRAMES_PER_SECOND = 5;
    static constexpr std::int64_t COUNTDOWN_SECONDS = 3;

private:
    friend struct LivenessViewControllerTestPeer;

    // One processed frame: its bitmap, its saved file (validation mode) and its payload, always
    // published and read together.
    struct FrameRecord {
        std::optional<platform::graphics::Image> bitmap;
        std::optional<platform::foundation::URL> file;
        nlohmann::json payload = nlohmann::json::object();
    };

    std::shared_ptr<LivenessViewController> self();
    FrameRecord frameRecord() const;
    // A verification ends once: the first ending (a passed check or back) takes it, stops the
    // camera and silences the screen; any later attempt finds it taken and does nothing.
    bool claimEnding();
    void stopCapture(const std::shared_ptr<CameraPreview>& source);
    // An ending without a selfie (back, or storage that fails): standalone, the presentation is
    // dismissed and then `message` goes to `callback`; validation mode, the screen pops and the
    // form gets `message` by "notificationCancel". Once only.
    void endWithoutSelfie(const std::string& message, VLMRResponseCallback LivenessViewController::*callback);
    // In validation mode: pops the screen and posts "notificationCancel" with `message`.
    void abandonToForm(const std::string& message);
    // Camera queue: a frame could not be stored; the main queue ends the check, once.
    void reportStorageFailure();
    void interruptForStorage();
    void removeAttemptFile() const;

    void applyBuiltInLook();
    void applyHostLook(const nlohmann::json& general);
    void setUpCamera();
    void resizePreviewLayer();

    // --- countdown
    void invalidateAll();
    void setupAutoDetection();
    void setupMonitor();
    std::int64_t randomStepGenerator();
    void tick();
    void detectFace(const platform::graphics::Image& image);
    void faceDetectorDidReport(const std::optional<std::vector<platform::vision::DetectedFace>>& faces,
                               const std::optional<std::string>& error);
    void validateLiveness(const platform::vision::DetectedFace& face);
    // The text that the stored locale puts in the instruction line for `key` ("liveness_instruction"
    // or "liveness_instruction_cont"), or none when the locale leaves the line as it is.
    std::optional<std::string> instructionFor(const std::string& key, const std::string& builtIn) const;
    std::size_t completedStepCount() const;

    // --- per frame, gate and hand-back
    void predictUsingVision(const platform::capture::PixelBufferRef& pixelBuffer, std::uint64_t serial);
    void antiSpoofing(const FrameRecord& judged, double progressCounter);
    void handBackStandalone(const FrameRecord& judged);
    void handBackValidation(const FrameRecord& judged);
    void showBrightnessFailure();

    // The current front-camera frame source (named apart from the frame delegate's operation).
    std::shared_ptr<CameraPreview> videoCapture_;
    // Made at set-up from `options`; judges each processed frame.
    std::shared_ptr<platform::vision::FaceDetector> faceDetector;
    // The running countdown timer and the whole seconds left on it.
    std::shared_ptr<platform::dispatch::Timer> timer;
    std::int64_t remainingTime = 0;
    // The step the screen waits for: 1 while the countdown is armed.
    std::int64_t currentStep = 1;
    // The face detector's settings: its defaults until the set-up configures them.
    platform::vision::FaceDetectorOptions options;
    // The step list: step n is entry n - 1. Only its length and first entry are used.
    const std::vector<std::string> detectionOptions;

    mutable std::mutex frameMutex_;
    FrameRecord frame_;
    // The number of the frame whose record is published; an older frame finishing late (one from
    // a frame source being replaced) does not overwrite a newer record.
    std::uint64_t publishedFrame_ = 0;
    std::atomic<std::uint64_t> frameSerial_{0};

    // Step numbers done; written on the main queue, read by the frame gate on the camera queue.
    mutable std::mutex stepsMutex_;
    std::vector<std::int64_t> completedSteps;

    bool spoken_ = false;
    std::atomic<bool> ended_{false};
    std::atomic<bool> storageFailed_{false};
};

}  // namespace velmora
