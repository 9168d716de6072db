#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "velmora/VLMRConfig.h"
#include "velmora/VLMRID.h"
#include "velmora/VLMRResponse.h"

namespace velmora {

// What the dispatch hands to the screen it opens.
struct ScreenRequest {
    std::string product;  // "00", "01", "02" (at "62020") or "06"
    std::shared_ptr<VLMRConfig> config;
    std::shared_ptr<VLMRID> identity;
    VLMRResponseCallback complete;
    VLMRResponseCallback cancel;
    // The card and liveness screens': when the device cannot keep the photo or the selfie.
    VLMRResponseCallback interrupt;
};

// The screen data: "trxId", "product" and, for the liveness screen, "gatewayUrl"; a key whose value
// the request lacks is left out.
nlohmann::json screenDataCore(const VLMRConfig& config, bool withGatewayUrl);
// "nik", "name", "birthdate", "birthplace", "address" of the identity record; absent ones left out.
nlohmann::json identityDictionary(const VLMRID& identity);

// Opens the product's screen on the last window of the application; runs on the main queue.
void launchScreen(const ScreenRequest& request);

// Whether the last screen `launchScreen` opened is still presented: from its presentation until
// its dismissal has ended. Main queue only.
bool screenOnShow();

}  // namespace velmora
