#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform::graphics {

using Bytes = std::vector<std::uint8_t>;

// PNG of the bitmap as stored (the orientation is not applied), its rows stored uncompressed for
// speed: the liveness check writes one per processed camera frame and reads it back. An opaque bitmap is stored as RGB; it
// decodes to the same RGBA pixels.
std::optional<Bytes> encodePNG(const Image& image);
// JPEG of the bitmap as stored, `quality` on the platform's scale from 0.0 to 1.0. Alpha is
// dropped.
std::optional<Bytes> encodeJPEG(const Image& image, double quality);
// PNG or JPEG, told apart by content, not by name. Absent for anything else, damaged data or a
// picture over MAX_PICTURE_PIXELS (refused from its header, before decoding).
std::optional<Image> decodeImage(const Bytes& data);
std::optional<Image> decodeImage(const std::uint8_t* data, std::size_t size);

}  // namespace platform::graphics
