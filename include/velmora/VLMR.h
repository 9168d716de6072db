#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "velmora/ClientConfig.h"
#include "velmora/ConfigManager.h"
#include "velmora/VLMRConfig.h"
#include "velmora/VLMRID.h"
#include "velmora/VLMRRequest.h"
#include "velmora/VLMRResponse.h"

namespace velmora {

class Core;

// The entry object: the host starts every verification here.
//
//     auto request = std::make_shared<velmora::VLMRRequest>();
//     request->vlmrConfig->product = "01";
//     request->vlmrConfig->serviceLevel = "62011";
//     velmora::VLMR::sharedInstance()->start(request, onComplete, onInterrupt, onCancel);
//
// `start` does the configuration work on the caller's thread and returns; the rest runs on the main
// queue, so no callback fires before `start` returns.
class VLMR : public std::enable_shared_from_this<VLMR> {
public:
    VLMR();
    ~VLMR();

    // The process's entry object, made at the first call. A host may put another in its place.
    static std::shared_ptr<VLMR> sharedInstance();
    static void setSharedInstance(std::shared_ptr<VLMR> instance);

    void start(const std::shared_ptr<VLMRRequest>& request, VLMRResponseCallback completeCallback,
               VLMRResponseCallback interruptCallback, VLMRResponseCallback cancelCallback);
    // The device record: "deviceType", "deviceId", "appName", "appVersion", "osVersion",
    // "deviceModel".
    std::map<std::string, std::string> getMetaInfo() const;

    // Handed to every interrupt callback and to the complete callback of the validation without a
    // screen; never reset.
    const std::shared_ptr<VLMRResponse> response;

    VLMRResponseCallback complete() const;
    void setComplete(VLMRResponseCallback callback);
    VLMRResponseCallback interupt() const;
    void setInterupt(VLMRResponseCallback callback);
    VLMRResponseCallback cancel() const;
    void setCancel(VLMRResponseCallback callback);
    std::shared_ptr<Core> core() const;
    void setCore(std::shared_ptr<Core> core);
    std::shared_ptr<ConfigManager> configManager() const;
    void setConfigManager(std::shared_ptr<ConfigManager> configManager);
    std::shared_ptr<VLMRConfig> vlmrConfig() const;
    void setVlmrConfig(std::shared_ptr<VLMRConfig> config);
    std::shared_ptr<VLMRID> vlmrID() const;
    void setVlmrID(std::shared_ptr<VLMRID> id);
    std::shared_ptr<ClientConfig> clientConfig() const;
    void setClientConfig(std::shared_ptr<ClientConfig> config);

private:
    void dispatch();
    void refuse(const std::string& message);
    void validateWithoutScreen();
    void openScreen(const std::string& product);
    void applyHostUiDictionary(const nlohmann::json& host);

    // `start` writes these on the host's thread while the main queue may read them.
    mutable std::mutex mutex_;
    VLMRResponseCallback complete_;
    VLMRResponseCallback interupt_;
    VLMRResponseCallback cancel_;
    std::shared_ptr<Core> core_;
    std::shared_ptr<ConfigManager> configManager_;
    std::shared_ptr<VLMRConfig> vlmrConfig_;
    std::shared_ptr<VLMRID> vlmrID_;
    std::shared_ptr<ClientConfig> clientConfig_;
};

}  // namespace velmora
