#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/graphics/Image.h"

namespace platform::graphics {

// Where an encoder's bytes go, a piece at a time; false refuses the piece and stops the encoder.
using ByteSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

// Bytes that arrive a piece at a time, such as a file being read.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills up to `size` bytes of `out`; returns how many, 0 at the end, absent on a read error.
    virtual std::optional<std::size_t> read(std::uint8_t* out, std::size_t size) = 0;
    // Starts again from the first byte; false when that is not possible.
    virtual bool rewind() = 0;
};

// PNG files whose pixels are stored, not compressed: 8-bit RGB (every pixel opaque) or RGBA, no
// filter, a deflate stream of stored blocks only. Any PNG decoder reads them, and both directions
// run at memory speed, a piece at a time, so a 12-megapixel photo never needs its file in memory.
//
// Writes `image` (its bitmap as stored) to `sink`. False when the image has no bitmap or the sink
// refuses a piece.
bool writeStoredPng(const Image& image, const ByteSink& sink);

// Reads a PNG of that shape from whichever writer: 8-bit RGB or RGBA, not interlaced, no chunks
// besides IHDR, IDAT and IEND, every row unfiltered, every deflate block stored, every chunk's CRC
// and the stream's Adler-32 matching, exactly the rows the header states, at most
// MAX_PICTURE_PIXELS. Absent for anything else (damaged or of another shape), which a general
// decoder then judges. At most `maxBytes` are taken from the source.
std::optional<Image> readStoredPng(ByteSource& source, std::size_t maxBytes);
std::optional<Image> readStoredPng(const std::uint8_t* data, std::size_t size);

}  // namespace platform::graphics
