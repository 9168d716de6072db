#include "api/ScreenLauncher.h"

#include "common/utils/Constants.h"
#include "velmora/VLMRConstants.h"

namespace velmora {
namespace {
void putIfPresent(nlohmann::json& dictionary, const std::string& key, const std::optional<std::string>& value) {
    if (value) dictionary[key] = *value;
}
}  // namespace

nlohmann::json screenDataCore(const VLMRConfig& config, bool withGatewayUrl) {
    nlohmann::json data = nlohmann::json::object();
    putIfPresent(data, VLMRConstants::TRX_ID, config.trxId);
    putIfPresent(data, VLMRConstants::PRODUCT, config.product);
    if (withGatewayUrl) putIfPresent(data, Constants::GATEWAYURL, config.gatewayUrl);
    return data;
}

nlohmann::json identityDictionary(const VLMRID& identity) {
    nlohmann::json data = nlohmann::json::object();
    putIfPresent(data, VLMRConstants::ID_NIK, identity.nik);
    putIfPresent(data, VLMRConstants::ID_NAME, identity.name);
    putIfPresent(data, VLMRConstants::ID_BIRTHDATE, identity.birthdate);
    putIfPresent(data, VLMRConstants::ID_BIRTHPLACE, identity.birthplace);
    putIfPresent(data, VLMRConstants::ID_ADDRESS, identity.address);
    return data;
}

// The screens are not part of this build yet: nothing is presented.
void launchScreen(const ScreenRequest&) {}

}  // namespace velmora
