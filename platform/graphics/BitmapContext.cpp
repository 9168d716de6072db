#include "platform/graphics/BitmapContext.h"

#include "platform/graphics/LargePages.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>


namespace platform::graphics {

// Pixels are handled as 32-bit words whose lowest byte is the first in memory (red).
static_assert(std::endian::native == std::endian::little, "bitmaps are read as little-endian words");

namespace {

// Rows are handled in blocks of a fixed pixel count so that the compiler vectorises the loops at
// the default optimisation level; the remainder of a row goes through the same code one pixel at
// a time.
constexpr int kBlock = 64;

inline std::uint32_t loadWord(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void storeWord(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// c * a / 255, rounded to the nearest integer (exact for bytes; 255 being odd, there are no ties).
inline std::uint32_t mulDiv255(std::uint32_t c, std::uint32_t a) {
    const std::uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

inline std::uint32_t premultiplied(std::uint32_t v) {
    const std::uint32_t a = v >> 24;
    return mulDiv255(v & 255, a) | mulDiv255((v >> 8) & 255, a) << 8 | mulDiv255((v >> 16) & 255, a) << 16 |
           a << 24;
}

// For each destination index along one axis, the source indices it reads and their weights, which
// add up to 1: the covered area when shrinking, linear interpolation between the two nearest
// source centres (edges clamped) when growing, the one matching source index at equal size.
struct Taps {
    std::vector<int> first;           // first source index of destination i
    std::vector<int> count;           // number of consecutive source indices
    std::vector<std::size_t> offset;  // where destination i's weights start in `weight`
    std::vector<float> weight;
    int maxCount = 0;

    void add(int i, int firstIndex, const std::vector<double>& weights) {
        first[i] = firstIndex;
        count[i] = static_cast<int>(weights.size());
        offset[i] = weight.size();
        for (double w : weights) weight.push_back(static_cast<float>(w));
        maxCount = std::max(maxCount, count[i]);
    }
};

Taps makeTaps(int source, int destination) {
    Taps taps;
    taps.first.resize(destination);
    taps.count.resize(destination);
    taps.offset.resize(destination);
    const double scale = static_cast<double>(source) / destination;
    std::vector<double> weights;
    for (int i = 0; i < destination; ++i) {
        weights.clear();
        if (destination < source) {
            const double x0 = i * scale, x1 = std::min((i + 1) * scale, static_cast<double>(source));
            const int j0 = std::min(static_cast<int>(x0), source - 1);
            int j = j0;
            for (; j < source && j < x1; ++j) {
                weights.push_back((std::min(x1, j + 1.0) - std::max(x0, static_cast<double>(j))) / scale);
            }
            // Drop a sliver left by rounding at the far edge.
            while (weights.size() > 1 && weights.back() <= 1e-12) weights.pop_back();
            taps.add(i, j0, weights);
        } else if (destination > source) {
            const double x = std::clamp((i + 0.5) * scale - 0.5, 0.0, source - 1.0);
            const int j0 = static_cast<int>(x);
            const double f = x - j0;
            if (f > 0 && j0 + 1 < source) {
                weights = {1 - f, f};
            } else {
                weights = {1.0};
            }
            taps.add(i, j0, weights);
        } else {
            taps.add(i, i, {1.0});
        }
    }
    return taps;
}

// Draws a scaled image row by row: source rows are premultiplied, resampled horizontally and
// blended vertically into each destination row. Neighbouring destination rows share at most two
// source rows, so the last two resampled rows are kept for the next destination row.
class Resampler {
public:
    Resampler(const Image& image, int width, int height)
        : image_(image),
          width_(width),
          tapsX_(makeTaps(image.pixelWidth(), width)),
          tapsY_(makeTaps(image.pixelHeight(), height)),
          premultipliedRow_(static_cast<std::size_t>(image.pixelWidth()) * 4),
          ringSize_(std::min(tapsY_.maxCount, 2)),
          ring_(static_cast<std::size_t>(ringSize_) * width * 4),
          ringRow_(ringSize_, -1),
          sum_(static_cast<std::size_t>(width) * 4),
          out_(static_cast<std::size_t>(width) * 4) {}

    const std::uint8_t* row(int y) {
        std::fill(sum_.begin(), sum_.end(), 0.0f);
        const float* wy = tapsY_.weight.data() + tapsY_.offset[y];
        for (int k = 0; k < tapsY_.count[y]; ++k) {
            const float* h = horizontal(tapsY_.first[y] + k);
            const float w = wy[k];
            for (std::size_t i = 0; i < sum_.size(); ++i) sum_[i] += w * h[i];
        }
        for (int x = 0; x < width_; ++x) {
            const std::size_t o = static_cast<std::size_t>(x) * 4;
            const auto quantise = [](float v, int limit) {
                return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, limit));
            };
            const std::uint8_t a = quantise(sum_[o + 3], 255);
            // Premultiplied colour never exceeds its alpha; rounding must not make it.
            out_[o] = quantise(sum_[o], a);
            out_[o + 1] = quantise(sum_[o + 1], a);
            out_[o + 2] = quantise(sum_[o + 2], a);
            out_[o + 3] = a;
        }
        return out_.data();
    }

private:
    const float* horizontal(int sourceRow) {
        const std::size_t slot = static_cast<std::size_t>(sourceRow % ringSize_);
        float* h = ring_.data() + slot * width_ * 4;
        if (ringRow_[slot] == sourceRow) return h;
        ringRow_[slot] = sourceRow;

        const int sw = image_.pixelWidth();
        const std::uint8_t* s = image_.data() + static_cast<std::size_t>(sourceRow) * image_.bytesPerRow();
        for (int x = 0; x < sw; ++x) {
            const std::size_t o = static_cast<std::size_t>(x) * 4;
            const float a = s[o + 3], k = a / 255.0f;
            premultipliedRow_[o] = s[o] * k;
            premultipliedRow_[o + 1] = s[o + 1] * k;
            premultipliedRow_[o + 2] = s[o + 2] * k;
            premultipliedRow_[o + 3] = a;
        }
        for (int x = 0; x < width_; ++x) {
            const float* wx = tapsX_.weight.data() + tapsX_.offset[x];
            const float* p = premultipliedRow_.data() + static_cast<std::size_t>(tapsX_.first[x]) * 4;
            float r = 0, g = 0, b = 0, a = 0;
            for (int k = 0; k < tapsX_.count[x]; ++k, p += 4) {
                r += wx[k] * p[0];
                g += wx[k] * p[1];
                b += wx[k] * p[2];
                a += wx[k] * p[3];
            }
            float* d = h + static_cast<std::size_t>(x) * 4;
            d[0] = r;
            d[1] = g;
            d[2] = b;
            d[3] = a;
        }
        return h;
    }

    const Image& image_;
    int width_;
    Taps tapsX_, tapsY_;
    std::vector<float> premultipliedRow_;
    int ringSize_;
    std::vector<float> ring_;
    std::vector<int> ringRow_;
    std::vector<float> sum_;
    std::vector<std::uint8_t> out_;
};

}  // namespace

bool BitmapContext::isOpaqueRow(const std::uint8_t* rgba, int count) {
    std::uint32_t all = 0xffffffffu;
    int i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        const std::uint8_t* p = rgba + static_cast<std::size_t>(i) * 4;
        for (int k = 0; k < kBlock; ++k) all &= loadWord(p + 4 * k);
        if ((all >> 24) != 255) return false;
    }
    for (; i < count; ++i) all &= loadWord(rgba + static_cast<std::size_t>(i) * 4);
    return (all >> 24) == 255;
}

void BitmapContext::premultiplyRow(const std::uint8_t* source, std::uint8_t* destination, int count) {
    int i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        const std::uint8_t* s = source + static_cast<std::size_t>(i) * 4;
        std::uint8_t* d = destination + static_cast<std::size_t>(i) * 4;
        std::uint32_t words[kBlock];
        for (int k = 0; k < kBlock; ++k) words[k] = premultiplied(loadWord(s + 4 * k));
        std::memcpy(d, words, sizeof words);
    }
    for (; i < count; ++i) {
        const std::size_t o = static_cast<std::size_t>(i) * 4;
        storeWord(destination + o, premultiplied(loadWord(source + o)));
    }
}

bool BitmapContext::isValidSize(int width, int height) {
    return width > 0 && height > 0 &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 <= maxByteCount;
}

std::optional<BitmapContext> BitmapContext::create(int width, int height) { return create(width, height, {0, 0, 0, 0}); }

std::optional<BitmapContext> BitmapContext::create(int width, int height, std::array<std::uint8_t, 4> pixel) {
    if (!isValidSize(width, height)) return std::nullopt;
    try {
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
        std::vector<std::uint8_t> storage;
        storage.reserve(bytes);
        adviseLargePages(storage.data(), bytes);
        if (pixel == std::array<std::uint8_t, 4>{}) {
            storage.resize(bytes);
        } else {
            // Row by row into the reserved memory: one pass, not zeros and then the colour.
            std::vector<std::uint8_t> row(rowBytes);
            for (std::size_t x = 0; x < rowBytes; x += 4) std::memcpy(&row[x], pixel.data(), 4);
            for (int y = 0; y < height; ++y) storage.insert(storage.end(), row.begin(), row.end());
        }
        return BitmapContext(width, height, std::move(storage));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

BitmapContext::PixelSize BitmapContext::pixelSizeAtOnePixelPerPoint(const Image& image) {
    const Size size = image.size();
    const auto side = [](double points) {
        // Also turns NaN into 0.
        if (!(points >= 1.0) || points >= static_cast<double>(INT_MAX)) return 0;
        return static_cast<int>(points);
    };
    return {side(size.width), side(size.height)};
}

bool BitmapContext::drawRows(const Image& image, int width, int height, const RowVisitor& row, int firstRow,
                             int endRow) {
    if (!image.hasBitmap() || !isValidSize(width, height) || !row) return false;
    const bool sameSize = image.pixelWidth() == width && image.pixelHeight() == height;
    std::vector<std::uint8_t> buffer;
    std::optional<Resampler> resampler;
    try {
        if (sameSize) {
            buffer.resize(static_cast<std::size_t>(width) * 4);
        } else {
            resampler.emplace(image, width, height);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = std::max(firstRow, 0), end = std::min(endRow, height); y < end; ++y) {
        const std::uint8_t* drawn;
        if (sameSize) {
            const std::uint8_t* source = image.data() + static_cast<std::size_t>(y) * image.bytesPerRow();
            // Opaque pixels are their own premultiplied form: hand the image's row over as it is.
            if (isOpaqueRow(source, width)) {
                drawn = source;
            } else {
                premultiplyRow(source, buffer.data(), width);
                drawn = buffer.data();
            }
        } else {
            drawn = resampler->row(y);
        }
        if (!row(y, drawn)) break;
    }
    return true;
}

bool BitmapContext::drawImage(const Image& image) {
    return drawRows(image, width_, height_, [this](int y, const std::uint8_t* source) {
        std::uint8_t* d = storage_.data() + static_cast<std::size_t>(y) * bytesPerRow();
        for (int x = 0; x < width_; ++x, d += 4, source += 4) {
            const std::uint32_t inverse = 255 - source[3];
            for (int c = 0; c < 4; ++c) {
                d[c] = static_cast<std::uint8_t>(source[c] + mulDiv255(d[c], inverse));
            }
        }
        return true;
    });
}

}  // namespace platform::graphics
