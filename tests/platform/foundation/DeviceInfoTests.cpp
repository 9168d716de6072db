/*
 * Exercises the per-installation identifier, which is kept as a text file in the settings
 * directory, and a few plain system facts. The identifier tests point the environment at different
 * directories, or plant a file there, and then ask for the identifier again to see whether it was
 * read, replaced or refused. A second call with the same result is what shows that the value was
 * really stored.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <string>

#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/FileSystem.h"
#include "support/Sandbox.h"

namespace {

using namespace platform::foundation;

// Accepts the 8-4-4-4-12 layout: 32 hex digits plus 4 hyphens make 36 characters, with the hyphens
// at indexes 8, 13, 18 and 23. Lower-case digits fail.
bool isUpperUuid(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'A' && c <= 'F')) {
            return false;
        }
    }
    return true;
}

class DeviceInfoTest : public velmora::testing::Sandbox {
protected:
    std::string idPath() const { return configDir() + "/vendor-id"; }
    // A failed ASSERT leaves just this helper, not the test that called it.
    void writeId(const std::string& text) {
        ASSERT_TRUE(createDirectories(configDir(), 0700));
        ASSERT_FALSE(writeFileAtomically(idPath(), Bytes(text.begin(), text.end())));
    }
};

TEST_F(DeviceInfoTest, VendorIdentifierIsMadeOnceAndKept) {
    const std::string id = DeviceInfo::vendorIdentifier();
    EXPECT_TRUE(isUpperUuid(id)) << id;
    // Index 14 is the first digit of the third group (8 + 1 + 4 + 1), where a UUID carries its
    // version.
    EXPECT_EQ(id[14], '4') << "a random (version 4) UUID";
    EXPECT_EQ(DeviceInfo::vendorIdentifier(), id);

    struct stat info {};
    ASSERT_EQ(::stat(idPath().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permission bits to compare.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    auto stored = readFile(idPath());
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), id);

    // Another settings directory, as for another user: another identifier.
    ::setenv("VELMORA_CONFIG_DIR", (root() + "/elsewhere").c_str(), 1);
    const std::string other = DeviceInfo::vendorIdentifier();
    EXPECT_TRUE(isUpperUuid(other));
    EXPECT_NE(other, id);
    ::setenv("VELMORA_CONFIG_DIR", configDir().c_str(), 1);
    // Going back gives the first value again, so the identifier follows the directory in force at
    // the time of the call.
    EXPECT_EQ(DeviceInfo::vendorIdentifier(), id);
}

TEST_F(DeviceInfoTest, StoredIdentifierIsReadBackInUpperCase) {
    writeId("0f8fad5b-d9cb-469f-a165-70867728950e\n");
    EXPECT_EQ(DeviceInfo::vendorIdentifier(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
}

TEST_F(DeviceInfoTest, DamagedStoredIdentifierIsReplaced) {
    // The third text is one digit short (35 characters); the fourth has the right length but
    // underscores for hyphens, so a length check alone would let it through.
    for (const std::string bad :
         {"", "garbage", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b_d9cb_469f_a165_70867728950e"}) {
        writeId(bad);
        const std::string id = DeviceInfo::vendorIdentifier();
        EXPECT_TRUE(isUpperUuid(id)) << bad;
        // The second call must find the replacement on disk; otherwise it would make yet another
        // one.
        EXPECT_EQ(DeviceInfo::vendorIdentifier(), id);
    }
}

TEST_F(DeviceInfoTest, UnusableSettingsDirectoryGivesEmpty) {
    // A regular file as a parent component makes it impossible to create the directory below it.
    ASSERT_FALSE(writeFileAtomically(root() + "/blocker", Bytes{1}));
    ::setenv("VELMORA_CONFIG_DIR", (root() + "/blocker/config").c_str(), 1);
    EXPECT_EQ(DeviceInfo::vendorIdentifier(), "");
    // The settings directory is a folder where the identifier file should be.
    ::setenv("VELMORA_CONFIG_DIR", configDir().c_str(), 1);
    ASSERT_TRUE(createDirectories(idPath(), 0700));
    EXPECT_EQ(DeviceInfo::vendorIdentifier(), "");
}

TEST(DeviceInfoSystemTest, SystemFacts) {
    const std::string version = DeviceInfo::systemVersion();
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    EXPECT_FALSE(DeviceInfo::model().empty());
    EXPECT_FALSE(DeviceInfo::deviceName().empty());
}

}  // namespace
