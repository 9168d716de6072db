#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/StoredPng.h"
#include "tests/support/PieceSource.h"

namespace {

using namespace platform::graphics;
using velmora::testing::PieceSource;

Image noise(int width, int height, bool opaque, std::uint32_t seed = 3) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        rgba[i] = opaque && i % 4 == 3 ? 255 : static_cast<std::uint8_t>(seed >> 24);
    }
    return Image(width, height, std::move(rgba));
}

// libpng's own reader, with its checks of every chunk's CRC and of the zlib stream.
std::optional<std::vector<std::uint8_t>> readWithLibpng(const Bytes& file, int& width, int& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return std::nullopt;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

struct Shape {
    const char* name;
    Image image;
};

std::vector<Shape> shapes() {
    return {
        {"one opaque pixel", Image::filled(1, 1, 9, 8, 7)},
        {"one translucent pixel", Image::filled(1, 1, 9, 8, 7, 6)},
        {"odd size, alpha", noise(3, 5, false)},
        {"odd size, opaque", noise(97, 61, true)},
        // Rows of RGB are packed and widened sixteen pixels a step, the rest one at a time.
        {"15 wide, opaque", noise(15, 4, true)},
        {"16 wide, opaque", noise(16, 4, true)},
        {"17 wide, opaque", noise(17, 4, true)},
        {"48 wide, opaque", noise(48, 3, true)},
        // Rows longer than a stored block (65535 bytes), RGB and RGBA.
        {"wide opaque row", noise(21846, 2, true)},
        {"wide row with alpha", noise(16384, 2, false)},
        // More than one IDAT chunk; large enough to be written out on a second thread.
        {"several chunks", noise(400, 300, true)},
        {"handed to a writing thread", noise(1200, 1200, true)},
        {"one column", noise(1, 700, false)},
    };
}

TEST(StoredPngTest, RoundTripsExactlyFromMemoryAndFromPieces) {
    for (const auto& [name, image] : shapes()) {
        SCOPED_TRACE(name);
        const auto file = encodePNG(image);
        ASSERT_TRUE(file);
        const auto fromMemory = readStoredPng(file->data(), file->size());
        ASSERT_TRUE(fromMemory);
        EXPECT_EQ(fromMemory->pixelWidth(), image.pixelWidth());
        EXPECT_EQ(fromMemory->pixelHeight(), image.pixelHeight());
        EXPECT_EQ(fromMemory->pixels(), image.pixels());
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}, file->size()}) {
            if (piece == 1 && file->size() > 100'000) continue;  // a byte at a time is slow, and small files show it
            PieceSource source(*file, piece);
            const auto fromPieces = readStoredPng(source, file->size());
            ASSERT_TRUE(fromPieces) << piece;
            EXPECT_EQ(fromPieces->pixels(), image.pixels()) << piece;
        }
    }
}

// A photo with one pixel not quite opaque, anywhere.
Image opaqueBut(int width, int height, std::size_t pixel) {
    std::vector<std::uint8_t> rgba = noise(width, height, true).pixels();
    rgba[pixel * 4 + 3] = 254;
    return Image(width, height, std::move(rgba));
}

TEST(StoredPngTest, OpacityChoosesTheColourTypeAndTheReaderVouchesForOpaqueRows) {
    constexpr std::size_t kColourType = 25;  // in the IHDR chunk, after the signature
    const Image opaque = noise(40, 30, true);
    const auto rgb = encodePNG(opaque);
    ASSERT_TRUE(rgb);
    EXPECT_EQ((*rgb)[kColourType], 2);
    const auto back = readStoredPng(rgb->data(), rgb->size());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isKnownOpaque());
    // Vouched for, it is written the same without being looked at.
    EXPECT_EQ(encodePNG(*back), rgb);

    // One pixel short of opaque, first or last, keeps the alpha of every pixel.
    for (const std::size_t pixel : {std::size_t{0}, std::size_t{40 * 30 - 1}}) {
        const Image almost = opaqueBut(40, 30, pixel);
        const auto rgba = encodePNG(almost);
        ASSERT_TRUE(rgba);
        EXPECT_EQ((*rgba)[kColourType], 6) << pixel;
        const auto kept = readStoredPng(rgba->data(), rgba->size());
        ASSERT_TRUE(kept);
        EXPECT_FALSE(kept->isKnownOpaque());
        EXPECT_EQ(kept->pixels(), almost.pixels());
    }
}

TEST(StoredPngTest, LibpngReadsWhatItWrites) {
    for (const auto& [name, image] : shapes()) {
        SCOPED_TRACE(name);
        int width = 0, height = 0;
        const auto pixels = readWithLibpng(*encodePNG(image), width, height);
        ASSERT_TRUE(pixels);
        EXPECT_EQ(width, image.pixelWidth());
        EXPECT_EQ(height, image.pixelHeight());
        EXPECT_EQ(*pixels, image.pixels());
    }
}

// A PNG written by libpng with the given zlib level and row filters.
Bytes libpngFile(const Image& image, int level, int filters) {
    struct Out {
        Bytes bytes;
        static void write(png_structp png, png_bytep data, std::size_t size) {
            auto* out = static_cast<Out*>(png_get_io_ptr(png));
            out->bytes.insert(out->bytes.end(), data, data + size);
        }
        static void flush(png_structp) {}
    } out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Out::write, Out::flush);
    png_set_IHDR(png, info, image.pixelWidth(), image.pixelHeight(), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_compression_level(png, level);
    png_set_compression_buffer_size(png, 1000);  // many small IDAT chunks
    png_write_info(png, info);
    for (int y = 0; y < image.pixelHeight(); ++y) png_write_row(png, image.data() + y * image.bytesPerRow());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

TEST(StoredPngTest, ReadsLibpngFilesOfItsShapeAndLeavesTheRestToLibpng) {
    // Smooth enough that deflate compresses it rather than storing it.
    std::vector<std::uint8_t> smooth;
    for (int y = 0; y < 29; ++y) {
        for (int x = 0; x < 37; ++x) {
            smooth.insert(smooth.end(), {std::uint8_t(x * 7), std::uint8_t(y * 5), std::uint8_t(x + y), std::uint8_t(200 + x % 3)});
        }
    }
    const Image image(37, 29, std::move(smooth));
    struct Case {
        const char* name;
        Bytes file;
        bool stored;
    } cases[] = {
        {"stored, unfiltered", libpngFile(image, 0, PNG_FILTER_NONE), true},
        {"stored, filtered rows", libpngFile(image, 0, PNG_ALL_FILTERS), false},
        {"compressed", libpngFile(image, 6, PNG_FILTER_NONE), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        const auto stored = readStoredPng(c.file.data(), c.file.size());
        EXPECT_EQ(stored.has_value(), c.stored);
        if (stored) {
            EXPECT_EQ(stored->pixels(), image.pixels());
        }
        const auto decoded = decodeImage(c.file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->pixels(), image.pixels());
        PieceSource source(c.file, 100);
        const auto streamed = decodeImage(source, c.file.size());
        ASSERT_TRUE(streamed);
        EXPECT_EQ(streamed->pixels(), image.pixels());
    }
}

std::uint32_t bigEndian(const Bytes& data, std::size_t at) {
    return (std::uint32_t(data[at]) << 24) | (std::uint32_t(data[at + 1]) << 16) | (std::uint32_t(data[at + 2]) << 8) |
           data[at + 3];
}

void putBigEndian(Bytes& data, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) data[at + k] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
}

// Recomputes every chunk's CRC, so that only the damage meant reaches the deeper checks.
void fixChunkCrcs(Bytes& file) {
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = bigEndian(file, at);
        putBigEndian(file, at + 8 + length, static_cast<std::uint32_t>(crc32(0, file.data() + at + 4, length + 4)));
        at += 12 + length;
    }
}

TEST(StoredPngTest, DamagedFilesAreRefusedByEveryRoad) {
    // 40 x 30 RGB: the signature, IHDR (at 8), one IDAT (at 33) holding the zlib header, one stored
    // block (its header at 43) and the Adler-32, then IEND.
    const Bytes good = *encodePNG(noise(40, 30, true));
    const std::size_t idatEnd = 33 + 8 + bigEndian(good, 33);
    using Damage = void (*)(Bytes&, std::size_t);
    const struct {
        const char* name;
        Damage damage;
    } cases[] = {
        {"IHDR CRC", [](Bytes& f, std::size_t) { f[29] ^= 1; }},
        {"IDAT CRC", [](Bytes& f, std::size_t end) { f[end] ^= 1; }},
        {"pixel changed under its CRC", [](Bytes& f, std::size_t) { f[60] ^= 1; }},
        {"Adler-32", [](Bytes& f, std::size_t end) { f[end - 1] ^= 1; fixChunkCrcs(f); }},
        {"block length against its complement", [](Bytes& f, std::size_t) { f[44] ^= 1; fixChunkCrcs(f); }},
        {"compressed block type", [](Bytes& f, std::size_t) { f[43] |= 2; fixChunkCrcs(f); }},
        {"a row more than the data", [](Bytes& f, std::size_t) { f[23] += 1; fixChunkCrcs(f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = good;
        c.damage(file, idatEnd);
        EXPECT_FALSE(readStoredPng(file.data(), file.size()));
        EXPECT_FALSE(decodeImage(file));
        PieceSource source(file, 5);
        EXPECT_FALSE(decodeImage(source, file.size()));
    }
}

TEST(StoredPngTest, CutFilesAndOversizedSourcesAreRefused) {
    const Bytes file = *encodePNG(noise(30, 20, false));
    // The general decoder forgives a missing end chunk, whose 12 bytes follow the checked data.
    for (std::size_t size = 0; size < file.size() - 12; size += 7) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(readStoredPng(cut.data(), cut.size())) << size;
        PieceSource source(cut, 64);
        EXPECT_FALSE(decodeImage(source, cut.size())) << size;
    }
    // A source that holds more than the reader may take.
    PieceSource source(file, 64);
    EXPECT_FALSE(decodeImage(source, file.size() - 1));
}

TEST(StoredPngTest, WritingStopsWhenTheSinkRefuses) {
    // The signature, the header chunk in three pieces, then image data chunks, written on the
    // caller's thread for the small picture and on a second thread for the large one.
    for (const auto& image : {noise(400, 300, true), noise(1200, 1200, true)}) {
        for (int refused : {3, 6}) {
            int pieces = 0;
            EXPECT_FALSE(writePNG(image, [&](const std::uint8_t*, std::size_t) { return ++pieces < refused; }));
            EXPECT_EQ(pieces, refused) << image.pixelWidth();
        }
    }
    EXPECT_FALSE(writePNG(Image(), [](const std::uint8_t*, std::size_t) { return true; }));
}

}  // namespace
