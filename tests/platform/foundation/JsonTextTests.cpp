/*
 * Checks JSON writing in three styles, reading with limits on depth and numbers, and the UTF-8
 * check and repair beside them. Writing gives absent for text that is not UTF-8, and reading gives
 * either a value or a failure with a description, without throwing. Nesting is tested on both
 * sides of 64 levels, on text as well as on values already built in memory.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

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
    // JSON reads "\/" as a plain "/", so the escaped form parses back to the same value, keys
    // included.
    EXPECT_EQ(json::parse(*text), (json{{"a/b", json::array({"/", "x//y", nullptr})}}));
}

TEST(JsonTextTest, PrettyHasLineBreaksIndentationAndEscapedSlashes) {
    auto text = writeJson(kSample, JsonStyle::PrettyEscapedSlashes);
    ASSERT_TRUE(text);
    // Matches a line break followed by two spaces and a key's opening quote, so indentation is two
    // spaces a level.
    EXPECT_NE(text->find("\n  \""), std::string::npos) << *text;
    EXPECT_NE(text->find(R"(https:\/\/host.test\/a\/b)"), std::string::npos) << *text;
    EXPECT_EQ(json::parse(*text), kSample);
}

TEST(JsonTextTest, EveryStyleRoundTripsTrickyText) {
    // A backslash before a slash, control characters, quotes and non-ASCII written as they are.
    const json value = {
        {"k", "back\\/slash \"q\" \t\n caf\xC3\xA9 \xF0\x9F\x99\x82"}, {"n", 1.5}, {"e", json::object()}};
    // A backslash next to a slash is the hard case: escaping the slash must not change how the
    // backslash before it is read.
    for (auto style :
         {JsonStyle::Compact, JsonStyle::CompactEscapedSlashes, JsonStyle::PrettyEscapedSlashes}) {
        auto text = writeJson(value, style);
        ASSERT_TRUE(text);
        EXPECT_EQ(json::parse(*text), value);
        EXPECT_NE(text->find("caf\xC3\xA9"), std::string::npos) << "non-ASCII stays as it is: " << *text;
    }
}

TEST(JsonTextTest, TextThatIsNotUtf8GivesAbsent) {
    // FF never occurs in UTF-8, C3 needs a continuation byte that 28 is not, and ED A0 80 encodes
    // a surrogate. The second case puts the bad bytes in a key, so keys must be checked as well as
    // values.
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
    // Scalars are valid JSON but not containers. The last text is 8 bytes long with a NUL in the
    // middle, which must count as a bad character and not as the end of the text.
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

TEST(JsonTextTest, DeepNestingIsRefusedBeforeItIsBuilt) {
    const std::string open(20000, '['), close(20000, ']');
    // The text is well formed, so the refusal comes from its depth alone; 64 levels further down
    // are accepted.
    EXPECT_FALSE(readJsonContainer(open + close).value);
    EXPECT_FALSE(readJsonContainer(open).value);
    EXPECT_TRUE(readJsonContainer(std::string(64, '[') + std::string(64, ']')).value);
}

TEST(JsonTextTest, ReadSaysWhatIsWrongAndNeverThrows) {
    // 63 arrays around one object make exactly 64 levels, the deepest text accepted; objects and
    // arrays count alike.
    const std::string deep64 = std::string(63, '[') + "{}" + std::string(63, ']');
    struct Case {
        std::string text;
        JsonReadFailure failure;
    };
    // A double ends near 1.8e308, so 2e308 is already out of range. The 100000 open braces lack
    // their closing ones, yet TooDeep is reported and not Malformed, so the depth is found before
    // the end of the text is missed.
    const Case cases[] = {
        {"1e999", JsonReadFailure::NumberOutOfRange},
        {"[-1e400]", JsonReadFailure::NumberOutOfRange},
        {R"({"clientConfig": {"a": [1, 2e308]}})", JsonReadFailure::NumberOutOfRange},
        {"{\"a\": 1", JsonReadFailure::Malformed},
        {"\"\xFF\"", JsonReadFailure::Malformed},
        {std::string(65, '[') + std::string(65, ']'), JsonReadFailure::TooDeep},
        {"{\"a\":" + std::string(100000, '{'), JsonReadFailure::TooDeep},
        {deep64, JsonReadFailure::None},
        {R"(["[[[[{{{{", "\"[{"])", JsonReadFailure::None},  // brackets inside strings do not nest
        {"12345678901234567890123", JsonReadFailure::None},  // read as a double
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        JsonReadResult result;
        ASSERT_NO_THROW(result = readJson(c.text));
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.value.has_value(), c.failure == JsonReadFailure::None);
        EXPECT_EQ(result.error.empty(), c.failure == JsonReadFailure::None) << result.error;
    }
    // Counted from zero, the "]" stands at offset 9: the brace, line break, two spaces, three
    // characters of the key, the colon and a space come before it.
    EXPECT_EQ(readJson("{\n  \"a\": ]").byte, 9u) << "where the reader stopped";
}

TEST(JsonTextTest, NestingOfABuiltValueIsMeasuredWithoutRecursion) {
    json deep = "leaf";
    for (int i = 0; i < 200000; ++i) {
        json level = json::object();
        // Moving the inner value into each new level avoids copying the whole nest in each of the
        // 200000 rounds.
        level["k"] = std::move(deep);
        deep = std::move(level);
    }
    EXPECT_TRUE(nestsDeeperThan(deep));
    json shallow = json::array();
    // The empty array is the first level and the 63 wrappers bring it to 64. That passes the
    // default limit but not a limit of 63.
    for (int i = 0; i < 63; ++i) {
        json level = json::array({1, "x"});
        level.push_back(std::move(shallow));
        shallow = std::move(level);
    }
    EXPECT_FALSE(nestsDeeperThan(shallow)) << "64 levels";
    EXPECT_TRUE(nestsDeeperThan(shallow, 63));
    // A scalar has no levels, so even a limit of 0 is not exceeded.
    EXPECT_FALSE(nestsDeeperThan(json("text"), 0));
}

TEST(JsonTextTest, Utf8IsCheckedAndRepairedByteByByte) {
    EXPECT_TRUE(isValidUtf8("plain, \xC3\xA9, \xE2\x82\xAC, \xF0\x9F\x98\x80"));
    // Each invalid byte becomes one U+FFFD (EF BF BD), so a surrogate of three bytes gives three
    // of them. Valid bytes survive: in C3 28 the 28 stays as "(". The literals are split because
    // "b" is a hex digit and would join the escape before it.
    const std::pair<std::string, std::string> bad[] = {
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC3\x28", "\xEF\xBF\xBD("},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // an overlong "/"
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
        {"end\xE2\x82", "end\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [text, repaired] : bad) {
        EXPECT_FALSE(isValidUtf8(text)) << text;
        EXPECT_EQ(replaceInvalidUtf8(text), repaired);
        EXPECT_TRUE(isValidUtf8(replaceInvalidUtf8(text)));
    }
}

}  // namespace
