/*
 * Checks the starting state of the request and response records, and the JSON that the identity,
 * configuration and gateway records produce. Each test builds its own records, so the tests can
 * run in any order. Most texts are parsed before they are compared, which makes key order
 * irrelevant; the raw text is searched where spacing or escaping is the point.
 */
#include <gtest/gtest.h>

#include "common/helpers/GatewayInput.h"
#include "velmora/VLMRCallback.h"
#include "velmora/VLMRConfig.h"
#include "velmora/VLMRID.h"
#include "velmora/VLMRRequest.h"
#include "velmora/VLMRResponse.h"

namespace velmora {
namespace {

using nlohmann::json;

TEST(RecordsTest, NewRequestHoldsThreeDistinctPartsSharedWithNoOtherRequest) {
    VLMRRequest a, b;
    ASSERT_TRUE(a.vlmrConfig && a.clientConfig && a.vlmrID);
    // Compares addresses, not contents: if two requests shared a part, filling in one would change
    // the other.
    EXPECT_NE(a.vlmrConfig, b.vlmrConfig);
    EXPECT_NE(a.clientConfig, b.clientConfig);
    EXPECT_NE(a.vlmrID, b.vlmrID);
    EXPECT_TRUE(a.clientConfig->clientConfig.is_object() && a.clientConfig->clientConfig.empty());
}

TEST(RecordsTest, NewResponseIsEmpty) {
    VLMRResponse response;
    EXPECT_FALSE(response.status);
    EXPECT_FALSE(response.message);
    EXPECT_TRUE(response.data.is_object() && response.data.empty());
}

TEST(RecordsTest, IdentityTextWritesAbsentFieldsAsNullAndKeepsEveryKey) {
    VLMRID id;
    EXPECT_EQ(json::parse(id.toString()),
              json::parse(R"({"nik":null,"name":null,"birthdate":null,"birthplace":null,"address":null})"));
    id.nik = "3171";
    id.name = "";
    const std::string text = id.toString();
    // This works because no key or value set so far contains a space, so a space could only come
    // from formatting.
    EXPECT_EQ(text.find(' '), std::string::npos) << "compact text";
    const json parsed = json::parse(text);
    EXPECT_EQ(parsed["nik"], "3171");
    EXPECT_EQ(parsed["name"], "") << "the empty text is not null";
    EXPECT_TRUE(parsed["address"].is_null());
}

TEST(RecordsTest, RecordTextsEscapeSlashesAndQuotesAndKeepNonAscii) {
    VLMRID id;
    id.address = "Jl. Merdeka 1/2 \"Blok\" Cikini";
    id.name = "Siti Nurhaliza Ündér";
    const std::string text = id.toString();
    // Searches the raw text because parsing would undo the escapes: 1/2 "Blok" has to appear as
    // 1\/2 \"Blok\".
    EXPECT_NE(text.find(R"(1\/2 \"Blok\")"), std::string::npos) << text;
    EXPECT_NE(text.find("Ündér"), std::string::npos) << text;

    VLMRConfig config;
    config.gatewayUrl = "https://gw.example/api";
    EXPECT_NE(config.toString().find(R"(https:\/\/gw.example\/api)"), std::string::npos);
    EXPECT_EQ(json::parse(config.toString()).size(), 5u);

    GatewayInput input;
    input.birthplace = "a/b";
    input.faceCaptureImage = "ignored";
    EXPECT_NE(input.getParam().find(R"(a\/b)"), std::string::npos);
    EXPECT_EQ(json::parse(input.getParam()).size(), 5u) << "faceCaptureImage is not part of the text";
}

TEST(RecordsTest, TextThatIsNotUtf8GivesTheEmptyTextInsteadOfThrowing) {
    VLMRID id;
    // The byte C3 opens a two-byte sequence, but 28 cannot continue one, so the name is not valid
    // UTF-8. One such field empties the whole text, not just its own value.
    id.name = std::string("bad \xC3\x28 text");
    EXPECT_EQ(id.toString(), "");
    VLMRConfig config;
    config.trxId = std::string("\xFF");
    EXPECT_EQ(config.toString(), "");
    GatewayInput input;
    input.nik = std::string("\xFE");
    EXPECT_EQ(input.getParam(), "");
}

TEST(RecordsTest, ParamsJoinSelfieLinesAndKeepAbsentIdentityKeys) {
    VLMRID id;
    id.faceCaptureImage = "ab\ncd\n e\tf";
    id.name = "Budi";
    const json params = id.getParams();
    // Only the line feeds go; the space and the tab stay, so "ab\ncd\n e\tf" becomes "abcd e\tf".
    EXPECT_EQ(params["selfieImage"], "abcd e\tf");
    ASSERT_TRUE(params.contains("nik"));
    EXPECT_TRUE(params["nik"].is_null());
    EXPECT_EQ(params["name"], "Budi");
    // Five identity keys plus selfieImage; the basic information below has the five alone.
    EXPECT_EQ(params.size(), 6u);

    // An absent selfie becomes an empty text, unlike an absent identity field, which becomes null.
    id.faceCaptureImage.reset();
    EXPECT_EQ(id.getParams()["selfieImage"], "");
    EXPECT_EQ(id.getBasicInformation().size(), 5u);
    EXPECT_FALSE(id.getBasicInformation().contains("selfieImage"));
}

TEST(RecordsTest, CallbackRolesNeverCallWhatTheyAreGiven) {
    VLMRCallback roles;
    int calls = 0;
    // Counts through a reference to calls, so a call made by any of the three roles would show in
    // the total.
    VLMRResponseCallback count = [&](const std::shared_ptr<VLMRResponse>&) { ++calls; };
    roles.onCompleted(count);
    roles.onInterrupted(count);
    roles.onCancel(count);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace velmora
