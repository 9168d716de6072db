/*
 * Records a label's text and how it should look, without measuring or drawing anything. The
 * setters only store their values, the text colour after clamping; none of them asks for a new
 * layout.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/ColorRange.h"
#include "platform/ui/Font.h"
#include "platform/ui/Types.h"
#include "platform/ui/View.h"

namespace platform::ui {

// A read-only text.
class Label : public View {
public:
    explicit Label(const graphics::Rect& frame = {});

    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text);
    const Font& font() const { return font_; }
    void setFont(const Font& font) { font_ = font; }
    double fontSize() const { return font_.pointSize; }
    // Changes the size alone; the font's name and weight stay, and a later setFont replaces all
    // three.
    void setFontSize(double size) { font_.pointSize = size; }
    const graphics::Color& textColor() const { return textColor_; }
    // The getter may return a different colour from the one passed in, because the clamped one is
    // kept.
    void setTextColor(const graphics::Color& color) { textColor_ = clamped(color); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
    // 0 means as many as the text needs.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines) { lines_ = lines; }

private:
    // Having no text is kept distinct from an empty string.
    std::optional<std::string> text_;
    Font font_;
    graphics::Color textColor_ = graphics::Color::black();
    TextAlignment alignment_ = TextAlignment::Natural;
    int lines_ = 1;
};

}  // namespace platform::ui
