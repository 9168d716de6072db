/*
 * Declares a view that records whether it is animating and hides or shows itself to match. The
 * animation flag and the hide-when-stopped setting together decide when visibility changes, while
 * style and colour are plain stored values that play no part in it.
 */
#pragma once

#include <optional>

#include "platform/graphics/Color.h"
#include "platform/ui/Types.h"
#include "platform/ui/View.h"

namespace platform::ui {

// The spinner. While `hidesWhenStopped` holds (the default), starting shows it and stopping
// hides it.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::Medium,
                                   const graphics::Rect& frame = {});

    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle style) { style_ = style; }
    const std::optional<graphics::Color>& color() const { return color_; }
    void setColor(std::optional<graphics::Color> color) { color_ = std::move(color); }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    bool isAnimating() const { return animating_; }
    void startAnimating();
    void stopAnimating();

private:
    ActivityIndicatorStyle style_;
    // Empty until setColor is given a colour; passing an empty optional clears it again.
    std::optional<graphics::Color> color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};

}  // namespace platform::ui
