/*
 * Turns an identity record into JSON in two forms: a text with fixed key names, and objects keyed
 * by VLMRConstants. getParams builds on getBasicInformation and adds the face image, so a field
 * added there reaches both.
 */
#include "velmora/VLMRID.h"

#include <algorithm>

#include "common/helpers/IdentityJson.h"
#include "velmora/VLMRConstants.h"

namespace velmora {

std::string VLMRID::toString() const {
    return recordJsonText({{"nik", &nik}, {"name", &name}, {"birthdate", &birthdate},
                           {"birthplace", &birthplace}, {"address", &address}});
}

nlohmann::json VLMRID::getBasicInformation() const {
    return fieldsObject({{VLMRConstants::ID_NIK, &nik},
                         {VLMRConstants::ID_NAME, &name},
                         {VLMRConstants::ID_BIRTHDATE, &birthdate},
                         {VLMRConstants::ID_BIRTHPLACE, &birthplace},
                         {VLMRConstants::ID_ADDRESS, &address}});
}

nlohmann::json VLMRID::getParams() const {
    nlohmann::json params = getBasicInformation();
    // An absent image goes out as "", while absent text fields go out as null.
    std::string selfie = faceCaptureImage.value_or("");
    // Line feeds are cut out wherever they stand, so "ab\ncd" becomes "abcd"; a carriage return
    // would stay.
    selfie.erase(std::remove(selfie.begin(), selfie.end(), '\n'), selfie.end());
    params[VLMRConstants::FACE_CAPTURE_IMAGE] = selfie;
    return params;
}

}  // namespace velmora
