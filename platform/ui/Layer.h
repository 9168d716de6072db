#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ColorRange.h"

namespace platform::ui {

class Layer;

// Whoever lays out a layer's content (a view for its own layer). Held weakly by the layer.
class LayerDelegate {
public:
    virtual ~LayerDelegate() = default;
    virtual void layoutSublayers(Layer& layer) = 0;
};

// A rectangle of content in a tree of layers. The geometry follows the platform's model: the
// bounds give the layer's own coordinate space, the position places the anchor point (by default
// the centre) in the superlayer, and the frame is derived from both and from the transform.
// Sublayers are owned; the superlayer is weak. Main queue only. Subclasses (shape layers, the
// camera's preview layer) override `layoutSublayers` and may hook `boundsDidChange`.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // --- geometry
    graphics::Rect frame() const;
    // Sets the bounds' size and moves the position so that the untransformed layer covers `frame`.
    void setFrame(const graphics::Rect& frame);
    const graphics::Rect& bounds() const { return bounds_; }
    void setBounds(const graphics::Rect& bounds);
    const graphics::Point& position() const { return position_; }
    void setPosition(const graphics::Point& position) { position_ = position; }
    // In unit coordinates of the bounds: (0.5, 0.5) is the centre.
    const graphics::Point& anchorPoint() const { return anchor_; }
    void setAnchorPoint(const graphics::Point& anchor) { anchor_ = anchor; }
    const graphics::AffineTransform& affineTransform() const { return transform_; }
    void setAffineTransform(const graphics::AffineTransform& transform) { transform_ = transform; }

    // --- tree
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    // Replaces every sublayer; an empty list leaves none.
    void setSublayers(std::vector<std::shared_ptr<Layer>> layers);
    // Appends `layer` above the others, taking it from its former superlayer. Ignores a null
    // layer, the layer itself and any of its own ancestors.
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    void removeFromSuperlayer();
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
    bool isDescendant(const Layer& ancestor) const;

    // --- appearance
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    const std::optional<graphics::Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<graphics::Color> color) { backgroundColor_ = clamped(color); }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity) { opacity_ = opacity; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    const std::optional<graphics::Color>& borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<graphics::Color> color) { borderColor_ = clamped(color); }
    const std::optional<graphics::Image>& contents() const { return contents_; }
    void setContents(std::optional<graphics::Image> image) { contents_ = std::move(image); }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // --- layout
    std::shared_ptr<LayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LayerDelegate> delegate) { delegate_ = std::move(delegate); }
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    // Lays out this layer when it is marked, then its sublayers (a marked sublayer is laid out
    // even when this one is not).
    void layoutIfNeeded();
    // The layout step: asks the delegate to lay out this layer. Overridable.
    virtual void layoutSublayers();

    // --- animations, kept by key
    // Adds a copy of `animation` under `key` (an empty key gets one of its own), replacing and
    // ending an earlier one under the same key. The copy's begin time is the main queue's time.
    // It ends after its effective duration on the main queue's clock: its completion is called
    // with true and, unless it is kept on completion, it leaves the layer.
    void addAnimation(const BasicAnimation& animation, const std::string& key);
    std::shared_ptr<const BasicAnimation> animation(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    // Ends the animation at once; its completion is told false unless it had finished.
    void removeAnimation(const std::string& key);
    void removeAllAnimations();

protected:
    // Called after the bounds changed.
    virtual void boundsDidChange() {}

private:
    struct Running {
        std::shared_ptr<BasicAnimation> animation;
        std::uint64_t token = 0;  // the main queue's token of the scheduled end, 0 when ended
        std::uint64_t serial = 0;
    };
    void finishAnimation(const std::string& key, std::uint64_t serial);
    void detachSublayer(const Layer* layer);

    graphics::Rect bounds_;
    graphics::Point position_;
    graphics::Point anchor_{0.5, 0.5};
    graphics::AffineTransform transform_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::weak_ptr<Layer> superlayer_;
    bool hidden_ = false;
    std::optional<graphics::Color> backgroundColor_;
    double cornerRadius_ = 0;
    bool masksToBounds_ = false;
    double opacity_ = 1;
    double borderWidth_ = 0;
    std::optional<graphics::Color> borderColor_;
    std::optional<graphics::Image> contents_;
    std::string name_;
    std::weak_ptr<LayerDelegate> delegate_;
    bool needsLayout_ = false;
    std::map<std::string, Running> animations_;
    std::vector<std::string> animationOrder_;
    std::uint64_t nextSerial_ = 1;
};

}  // namespace platform::ui
