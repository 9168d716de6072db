#pragma once

#include <optional>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::ui {

// A path of lines, arcs and curves in a view's coordinates (y grows downwards, so a "clockwise"
// arc turns clockwise on screen). Angles are in radians from the positive x axis.
class BezierPath {
public:
    enum class Kind { MoveTo, LineTo, QuadCurveTo, CurveTo, Arc, Close };
    struct Element {
        Kind kind;
        graphics::Point point;     // end point (MoveTo, LineTo, curves); centre (Arc)
        graphics::Point control1;  // curves
        graphics::Point control2;  // cubic curves
        double radius = 0;         // Arc
        double startAngle = 0;     // Arc
        double endAngle = 0;       // Arc
        bool clockwise = true;     // Arc
        bool operator==(const Element&) const = default;
    };

    BezierPath() = default;
    static BezierPath rect(const graphics::Rect& rect);
    static BezierPath ovalIn(const graphics::Rect& rect);
    static BezierPath roundedRect(const graphics::Rect& rect, double cornerRadius);
    static BezierPath arc(graphics::Point center, double radius, double startAngle, double endAngle,
                          bool clockwise);

    void moveTo(graphics::Point p);
    void addLineTo(graphics::Point p);
    void addQuadCurveTo(graphics::Point end, graphics::Point control);
    void addCurveTo(graphics::Point end, graphics::Point control1, graphics::Point control2);
    // Draws a line from the current point to the arc's start when there is a current point.
    void addArc(graphics::Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void close();
    void append(const BezierPath& other);
    void apply(const graphics::AffineTransform& transform);

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    std::optional<graphics::Point> currentPoint() const { return current_; }
    // The smallest rectangle that holds every point the path passes through.
    graphics::Rect bounds() const;
    // The path as polylines, one for each subpath, arcs and curves in short straight pieces.
    std::vector<std::vector<graphics::Point>> flattened(double tolerance = 0.5) const;

    bool operator==(const BezierPath&) const = default;

private:
    std::vector<Element> elements_;
    std::optional<graphics::Point> current_;
    std::optional<graphics::Point> subpathStart_;
};

}  // namespace platform::ui
