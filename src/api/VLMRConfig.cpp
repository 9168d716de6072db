/*
 * Gives the record's JSON text by pairing each key with the address of its field for
 * `recordJsonText`.
 */
#include "velmora/VLMRConfig.h"

#include "common/helpers/IdentityJson.h"

namespace velmora {

std::string VLMRConfig::toString() const {
    return recordJsonText({{"trxId", &trxId}, {"zoloz", &zoloz}, {"product", &product},
                           {"serviceLevel", &serviceLevel}, {"gatewayUrl", &gatewayUrl}});
}

}  // namespace velmora
