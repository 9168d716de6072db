#include "liveness/antispoof/FaceAntiSpoofing.h"

#include <bit>
#include <cstring>
#include <vector>

#include "common/utils/PixelLoop.h"
#include "platform/graphics/BitmapContext.h"

namespace velmora {

static_assert(std::endian::native == std::endian::little, "bitmap rows are read as little-endian pixels");

namespace {

struct RowSums {
    std::int64_t colour = 0;  // red + green + blue
    std::int64_t alpha = 0;
};

// Sums N pixels two bytes to a 32-bit lane: red and blue side by side in one, green and alpha in
// another. Up to 256 pixels (256 x 255 < 65536) no half carries into the other. A fixed N lets the
// compiler vectorise the loop.
template <int N>
inline void addBlock(const std::uint8_t* rgba, RowSums& sums) {
    static_assert(N <= 256);
    std::uint32_t redBlue = 0, greenAlpha = 0;
    for (int k = 0; k < N; ++k) {
        std::uint32_t v;
        std::memcpy(&v, rgba + 4 * k, 4);
        redBlue += v & 0x00ff00ffu;
        greenAlpha += (v >> 8) & 0x00ff00ffu;
    }
    sums.colour += (redBlue & 0xffffu) + (redBlue >> 16) + (greenAlpha & 0xffffu);
    sums.alpha += greenAlpha >> 16;
}

VELMORA_PIXEL_LOOP RowSums rowSums(const std::uint8_t* rgba, int count) {
    RowSums sums;
    int i = 0;
    for (; i + 256 <= count; i += 256) addBlock<256>(rgba + static_cast<std::size_t>(i) * 4, sums);
    for (; i + 16 <= count; i += 16) addBlock<16>(rgba + static_cast<std::size_t>(i) * 4, sums);
    for (; i < count; ++i) addBlock<1>(rgba + static_cast<std::size_t>(i) * 4, sums);
    return sums;
}

}  // namespace

std::int64_t FaceAntiSpoofing::checkBrightness(const platform::graphics::Image& image, std::int64_t) const {
    using platform::graphics::BitmapContext;
    const BitmapContext::PixelSize size = BitmapContext::pixelSizeAtOnePixelPerPoint(image);
    if (!image.hasBitmap() || !BitmapContext::isValidSize(size.width, size.height)) return 0;

    std::int64_t total = 0;
    if (image.pixelWidth() == size.width && image.pixelHeight() == size.height) {
        // Drawn at its own pixel size, an image's rows are its stored rows premultiplied, and an
        // opaque row is its own premultiplied form. Summing the stored row while checking its alpha
        // reads it once; only a row with transparency is premultiplied and summed again.
        std::vector<std::uint8_t> premultiplied;
        const std::int64_t opaqueRow = std::int64_t{255} * size.width;
        for (int y = 0; y < size.height; ++y) {
            const std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * image.bytesPerRow();
            const RowSums sums = rowSums(row, size.width);
            if (sums.alpha == opaqueRow) {
                total += sums.colour;
                continue;
            }
            premultiplied.resize(image.bytesPerRow());
            BitmapContext::premultiplyRow(row, premultiplied.data(), size.width);
            total += rowSums(premultiplied.data(), size.width).colour;
        }
    } else {
        BitmapContext::drawRows(image, size.width, size.height, [&](int, const std::uint8_t* row) {
            total += rowSums(row, size.width).colour;
            return true;
        });
    }
    const std::int64_t pixels = static_cast<std::int64_t>(size.width) * size.height;
    return total / (3 * pixels);
}

}  // namespace velmora
