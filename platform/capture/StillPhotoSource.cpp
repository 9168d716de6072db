/*
 * Makes a JPEG photo from a frame for captures that have no other picture to give; a missing frame
 * and a failed encoding each yield their own error, without data.
 */
#include "platform/capture/StillPhotoSource.h"

#include "platform/graphics/ImageCodec.h"

namespace platform::capture {

namespace {
constexpr double JPEG_QUALITY = 0.9;
}

StillPhoto StillPhotoSource::photoOfFrame(const PixelBufferRef& frame) {
    if (!frame)
        return {std::nullopt,
                Error::make(Error::NO_FRAME_AVAILABLE, "The camera has not delivered a picture yet.")};
    auto data = graphics::encodeJPEG(frame->toImage(), JPEG_QUALITY);
    if (!data) return {std::nullopt, Error::make(Error::ENCODING_FAILED, "The photo could not be encoded.")};
    return {std::move(data), std::nullopt};
}

}  // namespace platform::capture
