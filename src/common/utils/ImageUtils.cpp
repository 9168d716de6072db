#include "common/utils/ImageUtils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/utils/PixelLoop.h"
#include "common/utils/UIColorExtension.h"
#include "platform/foundation/Console.h"
#include "platform/graphics/BitmapContext.h"

namespace velmora {

static_assert(std::endian::native == std::endian::little, "bitmap rows are read as little-endian pixels");

namespace {

// The printed ink colours, in the order they are tried.
constexpr std::array<std::string_view, 5> kInkTexts = {"#ff0000", "#b32928", "#d01b2b", "#0000ff", "#2d437b"};

struct InkBytes {
    std::uint8_t red, green, blue;
};

// The references on the byte scale on which pixels are compared. A component made from a hex text
// is byte / 255, and byte / 255 * 255 gives the byte back exactly in double precision, so these are
// exactly the values colorDistance subtracts from the pixel's bytes.
constexpr std::array<InkBytes, 5> kInk = [] {
    std::array<InkBytes, 5> ink{};
    for (std::size_t k = 0; k < ink.size(); ++k) {
        const platform::graphics::Color c = colorWithHexString(kInkTexts[k]);
        ink[k] = {static_cast<std::uint8_t>(c.red * 255.0), static_cast<std::uint8_t>(c.green * 255.0),
                  static_cast<std::uint8_t>(c.blue * 255.0)};
    }
    return ink;
}();

constexpr int kBlock = 64;

// Byte operations written as the minimum, maximum, addition and subtraction that vector units have,
// so that the compiler vectorises them.
constexpr std::uint8_t absoluteDifference(std::uint8_t x, std::uint8_t reference) {
    if (reference == 0) return x;
    if (reference == 255) return static_cast<std::uint8_t>(255 - x);
    return static_cast<std::uint8_t>(std::max(x, reference) - std::min(x, reference));
}

// a - b, or 0 when b is larger.
constexpr std::uint8_t saturatingSubtract(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::max(a, b) - b);
}

// Non-zero exactly when |r - R| + |g - G| + |b - B| < 100: 100 minus each difference in turn,
// stopping at 0, leaves something only when the three add up to less than 100. The integer part
// of sqrt(s) is below 10 exactly when the whole number s is below 100, so this is the distance
// test without a square root.
template <std::uint8_t R, std::uint8_t G, std::uint8_t B>
constexpr std::uint8_t isNear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return saturatingSubtract(
        saturatingSubtract(saturatingSubtract(100, absoluteDifference(r, R)), absoluteDifference(g, G)),
        absoluteDifference(b, B));
}

template <std::size_t... K>
constexpr std::uint8_t isNearAnyInk(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                    std::index_sequence<K...>) {
    return static_cast<std::uint8_t>((isNear<kInk[K].red, kInk[K].green, kInk[K].blue>(r, g, b) | ...));
}

// A pixel whose three channels lie within this many levels of one another is a grey. A grey is no
// printed ink, however near it comes to one: every grey from about 46 to 88 lies within the distance
// of the dark blue "#2d437b", so without this a greyscale copy of a card would pass as printed. The
// margin leaves room for the faint colour cast and JPEG noise of a photographed grey.
constexpr std::uint8_t kGreySpread = 16;

// Non-zero exactly when the channels spread over kGreySpread levels or more.
constexpr std::uint8_t isTinted(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint8_t spread = static_cast<std::uint8_t>(std::max(std::max(r, g), b) - std::min(std::min(r, g), b));
    return saturatingSubtract(spread, kGreySpread - 1);
}

constexpr std::uint8_t isInk(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::min(isNearAnyInk(r, g, b, std::make_index_sequence<kInk.size()>{}), isTinted(r, g, b));
}
static_assert(isInk(0x2d, 0x43, 0x7b) && !isInk(60, 60, 60) && !isInk(60, 62, 70));

// Fills the rest of a short last block; it must match no ink.
constexpr std::uint8_t kFiller = 255;
static_assert(!isInk(kFiller, kFiller, kFiller));

// The test runs on whole blocks of channel planes with no early exit inside a block, which the
// compiler vectorises; which pixel of a block matched does not matter, only whether one did.
[[gnu::always_inline]] inline bool blockHasInk(const std::uint8_t* red, const std::uint8_t* green,
                                               const std::uint8_t* blue) {
    std::uint8_t match[kBlock];
    for (int k = 0; k < kBlock; ++k) match[k] = isInk(red[k], green[k], blue[k]);
    std::uint8_t any = 0;
    for (int k = 0; k < kBlock; ++k) any |= match[k];
    return any != 0;
}

[[gnu::always_inline]] inline void splitChannels(const std::uint8_t* __restrict rgba, int count,
                                                 std::uint8_t* __restrict red, std::uint8_t* __restrict green,
                                                 std::uint8_t* __restrict blue) {
    for (int k = 0; k < count; ++k) {
        std::uint32_t v;
        std::memcpy(&v, rgba + 4 * k, 4);
        red[k] = static_cast<std::uint8_t>(v);
        green[k] = static_cast<std::uint8_t>(v >> 8);
        blue[k] = static_cast<std::uint8_t>(v >> 16);
    }
}

VELMORA_PIXEL_LOOP bool rowHasInk(const std::uint8_t* rgba, int count) {
    alignas(16) std::uint8_t red[kBlock], green[kBlock], blue[kBlock];
    int i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        splitChannels(rgba + static_cast<std::size_t>(i) * 4, kBlock, red, green, blue);
        if (blockHasInk(red, green, blue)) return true;
    }
    if (i == count) return false;
    std::memset(red, kFiller, sizeof red);
    std::memset(green, kFiller, sizeof green);
    std::memset(blue, kFiller, sizeof blue);
    splitChannels(rgba + static_cast<std::size_t>(i) * 4, count - i, red, green, blue);
    return blockHasInk(red, green, blue);
}

}  // namespace

bool ImageUtils::isPhotoColored(const platform::graphics::Image& image) {
    using platform::graphics::BitmapContext;
    const BitmapContext::PixelSize size = BitmapContext::pixelSizeAtOnePixelPerPoint(image);
    bool colored = false;
    BitmapContext::drawRows(image, size.width, size.height, [&](int, const std::uint8_t* row) {
        colored = rowHasInk(row, size.width);
        return !colored;
    });
    if (colored) platform::foundation::Console::log("colored :");
    return colored;
}

double ImageUtils::colorDistance(const platform::graphics::Color& a, Pixel b) {
    const ColorComponents c = components(a);
    return std::sqrt(std::abs(c.red * 255.0 - b.red()) + std::abs(c.green * 255.0 - b.green()) +
                     std::abs(c.blue * 255.0 - b.blue()));
}

}  // namespace velmora
