#include "module/controller/IdRecognizeViewController.h"

#include <mutex>

#include "platform/vision/TesseractTextRecognizer.h"

namespace velmora {

namespace {

std::mutex& factoryMutex() {
    static std::mutex mutex;
    return mutex;
}

IdRecognizeViewController::TextRecognizerFactory& factorySlot() {
    static IdRecognizeViewController::TextRecognizerFactory factory;
    return factory;
}

std::shared_ptr<platform::vision::TextRecognizer> makeTextRecognizer() {
    IdRecognizeViewController::TextRecognizerFactory factory;
    {
        std::lock_guard lock(factoryMutex());
        factory = factorySlot();
    }
    if (factory) return factory();
    return std::make_shared<platform::vision::TesseractTextRecognizer>();
}

}  // namespace

IdRecognizeViewController::IdRecognizeViewController()
    : session(platform::capture::Session::make()),
      photoOutput(platform::capture::PhotoOutput::make()),
      videoPreviewLayer(platform::capture::PreviewLayer::make()),
      tarnLoading(std::make_shared<TarnLoading>()),
      core(std::make_shared<Core>()),
      gateWayInput(std::make_shared<GatewayInput>()),
      response(std::make_shared<VLMRResponse>()),
      clientConfig(std::make_shared<ClientConfig>()),
      configManager(std::make_shared<ConfigManager>()),
      textRecognizer(makeTextRecognizer()) {}

IdRecognizeViewController::~IdRecognizeViewController() = default;

void IdRecognizeViewController::setTextRecognizerFactory(TextRecognizerFactory factory) {
    std::lock_guard lock(factoryMutex());
    factorySlot() = std::move(factory);
}

bool IdRecognizeViewController::claimEnding() {
    if (ended_) return false;
    ended_ = true;
    return true;
}

void IdRecognizeViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Seam: the screen's set-up goes here — the look (built-in or the host's), the camera access
    // check, the spinner, the corner brackets and the round shutter.
}

void IdRecognizeViewController::didReceiveMemoryWarning() { ViewController::didReceiveMemoryWarning(); }

void IdRecognizeViewController::btnBackAction(platform::ui::BarButtonItem&) {
    if (!claimEnding()) return;
    // The completion keeps the screen until it has run, so the host is answered even though
    // nothing else holds the screen once it has left the display.
    auto self = std::static_pointer_cast<IdRecognizeViewController>(shared_from_this());
    dismiss(true, [self] {
        self->response->message = self->realIdTrue ? REAL_ID_CANCEL_MESSAGE : CANCEL_MESSAGE;
        if (self->cancel) self->cancel(self->response);
    });
}

void IdRecognizeViewController::btnFlashAction(platform::ui::BarButtonItem&) {
    // Seam: the torch switch with its icons and warning alert.
}

void IdRecognizeViewController::btnTakePictureAction(platform::ui::Button&) {
    // Seam: the shutter (spinner, then a still photo through `photoOutput` with the screen as
    // delegate).
}

void IdRecognizeViewController::didFinishProcessingPhoto(platform::capture::PhotoOutput&,
                                                         const platform::capture::Photo&,
                                                         const std::optional<platform::capture::Error>&) {
    // Seam: the judgement of a delivered photo. No photo is asked for until the shutter is built.
}

}  // namespace velmora
