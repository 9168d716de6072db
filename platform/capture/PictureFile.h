#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <string>

namespace platform::capture {

// A picture file as a camera source shows it: read whole (a regular file only, never waiting on a
// pipe or a device), its size taken from its header and refused over MAX_PICTURE_PIXELS before
// anything is decoded, then decoded as 8-bit BGR. Never throws.
struct PictureFile {
    cv::Mat picture;    // empty when the file could not be used
    std::string issue;  // why, when it could not: a sentence naming the file

    static PictureFile read(const std::string& path);

    // The checks of `read` short of decoding: absent when the file is a regular file of bounded
    // size whose header states a size within the pixel limit; otherwise `read`'s sentence.
    static std::optional<std::string> check(const std::string& path);
};

}  // namespace platform::capture
