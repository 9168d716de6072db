#include "module/controller/LivenessViewController.h"

#include "liveness/constant/SelfieContants.h"

namespace velmora {

LivenessViewController::LivenessViewController()
    : response(std::make_shared<VLMRResponse>()),
      core(std::make_shared<Core>()),
      configManager(std::make_shared<ConfigManager>()),
      vlmrConfigSet(std::make_shared<VLMRConfig>()),
      tarnLoading(std::make_shared<TarnLoading>()),
      clientConfig(std::make_shared<ClientConfig>()),
      detectionOptions{SelfieContants::POSTITIONFACEINMIDDLE,
                       SelfieContants::LOOK_LEFT,
                       SelfieContants::LOOK_RIGHT,
                       SelfieContants::LOOK_UP,
                       SelfieContants::LOOK_DOWN,
                       SelfieContants::SMILE} {}

LivenessViewController::~LivenessViewController() = default;

std::optional<platform::graphics::Image> LivenessViewController::imgAntiSpofing() const {
    std::lock_guard lock(frameMutex_);
    return imgAntiSpofing_;
}

void LivenessViewController::setImgAntiSpofing(std::optional<platform::graphics::Image> image) {
    std::lock_guard lock(frameMutex_);
    imgAntiSpofing_ = std::move(image);
}

std::optional<platform::foundation::URL> LivenessViewController::fileImg() const {
    std::lock_guard lock(frameMutex_);
    return fileImg_;
}

void LivenessViewController::setFileImg(std::optional<platform::foundation::URL> url) {
    std::lock_guard lock(frameMutex_);
    fileImg_ = std::move(url);
}

nlohmann::json LivenessViewController::checkStart() const {
    std::lock_guard lock(frameMutex_);
    return checkStart_;
}

void LivenessViewController::setCheckStart(nlohmann::json payload) {
    std::lock_guard lock(frameMutex_);
    checkStart_ = std::move(payload);
}

bool LivenessViewController::claimEnding() {
    if (ended_) return false;
    ended_ = true;
    return true;
}

void LivenessViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Seam: the screen's set-up goes here — the look, the spoken instruction, the progress ring,
    // the face detector and the front camera.
}

void LivenessViewController::btnBackAction(platform::ui::BarButtonItem&) {
    // Seam: back ends the check (dismissal and `cancel` in standalone mode, pop and
    // "notificationCancel" in validation mode), taking the ending through `claimEnding()`.
}

void LivenessViewController::videoCapture(CameraPreview&, const platform::capture::PixelBufferRef&,
                                          const platform::capture::Time&) {
    // Seam: the frame gate. No frame source is set up until the screen's set-up is built.
}

}  // namespace velmora
