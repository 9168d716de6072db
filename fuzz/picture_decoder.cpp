// The picture decoder and the header reader on any bytes: a picture or nothing, never a crash,
// a hang or an allocation for more than the pixel limit; a decoded picture has the size its
// header states. Read a piece at a time, as from a file, the same bytes give the same answer.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PictureHeader.h"
#include "tests/support/PieceSource.h"

namespace graphics = platform::graphics;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto stated = graphics::pictureSize(data, size);
    const auto image = graphics::decodeImage(data, size);
    // Pieces of 1 to 97 bytes, chosen by the input's last byte.
    velmora::testing::PieceSource source(data, size, size > 0 ? 1 + data[size - 1] % 97 : 1);
    const auto streamed = graphics::decodeImage(source, size);
    if (image.has_value() != streamed.has_value()) __builtin_trap();
    if (!image) return 0;
    if (image->pixels() != streamed->pixels()) __builtin_trap();
    const graphics::PictureSize decoded{static_cast<std::uint32_t>(image->pixelWidth()),
                                        static_cast<std::uint32_t>(image->pixelHeight())};
    if (decoded.pixels() == 0 || decoded.pixels() > graphics::MAX_PICTURE_PIXELS) __builtin_trap();
    if (stated && !(*stated == decoded)) __builtin_trap();
    return 0;
}
