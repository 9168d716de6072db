#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertAction.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

// An alert or action sheet: a title, a message and buttons. It is presented over its presenter
// without taking it off screen. `tapAction` stands for the user's tap: the alert is dismissed
// (animated) and the action's handler runs when the dismissal has ended.
class AlertController : public ViewController {
public:
    AlertController(std::optional<std::string> title, std::optional<std::string> message,
                    AlertControllerStyle style);
    static std::shared_ptr<AlertController> make(std::optional<std::string> title,
                                                 std::optional<std::string> message,
                                                 AlertControllerStyle style = AlertControllerStyle::Alert) {
        return std::make_shared<AlertController>(std::move(title), std::move(message), style);
    }

    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
    AlertControllerStyle preferredStyle() const { return style_; }

    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    // The first action with this title.
    std::shared_ptr<AlertAction> action(const std::string& title) const;
    const std::shared_ptr<AlertAction>& preferredAction() const { return preferred_; }
    void setPreferredAction(std::shared_ptr<AlertAction> action) { preferred_ = std::move(action); }

    // False (and nothing happens) for an action that is not the alert's, is disabled, or while
    // the alert is not presented.
    bool tapAction(const std::shared_ptr<AlertAction>& action);
    bool tapAction(const std::string& title);

protected:
    bool coversPresenter() const override { return false; }

private:
    std::optional<std::string> message_;
    AlertControllerStyle style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::shared_ptr<AlertAction> preferred_;
    bool tapped_ = false;
};

}  // namespace platform::ui
