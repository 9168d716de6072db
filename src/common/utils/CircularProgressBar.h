#pragma once

#include <functional>
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

namespace velmora {

// A ring that shows progress: a light grey track and above it an arc from twelve o'clock, clockwise.
// The layers are built once, at the first layout of the view's layer, from the property values of
// that moment; later changes of size or colour do not show (a line width change still does).
class CircularProgressBar : public platform::ui::View {
public:
    explicit CircularProgressBar(const platform::graphics::Rect& frame = {});

    double lineWidth() const { return lineWidth_; }
    // Sets both layers' drawn width to 30 % of the value at once; the radius stays as built.
    void setLineWidth(double lineWidth);
    double wholeCircleAnimationDuration() const { return wholeCircleAnimationDuration_; }
    void setWholeCircleAnimationDuration(double seconds) { wholeCircleAnimationDuration_ = seconds; }
    const platform::graphics::Color& lineBackgroundColor() const { return lineBackgroundColor_; }
    void setLineBackgroundColor(const platform::graphics::Color& color) { lineBackgroundColor_ = color; }
    const platform::graphics::Color& lineColor() const { return lineColor_; }
    void setLineColor(const platform::graphics::Color& color) { lineColor_ = color; }
    const platform::graphics::Color& lineFinishColor() const { return lineFinishColor_; }
    void setLineFinishColor(const platform::graphics::Color& color) { lineFinishColor_ = color; }

    // Moves the arc's end to `to` (not clamped). Animated, the arc runs for the whole-circle
    // duration times `to`. The completion is told true before this returns: it does not wait.
    void setProgress(double to, bool withAnimation, const std::function<void(bool)>& completion = nullptr);

    void awakeFromNib() override;
    void layoutSublayers(platform::ui::Layer& layer) override;

    // The two drawing layers, fixed for the view's life (for those who inspect the drawing).
    const std::shared_ptr<platform::ui::ShapeLayer>& foregroundLayer() const { return foregroundLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }

private:
    double radius() const;
    platform::graphics::Point pathCenter();
    void makeBar();
    void drawBackgroundLayer();
    void drawForegroundLayer();
    void setupView();

    double lineWidth_ = 50;
    double wholeCircleAnimationDuration_ = 2.0;
    platform::graphics::Color lineBackgroundColor_;
    platform::graphics::Color lineColor_;
    platform::graphics::Color lineFinishColor_;
    std::shared_ptr<platform::ui::ShapeLayer> foregroundLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> backgroundLayer_;
    bool layoutDone_ = false;
};

}  // namespace velmora
