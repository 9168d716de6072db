#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/graphics/StoredPng.h"

namespace velmora::testing {

// Bytes in memory handed out at most `piece` at a time, as a file read in small pieces would, so
// that every field of a picture may arrive split. The bytes must outlive the source.
class PieceSource final : public platform::graphics::ByteSource {
public:
    PieceSource(const std::uint8_t* data, std::size_t size, std::size_t piece)
        : data_(data), size_(size), piece_(piece) {}
    PieceSource(const std::vector<std::uint8_t>& data, std::size_t piece)
        : PieceSource(data.data(), data.size(), piece) {}

    std::optional<std::size_t> read(std::uint8_t* out, std::size_t size) override {
        const std::size_t take = std::min({size, piece_, size_ - at_});
        if (take > 0) std::memcpy(out, data_ + at_, take);
        at_ += take;
        return take;
    }
    bool rewind() override {
        at_ = 0;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_, piece_, at_ = 0;
};

}  // namespace velmora::testing
