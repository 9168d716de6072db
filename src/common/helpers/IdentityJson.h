#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora {

using OptionalTextFields = std::vector<std::pair<std::string, const std::optional<std::string>*>>;

// A JSON object of the given fields, an absent field as null.
nlohmann::json fieldsObject(const OptionalTextFields& fields);
// The records' JSON text: compact, absent fields as null, every "/" escaped; the empty text when a
// value is not valid UTF-8.
std::string recordJsonText(const OptionalTextFields& fields);

}  // namespace velmora
