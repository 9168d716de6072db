#include "platform/graphics/ImageCodec.h"

#include "platform/graphics/PictureHeader.h"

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

[[noreturn]] void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

void pngWrite(png_structp png, png_bytep data, std::size_t size) {
    bool stored = true;
    try {
        auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
        out->insert(out->end(), data, data + size);
    } catch (...) {
        stored = false;
    }
    // Outside the handler: the error leaves by long jump, which must not skip a live exception.
    if (!stored) png_error(png, "out of memory");
}

void pngFlush(png_structp) {}

// One pass straight into `out`, tuned for speed on camera frames, which the liveness check writes
// and reads back five times a second. Camera pictures carry sensor noise, so deflate gains little
// on them (zlib's level 1 with the "up" filter leaves a 480 x 640 frame at about two thirds of its
// raw size) and costs most of the frame's time, in the writing and again in the reading back.
// zlib's level 0 stores the rows as they are: the same PNG format, about eight times faster to
// write and seven times faster to read, for files about 1.6 times larger. The filters only help
// compression, so none is applied. An opaque bitmap is written without its alpha channel. Like the
// JPEG writer, only trivially destructible state lives between the jump's set and its landing.
bool compressPng(const std::uint8_t* rgba, std::size_t width, std::size_t height, bool opaque, Bytes* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 0);
    // Larger IDAT chunks: a 12-megapixel photo goes out in tens of writes, not thousands.
    png_set_compression_buffer_size(png, std::size_t{1} << 20);
    png_write_info(png, info);
    if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (std::size_t y = 0; y < height; ++y) png_write_row(png, rgba + y * width * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::optional<Bytes> encodePNG(const Image& image) {
    if (!image.hasBitmap()) return std::nullopt;
    const std::size_t width = static_cast<std::size_t>(image.pixelWidth());
    const std::size_t height = static_cast<std::size_t>(image.pixelHeight());
    const std::uint8_t* rgba = image.data();
    bool opaque = true;
    for (std::size_t i = 3, end = width * height * 4; i < end; i += 4) {
        if (rgba[i] != 255) {
            opaque = false;
            break;
        }
    }
    // The stored rows, a filter byte each, and room for the blocks' and chunks' headers: the
    // output is never moved while it grows.
    const std::size_t raw = height * (1 + width * (opaque ? 3 : 4));
    Bytes out;
    out.reserve(raw + raw / 1024 + 4096);
    if (!compressPng(rgba, width, height, opaque, &out)) return std::nullopt;
    return out;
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
    if (std::memcmp(data, pngSignature, 8) == 0) return decodePng(data, size);
    if (data[0] == 0xFF && data[1] == 0xD8) return decodeJpeg(data, size);
    return std::nullopt;
}

std::optional<Image> decodeImage(const Bytes& data) { return decodeImage(data.data(), data.size()); }

}  // namespace platform::graphics
