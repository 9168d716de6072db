/*
 * Checks file URLs, path joining, directory creation, atomic writes and size-limited reads against
 * real files, mostly in temporary directories. Writes go to a temporary file that replaces the
 * target once its contents are whole, so the tests look at the directory listing as well as at the
 * contents and mode of the target. writeFileAtomically returns an optional error description, so
 * EXPECT_FALSE around it means the write succeeded. readFile returns optional bytes, so there the
 * same macro means that the read was refused.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/FileSystem.h"
#include "support/Sandbox.h"

namespace {

using namespace platform::foundation;
using velmora::testing::entriesOf;
using velmora::testing::TempDir;

unsigned modeOf(const std::string& path) {
    struct stat info {};
    // A failed stat gives 0, which matches neither 0600 nor 0700, so a missing path fails the
    // comparison. The mask below drops the file type and keeps the permission, set-id and sticky
    // bits.
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Dates the last change of `path` itself (a link, not what it points to) `seconds` back.
void dateBack(const std::string& path, std::time_t seconds) {
    timespec times[2]{};
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - seconds;
    // A failed ASSERT returns from this helper alone. The test is marked as failed but carries on
    // with a file whose age was not changed.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::vector<std::string> sortedEntriesOf(const std::string& dir) {
    // Directory listings come in no guaranteed order, so names are sorted before being compared
    // with a fixed list.
    auto names = entriesOf(dir);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(URLTest, FileURLsArePercentEncodedAbsolutePaths) {
    struct Case {
        std::string path, text, last;
    };
    // The percent sign is itself escaped, or "c%d" could not be read back. The two UTF-8 bytes of
    // the accented letter are escaped one by one, and "#" and "?" are escaped because they would
    // otherwise start a fragment or a query. A trailing slash stays in the path but is ignored
    // when the last component is taken, so "/var/dir/" gives "dir".
    const Case cases[] = {
        {"/tmp/photo.jpg", "file:///tmp/photo.jpg", "photo.jpg"},
        {"/tmp/a b/c%d.png", "file:///tmp/a%20b/c%25d.png", "c%d.png"},
        {"/data/caf\xC3\xA9/x#y?z", "file:///data/caf%C3%A9/x%23y%3Fz", "x#y?z"},
        {"/var/dir/", "file:///var/dir/", "dir"},
    };
    for (const auto& c : cases) {
        const URL url = URL::fileURLWithPath(c.path);
        EXPECT_EQ(url.absoluteString(), c.text);
        EXPECT_TRUE(url.isFileURL());
        EXPECT_EQ(url.path(), c.path);
        EXPECT_EQ(url.lastPathComponent(), c.last);
    }
}

TEST(URLTest, RelativePathsBecomeAbsolute) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const URL url = URL::fileURLWithPath("some name.txt");
    EXPECT_EQ(url.path(), appendPathComponent(cwd, "some name.txt"));
    EXPECT_EQ(url.lastPathComponent(), "some name.txt");
}

TEST(URLTest, FromString) {
    auto web = URL::fromString("https://example.test/a%20b/c.json?x=1#top");
    ASSERT_TRUE(web);
    EXPECT_FALSE(web->isFileURL());
    // The path comes back decoded and without the query and fragment: "/a%20b/c.json?x=1#top"
    // gives "/a b/c.json".
    EXPECT_EQ(web->path(), "/a b/c.json");
    EXPECT_EQ(web->lastPathComponent(), "c.json");
    EXPECT_EQ(URL::fromString("file:///tmp/x")->path(), "/tmp/x");
    EXPECT_EQ(URL::fromString("file://localhost/tmp/x")->path(), "/tmp/x");
    // A URL parsed from escaped text equals one built from the plain path, so the two ways of
    // making it can be mixed in comparisons.
    EXPECT_EQ(*URL::fromString("file:///tmp/a%20b"), URL::fileURLWithPath("/tmp/a b"));
    // The refused strings cover an absent or empty scheme, a scheme that starts with a digit, and
    // a raw space or newline in the rest.
    for (const std::string bad : {"", "no scheme", "/tmp/x", ":x", "1http://x", "http://a b", "http://x\n"}) {
        EXPECT_FALSE(URL::fromString(bad)) << bad;
    }
}

TEST(FileSystemTest, AppendPathComponentJoinsWithExactlyOneSlash) {
    struct Case {
        std::string dir, name, joined;
    };
    // Slashes are collapsed at the seam alone: "/a//" and "//b/c" join as "/a/b/c", with the slash
    // inside the name kept. A root directory keeps its single slash, and an empty directory adds
    // none, because a leading slash would turn the relative name "b" into an absolute path.
    const Case cases[] = {
        {"/a", "b", "/a/b"},
        {"/a/", "b", "/a/b"},
        {"/a", "/b", "/a/b"},
        {"/a//", "//b/c", "/a/b/c"},
        {"/", "b", "/b"},
        {"//", "/b", "/b"},
        {"rel", "b.json", "rel/b.json"},
        {"", "b", "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(appendPathComponent(c.dir, c.name), c.joined) << c.dir << " + " << c.name;
}

class DocumentsTest : public velmora::testing::Sandbox {};

TEST_F(DocumentsTest, DocumentsDirectoryFollowsTheEnvironmentAndIsPrivate) {
    // None of these three levels is created by the test, so documentsDirectory has to make the
    // parents too and give the last one mode 0700.
    const std::string nested = root() + "/deep/er/Documents";
    ::setenv("VELMORA_DOCUMENTS_DIR", nested.c_str(), 1);
    EXPECT_EQ(documentsDirectory(), nested);
    EXPECT_EQ(modeOf(nested), 0700u);
    // Existing directory: returned as it is.
    EXPECT_EQ(documentsDirectory(), nested);
    ::setenv("VELMORA_DOCUMENTS_DIR", documentsDir().c_str(), 1);
    // The variable has changed since the previous call and the new folder is returned, so the
    // first answer must not be cached for the life of the process.
    EXPECT_EQ(documentsDirectory(), documentsDir());
    EXPECT_EQ(modeOf(documentsDir()), 0700u);
}

// A leftover of a killed writer goes when a process first uses the folder.
TEST_F(DocumentsTest, TheFirstUseOfADocumentsFolderRemovesOldLeftoversOfTheAtomicWriter) {
    const std::string folder = root() + "/kept/Documents";
    // The folder is made with createDirectories because the sweep happens when documentsDirectory
    // first uses a folder. Calling that function here would use up the sweep before the leftover
    // exists.
    ASSERT_TRUE(createDirectories(folder, 0700));
    { std::ofstream(folder + "/.velmora-Ab12Cd") << "card photo"; }
    { std::ofstream(folder + "/idImage.jpg") << "card photo"; }
    dateBack(folder + "/.velmora-Ab12Cd", 600);
    // The photo is made as old as the leftover, so its survival depends on its name and not on its
    // age.
    dateBack(folder + "/idImage.jpg", 600);
    ::setenv("VELMORA_DOCUMENTS_DIR", folder.c_str(), 1);
    EXPECT_EQ(documentsDirectory(), folder);
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"idImage.jpg"});
}

// Never anything but a regular file of the writer's own naming, old enough that no writer can be
// at work on it; a link is not followed.
TEST(TemporaryFilesTest, OnlyOldRegularFilesOfTheWritersOwnNamingAreRemoved) {
    TempDir dir;
    const auto file = [&](const std::string& name, std::time_t age) {
        { std::ofstream(dir.path() + "/" + name) << "x"; }
        dateBack(dir.path() + "/" + name, age);
    };
    // A name matches when the prefix is followed by exactly six letters or digits. The variants
    // below with five characters, seven characters, an underscore or no leading dot all stay. As
    // for age, 301 seconds is past the limit while 60 is not.
    file(".velmora-a1B2c3", 600);  // removed
    file(".velmora-Zz9876", 301);  // removed
    file(".velmora-Yy9876", 60);   // young: a writer may be at work
    file("velmora-a1B2c3", 600);   // other names, however old
    file(".velmora-a1B2c", 600);
    file(".velmora-a1B2c3d", 600);
    file(".velmora-a1B_c3", 600);
    file("selfieImage.jpg", 600);
    file("target.jpg", 600);
    ASSERT_TRUE(createDirectories(dir.path() + "/.velmora-D1r000", 0700));
    dateBack(dir.path() + "/.velmora-D1r000", 600);
    // The link points to target.jpg, itself an old regular file, and its own name and age fit the
    // sweep. If the type were read through the link, the link would be removed and the count would
    // be 3 instead of 2.
    ASSERT_EQ(::symlink("target.jpg", (dir.path() + "/.velmora-L1nk00").c_str()), 0);
    dateBack(dir.path() + "/.velmora-L1nk00", 600);

    EXPECT_EQ(removeStaleTemporaryFiles(dir.path(), STALE_TEMPORARY_FILE_AGE), 2u);
    EXPECT_EQ(sortedEntriesOf(dir.path()),
              (std::vector<std::string>{".velmora-D1r000", ".velmora-L1nk00", ".velmora-Yy9876",
                                        ".velmora-a1B2c", ".velmora-a1B2c3d", ".velmora-a1B_c3",
                                        "selfieImage.jpg", "target.jpg", "velmora-a1B2c3"}));
    // A folder that is not one, or is missing: nothing happens.
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path() + "/target.jpg", STALE_TEMPORARY_FILE_AGE), 0u);
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path() + "/none", STALE_TEMPORARY_FILE_AGE), 0u);
}

// The sweep knows the writer's temporary files by the name the writer gives them.
TEST(TemporaryFilesTest, TheWritersTemporaryFileHasTheNameTheSweepLooksFor) {
    TempDir dir;
    std::vector<std::string> during;
    // The callback runs while the temporary file exists, which is the one moment its name can be
    // listed. Returning false then abandons the write, and a single entry in the listing shows
    // that nothing has yet been created under the target's name.
    writeFileAtomically(dir.path() + "/photo.png", [&](const FileSink&) {
        during = entriesOf(dir.path());
        return false;
    });
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(isTemporaryFileName(during[0])) << during[0];
}

TEST_F(DocumentsTest, ConfigDirectoryFollowsTheEnvironment) { EXPECT_EQ(configDirectory(), configDir()); }

TEST(WriteFileTest, WritesAtomicallyPrivateAndLeavesNoTemporaryFiles) {
    // Both durability settings must give the same contents, mode and directory listing.
    for (const auto durability : {Durability::Synced, Durability::Cached}) {
        SCOPED_TRACE(durability == Durability::Synced ? "synced" : "cached");
        TempDir dir;
        const std::string path = dir.path() + "/image.jpg";
        EXPECT_FALSE(writeFileAtomically(path, bytesOf("first"), 0600, durability));
        EXPECT_EQ(readFile(path), bytesOf("first"));
        EXPECT_EQ(modeOf(path), 0600u);

        // Replacing a file that someone made readable to all gives a private file again.
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        // The mode comes from the argument and not from the file being replaced, so 0644 goes back
        // to 0600.
        EXPECT_FALSE(writeFileAtomically(path, bytesOf("second, longer"), 0600, durability));
        EXPECT_EQ(readFile(path), bytesOf("second, longer"));
        EXPECT_EQ(modeOf(path), 0600u);

        // Empty contents are a valid write: the file exists afterwards and reads as present but
        // empty bytes, which differs from the absent result for a missing file.
        EXPECT_FALSE(writeFileAtomically(path, Bytes{}, 0600, durability));
        EXPECT_EQ(readFile(path), Bytes{});
        EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"image.jpg"});
    }
}

TEST(WriteFileTest, ContentsMadeInPiecesReplaceTheFileOnlyWhenWhole) {
    TempDir dir;
    const std::string path = dir.path() + "/idImage.jpg";
    ASSERT_FALSE(writeFileAtomically(path, bytesOf("old")));
    // Builds a producer that hands the sink three pieces of six bytes and then returns the given
    // verdict. With false, all 18 bytes have been accepted and the old contents must still
    // survive, so the return value decides on replacement, not the amount written.
    const auto inPieces = [](bool finish) {
        return [finish](const FileSink& sink) {
            const Bytes piece = bytesOf("piece;");
            for (int i = 0; i < 3; ++i) {
                // A sink that returns false has failed, so the producer stops and passes the
                // failure on instead of sending more pieces.
                if (!sink(piece.data(), piece.size())) return false;
            }
            return finish;
        };
    };
    const auto error = writeFileAtomically(path, inPieces(false), 0600, Durability::Cached);
    ASSERT_TRUE(error);
    EXPECT_EQ(readFile(path), bytesOf("old"));
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"idImage.jpg"});

    EXPECT_FALSE(writeFileAtomically(path, inPieces(true), 0600, Durability::Cached));
    EXPECT_EQ(readFile(path), bytesOf("piece;piece;piece;"));
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"idImage.jpg"});
}

TEST(ReadFileTest, AFileReadInPiecesAndAgainFromTheStart) {
    TempDir dir;
    const std::string path = dir.path() + "/photo";
    ASSERT_FALSE(writeFileAtomically(path, bytesOf("0123456789")));
    FileReader file(path, 100);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.sizeWhenOpened(), 10u);
    std::uint8_t out[8];
    // Ten bytes read through an eight-byte buffer come as 8, then 2, then 0. Zero marks the end of
    // the file and is still a present value, whereas a reader that failed to open returns an
    // absent one, as checked at the end of this test.
    EXPECT_EQ(file.read(out, 8), 8u);
    EXPECT_EQ(file.read(out, 8), 2u);
    EXPECT_EQ(file.read(out, 8), 0u);
    ASSERT_TRUE(file.rewind());
    EXPECT_EQ(file.read(out, 8), 8u);
    EXPECT_EQ(out[0], '0');

    // The size limit is applied when opening: the ten-byte file with a limit of 9 is refused as a
    // whole, not cut to nine bytes.
    const struct {
        std::string path;
        std::size_t limit;
        ReadFailure failure;
    } refused[] = {{dir.path(), 100, ReadFailure::IsDirectory},
                   {dir.path() + "/missing", 100, ReadFailure::Missing},
                   {path, 9, ReadFailure::TooLarge},
                   {"/dev/null", 100, ReadFailure::NotRegularFile}};
    for (const auto& c : refused) {
        FileReader other(c.path, c.limit);
        EXPECT_FALSE(other.isOpen()) << c.path;
        EXPECT_EQ(other.failure(), c.failure) << c.path;
        EXPECT_FALSE(other.read(out, 8)) << c.path;
    }
}

TEST(WriteFileTest, ReportsFailuresAsADescription) {
    TempDir dir;
    const std::string missing = dir.path() + "/no/such/dir/file.png";
    // Missing parent directories are not created by the writer; the system's own error text must
    // appear in the description.
    auto error = writeFileAtomically(missing, bytesOf("x"));
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("No such file or directory"), std::string::npos) << *error;
    EXPECT_FALSE(readFile(missing));

    // The target is a directory: the rename fails and the temporary file goes away; the directory
    // is never exchanged for the file.
    ASSERT_EQ(::mkdir((dir.path() + "/taken").c_str(), 0700), 0);
    for (const auto durability : {Durability::Synced, Durability::Cached}) {
        error = writeFileAtomically(dir.path() + "/taken", bytesOf("x"), 0600, durability);
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->empty());
        EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"taken"});
        EXPECT_TRUE(entriesOf(dir.path() + "/taken").empty());
    }
}

TEST(ReadFileTest, AbsentForWhatIsNotARegularFile) {
    TempDir dir;
    EXPECT_FALSE(readFile(dir.path() + "/missing"));
    EXPECT_FALSE(readFile(dir.path()));
    EXPECT_FALSE(readFile(""));
    ASSERT_FALSE(writeFileAtomically(dir.path() + "/empty", Bytes{}));
    EXPECT_EQ(readFile(dir.path() + "/empty"), Bytes{});
    Bytes binary;
    // The values wrap modulo 256, and since 31 is odd they run through all 256 byte values, zero
    // and newline included. At 70000 bytes the file is longer than 64 KiB, so a reader with a
    // buffer of that size needs more than one pass.
    for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<std::uint8_t>(i * 31));
    ASSERT_FALSE(writeFileAtomically(dir.path() + "/binary", binary));
    EXPECT_EQ(readFile(dir.path() + "/binary"), binary);
}

TEST(ReadFileTest, RegularFilesOnlyWithinTheLimitAndNothingBlocks) {
    TempDir dir;
    const std::string fifo = dir.path() + "/standard.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The text is exactly eleven bytes long, so the last two cases below pin the limit as
    // inclusive: 10 gives TooLarge and 11 reads the whole file.
    ASSERT_FALSE(writeFileAtomically(dir.path() + "/eleven", bytesOf("eleven byte")));
    struct Case {
        std::string path;
        std::size_t limit;
        ReadFailure failure;
    };
    const Case cases[] = {
        {fifo, 100, ReadFailure::NotRegularFile},  // a pipe with no writer: refused, not waited on
        {"/dev/zero", 100, ReadFailure::NotRegularFile},
        {"/dev/null", 100, ReadFailure::NotRegularFile},
        {dir.path(), 100, ReadFailure::IsDirectory},
        {dir.path() + "/missing", 100, ReadFailure::Missing},
        {"", 100, ReadFailure::Missing},
        {dir.path() + "/eleven", 10, ReadFailure::TooLarge},
        {dir.path() + "/eleven", 11, ReadFailure::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
        const auto result = readRegularFile(c.path, c.limit);
        EXPECT_EQ(result.failure, c.failure);
        // A result carries either data or an error text: data is present and the error empty
        // exactly when the failure is None.
        EXPECT_EQ(result.data.has_value(), c.failure == ReadFailure::None);
        EXPECT_EQ(result.error.empty(), c.failure == ReadFailure::None) << result.error;
    }
    EXPECT_EQ(readRegularFile(dir.path() + "/eleven", 11).data, bytesOf("eleven byte"));
    EXPECT_FALSE(readFile(fifo));
}

TEST(FileSystemTest, CreateDirectories) {
    TempDir dir;
    const std::string nested = dir.path() + "/a/b/c";
    EXPECT_TRUE(createDirectories(nested, 0700));
    EXPECT_EQ(modeOf(nested), 0700u);
    // Repeating the call on an existing directory counts as success, while a regular file at the
    // path, or as one of its parents, makes the call return false.
    EXPECT_TRUE(createDirectories(nested, 0700));
    ASSERT_FALSE(writeFileAtomically(dir.path() + "/file", bytesOf("x")));
    EXPECT_FALSE(createDirectories(dir.path() + "/file", 0700));
    EXPECT_FALSE(createDirectories(dir.path() + "/file/below", 0700));
}

}  // namespace

namespace {

TEST(FileSystemTest, PathsWithANulCharacterAreRefused) {
    velmora::testing::TempDir dir;
    const std::string real = dir.path() + "/file";
    ASSERT_FALSE(platform::foundation::writeFileAtomically(real, {1, 2}));
    // The explicit length is needed because the constructor would otherwise stop at the NUL and
    // add nothing. System calls also stop there, so without a check this name would reach the real
    // file.
    const std::string tricky = real + std::string("\0.bak", 5);
    EXPECT_FALSE(platform::foundation::readFile(tricky));
    EXPECT_TRUE(platform::foundation::writeFileAtomically(tricky, {3}));
    // The original two bytes show that the refused write did not land on the file named by the
    // part before the NUL.
    EXPECT_EQ(platform::foundation::readFile(real), (platform::foundation::Bytes{1, 2}));
    EXPECT_TRUE(platform::foundation::writeFileAtomically("", {3}));
}

}  // namespace
