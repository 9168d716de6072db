#pragma once

#include "liveness/antispoof/Pixel.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

namespace velmora {

// The colour-ink test with which the card screen tells a printed card from a copy.
class ImageUtils {
public:
    ImageUtils() = delete;

    // Whether any pixel of the image, drawn into an RGBA bitmap of its point size, lies within a
    // colour distance below 10 of one of the five printed ink colours "#ff0000", "#b32928",
    // "#d01b2b", "#0000ff" and "#2d437b" and is not a grey (its channels spread over 16 levels or
    // more): a grey is never ink, so a greyscale copy does not pass. Writes the console line
    // "colored :" when it answers true. False for an image without a bitmap or with a side below
    // one point.
    static bool isPhotoColored(const platform::graphics::Image& image);

    // The square root of the summed absolute channel differences between the colour, on the byte
    // scale (components times 255), and the pixel's red, green and blue bytes; alpha plays no part.
    static double colorDistance(const platform::graphics::Color& a, Pixel b);
};

}  // namespace velmora
