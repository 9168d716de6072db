/*
 * Converts bytes to Base64 text and back, three bytes to four characters at a time, through a
 * 24-bit word. The decoder's lookup table is derived from the encoder's alphabet at compile time,
 * so the two cannot disagree.
 */
#include "platform/graphics/Base64.h"

#include <array>

namespace platform::graphics {
namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeReverse() {
    std::array<std::int8_t, 256> table{};
    // -1 marks characters outside the alphabet, "=" among them.
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr auto kReverse = makeReverse();
}  // namespace

std::string base64Encode(const std::uint8_t* data, std::size_t size) {
    // Rounds up to whole groups, so 4 bytes give 8 characters. Filling with "=" means the tail
    // only overwrites what it needs and the padding is already in place.
    std::string out((size + 2) / 3 * 4, '=');
    char* dst = out.data();
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) | data[i + 2];
        *dst++ = kAlphabet[v >> 18];
        *dst++ = kAlphabet[(v >> 12) & 63];
        *dst++ = kAlphabet[(v >> 6) & 63];
        *dst++ = kAlphabet[v & 63];
    }
    // One leftover byte yields two characters, two yield three: 0x4D alone gives the indices 19
    // and 16, hence "TQ==".
    if (const std::size_t rest = size - i; rest > 0) {
        std::uint32_t v = std::uint32_t(data[i]) << 16;
        if (rest == 2) v |= std::uint32_t(data[i + 1]) << 8;
        *dst++ = kAlphabet[v >> 18];
        *dst++ = kAlphabet[(v >> 12) & 63];
        if (rest == 2) *dst++ = kAlphabet[(v >> 6) & 63];
    }
    return out;
}

std::string base64Encode(const std::vector<std::uint8_t>& data) { return base64Encode(data.data(), data.size()); }

std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text) {
    // Empty text passes and decodes to an empty vector.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            // Padding counts only in the last two places of the final group. Elsewhere "=" fails
            // the table lookup, and a character after padding, as in "TQ=A", is refused.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad > 0 || kReverse[c] < 0) {
                return std::nullopt;
            } else {
                v[k] = kReverse[c];
            }
        }
        const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        // Each "=" drops one byte: "TQ==" gives one, "TWE=" two.
        if (pad < 2) out.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    }
    return out;
}

}  // namespace platform::graphics
