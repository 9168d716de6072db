#pragma once

#include <string>
#include <vector>

#include "platform/capture/ThreadedFrameSource.h"

namespace platform::capture {

// Frames from pictures: every picture file of a folder in name order, shown one a frame at about
// 30 frames a second and starting over after the last; or one picture file, shown again and
// again (shaped once). Pictures that cannot be read are skipped.
class ImageFolderFrameSource final : public ThreadedFrameSource {
public:
    static constexpr double FRAMES_PER_SECOND = 30.0;

    // `path`: a folder or one picture file.
    explicit ImageFolderFrameSource(std::string path);

    // The picture files of a folder (by extension: png, jpg, jpeg, bmp, tif, tiff, webp, pbm,
    // pgm, ppm), sorted by name; the file itself for a picture file; empty otherwise.
    static std::vector<std::string> pictureFiles(const std::string& path);
    static bool isPictureFile(const std::string& path);

    std::string description() const override { return path_; }
    std::optional<Error> checkAvailability() override;

protected:
    std::unique_ptr<FrameReader> makeReader() const override;

private:
    const std::string path_;
};

}  // namespace platform::capture
