/*
 * Draws a progress ring from two shape layers, a full track and an arc above it whose stroke end
 * is the progress. The layers exist from construction, but their paths and colours are filled in
 * by makeBar, which runs on waking from a nib and again at the first layout. Building sets the arc
 * back to 0, so progress has to be set after that layout to remain visible.
 */
#include "common/utils/CircularProgressBar.h"

#include <numbers>
#include <utility>

#include "common/utils/UIColorExtension.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/BezierPath.h"

namespace velmora {

using platform::graphics::Color;
using platform::graphics::Point;
using platform::ui::BasicAnimation;
using platform::ui::BezierPath;
using platform::ui::ShapeLayer;

namespace {
// The drawn line is 30 % of the nominal width; the radius leaves room for all of it.
double drawnLineWidth(double lineWidth) { return lineWidth - lineWidth * 0.7; }
}  // namespace

CircularProgressBar::CircularProgressBar(const platform::graphics::Rect& frame)
    : platform::ui::View(frame),
      lineBackgroundColor_(colorWithHexString("#d3d3d1")),
      lineColor_(colorWithHexString("#2596be")),
      lineFinishColor_(Color{0, 1, 0, 1}),
      foregroundLayer_(std::make_shared<ShapeLayer>()),
      backgroundLayer_(std::make_shared<ShapeLayer>()) {}

void CircularProgressBar::setLineWidth(double lineWidth) {
    lineWidth_ = lineWidth;
    foregroundLayer_->setLineWidth(drawnLineWidth(lineWidth_));
    backgroundLayer_->setLineWidth(drawnLineWidth(lineWidth_));
}

void CircularProgressBar::setProgress(double to, bool withAnimation,
                                      const std::function<void(bool)>& completion) {
    // With the default of 2 s for a whole circle, a progress of 0.25 runs for 0.5 s.
    const double duration = wholeCircleAnimationDuration_ * to;
    // The layer's own value is set first because an animation changes only what is shown; once it
    // ends, the arc rests at this value.
    foregroundLayer_->setStrokeEnd(to);
    if (withAnimation) {
        BasicAnimation animation("strokeEnd");
        // The arc always sweeps in from past its full length (the integer 3), whatever it showed.
        animation.setFromValue(std::int64_t{3});
        animation.setToValue(to);
        animation.setDuration(duration);
        // The fixed key makes a new animation replace one still running.
        foregroundLayer_->addAnimation(animation, "foregroundAnimation");
    }
    if (completion) completion(true);
}

void CircularProgressBar::awakeFromNib() {
    platform::ui::View::awakeFromNib();
    setupView();
}

// The flag stops later layout passes from rebuilding the ring, which would reset the arc to 0.
// awakeFromNib leaves it unset, so the first layout builds again with the frame of that moment.
void CircularProgressBar::layoutSublayers(platform::ui::Layer&) {
    if (layoutDone_) return;
    setupView();
    layoutDone_ = true;
}

double CircularProgressBar::radius() const {
    const auto f = frame();
    const double side = f.size.width < f.size.height ? f.size.width : f.size.height;
    // For a 200 x 100 view and the default width of 50 this is (100 - 50) / 2 = 25; the drawn line
    // of 15 then reaches out to 32.5 of the 50 available.
    return (side - lineWidth_) / 2;
}

Point CircularProgressBar::pathCenter() {
    // The view's centre seen from inside: the anchor point of its bounds.
    const auto b = bounds();
    const auto anchor = layer()->anchorPoint();
    return {b.origin.x + anchor.x * b.size.width, b.origin.y + anchor.y * b.size.height};
}

void CircularProgressBar::makeBar() {
    // Clearing first lets the bar be built twice without stacking layers, but it also removes
    // sublayers added by anyone else. The track is added before the arc so that the arc lies on
    // top.
    layer()->setSublayers({});
    drawBackgroundLayer();
    drawForegroundLayer();
}

void CircularProgressBar::drawBackgroundLayer() {
    // The sweep from -60 rad to 2π is more than one turn, so the track is a whole circle.
    backgroundLayer_->setPath(BezierPath::arc(pathCenter(), radius(), -60.0, 2 * std::numbers::pi, true));
    backgroundLayer_->setStrokeColor(lineBackgroundColor_);
    // This is the same 30 % as in drawnLineWidth, 15 for a width of 50. Change them together, or
    // setLineWidth will give a different thickness than the build does.
    backgroundLayer_->setLineWidth(lineWidth_ + lineWidth_ * -70 / 100);
    // A shape layer fills its path with black by default, which would turn the ring into a disc.
    backgroundLayer_->setFillColor(Color::clear());
    layer()->addSublayer(backgroundLayer_);
}

void CircularProgressBar::drawForegroundLayer() {
    const double startAngle = std::numbers::pi / -2.0;
    // One full turn from twelve o'clock makes the stroke end equal the fraction done: 0.25 ends at
    // three o'clock.
    const double endAngle = 2 * std::numbers::pi + startAngle;
    foregroundLayer_->setLineCap(platform::ui::LineCap::Round);
    foregroundLayer_->setPath(BezierPath::arc(pathCenter(), radius(), startAngle, endAngle, true));
    foregroundLayer_->setLineWidth(lineWidth_ + lineWidth_ * -0.7);
    foregroundLayer_->setFillColor(Color::clear());
    foregroundLayer_->setStrokeColor(lineColor_);
    foregroundLayer_->setStrokeEnd(0);
    layer()->addSublayer(foregroundLayer_);
}

void CircularProgressBar::setupView() { makeBar(); }

}  // namespace velmora
