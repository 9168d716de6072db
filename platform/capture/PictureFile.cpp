/*
 * Reads a picture file into memory and decodes it, checking cheaply before doing anything costly:
 * file type, then file size, then the dimensions in the header, and only then the pixels. Each
 * failure goes through the refuse lambda, which records a sentence in the result, and exceptions
 * from allocation or decoding end up there as well.
 */
#include "platform/capture/PictureFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "platform/graphics/PictureHeader.h"

namespace platform::capture {

namespace {
// More than any picture within the pixel limit needs, even uncompressed.
constexpr std::uint64_t MAX_FILE_BYTES = 256ull << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
}  // namespace

PictureFile PictureFile::read(const std::string& path) {
    PictureFile result;
    auto refuse = [&](const std::string& why) {
        result.issue = "The picture " + path + " " + why;
        return result;
    };
    try {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
        struct stat status {};
        // The status comes from the open file, not from the path, so the checks apply to the very
        // file that is read even if the path is replaced meanwhile.
        if (!file || ::fstat(::fileno(file.get()), &status) != 0) return refuse("cannot be opened.");
        if (!S_ISREG(status.st_mode)) return refuse("is not a regular file.");
        if (static_cast<std::uint64_t>(status.st_size) > MAX_FILE_BYTES) return refuse("is too large a file.");
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
        if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
            return refuse("could not be read.");

        // A small compressed file can declare enormous dimensions, so the header is consulted
        // before imdecode allocates memory for the pixels.
        const auto size = graphics::pictureSize(bytes.data(), bytes.size());
        if (!size) return refuse("is not a picture whose size can be told.");
        if (size->pixels() > graphics::MAX_PICTURE_PIXELS) {
            return refuse("is too large (" + std::to_string(size->width) + " x " + std::to_string(size->height) +
                          " pixels).");
        }
        result.picture = cv::imdecode(bytes, cv::IMREAD_COLOR);
        if (result.picture.empty()) return refuse("cannot be decoded.");
    } catch (const std::exception&) {
        // Callers such as PictureReader recognise failure by an empty picture, so no pixels may
        // remain beside an issue.
        result.picture.release();
        return refuse("cannot be decoded.");
    }
    return result;
}

}  // namespace platform::capture
