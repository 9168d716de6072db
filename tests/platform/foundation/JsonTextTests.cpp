#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/JsonText.h"

namespace {

using namespace platform::foundation;
using nlohmann::json;

const json kSample = {{"url", "https://host.test/a/b"}, {"name", "Sri Wahyuni"}};

TEST(JsonTextTest, CompactLeavesSlashesAsTheyAre) {
    auto text = writeJson(json{{"url", "https://host.test/a/b"}}, JsonStyle::Compact);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"url":"https://host.test/a/b"})");
}

TEST(JsonTextTest, CompactEscapedSlashesEscapesEverySlash) {
    auto text =
        writeJson(json{{"a/b", json::array({"/", "x//y", nullptr})}}, JsonStyle::CompactEscapedSlashes);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"a\/b":["\/","x\/\/y",null]})");
    EXPECT_EQ(json::parse(*text), (json{{"a/b", json::array({"/", "x//y", nullptr})}}));
}

TEST(JsonTextTest, PrettyHasLineBreaksIndentationAndEscapedSlashes) {
    auto text = writeJson(kSample, JsonStyle::PrettyEscapedSlashes);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\n  \""), std::string::npos) << *text;
    EXPECT_NE(text->find(R"(https:\/\/host.test\/a\/b)"), std::string::npos) << *text;
    EXPECT_EQ(json::parse(*text), kSample);
}

TEST(JsonTextTest, EveryStyleRoundTripsTrickyText) {
    // A backslash before a slash, control characters, quotes and non-ASCII written as they are.
    const json value = {
        {"k", "back\\/slash \"q\" \t\n caf\xC3\xA9 \xF0\x9F\x99\x82"}, {"n", 1.5}, {"e", json::object()}};
    for (auto style :
         {JsonStyle::Compact, JsonStyle::CompactEscapedSlashes, JsonStyle::PrettyEscapedSlashes}) {
        auto text = writeJson(value, style);
        ASSERT_TRUE(text);
        EXPECT_EQ(json::parse(*text), value);
        EXPECT_NE(text->find("caf\xC3\xA9"), std::string::npos) << "non-ASCII stays as it is: " << *text;
    }
}

TEST(JsonTextTest, TextThatIsNotUtf8GivesAbsent) {
    const json bad[] = {json{{"k", "\xFF"}}, json{{"\xC3\x28", 1}}, json::array({"ok", "\xED\xA0\x80"})};
    for (const auto& value : bad) {
        for (auto style :
             {JsonStyle::Compact, JsonStyle::CompactEscapedSlashes, JsonStyle::PrettyEscapedSlashes}) {
            EXPECT_FALSE(writeJson(value, style));
        }
    }
}

TEST(JsonTextTest, ReadAcceptsObjectsAndArrays) {
    auto object = readJsonContainer(" {\"a\": [1, \"x\\/y\"]}\n");
    ASSERT_TRUE(object.value);
    EXPECT_EQ(*object.value, (json{{"a", json::array({1, "x/y"})}}));
    EXPECT_TRUE(object.error.empty());
    auto array = readJsonContainer("[]");
    ASSERT_TRUE(array.value);
    EXPECT_TRUE(array.value->is_array());
}

TEST(JsonTextTest, ReadRefusesScalarsAndBadText) {
    const std::string refused[] = {
        "1",
        "\"text\"",
        "null",
        "true",
        "",
        "   ",
        "{",
        "{\"a\":}",
        "[1,]",
        "{} {}",
        "{\"a\": \"\xFF\"}",
        "{'a': 1}",
        std::string("{\"a\"\0:1}", 8),
    };
    for (const auto& text : refused) {
        auto result = readJsonContainer(text);
        EXPECT_FALSE(result.value) << text;
        EXPECT_FALSE(result.error.empty()) << text;
    }
}

TEST(JsonTextTest, DeepNestingNeitherCrashesNorHangs) {
    const std::string open(20000, '['), close(20000, ']');
    EXPECT_TRUE(readJsonContainer(open + close).value);
    EXPECT_FALSE(readJsonContainer(open).value);
}

}  // namespace
