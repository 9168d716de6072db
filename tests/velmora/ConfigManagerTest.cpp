/*
 * Checks how the host's settings are stored and read back. ConfigManager keeps the locale, the
 * general table and the language table in the shared user defaults, and ClientConfig picks its
 * colour, image and language tables out of those. The state lives in the store and not in a
 * manager, so separate managers see each other's writes, and resetting the store is enough to act
 * out a new process.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/ConfigConstant.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/UserDefaults.h"
#include "support/Sandbox.h"
#include "velmora/ClientConfig.h"
#include "velmora/ConfigManager.h"

namespace velmora {
namespace {

using nlohmann::json;
using platform::foundation::UserDefaults;

class ConfigManagerTest : public testing::Sandbox {};

TEST_F(ConfigManagerTest, ReadersGiveEmptyValuesWhenNothingIsStored) {
    ConfigManager manager;
    EXPECT_EQ(manager.getLang(), "");
    EXPECT_EQ(manager.getClientGeneral(), json::object());
    EXPECT_EQ(manager.getClientLang(), json::object());
}

TEST_F(ConfigManagerTest, ReadersGiveEmptyValuesForValuesOfTheWrongTypeAndLeaveThemStored) {
    auto defaults = UserDefaults::standard();
    // The raw keys are written past the manager to put a number, a text and an array where a text
    // and two objects are expected.
    defaults->set("vlmrLocale", 7);
    defaults->set("general", "not a dictionary");
    defaults->set("lang", json::array({1, 2}));
    ConfigManager manager;
    EXPECT_EQ(manager.getLang(), "");
    EXPECT_EQ(manager.getClientGeneral(), json::object());
    EXPECT_EQ(manager.getClientLang(), json::object());
    EXPECT_EQ(defaults->object("vlmrLocale"), json(7));
}

TEST_F(ConfigManagerTest, WhatOneManagerWritesAnotherReadsAtOnce) {
    ConfigManager writer, reader;
    const json general = {{"color", {{"title_bar_color", "#112233"}}}};
    writer.saveClientGeneral(general);
    writer.saveClientLang(json::object());
    writer.saveLang("en");
    EXPECT_EQ(reader.getClientGeneral(), general);
    EXPECT_EQ(reader.getClientLang(), json::object()) << "an empty dictionary is stored, not removed";
    // The reader gives an empty object for a missing table too, so only the raw store can tell the
    // two cases apart.
    EXPECT_TRUE(reader.defaults->object("lang").has_value());
    EXPECT_EQ(reader.getLang(), "en");

    writer.removeClientGeneral();
    writer.removeLang();
    writer.removeLang();  // removing what is not there does nothing
    EXPECT_EQ(reader.getClientGeneral(), json::object());
    EXPECT_EQ(reader.getLang(), "");
}

TEST_F(ConfigManagerTest, SavesAndRemovalsReachTheFileForTheNextProcess) {
    {
        ConfigManager manager;
        manager.saveLang("id");
        manager.saveClientGeneral({{"image", {{"title_bar_back", "back"}}}});
        manager.saveClientLang({{"en", {{"liveness_title", "Selfie"}}}});
        // The last change is a removal, so the file has to be written again after it; otherwise
        // the next process would still find the language table.
        manager.removeClientLang();
    }
    const std::string file = configDir() + "/standard.json";
    struct stat info{};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A new process: a store read afresh from the same file.
    UserDefaults::resetStandard();
    ConfigManager next;
    EXPECT_EQ(next.getLang(), "id");
    EXPECT_EQ(next.getClientGeneral()["image"]["title_bar_back"], "back");
    EXPECT_FALSE(next.defaults->object("lang").has_value()) << "the removal was not lost";
}

TEST_F(ConfigManagerTest, ClientConfigReadersTakeTheirTableAndKeepIt) {
    ConfigManager manager;
    manager.saveClientGeneral({{"color", {{"title_text_color", "#ffffff"}}}, {"image", "not a table"}});
    manager.saveClientLang({{"en", {{"liveness_title", "Scan"}}}, {"id", {{"liveness_title", "Pindai"}}}});
    manager.saveLang("en");

    ClientConfig client;
    EXPECT_EQ(client.getColor(), json({{"title_text_color", "#ffffff"}}));
    // The getter also leaves its result in the field of the same name.
    EXPECT_EQ(client.color, client.getColor());
    // The image entry was saved as a text, which the reader treats like a missing table.
    EXPECT_EQ(client.getImage(), json::object());
    EXPECT_EQ(client.getLangID()["liveness_title"], "Pindai") << "read whatever the stored locale says";
    EXPECT_EQ(client.langID["liveness_title"], "Pindai");
    EXPECT_EQ(client.getLangEN()["liveness_title"], "Scan");

    manager.removeClientGeneral();
    // The getter goes back to the store on this call instead of answering from the table it kept
    // earlier.
    EXPECT_EQ(client.getColor(), json::object());
}

}  // namespace
}  // namespace velmora
