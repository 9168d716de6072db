#include "module/controller/IdValidationViewController.h"

namespace velmora {

IdValidationViewController::IdValidationViewController()
    : tarnLoading(std::make_shared<TarnLoading>()),
      core(std::make_shared<Core>()),
      clientConfig(std::make_shared<ClientConfig>()),
      configManager(std::make_shared<ConfigManager>()),
      response(std::make_shared<VLMRResponse>()) {}

IdValidationViewController::~IdValidationViewController() = default;

bool IdValidationViewController::claimEnding() {
    if (ended_) return false;
    ended_ = true;
    return true;
}

void IdValidationViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Seam: the form's set-up goes here — the fields' delegate, the read-only selfie field, the
    // look, the identity values and the address field's keyboard handling.
}

void IdValidationViewController::btnTakePictureAction(platform::ui::Button&) {
    // Seam: opens the liveness screen with the segue "GoLiveness".
}

void IdValidationViewController::btnStartAction(platform::ui::Button&) {
    // Seam: send — dismissal, then `complete` with the stored result, taking the ending through
    // `claimEnding()`.
}

void IdValidationViewController::btnBackAction(platform::ui::BarButtonItem&) {
    // Seam: back — dismissal, then `cancel` with `CANCEL_MESSAGE`, taking the ending through
    // `claimEnding()`.
}

}  // namespace velmora
