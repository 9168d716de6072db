#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/ColorRange.h"
#include "platform/ui/Types.h"

namespace platform::ui {

// One button of an alert. The handler runs once the alert has been dismissed.
class AlertAction {
public:
    using Handler = std::function<void(AlertAction& action)>;

    AlertAction(std::optional<std::string> title, AlertActionStyle style, Handler handler = nullptr)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
    static std::shared_ptr<AlertAction> make(std::optional<std::string> title, AlertActionStyle style,
                                             Handler handler = nullptr) {
        return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
    }

    const std::optional<std::string>& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    const Handler& handler() const { return handler_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    const std::optional<graphics::Color>& titleTextColor() const { return titleTextColor_; }
    void setTitleTextColor(std::optional<graphics::Color> color) { titleTextColor_ = clamped(color); }
    // The key-value setter by which code themes the button: "titleTextColor" is the one key;
    // another is refused with one console line.
    bool setValue(const graphics::Color& value, const std::string& key);

private:
    std::optional<std::string> title_;
    AlertActionStyle style_;
    Handler handler_;
    bool enabled_ = true;
    std::optional<graphics::Color> titleTextColor_;
};

}  // namespace platform::ui
