/*
 * Keeps an image view's own image and its layer's contents the same.
 */
#include "platform/ui/ImageView.h"

namespace platform::ui {

ImageView::ImageView(const graphics::Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

// Without an image the frame is the default rectangle.
ImageView::ImageView(std::optional<graphics::Image> image)
    : ImageView(image ? graphics::Rect{{0, 0}, image->size()} : graphics::Rect{}) {
    setImage(std::move(image));
}

void ImageView::setImage(std::optional<graphics::Image> image) {
    image_ = std::move(image);
    layer()->setContents(image_);
}

}  // namespace platform::ui
