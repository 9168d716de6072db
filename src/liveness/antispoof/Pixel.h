#pragma once

#include <cstdint>
#include <type_traits>

namespace velmora {

// One pixel of the measures' 8-bit RGBA bitmaps as a packed 32-bit value: red in bits 0 to 7, green
// 8 to 15, blue 16 to 23, alpha 24 to 31. On the little-endian processors the library runs on, a run
// of pixels has the memory layout of such a bitmap, whose bytes are red, green, blue, alpha.
struct Pixel {
    std::uint32_t value = 0;

    constexpr Pixel() = default;
    constexpr explicit Pixel(std::uint32_t value) : value(value) {}

    constexpr std::uint8_t red() const { return byteAt(0); }
    constexpr std::uint8_t green() const { return byteAt(8); }
    constexpr std::uint8_t blue() const { return byteAt(16); }
    constexpr std::uint8_t alpha() const { return byteAt(24); }

    constexpr void setRed(std::uint8_t v) { setByteAt(0, v); }
    constexpr void setGreen(std::uint8_t v) { setByteAt(8, v); }
    constexpr void setBlue(std::uint8_t v) { setByteAt(16, v); }
    constexpr void setAlpha(std::uint8_t v) { setByteAt(24, v); }

    constexpr bool operator==(const Pixel&) const = default;

private:
    constexpr std::uint8_t byteAt(unsigned shift) const { return static_cast<std::uint8_t>(value >> shift); }
    constexpr void setByteAt(unsigned shift, std::uint8_t v) {
        value = (value & ~(std::uint32_t{0xff} << shift)) | std::uint32_t{v} << shift;
    }
};

static_assert(sizeof(Pixel) == 4 && std::is_standard_layout_v<Pixel> && std::is_trivially_copyable_v<Pixel>);

}  // namespace velmora
