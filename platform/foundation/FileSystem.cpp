/*
 * Turns paths into file URLs and back, finds and creates the application's directories, and reads
 * and writes files on descriptors. A write goes from the producer through a sink into a temporary
 * file beside the target, which takes the target's name only after every step has succeeded. The
 * temporary name's prefix and length are shared by the writer and by the sweep that deletes
 * leftovers, so the two must change together. Reads pass one gate that opens, checks and sizes the
 * file before a byte is taken. The only state kept between calls is the locked set of directories
 * already swept.
 */
#include "platform/foundation/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <set>
#include <string_view>

namespace platform::foundation {
namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

// The slash is left alone so that it still separates folders, while "%" itself is encoded, which
// lets percentDecode give back the same bytes. A space (0x20) becomes "%20". The loop variable
// must stay unsigned: a negative char would index outside the hex table.
std::string percentEncodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An escape that is cut short or has a bad digit is copied as it stands: "%4" and "%zz" come out
// unchanged. "%2F" gives 2 * 16 + 15 = 47, which is "/".
std::string percentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    return "/tmp";
}

// A relative value is ignored, so the base doesn't depend on the working directory. With HOME at
// "/home/u" and XDG_CONFIG_HOME unset, "/.config" gives "/home/u/.config".
std::string xdgBase(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    return homeDirectory() + fallback;
}

// A variable that is set but empty counts as unset. Unlike xdgBase, this accepts a relative value.
std::string envOr(const char* variable, const std::string& fallback) {
    if (const char* value = std::getenv(variable); value && *value) return value;
    return fallback;
}

// Puts the file at `temporary` in the place of `path`, which readers then see old or new, whole.
// A rename over an existing file makes ext4 write the new file's data out within the rename (to
// spare programs that never flush a zero-length file after a crash): tens of milliseconds for a
// photo. Where the caller asked for no flush and a regular file is there, the two names are
// exchanged instead, which is as atomic for readers, and the old file is removed under the
// temporary name.
bool replaceFile(const char* temporary, const char* path, Durability durability) {
    struct stat old {};
    // lstat looks at a link itself, not its target, so a symbolic link at `path` goes to the plain
    // rename below and is replaced, not exchanged.
    if (durability == Durability::Cached && ::lstat(path, &old) == 0 && S_ISREG(old.st_mode) &&
        ::renameat2(AT_FDCWD, temporary, AT_FDCWD, path, RENAME_EXCHANGE) == 0) {
        ::unlink(temporary);
        // The new file is already in place here, so a failed unlink doesn't turn the write into a
        // failure. The name left behind matches isTemporaryFileName, so a later sweep can pick it
        // up.
        return true;
    }
    // Anything else there (which a rename refuses or replaces as it should), nothing there yet,
    // or a file system that cannot exchange.
    return ::rename(temporary, path) == 0;
}

}  // namespace

URL URL::fileURLWithPath(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') {
        char cwd[4096];
        // A relative path is joined to the working directory, or to "/" when that can't be read.
        // Parts such as ".." are kept, not resolved.
        absolute = appendPathComponent(getcwd(cwd, sizeof cwd) ? cwd : "/", path);
    }
    return URL("file://" + percentEncodePath(absolute));
}

std::optional<URL> URL::fromString(const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    // The scheme must start with a letter; digits, "+", "-" and "." are accepted only after it. So
    // "a1:x" passes and "1a:x" does not.
    for (std::size_t i = 0; i < colon; ++i) {
        char c = text[i];
        bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                  (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
        if (!ok) return std::nullopt;
    }
    // Blanks and control characters are refused anywhere in the text, while bytes from 0x80 up are
    // let through unchanged.
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
    }
    return URL(text);
}

bool URL::isFileURL() const { return text_.rfind("file://", 0) == 0; }

std::string URL::path() const {
    std::string rest;
    auto scheme = text_.find("://");
    if (scheme == std::string::npos) {
        // Without "://" everything after the first colon is the path, so "mailto:a@b" gives "a@b".
        rest = text_.substr(text_.find(':') + 1);
    } else {
        rest = text_.substr(scheme + 3);
        auto slash = rest.find('/');
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    // The query and fragment are cut off before decoding, so that an encoded "%3F" in a file name
    // stays part of the path instead of ending it.
    if (auto query = rest.find_first_of("?#"); query != std::string::npos) rest.resize(query);
    return percentDecode(rest);
}

// Trailing slashes are dropped first, so "/a/b/" gives "b". The root alone gives an empty string.
std::string URL::lastPathComponent() const {
    std::string p = path();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// "/a//" and "/b" give "/a/b". An empty directory adds no slash, so the result stays relative, and
// the root is handled apart to avoid "//b".
std::string appendPathComponent(const std::string& directory, const std::string& name) {
    std::string dir = directory;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::size_t start = 0;
    while (start < name.size() && name[start] == '/') ++start;
    if (dir.empty()) return name.substr(start);
    if (dir == "/") return "/" + name.substr(start);
    return dir + "/" + name.substr(start);
}

bool createDirectories(const std::string& path, unsigned mode) {
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from `pos + 1` steps over a leading slash. For "/a/b" the rounds make "/a" and
        // then, when no slash is left and `pos` is npos, the whole path.
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        // EEXIST is also reported when a plain file has the name, which is why the final stat
        // checks that the full path is a directory.
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string documentsDirectory() {
    std::string dir = envOr("VELMORA_DOCUMENTS_DIR", xdgBase("XDG_DATA_HOME", "/.local/share") + "/velmora/Documents");
    createDirectories(dir, 0700);
    static std::mutex sweptMutex;
    static std::set<std::string> swept;
    std::lock_guard lock(sweptMutex);
    // The insertion succeeds only the first time a directory is seen, and the set is keyed by path
    // because the environment may name another one later. The lock is held through the sweep, so a
    // second caller waits for it to finish.
    if (swept.insert(dir).second) removeStaleTemporaryFiles(dir, STALE_TEMPORARY_FILE_AGE);
    return dir;
}

namespace {
constexpr std::string_view TEMPORARY_PREFIX = ".velmora-";
constexpr std::size_t TEMPORARY_SUFFIX_LENGTH = 6;  // what mkstemp puts for "XXXXXX"
}  // namespace

bool isTemporaryFileName(const std::string& name) {
    if (name.size() != TEMPORARY_PREFIX.size() + TEMPORARY_SUFFIX_LENGTH ||
        name.compare(0, TEMPORARY_PREFIX.size(), TEMPORARY_PREFIX) != 0)
        return false;
    for (std::size_t i = TEMPORARY_PREFIX.size(); i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

std::size_t removeStaleTemporaryFiles(const std::string& directory, std::chrono::seconds minimumAge) {
    // O_NOFOLLOW refuses a directory that is itself a link. The checks and removals below go
    // through this descriptor, so they stay in the same folder even if its path is renamed
    // meanwhile.
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dirFd < 0) return 0;
    // On success the listing owns the descriptor and closedir closes it; only the failure branch
    // closes it by hand.
    DIR* listing = ::fdopendir(dirFd);
    if (!listing) {
        ::close(dirFd);
        return 0;
    }
    const std::time_t now = std::time(nullptr);
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!isTemporaryFileName(name)) continue;
        struct stat info {};
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        // With a minimum of 300 seconds, an age of 299 keeps the file and 300 removes it. A time
        // stamp in the future gives a negative age, so that file is kept too.
        if (now - info.st_mtime < minimumAge.count()) continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

std::string configDirectory() {
    return envOr("VELMORA_CONFIG_DIR", xdgBase("XDG_CONFIG_HOME", "/.config") + "/velmora");
}

std::optional<std::string> writeFileAtomically(const std::string& path,
                                               const std::function<bool(const FileSink&)>& produce, unsigned mode,
                                               Durability durability) {
    const auto failure = [](int err) {
        return std::optional<std::string>(std::string("The file couldn't be saved: ") + std::strerror(err));
    };
    // A NUL inside the path would cut it short in the system calls and name a different file.
    if (path.empty() || path.find('\0') != std::string::npos) return failure(EINVAL);
    const auto slash = path.rfind('/');
    // The temporary file must share the target's folder, since a rename can't cross file systems.
    // "a" gives ".", "/a" gives "/" and "/d/a" gives "/d".
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string tmpl =
        appendPathComponent(dir, std::string(TEMPORARY_PREFIX) + std::string(TEMPORARY_SUFFIX_LENGTH, 'X'));
    // mkstemp writes the chosen name over the X's, so it needs a writable buffer ending in NUL;
    // later steps use this buffer as the file's name.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return failure(errno);
    // For failures once the temporary file exists. The error number is passed by value, so the
    // close and unlink here can't overwrite it.
    auto fail = [&](int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(name.data());
        return failure(err);
    };
    // mkstemp ignores the caller's mode, and fchmod sets it exactly, without the umask.
    if (::fchmod(fd, mode) != 0) return fail(errno);
    int writeError = 0;
    const FileSink sink = [&](const std::uint8_t* data, std::size_t size) {
        // A write may take only part of the data, so the loop advances and goes on. An interrupted
        // call is retried; another error is remembered and makes every later call answer false.
        while (size > 0 && writeError == 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0) {
                if (errno != EINTR) writeError = errno;
                continue;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return writeError == 0;
    };
    // Whatever made the producer stop, no part of its file replaces the old one.
    if (!produce(sink)) return fail(writeError != 0 ? writeError : ECANCELED);
    // Catches a producer that ignored the sink's false answer and still returned true.
    if (writeError != 0) return fail(writeError);
    // The flush comes before the rename, so the target's name never refers to contents that
    // haven't reached the disk.
    if (durability == Durability::Synced && ::fsync(fd) != 0) return fail(errno);
    const int closed = ::close(fd);
    // Cleared before the result is checked, so that `fail` doesn't close the same descriptor
    // twice.
    fd = -1;
    if (closed != 0) return fail(errno);
    if (!replaceFile(name.data(), path.c_str(), durability)) return fail(errno);
    return std::nullopt;
}

std::optional<std::string> writeFileAtomically(const std::string& path, const Bytes& data, unsigned mode,
                                               Durability durability) {
    return writeFileAtomically(
        path, [&data](const FileSink& sink) { return sink(data.data(), data.size()); }, mode, durability);
}

namespace {

// The descriptor of a regular file of at most `maxBytes`, or -1 with the reason.
int openRegularFile(const std::string& path, std::size_t maxBytes, std::size_t& size, ReadFailure& failure,
                    std::string& error) {
    const auto fail = [&](ReadFailure why, std::string text) {
        failure = why;
        error = std::move(text);
        return -1;
    };
    if (path.empty() || path.find('\0') != std::string::npos) return fail(ReadFailure::Missing, std::strerror(ENOENT));
    // Non-blocking, so that opening a pipe with no writer returns at once; plain descriptors,
    // because a stream would throw on a directory.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == EISDIR) return fail(ReadFailure::IsDirectory, "is a directory");
        if (errno == ENOENT) return fail(ReadFailure::Missing, std::strerror(errno));
        return fail(ReadFailure::CannotOpen, std::strerror(errno));
    }
    // Closes the descriptor on every refusal below; setting its `fd` to -1 at the end hands
    // ownership to the caller.
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};
    struct stat info {};
    // The checks use the open descriptor, not the path, so they describe the very file that will
    // be read. Opening a directory read-only succeeds, so it is caught here and not by EISDIR.
    if (::fstat(fd, &info) != 0) return fail(ReadFailure::ReadError, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return fail(ReadFailure::IsDirectory, "is a directory");
    if (!S_ISREG(info.st_mode)) return fail(ReadFailure::NotRegularFile, "is not a regular file");
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return fail(ReadFailure::TooLarge, "is larger than " + std::to_string(maxBytes) + " bytes");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    size = static_cast<std::size_t>(info.st_size);
    closer.fd = -1;
    return fd;
}

}  // namespace

FileReader::FileReader(const std::string& path, std::size_t maxBytes)
    : fd_(openRegularFile(path, maxBytes, size_, failure_, error_)) {}

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

// An interrupted read is retried. After a read error errno is left set, and readRegularFile uses
// it for its message.
std::optional<std::size_t> FileReader::read(std::uint8_t* out, std::size_t size) {
    if (fd_ < 0) return std::nullopt;
    for (;;) {
        const ssize_t n = ::read(fd_, out, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return std::nullopt;
    }
}

bool FileReader::rewind() { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0; }

FileReadResult readRegularFile(const std::string& path, std::size_t maxBytes) {
    FileReadResult result;
    FileReader file(path, maxBytes);
    if (!file.isOpen()) {
        result.failure = file.failure();
        result.error = file.error();
        return result;
    }
    auto fail = [&](ReadFailure failure, std::string error) {
        result.failure = failure;
        result.error = std::move(error);
        return result;
    };
    Bytes data;
    // The size at opening only saves reallocations; the loop reads to the real end, as the file
    // may have grown or shrunk.
    data.reserve(file.sizeWhenOpened());
    std::uint8_t chunk[65536];
    for (;;) {
        const auto n = file.read(chunk, sizeof chunk);
        if (!n) return fail(ReadFailure::ReadError, std::strerror(errno));
        if (*n == 0) break;
        // `data` never exceeds `maxBytes`, so the subtraction can't wrap. With a limit of 100 and
        // 90 bytes held, a piece of 20 is more than the 10 left and is refused before it is added.
        if (*n > maxBytes - data.size()) {
            return fail(ReadFailure::TooLarge, "is larger than " + std::to_string(maxBytes) + " bytes");
        }
        data.insert(data.end(), chunk, chunk + *n);
    }
    result.data = std::move(data);
    return result;
}

std::optional<Bytes> readFile(const std::string& path) {
    return readRegularFile(path, std::numeric_limits<std::size_t>::max()).data;
}

}  // namespace platform::foundation
