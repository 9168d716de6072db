/*
 * Builds JSON from key and pointer pairs; the pointers are read during the call and not kept.
 */
#include "common/helpers/IdentityJson.h"

#include "platform/foundation/JsonText.h"

namespace velmora {

nlohmann::json fieldsObject(const OptionalTextFields& fields) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : fields) {
        // The pointer itself must not be null. A present but empty text stays "", distinct from
        // null.
        object[key] = *value ? nlohmann::json(**value) : nlohmann::json(nullptr);
    }
    return object;
}

std::string recordJsonText(const OptionalTextFields& fields) {
    using platform::foundation::JsonStyle;
    return platform::foundation::writeJson(fieldsObject(fields), JsonStyle::CompactEscapedSlashes).value_or("");
}

}  // namespace velmora
