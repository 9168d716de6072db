#pragma once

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
std::optional<Bytes> readFile(const std::string& path);

}  // namespace platform::foundation
