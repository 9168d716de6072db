/*
 * Records a path as a list of elements and turns it into polylines when it has to be measured. The
 * drawing calls append to elements_ and move current_ and subpathStart_ along, so that the next
 * segment or close knows where it begins. Arcs are stored by centre and angles, and sweepOf
 * settles their extent both when current_ moves on and when flattened() traces them, so the two
 * agree. bounds() measures the flattened form, and apply() falls back on it when the path has arcs
 * or curves.
 */
#include "platform/ui/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::ui {

using graphics::Point;
using graphics::Rect;

namespace {

constexpr double TWO_PI = 2 * std::numbers::pi;

// The signed angle an arc sweeps, as the platform draws it: never more than one full turn.
double sweepOf(double start, double end, bool clockwise) {
    double sweep = end - start;
    if (clockwise) {
        // An end behind the start is reached by going on round: clockwise from 0 to -pi/2 gives
        // -pi/2 + 2pi = 3pi/2.
        if (sweep < 0) sweep = std::fmod(sweep, TWO_PI) + TWO_PI;
        // A longer forward sweep is cut to one turn, so 0 to 5pi gives 2pi.
        return std::min(sweep, TWO_PI);
    }
    // The mirror case: counter-clockwise from 0 to pi/2 sweeps -3pi/2.
    if (sweep > 0) sweep = std::fmod(sweep, TWO_PI) - TWO_PI;
    return std::max(sweep, -TWO_PI);
}

Point onCircle(Point c, double r, double angle) { return {c.x + r * std::cos(angle), c.y + r * std::sin(angle)}; }

}  // namespace

// Runs clockwise on screen from the corner at minX, minY; close() supplies the fourth side.
BezierPath BezierPath::rect(const Rect& r) {
    BezierPath p;
    p.moveTo({r.minX(), r.minY()});
    p.addLineTo({r.maxX(), r.minY()});
    p.addLineTo({r.maxX(), r.maxY()});
    p.addLineTo({r.minX(), r.maxY()});
    p.close();
    return p;
}

BezierPath BezierPath::ovalIn(const Rect& r) {
    // Four cubic quarters; k places the control points for a close circle approximation.
    constexpr double k = 0.5522847498307936;
    const double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    BezierPath p;
    // Starts at the rightmost point and goes clockwise on screen. For a 100 by 50 rectangle at the
    // origin that is (100, 25), and the first quarter ends at (50, 50).
    p.moveTo({cx + rx, cy});
    p.addCurveTo({cx, cy + ry}, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry});
    p.addCurveTo({cx - rx, cy}, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry});
    p.addCurveTo({cx, cy - ry}, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry});
    p.addCurveTo({cx + rx, cy}, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry});
    p.close();
    return p;
}

BezierPath BezierPath::roundedRect(const Rect& r, double cornerRadius) {
    // The radius is at most half the shorter side: 30 on a 100 by 40 rectangle becomes 20, which
    // makes the short sides half circles. A negative radius becomes 0 and gives a plain rectangle.
    const double rad = std::clamp(cornerRadius, 0.0, std::min(r.width(), r.height()) / 2);
    if (rad == 0) return rect(r);
    const double pi = std::numbers::pi;
    BezierPath p;
    p.moveTo({r.minX() + rad, r.minY()});
    p.addLineTo({r.maxX() - rad, r.minY()});
    // Each arc starts where the line before it ended, so the line that joins an arc to the current
    // point has no length here.
    p.addArc({r.maxX() - rad, r.minY() + rad}, rad, -pi / 2, 0, true);
    p.addLineTo({r.maxX(), r.maxY() - rad});
    p.addArc({r.maxX() - rad, r.maxY() - rad}, rad, 0, pi / 2, true);
    p.addLineTo({r.minX() + rad, r.maxY()});
    p.addArc({r.minX() + rad, r.maxY() - rad}, rad, pi / 2, pi, true);
    p.addLineTo({r.minX(), r.minY() + rad});
    p.addArc({r.minX() + rad, r.minY() + rad}, rad, pi, 3 * pi / 2, true);
    p.close();
    return p;
}

BezierPath BezierPath::arc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    BezierPath p;
    p.addArc(center, radius, startAngle, endAngle, clockwise);
    return p;
}

void BezierPath::moveTo(Point p) {
    elements_.push_back({Kind::MoveTo, p, {}, {}});
    current_ = subpathStart_ = p;
}

void BezierPath::addLineTo(Point p) {
    // With no current point there is nothing to draw from, so the first line only sets the
    // starting point.
    if (!current_) return moveTo(p);
    elements_.push_back({Kind::LineTo, p, {}, {}});
    current_ = p;
}

void BezierPath::addQuadCurveTo(Point end, Point control) {
    // A curve that opens a path starts at its own control point; addCurveTo does the same with
    // control1.
    if (!current_) moveTo(control);
    elements_.push_back({Kind::QuadCurveTo, end, control, {}});
    current_ = end;
}

void BezierPath::addCurveTo(Point end, Point control1, Point control2) {
    if (!current_) moveTo(control1);
    elements_.push_back({Kind::CurveTo, end, control1, control2});
    current_ = end;
}

void BezierPath::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    const Point start = onCircle(center, radius, startAngle);
    // Only an arc that opens the path sets the subpath's start. After earlier segments, close()
    // still returns to where those began.
    if (!current_) subpathStart_ = start;
    Element e{Kind::Arc, center, {}, {}};
    e.radius = radius;
    e.startAngle = startAngle;
    e.endAngle = endAngle;
    e.clockwise = clockwise;
    elements_.push_back(e);
    // Uses the limited sweep, not endAngle: an arc from 0 to 5pi stops after one turn, back at its
    // start, while the point at 5pi lies on the opposite side.
    current_ = onCircle(center, radius, startAngle + sweepOf(startAngle, endAngle, clockwise));
}

void BezierPath::close() {
    if (!current_) return;
    elements_.push_back({Kind::Close, {}, {}, {}});
    // A segment added after close() continues from the subpath's start.
    current_ = subpathStart_;
}

void BezierPath::append(const BezierPath& other) {
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    // An empty path has no current point and must not wipe out this one's.
    if (other.current_) {
        current_ = other.current_;
        subpathStart_ = other.subpathStart_;
    }
}

void BezierPath::apply(const graphics::AffineTransform& t) {
    // Arcs do not stay arcs under every transform, so they become the lines that trace them.
    BezierPath out;
    // Flattening comes before the transform, so its default tolerance is measured in the
    // untransformed coordinates.
    for (const auto& poly : flattened()) {
        if (poly.empty()) continue;
        out.moveTo(t.apply(poly.front()));
        for (std::size_t i = 1; i < poly.size(); ++i) out.addLineTo(t.apply(poly[i]));
    }
    // A path of moves, lines and closes is mapped in place, which keeps its Close elements; the
    // flattened copy would hold plain lines instead.
    bool onlyStraight = std::none_of(elements_.begin(), elements_.end(),
                                     [](const Element& e) { return e.kind == Kind::Arc || e.kind == Kind::CurveTo ||
                                                                   e.kind == Kind::QuadCurveTo; });
    if (onlyStraight) {
        for (auto& e : elements_) e.point = t.apply(e.point);
        if (current_) current_ = t.apply(*current_);
        if (subpathStart_) subpathStart_ = t.apply(*subpathStart_);
        return;
    }
    *this = std::move(out);
}

std::vector<std::vector<Point>> BezierPath::flattened(double tolerance) const {
    // The floor keeps the arc step below from becoming zero, as acos(1) would make it for a
    // tolerance of 0.
    tolerance = std::max(tolerance, 1e-3);
    std::vector<std::vector<Point>> result;
    std::optional<Point> cur, start;
    auto ensure = [&](Point p) {
        if (!cur) {
            result.push_back({p});
            start = p;
        }
    };
    for (const auto& e : elements_) {
        switch (e.kind) {
            case Kind::MoveTo:
                result.push_back({e.point});
                cur = start = e.point;
                break;
            case Kind::LineTo:
                ensure(e.point);
                result.back().push_back(e.point);
                cur = e.point;
                break;
            case Kind::QuadCurveTo:
            case Kind::CurveTo: {
                ensure(e.control1);
                const Point p0 = *cur;
                // Curves get 16 pieces whatever their size; the tolerance governs arcs only. At i
                // = 16, s is 1 and the point is exactly the curve's end.
                const int n = 16;
                for (int i = 1; i <= n; ++i) {
                    const double s = static_cast<double>(i) / n, u = 1 - s;
                    Point q;
                    if (e.kind == Kind::QuadCurveTo) {
                        q = {u * u * p0.x + 2 * u * s * e.control1.x + s * s * e.point.x,
                             u * u * p0.y + 2 * u * s * e.control1.y + s * s * e.point.y};
                    } else {
                        q = {u * u * u * p0.x + 3 * u * u * s * e.control1.x + 3 * u * s * s * e.control2.x +
                                 s * s * s * e.point.x,
                             u * u * u * p0.y + 3 * u * u * s * e.control1.y + 3 * u * s * s * e.control2.y +
                                 s * s * s * e.point.y};
                    }
                    result.back().push_back(q);
                }
                cur = e.point;
                break;
            }
            case Kind::Arc: {
                const double sweep = sweepOf(e.startAngle, e.endAngle, e.clockwise);
                const Point first = onCircle(e.point, e.radius, e.startAngle);
                if (!cur) {
                    result.push_back({first});
                    start = first;
                } else {
                    // This point draws the line from the current point to the arc's start, which
                    // has no element of its own.
                    result.back().push_back(first);
                }
                const double r = std::abs(e.radius);
                // A chord spanning an angle a strays r * (1 - cos(a / 2)) from its arc; solving
                // for a gives the step. With r = 100 and a tolerance of 0.5 the step is about 0.2,
                // so a full turn takes 32 pieces. A radius within the tolerance uses quarter
                // turns.
                const double step = r > tolerance ? 2 * std::acos(1 - tolerance / r) : std::numbers::pi / 2;
                // At least one piece even for a zero sweep, and a ceiling on the points that a
                // huge radius can produce.
                const int n = std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / step)), 1, 4096);
                for (int i = 1; i <= n; ++i) {
                    result.back().push_back(onCircle(e.point, e.radius, e.startAngle + sweep * i / n));
                }
                cur = result.back().back();
                break;
            }
            case Kind::Close:
                if (cur && start) {
                    // Repeats the first point, so a closed polyline ends where it began.
                    result.back().push_back(*start);
                    cur = start;
                }
                break;
        }
    }
    return result;
}

Rect BezierPath::bounds() const {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Ten times finer than the default, to keep the box close to the true edge of arcs.
    for (const auto& poly : flattened(0.05)) {
        for (const auto& p : poly) {
            // The first point seeds all four limits; starting from zero would stretch the box to
            // the origin.
            if (!any) {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
                any = true;
            }
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    }
    return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

}  // namespace platform::ui
