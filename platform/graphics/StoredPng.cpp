#include "platform/graphics/StoredPng.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/LargePages.h"
#include "platform/graphics/PictureHeader.h"
#include "platform/graphics/UsableCores.h"

#include <libdeflate.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <cstring>
#include <new>
#include <vector>

namespace platform::graphics {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Pieces small enough to stay in the processor's cache between checksumming and copying.
constexpr std::size_t kPiece = std::size_t{256} << 10;
constexpr std::size_t kMaxStoredBlock = 65535;
// The general decoder's default limit on either side; larger headers are left to it to refuse.
constexpr std::uint32_t kMaxSide = 1'000'000;

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void putBigEndian32(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
}

// libdeflate answers a null buffer with the initial value, not the running one.
std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return size == 0 ? crc : libdeflate_crc32(crc, data, size);
}

// The alpha byte of a pixel read as one 32-bit word, whatever the machine's byte order.
std::uint32_t alphaMask() {
    const std::uint8_t bytes[4] = {0, 0, 0, 255};
    std::uint32_t mask;
    std::memcpy(&mask, bytes, 4);
    return mask;
}

// RGBA to RGB: each pixel is copied as a whole word and the next one overwrites its alpha.
void packRgbWords(const std::uint8_t* rgba, std::size_t width, std::uint8_t* rgb) {
    if (width == 0) return;
    std::size_t x = 0;
    for (; x + 1 < width; ++x) std::memcpy(rgb + x * 3, rgba + x * 4, 4);
    std::memcpy(rgb + x * 3, rgba + x * 4, 3);
}

// RGB to opaque RGBA, reading each pixel as a word that overlaps the next one.
void expandRgbWords(const std::uint8_t* rgb, std::size_t width, std::uint8_t* rgba) {
    if (width == 0) return;
    const std::uint32_t mask = alphaMask();
    std::size_t x = 0;
    for (; x + 1 < width; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, rgb + x * 3, 4);
        pixel |= mask;
        std::memcpy(rgba + x * 4, &pixel, 4);
    }
    std::memcpy(rgba + x * 4, rgb + x * 3, 3);
    rgba[x * 4 + 3] = 255;
}

#if defined(__x86_64__)
// Sixteen pixels a step with byte shuffles: a word at a time, these two loops were a third of a
// 12-megapixel photo's save and read-back.
__attribute__((target("ssse3"))) void packRgbShuffled(const std::uint8_t* rgba, std::size_t width, std::uint8_t* rgb) {
    // Four pixels' colour bytes to the low twelve bytes of a vector.
    const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    std::size_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const std::uint8_t* in = rgba + x * 4;
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), drop);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)), drop);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32)), drop);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48)), drop);
        std::uint8_t* out = rgb + x * 3;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    packRgbWords(rgba + x * 4, width - x, rgb + x * 3);
}

__attribute__((target("ssse3"))) void expandRgbShuffled(const std::uint8_t* rgb, std::size_t width, std::uint8_t* rgba) {
    // Four pixels from the low twelve bytes of a vector, or from its high twelve.
    const __m128i low = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i high = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(alphaMask()));
    std::size_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const std::uint8_t* in = rgb + x * 3;
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        std::uint8_t* out = rgba + x * 4;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_shuffle_epi8(p, low), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(q, p, 12), low), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
                         _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(r, q, 8), low), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_or_si128(_mm_shuffle_epi8(r, high), alpha));
    }
    expandRgbWords(rgb + x * 3, width - x, rgba + x * 4);
}

bool shufflesAvailable() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return available;
}
#endif

void packRgb(const std::uint8_t* rgba, std::size_t width, std::uint8_t* rgb) {
#if defined(__x86_64__)
    if (shufflesAvailable()) return packRgbShuffled(rgba, width, rgb);
#endif
    packRgbWords(rgba, width, rgb);
}

void expandRgb(const std::uint8_t* rgb, std::size_t width, std::uint8_t* rgba) {
#if defined(__x86_64__)
    if (shufflesAvailable()) return expandRgbShuffled(rgb, width, rgba);
#endif
    expandRgbWords(rgb, width, rgba);
}

// Room for a bitmap that is filled once from front to back.
std::vector<std::uint8_t> bitmapRoom(std::size_t bytes) {
    std::vector<std::uint8_t> room;
    room.reserve(bytes);
    adviseLargePages(room.data(), bytes);
    return room;
}

// Hands filled chunks to the sink. For a large picture the sink runs on a thread of its own, so
// that the next chunk is packed while the last one is written (for a file, the copy into the
// system's cache costs about as much as the packing); small pictures, and any picture when there is
// one core to run on, go straight through.
class ChunkSender {
public:
    static constexpr std::size_t kBufferBytes = 8 + kPiece + 4;  // length, type, data, CRC

    ChunkSender(const ByteSink& sink, bool threaded) : sink_(sink) {
        for (auto& buffer : buffers_) buffer.resize(kBufferBytes);
        if (!threaded) return;
        try {
            thread_ = std::thread([this] { drain(); });
        } catch (const std::system_error&) {
            // No thread to be had: the chunks go straight through.
        }
    }
    ~ChunkSender() { finish(); }
    ChunkSender(const ChunkSender&) = delete;
    ChunkSender& operator=(const ChunkSender&) = delete;

    std::uint8_t* buffer() { return buffers_[next_].data(); }

    // Hands over the buffer, `size` bytes of it; the next buffer() is free to fill.
    void send(std::size_t size) {
        if (!thread_.joinable()) {
            if (ok_) ok_ = sink_(buffers_[next_].data(), size);
            return;
        }
        sizes_[next_] = size;
        next_ = (next_ + 1) % kBuffers;
        std::unique_lock lock(mutex_);
        ++queued_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return queued_ < kBuffers; });
    }

    // Waits until every chunk has reached the sink; false when it refused one.
    bool finish() {
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                closing_ = true;
            }
            changed_.notify_all();
            thread_.join();
        }
        return ok_;
    }

    bool ok() const { return ok_; }

private:
    static constexpr std::size_t kBuffers = 3;

    void drain() {
        std::size_t at = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return queued_ > 0 || closing_; });
            if (queued_ == 0) return;
            lock.unlock();
            if (ok_) ok_ = sink_(buffers_[at].data(), sizes_[at]);
            at = (at + 1) % kBuffers;
            lock.lock();
            --queued_;  // only now, so that the producer never refills a buffer being written
            changed_.notify_all();
        }
    }

    const ByteSink& sink_;
    std::array<std::vector<std::uint8_t>, kBuffers> buffers_;
    std::array<std::size_t, kBuffers> sizes_{};
    std::size_t next_ = 0;
    std::atomic<bool> ok_{true};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t queued_ = 0;  // handed over and not yet written
    bool closing_ = false;
    std::thread thread_;
};

// The zlib stream of stored blocks, cut into IDAT chunks as it is written. Each chunk ends where
// the file reaches a whole multiple of kPiece bytes, `before` being the bytes written ahead of the
// stream: a file written in pieces that start and end on its pages costs ext4 about 15 % less to
// take in than one written across them.
class StoredStreamWriter {
public:
    StoredStreamWriter(const ByteSink& sink, std::size_t before, std::size_t rawBytes)
        : rawLeft_(rawBytes),
          out_(sink, rawBytes >= kThreadedBytes && usableCores() > 1),
          room_(kPiece - (before + kChunkFrame) % kPiece) {
        // Deflate with a 32 KiB window, no preset dictionary, "fastest" level; the check bits make
        // the pair a multiple of 31.
        const std::uint8_t header[2] = {0x78, 0x01};
        put(header, 2);
    }

    // The rows' bytes, filter bytes included.
    void raw(const std::uint8_t* data, std::size_t size) {
        adler_ = libdeflate_adler32(adler_, data, size);
        while (size > 0) {
            if (blockLeft_ == 0) startBlock();
            const std::size_t take = std::min(size, blockLeft_);
            put(data, take);
            data += take;
            size -= take;
            blockLeft_ -= take;
            rawLeft_ -= take;
        }
    }

    // Ends the stream with its checksum and hands over the last chunk.
    bool finish() {
        std::uint8_t trailer[4];
        putBigEndian32(trailer, adler_);
        put(trailer, 4);
        if (used_ > 0) flush();
        return out_.finish();
    }

    // False once the sink has refused a chunk.
    bool ok() const { return out_.ok(); }

private:
    // From a few megabytes on, a second thread pays for itself.
    static constexpr std::size_t kThreadedBytes = std::size_t{4} << 20;
    static constexpr std::size_t kChunkFrame = 12;  // length, type, CRC

    void startBlock() {
        const std::size_t length = std::min(rawLeft_, kMaxStoredBlock);
        const std::uint8_t final = length == rawLeft_ ? 1 : 0;
        const std::uint8_t header[5] = {final, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                        static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)};
        put(header, 5);
        blockLeft_ = length;
    }

    void put(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            const std::size_t take = std::min(size, room_ - used_);
            std::memcpy(out_.buffer() + 8 + used_, data, take);
            used_ += take;
            data += take;
            size -= take;
            if (used_ == room_) flush();
        }
    }

    void flush() {
        std::uint8_t* chunk = out_.buffer();
        putBigEndian32(chunk, static_cast<std::uint32_t>(used_));
        std::memcpy(chunk + 4, "IDAT", 4);
        putBigEndian32(chunk + 8 + used_, crc32(0, chunk + 4, used_ + 4));
        out_.send(used_ + kChunkFrame);
        used_ = 0;
        room_ = kPiece - kChunkFrame;
    }

    std::size_t rawLeft_;
    std::size_t blockLeft_ = 0;
    std::uint32_t adler_ = 1;
    ChunkSender out_;
    std::size_t room_;      // data bytes the chunk being filled takes
    std::size_t used_ = 0;  // data bytes in it so far
};

bool writeChunk(const ByteSink& sink, const char* type, const std::uint8_t* data, std::uint32_t size) {
    std::uint8_t head[8];
    putBigEndian32(head, size);
    std::memcpy(head + 4, type, 4);
    std::uint8_t tail[4];
    putBigEndian32(tail, crc32(crc32(0, head + 4, 4), data, size));
    return sink(head, 8) && (size == 0 || sink(data, size)) && sink(tail, 4);
}

// Bytes from memory or from a source through a buffer of kPiece bytes, taken at most `limit`.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : next_(data), end_(data + size) {}
    Input(ByteSource& source, std::size_t limit) : source_(&source), left_(limit), buffer_(kPiece) {}

    // Exactly `size` bytes into `out`.
    bool read(std::uint8_t* out, std::size_t size) {
        while (size > 0) {
            if (next_ == end_ && !refill()) return false;
            const std::size_t take = std::min<std::size_t>(size, end_ - next_);
            std::memcpy(out, next_, take);
            out += take;
            next_ += take;
            size -= take;
        }
        return true;
    }

    // The next `size` bytes handed to `use` in pieces of at most kPiece bytes.
    template <class Use>
    bool stream(std::size_t size, Use&& use) {
        while (size > 0) {
            if (next_ == end_ && !refill()) return false;
            const std::size_t take = std::min({size, static_cast<std::size_t>(end_ - next_), kPiece});
            if (!use(next_, take)) return false;
            next_ += take;
            size -= take;
        }
        return true;
    }

private:
    bool refill() {
        if (!source_ || left_ == 0) return false;
        const auto got = source_->read(buffer_.data(), std::min(buffer_.size(), left_));
        if (!got || *got == 0 || *got > std::min(buffer_.size(), left_)) return false;
        left_ -= *got;
        next_ = buffer_.data();
        end_ = next_ + *got;
        return true;
    }

    ByteSource* source_ = nullptr;
    std::size_t left_ = 0;
    std::vector<std::uint8_t> buffer_;
    const std::uint8_t* next_ = nullptr;
    const std::uint8_t* end_ = nullptr;
};

// The rows of unfiltered image data, appended to the bitmap as they complete.
class RowReader {
public:
    RowReader(std::size_t width, std::size_t height, std::size_t channels)
        : width_(width),
          height_(height),
          channels_(channels),
          rowBytes_(1 + width * channels),
          pixels_(bitmapRoom(width * height * 4)) {
        if (channels_ == 3) {
            partial_.resize(width * 3);
            wide_.resize(width * 4);
        }
    }

    bool add(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            if (rows_ == height_) return false;  // more data than rows
            if (at_ == 0) {
                if (*data != 0) return false;  // a filtered row
                ++data;
                --size;
                at_ = 1;
                continue;
            }
            const std::size_t take = std::min(size, rowBytes_ - at_);
            if (channels_ == 4) {
                pixels_.insert(pixels_.end(), data, data + take);
            } else if (at_ == 1 && take == rowBytes_ - 1) {
                appendOpaque(data);
            } else {
                std::memcpy(partial_.data() + at_ - 1, data, take);
                if (at_ + take == rowBytes_) appendOpaque(partial_.data());
            }
            at_ += take;
            data += take;
            size -= take;
            if (at_ == rowBytes_) {
                at_ = 0;
                ++rows_;
            }
        }
        return true;
    }

    bool complete() const { return rows_ == height_; }

    Image image() && {
        const int width = static_cast<int>(width_), height = static_cast<int>(height_);
        // Rows of RGB were given alpha 255 as they arrived.
        if (channels_ == 3) return Image::opaque(width, height, std::move(pixels_));
        return Image(width, height, std::move(pixels_));
    }

private:
    void appendOpaque(const std::uint8_t* rgb) {
        expandRgb(rgb, width_, wide_.data());
        pixels_.insert(pixels_.end(), wide_.begin(), wide_.end());
    }

    std::size_t width_, height_, channels_, rowBytes_;
    std::size_t rows_ = 0, at_ = 0;  // rows done; position in the current row, its filter byte at 0
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> partial_;  // an RGB row split between pieces
    std::vector<std::uint8_t> wide_;     // an RGB row made RGBA
};

// A zlib stream of stored blocks, checked as it arrives: each header, each block's length against
// its complement, the Adler-32 at the end. Every stored block ends on a byte boundary, so every
// block header starts on one.
class StoredStreamReader {
public:
    explicit StoredStreamReader(RowReader& rows) : rows_(rows) {}

    bool add(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            if (stage_ == Stage::Done) return false;  // data after the stream's end
            if (stage_ == Stage::Data) {
                const std::size_t take = std::min(size, blockLeft_);
                adler_ = libdeflate_adler32(adler_, data, take);
                if (!rows_.add(data, take)) return false;
                data += take;
                size -= take;
                blockLeft_ -= take;
                if (blockLeft_ == 0) stage_ = lastBlock_ ? Stage::Trailer : Stage::BlockHeader;
                continue;
            }
            field_[have_++] = *data++;
            --size;
            if (have_ == fieldSize()) {
                have_ = 0;
                if (!takeField()) return false;
            }
        }
        return true;
    }

    bool complete() const { return stage_ == Stage::Done && rows_.complete(); }

private:
    enum class Stage { Header, BlockHeader, Data, Trailer, Done };

    std::size_t fieldSize() const {
        switch (stage_) {
            case Stage::Header: return 2;
            case Stage::BlockHeader: return 5;
            default: return 4;
        }
    }

    bool takeField() {
        switch (stage_) {
            case Stage::Header: {
                const unsigned method = field_[0] & 15, window = field_[0] >> 4;
                const bool presetDictionary = (field_[1] & 0x20) != 0;
                if (method != 8 || window > 7 || presetDictionary || ((field_[0] << 8) | field_[1]) % 31 != 0) {
                    return false;
                }
                stage_ = Stage::BlockHeader;
                return true;
            }
            case Stage::BlockHeader: {
                if (((field_[0] >> 1) & 3) != 0) return false;  // a compressed block
                lastBlock_ = (field_[0] & 1) != 0;
                const unsigned length = field_[1] | (field_[2] << 8), complement = field_[3] | (field_[4] << 8);
                if (length != (~complement & 0xFFFFu)) return false;
                blockLeft_ = length;
                stage_ = length > 0 ? Stage::Data : (lastBlock_ ? Stage::Trailer : Stage::BlockHeader);
                return true;
            }
            default:
                if (bigEndian32(field_) != adler_) return false;
                stage_ = Stage::Done;
                return true;
        }
    }

    RowReader& rows_;
    Stage stage_ = Stage::Header;
    std::uint8_t field_[5] = {};
    std::size_t have_ = 0;
    std::size_t blockLeft_ = 0;
    bool lastBlock_ = false;
    std::uint32_t adler_ = 1;
};

std::optional<Image> readStoredPng(Input& in) {
    // Signature, then the IHDR chunk: length, type, 13 bytes of data, CRC.
    std::uint8_t head[33];
    if (!in.read(head, sizeof head) || std::memcmp(head, kSignature, 8) != 0) return std::nullopt;
    if (bigEndian32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) return std::nullopt;
    if (crc32(0, head + 12, 17) != bigEndian32(head + 29)) return std::nullopt;
    const std::uint32_t width = bigEndian32(head + 16), height = bigEndian32(head + 20);
    const std::uint8_t depth = head[24], colour = head[25];
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        std::uint64_t{width} * height > MAX_PICTURE_PIXELS) {
        return std::nullopt;
    }
    // Colour types 2 (RGB) and 6 (RGBA); compression, filter method and interlace all 0.
    if (depth != 8 || (colour != 2 && colour != 6) || head[26] != 0 || head[27] != 0 || head[28] != 0) {
        return std::nullopt;
    }
    RowReader rows(width, height, colour == 6 ? 4 : 3);
    StoredStreamReader stream(rows);
    for (;;) {
        std::uint8_t chunk[8];
        if (!in.read(chunk, 8)) return std::nullopt;
        const std::uint32_t length = bigEndian32(chunk);
        const bool data = std::memcmp(chunk + 4, "IDAT", 4) == 0, end = std::memcmp(chunk + 4, "IEND", 4) == 0;
        if (!(data || (end && length == 0))) return std::nullopt;
        std::uint32_t crc = crc32(0, chunk + 4, 4);
        const bool taken = in.stream(length, [&](const std::uint8_t* piece, std::size_t size) {
            crc = crc32(crc, piece, size);
            return stream.add(piece, size);
        });
        std::uint8_t stated[4];
        if (!taken || !in.read(stated, 4) || bigEndian32(stated) != crc) return std::nullopt;
        if (end) break;
    }
    if (!stream.complete()) return std::nullopt;
    return std::move(rows).image();
}

}  // namespace

bool writeStoredPng(const Image& image, const ByteSink& sink) {
    if (!image.hasBitmap() || image.pixelWidth() <= 0 || image.pixelHeight() <= 0) return false;
    const std::size_t width = static_cast<std::size_t>(image.pixelWidth());
    const std::size_t height = static_cast<std::size_t>(image.pixelHeight());
    const std::uint8_t* rgba = image.data();
    // A decoded photo is known opaque; anything else is scanned.
    bool opaque = true;
    if (!image.isKnownOpaque()) {
        for (std::size_t y = 0; y < height && opaque; ++y) {
            opaque = BitmapContext::isOpaqueRow(rgba + y * width * 4, image.pixelWidth());
        }
    }
    const std::size_t channels = opaque ? 3 : 4;

    std::uint8_t header[13];
    putBigEndian32(header, static_cast<std::uint32_t>(width));
    putBigEndian32(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;                 // bits a channel
    header[9] = opaque ? 2 : 6;    // RGB or RGBA
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering (none used), no interlace
    if (!sink(kSignature, 8) || !writeChunk(sink, "IHDR", header, 13)) return false;

    constexpr std::size_t kHeadBytes = sizeof kSignature + 12 + sizeof header;  // signature, IHDR chunk
    StoredStreamWriter stream(sink, kHeadBytes, height * (1 + width * channels));
    std::vector<std::uint8_t> packed(opaque ? width * 3 : 0);
    const std::uint8_t noFilter = 0;
    for (std::size_t y = 0; y < height && stream.ok(); ++y) {
        const std::uint8_t* row = rgba + y * width * 4;
        stream.raw(&noFilter, 1);
        if (opaque) {
            packRgb(row, width, packed.data());
            stream.raw(packed.data(), packed.size());
        } else {
            stream.raw(row, width * 4);
        }
    }
    return stream.finish() && writeChunk(sink, "IEND", nullptr, 0);
}

std::optional<Image> readStoredPng(ByteSource& source, std::size_t maxBytes) {
    try {
        Input in(source, maxBytes);
        return readStoredPng(in);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<Image> readStoredPng(const std::uint8_t* data, std::size_t size) {
    if (!data) return std::nullopt;
    try {
        Input in(data, size);
        return readStoredPng(in);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace platform::graphics
