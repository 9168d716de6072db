/*
 * Builds images around one immutable, shared pixel buffer and derives variants that differ only in
 * metadata. The factories go through the validating constructor and then set the opacity flag,
 * which is settled before the image is handed out. Changing orientation or scale copies the small
 * object and shares the buffer, so neither touches a pixel.
 */
#include "platform/graphics/Image.h"

#include <stdexcept>

namespace platform::graphics {

Image::Image(int pixelWidth, int pixelHeight, std::vector<std::uint8_t> rgba, double scale,
             ImageOrientation orientation)
    : width_(pixelWidth), height_(pixelHeight), scale_(scale > 0 ? scale : 1.0), orientation_(orientation) {
    // Widening before multiplying keeps the byte count from overflowing int: 30000 x 30000 x 4 is
    // 3.6 billion.
    if (pixelWidth <= 0 || pixelHeight <= 0 ||
        rgba.size() != static_cast<std::size_t>(pixelWidth) * static_cast<std::size_t>(pixelHeight) * 4) {
        throw std::invalid_argument("Image: pixel buffer does not match its size");
    }
    pixels_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
}

Image Image::filled(int pixelWidth, int pixelHeight, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                    std::uint8_t a, double scale) {
    // Checked before the constructor does, because a negative side cast to size_t would request an
    // enormous buffer first.
    if (pixelWidth <= 0 || pixelHeight <= 0) throw std::invalid_argument("Image: size must be positive");
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pixelWidth) * static_cast<std::size_t>(pixelHeight) *
                                   4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = a;
    }
    Image image(pixelWidth, pixelHeight, std::move(rgba), scale);
    image.opaque_ = a == 255;
    return image;
}

Image Image::opaque(int pixelWidth, int pixelHeight, std::vector<std::uint8_t> rgba) {
    Image image(pixelWidth, pixelHeight, std::move(rgba));
    image.opaque_ = true;
    return image;
}

const std::vector<std::uint8_t>& Image::pixels() const {
    // Static, so the reference returned for an image without a bitmap stays valid.
    static const std::vector<std::uint8_t> none;
    return pixels_ ? *pixels_ : none;
}

Size Image::size() const {
    // The scale is positive whichever way it was set, since zero, negative and NaN values become
    // 1. A 4000 x 3000 bitmap at scale 2 measures 2000 x 1500, or 1500 x 2000 when turned Left.
    const double w = width_ / scale_, h = height_ / scale_;
    switch (orientation_) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
        return {h, w};
    default:
        return {w, h};
    }
}

Image Image::withOrientation(ImageOrientation orientation) const {
    Image copy = *this;
    copy.orientation_ = orientation;
    return copy;
}

Image Image::withScale(double scale) const {
    Image copy = *this;
    copy.scale_ = scale > 0 ? scale : 1.0;
    return copy;
}

}  // namespace platform::graphics
