#include "platform/capture/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "platform/graphics/PictureHeader.h"

namespace platform::capture {

namespace {
// More than any picture within the pixel limit needs, even uncompressed.
constexpr std::uint64_t MAX_FILE_BYTES = 256ull << 20;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool readAll(int fd, std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The file's bytes once it has passed every check before decoding; the sentence's ending otherwise.
std::optional<std::string> load(const std::string& path, std::vector<std::uint8_t>& bytes) {
    // Without O_NONBLOCK, opening a pipe that nobody writes to waits for ever; a regular file
    // reads the same either way.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) return "cannot be opened.";
    if (!S_ISREG(status.st_mode)) return "is not a regular file.";
    if (static_cast<std::uint64_t>(status.st_size) > MAX_FILE_BYTES) return "is too large a file.";
    bytes.resize(static_cast<std::size_t>(status.st_size));
    if (!readAll(file.get(), bytes)) return "could not be read.";

    const auto size = graphics::pictureSize(bytes.data(), bytes.size());
    if (!size) return "is not a picture whose size can be told.";
    if (size->pixels() > graphics::MAX_PICTURE_PIXELS) {
        return "is too large (" + std::to_string(size->width) + " x " + std::to_string(size->height) +
               " pixels).";
    }
    return std::nullopt;
}

std::string sentence(const std::string& path, const std::string& why) {
    return "The picture " + path + " " + why;
}
}  // namespace

PictureFile PictureFile::read(const std::string& path) {
    PictureFile result;
    try {
        std::vector<std::uint8_t> bytes;
        if (auto why = load(path, bytes)) {
            result.issue = sentence(path, *why);
            return result;
        }
        result.picture = cv::imdecode(bytes, cv::IMREAD_COLOR);
    } catch (const std::exception&) {
        result.picture.release();
    }
    if (result.picture.empty()) result.issue = sentence(path, "cannot be decoded.");
    return result;
}

std::optional<std::string> PictureFile::check(const std::string& path) {
    try {
        std::vector<std::uint8_t> bytes;
        if (auto why = load(path, bytes)) return sentence(path, *why);
    } catch (const std::exception&) {
        return sentence(path, "could not be read.");
    }
    return std::nullopt;
}

}  // namespace platform::capture
