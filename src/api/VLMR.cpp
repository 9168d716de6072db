#include "velmora/VLMR.h"

#include "api/ScreenLauncher.h"
#include "core/ConfigConstant.h"
#include "core/ConfigTables.h"
#include "module/Core.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/JsonText.h"
#include "velmora/VLMRConstants.h"

namespace velmora {
namespace {

// Guards the shared slot alone; the fields of an instance have their own `mutex_`.
std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

// A function-local static is built at first use, so a call made during another file's static
// initialisation still finds an instance. Callers hold `sharedMutex` while they use the returned
// reference.
std::shared_ptr<VLMR>& sharedSlot() {
    static std::shared_ptr<VLMR> slot = std::make_shared<VLMR>();
    return slot;
}

// An absent value equals no code, not even an empty one.
bool equals(const std::optional<std::string>& value, const std::string& code) { return value && *value == code; }

// Beyond this a host's UI dictionary is not a configuration; the store refuses it whole.
constexpr std::size_t MAX_UI_CONFIGURATION_BYTES = 1u << 20;

// The message for a request that lacks one of its parts; absent when all are there.
std::optional<std::string> missingPart(const std::shared_ptr<VLMRConfig>& config,
                                       const std::shared_ptr<VLMRID>& id,
                                       const std::shared_ptr<ClientConfig>& client) {
    // Only the first missing part is named: with both the configuration and the identity null, the
    // answer is "VLMRConfig is missing".
    if (!config) return "VLMRConfig is missing";
    if (!id) return "VLMRID is missing";
    if (!client) return "ClientConfig is missing";
    return std::nullopt;
}

// The name of the first identity text that is not UTF-8, or none. Any of them may end up in a
// payload or on a form, and a text that cannot be written as JSON would be lost there or make the
// host's own dump of the answer throw.
std::optional<std::string> identityTextNotUtf8(const VLMRID& id) {
    const std::pair<const char*, const std::optional<std::string>*> fields[] = {
        {"nik", &id.nik},
        {"name", &id.name},
        {"birthdate", &id.birthdate},
        {"birthplace", &id.birthplace},
        {"address", &id.address},
        {"faceCaptureImage", &id.faceCaptureImage},
    };
    for (const auto& [name, value] : fields) {
        if (*value && !platform::foundation::isValidUtf8(**value)) return std::string(name);
    }
    return std::nullopt;
}

// The message is written before the callback runs, so the host finds it in the response. Without
// an interrupt callback the message is set but nobody is called.
void answerRefusal(const VLMRResponseCallback& interrupt, const std::shared_ptr<VLMRResponse>& response,
                   const std::string& message) {
    response->message = message;
    if (interrupt) interrupt(response);
}

}  // namespace

// The records start out empty rather than null, so the accessors give usable objects before the
// first `start`.
VLMR::VLMR()
    : response_(std::make_shared<VLMRResponse>()),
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

// Callers that already hold the former instance keep it alive, and so does a dispatch it has
// queued; only later `sharedInstance` calls see the new one.
void VLMR::setSharedInstance(std::shared_ptr<VLMR> instance) {
    std::lock_guard lock(sharedMutex());
    sharedSlot() = std::move(instance);
}

// Each getter returns a copy made under the lock. A callback is therefore run after the lock is
// released, and a host may use these accessors from inside it. For the records the copy is of the
// pointer: the host and this object share one record.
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

std::shared_ptr<VLMRResponse> VLMR::response() const {
    std::lock_guard lock(mutex_);
    return response_;
}

void VLMR::start(const std::shared_ptr<VLMRRequest>& request, VLMRResponseCallback completeCallback,
                 VLMRResponseCallback interruptCallback, VLMRResponseCallback cancelCallback) {
    try {
        // This transaction's own answer: nothing of an earlier one can reach the host through it.
        const auto answer = std::make_shared<VLMRResponse>();
        // The dispatch runs later and needs the entry object alive then, so only an object owned by
        // a shared_ptr can take a request.
        auto self = weak_from_this().lock();
        std::optional<std::string> fault;
        if (!self) {
            fault = "VLMR must be made with std::make_shared";
        } else if (!request) {
            fault = "VLMRRequest is missing";
        } else {
            fault = missingPart(request->vlmrConfig, request->vlmrID, request->clientConfig);
        }
        if (fault) {
            // Nothing of a bad request is taken over, so no earlier request runs again.
            platform::dispatch::RunLoop::main().async(
                [interrupt = std::move(interruptCallback), answer, message = *fault] {
                    answerRefusal(interrupt, answer, message);
                });
            return;
        }
        std::shared_ptr<ClientConfig> client;
        {
            std::lock_guard lock(mutex_);
            vlmrConfig_ = request->vlmrConfig;
            clientConfig_ = request->clientConfig;
            vlmrID_ = request->vlmrID;
            complete_ = std::move(completeCallback);
            interupt_ = std::move(interruptCallback);
            cancel_ = std::move(cancelCallback);
            response_ = answer;
            client = clientConfig_;
        }
        if (client->clientConfig.is_object() && !client->clientConfig.empty()) {
            applyHostUiDictionary(client->clientConfig);
        }
        // The dispatch reads the fields when it runs, not a copy of them: what the host writes into
        // the request's records before the main queue runs is what it sees. Only a request that
        // finds a screen on show is answered through the interrupt callback it came with, not the
        // latest one.
        platform::dispatch::RunLoop::main().async(
            [self, answer, interrupt = interupt()] { self->dispatch(answer, interrupt); });
    } catch (const std::exception& e) {
        // Only exhausted memory gets here; the host's thread must not see it.
        platform::foundation::Console::log(std::string("The request could not be started: ") + e.what());
    }
}

// Replaces the stored UI settings with the host's, or removes those the host no longer gives. A
// dictionary refused for depth or size changes nothing in the store, and the transaction still
// goes on without it.
void VLMR::applyHostUiDictionary(const nlohmann::json& host) {
    // Checked before anything copies it: copying and writing recurse once a level.
    if (platform::foundation::nestsDeeperThan(host)) {
        platform::foundation::Console::log("The UI configuration is not stored: it nests deeper than " +
                                           std::to_string(platform::foundation::MAX_JSON_NESTING) +
                                           " levels");
        return;
    }
    // The size is that of the compact JSON text; exactly 1048576 bytes still passes. The `replace`
    // handler substitutes invalid UTF-8, where the default one would throw and end `start` before
    // its dispatch is queued.
    if (host.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size() >
        MAX_UI_CONFIGURATION_BYTES) {
        platform::foundation::Console::log("The UI configuration is not stored: it is larger than " +
                                           std::to_string(MAX_UI_CONFIGURATION_BYTES >> 20) + " MB");
        return;
    }
    const auto manager = configManager();
    const nlohmann::json config = tableIn(host, VLMRConstants::UI_CONFIG_PATH);
    const auto locale = textIn(host, VLMRConstants::LOCALE);
    // Without a UI table both stored tables go, so an earlier request's look does not carry over
    // to this one.
    if (!config.empty()) {
        manager->saveClientGeneral(tableIn(config, ConfigConstant::GENERAL));
        manager->saveClientLang(tableIn(config, ConfigConstant::LANG));
    } else {
        manager->removeClientGeneral();
        manager->removeClientLang();
    }
    // `LANG_ID` is the one locale that is stored; any other value, or none, clears the stored
    // choice.
    if (locale && *locale == ConfigConstant::LANG_ID) {
        manager->saveLang(*locale);
    } else {
        manager->removeLang();
    }
}

void VLMR::dispatch(const std::shared_ptr<VLMRResponse>& response, const VLMRResponseCallback& ownInterrupt) {
    const auto config = vlmrConfig();
    // The host may have replaced a part through the accessors since `start`.
    if (auto missing = missingPart(config, vlmrID(), clientConfig())) {
        refuse(response, *missing);
        return;
    }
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
            openScreen(response, VLMRConstants::PASSIVE_LIVENESS, ownInterrupt);
        } else {
            refuse(response, invalidLevel);
        }
    } else if (equals(product, VLMRConstants::ID_RECOGNIZE)) {
        if (levelIn({&VLMRConstants::SL_ID_RECOGNIZE_ENT, &VLMRConstants::SL_ID_RECOGNIZE_MED,
                     &VLMRConstants::SL_ID_RECOGNIZE_ADV})) {
            openScreen(response, VLMRConstants::ID_RECOGNIZE, ownInterrupt);
        } else {
            refuse(response, invalidLevel);
        }
    } else if (equals(product, VLMRConstants::ID_VALIDATION)) {
        if (equals(level, VLMRConstants::SL_ID_VALIDATION_UI)) {
            openScreen(response, VLMRConstants::ID_VALIDATION, ownInterrupt);
        } else if (equals(level, VLMRConstants::SL_ID_VALIDATION_API)) {
            validateWithoutScreen(response);
        } else {
            refuse(response, invalidLevel);
        }
    } else if (equals(product, VLMRConstants::ID_RECOGNIZE_ZOLOZ) || equals(product, VLMRConstants::REAL_ID_ZOLOZ) ||
               equals(product, VLMRConstants::FACE_CAPTURE_ZOLOZ)) {
        refuse(response, "Product under development");
    } else if (equals(product, VLMRConstants::REAL_ID)) {
        openScreen(response, VLMRConstants::REAL_ID, ownInterrupt);
    }
    // Any other product code: nothing happens.
}

void VLMR::refuse(const std::shared_ptr<VLMRResponse>& response, const std::string& message) {
    answerRefusal(interupt(), response, message);
}

// True means the refusal has been sent and the caller must stop, or the host would get a second
// answer. An absent id passes, since the payload then leaves its key out.
bool VLMR::refuseUnwritableTransaction(const std::shared_ptr<VLMRResponse>& response) {
    // The transaction id goes into every payload: one the host cannot write as JSON would make
    // its own dump of the answer throw.
    const auto& trxId = vlmrConfig()->trxId;
    if (!trxId || platform::foundation::isValidUtf8(*trxId)) return false;
    refuse(response, "trxId is not valid UTF-8");
    return true;
}

bool VLMR::refuseUnwritableIdentity(const std::shared_ptr<VLMRResponse>& response) {
    const auto field = identityTextNotUtf8(*vlmrID());
    if (!field) return false;
    refuse(response, "VLMRID." + *field + " is not valid UTF-8");
    return true;
}

void VLMR::validateWithoutScreen(const std::shared_ptr<VLMRResponse>& response) {
    if (refuseUnwritableTransaction(response) || refuseUnwritableIdentity(response)) return;
    const auto id = vlmrID();
    if (id->toString().empty()) {
        refuse(response, "VLMRID is missing");
        return;
    }
    const nlohmann::json identity = identityDictionary(*id);
    const nlohmann::json dataCore = screenDataCore(*vlmrConfig(), false);
    const std::string trxId = textIn(dataCore, VLMRConstants::TRX_ID).value_or("");
    const std::string product = textIn(dataCore, VLMRConstants::PRODUCT).value_or("");
    response->data = core()->checkGateWayeUrl(identity, trxId, "", product, "");
    if (auto callback = complete()) callback(response);
}

void VLMR::openScreen(const std::shared_ptr<VLMRResponse>& response, const std::string& product,
                      const VLMRResponseCallback& ownInterrupt) {
    // A second screen cannot be presented over the first; without this answer the request would
    // be dropped without a word. The screen on show keeps its own callbacks and goes on.
    if (screenOnShow()) {
        answerRefusal(ownInterrupt, response, "Another verification is in progress.");
        return;
    }
    if (refuseUnwritableTransaction(response)) return;
    if (product == VLMRConstants::ID_VALIDATION && refuseUnwritableIdentity(response)) return;
    ScreenRequest screen;
    screen.product = product;
    screen.config = vlmrConfig();
    screen.identity = vlmrID();
    screen.complete = complete();
    screen.cancel = cancel();
    screen.interrupt = interupt();
    launchScreen(screen);
}

// Needs no request and reads no field of this object, so it takes no lock.
std::map<std::string, std::string> VLMR::getMetaInfo() const { return Core::deviceRecord(); }

}  // namespace velmora
