/*
 * Declares a view that holds an optional image, which its layer shares, and a content mode that is
 * only recorded.
 */
#pragma once

#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/Types.h"
#include "platform/ui/View.h"

namespace platform::ui {

// Shows one image; the image also becomes its layer's contents.
class ImageView : public View {
public:
    explicit ImageView(const graphics::Rect& frame = {});
    explicit ImageView(std::optional<graphics::Image> image);

    const std::optional<graphics::Image>& image() const { return image_; }
    // Passing nullopt clears both the stored image and the layer's contents.
    void setImage(std::optional<graphics::Image> image);
    ContentMode contentMode() const { return contentMode_; }
    // Neither the layer nor the layout is told.
    void setContentMode(ContentMode mode) { contentMode_ = mode; }

private:
    std::optional<graphics::Image> image_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
};

}  // namespace platform::ui
