#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/capture/StillPhotoSource.h"

namespace platform::capture {

// Photos from pictures: each capture takes the next picture of a folder (name order, starting
// over after the last; the folder is read again then, so pictures added meanwhile count), or the
// one picture file. A landscape picture is shown whole in a portrait photo, as the frames of
// pictures are (Framing::wholePicture); the photo is never scaled. JPEG at quality 90.
class FolderStillPhotoSource final : public StillPhotoSource {
public:
    explicit FolderStillPhotoSource(std::string path) : path_(std::move(path)) {}

    StillPhoto capture(const PixelBufferRef& currentFrame) override;

private:
    const std::string path_;
    std::mutex mutex_;
    std::vector<std::string> files_;
    std::size_t next_ = 0;
};

}  // namespace platform::capture
