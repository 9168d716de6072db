#include "platform/graphics/ImageCodec.h"

#include "platform/graphics/PictureHeader.h"
#include "platform/graphics/StoredPng.h"
#include "platform/graphics/UsableCores.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace platform::graphics {
namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    // Running out of data while decoding is an error: the library would otherwise complete a
    // cut file with grey and call it a picture. Its entropy decoder reads ahead, so even a file
    // that lacks only its end marker counts as cut.
    bool failOnEarlyEnd = false;
};

void jpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(error->jump, 1);
}

void jpegMessage(j_common_ptr info, int level) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    if (level < 0 && error->failOnEarlyEnd && error->manager.msg_code == JWRN_JPEG_EOF) {
        std::longjmp(error->jump, 1);
    }
}

// libjpeg reports errors by long jump: the functions that call it keep only trivially
// destructible state between the jump's set and its landing.
bool compressJpeg(const std::uint8_t* rgba, int width, int height, int quality, unsigned char** out,
                  unsigned long* outSize) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgba + static_cast<std::size_t>(info.next_scanline) * width * 4);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

struct JpegBuffer {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    JpegBuffer() = default;
    JpegBuffer(const JpegBuffer&) = delete;
    JpegBuffer& operator=(const JpegBuffer&) = delete;
    ~JpegBuffer() { std::free(data); }
};

// Where a JPEG that compressJpeg wrote keeps its frame header (SOF0), its scan header (SOS) and its
// entropy-coded data, which runs up to the end-of-image marker.
struct JpegLayout {
    std::size_t frame = 0, scan = 0, data = 0, end = 0;
};

std::optional<JpegLayout> layoutOf(const unsigned char* jpeg, std::size_t size) {
    JpegLayout layout;
    std::size_t at = 2;  // after the start-of-image marker
    while (at + 4 <= size && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
        if (marker == 0xC0) layout.frame = at;
        if (marker == 0xDA) {
            layout.scan = at;
            layout.data = at + 2 + length;
            break;
        }
        at += 2 + length;
    }
    if (layout.frame == 0 || layout.data == 0 || size < layout.data + 2 || jpeg[size - 2] != 0xFF ||
        jpeg[size - 1] != 0xD9) {
        return std::nullopt;
    }
    layout.end = size - 2;
    return layout;
}

// A large picture is encoded in horizontal strips at once, a thread a strip, and the strips are
// joined with restart markers into one baseline JPEG, which any decoder reads. The default
// settings sample colour 2 x 2, so a strip of whole 16-row MCU rows encodes independently of its
// neighbours; a restart starts each strip afresh as a separate encoder does, and every strip uses
// the same standard tables. The joined file is the one a single encoder with that restart interval
// writes, made in a fraction of the time: a 12-megapixel photo takes about 60 ms on one core.
// Absent when the picture is too small to gain from it, there is one core to run on, or anything
// fails; the caller then encodes in one pass.
std::optional<Bytes> encodeJpegInStrips(const std::uint8_t* rgba, int width, int height, int quality) {
    constexpr int kMcu = 16;
    constexpr std::size_t kMinPixels = std::size_t{2} << 20;
    const unsigned cores = usableCores();
    const int strips = static_cast<int>(std::min(4u, cores));
    if (strips < 2 || static_cast<std::size_t>(width) * static_cast<std::size_t>(height) < kMinPixels) {
        return std::nullopt;
    }
    // Strips of a picture taller than the format allows would each be valid, their join not.
    if (height > JPEG_MAX_DIMENSION) return std::nullopt;
    const int mcuRows = (height + kMcu - 1) / kMcu, mcusPerRow = (width + kMcu - 1) / kMcu;
    const int stripRows = kMcu * ((mcuRows + strips - 1) / strips);
    const long interval = static_cast<long>(mcusPerRow) * (stripRows / kMcu);
    if (interval > 0xFFFF) return std::nullopt;  // the restart interval is a 16-bit count
    const int count = (height + stripRows - 1) / stripRows;

    std::vector<JpegBuffer> parts(static_cast<std::size_t>(count));
    std::vector<char> done(static_cast<std::size_t>(count), 0);
    const auto encodeStrip = [&](int k) {
        const int top = k * stripRows, rows = std::min(stripRows, height - top);
        auto& part = parts[static_cast<std::size_t>(k)];
        done[static_cast<std::size_t>(k)] =
            compressJpeg(rgba + static_cast<std::size_t>(top) * width * 4, width, rows, quality, &part.data, &part.size);
    };
    try {
        std::vector<std::jthread> helpers;
        for (int k = 1; k < count; ++k) helpers.emplace_back(encodeStrip, k);
        encodeStrip(0);
    } catch (const std::system_error&) {
        return std::nullopt;  // no thread to be had
    }

    std::vector<JpegLayout> layouts;
    std::size_t total = 64;
    for (int k = 0; k < count; ++k) {
        const auto& part = parts[static_cast<std::size_t>(k)];
        const auto layout = done[static_cast<std::size_t>(k)] ? layoutOf(part.data, part.size) : std::nullopt;
        if (!layout) return std::nullopt;
        layouts.push_back(*layout);
        total += part.size;
    }
    Bytes out;
    out.reserve(total);
    const unsigned char* first = parts[0].data;
    const JpegLayout& head = layouts[0];
    out.insert(out.end(), first, first + head.scan);
    // The whole picture's height in the frame header, after its length and sample precision.
    out[head.frame + 5] = static_cast<std::uint8_t>(height >> 8);
    out[head.frame + 6] = static_cast<std::uint8_t>(height);
    const std::uint8_t restartInterval[6] = {0xFF, 0xDD, 0x00, 0x04, static_cast<std::uint8_t>(interval >> 8),
                                             static_cast<std::uint8_t>(interval)};
    out.insert(out.end(), restartInterval, restartInterval + 6);
    out.insert(out.end(), first + head.scan, first + head.data);
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            out.push_back(0xFF);
            out.push_back(static_cast<std::uint8_t>(0xD0 + (k - 1) % 8));
        }
        const unsigned char* part = parts[static_cast<std::size_t>(k)].data;
        out.insert(out.end(), part + layouts[static_cast<std::size_t>(k)].data, part + layouts[static_cast<std::size_t>(k)].end);
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// Refuse pictures too large to handle before allocating for them.
constexpr std::size_t kMaxPixels = MAX_PICTURE_PIXELS;

// Reads the header and, for a picture of a sane size, starts decompression. On false `info` is
// already destroyed.
bool startJpeg(jpeg_decompress_struct& info, JpegError& error, const std::uint8_t* data, std::size_t size) {
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegMessage;
    error.failOnEarlyEnd = true;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Before starting: a progressive file makes the library allocate for the whole picture then.
    const std::size_t w = info.image_width, h = info.image_height;
    if (w == 0 || h == 0 || w * h > kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    return true;
}

// Decodes every row into `pixels` (output_width * output_height * 4 bytes) and destroys `info`.
bool readJpegRows(jpeg_decompress_struct& info, JpegError& error, std::uint8_t* pixels) {
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * 4;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + static_cast<std::size_t>(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

std::optional<Image> decodeJpeg(const std::uint8_t* data, std::size_t size) {
    jpeg_decompress_struct info{};
    JpegError error{};
    if (!startJpeg(info, error, data, size)) return std::nullopt;
    const int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    if (!readJpegRows(info, error, pixels.data())) return std::nullopt;
    // JPEG has no alpha: the library writes 255 into every pixel's fourth byte.
    return Image::opaque(width, height, std::move(pixels));
}

std::optional<Image> decodePng(const std::uint8_t* data, std::size_t size) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return std::nullopt;
    // The stored format, after begin_read, says whether the file has alpha (a tRNS chunk counts).
    const bool opaque = (image.format & PNG_FORMAT_FLAG_ALPHA) == 0;
    image.format = PNG_FORMAT_RGBA;
    const std::size_t w = image.width, h = image.height;
    if (w == 0 || h == 0 || w * h > kMaxPixels) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(PNG_IMAGE_SIZE(image));
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        return std::nullopt;
    }
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    if (opaque) return Image::opaque(static_cast<int>(w), static_cast<int>(h), std::move(pixels));
    return Image(static_cast<int>(w), static_cast<int>(h), std::move(pixels));
}

}  // namespace

std::optional<Bytes> encodePNG(const Image& image) {
    Bytes out;
    const bool written = writePNG(image, [&out](const std::uint8_t* data, std::size_t size) {
        out.insert(out.end(), data, data + size);
        return true;
    });
    if (!written) return std::nullopt;
    return out;
}

bool writePNG(const Image& image, const ByteSink& sink) {
    try {
        return writeStoredPng(image, sink);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::optional<Bytes> encodeJPEG(const Image& image, double quality) {
    if (!image.hasBitmap()) return std::nullopt;
    if (!std::isfinite(quality)) quality = 1.0;
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100.0)), 1, 100);
    try {
        if (auto joined = encodeJpegInStrips(image.data(), image.pixelWidth(), image.pixelHeight(), q)) return joined;
    } catch (const std::bad_alloc&) {
        // The strips' buffers could not be had; one pass needs less.
    }
    JpegBuffer whole;
    if (!compressJpeg(image.data(), image.pixelWidth(), image.pixelHeight(), q, &whole.data, &whole.size)) {
        return std::nullopt;
    }
    return Bytes(whole.data, whole.data + whole.size);
}

std::optional<Image> decodeImage(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 8) return std::nullopt;
    static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(data, pngSignature, 8) == 0) {
        if (auto stored = readStoredPng(data, size)) return stored;
        return decodePng(data, size);
    }
    if (data[0] == 0xFF && data[1] == 0xD8) return decodeJpeg(data, size);
    return std::nullopt;
}

std::optional<Image> decodeImage(const Bytes& data) { return decodeImage(data.data(), data.size()); }

std::optional<Image> decodeImage(ByteSource& source, std::size_t maxBytes) {
    if (auto stored = readStoredPng(source, maxBytes)) return stored;
    // Anything else is decoded whole, read again from the start.
    if (!source.rewind()) return std::nullopt;
    Bytes data;
    try {
        std::uint8_t piece[65536];
        for (;;) {
            const auto got = source.read(piece, sizeof piece);
            if (!got || *got > sizeof piece || *got > maxBytes - data.size()) return std::nullopt;
            if (*got == 0) break;
            data.insert(data.end(), piece, piece + *got);
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return decodeImage(data);
}

}  // namespace platform::graphics
