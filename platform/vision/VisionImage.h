#pragma once

#include "platform/graphics/Image.h"

namespace platform::vision {

// What the recognizers take: a picture and the orientation in which its stored pixels must be
// turned to stand upright. Callers usually pass the image's own orientation.
struct VisionImage {
    graphics::Image image;
    graphics::ImageOrientation orientation = graphics::ImageOrientation::Up;

    VisionImage() = default;
    explicit VisionImage(graphics::Image image)
        : image(std::move(image)), orientation(this->image.orientation()) {}
    VisionImage(graphics::Image image, graphics::ImageOrientation orientation)
        : image(std::move(image)), orientation(orientation) {}
};

}  // namespace platform::vision
