#include "velmora/VLMR.h"

#include "api/ScreenLauncher.h"
#include "core/ConfigConstant.h"
#include "core/ConfigTables.h"
#include "module/Core.h"
#include "platform/dispatch/RunLoop.h"
#include "velmora/VLMRConstants.h"

namespace velmora {
namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<VLMR>& sharedSlot() {
    static std::shared_ptr<VLMR> slot = std::make_shared<VLMR>();
    return slot;
}

bool equals(const std::optional<std::string>& value, const std::string& code) { return value && *value == code; }

}  // namespace

VLMR::VLMR()
    : response(std::make_shared<VLMRResponse>()),
      core_(std::make_shared<Core>()),
      configManager_(std::make_shared<ConfigManager>()),
      vlmrConfig_(std::make_shared<VLMRConfig>()),
      vlmrID_(std::make_shared<VLMRID>()),
      clientConfig_(std::make_shared<ClientConfig>()) {}

VLMR::~VLMR() = default;

std::shared_ptr<VLMR> VLMR::sharedInstance() {
    std::lock_guard lock(sharedMutex());
    return sharedSlot();
}

void VLMR::setSharedInstance(std::shared_ptr<VLMR> instance) {
    std::lock_guard lock(sharedMutex());
    sharedSlot() = std::move(instance);
}

#define VLMR_ACCESSORS(Type, getter, setter, field) \
    Type VLMR::getter() const {                     \
        std::lock_guard lock(mutex_);               \
        return field;                               \
    }                                               \
    void VLMR::setter(Type value) {                 \
        std::lock_guard lock(mutex_);               \
        field = std::move(value);                   \
    }

VLMR_ACCESSORS(VLMRResponseCallback, complete, setComplete, complete_)
VLMR_ACCESSORS(VLMRResponseCallback, interupt, setInterupt, interupt_)
VLMR_ACCESSORS(VLMRResponseCallback, cancel, setCancel, cancel_)
VLMR_ACCESSORS(std::shared_ptr<Core>, core, setCore, core_)
VLMR_ACCESSORS(std::shared_ptr<ConfigManager>, configManager, setConfigManager, configManager_)
VLMR_ACCESSORS(std::shared_ptr<VLMRConfig>, vlmrConfig, setVlmrConfig, vlmrConfig_)
VLMR_ACCESSORS(std::shared_ptr<VLMRID>, vlmrID, setVlmrID, vlmrID_)
VLMR_ACCESSORS(std::shared_ptr<ClientConfig>, clientConfig, setClientConfig, clientConfig_)

#undef VLMR_ACCESSORS

void VLMR::start(const std::shared_ptr<VLMRRequest>& request, VLMRResponseCallback completeCallback,
                 VLMRResponseCallback interruptCallback, VLMRResponseCallback cancelCallback) {
    std::shared_ptr<ClientConfig> client;
    {
        std::lock_guard lock(mutex_);
        if (request) {
            vlmrConfig_ = request->vlmrConfig;
            clientConfig_ = request->clientConfig;
            vlmrID_ = request->vlmrID;
        }
        complete_ = std::move(completeCallback);
        interupt_ = std::move(interruptCallback);
        cancel_ = std::move(cancelCallback);
        client = clientConfig_;
    }
    if (client && client->clientConfig.is_object() && !client->clientConfig.empty()) {
        applyHostUiDictionary(client->clientConfig);
    }
    // The dispatch reads the fields when it runs, not a copy of them: what the host writes into the
    // request's records before the main queue runs is what it sees.
    platform::dispatch::RunLoop::main().async([self = shared_from_this()] { self->dispatch(); });
}

void VLMR::applyHostUiDictionary(const nlohmann::json& host) {
    const auto manager = configManager();
    const nlohmann::json config = tableIn(host, VLMRConstants::UI_CONFIG_PATH);
    const auto locale = textIn(host, VLMRConstants::LOCALE);
    if (!config.empty()) {
        manager->saveClientGeneral(tableIn(config, ConfigConstant::GENERAL));
        manager->saveClientLang(tableIn(config, ConfigConstant::LANG));
    } else {
        manager->removeClientGeneral();
        manager->removeClientLang();
    }
    if (locale && *locale == ConfigConstant::LANG_ID) {
        manager->saveLang(*locale);
    } else {
        manager->removeLang();
    }
}

void VLMR::dispatch() {
    const auto config = vlmrConfig();
    const auto& product = config->product;
    const auto& level = config->serviceLevel;
    auto levelIn = [&](std::initializer_list<const std::string*> levels) {
        for (const auto* code : levels) {
            if (equals(level, *code)) return true;
        }
        return false;
    };
    const std::string invalidLevel = "Service level is not valid";

    if (equals(product, VLMRConstants::PASSIVE_LIVENESS)) {
        if (levelIn({&VLMRConstants::SL_PASSIVE_LIVENESS_MED, &VLMRConstants::SL_PASSIVE_LIVENESS_ADV})) {
            openScreen(VLMRConstants::PASSIVE_LIVENESS);
        } else {
            refuse(invalidLevel);
        }
    } else if (equals(product, VLMRConstants::ID_RECOGNIZE)) {
        if (levelIn({&VLMRConstants::SL_ID_RECOGNIZE_ENT, &VLMRConstants::SL_ID_RECOGNIZE_MED,
                     &VLMRConstants::SL_ID_RECOGNIZE_ADV})) {
            openScreen(VLMRConstants::ID_RECOGNIZE);
        } else {
            refuse(invalidLevel);
        }
    } else if (equals(product, VLMRConstants::ID_VALIDATION)) {
        if (equals(level, VLMRConstants::SL_ID_VALIDATION_UI)) {
            openScreen(VLMRConstants::ID_VALIDATION);
        } else if (equals(level, VLMRConstants::SL_ID_VALIDATION_API)) {
            validateWithoutScreen();
        } else {
            refuse(invalidLevel);
        }
    } else if (equals(product, VLMRConstants::ID_RECOGNIZE_ZOLOZ) || equals(product, VLMRConstants::REAL_ID_ZOLOZ) ||
               equals(product, VLMRConstants::FACE_CAPTURE_ZOLOZ)) {
        refuse("Product under development");
    } else if (equals(product, VLMRConstants::REAL_ID)) {
        openScreen(VLMRConstants::REAL_ID);
    }
    // Any other product code: nothing happens.
}

void VLMR::refuse(const std::string& message) {
    response->message = message;
    if (auto callback = interupt()) callback(response);
}

void VLMR::validateWithoutScreen() {
    const auto id = vlmrID();
    if (id->toString().empty()) {
        refuse("VLMRID is missing");
        return;
    }
    const nlohmann::json identity = identityDictionary(*id);
    const nlohmann::json dataCore = screenDataCore(*vlmrConfig(), false);
    const std::string trxId = textIn(dataCore, VLMRConstants::TRX_ID).value_or("");
    const std::string product = textIn(dataCore, VLMRConstants::PRODUCT).value_or("");
    response->data = core()->checkGateWayeUrl(identity, trxId, "", product, "");
    if (auto callback = complete()) callback(response);
}

void VLMR::openScreen(const std::string& product) {
    ScreenRequest screen;
    screen.product = product;
    screen.config = vlmrConfig();
    screen.identity = vlmrID();
    screen.complete = complete();
    screen.cancel = cancel();
    launchScreen(screen);
}

std::map<std::string, std::string> VLMR::getMetaInfo() const { return Core::deviceRecord(); }

}  // namespace velmora
