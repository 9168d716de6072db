/*
 * Pins down a Base64 encoder and a strict decoder by exact text and by round trips. Known pairs
 * are checked in both directions, then long inputs at each padding length, then malformed text
 * that must yield no result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/Base64.h"

namespace {

using namespace platform::graphics;

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Base64Test, Rfc4648TestVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(bytes(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), bytes(plain)) << encoded;
    }
}

TEST(Base64Test, StandardAlphabetNoLineBreaksAndEveryByteValue) {
    // These 24 bits split into the sextets 62, 63, 62, 63, the two symbols in which the URL-safe
    // alphabet differs.
    EXPECT_EQ(base64Encode(std::vector<std::uint8_t>{0xFB, 0xFF, 0xBF}), "+/+/");
    std::vector<std::uint8_t> all;
    for (int round = 0; round < 40; ++round) {
        for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
    }
    // 10240, 10239 and 10238 bytes leave remainders 1, 0 and 2 modulo 3, so the endings are two
    // pads, none and one.
    for (std::size_t size : {all.size(), all.size() - 1, all.size() - 2}) {
        const std::vector<std::uint8_t> data(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(size));
        const std::string text = base64Encode(data.data(), data.size());
        EXPECT_EQ(text.size(), (size + 2) / 3 * 4);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(base64Decode(text), data);
    }
}

TEST(Base64Test, DecodeRefusesBadText) {
    // Padding must be present, minimal and last, and whitespace is not skipped. The explicit
    // length 4 keeps the embedded NUL from ending the last string early.
    const std::string refused[] = {
        "Zg",     "Zg=",          "Zm9vY",         "Zg=a",
        "Z===",   "====",         "=Zg=",          "Zg==Zg==",
        "Zm9v\n", "Zm9v\r\nYg==", " Zm9v",         "Zm 9",
        "Zm-_",   "Zm9v*A==",     "Zm9v\xC3\xA9=", std::string("Zm\0v", 4),
    };
    for (const auto& text : refused) EXPECT_FALSE(base64Decode(text)) << text;
}

}  // namespace
