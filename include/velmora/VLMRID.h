#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora {

// The customer's identity data.
class VLMRID {
public:
    std::optional<std::string> nik;
    std::optional<std::string> name;
    std::optional<std::string> birthdate;
    std::optional<std::string> birthplace;
    std::optional<std::string> address;
    std::optional<std::string> faceCaptureImage;

    // The five identity texts as compact JSON (absent ones as null, every "/" escaped); the empty
    // text when a field is not valid UTF-8.
    std::string toString() const;
    // The five identity fields (null when absent) and "selfieImage": `faceCaptureImage` without its
    // line feeds, or the empty text.
    nlohmann::json getParams() const;
    // The five identity fields, null when absent.
    nlohmann::json getBasicInformation() const;
};

}  // namespace velmora
