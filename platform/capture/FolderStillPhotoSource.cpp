/*
 * Turns picture files into JPEG photos, one a call, and ignores the current frame. The mutex is
 * held for the whole capture, so concurrent calls take turns on the shared list and position.
 */
#include "platform/capture/FolderStillPhotoSource.h"

#include <opencv2/imgcodecs.hpp>

#include "platform/capture/FrameShaper.h"
#include "platform/capture/ImageFolderFrameSource.h"
#include "platform/capture/PictureFile.h"

namespace platform::capture {

StillPhoto FolderStillPhotoSource::capture(const PixelBufferRef&) {
    std::lock_guard lock(mutex_);
    // True on the first call as well, since 0 >= 0 with an empty list.
    if (next_ >= files_.size()) {
        files_ = ImageFolderFrameSource::pictureFiles(path_);
        next_ = 0;
    }
    std::string issue;
    // With three files and `next_` at 1, an unreadable file 1 is skipped and file 2 taken; `next_`
    // is then 3, so the next call lists the pictures again.
    for (std::size_t tries = files_.size(); tries > 0 && next_ < files_.size(); --tries) {
        PictureFile file = PictureFile::read(files_[next_++]);
        if (file.picture.empty()) {
            issue = std::move(file.issue);
            continue;
        }
        const cv::Mat portrait = FrameShaper::portrait(file.picture, Framing::wholePicture);
        std::vector<std::uint8_t> jpeg;
        if (!cv::imencode(".jpg", portrait, jpeg, {cv::IMWRITE_JPEG_QUALITY, 90})) {
            return {std::nullopt, Error::make(Error::ENCODING_FAILED, "The photo could not be encoded.")};
        }
        return {std::move(jpeg), std::nullopt};
    }
    return {std::nullopt, Error::make(Error::NO_FRAME_AVAILABLE,
                                      issue.empty() ? "There is no picture to take at " + path_ + "." : issue)};
}

}  // namespace platform::capture
