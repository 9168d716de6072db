#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/capture/Error.h"
#include "platform/capture/PixelBuffer.h"

namespace platform::capture {

// The outcome of taking one still photo: JPEG file data, or an error (an error may come with data).
struct StillPhoto {
    std::optional<std::vector<std::uint8_t>> fileData;
    std::optional<Error> error;
};

// Where a device's photo output takes its photos from when the photo is not simply the current
// frame (a folder of pictures that a host points the back camera at, a test's script).
class StillPhotoSource {
public:
    virtual ~StillPhotoSource() = default;
    // One photo; `currentFrame` is the session's latest frame, null before the first. Called on
    // the thread that asked for the photo.
    virtual StillPhoto capture(const PixelBufferRef& currentFrame) = 0;

    // The photo that a camera without a source of its own takes: `frame` as a JPEG file, or an
    // error when there is no frame yet.
    static StillPhoto photoOfFrame(const PixelBufferRef& frame);
};

}  // namespace platform::capture
