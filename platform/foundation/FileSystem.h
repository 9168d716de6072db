#pragma once

#include <cstddef>
#include <cstdint>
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
// the XDG data home. Created with mode 0700 when missing.
std::string documentsDirectory();
// The library's settings directory: $VELMORA_CONFIG_DIR, else "velmora" under the XDG config home.
std::string configDirectory();

// Creates the directory and its parents with `mode`; true when it exists afterwards.
bool createDirectories(const std::string& path, unsigned mode);

// Writes through a temporary file in the same directory and a rename, so a reader sees the old
// file or the new one, never a part. Returns the error's description on failure.
std::optional<std::string> writeFileAtomically(const std::string& path, const Bytes& data,
                                               unsigned mode = 0600);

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

}  // namespace platform::foundation
