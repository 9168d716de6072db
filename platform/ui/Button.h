#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"

namespace platform::ui {

// A push button with a title, title colour and images kept per control state. A state without a
// value of its own shows the normal state's.
class Button : public Control {
public:
    explicit Button(const graphics::Rect& frame = {}, ButtonType type = ButtonType::System);
    static std::shared_ptr<Button> make(ButtonType type) { return std::make_shared<Button>(graphics::Rect{}, type); }

    ButtonType buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, ControlState state = ControlState::Normal);
    std::optional<std::string> title(ControlState state = ControlState::Normal) const;
    std::optional<std::string> currentTitle() const { return title(state()); }

    void setTitleColor(std::optional<graphics::Color> color, ControlState state = ControlState::Normal);
    // The system button's title takes the tint when no colour is set; a custom one is white.
    std::optional<graphics::Color> titleColor(ControlState state = ControlState::Normal) const;
    std::optional<graphics::Color> currentTitleColor() const { return titleColor(state()); }

    void setImage(std::optional<graphics::Image> image, ControlState state = ControlState::Normal);
    std::optional<graphics::Image> image(ControlState state = ControlState::Normal) const;
    std::optional<graphics::Image> currentImage() const { return image(state()); }

    void setBackgroundImage(std::optional<graphics::Image> image, ControlState state = ControlState::Normal);
    std::optional<graphics::Image> backgroundImage(ControlState state = ControlState::Normal) const;

    const Font& titleFont() const { return font_; }
    void setTitleFont(const Font& font) { font_ = font; }

private:
    template <class V>
    static std::optional<V> lookup(const std::map<ControlState, V>& values, ControlState state);

    ButtonType type_;
    std::map<ControlState, std::string> titles_;
    std::map<ControlState, graphics::Color> titleColors_;
    std::map<ControlState, graphics::Image> images_;
    std::map<ControlState, graphics::Image> backgroundImages_;
    Font font_ = Font::systemFont(15);
};

}  // namespace platform::ui
