/*
 * Builds card photos and their decoded images on first request and keeps them for the rest of the
 * process, so that equal variant and seed pairs share one object. One mutex guards both maps, and
 * decoding starts from the stored photo.
 */
#include "support/vision/VisionFixtures.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/graphics/ImageCodec.h"

namespace velmora::testing {

namespace {

std::mutex mutex;

}  // namespace

const cardgen::CardGenerator& cardGenerator() {
    static const cardgen::CardGenerator generator(VELMORA_TEST_FIXTURES_DIR "/faces");
    return generator;
}

const cardgen::CardPhoto& cardPhoto(cardgen::Variant variant, std::uint32_t seed) {
    static std::map<std::pair<cardgen::Variant, std::uint32_t>, cardgen::CardPhoto> photos;
    std::lock_guard lock(mutex);
    auto [it, added] = photos.try_emplace({variant, seed});
    if (added) it->second = cardGenerator().generate(variant, seed);
    return it->second;
}

const platform::graphics::Image& cardImage(cardgen::Variant variant, std::uint32_t seed) {
    static std::map<std::pair<cardgen::Variant, std::uint32_t>, platform::graphics::Image> images;
    // Must run before the lock below is taken: cardPhoto locks the same mutex, which is not
    // recursive, so calling it with the lock held would deadlock.
    const auto& photo = cardPhoto(variant, seed);
    std::lock_guard lock(mutex);
    auto [it, added] = images.try_emplace({variant, seed});
    if (added) {
        auto decoded = platform::graphics::decodeImage(photo.jpeg);
        if (!decoded) throw std::runtime_error("generated photo does not decode: " + photo.name);
        it->second = *decoded;
    }
    return it->second;
}

}  // namespace velmora::testing
