#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::graphics {

// Standard alphabet (RFC 4648, "+" and "/"), "=" padding, no line breaks.
std::string base64Encode(const std::uint8_t* data, std::size_t size);
std::string base64Encode(const std::vector<std::uint8_t>& data);
// Absent for text outside the alphabet or with wrong padding.
std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text);

}  // namespace platform::graphics
