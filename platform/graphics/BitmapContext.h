#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform::graphics {

// An 8-bit RGBA bitmap with premultiplied alpha stored last: the bytes of a pixel lie in memory in
// the order red, green, blue, alpha, rows follow each other without a gap, and the storage starts
// out all zero (transparent black).
//
// Drawing an image scales its stored pixels to fill the whole bitmap. The image's orientation flag
// is not applied: the pixels are drawn as they are stored. Equal sizes give a straight premultiplying
// copy; along a side where the bitmap is smaller the covered area of the image is averaged, along a
// side where it is larger neighbouring pixels are interpolated linearly (on premultiplied colour).
class BitmapContext {
public:
    // The largest bitmap a context is made for, in bytes.
    static constexpr std::uint64_t maxByteCount = std::uint64_t{1} << 31;

    // A blank context, or nothing when a side is not positive or the bitmap would exceed
    // maxByteCount or cannot be allocated.
    static std::optional<BitmapContext> create(int width, int height);
    // The same filled with one premultiplied pixel (red, green, blue, alpha).
    static std::optional<BitmapContext> create(int width, int height, std::array<std::uint8_t, 4> pixel);

    // Whether a bitmap of these sides can be made (positive sides, within maxByteCount).
    static bool isValidSize(int width, int height);

    // The bitmap size that holds `image` at one pixel a point: its point size (Image::size()),
    // each side truncated toward zero. A side below one point, or too large for an int, gives 0.
    struct PixelSize {
        int width = 0;
        int height = 0;
        bool operator==(const PixelSize&) const = default;
    };
    static PixelSize pixelSizeAtOnePixelPerPoint(const Image& image);

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t bytesPerRow() const { return static_cast<std::size_t>(width_) * 4; }
    const std::uint8_t* data() const { return storage_.data(); }
    std::uint8_t* data() { return storage_.data(); }
    // The bitmap's bytes, handed over without a copy; the context is left without pixels (0 x 0).
    std::vector<std::uint8_t> takePixels() && {
        width_ = height_ = 0;
        return std::move(storage_);
    }

    // Draws `image` over the current content (source over). False, with nothing drawn, when the
    // image has no bitmap.
    bool drawImage(const Image& image);

    // Draws `image` as drawImage would into a blank width x height bitmap, but hands each row to
    // `row` (from the top) as soon as it is drawn instead of keeping the bitmap; the row pointer is
    // valid only during the call. Stops early when `row` returns false. Returns false, without any
    // call, when the image has no bitmap or the size is not valid; true otherwise.
    using RowVisitor = std::function<bool(int y, const std::uint8_t* rgba)>;
    // Only rows firstRow (inclusive) to endRow (exclusive) are drawn and handed over: a caller that
    // shows a band of a scaled picture pays for the band, not for the rows above it.
    static bool drawRows(const Image& image, int width, int height, const RowVisitor& row, int firstRow = 0,
                         int endRow = INT_MAX);

    // The drawn form of `count` stored (straight-alpha) RGBA pixels when the image is drawn at its
    // own pixel size: each colour byte times alpha / 255, rounded. `source` and `destination` may
    // be the same.
    static void premultiplyRow(const std::uint8_t* source, std::uint8_t* destination, int count);
    // Whether every one of `count` RGBA pixels has full alpha.
    static bool isOpaqueRow(const std::uint8_t* rgba, int count);

private:
    BitmapContext(int width, int height, std::vector<std::uint8_t> storage)
        : width_(width), height_(height), storage_(std::move(storage)) {}

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> storage_;
};

}  // namespace platform::graphics
