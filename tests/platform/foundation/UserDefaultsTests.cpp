/*
 * Tests a key-value store that keeps its values in memory and saves them as one JSON file with
 * each change. Persistence is checked by opening a second store on the same path, which has to
 * rely on the file alone. Other tests plant damaged, blocked or oversized content and expect that
 * earlier data is kept, that refused values change nothing, and that trouble is reported on the
 * console. The fixture's sandbox supplies the settings directory and the captured console lines.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/UserDefaults.h"
#include "support/Sandbox.h"

namespace {

using namespace platform::foundation;
using nlohmann::json;

class UserDefaultsTest : public velmora::testing::Sandbox {
protected:
    std::string storePath() const { return configDir() + "/standard.json"; }

    // The marker "<absent>" separates a file that cannot be read from one that is empty.
    std::string fileText() const {
        auto data = readFile(storePath());
        return data ? std::string(data->begin(), data->end()) : std::string("<absent>");
    }

    // Puts text into the store's file without going through the store, as earlier damage would. It
    // must run before the store under test is opened, as the contents are picked up from there.
    void writeRaw(const std::string& text) {
        ASSERT_TRUE(createDirectories(configDir(), 0700));
        ASSERT_FALSE(writeFileAtomically(storePath(), Bytes(text.begin(), text.end()), 0600));
    }

    std::vector<std::string> configEntries() const { return velmora::testing::entriesOf(configDir()); }
};

TEST_F(UserDefaultsTest, StandardStoreLivesInTheConfiguredDirectory) {
    auto defaults = UserDefaults::standard();
    EXPECT_EQ(defaults->filePath(), storePath());
    // Repeated calls share one store, so changes made through one pointer are seen through the
    // other.
    EXPECT_EQ(UserDefaults::standard(), defaults);
    EXPECT_EQ(fileText(), "<absent>") << "nothing is written before a change";
    // The first change creates both the file and its directory, and both must be private to the
    // user.
    defaults->set("k", "v");

    struct stat info {};
    ASSERT_EQ(::stat(storePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(configDir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(json::parse(fileText()), (json{{"k", "v"}}));
    EXPECT_EQ(configEntries(), std::vector<std::string>{"standard.json"});

    // Another settings directory after a reset: a different store.
    const std::string other = root() + "/other-config";
    ::setenv("VELMORA_CONFIG_DIR", other.c_str(), 1);
    // The shared store keeps the path it was opened with, so it has to be dropped before the new
    // directory takes effect.
    UserDefaults::resetStandard();
    EXPECT_EQ(UserDefaults::standard()->filePath(), other + "/standard.json");
    EXPECT_FALSE(UserDefaults::standard()->object("k"));
}

TEST_F(UserDefaultsTest, EveryChangeReachesTheFileAtOnce) {
    auto defaults = UserDefaults::standard();
    defaults->set("text", "hello/world");
    defaults->set("table", json{{"a", 1}, {"b", json::array({true, nullptr})}});
    defaults->set("number", 42);
    defaults->set("gone", "soon");
    defaults->remove("gone");
    // Removing a key that does not exist must neither fail nor disturb the rest of the file.
    defaults->remove("never-there");

    // A new store on the same file, as a new process would make.
    UserDefaults reread(storePath());
    // The values come from the file, as this store has no link to the memory of the first one.
    EXPECT_EQ(reread.string("text"), "hello/world");
    EXPECT_EQ(reread.dictionary("table"), (json{{"a", 1}, {"b", json::array({true, nullptr})}}));
    EXPECT_EQ(reread.object("number"), json(42));
    EXPECT_FALSE(reread.object("gone"));

    defaults->set("text", "replaced");
    defaults->remove("table");
    UserDefaults again(storePath());
    EXPECT_EQ(again.string("text"), "replaced");
    EXPECT_FALSE(again.object("table"));
    EXPECT_TRUE(again.synchronize());
    EXPECT_EQ(configEntries(), std::vector<std::string>{"standard.json"});
}

TEST_F(UserDefaultsTest, TypedReadersGiveAbsentForOtherTypes) {
    auto defaults = UserDefaults::standard();
    defaults->set("number", 7);
    defaults->set("text", "7");
    defaults->set("list", json::array({1, 2}));
    defaults->set("table", json::object());
    defaults->set("null", nullptr);

    // Typed readers do not convert: the number 7 is not given out as the text "7".
    EXPECT_FALSE(defaults->string("number"));
    EXPECT_FALSE(defaults->string("list"));
    EXPECT_FALSE(defaults->string("table"));
    EXPECT_FALSE(defaults->string("null"));
    EXPECT_FALSE(defaults->string("missing"));
    EXPECT_EQ(defaults->string("text"), "7");

    EXPECT_FALSE(defaults->dictionary("number"));
    EXPECT_FALSE(defaults->dictionary("text"));
    EXPECT_FALSE(defaults->dictionary("list"));
    EXPECT_FALSE(defaults->dictionary("null"));
    EXPECT_EQ(defaults->dictionary("table"), json::object());

    EXPECT_FALSE(defaults->object("missing"));
    // A stored null counts as present, so object() tells it apart from a missing key although
    // string() and dictionary() give absent for both.
    EXPECT_EQ(defaults->object("null"), json(nullptr));
}

TEST_F(UserDefaultsTest, DamagedFileIsMovedAsideWithAConsoleLineAndItsReadableKeysKept) {
    struct Case {
        std::string text;
        json kept;  // what the store holds afterwards
    };
    // In the first eight cases nothing is kept, even where a key could be seen, as in the cut-off
    // {"a": 1. The last case is well-formed JSON apart from one FF byte, so it is repaired to
    // U+FFFD and both keys survive.
    const Case cases[] = {
        {"not json at all", json::object()},
        {"{\"a\": 1", json::object()},
        {"[1, 2, 3]", json::object()},
        {"\"text\"", json::object()},
        {"42", json::object()},
        {std::string("{\"a\"\0: 1}", 9), json::object()},
        {"{\"a\": [1e999]}", json::object()},
        {"{\"a\":" + std::string(70, '[') + std::string(70, ']') + "}", json::object()},
        // One bad byte in one value costs neither that key nor the others.
        {"{\"vlmrLocale\": \"id\", \"general\": {\"color\": {\"title_bar_color\": \"#25\xFF"
         "96be\"}}}",
         {{"vlmrLocale", "id"},
          {"general",
           {{"color",
             {{"title_bar_color",
               "#25\xEF\xBF\xBD"
               "96be"}}}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        // Emptying the directory first matters: with an earlier ".unreadable" file still there,
        // this round's file would be set aside under another name.
        for (const auto& name : configEntries()) ::unlink((configDir() + "/" + name).c_str());
        writeRaw(c.text);
        // Console lines add up across the rounds, so each round compares against the count it
        // started with.
        const auto linesBefore = consoleLines().size();
        UserDefaults defaults(storePath());
        for (const auto& [key, value] : c.kept.items()) EXPECT_EQ(defaults.object(key), value) << key;
        EXPECT_FALSE(defaults.object("a"));

        // The damaged file is kept, byte for byte, where the next change cannot overwrite it.
        auto aside = readFile(storePath() + ".unreadable");
        ASSERT_TRUE(aside);
        EXPECT_EQ(std::string(aside->begin(), aside->end()), c.text);
        const auto lines = consoleLines();
        ASSERT_EQ(lines.size(), linesBefore + 1);
        EXPECT_NE(lines.back().find("could not be read"), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(".unreadable"), std::string::npos) << lines.back();

        // The change goes into a fresh file that holds the repaired keys as well as the new one.
        defaults.set("b", "new");
        json expected = c.kept;
        expected["b"] = "new";
        EXPECT_EQ(json::parse(fileText()), expected);
        EXPECT_EQ(UserDefaults(storePath()).object("b"), json("new"));
        // Opening the store again must add no line, or damage would be reported anew at each
        // start.
        EXPECT_EQ(consoleLines().size(), linesBefore + 1) << "the new file reads cleanly";
    }
}

TEST_F(UserDefaultsTest, ASecondDamagedFileDoesNotReplaceTheFirstOneSetAside) {
    writeRaw("first damaged");
    UserDefaults first(storePath());
    // The first file has been moved away by now, so this write makes a new one at the same path
    // and does not touch the one set aside.
    writeRaw("second damaged");
    UserDefaults second(storePath());
    auto entries = configEntries();
    std::sort(entries.begin(), entries.end());
    // The second file gets the suffix "-1" because the plain name is taken. Sorting makes the
    // comparison independent of the order in which the directory is listed.
    EXPECT_EQ(entries, (std::vector<std::string>{"standard.json.unreadable", "standard.json.unreadable-1"}));
}

TEST_F(UserDefaultsTest, APipeInPlaceOfTheFileNeitherHangsNorIsLost) {
    ASSERT_TRUE(createDirectories(configDir(), 0700));
    // A plain open of a pipe without a writer would block, so a store that simply opened its file
    // would never return here.
    ASSERT_EQ(::mkfifo(storePath().c_str(), 0600), 0);
    auto defaults = UserDefaults::standard();  // returns: a pipe is not waited on
    EXPECT_FALSE(defaults->object("a"));
    EXPECT_TRUE(defaults->set("a", "b"));
    // A regular file has taken the pipe's place, so another store can read the value back.
    EXPECT_EQ(UserDefaults(storePath()).string("a"), "b");
    struct stat info {};
    ASSERT_EQ(::stat((storePath() + ".unreadable").c_str(), &info), 0);
    // The pipe itself was renamed and not copied, which would have meant reading from it.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(UserDefaultsTest, StoresCompactlyAndRefusesWhatItCouldNotReadBack) {
    auto defaults = UserDefaults::standard();
    json nested = "x";
    for (int i = 0; i < 62; ++i) nested = json::array({nested});
    EXPECT_TRUE(defaults->set("deepest", nested));  // 63 levels in a 64-level file
    EXPECT_EQ(fileText().find_first_of("\n "), std::string::npos) << "no indentation, whatever the depth";
    // The check goes through a new store, since the rule is that whatever set() accepts can also
    // be read back.
    EXPECT_EQ(UserDefaults(storePath()).object("deepest"), nested);

    const auto before = fileText();
    json tooDeep = "x";
    for (int i = 0; i < 20000; ++i) {
        json level = json::array();
        // Moving keeps the 20000 rounds cheap; copying would duplicate the whole nest each time.
        level.push_back(std::move(tooDeep));
        tooDeep = std::move(level);
    }
    EXPECT_FALSE(defaults->set("deep", std::move(tooDeep)));
    EXPECT_NE(consoleLines().back().find("nests deeper than 63 levels"), std::string::npos)
        << consoleLines().back();
    // The text alone fills the size limit, so with its key, quotes and braces the file would
    // exceed it. It is aimed at an existing key to show that a refusal does not erase the old
    // value.
    EXPECT_FALSE(defaults->set("deepest", std::string(UserDefaults::MAX_FILE_BYTES, 'x')));
    EXPECT_NE(consoleLines().back().find("larger than"), std::string::npos) << consoleLines().back();
    // Neither refusal may touch the file, so it is compared as text with the copy taken before
    // them.
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(defaults->object("deepest"), nested) << "a refused value leaves the old one";
    EXPECT_FALSE(defaults->object("deep"));
}

TEST_F(UserDefaultsTest, UnreadableStoreReadsAsEmptyAndReportsFailedWrites) {
    // A directory where the file should be: it can be neither read nor replaced.
    ASSERT_TRUE(createDirectories(storePath(), 0700));
    auto defaults = UserDefaults::standard();
    EXPECT_FALSE(defaults->object("a"));
    // Unlike a refused value, one that merely could not be saved stays in memory and is waiting to
    // be written.
    defaults->set("a", "kept in memory");
    EXPECT_EQ(defaults->string("a"), "kept in memory");
    // synchronize() tries the write again and reports the failure, as the directory is still in
    // the way. Unlike a damaged file, the directory was not moved aside: it is removed from the
    // same path further down.
    EXPECT_FALSE(defaults->synchronize());
    const auto lines = consoleLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Could not save user defaults"), std::string::npos);
    // The line may say that saving failed but must not contain the stored value, which could be
    // private.
    EXPECT_EQ(lines.back().find("kept in memory"), std::string::npos) << "values are never logged";

    // Once the obstacle is gone, the pending change is written.
    ASSERT_EQ(::rmdir(storePath().c_str()), 0);
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(UserDefaults(storePath()).string("a"), "kept in memory");
}

TEST_F(UserDefaultsTest, TextThatIsNotUtf8DoesNotLoseTheStore) {
    auto defaults = UserDefaults::standard();
    defaults->set("good", "value");
    // C3 28 is not UTF-8. The store is saved as one document, so a single bad text could otherwise
    // stop the good keys from being saved too.
    defaults->set("bad", "\xC3\x28");
    UserDefaults reread(storePath());
    EXPECT_EQ(reread.string("good"), "value");
    // Only the presence of the text is checked, not its exact bytes, as those cannot be written to
    // JSON unchanged.
    EXPECT_TRUE(reread.string("bad"));
}

TEST_F(UserDefaultsTest, ConcurrentChangesAreAllKept) {
    auto defaults = UserDefaults::standard();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread holds its own shared pointer to the one store. Their keys never overlap, so
        // a missing key means that one save overwrote another.
        threads.emplace_back([defaults, t] {
            for (int i = 0; i < 10; ++i) defaults->set("k" + std::to_string(t) + "-" + std::to_string(i), i);
        });
    }
    // All threads must finish before the file is read; then the 4 × 10 = 40 changes have to be in
    // it.
    for (auto& t : threads) t.join();
    UserDefaults reread(storePath());
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(reread.object("k" + std::to_string(t) + "-" + std::to_string(i)), json(i));
    }
}

}  // namespace
