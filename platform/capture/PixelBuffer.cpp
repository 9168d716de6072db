/*
 * Allocates BGRA pixel buffers with padded rows and converts them to and from RGBA images. The
 * factories go through make, which refuses sizes below 1, and then fill the buffer row by row.
 * Both conversions swap red and blue and leave alpha as it is.
 */
#include "platform/capture/PixelBuffer.h"

#include <algorithm>

namespace platform::capture {

namespace {
std::size_t paddedRow(int width) {
    // Rounds the row up to the next multiple of the alignment: a width of 360 needs 1440 bytes and
    // gets 1472. Negative widths count as 0.
    const std::size_t packed = static_cast<std::size_t>(std::max(width, 0)) * 4;
    return (packed + PixelBuffer::ROW_ALIGNMENT - 1) / PixelBuffer::ROW_ALIGNMENT *
           PixelBuffer::ROW_ALIGNMENT;
}
}  // namespace

// The byte count uses bytesPerRow_ and height_, so those members must stay declared before bytes_.
PixelBuffer::PixelBuffer(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      bytesPerRow_(paddedRow(width)),
      bytes_(bytesPerRow_ * static_cast<std::size_t>(height_)) {}

std::shared_ptr<PixelBuffer> PixelBuffer::make(int width, int height) {
    if (width < 1 || height < 1) return nullptr;
    return std::make_shared<PixelBuffer>(width, height);
}

std::shared_ptr<PixelBuffer> PixelBuffer::makeFilled(int width, int height, std::uint8_t red,
                                                     std::uint8_t green, std::uint8_t blue) {
    auto buffer = make(width, height);
    if (!buffer) return nullptr;
    for (int y = 0; y < height; ++y) {
        // Each row starts from row(y), because running on from the previous row's last pixel would
        // land in its padding. The padding itself stays zero.
        std::uint8_t* p = buffer->row(y);
        for (int x = 0; x < width; ++x, p += 4) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
            p[3] = 255;
        }
    }
    return buffer;
}

std::shared_ptr<PixelBuffer> PixelBuffer::fromImage(const graphics::Image& image) {
    if (!image.hasBitmap()) return nullptr;
    auto buffer = make(image.pixelWidth(), image.pixelHeight());
    if (!buffer) return nullptr;
    const std::uint8_t* source = image.data();
    for (int y = 0; y < buffer->height_; ++y) {
        // The image has its own row length, which may differ from the buffer's padded one, so the
        // two pointers are worked out separately.
        const std::uint8_t* s = source + static_cast<std::size_t>(y) * image.bytesPerRow();
        std::uint8_t* d = buffer->row(y);
        for (int x = 0; x < buffer->width_; ++x, s += 4, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
    }
    return buffer;
}

graphics::Image PixelBuffer::toImage() const {
    // The public constructor can produce an empty buffer, although make cannot.
    if (width_ == 0 || height_ == 0) return {};
    // The image's rows are packed without padding, so the destination pointer runs straight
    // through while the source restarts at each row.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width_) * height_ * 4);
    std::uint8_t* d = rgba.data();
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* s = row(y);
        for (int x = 0; x < width_; ++x, s += 4, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
    }
    return graphics::Image(width_, height_, std::move(rgba));
}

}  // namespace platform::capture
