/*
 * Runs a stack of view controllers whose last child is the top, and swaps their views in two
 * phases. A stack change updates the children and the bar's items at once. On screen with a loaded
 * view, transition() then starts the appearance change and stores the rest in pendingFinish_,
 * which a main run loop task or the next stack change runs; otherwise the change completes within
 * the call. The stack-changing methods call finishTransitionNow() before they touch the children,
 * so at most one finish is pending.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Device.h"

namespace platform::ui {

NavigationController::NavigationController() : bar_(std::make_shared<NavigationBar>()) {}

NavigationController::~NavigationController() {
    // A non-animated finish has token 0 and can't be cancelled; its task holds a weak reference
    // and does nothing once this object is gone.
    if (pendingFinish_ && finishToken_) dispatch::RunLoop::main().cancel(finishToken_);
}

std::shared_ptr<NavigationController> NavigationController::withRootViewController(std::shared_ptr<ViewController> root) {
    // Must be owned by a shared_ptr before the root is set, because setViewControllers takes
    // weak_from_this() for the child's parent.
    auto nav = std::make_shared<NavigationController>();
    if (root) nav->setViewControllers({std::move(root)}, false);
    return nav;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return children_.empty() ? nullptr : children_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    if (auto presented = presentedViewController()) return presented;
    return topViewController();
}

bool NavigationController::isOnScreen() const {
    // A controller that is disappearing counts as off screen, so stack changes made then complete
    // without a transition.
    return appearance() == Appearance::Appearing || appearance() == Appearance::Appeared;
}

void NavigationController::syncBarItems() {
    std::vector<std::shared_ptr<NavigationItem>> items;
    items.reserve(children_.size());
    for (const auto& c : children_) items.push_back(c->navigationItem());
    bar_->setItems(std::move(items));
}

void NavigationController::loadView() {
    auto root = std::make_shared<View>(Device::current().screenBounds());
    root->addSubview(bar_);
    setView(root);
}

void NavigationController::viewWillLayoutSubviews() {
    const auto bounds = view()->bounds();
    bar_->setFrame({0, 0, bounds.size.width, NavigationBar::HEIGHT});
    if (auto top = topViewController(); top && top->isViewLoaded()) top->viewIfLoaded()->setFrame(bounds);
}

void NavigationController::installView(const std::shared_ptr<ViewController>& controller,
                                       const std::shared_ptr<View>& below) {
    auto v = controller->view();
    auto container = view();
    v->setFrame(container->bounds());
    const auto& subs = container->subviews();
    // The view goes in at the anchor's index, which puts it just beneath the anchor. With subviews
    // {A, bar}, no `below` gives {A, v, bar}, and `below` = A gives {v, A, bar}. The bar stays in
    // front either way.
    auto anchor = below ? below : std::static_pointer_cast<View>(bar_);
    auto it = std::find(subs.begin(), subs.end(), anchor);
    if (v->superview() == container) {
        // Already there (a pop back to a view still in place): keep its place.
        v->setNeedsLayout();
        return;
    }
    container->insertSubview(v, static_cast<std::size_t>(it - subs.begin()));
    v->setNeedsLayout();
}

void NavigationController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        // An old finish removes views and ends appearances, so it has to run before the top is
        // placed for the new appearance.
        finishTransitionNow();
        loadViewIfNeeded();
        if (auto top = topViewController()) installView(top, nullptr);
    }
    ViewController::beginAppearanceTransition(appearing, animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const {
    // Only the top takes part; a controller being covered or removed gets its appearance calls
    // from transition().
    if (auto top = topViewController()) return {top};
    return {};
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    if (!controller) return;
    // A controller already in this stack is refused too, since its parent is set.
    if (controller.get() == this || controller->parent() || controller->presentingViewController()) {
        foundation::Console::log("Pushing " + controller->description() + " onto " + description() +
                                 " is not supported: it is already shown elsewhere");
        return;
    }
    // Comes before the top is read, because callbacks run by the finish could change the stack.
    finishTransitionNow();
    auto from = topViewController();
    controller->willMoveToParent(this);
    children_.push_back(controller);
    controller->parent_ = weak_from_this();
    bar_->pushItem(controller->navigationItem());
    // With nothing visible to animate, the move ends here; beginAppearanceTransition() installs
    // the top's view when this controller appears.
    if (!isOnScreen() || !isViewLoaded()) {
        controller->didMoveToParent(this);
        return;
    }
    transition(from, controller, {}, true, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    if (children_.size() < 2) return nullptr;
    // For {a, b, c} the index is 1: b becomes the top and {c} comes back, so the last element is
    // the old top.
    auto popped = popTo(children_.size() - 2, animated);
    return popped.empty() ? nullptr : popped.back();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    if (children_.size() < 2) return {};
    return popTo(0, animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
    auto it = std::find(children_.begin(), children_.end(), controller);
    if (it == children_.end()) return {};
    return popTo(static_cast<std::size_t>(it - children_.begin()), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popTo(std::size_t index, bool animated) {
    // Nothing lies above the index, so there is nothing to pop and a running transition is left
    // alone.
    if (index + 1 >= children_.size()) return {};
    finishTransitionNow();
    auto from = children_.back();
    // Copied before the resize, so that the popped controllers stay alive for the callbacks and
    // the return value. With {a, b, c} and index 0 this is {b, c}.
    std::vector<std::shared_ptr<ViewController>> leaving(children_.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                                                         children_.end());
    children_.resize(index + 1);
    syncBarItems();
    for (const auto& c : leaving) c->willMoveToParent(nullptr);
    auto to = children_.back();
    if (!isOnScreen() || !isViewLoaded()) {
        for (const auto& c : leaving) {
            if (c->isViewLoaded()) c->viewIfLoaded()->removeFromSuperview();
            // The parent is cleared first, so didMoveToParent(nullptr) already sees a controller
            // without one.
            c->parent_.reset();
            c->didMoveToParent(nullptr);
        }
        return leaving;
    }
    transition(from, to, leaving, false, animated);
    return leaving;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    // The loops below dereference each entry, so nulls have to go first.
    controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr), controllers.end());
    // Also clears the parents of controllers that were still leaving, so the check below sees
    // their present state.
    finishTransitionNow();
    auto from = topViewController();
    std::vector<std::shared_ptr<ViewController>> leaving;
    for (const auto& c : children_) {
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) leaving.push_back(c);
    }
    // The whole list is checked before any callback or change, so one refused controller leaves
    // the stack as it was.
    for (const auto& c : controllers) {
        const bool ours = std::find(children_.begin(), children_.end(), c) != children_.end();
        if (!ours && (c->parent() || c->presentingViewController())) {
            foundation::Console::log("Pushing " + c->description() + " onto " + description() +
                                     " is not supported: it is already shown elsewhere");
            return;
        }
    }
    for (const auto& c : leaving) c->willMoveToParent(nullptr);
    for (const auto& c : controllers) {
        // Controllers that stay in the stack already have this parent and get no second
        // willMoveToParent.
        if (c->parent().get() != this) {
            c->willMoveToParent(this);
            c->parent_ = weak_from_this();
        }
    }
    children_ = std::move(controllers);
    syncBarItems();
    auto to = topViewController();
    // When the top stays the same, only controllers beneath it change, so they leave at once
    // without a transition.
    if (!isOnScreen() || !isViewLoaded() || from == to) {
        for (const auto& c : leaving) {
            if (c->isViewLoaded()) c->viewIfLoaded()->removeFromSuperview();
            c->parent_.reset();
            c->didMoveToParent(nullptr);
        }
        if (to && isOnScreen() && isViewLoaded()) installView(to, nullptr);
        return;
    }
    // The old top still being in the stack means it gets covered, a push. {a, b} to {a, b, c} is a
    // push; {a, b} to {a, c} drops b and runs as a pop.
    const bool push = !from || std::find(children_.begin(), children_.end(), from) != children_.end();
    transition(from, to, leaving, push, animated);
}

void NavigationController::transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                                      std::vector<std::shared_ptr<ViewController>> leaving, bool push,
                                      bool animated) {
    // Loaded before the old top is told to disappear, which puts viewDidLoad ahead of
    // viewWillDisappear. `to` is null when the stack was emptied.
    if (to) to->loadViewIfNeeded();
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) {
        to->beginAppearanceTransition(true, animated);
        // A pushed view goes in front of the old one, right under the bar. On a pop the revealed
        // view goes behind the leaving one, which stays visible until the finish removes it.
        installView(to, push || !from ? nullptr : from->viewIfLoaded());
        to->viewIfLoaded()->layoutIfNeeded();
    }
    // A strong reference to this controller, stored in its own member, would keep it alive for as
    // long as the finish is pending. The others are held strongly, so popped controllers last
    // until their final callbacks.
    pendingFinish_ = [weak = std::weak_ptr<ViewController>(shared_from_this()), from, to,
                      leaving = std::move(leaving), push] {
        auto self = std::static_pointer_cast<NavigationController>(weak.lock());
        if (from && from != to && from->isViewLoaded()) from->viewIfLoaded()->removeFromSuperview();
        for (const auto& c : leaving) {
            if (c->isViewLoaded()) c->viewIfLoaded()->removeFromSuperview();
        }
        if (from) from->endAppearanceTransition();
        if (to) to->endAppearanceTransition();
        for (const auto& c : leaving) {
            c->parent_.reset();
            c->didMoveToParent(nullptr);
        }
        // Only a push has this call outstanding; a controller revealed by a pop never left its
        // parent.
        if (push && to && self) to->didMoveToParent(self.get());
    };
    auto& loop = dispatch::RunLoop::main();
    // A non-animated task can't be cancelled, so it carries its number. If task 5 is still queued
    // when transition 6 starts, it finds 6 on its turn and leaves the newer finish alone.
    const std::uint64_t serial = ++transitionSerial_;
    auto run = [weak = std::weak_ptr<ViewController>(shared_from_this()), serial] {
        auto self = std::static_pointer_cast<NavigationController>(weak.lock());
        // A later transition may have ended this one already.
        if (!self || self->transitionSerial_ != serial) return;
        // This task is already running, so finishTransitionNow() must find no token to cancel.
        self->finishToken_ = 0;
        self->finishTransitionNow();
    };
    if (animated) {
        finishToken_ = loop.asyncAfter(TRANSITION_DURATION, run);
    } else {
        finishToken_ = 0;
        loop.async(run);
    }
}

void NavigationController::finishTransitionNow() {
    if (!pendingFinish_) return;
    if (finishToken_) dispatch::RunLoop::main().cancel(finishToken_);
    finishToken_ = 0;
    // Moved out and cleared before the call: a callback that starts another transition then finds
    // nothing pending, and the finish it stores isn't wiped afterwards.
    auto finish = std::move(pendingFinish_);
    pendingFinish_ = nullptr;
    finish();
}

}  // namespace platform::ui
