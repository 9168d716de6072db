#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::graphics {

// Pictures above this many pixels are refused before they are decoded: about four times a
// phone's 12-megapixel photo, and 200 MB of RGBA.
inline constexpr std::uint64_t MAX_PICTURE_PIXELS = 50'000'000;

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    std::uint64_t pixels() const { return std::uint64_t{width} * height; }
    bool operator==(const PictureSize&) const = default;
};

// The pixel size that a picture file's header states, read from its first bytes without decoding
// anything: PNG, JPEG, BMP, PBM/PGM/PPM, WebP and TIFF. Absent for other data, a cut header, or a
// size of zero.
std::optional<PictureSize> pictureSize(const std::uint8_t* data, std::size_t size);

}  // namespace platform::graphics
