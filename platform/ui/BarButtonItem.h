#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ColorRange.h"
#include "platform/ui/Types.h"

namespace platform::ui {

// A button of a navigation bar. Not a view: the bar shows it. One target-action, the target held
// weakly.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem& sender)>;

    BarButtonItem() = default;
    BarButtonItem(std::optional<std::string> title, BarButtonItemStyle style)
        : title_(std::move(title)), style_(style) {}
    BarButtonItem(std::optional<graphics::Image> image, BarButtonItemStyle style)
        : image_(std::move(image)), style_(style) {}

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::optional<graphics::Image>& image() const { return image_; }
    void setImage(std::optional<graphics::Image> image) { image_ = std::move(image); }
    const std::optional<graphics::Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<graphics::Color> color) { tint_ = clamped(color); }
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle style) { style_ = style; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // An empty target (a default weak_ptr) means an action that always runs; an empty action
    // clears it.
    void setTargetAction(std::weak_ptr<void> target, Action action);
    template <class P, class T, class S>
    void setTargetAction(const std::shared_ptr<P>& target, void (T::*method)(S&)) {
        std::weak_ptr<T> weak = std::dynamic_pointer_cast<T>(target);
        if (weak.expired()) return setTargetAction({}, nullptr);
        setTargetAction(std::weak_ptr<void>(weak.lock()), [weak, method](BarButtonItem& sender) {
            auto t = weak.lock();
            auto* s = dynamic_cast<S*>(&sender);
            if (t && s) ((*t).*method)(*s);
        });
    }
    template <class P, class T>
    void setTargetAction(const std::shared_ptr<P>& target, void (T::*method)()) {
        std::weak_ptr<T> weak = std::dynamic_pointer_cast<T>(target);
        if (weak.expired()) return setTargetAction({}, nullptr);
        setTargetAction(std::weak_ptr<void>(weak.lock()), [weak, method](BarButtonItem&) {
            if (auto t = weak.lock()) ((*t).*method)();
        });
    }
    bool hasAction() const { return static_cast<bool>(action_); }
    const void* target() const { return hasTarget_ && !target_.expired() ? identity_ : nullptr; }

    // A tap on the item: runs the action when the item is enabled and its target lives. Returns
    // whether an action ran.
    bool sendAction();

private:
    std::optional<std::string> title_;
    std::optional<graphics::Image> image_;
    std::optional<graphics::Color> tint_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    bool enabled_ = true;
    int tag_ = 0;
    std::weak_ptr<void> target_;
    const void* identity_ = nullptr;
    bool hasTarget_ = false;
    Action action_;
};

}  // namespace platform::ui
