/*
 * Checks the picture codecs by sending bitmaps through encodePNG or encodeJPEG and back through
 * decodeImage, then comparing sizes, pixels and the opacity flag. PNG must return the same bytes,
 * while JPEG is held to a mean error. Other tests hand the decoder cut, altered or made-up bytes,
 * where the expected outcome is an empty optional rather than a crash. The header tests read a
 * picture's claimed size without decoding it, and the last test compares encodeJPEG with a plain
 * libjpeg encoder. Pictures come from fixed arithmetic and fixed seeds, so a failure repeats on
 * the next run.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <limits>
#include <string>
#include <vector>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PictureHeader.h"
#include "platform/graphics/UsableCores.h"

namespace {

using namespace platform::graphics;

// A camera-like frame: smooth gradients with mild noise, opaque.
Image cameraLike(int width, int height, std::uint32_t seed = 1) {
    // Widening the width first makes the whole product a std::size_t, so it cannot overflow int.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte modulo 9, less 4, gives noise from -4 to 4. One value serves all three
            // colours of a pixel, so the noise changes brightness more than hue.
            const int noise = static_cast<int>((seed >> 24) % 9) - 4;
            auto channel = [&](double v) {
                return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v) + noise, 0, 255));
            };
            // Red rises from left to right: at x = 80 of 160 it is 40 + 90 = 130 before noise. The
            // gradients stay far enough from 0 and 255 that the noise is not clipped.
            rgba[i++] = channel(40 + 180.0 * x / width);
            rgba[i++] = channel(60 + 140.0 * y / height);
            rgba[i++] = channel(200 - 120.0 * (x + y) / (width + height));
            rgba[i++] = 255;
        }
    }
    return Image(width, height, std::move(rgba));
}

// Every byte value in every channel, alpha included (transparent pixels keep their colour).
Image everyValue(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    // Seven is odd, so each run of 256 bytes holds every value once, but a single channel sees
    // only 64 of them. Adding i / 256 shifts the next run by one, so a channel has met all 256
    // values after four runs, which is 256 pixels. The 3 x 2 picture is too small for that; 64 x
    // 48 and 1 x 300 are large enough.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return Image(width, height, std::move(rgba));
}

// Averages the absolute byte differences over the channels counted. It walks the bytes of a and
// indexes b alike, so b must hold at least as many, and a must not be empty or the division is 0 /
// 0.
double meanAbsoluteDifference(const Image& a, const Image& b, bool withAlpha) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i) {
        // Byte 3 of each pixel is alpha. Counting it when both sides are 255 would add zeros and
        // make the colour error look a quarter smaller.
        if (!withAlpha && i % 4 == 3) continue;
        sum += std::abs(int(a.pixels()[i]) - int(b.pixels()[i]));
        ++count;
    }
    return sum / static_cast<double>(count);
}

TEST(ImageCodecTest, PngRoundTripIsExact) {
    const Image images[] = {Image::filled(1, 1, 1, 2, 3, 4), everyValue(3, 2), everyValue(64, 48),
                            everyValue(1, 300), cameraLike(97, 61)};
    for (const auto& image : images) {
        auto png = encodePNG(image);
        // ASSERT leaves the test at once, which keeps the dereference below from touching an empty
        // optional; EXPECT would carry on.
        ASSERT_TRUE(png);
        auto back = decodeImage(*png);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->pixelWidth(), image.pixelWidth());
        EXPECT_EQ(back->pixelHeight(), image.pixelHeight());
        EXPECT_EQ(back->pixels(), image.pixels()) << image.pixelWidth() << "x" << image.pixelHeight();
    }
}

TEST(ImageCodecTest, EncodersWriteTheBitmapAsStored) {
    // In points this picture is 1.5 x 2.5, since the quarter turn swaps the sides and the scale
    // halves them. The file must still be 5 pixels wide, and what is decoded starts again at Up
    // and 1.0.
    const Image turned = everyValue(5, 3).withOrientation(ImageOrientation::Right).withScale(2.0);
    auto back = decodeImage(*encodePNG(turned));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 5);
    EXPECT_EQ(back->pixels(), turned.pixels());
    EXPECT_EQ(back->orientation(), ImageOrientation::Up);
    EXPECT_DOUBLE_EQ(back->scale(), 1.0);
}

TEST(ImageCodecTest, JpegRoundTripWithinTolerance) {
    const Image image = cameraLike(160, 120);
    auto jpeg = encodeJPEG(image, 0.9);
    ASSERT_TRUE(jpeg);
    // 0xFF 0xD8 is the start-of-image marker that opens a JPEG stream.
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    auto back = decodeImage(*jpeg);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->pixelWidth(), 160);
    ASSERT_EQ(back->pixelHeight(), 120);
    EXPECT_LT(meanAbsoluteDifference(image, *back, false), 3.0);
    // JPEG carries no alpha, so the decoder has to fill each fourth byte with 255.
    for (std::size_t i = 3; i < back->pixels().size(); i += 4) ASSERT_EQ(back->pixels()[i], 255);
}

TEST(ImageCodecTest, JpegDropsAlpha) {
    // Alpha 0 would wipe out the colour if the encoder blended or premultiplied. Getting 200, 100,
    // 50 back shows that alpha is ignored; the margin of 3 allows for colour conversion and
    // quantisation.
    auto back = decodeImage(*encodeJPEG(Image::filled(16, 16, 200, 100, 50, 0), 0.9));
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->pixels()[0], 200, 3);
    EXPECT_NEAR(back->pixels()[1], 100, 3);
    EXPECT_NEAR(back->pixels()[2], 50, 3);
    EXPECT_EQ(back->pixels()[3], 255);
}

TEST(ImageCodecTest, LowerJpegQualityGivesSmallerFiles) {
    const Image image = cameraLike(320, 240);
    const auto low = encodeJPEG(image, 0.1), high = encodeJPEG(image, 0.9);
    ASSERT_TRUE(low && high);
    // Asks for a factor of more than two, so a quality argument with only a slight effect would
    // fail.
    EXPECT_LT(low->size() * 2, high->size()) << low->size() << " vs " << high->size();
    const auto lowBack = decodeImage(*low);
    ASSERT_TRUE(lowBack);
    EXPECT_GT(meanAbsoluteDifference(image, *lowBack, false),
              meanAbsoluteDifference(image, *decodeImage(*high), false));
}

TEST(ImageCodecTest, QualityOutsideTheScaleIsClamped) {
    const Image image = cameraLike(32, 32);
    // NaN deserves its own entry because every comparison with it is false, so an ordinary clamp
    // lets it through. It only has to yield a decodable file; no particular quality is expected of
    // it.
    const double odd[] = {-1.0,
                          0.0,
                          1.0,
                          7.5,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double quality : odd) {
        auto jpeg = encodeJPEG(image, quality);
        ASSERT_TRUE(jpeg) << quality;
        EXPECT_TRUE(decodeImage(*jpeg)) << quality;
    }
    // Equal sizes stand for equal quality here: 7.5 must act as 1.0, and -1.0 as 0.0.
    EXPECT_EQ(encodeJPEG(image, 7.5)->size(), encodeJPEG(image, 1.0)->size());
    EXPECT_EQ(encodeJPEG(image, -1.0)->size(), encodeJPEG(image, 0.0)->size());
}

TEST(ImageCodecTest, NothingToEncode) {
    EXPECT_FALSE(encodePNG(Image()));
    EXPECT_FALSE(encodeJPEG(Image(), 0.5));
    // Wider than the JPEG format allows: refused without a crash or a leak.
    EXPECT_FALSE(encodeJPEG(Image::filled(70000, 1, 0, 0, 0), 0.5));
    // Taller than the format allows, and large enough to be encoded in strips.
    EXPECT_FALSE(encodeJPEG(Image::filled(40, 70000, 0, 0, 0), 0.5));
}

TEST(ImageCodecTest, DecodesByContent) {
    const Image image = cameraLike(40, 30);
    const Bytes formats[] = {*encodePNG(image), *encodeJPEG(image, 0.8)};
    for (const auto& data : formats) {
        // No file name or type is passed, so the bytes alone must tell the decoder which format it
        // has.
        auto back = decodeImage(data.data(), data.size());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->pixelWidth(), 40);
        EXPECT_EQ(back->pixelHeight(), 30);
    }
}

TEST(ImageCodecTest, DecodesGreyAndPalettePngsToRgba) {
    const std::uint8_t grey[] = {0, 128, 255, 7};
    png_image info;
    // libpng's simplified API expects the structure zeroed, with the version set, before its first
    // use.
    std::memset(&info, 0, sizeof info);
    info.version = PNG_IMAGE_VERSION;
    info.width = 2;
    info.height = 2;
    info.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> file(1024);
    // Goes in as the buffer's capacity and comes back as the number of bytes written, hence the
    // resize afterwards.
    png_alloc_size_t size = file.size();
    ASSERT_TRUE(png_image_write_to_memory(&info, file.data(), &size, 0, grey, 0, nullptr));
    file.resize(size);
    auto back = decodeImage(file);
    ASSERT_TRUE(back);
    // A grey value v becomes v, v, v, 255; for example 128 gives 128, 128, 128, 255.
    EXPECT_EQ(back->pixels(), (std::vector<std::uint8_t>{0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255,
                                                         7, 7, 7, 255}));
}

// Writers skip the opacity scan of a picture its decoder vouches for: only pictures without alpha
// may be vouched for.
TEST(ImageCodecTest, DecodersVouchForOpacityOnlyWithoutAlpha) {
    const Image photo = cameraLike(40, 30);
    // Each alpha byte of this picture is 255, yet the flag is false: constructing an image from
    // bytes does not vouch for it.
    EXPECT_FALSE(photo.isKnownOpaque());
    const auto jpeg = decodeImage(*encodeJPEG(photo, 0.8));
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(jpeg->isKnownOpaque());
    // Changing orientation or scale leaves the pixels alone, so the flag has to survive both.
    EXPECT_TRUE(jpeg->withOrientation(ImageOrientation::Left).withScale(3).isKnownOpaque());

    // Through libpng: grey without alpha, grey with alpha, and a palette whose tRNS chunk makes
    // a colour transparent although every pixel stored is opaque-looking RGB.
    const std::uint8_t grey[] = {0, 128, 255, 7}, greyAlpha[] = {0, 255, 9, 255, 200, 255, 7, 255};
    // The pixels are indices into the colour map. Entry 0 has alpha 0 and entry 1 has 255, so the
    // two pixels with index 0 are transparent.
    const std::uint8_t palette[] = {0, 1, 1, 0}, colours[] = {10, 20, 30, 0, 40, 50, 60, 255};
    struct Case {
        png_uint_32 format;
        const std::uint8_t* pixels;
        const std::uint8_t* colourMap;
        int colours;
        bool opaque;
    };
    // The grey-alpha pixels all have alpha 255 and still expect false: the presence of an alpha
    // channel decides, not the values in it.
    for (const Case& c : {Case{PNG_FORMAT_GRAY, grey, nullptr, 0, true}, Case{PNG_FORMAT_GA, greyAlpha, nullptr, 0, false},
                          Case{PNG_FORMAT_RGBA_COLORMAP, palette, colours, 2, false}}) {
        png_image info;
        std::memset(&info, 0, sizeof info);
        info.version = PNG_IMAGE_VERSION;
        info.width = 2;
        info.height = 2;
        info.format = c.format;
        info.colormap_entries = static_cast<png_uint_32>(c.colours);
        std::vector<std::uint8_t> file(1024);
        png_alloc_size_t size = file.size();
        ASSERT_TRUE(png_image_write_to_memory(&info, file.data(), &size, 0, c.pixels, 0, c.colourMap));
        file.resize(size);
        const auto back = decodeImage(file);
        ASSERT_TRUE(back) << c.format;
        EXPECT_EQ(back->isKnownOpaque(), c.opaque) << c.format;
    }
}

TEST(ImageCodecTest, GarbageAndEmptyInputGiveAbsent) {
    const Bytes pngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes noise(4096);
    std::uint32_t seed = 7;
    for (auto& b : noise) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    // A genuine signature gets the noise past format detection, so the failure has to come from
    // the PNG decoder itself. The JPEG case below does the same.
    Bytes pngThenNoise = pngSignature;
    pngThenNoise.insert(pngThenNoise.end(), noise.begin(), noise.end());
    Bytes jpegThenNoise = {0xFF, 0xD8, 0xFF};
    jpegThenNoise.insert(jpegThenNoise.end(), noise.begin(), noise.end());
    const std::string text = "<html>not an image</html>";
    const Bytes cases[] = {{},           {0xFF},       {0xFF, 0xD8},  pngSignature,
                           noise,        pngThenNoise, jpegThenNoise, Bytes(text.begin(), text.end()),
                           Bytes(100, 0)};
    for (const auto& data : cases) EXPECT_FALSE(decodeImage(data)) << data.size() << " bytes";
    // A null pointer with a nonzero size must be refused before anything is read.
    EXPECT_FALSE(decodeImage(nullptr, 100));
}

TEST(ImageCodecTest, TruncatedFilesGiveAbsent) {
    const Image image = cameraLike(48, 32);
    struct Case {
        Bytes file;
        std::size_t trailer;  // what may be cut without losing image data
    };
    // A PNG's end chunk follows its checked image data; a JPEG's end marker is part of what its
    // decoder reads.
    const Case cases[] = {{*encodePNG(image), 12}, {*encodeJPEG(image, 0.9), 0}};
    for (const auto& [file, trailer] : cases) {
        ASSERT_TRUE(decodeImage(file));
        // Limits the work to about 300 cuts per file: a file of 6,000 bytes is cut every 20.
        const std::size_t step = std::max<std::size_t>(1, file.size() / 300);
        for (std::size_t size = 0; size < file.size() - trailer; size += step) {
            EXPECT_FALSE(decodeImage(file.data(), size)) << "cut at " << size << " of " << file.size();
        }
        // The stepping loop may jump over the longest forbidden cut, so it is tried separately:
        // the last byte of the image data chunk's CRC for PNG, the last byte of the end marker for
        // JPEG.
        EXPECT_FALSE(decodeImage(file.data(), file.size() - trailer - 1));
    }
}

TEST(ImageCodecTest, DamagedFilesNeverCrash) {
    const Image image = cameraLike(32, 24);
    const Bytes files[] = {*encodePNG(image), *encodeJPEG(image, 0.7)};
    for (const auto& file : files) {
        for (std::size_t position = 0; position < file.size();
             position += std::max<std::size_t>(1, file.size() / 250)) {
            // The masks flip the lowest bit, the highest bit and the whole byte.
            for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
                Bytes damaged = file;
                damaged[position] ^= flip;
                // Either outcome is allowed, since JPEG has no checksum and may decode to altered
                // pixels. A picture that does come back must have a buffer matching its stated
                // size.
                if (auto back = decodeImage(damaged)) {
                    EXPECT_EQ(back->pixels().size(),
                              std::size_t(back->pixelWidth()) * back->pixelHeight() * 4);
                }
            }
        }
    }
}

// Computes the CRC-32 that PNG chunks use, one bit at a time, with no table. The register starts
// as all ones and is inverted at the end, so zero bytes of input give 0.
std::uint32_t crc32Of(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// Writes the lowest bytes of value, most significant first: 65000 in two bytes becomes 0xFD, 0xE8.
// It overwrites in place, so data must already reach at + bytes.
void putBigEndian(Bytes& data, std::size_t at, std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) data[at + k] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - k)));
}

TEST(ImageCodecTest, HeadersClaimingHugeImagesAreRefusedBeforeAllocating) {
    // PNG: the header chunk follows the signature; its CRC covers type and data.
    Bytes png = *encodePNG(Image::filled(2, 2, 0, 0, 0));
    // Eight bytes of signature, four of length and four of type put the width at 16 and the height
    // at 20.
    putBigEndian(png, 16, 100000, 4);
    putBigEndian(png, 20, 100000, 4);
    // Must come after both sizes are written. The CRC covers 4 type bytes and 13 data bytes from
    // offset 12; left stale, it would have the file refused for its checksum instead of its size.
    putBigEndian(png, 29, crc32Of(png.data() + 12, 17), 4);
    EXPECT_FALSE(decodeImage(png));

    // JPEG: the frame header holds height and width after its length and precision.
    Bytes jpeg = *encodeJPEG(Image::filled(16, 16, 0, 0, 0), 0.5);
    // Zero can mean "not found" because the search starts at 2, after the start marker.
    std::size_t frame = 0;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            frame = i;
            break;
        }
    }
    ASSERT_NE(frame, 0u);
    // Marker, length and precision take 2 + 2 + 1 bytes, so the height is at 5 and the width at 7.
    // Each side fits its 16-bit field, but together they claim 4,225 million pixels, about 16.9 GB
    // as RGBA.
    putBigEndian(jpeg, frame + 5, 65000, 2);
    putBigEndian(jpeg, frame + 7, 65000, 2);
    EXPECT_FALSE(decodeImage(jpeg));
    // Marked progressive, which makes the decoder reserve room for the whole picture up front.
    jpeg[frame + 1] = 0xC2;
    EXPECT_FALSE(decodeImage(jpeg));
}

}  // namespace

namespace {

// Reads the whole file as raw bytes; binary mode prevents newline translation. A file that cannot
// be opened gives an empty vector.
std::vector<std::uint8_t> fixturePicture(const std::string& name) {
    std::ifstream in(std::string(VELMORA_TEST_FIXTURES_DIR) + "/pictures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PictureHeaderTest, TellsTheSizeOfEachFormatFromItsHeader) {
    using platform::graphics::PictureSize;
    using platform::graphics::pictureSize;
    // The explicit lengths are needed because the literals contain zero bytes, at which a
    // std::string built from a plain char pointer would stop.
    const std::string tiff("II*\0\x08\0\0\0\x02\0\0\x01\x03\0\x01\0\0\0\x0c\0\0\0\x01\x01\x04\0\x01\0\0\0\x09\0\0\0", 34);
    const std::string bmp = std::string("BM") + std::string(12, '\0') + std::string("\x28\0\0\0\x0c\0\0\0\xf7\xff\xff\xff", 12);
    struct Case {
        std::string name;
        std::vector<std::uint8_t> data;
        std::optional<PictureSize> size;
    } cases[] = {
        {"png", *platform::graphics::encodePNG(Image(12, 9, std::vector<std::uint8_t>(12 * 9 * 4, 255))), PictureSize{12, 9}},
        {"jpeg", *platform::graphics::encodeJPEG(Image(12, 9, std::vector<std::uint8_t>(12 * 9 * 4, 255)), 0.9), PictureSize{12, 9}},
        {"png claiming 65500 x 65500", fixturePicture("huge-65500.png"), PictureSize{65500, 65500}},
        {"jpeg claiming 20000 x 20000", fixturePicture("huge-20000.jpg"), PictureSize{20000, 20000}},
        {"top-down bmp", {bmp.begin(), bmp.end()}, PictureSize{12, 9}},
        {"ppm with a comment", {'P', '6', '\n', '#', ' ', 'x', '\n', '1', '2', ' ', '9', '\n'}, PictureSize{12, 9}},
        {"tiff", {tiff.begin(), tiff.end()}, PictureSize{12, 9}},
        {"png signature then garbage", fixturePicture("garbage.png"), std::nullopt},
        {"cut jpeg header", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'}, std::nullopt},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The size is reported as claimed, however large; the limit is applied by decodeImage, as
        // the next test expects. In the empty case data() may be null with size 0.
        EXPECT_EQ(pictureSize(c.data.data(), c.data.size()), c.size);
    }
}

TEST(PictureHeaderTest, PicturesOverTheLimitOrUndecodableAreRefusedWithoutDecoding) {
    for (const char* name : {"huge-65500.png", "huge-20000.png", "huge-20000.jpg", "garbage.png", "cut.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::graphics::decodeImage(fixturePicture(name)));
    }
}

}  // namespace

namespace {

// libjpeg's own encoder in one pass, with the settings encodeJPEG uses.
Bytes jpegInOnePass(const Image& image, int quality, unsigned restartInterval = 0) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it. The standard handler ends the process on a fatal error, so the picture passed in
    // must be one libjpeg accepts.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // A null buffer and zero size make jpeg_mem_dest allocate the memory itself, and the caller
    // then owns it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.pixelWidth());
    info.image_height = static_cast<JDIMENSION>(image.pixelHeight());
    info.input_components = 4;
    // Has to be set before jpeg_set_defaults, which picks the file's colour space from it. The
    // fourth byte of each pixel is skipped.
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Counted in MCUs, with 0 meaning no restarts. Set after jpeg_set_defaults, which would reset
    // it.
    info.restart_interval = restartInterval;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines advances next_scanline, which moves the loop on. The cast is only
        // for libjpeg's non-const row type; the encoder reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(image.data() + info.next_scanline * image.bytesPerRow());
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Flushes the last data and sets the final buffer and size, so both are valid only after this
    // call.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    // Destroying the compressor does not release the output buffer, which came from malloc.
    std::free(buffer);
    return out;
}

TEST(ImageCodecTest, LargePicturesEncodedInStripsDecodeAsOnePass) {
    // Over two megapixels, a height that leaves the last strip short, a width of part MCUs.
    const Image image = cameraLike(2050, 1107);
    // Quality 0.1 corresponds to the 10 given to jpegInOnePass below; the two must change
    // together.
    const auto joined = encodeJPEG(image, 0.1);
    ASSERT_TRUE(joined);
    const Bytes restartMarker = {0xFF, 0xDD, 0x00, 0x04};
    const auto marker = std::search(joined->begin(), joined->end(), restartMarker.begin(), restartMarker.end());
    // The marker that defines a restart interval appears only when several cores share the work.
    // With one usable core the file has none, and the interval below stays 0.
    ASSERT_EQ(marker != joined->end(), usableCores() > 1);
    // The interval is the big-endian pair after the marker and its length: 0x08, 0x10 would mean
    // 2064 MCUs.
    const unsigned interval = marker == joined->end() ? 0 : (unsigned{marker[4]} << 8) | marker[5];
    // The very file one encoder writes with that restart interval.
    EXPECT_EQ(*joined, jpegInOnePass(image, 10, interval));
    // Which decodes to the pixels of a file without restarts.
    const auto back = decodeImage(*joined), reference = decodeImage(jpegInOnePass(image, 10));
    ASSERT_TRUE(back && reference);
    EXPECT_EQ(back->pixelWidth(), 2050);
    EXPECT_EQ(back->pixelHeight(), 1107);
    // Restarts only reset the entropy coder and its DC prediction, not the coefficients, so the
    // pixels must match exactly rather than within a tolerance.
    EXPECT_EQ(back->pixels(), reference->pixels());
}

}  // namespace
