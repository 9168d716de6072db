/*
 * Covers what Core does with data on its way to the gateway: building the payload for a product
 * code, keeping pictures in the documents directory and turning a picture into Base64 text. The
 * params member of a payload is itself JSON written as text, so the tests parse it a second time
 * through params(). Pictures are stored as PNG and loaded back by name, while getBase64String()
 * encodes them as JPEG. The sandbox supplies the directory and the console lines that are
 * inspected.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "module/Core.h"
#include "platform/foundation/FileSystem.h"
#include "platform/graphics/Base64.h"
#include "platform/graphics/ImageCodec.h"
#include "support/Sandbox.h"

namespace velmora {
namespace {

using nlohmann::json;
using platform::graphics::Image;

class CoreTest : public testing::Sandbox {
protected:
    // at() throws when the member is absent and get() when it is not text, so a payload of the
    // wrong shape fails the test here.
    json params(const json& payload) { return json::parse(payload.at("params").get<std::string>()); }
    Core core;
};

// One call of checkGateWayeUrl() and the object its params text must parse to.
struct PayloadCase {
    const char* name;
    json dataId;
    std::string base64, config, img;
    json expected;
};

TEST_F(CoreTest, PayloadParametersByProduct) {
    const json identity = {{"nik", "3171"}, {"name", "Ani"}, {"birthdate", "1990-01-01"},
                           {"birthplace", "Bandung"}, {"address", "Jl. A"}};
    // The code decides which arguments count: 00 and 01 use the Base64 text, 02 the identity data
    // and the selfie name, 06 the file URL. For 02 an empty name gives an empty selfieImage, even
    // with Base64 text passed in, while a single blank already counts as a name and gives
    // selfiePath. Identity values that are missing or not text turn into empty text, so the number
    // 3171 becomes "". Codes are compared whole, so " 01" matches nothing.
    const std::vector<PayloadCase> cases = {
        {"00 takes only the Base64", identity, "QUJD+/=", "00", "x.jpg", {{"selfieImage", "QUJD+/="}}},
        {"01 with empty Base64", identity, "", "01", "x.jpg", {{"idImage", ""}}},
        {"02 without a selfie file", json::object(), "ignored", "02", "",
         {{"nik", ""}, {"name", ""}, {"birthdate", ""}, {"birthplace", ""}, {"address", ""}, {"selfieImage", ""}}},
        {"02 with a selfie file", identity, "", "02", "faceCaptureValidationImage.jpg",
         {{"nik", "3171"}, {"name", "Ani"}, {"birthdate", "1990-01-01"}, {"birthplace", "Bandung"},
          {"address", "Jl. A"}, {"selfiePath", "faceCaptureValidationImage.jpg"}}},
        {"02 with a blank selfie name", json::object(), "", "02", " ",
         {{"nik", ""}, {"name", ""}, {"birthdate", ""}, {"birthplace", ""}, {"address", ""}, {"selfiePath", " "}}},
        {"02 with values that are not text", {{"nik", 3171}, {"name", nullptr}}, "", "02", "",
         {{"nik", ""}, {"name", ""}, {"birthdate", ""}, {"birthplace", ""}, {"address", ""}, {"selfieImage", ""}}},
        {"06 with a file URL", identity, "b64", "06", "file:///data/Documents/idImage.jpg",
         {{"idImagePath", "file:///data/Documents/idImage.jpg"}}},
        {"06 without one", identity, "b64", "06", "", json::object()},
        {"unknown code", identity, "b64", "03", "x", json::object()},
        {"one character", identity, "b64", "0", "x", json::object()},
        {"empty code", identity, "b64", "", "x", json::object()},
        {"leading blank", identity, "b64", " 01", "x", json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json payload = core.checkGateWayeUrl(c.dataId, "trx-9", c.base64, c.config, c.img);
        // A code that matches nothing still yields both members, with params as an empty object.
        EXPECT_EQ(payload.size(), 2u);
        EXPECT_EQ(payload["trxId"], "trx-9");
        EXPECT_EQ(params(payload), c.expected);
    }
}

TEST_F(CoreTest, ParamsTextIsCompactWithPlainSlashesAndStandardEscapes) {
    const json payload = core.checkGateWayeUrl(json::object(), "", "", "06", "file:///a b/idImage.jpg");
    EXPECT_EQ(payload["trxId"], "");
    // The text is compared as it stands, since parsing it first would hide escaped slashes and
    // added blanks.
    EXPECT_EQ(payload["params"], R"({"idImagePath":"file:///a b/idImage.jpg"})");
    EXPECT_EQ(core.checkGateWayeUrl(json::object(), "t", "", "99", "")["params"], "{}");

    // A backslash before a slash must survive: the text is never rewritten after writing.
    const json tricky = {{"address", "a\\/b \"q\"\nline"}};
    const std::string text = core.checkGateWayeUrl(tricky, "t", "", "02", "")["params"];
    EXPECT_EQ(json::parse(text)["address"], "a\\/b \"q\"\nline");
    // The first blank in the text must be the one inside the address: the search finds the b in
    // front of it, and the blank stands one place further on.
    EXPECT_EQ(text.find(' '), text.find("b \\\"q")  + 1) << "no whitespace between tokens: " << text;
}

TEST_F(CoreTest, ImageIsSavedAsPngReadBackAndEncodedAsBase64Jpeg) {
    std::vector<std::uint8_t> rgba(32 * 24 * 4);
    // Every fourth byte is alpha and stays at 255. The others are i * 7 cut to eight bits, so i =
    // 40 gives 280 - 256 = 24.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : i * 7);
    const Image image(32, 24, rgba);

    auto url = core.saveImageToDocumentsDirectory(image, "idImage.jpg");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), documentsDir() + "/idImage.jpg");
    EXPECT_EQ(url->absoluteString(), "file://" + documentsDir() + "/idImage.jpg");
    auto bytes = platform::foundation::readFile(url->path());
    ASSERT_TRUE(bytes && bytes->size() > 8);
    // A PNG file starts with the byte 0x89 followed by the letters PNG, which puts the P at index
    // 1.
    EXPECT_EQ((*bytes)[1], 'P') << "PNG bytes, whatever the name says";
    struct stat info{};
    ASSERT_EQ(::stat(url->path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(documentsDir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    auto loaded = core.loadImageFromDocumentsDirectory("idImage.jpg");
    ASSERT_TRUE(loaded);
    // PNG loses nothing, so the pixels must match byte for byte. The JPEG further down is lossy,
    // and only its width is compared.
    EXPECT_EQ(loaded->pixels(), rgba);

    const std::string base64 = core.getBase64String(loaded);
    EXPECT_EQ(base64.find('\n'), std::string::npos);
    auto jpeg = platform::graphics::base64Decode(base64);
    ASSERT_TRUE(jpeg && jpeg->size() > 2);
    // 0xFF 0xD8 is the marker that opens a JPEG stream.
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    auto decoded = platform::graphics::decodeImage(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 32);
}

TEST_F(CoreTest, SecondSaveReplacesTheFirstAndMissingFilesLoadAsAbsent) {
    ASSERT_TRUE(core.saveImageToDocumentsDirectory(Image::filled(4, 4, 255, 0, 0), "selfieImage.jpg"));
    ASSERT_TRUE(core.saveImageToDocumentsDirectory(Image::filled(2, 3, 0, 0, 255), "selfieImage.jpg"));
    auto loaded = core.loadImageFromDocumentsDirectory("selfieImage.jpg");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->pixelWidth(), 2);
    // Index 2 is the blue channel of the first pixel, which is 255 in the second picture and 0 in
    // the first.
    EXPECT_EQ(loaded->data()[2], 255);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(documentsDir())) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file left behind";

    EXPECT_FALSE(core.loadImageFromDocumentsDirectory("never-saved.jpg"));
    // This file exists but holds no picture; the caller gets the same absent result as for a
    // missing file.
    platform::foundation::writeFileAtomically(documentsDir() + "/junk.jpg", {'n', 'o', 't'});
    EXPECT_FALSE(core.loadImageFromDocumentsDirectory("junk.jpg"));
}

TEST_F(CoreTest, ImagesWithoutBitmapAndFailedWrites) {
    EXPECT_EQ(core.getBase64String(std::nullopt), "");
    EXPECT_EQ(core.getBase64String(Image()), "");
    EXPECT_FALSE(core.saveImageToDocumentsDirectory(Image(), "idImage.jpg"));
    EXPECT_TRUE(consoleLines().empty()) << "an image without PNG data fails silently";

    // Here the picture can be encoded but its directory does not exist, so the write itself fails,
    // and that failure is logged.
    EXPECT_FALSE(core.saveImageToDocumentsDirectory(Image::filled(1, 1, 0, 0, 0), "missing-dir/idImage.jpg"));
    ASSERT_EQ(consoleLines().size(), 1u);
    // rfind() limited to position 0 is a test for the prefix; the rest of the message is left
    // open.
    EXPECT_EQ(consoleLines()[0].rfind("Error saving image: ", 0), 0u);
}

TEST_F(CoreTest, GatewayRequestReturnsItsArgument) {
    EXPECT_EQ(core.gatewayRequest(json::object()), json::object());
    const json params = {{"a", 1}, {"b", {1, 2}}};
    EXPECT_EQ(core.gatewayRequest(params), params);
    EXPECT_TRUE(core.gateWayInput);
}

}  // namespace
}  // namespace velmora
