#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::foundation {

using Bytes = std::vector<std::uint8_t>;

// A file or network address. File URLs print as "file://" followed by the percent-encoded
// absolute path, as the platform writes them.
class URL {
public:
    static URL fileURLWithPath(const std::string& path);
    // Parses an absolute URL with a scheme; absent for text that is not one.
    static std::optional<URL> fromString(const std::string& text);

    const std::string& absoluteString() const { return text_; }
    bool isFileURL() const;
    // The decoded path of a file URL; the path part of any other URL.
    std::string path() const;
    std::string lastPathComponent() const;
    bool operator==(const URL&) const = default;

private:
    explicit URL(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// Joins with exactly one "/" between the two.
std::string appendPathComponent(const std::string& directory, const std::string& name);

// The application's documents directory: $VELMORA_DOCUMENTS_DIR, else "velmora/Documents" under
// the XDG data home. Created with mode 0700 when missing. The first time a process uses a
// directory, the temporary files that a killed writer left in it are removed (see below).
std::string documentsDirectory();
// The library's settings directory: $VELMORA_CONFIG_DIR, else "velmora" under the XDG config home.
std::string configDirectory();

// Creates the directory and its parents with `mode`; true when it exists afterwards.
bool createDirectories(const std::string& path, unsigned mode);

// Whether a written file is flushed to the disk before it replaces the old one. Synced survives a
// power cut; Cached leaves the flush to the system, for files that are read back at once and whose
// loss in a crash loses nothing more than the work that made them.
enum class Durability { Synced, Cached };

// Writes through a temporary file in the same directory and a rename, so a reader sees the old
// file or the new one, never a part. Returns the error's description on failure.
std::optional<std::string> writeFileAtomically(const std::string& path, const Bytes& data,
                                               unsigned mode = 0600, Durability durability = Durability::Synced);
// The same for contents made a piece at a time: `produce` hands each piece to the sink it is
// given, which answers false once a write has failed. Nothing replaces the file unless `produce`
// returns true.
using FileSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;
std::optional<std::string> writeFileAtomically(const std::string& path,
                                               const std::function<bool(const FileSink&)>& produce,
                                               unsigned mode = 0600, Durability durability = Durability::Synced);

// Whether `name` is what writeFileAtomically calls its temporary files: ".velmora-" and six
// letters or digits.
bool isTemporaryFileName(const std::string& name);
// A writer killed between making its temporary file and renaming it leaves the file for good.
// Removes from `directory` the regular files (never a link, whatever it points to, nor a folder) of
// that naming, owned by this user, whose contents last changed at least `minimumAge` ago: a younger
// one may belong to a writer still at work. Returns how many went.
std::size_t removeStaleTemporaryFiles(const std::string& directory, std::chrono::seconds minimumAge);
inline constexpr std::chrono::seconds STALE_TEMPORARY_FILE_AGE{5 * 60};

// Reads a regular file whole. Anything else (a directory, a pipe, a device) is refused without
// being opened for reading, so a pipe with no writer cannot block the caller, and `maxBytes` stops
// a file that is larger, or grows while it is read.
enum class ReadFailure {
    None,
    Missing,
    CannotOpen,  // no permission, for one; `error` holds the system's reason
    IsDirectory,
    NotRegularFile,  // a pipe, a socket or a device
    TooLarge,
    ReadError,
};
struct FileReadResult {
    std::optional<Bytes> data;
    ReadFailure failure = ReadFailure::None;
    std::string error;  // what is wrong, in plain words; empty on success
};
FileReadResult readRegularFile(const std::string& path, std::size_t maxBytes);
// The same without a size limit, for the library's own files; absent on any failure.
std::optional<Bytes> readFile(const std::string& path);

// A regular file read a piece at a time, opened with the refusals of readRegularFile (its size
// when opened checked against `maxBytes`; a reader that must not take more than that counts).
class FileReader {
public:
    FileReader(const std::string& path, std::size_t maxBytes);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    ReadFailure failure() const { return failure_; }
    const std::string& error() const { return error_; }
    std::size_t sizeWhenOpened() const { return size_; }

    // Up to `size` bytes into `out`: how many, 0 at the end, absent on a read error.
    std::optional<std::size_t> read(std::uint8_t* out, std::size_t size);
    // Back to the first byte.
    bool rewind();

private:
    std::size_t size_ = 0;
    ReadFailure failure_ = ReadFailure::None;
    std::string error_;
    int fd_ = -1;  // last: opening it sets the members above
};

}  // namespace platform::foundation
