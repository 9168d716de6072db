/*
 * Keeps two trees in step, the views and their layers. Geometry, background and visibility live in
 * the layer, while links, tint and tag live in the view. `insertSubview` and `removeFromSuperview`
 * relink both trees before they call a hook, then tell the moved subtree if it entered or left a
 * window. Layout starts as a mark on the layer and comes back to the view through the delegate
 * link that `layer()` sets up.
 */
#include "platform/ui/View.h"

#include <algorithm>

#include "platform/ui/ColorRange.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

using graphics::Color;
using graphics::Point;
using graphics::Rect;

View::View(const Rect& frame) : View(frame, nullptr) {}

View::View(const Rect& frame, std::shared_ptr<Layer> layer)
    : layer_(layer ? std::move(layer) : std::make_shared<Layer>()) {
    layer_->setFrame(frame);
}

View::~View() = default;

const std::shared_ptr<Layer>& View::layer() {
    // The view can only hand out a weak reference to itself once a shared_ptr holds it.
    if (!layerBound_) {
        auto self = weak_from_this();
        if (!self.expired()) {
            layer_->setDelegate(std::weak_ptr<LayerDelegate>(self.lock()));
            layerBound_ = true;
        }
    }
    return layer_;
}

Rect View::frame() const { return layer_->frame(); }

void View::setFrame(const Rect& frame) {
    const auto oldSize = layer_->bounds().size;
    layer()->setFrame(frame);
    // Only a new size calls for layout: moving an untransformed 100 x 40 view from (0, 0) to (10,
    // 10) leaves its subviews where they are in its own coordinates.
    if (oldSize != frame.size) setNeedsLayout();
}

Rect View::bounds() const { return layer_->bounds(); }

void View::setBounds(const Rect& bounds) {
    const auto oldSize = layer_->bounds().size;
    layer()->setBounds(bounds);
    if (oldSize != bounds.size) setNeedsLayout();
}

Point View::center() const { return layer_->position(); }
void View::setCenter(const Point& center) { layer_->setPosition(center); }

graphics::AffineTransform View::transform() const { return layer_->affineTransform(); }
void View::setTransform(const graphics::AffineTransform& transform) { layer_->setAffineTransform(transform); }

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    // The last test keeps the tree free of cycles: it is true when `view` is an ancestor of this
    // view.
    if (!view || view.get() == this || isDescendant(*view)) return;
    auto keep = view;  // the old superview may hold the last reference
    // Read before the view is detached, because `window()` follows the superview links that change
    // below.
    const bool wasInWindow = keep->window() != nullptr;
    if (auto old = keep->superview()) {
        old->detachSubview(keep.get());
    }
    keep->layer()->removeFromSuperlayer();
    // Clamped after the detach, which may have shortened this very list. Bringing one of three
    // subviews to the front passes 3, the list is then down to 2, and the view goes in at 2.
    index = std::min(index, subviews_.size());
    // The sublayer goes just below the layer of the subview it is put under, so both orders agree.
    std::size_t layerIndex = layer()->sublayers().size();
    if (index < subviews_.size()) {
        // The layer is looked up rather than taken by `index`, since a view's layer may also hold
        // sublayers that belong to no subview. With sublayers [extra, A, B], putting a view under
        // B is subview index 1 but layer index 2.
        const auto& above = subviews_[index]->layer();
        const auto& subs = layer_->sublayers();
        auto it = std::find(subs.begin(), subs.end(), above);
        if (it != subs.end()) layerIndex = static_cast<std::size_t>(it - subs.begin());
    }
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->superview_ = weak_from_this();
    layer_->insertSublayer(keep->layer(), layerIndex);
    keep->didMoveToSuperview();
    keep->notifyMovedToWindow(wasInWindow, keep->window() != nullptr);
    // A view with a tint of its own doesn't inherit, so a new superview changes nothing for it.
    if (!keep->tint_) keep->notifyTintChanged();
    setNeedsLayout();
}

// Drops the owning reference only. The caller has to hold the view and to update its superview
// link and its layer.
void View::detachSubview(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [view](const std::shared_ptr<View>& v) { return v.get() == view; });
    if (it != subviews_.end()) subviews_.erase(it);
}

void View::removeFromSuperview() {
    auto parent = superview_.lock();
    if (!parent) return;
    // The parent's list may hold the last reference, and the hooks below still need the view.
    auto keep = shared_from_this();
    const bool wasInWindow = window() != nullptr;
    parent->detachSubview(this);
    superview_.reset();
    layer_->removeFromSuperlayer();
    didMoveToSuperview();
    notifyMovedToWindow(wasInWindow, false);
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    // This is a full reinsertion, so `didMoveToSuperview` runs again even though the superview
    // stays the same.
    if (view && view->superview().get() == this) insertSubview(view, subviews_.size());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    if (view && view->superview().get() == this) insertSubview(view, 0);
}

bool View::isDescendant(const View& ancestor) const {
    for (auto p = superview(); p; p = p->superview()) {
        if (p.get() == &ancestor) return true;
    }
    return false;
}

std::shared_ptr<Window> View::window() const {
    // Stays null when there is no superview; the view is then its own root and may itself be the
    // window.
    std::shared_ptr<const View> root;
    for (auto p = superview(); p; p = p->superview()) root = p;
    if (!root) {
        auto self = weak_from_this().lock();
        return std::dynamic_pointer_cast<Window>(std::const_pointer_cast<View>(self));
    }
    return std::dynamic_pointer_cast<Window>(std::const_pointer_cast<View>(root));
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    if (tag_ == tag) return shared_from_this();
    for (const auto& v : subviews_) {
        if (auto found = v->viewWithTag(tag)) return found;
    }
    return nullptr;
}

std::optional<Color> View::backgroundColor() const { return layer_->backgroundColor(); }
void View::setBackgroundColor(std::optional<Color> color) { layer_->setBackgroundColor(std::move(color)); }

Color View::tintColor() const {
    for (const View* v = this; v;) {
        if (v->tint_) return *v->tint_;
        auto parent = v->superview_.lock();
        v = parent.get();  // the tree owns the parent for as long as the child is in it
    }
    return defaultTintColor();
}

void View::setTintColor(std::optional<Color> color) {
    tint_ = clamped(color);
    notifyTintChanged();
}

void View::notifyTintChanged() {
    tintColorDidChange();
    for (const auto& v : subviews_) {
        // A subview with its own tint shields everything below it, so the walk stops there.
        if (!v->tint_) v->notifyTintChanged();
    }
}

bool View::isHidden() const { return layer_->isHidden(); }
void View::setHidden(bool hidden) { layer_->setHidden(hidden); }
double View::alpha() const { return layer_->opacity(); }
void View::setAlpha(double alpha) { layer_->setOpacity(alpha); }
bool View::clipsToBounds() const { return layer_->masksToBounds(); }
void View::setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }

bool View::canReceiveTouches() const {
    for (const View* v = this; v;) {
        // Alpha is tested level by level, not multiplied: a view at 0.05 inside a superview at
        // 0.05 still passes.
        if (v->isHidden() || !v->userInteraction_ || v->alpha() < 0.01) return false;
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    return true;
}

void View::setNeedsLayout() {
    layer()->setNeedsLayout();
    // Outside a window the view is only marked, and stays so until a later pass or
    // `layoutIfNeeded`.
    if (auto w = window()) w->scheduleLayoutPass();
}

void View::layoutIfNeeded() { layer()->layoutIfNeeded(); }

void View::layoutSublayers(Layer&) {
    // Holds the view, as the next line holds the controller, so that a hook which drops either
    // can't destroy it in the middle of layout.
    auto keep = weak_from_this().lock();
    auto controller = controller_.lock();
    if (controller) controller->viewWillLayoutSubviews();
    layoutSubviews();
    if (controller) controller->viewDidLayoutSubviews();
}

bool View::endEditing(bool force) {
    bool done = true;
    if (isFirstResponderView()) done = resignFirstResponderView() || force;
    // The call stands before `&& done` so that a refusal in one subview doesn't skip its siblings.
    for (const auto& v : subviews_) done = v->endEditing(force) && done;
    return done;
}

// Passes the same pair down the subtree, since its views enter or leave the window together; a
// move within a window calls no hook.
void View::notifyMovedToWindow(bool was, bool is) {
    if (was == is) return;
    didMoveToWindow();
    for (const auto& v : subviews_) v->notifyMovedToWindow(was, is);
}

}  // namespace platform::ui
