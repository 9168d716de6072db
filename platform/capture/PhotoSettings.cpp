/*
 * Creates photo settings and gives each object its own number.
 */
#include "platform/capture/PhotoSettings.h"

namespace platform::capture {

namespace {
std::int64_t nextID() {
    static std::atomic<std::int64_t> counter{0};
    // The atomic increment keeps numbers distinct across threads. The first is 1, so 0 remains for
    // a photo reported without settings.
    return ++counter;
}
}  // namespace

PhotoSettings::PhotoSettings(std::string codec) : uniqueID_(nextID()), codec_(std::move(codec)) {}

std::shared_ptr<PhotoSettings> PhotoSettings::make() { return std::make_shared<PhotoSettings>(CODEC_JPEG); }

std::shared_ptr<PhotoSettings> PhotoSettings::makeWithFormat(const std::string& codec) {
    return std::make_shared<PhotoSettings>(codec);
}

}  // namespace platform::capture
