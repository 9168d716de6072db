#include "api/ScreenLauncher.h"

#include "common/utils/Constants.h"
#include "module/controller/IdRecognizeViewController.h"
#include "module/controller/IdValidationViewController.h"
#include "module/controller/LivenessViewController.h"
#include "module/controller/VelmoraStoryboard.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "velmora/VLMRConstants.h"

namespace velmora {
namespace {
// Only an absent value is skipped: a present but empty string is still written under its key. The
// dictionary must be a JSON object, as indexing by key throws on an array or a scalar.
void putIfPresent(nlohmann::json& dictionary, const std::string& key,
                  const std::optional<std::string>& value) {
    if (value) dictionary[key] = *value;
}
}  // namespace

// With trxId "T1", product "00" and no gateway address this gives {"trxId":"T1","product":"00"},
// even when `withGatewayUrl` is true.
nlohmann::json screenDataCore(const VLMRConfig& config, bool withGatewayUrl) {
    nlohmann::json data = nlohmann::json::object();
    putIfPresent(data, VLMRConstants::TRX_ID, config.trxId);
    putIfPresent(data, VLMRConstants::PRODUCT, config.product);
    if (withGatewayUrl) putIfPresent(data, Constants::GATEWAYURL, config.gatewayUrl);
    return data;
}

nlohmann::json identityDictionary(const VLMRID& identity) {
    // Starting from an explicit object makes a record without fields come out as {} and not as
    // null.
    nlohmann::json data = nlohmann::json::object();
    putIfPresent(data, VLMRConstants::ID_NIK, identity.nik);
    putIfPresent(data, VLMRConstants::ID_NAME, identity.name);
    putIfPresent(data, VLMRConstants::ID_BIRTHDATE, identity.birthdate);
    putIfPresent(data, VLMRConstants::ID_BIRTHPLACE, identity.birthplace);
    putIfPresent(data, VLMRConstants::ID_ADDRESS, identity.address);
    return data;
}

namespace {

// The product's screen from the storyboard, its properties set in the order the screen expects
// them; none for a product without a screen or a scene that cannot be made.
std::shared_ptr<platform::ui::ViewController> makeScreen(const ScreenRequest& request) {
    const auto storyboard = VelmoraStoryboard::storyboard();
    if (!storyboard || !request.config) return nullptr;
    const VLMRConfig& config = *request.config;

    if (request.product == VLMRConstants::PASSIVE_LIVENESS) {
        auto screen = storyboard->instantiate<LivenessViewController>(VelmoraStoryboard::LIVENESS_SCENE);
        if (!screen) return nullptr;
        screen->serviceLevel = config.serviceLevel.value_or("");
        screen->dataCore = screenDataCore(config, true);
        screen->cancel = request.cancel;
        screen->complete = request.complete;
        screen->interrupt = request.interrupt;
        screen->isTrueIdValidation = false;
        return screen;
    }
    if (request.product == VLMRConstants::ID_RECOGNIZE || request.product == VLMRConstants::REAL_ID) {
        auto screen =
            storyboard->instantiate<IdRecognizeViewController>(VelmoraStoryboard::ID_RECOGNIZE_SCENE);
        if (!screen) return nullptr;
        const bool realId = request.product == VLMRConstants::REAL_ID;
        // Real-ID mode takes any service level and keeps the screen's own empty one.
        if (!realId) screen->serviceLevel = config.serviceLevel.value_or("");
        screen->dataCore = screenDataCore(config, false);
        screen->realIdTrue = realId;
        screen->cancel = request.cancel;
        screen->complete = request.complete;
        screen->interrupt = request.interrupt;
        return screen;
    }
    if (request.product == VLMRConstants::ID_VALIDATION) {
        auto screen =
            storyboard->instantiate<IdValidationViewController>(VelmoraStoryboard::ID_VALIDATION_SCENE);
        if (!screen) return nullptr;
        screen->dataCore = screenDataCore(config, false);
        screen->DataMaster =
            request.identity ? identityDictionary(*request.identity) : nlohmann::json::object();
        screen->cancel = request.cancel;
        screen->complete = request.complete;
        return screen;
    }
    return nullptr;
}

// The navigation controller of the last screen launched. Held weakly: the screen's life is its
// presenter's affair.
std::weak_ptr<platform::ui::ViewController>& lastLaunched() {
    static std::weak_ptr<platform::ui::ViewController> launched;
    return launched;
}

}  // namespace

bool screenOnShow() {
    const auto launched = lastLaunched().lock();
    return launched && launched->presentingViewController() != nullptr;
}

void launchScreen(const ScreenRequest& request) {
    // The root controller of the application's last window presents. Without one nothing is
    // shown and nothing is reported; looking first spares making a screen nobody would see.
    const auto& windows = platform::ui::Application::shared().windows();
    if (windows.empty()) return;
    const auto root = windows.back()->rootViewController();
    if (!root) return;

    auto screen = makeScreen(request);
    if (!screen) return;
    auto navigation = platform::ui::NavigationController::withRootViewController(screen);
    navigation->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FullScreen);
    root->present(navigation, true);
    lastLaunched() = navigation;
}

}  // namespace velmora
