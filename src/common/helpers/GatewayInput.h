#pragma once

#include <optional>
#include <string>

namespace velmora {

// Identity fields with a JSON text of five of them. Kept by `Core` and the card screen for the
// host interface's sake; no flow of the library fills or reads one.
class GatewayInput {
public:
    std::optional<std::string> nik;
    std::optional<std::string> name;
    std::optional<std::string> birthdate;
    std::optional<std::string> birthplace;
    std::optional<std::string> address;
    std::optional<std::string> faceCaptureImage;

    // "nik", "name", "birthdate", "birthplace", "address" as compact JSON, absent ones as null,
    // every "/" escaped; the empty text when a field is not valid UTF-8.
    std::string getParam() const;
};

}  // namespace velmora
