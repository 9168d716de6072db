#pragma once

#include <optional>

#include "platform/graphics/Color.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/ColorRange.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Types.h"

namespace platform::ui {

// A layer that draws a path: filled, then stroked over its visible part from `strokeStart` to
// `strokeEnd` (fractions of the path's length). The values are kept as set; stroke ends outside
// 0..1 are not clamped here, a renderer would clamp them.
class ShapeLayer : public Layer {
public:
    ShapeLayer() = default;

    const std::optional<BezierPath>& path() const { return path_; }
    void setPath(std::optional<BezierPath> path) { path_ = std::move(path); }
    // Absent: no fill. The platform's first value is opaque black.
    const std::optional<graphics::Color>& fillColor() const { return fill_; }
    void setFillColor(std::optional<graphics::Color> color) { fill_ = clamped(color); }
    // Absent: no stroke, the platform's first value.
    const std::optional<graphics::Color>& strokeColor() const { return stroke_; }
    void setStrokeColor(std::optional<graphics::Color> color) { stroke_ = clamped(color); }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    LineCap lineCap() const { return lineCap_; }
    void setLineCap(LineCap cap) { lineCap_ = cap; }
    LineJoin lineJoin() const { return lineJoin_; }
    void setLineJoin(LineJoin join) { lineJoin_ = join; }
    double strokeStart() const { return strokeStart_; }
    void setStrokeStart(double value) { strokeStart_ = value; }
    double strokeEnd() const { return strokeEnd_; }
    void setStrokeEnd(double value) { strokeEnd_ = value; }

private:
    std::optional<BezierPath> path_;
    std::optional<graphics::Color> fill_ = graphics::Color::black();
    std::optional<graphics::Color> stroke_;
    double lineWidth_ = 1;
    LineCap lineCap_ = LineCap::Butt;
    LineJoin lineJoin_ = LineJoin::Miter;
    double strokeStart_ = 0;
    double strokeEnd_ = 1;
};

}  // namespace platform::ui
