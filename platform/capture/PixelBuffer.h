#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform::capture {

// A camera frame's pixels: 32-bit BGRA (blue first in memory, alpha last, opaque), rows
// `bytesPerRow()` apart. Rows are padded to a multiple of 64 bytes, so a reader must step by
// `bytesPerRow()`, not by width * 4. Frames are passed around as `PixelBufferRef`: handing one
// on shares it and never copies the pixels; the pixels of a buffer that has been handed on do not
// change.
class PixelBuffer {
public:
    // The four characters 'BGRA' as a 32-bit number, the only format the outputs deliver.
    static constexpr std::uint32_t FORMAT_BGRA = (std::uint32_t{'B'} << 24) | (std::uint32_t{'G'} << 16) |
                                                 (std::uint32_t{'R'} << 8) | std::uint32_t{'A'};
    static constexpr std::size_t ROW_ALIGNMENT = 64;

    // A buffer of zero bytes (transparent black); null for a width or height below 1.
    static std::shared_ptr<PixelBuffer> make(int width, int height);
    // A buffer of one opaque colour.
    static std::shared_ptr<PixelBuffer> makeFilled(int width, int height, std::uint8_t red,
                                                   std::uint8_t green, std::uint8_t blue);
    // The picture of an RGBA image (straight alpha, as stored; orientation not applied).
    static std::shared_ptr<PixelBuffer> fromImage(const graphics::Image& image);

    PixelBuffer(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    std::uint32_t pixelFormatType() const { return FORMAT_BGRA; }
    std::size_t dataSize() const { return bytes_.size(); }
    const std::uint8_t* baseAddress() const { return bytes_.data(); }
    std::uint8_t* baseAddress() { return bytes_.data(); }
    const std::uint8_t* row(int y) const {
        return bytes_.data() + static_cast<std::size_t>(y) * bytesPerRow_;
    }
    std::uint8_t* row(int y) { return bytes_.data() + static_cast<std::size_t>(y) * bytesPerRow_; }

    // An RGBA image of the frame (scale 1, orientation up): a copy, for whoever needs a bitmap.
    graphics::Image toImage() const;

private:
    int width_;
    int height_;
    std::size_t bytesPerRow_;
    std::vector<std::uint8_t> bytes_;
};

using PixelBufferRef = std::shared_ptr<const PixelBuffer>;

}  // namespace platform::capture
