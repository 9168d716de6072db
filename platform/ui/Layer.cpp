/*
 * Implements the layer tree: derived geometry, layout on demand and timed animations. A change of
 * size or an inserted sublayer marks the layer, and layoutIfNeeded works through the marks from
 * parent to child. Parents own their sublayers and are pointed back to weakly, so moving a layer
 * has to update both sides. Animations are only timed here: a copy is stored under its key, and a
 * scheduled call on the main run loop ends it.
 */
#include "platform/ui/Layer.h"

#include <algorithm>
#include <array>

#include "platform/dispatch/RunLoop.h"

namespace platform::ui {

using graphics::Point;
using graphics::Rect;

Layer::Layer() = default;

// Pending ends are cancelled and their completions are not called.
Layer::~Layer() {
    for (auto& [key, running] : animations_) {
        if (running.token) dispatch::RunLoop::main().cancel(running.token);
    }
}

Rect Layer::frame() const {
    const double w = bounds_.size.width, h = bounds_.size.height;
    // Corners are measured from the anchor point, so the transform turns about it. Bounds of 100 x
    // 50 with a centred anchor at position (60, 40) give left -50, top -25 and the frame (10, 15,
    // 100, 50).
    const double left = -anchor_.x * w, top = -anchor_.y * h;
    if (transform_.isIdentity()) return {position_.x + left, position_.y + top, w, h};
    const std::array<Point, 4> corners{Point{left, top}, Point{left + w, top}, Point{left, top + h},
                                       Point{left + w, top + h}};
    // The frame is the box around the transformed corners: a quarter turn of that same layer gives
    // (35, -10, 50, 100).
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Point p = transform_.apply(corners[i]);
        if (i == 0) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
        } else {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    }
    return {position_.x + x0, position_.y + y0, x1 - x0, y1 - y0};
}

void Layer::setFrame(const Rect& frame) {
    const Rect b{bounds_.origin, frame.size};
    // Set before the bounds, so a boundsDidChange override already sees the new position.
    position_ = {frame.origin.x + anchor_.x * frame.size.width, frame.origin.y + anchor_.y * frame.size.height};
    setBounds(b);
}

void Layer::setBounds(const Rect& bounds) {
    if (bounds == bounds_) return;
    const bool resized = bounds.size != bounds_.size;
    bounds_ = bounds;
    // Moving only the bounds' origin calls the hook but asks for no layout.
    if (resized) needsLayout_ = true;
    boundsDidChange();
}

void Layer::detachSublayer(const Layer* layer) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(),
                           [layer](const std::shared_ptr<Layer>& l) { return l.get() == layer; });
    if (it != sublayers_.end()) sublayers_.erase(it);
}

bool Layer::isDescendant(const Layer& ancestor) const {
    for (auto p = superlayer(); p; p = p->superlayer()) {
        if (p.get() == &ancestor) return true;
    }
    return false;
}

void Layer::setSublayers(std::vector<std::shared_ptr<Layer>> layers) {
    auto old = std::move(sublayers_);
    sublayers_.clear();
    // Dropped layers must not go on naming this one as their superlayer.
    for (auto& l : old) l->superlayer_.reset();
    // A layer listed twice is moved, not doubled: a, b, a ends as b, a.
    for (auto& l : layers) addSublayer(l);
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
    insertSublayer(layer, sublayers_.size());
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
    // Taking in an ancestor would close a cycle of owning pointers.
    if (!layer || layer.get() == this || isDescendant(*layer)) return;
    auto keep = layer;  // the old superlayer may hold the last reference
    keep->removeFromSuperlayer();
    // Clamped after the removal, which may have shortened this same list: moving a to index 3 in
    // a, b, c leaves b, c, so the index becomes 2.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    // Empty unless a shared_ptr already owns this layer, so sublayers should not be added in a
    // constructor.
    keep->superlayer_ = weak_from_this();
    needsLayout_ = true;
}

void Layer::removeFromSuperlayer() {
    auto parent = superlayer_.lock();
    superlayer_.reset();
    // This may release the last owner of the layer, so no member is touched afterwards.
    if (parent) parent->detachSublayer(this);
}

void Layer::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared first, so a mark made during the layout survives for the next pass.
        needsLayout_ = false;
        layoutSublayers();
    }
    // The list may change while a sublayer lays itself out.
    const auto children = sublayers_;
    for (const auto& child : children) child->layoutIfNeeded();
}

void Layer::layoutSublayers() {
    if (auto d = delegate_.lock()) d->layoutSublayers(*this);
}

void Layer::addAnimation(const BasicAnimation& animation, const std::string& key) {
    const std::uint64_t serial = nextSerial_++;
    const std::string k = key.empty() ? "animation-" + std::to_string(serial) : key;
    // Also takes the key out of the order list, so a replaced animation moves to the end.
    removeAnimation(k);
    auto copy = std::make_shared<BasicAnimation>(animation);
    auto& loop = dispatch::RunLoop::main();
    copy->setBeginTime(loop.now());
    Running running{copy, 0, serial};
    running.token = loop.asyncAfter(copy->effectiveDuration(), [weak = weak_from_this(), k, serial] {
        if (auto self = weak.lock()) self->finishAnimation(k, serial);
    });
    animations_[k] = std::move(running);
    animationOrder_.push_back(k);
}

void Layer::finishAnimation(const std::string& key, std::uint64_t serial) {
    auto it = animations_.find(key);
    // The serial keeps an end scheduled for an earlier animation from finishing its replacement
    // under the same key.
    if (it == animations_.end() || it->second.serial != serial) return;
    // Marks a kept animation as finished, so removing it later reports nothing.
    it->second.token = 0;
    auto animation = it->second.animation;
    if (animation->isRemovedOnCompletion()) {
        animations_.erase(it);
        std::erase(animationOrder_, key);
    }
    // Called last, from a pointer held locally, because the completion may add or remove
    // animations.
    if (animation->completion()) animation->completion()(true);
}

std::shared_ptr<const BasicAnimation> Layer::animation(const std::string& key) const {
    auto it = animations_.find(key);
    return it == animations_.end() ? nullptr : it->second.animation;
}

std::vector<std::string> Layer::animationKeys() const { return animationOrder_; }

void Layer::removeAnimation(const std::string& key) {
    auto it = animations_.find(key);
    if (it == animations_.end()) return;
    auto& loop = dispatch::RunLoop::main();
    const bool running = it->second.token != 0;
    if (running) loop.cancel(it->second.token);
    auto animation = it->second.animation;
    animations_.erase(it);
    std::erase(animationOrder_, key);
    // Told on a later turn, so that a completion never runs inside the caller's change.
    if (running && animation->completion()) loop.async([animation] { animation->completion()(false); });
}

void Layer::removeAllAnimations() {
    // Copied because each removal erases from the original list.
    const auto keys = animationOrder_;
    for (const auto& key : keys) removeAnimation(key);
}

}  // namespace platform::ui
