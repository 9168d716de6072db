#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {

// The root of a view tree on screen. It owns its root view controller, whose view fills it, and
// runs the layout pass of its tree on the main queue whenever a view in it asks for layout. A
// window is on screen once the application holds it (`makeKeyAndVisible`); its root controller
// then appears (will-appear at once, did-appear on the next turn).
class Window : public View {
public:
    // The screen's bounds unless told otherwise.
    Window();
    explicit Window(const graphics::Rect& frame);
    ~Window() override;

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    bool isKeyWindow() const;
    void makeKeyAndVisible();

    // Lays out the tree on the next turn of the main queue; several requests make one pass.
    void scheduleLayoutPass();

private:
    friend class Application;
    void didBecomeVisible();
    void didBecomeHidden();
    bool isOnScreen() const;

    std::shared_ptr<ViewController> root_;
    bool layoutScheduled_ = false;
};

}  // namespace platform::ui
