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
// queue, so no callback fires before `start` returns. `start` never throws: a request it cannot run
// (no request, a part of it missing, an entry object not made with std::make_shared) is answered
// through the interrupt callback with a message that says so. One screen is on show at a time: a
// request that would open another while it is up is answered through its own interrupt callback
// with "Another verification is in progress."; a validation without a screen still runs.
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

    // The response of the latest `start`. Every `start` answers with a response of its own, so one
    // transaction's answer never carries another's message, identity data or transaction id.
    std::shared_ptr<VLMRResponse> response() const;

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
    void dispatch(const std::shared_ptr<VLMRResponse>& response, const VLMRResponseCallback& ownInterrupt);
    void refuse(const std::shared_ptr<VLMRResponse>& response, const std::string& message);
    bool refuseUnwritableTransaction(const std::shared_ptr<VLMRResponse>& response);
    bool refuseUnwritableIdentity(const std::shared_ptr<VLMRResponse>& response);
    void validateWithoutScreen(const std::shared_ptr<VLMRResponse>& response);
    void openScreen(const std::shared_ptr<VLMRResponse>& response, const std::string& product,
                    const VLMRResponseCallback& ownInterrupt);
    void applyHostUiDictionary(const nlohmann::json& host);

    // `start` writes these on the host's thread while the main queue may read them.
    mutable std::mutex mutex_;
    std::shared_ptr<VLMRResponse> response_;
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
