/*
 * Serves picture files as camera frames. The source lists the usable files at its path, by
 * extension and in sorted order, and makeReader hands that list to a PictureReader, which decodes
 * one file per read and wraps round at the end. The availability check uses the same listing, so
 * both follow the same rules about what counts as a picture.
 */
#include "platform/capture/ImageFolderFrameSource.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "platform/capture/PictureFile.h"

namespace platform::capture {

namespace {

// Cycles through a fixed list of files; next_ is the index of the file to try next and stays below
// the list's size.
class PictureReader final : public FrameReader {
public:
    explicit PictureReader(std::vector<std::string> files) : files_(std::move(files)) {}

    std::optional<Error> open(const CaptureSize&) override {
        if (files_.empty()) return Error::make(Error::DEVICE_NOT_AVAILABLE, "There are no pictures to show.");
        return std::nullopt;
    }

    bool read(cv::Mat& picture) override {
        // One round at most, so a list in which no file decodes ends with false instead of looping
        // forever. With three files and the second unreadable, a read starting at index 1 returns
        // the third and leaves next_ at 0. An empty list never enters the loop, which also avoids
        // the modulo by zero.
        for (std::size_t tries = 0; tries < files_.size(); ++tries) {
            const std::string& file = files_[next_];
            next_ = (next_ + 1) % files_.size();
            picture = PictureFile::read(file).picture;
            if (!picture.empty()) return true;
        }
        return false;
    }

    bool rewind() override {
        next_ = 0;
        return true;
    }
    double framesPerSecond() const override { return ImageFolderFrameSource::FRAMES_PER_SECOND; }
    bool isStill() const override { return files_.size() == 1; }
    Framing framing() const override { return Framing::wholePicture; }

private:
    std::vector<std::string> files_;
    std::size_t next_ = 0;
};

}  // namespace

ImageFolderFrameSource::ImageFolderFrameSource(std::string path) : path_(std::move(path)) {}

bool ImageFolderFrameSource::isPictureFile(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // Lower-casing lets "SCAN.PNG" match the list below.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* const known[] = {".png",  ".jpg",  ".jpeg", ".bmp", ".tif",
                                        ".tiff", ".webp", ".pbm",  ".pgm", ".ppm"};
    return std::any_of(std::begin(known), std::end(known), [&](const char* k) { return extension == k; });
}

std::vector<std::string> ImageFolderFrameSource::pictureFiles(const std::string& path) {
    std::error_code error;
    std::vector<std::string> files;
    if (std::filesystem::is_directory(path, error)) {
        for (std::filesystem::directory_iterator it(path, error), end; !error && it != end;
             it.increment(error)) {
            if (it->is_regular_file(error) && isPictureFile(it->path().string()))
                files.push_back(it->path().string());
        }
        // Directory iteration has no guaranteed order. The sort compares characters, not numbers,
        // so "img10.png" comes before "img2.png".
        std::sort(files.begin(), files.end());
    } else if (std::filesystem::is_regular_file(path, error) && isPictureFile(path)) {
        files.push_back(path);
    }
    return files;
}

std::optional<Error> ImageFolderFrameSource::checkAvailability() {
    const auto files = pictureFiles(path_);
    if (files.empty())
        return Error::make(Error::DEVICE_NOT_AVAILABLE, "There are no pictures at " + path_ + ".");
    // One file with a recognised format is enough, since the reader skips those that fail. This
    // does not decode the picture, so a damaged file can still pass here and fail later.
    for (const auto& file : files) {
        if (cv::haveImageReader(file)) return std::nullopt;
    }
    return Error::make(Error::DEVICE_NOT_AVAILABLE, "The pictures at " + path_ + " cannot be read.");
}

std::unique_ptr<FrameReader> ImageFolderFrameSource::makeReader() const {
    // The folder is listed afresh for each reader, so a new reader sees files added since the last
    // one was made.
    return std::make_unique<PictureReader>(pictureFiles(path_));
}

}  // namespace platform::capture
