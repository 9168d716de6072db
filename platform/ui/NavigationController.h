#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

// A stack of controllers under a navigation bar. The stack and the bar's items change at once;
// while the navigation controller is on screen a push or pop is a transition that ends after
// TRANSITION_DURATION on the main queue's clock when animated, on the next turn when not:
//     push:  pushed viewDidLoad (first time), old top viewWillDisappear, pushed viewWillAppear,
//            layout; at the end: old top viewDidDisappear, pushed viewDidAppear.
//     pop:   popped viewWillDisappear, new top viewWillAppear; at the end: popped
//            viewDidDisappear, new top viewDidAppear, and the popped controller leaves.
// A new transition first ends the one still running.
class NavigationController : public ViewController {
public:
    NavigationController();
    ~NavigationController() override;
    static std::shared_ptr<NavigationController> withRootViewController(std::shared_ptr<ViewController> root);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return children_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    std::shared_ptr<ViewController> topViewController() const;
    // The top controller, or what the navigation controller presents.
    std::shared_ptr<ViewController> visibleViewController() const;

    // Refuses (one console line) a controller that already has a parent or is presented.
    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    // The popped controller; none when only the root is left.
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                      bool animated);
    bool isTransitioning() const { return static_cast<bool>(pendingFinish_); }

    const std::shared_ptr<NavigationBar>& navigationBar() const { return bar_; }
    bool isNavigationBarHidden() const { return bar_->isHidden(); }
    void setNavigationBarHidden(bool hidden) { bar_->setHidden(hidden); }

    void loadView() override;
    void viewWillLayoutSubviews() override;
    void beginAppearanceTransition(bool appearing, bool animated) override;

protected:
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

private:
    bool isOnScreen() const;
    void installView(const std::shared_ptr<ViewController>& controller, const std::shared_ptr<View>& below);
    std::vector<std::shared_ptr<ViewController>> popTo(std::size_t index, bool animated);
    void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                    std::vector<std::shared_ptr<ViewController>> leaving, bool push, bool animated);
    void finishTransitionNow();
    void syncBarItems();

    std::shared_ptr<NavigationBar> bar_;
    std::function<void()> pendingFinish_;
    std::uint64_t finishToken_ = 0;
    std::uint64_t transitionSerial_ = 0;
};

}  // namespace platform::ui
