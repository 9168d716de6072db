#pragma once

#include <cstdint>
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
//     "product", "gatewayUrl"), `cancel`, `complete`, `isTrueIdValidation` = false; the result
//     goes to the host's callbacks;
//   - the validation form, in its preparation for the segue "GoLiveness" (validation mode):
//     `isTrueIdValidation` = true, `dataCore`, `DataMasterId`; the result goes back to the form by
//     notifications.
//
// The per-frame fields (`imgAntiSpofing`, `fileImg`, `checkStart`) are written on "camera.queue"
// and read on the main queue, and `completedSteps` the other way round; they are reached only
// through accessors that take the screen's frame lock, so a reader always sees one frame's whole
// value. Everything else is main queue only.
class LivenessViewController : public platform::ui::ViewController, public CameraPreviewDelegate {
public:
    LivenessViewController();
    ~LivenessViewController() override;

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

    // Kept for the host interface; nothing reads them.
    const std::shared_ptr<VLMRConfig> vlmrConfigSet;
    std::shared_ptr<TarnLoading> tarnLoading;
    std::shared_ptr<ClientConfig> clientConfig;
    // The host's two liveness error texts, kept by the set-up in the host's look.
    std::string ANTI_SPOOF_ERROR_MESSAGE;
    std::string BRIGHTNESS_ERROR_MESSAGE;

    // --- per-frame state, guarded by the frame lock
    // The bitmap of the last processed frame.
    std::optional<platform::graphics::Image> imgAntiSpofing() const;
    void setImgAntiSpofing(std::optional<platform::graphics::Image> image);
    // The saved selfie file of the last processed frame (validation mode only).
    std::optional<platform::foundation::URL> fileImg() const;
    void setFileImg(std::optional<platform::foundation::URL> url);
    // The result payload of the last processed frame.
    nlohmann::json checkStart() const;
    void setCheckStart(nlohmann::json payload);

    // --- the action the scene wires to `btnBack`
    void btnBackAction(platform::ui::BarButtonItem& sender);

    // --- the platform's hooks
    void viewDidLoad() override;
    void videoCapture(CameraPreview& capture, const platform::capture::PixelBufferRef& didCaptureVideoFrame,
                      const platform::capture::Time& timestamp) override;

    static inline const std::string CANCEL_MESSAGE = "Liveness Process Canceled";

private:
    friend struct LivenessViewControllerTestPeer;

    // A verification ends once: the first ending (a passed check or back) takes it, and any later
    // attempt finds it taken and does nothing.
    bool claimEnding();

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
    std::optional<platform::graphics::Image> imgAntiSpofing_;
    std::optional<platform::foundation::URL> fileImg_;
    nlohmann::json checkStart_ = nlohmann::json::object();
    // Step numbers done; written on the main queue, read by the frame gate on the camera queue.
    std::vector<std::int64_t> completedSteps;

    bool ended_ = false;
};

}  // namespace velmora
