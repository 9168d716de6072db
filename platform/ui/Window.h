#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {

// The root of a view tree that is on screen. It owns its root view controller and runs the layout
// pass of its tree on the main queue whenever a view in it asks for layout.
class Window : public View {
public:
    explicit Window(const graphics::Rect& frame = {});
    ~Window() override;

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    // Puts the controller's view (loading it) into the window, sized to the window.
    void setRootViewController(std::shared_ptr<ViewController> controller);

    bool isKeyWindow() const;
    // Adds the window to the application's windows and makes it the key window.
    void makeKeyAndVisible();

    // Lays out the tree on the next turn of the main queue; several requests make one pass.
    void scheduleLayoutPass();

    void layoutSubviews() override;

private:
    std::shared_ptr<ViewController> root_;
    bool layoutScheduled_ = false;
};

}  // namespace platform::ui
