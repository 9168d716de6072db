#include "platform/graphics/ImageCodec.h"

#include "platform/graphics/PictureHeader.h"
#include "platform/graphics/StoredPng.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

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
    return Image(width, height, std::move(pixels));
}

std::optional<Image> decodePng(const std::uint8_t* data, std::size_t size) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return std::nullopt;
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
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = compressJpeg(image.data(), image.pixelWidth(), image.pixelHeight(), q, &buffer, &size);
    std::optional<Bytes> out;
    if (ok && buffer) out = Bytes(buffer, buffer + size);
    std::free(buffer);
    return out;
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
