#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/ColorRange.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextFieldDelegate.h"

namespace platform::ui {

// A one-line editable text. Becoming first responder shows the keyboard (the keyboard
// notifications are posted, see Keyboard); resigning hides it unless another field takes over.
// The delegate is held weakly.
class TextField : public Control {
public:
    explicit TextField(const graphics::Rect& frame = {});
    ~TextField() override;

    // The platform answers "" for a field without text.
    const std::string& text() const { return text_; }
    void setText(std::optional<std::string> text) { text_ = text.value_or(""); }
    const std::optional<std::string>& placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> placeholder) { placeholder_ = std::move(placeholder); }
    const Font& font() const { return font_; }
    void setFont(const Font& font) { font_ = font; }
    const graphics::Color& textColor() const { return textColor_; }
    void setTextColor(const graphics::Color& color) { textColor_ = clamped(color); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isEditing() const { return editing_; }
    bool isFirstResponder() const { return editing_; }
    // Starts editing unless the field is disabled or its delegate refuses; the field that was
    // editing before ends first. True when the field is editing afterwards.
    bool becomeFirstResponder();
    // Ends editing unless the delegate refuses. True when the field is no longer editing.
    bool resignFirstResponder();
    void setEnabled(bool enabled) override;

    // A tap: touch down, then (when the tap reaches the field) editing begins, then touch up.
    bool simulateTap() override;
    // Typing while editing: the delegate may refuse. Returns whether the text changed.
    bool insertText(const std::string& text);
    // The Return key while editing: asks the delegate; on yes sends "editing did end on exit".
    // Returns the delegate's answer (false when the field is not editing).
    bool simulateReturn();

protected:
    bool isFirstResponderView() const override { return editing_; }
    bool resignFirstResponderView() override { return resignFirstResponder(); }

private:
    bool endEditing(bool postHide, bool force);

    std::string text_;
    std::optional<std::string> placeholder_;
    Font font_;
    graphics::Color textColor_ = graphics::Color::black();
    TextAlignment alignment_ = TextAlignment::Natural;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    bool secure_ = false;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;

    friend class Keyboard;
};

}  // namespace platform::ui
