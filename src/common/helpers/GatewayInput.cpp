/*
 * Writes five identity fields as JSON text through recordJsonText; the face image is left out of
 * it.
 */
#include "common/helpers/GatewayInput.h"

#include "common/helpers/IdentityJson.h"

namespace velmora {

std::string GatewayInput::getParam() const {
    return recordJsonText({{"nik", &nik}, {"name", &name}, {"birthdate", &birthdate},
                           {"birthplace", &birthplace}, {"address", &address}});
}

}  // namespace velmora
