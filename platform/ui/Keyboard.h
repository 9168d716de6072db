#pragma once

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/graphics/Geometry.h"

namespace platform::ui {

class TextField;

// The on-screen keyboard. It shows while a text field is first responder and tells the default
// notification centre, synchronously on the main queue: "will show" when a field begins editing
// (also when another field hands over), "did show" on the next turn; "will hide" when the last
// field ends editing, "did hide" on the next turn. The user info holds the begin and end frames
// (rectangle values, see `rectValue`) in screen points and the animation's duration.
class Keyboard {
public:
    static constexpr const char* WILL_SHOW_NOTIFICATION = "UIKeyboardWillShowNotification";
    static constexpr const char* DID_SHOW_NOTIFICATION = "UIKeyboardDidShowNotification";
    static constexpr const char* WILL_HIDE_NOTIFICATION = "UIKeyboardWillHideNotification";
    static constexpr const char* DID_HIDE_NOTIFICATION = "UIKeyboardDidHideNotification";
    static constexpr const char* FRAME_BEGIN_USER_INFO_KEY = "UIKeyboardFrameBeginUserInfoKey";
    static constexpr const char* FRAME_END_USER_INFO_KEY = "UIKeyboardFrameEndUserInfoKey";
    static constexpr const char* ANIMATION_DURATION_USER_INFO_KEY = "UIKeyboardAnimationDurationUserInfoKey";
    static constexpr double ANIMATION_DURATION = 0.25;
    static constexpr double DEFAULT_HEIGHT = 336;

    // A rectangle in user info: {"x", "y", "width", "height"}.
    static nlohmann::json rectValue(const graphics::Rect& rect);
    // The rectangle a user-info value holds; absent when the value is not a rectangle value.
    static std::optional<graphics::Rect> rectFromValue(const nlohmann::json& value);

    static bool isVisible();
    // Where the keyboard stands when shown: along the bottom of the screen.
    static graphics::Rect shownFrame();
    static double height();
    static void setHeight(double points);
    static std::shared_ptr<TextField> firstResponder();
    // Hides the keyboard without notifications and forgets the first responder (between tests).
    static void reset();

private:
    friend class TextField;
    static void setFirstResponder(const std::shared_ptr<TextField>& field);
    static void clearFirstResponder(const TextField* field);
    static void responderGone(const TextField* field);
    static void show();
    static void hide();
};

}  // namespace platform::ui
