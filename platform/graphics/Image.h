#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::graphics {

// How the stored pixels must be turned to show the picture upright, as camera photos record it.
enum class ImageOrientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };

// A picture: an RGBA bitmap (8 bits a channel, straight alpha, rows packed) with a scale (pixels
// per point) and an orientation. Copies share the pixels, which never change after creation.
// A default-made image has no bitmap.
class Image {
public:
    Image() = default;
    Image(int pixelWidth, int pixelHeight, std::vector<std::uint8_t> rgba, double scale = 1.0,
          ImageOrientation orientation = ImageOrientation::Up);
    // A bitmap of one colour.
    static Image filled(int pixelWidth, int pixelHeight, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                        std::uint8_t a = 255, double scale = 1.0);
    // A bitmap whose every alpha byte is 255, as its maker vouches: a decoder of a picture without
    // alpha knows it, and writers then need not scan 48 MB of a 12-megapixel photo to find out.
    static Image opaque(int pixelWidth, int pixelHeight, std::vector<std::uint8_t> rgba);

    bool hasBitmap() const { return pixels_ != nullptr; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    std::size_t bytesPerRow() const { return static_cast<std::size_t>(width_) * 4; }
    const std::uint8_t* data() const { return pixels_ ? pixels_->data() : nullptr; }
    const std::vector<std::uint8_t>& pixels() const;
    // A handle on the bitmap that does not keep it alive: copies of one image give handles of the
    // same owner (neither owner_before the other), and a handle expires once no image holds it.
    std::weak_ptr<const void> bitmapHandle() const { return pixels_; }
    // Whether every pixel is known to be opaque; false only says nobody vouched for it.
    bool isKnownOpaque() const { return opaque_; }

    double scale() const { return scale_; }
    ImageOrientation orientation() const { return orientation_; }
    // The size in points, as shown: the bitmap's size over the scale, sides swapped for the
    // quarter-turn orientations.
    Size size() const;

    Image withOrientation(ImageOrientation orientation) const;
    Image withScale(double scale) const;

private:
    int width_ = 0;
    int height_ = 0;
    double scale_ = 1.0;
    ImageOrientation orientation_ = ImageOrientation::Up;
    bool opaque_ = false;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
};

}  // namespace platform::graphics
