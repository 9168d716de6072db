#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/NavigationItem.h"
#include "platform/ui/OutletOwner.h"
#include "platform/ui/Types.h"
#include "platform/ui/View.h"

namespace platform::ui {

class NavigationController;
class Storyboard;
class StoryboardSegue;

// A screen's controller: owns a view (made lazily by `loadView`, or the one its storyboard scene
// built), gets the life-cycle callbacks, contains child controllers and presents others modally.
// Made with std::make_shared; parents and presenters are held weakly, children and the presented
// controller strongly. Main queue only.
//
// Presentation and dismissal are asynchronous. The links (`presentedViewController`,
// `presentingViewController`) are set at once; the new view goes into the presenter's window at
// once; the transition ends after TRANSITION_DURATION seconds of the main queue's clock when
// animated, on the next turn of the main queue when not. Callbacks, in the platform's order:
//     present:  presented viewDidLoad (first time), presenter viewWillDisappear (full screen
//               styles only), presented viewWillAppear, layout of the presented view; then at the
//               end: presenter viewDidDisappear, presented viewDidAppear, the application's
//               presentation observer, the completion.
//     dismiss:  presented viewWillDisappear, presenter viewWillAppear (full screen styles only);
//               at the end: the view leaves the window, presented viewDidDisappear, presenter
//               viewDidAppear, the completion.
// The presenter is the controller at the root of the caller's parent chain (a screen inside a
// navigation controller presents through the navigation controller). A presenter that is already
// presenting, whose view is in no window, or that is itself still being presented refuses with
// one console line, and the completion is not called. A dismissal asked for while a transition of
// the same presenter runs waits for it to end.
class ViewController : public std::enable_shared_from_this<ViewController>, public OutletOwner {
public:
    static constexpr double TRANSITION_DURATION = 0.3;
    using Completion = std::function<void()>;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    ViewController();
    ~ViewController() override;

    // --- view
    // Loads the view on first use (`loadView`, then `viewDidLoad`).
    std::shared_ptr<View> view();
    const std::shared_ptr<View>& viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded();
    // Installs a view made elsewhere; `viewDidLoad` is not called for it.
    void setView(std::shared_ptr<View> view);
    // The view that the controller's scene built: it becomes the view when the view is loaded.
    void setSceneView(std::shared_ptr<View> view) { sceneView_ = std::move(view); }
    // Makes the view: the scene's when there is one, else a plain view the size of the screen.
    virtual void loadView();

    // --- life cycle
    virtual void awakeFromNib() {}
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}
    virtual InterfaceOrientationMask supportedInterfaceOrientations() const {
        return InterfaceOrientationMask::AllButUpsideDown;
    }
    // Brings the interface to the device's orientation when the top controller allows it.
    static void attemptRotationToDeviceOrientation();
    static std::uint64_t rotationAttemptCount();

    Appearance appearance() const { return appearance_; }
    // Sends will-appear/will-disappear to the controller and the children it shows (once per
    // change); `endAppearanceTransition` sends the matching did-callback.
    virtual void beginAppearanceTransition(bool appearing, bool animated);
    virtual void endAppearanceTransition();

    // --- title and containment
    const std::optional<std::string>& title() const { return title_; }
    // Also the navigation item's title.
    void setTitle(std::optional<std::string> title);
    const std::shared_ptr<NavigationItem>& navigationItem();
    // The navigation controller in this controller's parent chain.
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<ViewController> parent() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
    void addChild(const std::shared_ptr<ViewController>& child);
    void removeFromParent();
    virtual void willMoveToParent(ViewController* /*parent*/) {}
    virtual void didMoveToParent(ViewController* /*parent*/) {}

    // --- presentation
    ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { modalStyle_ = style; }
    std::shared_ptr<ViewController> presentingViewController() const;
    std::shared_ptr<ViewController> presentedViewController() const;
    void present(const std::shared_ptr<ViewController>& controller, bool animated, Completion completion = nullptr);
    // Dismisses what this controller (or its root) presents; when it presents nothing, asks its
    // presenter to dismiss it. Nothing happens, and the completion is not called, when there is
    // neither.
    void dismiss(bool animated, Completion completion = nullptr);
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    // --- storyboard
    const std::shared_ptr<Storyboard>& storyboard() const { return storyboard_; }
    const std::optional<std::string>& sceneIdentifier() const { return sceneIdentifier_; }
    // Runs the segue that the storyboard defines for this controller's scene: makes the
    // destination, calls `prepare`, then shows it (pushed on the navigation controller, or
    // presented). An unknown identifier gives one console line and does nothing.
    void performSegue(const std::string& identifier, const std::any& sender);
    virtual bool shouldPerformSegue(const std::string& /*identifier*/, const std::any& /*sender*/) { return true; }
    virtual void prepare(StoryboardSegue& /*segue*/, const std::any& /*sender*/) {}
    // Keeps an object of the scene alive as long as the controller (an item no view holds).
    void retainSceneObject(std::shared_ptr<void> object) { sceneObjects_.push_back(std::move(object)); }

    // "<type: address>", for console lines.
    std::string description() const;

protected:
    // The children that appear and disappear with this controller.
    virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const { return children_; }
    // Whether presenting this controller takes its presenter off screen.
    virtual bool coversPresenter() const;

    std::vector<std::shared_ptr<ViewController>> children_;

private:
    friend class NavigationController;
    friend class Storyboard;

    std::shared_ptr<ViewController> presentationContext();
    std::shared_ptr<const ViewController> presentationContext() const;
    void dismissPresented(bool animated, Completion completion);
    void runDeferred();

    std::shared_ptr<View> view_;
    std::shared_ptr<View> sceneView_;
    std::weak_ptr<ViewController> parent_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::optional<std::string> title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    ModalPresentationStyle modalStyle_ = ModalPresentationStyle::Automatic;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    bool loadingView_ = false;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    std::vector<std::function<void()>> deferred_;
    std::shared_ptr<Storyboard> storyboard_;
    std::optional<std::string> sceneIdentifier_;
    std::vector<std::shared_ptr<void>> sceneObjects_;
};

}  // namespace platform::ui
