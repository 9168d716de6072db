#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/StoredPng.h"

namespace platform::graphics {

using Bytes = std::vector<std::uint8_t>;

// PNG of the bitmap as stored (the orientation is not applied), its rows stored uncompressed for
// speed: the liveness check writes one per processed camera frame and reads it back, a still
// photo is 12 megapixels. An opaque bitmap is stored as RGB; it decodes to the same RGBA
// pixels. Absent for an image without a bitmap.
std::optional<Bytes> encodePNG(const Image& image);
// The same PNG handed to `sink` a piece at a time; false when the image has no bitmap or the sink
// refuses a piece.
bool writePNG(const Image& image, const ByteSink& sink);
// JPEG of the bitmap as stored, `quality` on the platform's scale from 0.0 to 1.0. Alpha is
// dropped.
std::optional<Bytes> encodeJPEG(const Image& image, double quality);
// PNG or JPEG, told apart by content, not by name. Absent for anything else, damaged data or a
// picture over MAX_PICTURE_PIXELS (refused from its header, before decoding).
std::optional<Image> decodeImage(const Bytes& data);
std::optional<Image> decodeImage(const std::uint8_t* data, std::size_t size);
// The same from a source of at most `maxBytes`: a PNG of stored rows (as encodePNG writes) is
// decoded as it is read; anything else is read again whole and decoded.
std::optional<Image> decodeImage(ByteSource& source, std::size_t maxBytes);

}  // namespace platform::graphics
