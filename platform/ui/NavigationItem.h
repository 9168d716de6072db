/*
 * Plain storage for what a bar shows: each side has an ordered list of buttons, and the singular
 * getters read the front of that list. The setters notify nobody. NavigationController hands the
 * bar the same shared item, so a change made here is seen the next time the bar's items are read.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"

namespace platform::ui {

// A forward declaration is enough, because a shared_ptr member accepts an incomplete type.
class View;

// What a navigation bar shows while a controller is on top: its title and bar buttons, and the
// back button that a controller pushed over it gets.
class NavigationItem {
public:
    using Items = std::vector<std::shared_ptr<BarButtonItem>>;

    NavigationItem() = default;
    explicit NavigationItem(std::optional<std::string> title) : title_(std::move(title)) {}

    // Absent and empty are different values here; the default constructor leaves the title absent.
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view) { titleView_ = std::move(view); }

    const Items& leftBarButtonItems() const { return left_; }
    // Stores the list as given, null entries included, unlike the single-item setter.
    void setLeftBarButtonItems(Items items) { left_ = std::move(items); }
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);

    const Items& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(Items items) { right_ = std::move(items); }
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);

    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { back_ = std::move(item); }
    bool hidesBackButton() const { return hidesBack_; }
    // Independent of the back item: setting either leaves the other unchanged.
    void setHidesBackButton(bool hides) { hidesBack_ = hides; }

private:
    std::optional<std::string> title_;
    std::shared_ptr<View> titleView_;
    Items left_;
    Items right_;
    std::shared_ptr<BarButtonItem> back_;
    bool hidesBack_ = false;
};

}  // namespace platform::ui
