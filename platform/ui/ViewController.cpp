/*
 * Drives a controller through view loading, appearance, containment, modal presentation and
 * segues. Presenting and dismissing run in two halves: the first sets the links and flags and
 * begins the appearance changes at once, the second is scheduled on the main run loop, ends them
 * and calls the completion. Between the halves `beingPresented_` and `beingDismissed_` turn away
 * new presentations and make dismissals wait in `deferred_`. Modal links are kept on the outermost
 * parent, so the children of one container share them.
 */
#include "platform/ui/ViewController.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

std::atomic<std::uint64_t> rotationAttempts{0};

// The task goes through the main loop in both cases instead of being called here, so callers may
// rely on the same order of steps with and without animation.
void schedule(bool animated, std::function<void()> task) {
    auto& loop = dispatch::RunLoop::main();
    if (animated) {
        loop.asyncAfter(ViewController::TRANSITION_DURATION, std::move(task));
    } else {
        loop.async(std::move(task));
    }
}

}  // namespace

ViewController::ViewController() = default;
ViewController::~ViewController() = default;

std::string ViewController::description() const {
    // `typeid` on the object gives the class it was made as, so a subclass shows its own name. If
    // demangling fails, the raw name is used.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string type = status == 0 && demangled ? demangled : mangled;
    // `__cxa_demangle` allocates its result with malloc, so it is released with `free`, which also
    // accepts null.
    std::free(demangled);
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + type + ": " + address + ">";
}

// --- view

std::shared_ptr<View> ViewController::view() {
    loadViewIfNeeded();
    return view_;
}

void ViewController::loadViewIfNeeded() {
    // `loadingView_` stops the recursion when `loadView` itself asks for `view()`; such a call
    // gets whatever is set so far, possibly null.
    if (view_ || loadingView_) return;
    loadingView_ = true;
    loadView();
    // Covers an override of `loadView` that sets no view.
    if (!view_) setView(std::make_shared<View>(Device::current().screenBounds()));
    loadingView_ = false;
    // Runs with the view set and the flag cleared, so `viewDidLoad` can use `view()` freely.
    viewDidLoad();
}

void ViewController::loadView() {
    if (sceneView_) {
        // The scene's tree is handed over once; if the view is dropped and loaded again, the blank
        // one below is made.
        setView(std::move(sceneView_));
        sceneView_.reset();
        return;
    }
    setView(std::make_shared<View>(Device::current().screenBounds()));
}

void ViewController::setView(std::shared_ptr<View> view) {
    if (view_ == view) return;
    // Cuts the old view's link back, or its layout would go on running this controller's hooks.
    if (view_) view_->setViewController({});
    view_ = std::move(view);
    if (view_) view_->setViewController(weak_from_this());
}

// --- life cycle

void ViewController::attemptRotationToDeviceOrientation() {
    ++rotationAttempts;
    Application::shared().attemptRotationToDeviceOrientation();
}

std::uint64_t ViewController::rotationAttemptCount() { return rotationAttempts.load(); }

// Repeating the current direction is ignored, for the children too. Reversing midway is allowed:
// begin(true), begin(false), end gives `viewWillAppear`, `viewWillDisappear`, `viewDidDisappear`,
// and no `viewDidAppear`.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        // Loading comes first so that `viewDidLoad` runs before `viewWillAppear`.
        loadViewIfNeeded();
        appearance_ = Appearance::Appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
        appearance_ = Appearance::Disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (const auto& child : childrenForAppearance()) child->beginAppearanceTransition(appearing, animated);
}

// Finishes whichever direction was begun last, with the animated flag given then. With nothing
// begun it returns without reaching the children.
void ViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (const auto& child : childrenForAppearance()) child->endAppearanceTransition();
}

// --- title and containment

void ViewController::setTitle(std::optional<std::string> title) {
    title_ = title;
    navigationItem()->setTitle(std::move(title));
}

const std::shared_ptr<NavigationItem>& ViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
    return navigationItem_;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // Starts at the parent, so a navigation controller doesn't find itself.
    for (auto p = parent(); p; p = p->parent()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    }
    return nullptr;
}

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
    // A child that already has a parent is ignored, not moved: call `removeFromParent` on it
    // first.
    if (!child || child.get() == this || child->parent()) return;
    // Called before the link is made, so `parent()` is still empty inside the hook.
    child->willMoveToParent(this);
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void ViewController::removeFromParent() {
    auto p = parent();
    if (!p) return;
    // The parent's list may hold the last reference to this controller.
    auto keep = shared_from_this();
    auto& siblings = p->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    parent_.reset();
    didMoveToParent(nullptr);
}

// --- presentation

std::shared_ptr<ViewController> ViewController::presentationContext() {
    // Climbs to the outermost parent: for a page in a navigation controller in a third container,
    // that container does the presenting.
    auto context = shared_from_this();
    for (auto p = parent(); p; p = p->parent()) context = p;
    return context;
}

std::shared_ptr<const ViewController> ViewController::presentationContext() const {
    // Null when no shared_ptr owns the controller, which is why the two getters below test the
    // result.
    std::shared_ptr<const ViewController> context = weak_from_this().lock();
    for (auto p = parent(); p; p = p->parent()) context = p;
    return context;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    auto context = presentationContext();
    return context ? context->presenting_.lock() : nullptr;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    auto context = presentationContext();
    return context ? context->presented_ : nullptr;
}

// Decides whether the presenter gets disappear and appear calls. Under the other styles, Automatic
// included, it counts as still visible.
bool ViewController::coversPresenter() const {
    return modalStyle_ == ModalPresentationStyle::FullScreen || modalStyle_ == ModalPresentationStyle::CurrentContext;
}

void ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated, Completion completion) {
    if (!controller) return;
    auto presenter = presentationContext();
    auto refuse = [&](const std::string& why) {
        foundation::Console::log("Attempt to present " + controller->description() + " on " +
                                 presenter->description() + why);
    };
    if (controller == presenter || controller->presenting_.lock() || controller->parent()) {
        refuse(" which is already presented or shown by another controller");
        return;
    }
    if (presenter->presented_) {
        refuse(" which is already presenting " + presenter->presented_->description());
        return;
    }
    if (presenter->beingPresented_ || presenter->beingDismissed_) {
        refuse(" while a presentation is in progress");
        return;
    }
    // Uses `view_`, not `view()`, so that the check doesn't load a view.
    auto window = presenter->view_ ? presenter->view_->window() : nullptr;
    if (!window) {
        refuse(" whose view is not in the window hierarchy");
        return;
    }

    // The links and the flag are set before any hook runs, so a hook that tries to present again
    // is refused.
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    controller->beingPresented_ = true;
    // Read once and captured, so begin and end stay paired on the presenter even if a hook changes
    // the style.
    const bool covers = controller->coversPresenter();

    controller->loadViewIfNeeded();
    if (covers) presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    auto view = controller->view();
    view->setFrame(window->bounds());
    window->addSubview(view);
    view->setNeedsLayout();
    view->layoutIfNeeded();

    // The captured pointers keep both controllers alive until the transition has ended.
    schedule(animated, [presenter, controller, covers, completion = std::move(completion)] {
        // Cleared before the callbacks, so a dismissal asked for in the completion starts at once
        // instead of waiting.
        controller->beingPresented_ = false;
        if (covers) presenter->endAppearanceTransition();
        controller->endAppearanceTransition();
        Application::shared().notifyPresented(*controller);
        if (completion) completion();
        presenter->runDeferred();
        controller->runDeferred();
    });
}

void ViewController::dismiss(bool animated, Completion completion) {
    auto context = presentationContext();
    // If A presents B and B presents C, `dismiss` on A takes B and C away, on B only C, and on C,
    // which presents nothing, B is asked to remove C.
    std::shared_ptr<ViewController> presenter = context->presented_ ? context : context->presenting_.lock();
    if (!presenter) return;
    presenter->dismissPresented(animated, std::move(completion));
}

void ViewController::dismissPresented(bool animated, Completion completion) {
    auto presented = presented_;
    if (!presented) return;
    if (presented->beingPresented_ || presented->beingDismissed_) {
        // Waits for the running transition (of this presenter, or of the controller it presents).
        auto& queue = presented->beingPresented_ ? presented->deferred_ : deferred_;
        // The queue chosen is the one that the end of the running transition empties: the
        // presented controller's after a presentation, this one's after a dismissal. The weak
        // reference lets a waiting request lapse with its presenter.
        queue.push_back([weak = weak_from_this(), animated, completion = std::move(completion)]() mutable {
            if (auto self = weak.lock()) self->dismissPresented(animated, std::move(completion));
        });
        return;
    }

    // Everything the presented controller presents in turn goes with it.
    std::vector<std::shared_ptr<ViewController>> chain;
    for (auto c = presented; c; c = c->presented_) chain.push_back(c);
    for (const auto& c : chain) c->beingDismissed_ = true;
    const bool covers = presented->coversPresenter();
    // Topmost first: with B and C leaving A, C begins to disappear, then B, then A begins to
    // appear if B covered it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->beginAppearanceTransition(false, animated);
    if (covers) beginAppearanceTransition(true, animated);

    schedule(animated, [self = shared_from_this(), chain, covers, completion = std::move(completion)] {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if ((*it)->view_) (*it)->view_->removeFromSuperview();
        }
        // Links and flags are reset before the end hooks and the completion, so these see the
        // controllers as dismissed and may present anew.
        for (const auto& c : chain) {
            c->presented_.reset();
            c->presenting_.reset();
            c->beingDismissed_ = false;
        }
        self->presented_.reset();
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->endAppearanceTransition();
        if (covers) self->endAppearanceTransition();
        if (completion) completion();
        self->runDeferred();
    });
}

void ViewController::runDeferred() {
    // The queue is emptied before the tasks run, because a task may queue itself again; it then
    // waits for the next transition and doesn't disturb this loop.
    auto tasks = std::move(deferred_);
    deferred_.clear();
    for (auto& task : tasks) task();
}

// --- storyboard

void ViewController::performSegue(const std::string& identifier, const std::any& sender) {
    auto self = shared_from_this();
    std::optional<Storyboard::Segue> definition;
    // Segues are stored under the source's scene, so a controller without a storyboard or scene
    // identifier ends in the log line below.
    if (storyboard_ && sceneIdentifier_) definition = storyboard_->segue(*sceneIdentifier_, identifier);
    if (!definition) {
        foundation::Console::log("Receiver " + description() + " has no segue with identifier '" + identifier + "'");
        return;
    }
    // Asked before the destination is made, so a refusal builds no scene.
    if (!shouldPerformSegue(identifier, sender)) return;
    auto destination = storyboard_->instantiateViewController(definition->destination);
    if (!destination) return;
    StoryboardSegue segue(identifier, self, destination);
    // Comes before the push or presentation, and scene views load lazily, so data set here is in
    // place for `viewDidLoad` unless `prepare` itself touches the view.
    prepare(segue, sender);
    if (definition->kind == Storyboard::SegueKind::Show) {
        if (auto nav = navigationController()) {
            nav->pushViewController(destination, definition->animated);
            return;
        }
    }
    // Reached for Present, and for Show when the source is in no navigation controller.
    destination->setModalPresentationStyle(definition->presentationStyle);
    present(destination, definition->animated);
}

}  // namespace platform::ui
