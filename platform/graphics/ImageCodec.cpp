#include "platform/graphics/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace platform::graphics {
namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(error->jump, 1);
}

void jpegSilence(j_common_ptr, int) {}

// libjpeg reports errors by long jump: these two functions keep only trivially destructible
// state between the jump's set and its landing.
bool compressJpeg(const std::uint8_t* rgba, int width, int height, int quality, unsigned char** out,
                  unsigned long* outSize) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegSilence;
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

bool readJpegHeader(jpeg_decompress_struct& info, JpegError& error, const std::uint8_t* data, std::size_t size) {
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegSilence;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    return true;
}

constexpr std::size_t kMaxPixels = std::size_t(1) << 28;  // refuse absurd headers before allocating

bool decompressJpeg(const std::uint8_t* data, std::size_t size, std::uint8_t** pixels, int* width, int* height) {
    jpeg_decompress_struct info;
    JpegError error;
    *pixels = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(*pixels);
        *pixels = nullptr;
        return false;
    }
    readJpegHeader(info, error, data, size);
    const std::size_t w = info.output_width, h = info.output_height;
    if (w == 0 || h == 0 || w * h > kMaxPixels || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    *pixels = static_cast<std::uint8_t*>(std::malloc(w * h * 4));
    if (!*pixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = *pixels + static_cast<std::size_t>(info.output_scanline) * w * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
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
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return Image(static_cast<int>(w), static_cast<int>(h), std::move(pixels));
}

}  // namespace

std::optional<Bytes> encodePNG(const Image& image) {
    if (!image.hasBitmap()) return std::nullopt;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.pixelWidth());
    png.height = static_cast<png_uint_32>(image.pixelHeight());
    png.format = PNG_FORMAT_RGBA;
    png.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.data(), 0, nullptr)) return std::nullopt;
    Bytes out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.data(), 0, nullptr)) return std::nullopt;
    out.resize(size);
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
    if (data[0] == 0xFF && data[1] == 0xD8) {
        std::uint8_t* pixels = nullptr;
        int width = 0, height = 0;
        if (!decompressJpeg(data, size, &pixels, &width, &height)) return std::nullopt;
        std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
        std::free(pixels);
        return Image(width, height, std::move(rgba));
    }
    return std::nullopt;
}

std::optional<Image> decodeImage(const Bytes& data) { return decodeImage(data.data(), data.size()); }

}  // namespace platform::graphics
