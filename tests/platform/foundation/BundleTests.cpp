/*
 * Checks that a bundle hands out paths for files lying directly in its own folder and refuses
 * other names, and that the main bundle's info dictionary can be set and cleared. The lookup test
 * builds a real folder tree in a temporary directory, so names are judged against files that do
 * exist. The dictionary test works on the process-wide main bundle instead and therefore has to
 * undo its change.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileSystem.h"
#include "support/Sandbox.h"

namespace {

using namespace platform::foundation;
using velmora::testing::TempDir;

class BundleTest : public velmora::testing::Sandbox {};

TEST_F(BundleTest, InfoDictionaryIsAbsentUntilSet) {
    EXPECT_FALSE(Bundle::main().infoDictionary());
    const nlohmann::json info = {{"CFBundleVersion", "42"}, {"CFBundleName", "Host"}};
    Bundle::main().setInfoDictionary(info);
    EXPECT_EQ(Bundle::main().infoDictionary(), info);
    // The main bundle outlives this test, so the dictionary is cleared again and cannot reach a
    // later test in the same process.
    Bundle::main().setInfoDictionary(std::nullopt);
    EXPECT_FALSE(Bundle::main().infoDictionary());
    EXPECT_NE(&Bundle::main(), &Bundle::library());
}

TEST(BundleResourceTest, PathForResourceFindsOnlyFilesInsideTheBundle) {
    TempDir root;
    const std::string dir = root.path() + "/bundle";
    ASSERT_TRUE(createDirectories(dir + "/sub", 0700));
    ASSERT_FALSE(writeFileAtomically(dir + "/icon.png", Bytes{1}));
    ASSERT_FALSE(writeFileAtomically(dir + "/sub/inner.png", Bytes{1}));
    ASSERT_FALSE(writeFileAtomically(root.path() + "/secret", Bytes{1}));
    // Two dots inside a longer name are harmless; a lookup that merely searched for ".." would
    // wrongly refuse this one.
    ASSERT_FALSE(writeFileAtomically(dir + "/a..b", Bytes{1}));

    Bundle bundle(dir);
    EXPECT_EQ(bundle.resourcePath(), dir);
    EXPECT_EQ(bundle.pathForResource("icon.png"), dir + "/icon.png");
    EXPECT_EQ(bundle.pathForResource("a..b"), dir + "/a..b");
    // The files behind "../secret" and "sub/inner.png" exist, so their refusal comes from the
    // name, not from a missing file. The explicit lengths 22 and 13 keep the bytes after the NUL;
    // a C call would stop there and find icon.png.
    const std::string refused[] = {
        "missing.png",
        "",
        ".",
        "..",
        "../secret",
        "sub/inner.png",
        "/etc/passwd",
        "sub",
        "icon.png/",
        std::string("icon.png\0/../../secret", 22),
        std::string("icon.png\0.txt", 13),
    };
    for (const auto& name : refused) EXPECT_FALSE(bundle.pathForResource(name)) << name;

    // A trailing slash on the folder changes nothing.
    bundle.setResourcePath(dir + "/");
    EXPECT_EQ(bundle.pathForResource("icon.png"), dir + "/icon.png");
    EXPECT_FALSE(Bundle().pathForResource("icon.png")) << "a bundle without a folder has no resources";
}

}  // namespace
