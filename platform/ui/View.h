#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Layer.h"

namespace platform::ui {

class ViewController;
class Window;

// A rectangle of the interface, backed by a layer that holds its geometry: the frame, bounds,
// centre and transform of a view are those of its layer, and its subviews' layers are sublayers
// of its own. Subviews are owned, the superview is weak. Made with std::make_shared and used on
// the main queue only.
//
// Layout: `setNeedsLayout` marks the view; the next layout pass (`layoutIfNeeded`, or the pass the
// application runs on the main queue for views in a window) lays it out: the layer asks the view
// (`layoutSublayers(layer)`), which runs its controller's `viewWillLayoutSubviews`, then
// `layoutSubviews`, then the controller's `viewDidLayoutSubviews`.
class View : public std::enable_shared_from_this<View>, public LayerDelegate {
public:
    explicit View(const graphics::Rect& frame = {});
    // A view backed by a layer of a kind of its own (a shape layer, a camera preview layer).
    View(const graphics::Rect& frame, std::shared_ptr<Layer> layer);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const std::shared_ptr<Layer>& layer();

    // --- geometry
    graphics::Rect frame() const;
    void setFrame(const graphics::Rect& frame);
    graphics::Rect bounds() const;
    void setBounds(const graphics::Rect& bounds);
    graphics::Point center() const;
    void setCenter(const graphics::Point& center);
    graphics::AffineTransform transform() const;
    void setTransform(const graphics::AffineTransform& transform);

    // --- hierarchy
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // Appends `view` on top of the others, taking it from its former superview. Ignores a null
    // view, the view itself and any of its ancestors.
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    bool isDescendant(const View& ancestor) const;
    // The window at the root of this view's tree, if any.
    std::shared_ptr<Window> window() const;
    // The first view of this tree (itself included, depth first) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // --- appearance
    std::optional<graphics::Color> backgroundColor() const;
    void setBackgroundColor(std::optional<graphics::Color> color);
    // The tint: the view's own when set, else its superview's, else the platform's blue.
    graphics::Color tintColor() const;
    const std::optional<graphics::Color>& ownTintColor() const { return tint_; }
    void setTintColor(std::optional<graphics::Color> color);
    bool isHidden() const;
    void setHidden(bool hidden);
    double alpha() const;
    void setAlpha(double alpha);
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool enabled) { userInteraction_ = enabled; }
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    // Whether the view would receive a touch: shown, interactive, and so are all its ancestors.
    bool canReceiveTouches() const;

    static graphics::Color defaultTintColor() { return {0.0, 122.0 / 255.0, 1.0, 1.0}; }

    // --- layout
    void setNeedsLayout();
    void layoutIfNeeded();
    // Lays out the subviews; the base does nothing. Runs inside a layout pass.
    virtual void layoutSubviews() {}
    // The view's layer asks the view to lay it out: runs the controller's hooks around
    // `layoutSubviews`. A view may override it to lay out its layers itself.
    void layoutSublayers(Layer& layer) override;

    // --- life
    // Called once a scene has connected the view's outlets.
    virtual void awakeFromNib() {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void tintColorDidChange() {}
    // Asks the first responder in this tree to resign. True when none is left.
    virtual bool endEditing(bool force);

    // The controller whose root view this is.
    std::shared_ptr<ViewController> viewController() const { return controller_.lock(); }
    void setViewController(std::weak_ptr<ViewController> controller) { controller_ = std::move(controller); }

protected:
    // For subclasses that are responders (text fields).
    virtual bool isFirstResponderView() const { return false; }
    virtual bool resignFirstResponderView() { return true; }

private:
    void detachSubview(const View* view);
    void notifyMovedToWindow(bool was, bool is);
    void notifyTintChanged();

    std::shared_ptr<Layer> layer_;
    bool layerBound_ = false;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> superview_;
    std::weak_ptr<ViewController> controller_;
    std::optional<graphics::Color> tint_;
    bool userInteraction_ = true;
    int tag_ = 0;
};

}  // namespace platform::ui
