#pragma once

#include <atomic>
#include <cstdint>

#include "platform/graphics/Image.h"

namespace velmora {

// The brightness score that the liveness screen's last gate applies to the final camera frame.
class FaceAntiSpoofing {
public:
    FaceAntiSpoofing() = default;
    virtual ~FaceAntiSpoofing() = default;

    // A frame passes the gate when its score is greater than this.
    static inline std::atomic<std::int64_t> BRIGHTNESS_THRESHOLD{70};

    // The image's mean brightness, 0 to 255, truncated: the image drawn into an RGBA bitmap of its
    // point size (premultiplied, so transparency darkens), the red, green and blue bytes of all pixels
    // summed and divided by three times the pixel count. 0 for an image without a bitmap or with a
    // side below one point. The second argument plays no part.
    virtual std::int64_t checkBrightness(const platform::graphics::Image& image, std::int64_t unused) const;
};

}  // namespace velmora
