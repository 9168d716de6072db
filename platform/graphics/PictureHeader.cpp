/*
 * Works out a picture's pixel size from its leading bytes alone. pictureSize picks a format by
 * signature and passes a Reader over the caller's bytes to that format's parser, which finds the
 * two dimensions and returns them through sized. Nothing is copied or kept between calls, so the
 * bytes need only outlive the call. The parsers check a range with has before reading it, and a
 * cut or contradictory header ends in an absent result. No upper limit on the size is applied
 * here.
 */
#include "platform/graphics/PictureHeader.h"

#include <cstring>

namespace platform::graphics {
namespace {

// Bounds-checked reading of a header's fields.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Subtracting from size_ instead of adding to `at` keeps a huge offset or count from wrapping
    // round and passing. An offset already beyond the end gives false.
    bool has(std::size_t at, std::size_t count) const { return at <= size_ && count <= size_ - at; }
    bool startsWith(std::size_t at, const char* text) const {
        const std::size_t n = std::strlen(text);
        return has(at, n) && std::memcmp(data_ + at, text, n) == 0;
    }
    // This and the two multi-byte reads check nothing themselves: the caller must have covered the
    // range with has or startsWith. The multi-byte reads hold at most four bytes.
    std::uint8_t byte(std::size_t at) const { return data_[at]; }
    std::uint32_t bigEndian(std::size_t at, int bytes) const {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value = (value << 8) | data_[at + i];
        return value;
    }
    std::uint32_t littleEndian(std::size_t at, int bytes) const {
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | data_[at + i];
        return value;
    }
    std::size_t size() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

std::optional<PictureSize> sized(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    return PictureSize{width, height};
}

std::optional<PictureSize> png(const Reader& in) {
    // The signature, then the IHDR chunk, which must come first.
    if (!in.has(0, 24) || !in.startsWith(12, "IHDR")) return std::nullopt;
    return sized(in.bigEndian(16, 4), in.bigEndian(20, 4));
}

// Steps from marker to marker until a frame header, the segment that carries the dimensions. Data
// that ends before one gives no size.
std::optional<PictureSize> jpeg(const Reader& in) {
    std::size_t at = 2;  // after SOI
    while (in.has(at, 2)) {
        if (in.byte(at) != 0xFF) return std::nullopt;
        const std::uint8_t marker = in.byte(at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;          // data before any frame
        if (!in.has(at, 2)) return std::nullopt;
        const std::uint32_t length = in.bigEndian(at, 2);
        if (length < 2) return std::nullopt;
        // C4, C8 and CC lie inside the range of frame markers but do not start a frame, so they
        // are skipped by length like other segments.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Length, precision, height, width. A height of 0 (stated later in the data) is refused.
            if (length < 7 || !in.has(at, 7)) return std::nullopt;
            return sized(in.bigEndian(at + 5, 2), in.bigEndian(at + 3, 2));
        }
        // The length counts its own two bytes, and `at` stands on them: a length of 16 at offset 4
        // puts the next marker at 20. A jump past the end is caught by the loop's has.
        at += length;
    }
    return std::nullopt;
}

std::optional<PictureSize> bmp(const Reader& in) {
    // 26 bytes reach the end of the dimensions in both layouts: 16-bit fields at 18 and 20, or
    // 32-bit ones at 18 and 22.
    if (!in.has(0, 26)) return std::nullopt;
    const std::uint32_t headerSize = in.littleEndian(14, 4);
    if (headerSize == 12) return sized(in.littleEndian(18, 2), in.littleEndian(20, 2));
    if (headerSize < 40) return std::nullopt;
    const auto width = static_cast<std::int32_t>(in.littleEndian(18, 4));
    const auto height = static_cast<std::int32_t>(in.littleEndian(22, 4));  // negative: top-down
    // INT32_MIN is refused because negating it below would overflow.
    if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    return sized(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height < 0 ? -height : height));
}

// "P1" to "P6": the magic, then width and height as decimal numbers between blanks and comments.
std::optional<PictureSize> pnm(const Reader& in) {
    std::size_t at = 2;
    std::uint32_t numbers[2] = {0, 0};
    for (auto& number : numbers) {
        // At least one blank or comment must precede each number, so "P6 640 480" is read but
        // "P6640 480" is refused.
        bool blank = false;
        while (in.has(at, 1)) {
            const std::uint8_t c = in.byte(at);
            if (c == '#') {
                while (in.has(at, 1) && in.byte(at) != '\n' && in.byte(at) != '\r') ++at;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++at;
            } else {
                break;
            }
            blank = true;
        }
        if (!blank || !in.has(at, 1)) return std::nullopt;
        int digits = 0;
        while (in.has(at, 1) && in.byte(at) >= '0' && in.byte(at) <= '9') {
            // Nine digits at most, so the largest value, 999999999, still fits 32 bits.
            if (++digits > 9) return std::nullopt;
            number = number * 10 + (in.byte(at) - '0');
            ++at;
        }
        if (digits == 0) return std::nullopt;
    }
    return sized(numbers[0], numbers[1]);
}

std::optional<PictureSize> webp(const Reader& in) {
    if (!in.has(0, 30)) return std::nullopt;
    // Both sides are stored less one in 24 bits: the bytes 7F 07 00 read as 1919 and mean 1920.
    if (in.startsWith(12, "VP8X")) return sized(in.littleEndian(24, 3) + 1, in.littleEndian(27, 3) + 1);
    if (in.startsWith(12, "VP8L")) {
        if (in.byte(20) != 0x2F) return std::nullopt;
        const std::uint32_t bits = in.littleEndian(21, 4);
        return sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (in.startsWith(12, "VP8 ")) {
        if (in.byte(23) != 0x9D || in.byte(24) != 0x01 || in.byte(25) != 0x2A) return std::nullopt;
        // The top two bits of each field are a scaling hint, not part of the size, and are masked
        // off.
        return sized(in.littleEndian(26, 2) & 0x3FFF, in.littleEndian(28, 2) & 0x3FFF);
    }
    return std::nullopt;
}

// The first directory's ImageWidth (256) and ImageLength (257), as SHORT or LONG values.
std::optional<PictureSize> tiff(const Reader& in) {
    if (!in.has(0, 8)) return std::nullopt;
    const bool little = in.byte(0) == 'I';
    auto number = [&](std::size_t at, int bytes) {
        return little ? in.littleEndian(at, bytes) : in.bigEndian(at, bytes);
    };
    if (number(2, 2) != 42) return std::nullopt;
    const std::size_t directory = number(4, 4);
    if (!in.has(directory, 2)) return std::nullopt;
    const std::size_t entries = number(directory, 2);
    std::uint32_t width = 0, height = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        if (!in.has(entry, 12)) return std::nullopt;
        const std::uint32_t tag = number(entry, 2), type = number(entry + 2, 2);
        if (tag != 256 && tag != 257) continue;
        std::uint32_t value;
        if (type == 3) {
            // A SHORT fills the first two bytes of the four-byte value field. Read as four bytes
            // in a big-endian file, 640 would come out as 640 * 65536.
            value = number(entry + 8, 2);
        } else if (type == 4) {
            value = number(entry + 8, 4);
        } else {
            return std::nullopt;
        }
        (tag == 256 ? width : height) = value;
    }
    // A tag that never appeared leaves its side at 0, which sized refuses.
    return sized(width, height);
}

}  // namespace

std::optional<PictureSize> pictureSize(const std::uint8_t* data, std::size_t size) {
    if (!data) return std::nullopt;
    const Reader in(data, size);
    if (in.startsWith(0, "\x89PNG\r\n\x1A\n")) return png(in);
    if (in.has(0, 3) && in.byte(0) == 0xFF && in.byte(1) == 0xD8 && in.byte(2) == 0xFF) return jpeg(in);
    if (in.startsWith(0, "BM")) return bmp(in);
    if (in.has(0, 2) && in.byte(0) == 'P' && in.byte(1) >= '1' && in.byte(1) <= '6') return pnm(in);
    if (in.startsWith(0, "RIFF") && in.startsWith(8, "WEBP")) return webp(in);
    // "MM" is matched without its number because the next byte is zero, which would end the
    // string; tiff checks the 42 for both byte orders.
    if (in.startsWith(0, "II*") || in.startsWith(0, "MM")) return tiff(in);
    return std::nullopt;
}

}  // namespace platform::graphics
