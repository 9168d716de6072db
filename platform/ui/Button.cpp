/*
 * Keeps a button's titles, colours and images in one map per property, keyed by control state. The
 * setters all go through store and the getters through lookup, so setting, clearing and falling
 * back work alike for each property.
 */
#include "platform/ui/Button.h"

#include "platform/ui/ColorRange.h"

namespace platform::ui {

Button::Button(const graphics::Rect& frame, ButtonType type) : Control(frame), type_(type) {}

template <class V>
std::optional<V> Button::lookup(const std::map<ControlState, V>& values, ControlState state) {
    // Combined states match only as a whole: with a title for Highlighted alone, Highlighted and
    // Selected together show the normal title.
    if (auto it = values.find(state); it != values.end()) return it->second;
    if (auto it = values.find(ControlState::Normal); it != values.end()) return it->second;
    return std::nullopt;
}

template <class V>
static void store(std::map<ControlState, V>& values, std::optional<V> value, ControlState state) {
    if (value) {
        values[state] = std::move(*value);
    } else {
        // Erasing, not storing an empty value, lets the state fall back to the normal one again.
        values.erase(state);
    }
}

void Button::setTitle(std::optional<std::string> title, ControlState state) { store(titles_, std::move(title), state); }
std::optional<std::string> Button::title(ControlState state) const { return lookup(titles_, state); }

void Button::setTitleColor(std::optional<graphics::Color> color, ControlState state) {
    store(titleColors_, clamped(color), state);
}

std::optional<graphics::Color> Button::titleColor(ControlState state) const {
    if (auto c = lookup(titleColors_, state)) return c;
    // Worked out on each call, so a later change of tint shows without setting the colour again.
    return type_ == ButtonType::System ? tintColor() : graphics::Color::white();
}

void Button::setImage(std::optional<graphics::Image> image, ControlState state) { store(images_, std::move(image), state); }
std::optional<graphics::Image> Button::image(ControlState state) const { return lookup(images_, state); }

void Button::setBackgroundImage(std::optional<graphics::Image> image, ControlState state) {
    store(backgroundImages_, std::move(image), state);
}
std::optional<graphics::Image> Button::backgroundImage(ControlState state) const {
    return lookup(backgroundImages_, state);
}

}  // namespace platform::ui
