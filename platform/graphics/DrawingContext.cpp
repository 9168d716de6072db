/*
 * Paints paths and images into a bitmap of premultiplied RGBA pixels and hands the result out as a
 * straight-alpha image. Path points go through the current transform when they are added and are
 * kept in pixels, so a later change of transform does not move them; painting the path empties it.
 * Fills pass their subpaths as polygons to one scanline filler, and strokes are first rebuilt as
 * overlapping polygons that go through the same filler. Images bypass it: they are turned upright,
 * scaled to a rectangle of whole pixels and blended row by row. Both ways keep colour bytes no
 * larger than alpha, and an opaque context keeps alpha at 255, which the final conversion relies
 * on.
 */
#include "platform/graphics/DrawingContext.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace platform::graphics {

namespace {

// Coordinates are kept within this many pixels of the origin so that no arithmetic on them overflows;
// anything that far out is off the bitmap anyway.
constexpr double kFar = 1e15;
// Sub-scanlines a pixel row when antialiasing; across a row coverage is computed exactly.
constexpr int kSamples = 16;

Color clampedColor(const Color& c) {
    // NaN needs its own case because std::clamp would pass it through; it counts as 0, so a colour
    // with a NaN alpha paints nothing.
    const auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    return {unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha)};
}

Point clampedPoint(Point p) {
    // Infinity becomes a finite far coordinate, but NaN is kept on purpose: fill() recognises it
    // and leaves out the whole polygon.
    const auto far = [](double v) { return std::isnan(v) ? v : std::clamp(v, -kFar, kFar); };
    return {far(p.x), far(p.y)};
}

bool isFinite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// c * a / 255, rounded.
inline std::uint32_t mulDiv255(std::uint32_t c, std::uint32_t a) {
    // Division by 255 done with shifts: for c = 200 and a = 128, t is 25728, t >> 8 is 100, and
    // 25828 >> 8 gives 100, the rounded value of 100.39.
    const std::uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

// The stored pixels turned so that the picture stands upright, as its orientation says.
Image uprightImage(const Image& image) {
    const int w = image.pixelWidth(), h = image.pixelHeight();
    const ImageOrientation o = image.orientation();
    if (o == ImageOrientation::Up) return image;
    const bool quarterTurn = o == ImageOrientation::Left || o == ImageOrientation::Right ||
                             o == ImageOrientation::LeftMirrored || o == ImageOrientation::RightMirrored;
    // A quarter turn swaps the sides but keeps the pixel count, so the output buffer can have the
    // size of the input.
    const int uw = quarterTurn ? h : w, uh = quarterTurn ? w : h;
    std::vector<std::uint8_t> out(image.pixels().size());
    const std::uint8_t* src = image.data();
    for (int y = 0; y < uh; ++y) {
        for (int x = 0; x < uw; ++x) {
            int sx = x, sy = y;
            // Each case answers which stored pixel belongs at upright (x, y). With Right and a
            // stored picture of 3 x 2, the upright one is 2 x 3: its top left pixel comes from
            // stored (0, 1), the bottom left, and its bottom right pixel from stored (2, 0).
            switch (o) {
                case ImageOrientation::Up:
                    break;
                case ImageOrientation::Down:
                    sx = w - 1 - x, sy = h - 1 - y;
                    break;
                case ImageOrientation::Left:
                    sx = w - 1 - y, sy = x;
                    break;
                case ImageOrientation::Right:
                    sx = y, sy = h - 1 - x;
                    break;
                case ImageOrientation::UpMirrored:
                    sx = w - 1 - x;
                    break;
                case ImageOrientation::DownMirrored:
                    sy = h - 1 - y;
                    break;
                case ImageOrientation::LeftMirrored:
                    sx = y, sy = x;
                    break;
                case ImageOrientation::RightMirrored:
                    sx = w - 1 - y, sy = h - 1 - x;
                    break;
            }
            std::memcpy(&out[(static_cast<std::size_t>(y) * uw + x) * 4],
                        src + (static_cast<std::size_t>(sy) * w + sx) * 4, 4);
        }
    }
    return Image(uw, uh, std::move(out), image.scale());
}

// The shoelace sum, of which callers use the sign as the direction of turn. The corners (0,0),
// (1,0), (1,1), (0,1) give +1, and the same corners in reverse give -1.
double signedArea(const std::vector<Point>& polygon) {
    double area = 0;
    for (std::size_t i = 0, n = polygon.size(); i < n; ++i) {
        const Point& p = polygon[i];
        const Point& q = polygon[(i + 1) % n];
        area += p.x * q.y - q.x * p.y;
    }
    return area / 2;
}

// The outline of a stroke, built in user space (where the line width is measured) as polygons that
// together cover it, then mapped to pixels. All polygons turn the same way, so that their union
// fills under the non-zero rule.
class StrokeOutliner {
public:
    StrokeOutliner(const AffineTransform& toPixels, double lineWidth, LineJoin join, LineCap cap,
                   double miterLimit)
        : toPixels_(toPixels), halfWidth_(lineWidth / 2), join_(join), cap_(cap), miterLimit_(miterLimit) {
        // The longer of the two transformed unit axes sets the scale, so a line stretched more in
        // one direction gets enough circle sides for that direction.
        const double pixelsPerUnit =
            std::max(std::hypot(toPixels.a, toPixels.b), std::hypot(toPixels.c, toPixels.d));
        const double radius = halfWidth_ * pixelsPerUnit;
        // Enough sides that a round join strays less than a fiftieth of a pixel from the circle.
        constexpr double tolerance = 0.02;
        circleSides_ = 16;
        // The guard keeps the argument of acos above 0.5; a smaller or non-finite radius stays at
        // 16 sides.
        if (radius > tolerance * 2 && std::isfinite(radius)) {
            // A chord spanning twice the angle `step` strays radius * (1 - cos(step)) from the
            // circle, so pi / step sides meet the tolerance. A radius of 50 pixels gives a step of
            // about 0.0283 and 112 sides.
            const double step = std::acos(1 - tolerance / radius);
            circleSides_ = std::clamp(static_cast<int>(std::ceil(std::numbers::pi / step)), 16, 1024);
        }
    }

    // `points` are in user space.
    void addSubpath(std::vector<Point> points, bool closed, bool hadSegment) {
        // Repeated points must go first: direction() divides by the distance between neighbours,
        // and a zero distance would give NaN corners.
        points.erase(std::unique(points.begin(), points.end()), points.end());
        // The closing segment is added by wrapping round to the first point, so an explicit return
        // to the start would be a segment of no length.
        if (closed && points.size() > 1 && points.front() == points.back()) points.pop_back();
        if (points.size() == 1) {
            // A segment of no length shows only its caps, drawn along the x axis.
            if (hadSegment && !closed) {
                // Both directions are needed so that square caps form a full square around the
                // point. Butt caps add nothing, so such a line stays invisible.
                addCap(points[0], {-1, 0});
                addCap(points[0], {1, 0});
            }
            return;
        }
        if (points.empty()) return;
        const std::size_t n = points.size();
        // A closed subpath of 4 points has 4 segments and 4 joins; an open one has 3 segments, 2
        // joins and a cap at either end.
        const std::size_t segments = closed ? n : n - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            const Point p = points[i], q = points[(i + 1) % n];
            const Point nrm = normal(p, q);
            addPolygon({{p.x + nrm.x, p.y + nrm.y},
                        {q.x + nrm.x, q.y + nrm.y},
                        {q.x - nrm.x, q.y - nrm.y},
                        {p.x - nrm.x, p.y - nrm.y}});
        }
        for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
            addJoin(points[(i + n - 1) % n], points[i], points[(i + 1) % n]);
        }
        if (!closed) {
            addCap(points[0], direction(points[1], points[0]));
            addCap(points[n - 1], direction(points[n - 2], points[n - 1]));
        }
    }

    // Moves the polygons out, so call it once, after the last subpath has been added.
    std::vector<std::vector<Point>> take() { return std::move(polygons_); }

private:
    static Point direction(Point from, Point to) {
        // The two points must differ; addSubpath() sees to that by removing repeats before it asks
        // for a direction.
        const double dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
        return {dx / length, dy / length};
    }
    // The unit normal of the segment, half a line width long.
    Point normal(Point p, Point q) const {
        const Point d = direction(p, q);
        return {-d.y * halfWidth_, d.x * halfWidth_};
    }

    void addPolygon(std::vector<Point> polygon) {
        for (Point& p : polygon) p = toPixels_.apply(p);
        // The direction is checked after mapping because a mirroring transform reverses it. Were
        // two overlapping pieces to turn opposite ways, their windings would cancel and leave a
        // hole in the stroke.
        if (signedArea(polygon) < 0) std::reverse(polygon.begin(), polygon.end());
        polygons_.push_back(std::move(polygon));
    }

    void addCircle(Point centre) {
        std::vector<Point> polygon;
        polygon.reserve(static_cast<std::size_t>(circleSides_));
        for (int i = 0; i < circleSides_; ++i) {
            const double angle = 2 * std::numbers::pi * i / circleSides_;
            polygon.push_back(
                {centre.x + halfWidth_ * std::cos(angle), centre.y + halfWidth_ * std::sin(angle)});
        }
        addPolygon(std::move(polygon));
    }

    // `outward` is the unit direction in which the line leaves past this end.
    void addCap(Point end, Point outward) {
        switch (cap_) {
            case LineCap::Butt:
                return;
            case LineCap::Round:
                addCircle(end);
                return;
            case LineCap::Square: {
                const double h = halfWidth_;
                // The square reaches half a line width past the end: a line from x = 0 to x = 10
                // with a width of 4 covers -2 to 12.
                const Point n{-outward.y * h, outward.x * h};
                const Point far{end.x + outward.x * h, end.y + outward.y * h};
                addPolygon({{end.x + n.x, end.y + n.y},
                            {far.x + n.x, far.y + n.y},
                            {far.x - n.x, far.y - n.y},
                            {end.x - n.x, end.y - n.y}});
                return;
            }
        }
    }

    void addJoin(Point previous, Point vertex, Point next) {
        const Point d0 = direction(previous, vertex), d1 = direction(vertex, next);
        // The sign of `cross` tells which way the line turns, and `dot` tells going straight on
        // from doubling back.
        const double cross = d0.x * d1.y - d0.y * d1.x, dot = d0.x * d1.x + d0.y * d1.y;
        // Two segments in the same direction leave no gap. A reversal has a cross product near
        // zero as well, but a negative dot, and still gets its join.
        if (std::abs(cross) < 1e-12 && dot > 0) return;
        if (join_ == LineJoin::Round) {
            addCircle(vertex);
            return;
        }
        // The gap to cover is on the side away from the turn.
        const double side = cross > 0 ? -1 : 1;
        // Unit normals of both segments on the outer side of the turn; `a` and `b` are the outer
        // corners where the two segment rectangles end.
        const Point n0{-d0.y * side, d0.x * side}, n1{-d1.y * side, d1.x * side};
        const double h = halfWidth_;
        const Point a{vertex.x + n0.x * h, vertex.y + n0.y * h}, b{vertex.x + n1.x * h, vertex.y + n1.y * h};
        const Point sum{n0.x + n1.x, n0.y + n1.y};
        const double sumLengthSquared = sum.x * sum.x + sum.y * sum.y;
        // The miter's length over the line width is 1 / sin(half the angle between the segments).
        if (join_ == LineJoin::Miter && sumLengthSquared > 1e-12 &&
            2 / std::sqrt(sumLengthSquared) <= miterLimit_) {
            // The tip lies along the sum of the normals. For a line going along +x to (10, 0) and
            // then along +y, with h = 2, the normals are (0, -1) and (1, 0), the sum is (1, -1), k
            // is 2 and the tip is (12, -2). A full reversal makes the sum zero, which is why the
            // test above keeps it from this division.
            const double k = 2 * h / sumLengthSquared;
            addPolygon({vertex, a, {vertex.x + sum.x * k, vertex.y + sum.y * k}, b});
        } else {
            // The bevel: a triangle that closes just the wedge between the two rectangles, used
            // too when a miter would exceed the limit.
            addPolygon({vertex, a, b});
        }
    }

    AffineTransform toPixels_;
    double halfWidth_;
    LineJoin join_;
    LineCap cap_;
    double miterLimit_;
    int circleSides_ = 16;
    std::vector<std::vector<Point>> polygons_;
};

std::optional<AffineTransform> inverse(const AffineTransform& t) {
    const double det = t.a * t.d - t.b * t.c;
    // A transform that flattens the plane to a line or a point has no inverse; paint() then leaves
    // out the stroke.
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    const double a = t.d / det, b = -t.b / det, c = -t.c / det, d = t.a / det;
    return AffineTransform{a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

}  // namespace

std::optional<DrawingContext> DrawingContext::create(int pixelWidth, int pixelHeight, bool opaque) {
    // An opaque context starts as black with full alpha, because its alpha bytes must be 255 from
    // the beginning; otherwise the bitmap starts out transparent.
    auto bitmap = opaque ? BitmapContext::create(pixelWidth, pixelHeight, {0, 0, 0, 255})
                         : BitmapContext::create(pixelWidth, pixelHeight);
    if (!bitmap) return std::nullopt;
    return DrawingContext(std::move(*bitmap), opaque);
}

void DrawingContext::saveState() { saved_.push_back(state_); }

void DrawingContext::restoreState() {
    // A restore without a matching save changes nothing.
    if (saved_.empty()) return;
    state_ = saved_.back();
    saved_.pop_back();
}

// Written as width > 0 so that NaN ends up as 0 together with negative widths; paint() draws no
// stroke at width 0.
void DrawingContext::setLineWidth(double width) { state_.lineWidth = width > 0 ? width : 0; }

void DrawingContext::setStrokeColor(const Color& color) { state_.strokeColor = clampedColor(color); }

void DrawingContext::setFillColor(const Color& color) { state_.fillColor = clampedColor(color); }

void DrawingContext::translateBy(double tx, double ty) {
    // Scaling and translation do not commute, so the order of the operands matters here and in
    // scaleBy(). Points already in the path are stored in pixels and stay where they are.
    state_.transform = AffineTransform::translation(tx, ty).concatenating(state_.transform);
}

void DrawingContext::scaleBy(double sx, double sy) {
    state_.transform = AffineTransform::scale(sx, sy).concatenating(state_.transform);
}

void DrawingContext::beginPath() { path_.clear(); }

// Starts a new subpath even when the last one holds a single point; such a leftover point paints
// nothing.
void DrawingContext::moveTo(Point p) { path_.push_back({{clampedPoint(state_.transform.apply(p))}, false}); }

void DrawingContext::lineTo(Point p) {
    // Without a starting point there is nothing to draw from, so the call is ignored.
    if (path_.empty()) return;
    if (path_.back().closed) {
        // After closePath() the line goes on from the closed subpath's first point. That point is
        // already in pixels and must not be transformed again.
        const Point start = path_.back().points.front();
        path_.push_back({{start}, false});
    }
    path_.back().points.push_back(clampedPoint(state_.transform.apply(p)));
}

void DrawingContext::closePath() {
    // Only a mark: fills join the last point to the first anyway, while strokes need it to choose
    // a join over two caps, and lineTo() needs it to begin a new subpath.
    if (!path_.empty()) path_.back().closed = true;
}

void DrawingContext::addRect(const Rect& rect) {
    // The corners are transformed one by one, so under a skewing or rotating transform the path is
    // the matching parallelogram.
    moveTo({rect.minX(), rect.minY()});
    lineTo({rect.maxX(), rect.minY()});
    lineTo({rect.maxX(), rect.maxY()});
    lineTo({rect.minX(), rect.maxY()});
    closePath();
}

void DrawingContext::addLines(const std::vector<Point>& points) {
    if (points.empty()) return;
    moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) lineTo(points[i]);
}

void DrawingContext::fillPath() { drawPath(PathDrawingMode::Fill); }

void DrawingContext::strokePath() { drawPath(PathDrawingMode::Stroke); }

void DrawingContext::drawPath(PathDrawingMode mode) {
    // The path is taken out before painting, so it is empty afterwards even when nothing could be
    // painted.
    const std::vector<Subpath> path = std::exchange(path_, {});
    paint(mode, path);
}

void DrawingContext::fillRect(const Rect& rect) {
    // A path the caller is still building is set aside and put back, because drawPath() would use
    // it up.
    std::vector<Subpath> saved = std::exchange(path_, {});
    addRect(rect);
    drawPath(PathDrawingMode::Fill);
    path_ = std::move(saved);
}

void DrawingContext::strokeRect(const Rect& rect) {
    std::vector<Subpath> saved = std::exchange(path_, {});
    addRect(rect);
    drawPath(PathDrawingMode::Stroke);
    path_ = std::move(saved);
}

void DrawingContext::paint(PathDrawingMode mode, const std::vector<Subpath>& path) {
    if (mode == PathDrawingMode::Fill || mode == PathDrawingMode::FillStroke) {
        std::vector<std::vector<Point>> polygons;
        for (const Subpath& s : path) {
            // Fewer than three points enclose no area.
            if (s.points.size() > 2) polygons.push_back(s.points);
        }
        // The subpaths go into one fill together, so that an inner one turning the other way cuts
        // a hole. The fill comes before the stroke, which therefore lies on top.
        fill(polygons, state_.fillColor);
    }
    if ((mode == PathDrawingMode::Stroke || mode == PathDrawingMode::FillStroke) && state_.lineWidth > 0) {
        const auto toUser = inverse(state_.transform);
        if (!toUser) return;
        StrokeOutliner outliner(state_.transform, state_.lineWidth, state_.lineJoin, state_.lineCap,
                                state_.miterLimit);
        for (const Subpath& s : path) {
            std::vector<Point> points;
            points.reserve(s.points.size());
            // Points go back to user space so that the pen is stretched by the transform in force
            // now: with x scaled by 2 and y by 1, a line of width 4 is 8 pixels wide when vertical
            // and 4 when horizontal.
            for (const Point& p : s.points) points.push_back(toUser->apply(p));
            // Whether there was a segment is judged before repeated points are merged, so a
            // moveTo() and lineTo() to the same place still show their caps.
            outliner.addSubpath(std::move(points), s.closed, s.points.size() > 1);
        }
        fill(outliner.take(), state_.strokeColor);
    }
}

// A scanline fill under the non-zero winding rule. Each pixel row is sampled on kSamples
// sub-scanlines (one, through the pixel centres, without antialiasing); on each, the spans inside the
// polygons add their exact horizontal coverage, kept as running differences so that a long span
// costs as little as a short one.
void DrawingContext::fill(const std::vector<std::vector<Point>>& polygons, const Color& color) {
    if (color.alpha <= 0) return;
    // An edge is stored from top to bottom, y0 < y1; `winding` remembers which way it originally
    // ran.
    struct Edge {
        double x0, y0, x1, y1;
        int winding;
    };
    std::vector<Edge> edges;
    double minY = kFar, maxY = -kFar;
    for (const auto& polygon : polygons) {
        // Without one of its corners a polygon would leave its winding unbalanced.
        if (!std::all_of(polygon.begin(), polygon.end(), isFinite)) continue;
        for (std::size_t i = 0, n = polygon.size(); i < n; ++i) {
            Point p = polygon[i], q = polygon[(i + 1) % n];
            // Stroke polygons come straight from the transform and have not been clamped yet,
            // unlike path points.
            p = clampedPoint(p);
            q = clampedPoint(q);
            // A horizontal edge crosses no sub-scanline, and its zero height would be a divisor
            // further down.
            if (p.y == q.y) continue;
            const int winding = q.y > p.y ? 1 : -1;
            if (winding < 0) std::swap(p, q);
            edges.push_back({p.x, p.y, q.x, q.y, winding});
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, q.y);
        }
    }
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });

    const int width = this->width(), height = this->height();
    // Clamped to the bitmap before the cast to int, which could not hold far coordinates. A shape
    // from y = 2.3 to 5.1 covers rows 2 to 5; one wholly above or below gets an empty range.
    const int firstRow = static_cast<int>(std::clamp(std::floor(minY), 0.0, static_cast<double>(height)));
    const int endRow = static_cast<int>(std::clamp(std::ceil(maxY), 0.0, static_cast<double>(height)));
    const bool antialias = state_.antialias;
    const int samples = antialias ? kSamples : 1;
    const double weight = 1.0 / samples;

    // Index `width` takes the ends of spans that reach the right edge.
    std::vector<double> difference(static_cast<std::size_t>(width) + 1, 0.0);
    // `difference` holds steps that apply from a pixel onwards, `partial` the share of a single
    // pixel. Both must be all zero when a row starts.
    std::vector<double> partial(static_cast<std::size_t>(width) + 1, 0.0);
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> crossings;
    std::size_t nextEdge = 0;

    // Source over, in premultiplied bytes; colour never exceeds alpha.
    const bool opaque = opaque_;
    const auto composite = [&color, opaque](std::uint8_t* d, double coverage) {
        const double alpha = color.alpha * coverage, keep = 1 - alpha;
        const auto blend = [keep](double source, std::uint8_t destination) {
            return static_cast<std::uint8_t>(std::clamp(source * 255 + destination * keep + 0.5, 0.0, 255.0));
        };
        // Alpha is set rather than computed on an opaque context, so rounding cannot wear it down.
        const std::uint8_t a = opaque ? 255 : blend(alpha, d[3]);
        // Black at half coverage over a white byte gives 255 * 0.5 + 0.5 = 128. The limit to `a`
        // keeps colour from rounding above alpha.
        d[0] = std::min(blend(color.red * alpha, d[0]), a);
        d[1] = std::min(blend(color.green * alpha, d[1]), a);
        d[2] = std::min(blend(color.blue * alpha, d[2]), a);
        d[3] = a;
    };
    // Fully covered pixels, the bulk of a large fill, look their result up by destination byte. The
    // clamp to alpha holds as long as the destination's colour does not exceed its own alpha.
    std::array<std::array<std::uint8_t, 256>, 4> full;
    // One pixel with all four bytes at v gives the result for each channel at once. For opaque
    // red, whatever v is, the entries are 255, 0, 0 and 255.
    for (int v = 0; v < 256; ++v) {
        std::uint8_t pixel[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                                 static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)};
        composite(pixel, 1.0);
        for (int c = 0; c < 4; ++c) full[c][v] = pixel[c];
    }

    for (int row = firstRow; row < endRow; ++row) {
        while (nextEdge < edges.size() && edges[nextEdge].y0 < row + 1) active.push_back(&edges[nextEdge++]);
        // Together with the step above, this keeps the edges that reach into this row. Edges that
        // begin above the bitmap join at the first row, and those already over are dropped at
        // once.
        std::erase_if(active, [row](const Edge* e) { return e->y1 <= row; });
        if (active.empty()) continue;

        // Starts as an empty range. It has to grow over each slot a span writes, since only slots
        // within it are read and zeroed again.
        int touchedMin = width, touchedMax = -1;
        const auto addSpan = [&](double xa, double xb) {
            xa = std::clamp(xa, 0.0, static_cast<double>(width));
            xb = std::clamp(xb, 0.0, static_cast<double>(width));
            if (antialias) {
                if (xb <= xa) return;
                const int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
                if (ia == ib) {
                    partial[ia] += (xb - xa) * weight;
                } else {
                    // A span from 1.25 to 4.5 gives pixel 1 a share of 0.75, pixels 2 and 3 a full
                    // share through the steps at 2 and 4, and pixel 4 a share of 0.5, each times
                    // the sample's weight.
                    partial[ia] += (ia + 1 - xa) * weight;
                    difference[ia + 1] += weight;
                    difference[ib] -= weight;
                    partial[ib] += (xb - ib) * weight;
                }
                touchedMin = std::min(touchedMin, ia);
                touchedMax = std::max(touchedMax, ib);
            } else {
                // Pixels whose centres lie inside.
                const int ia = static_cast<int>(std::ceil(xa - 0.5)),
                          ib = static_cast<int>(std::ceil(xb - 0.5));
                // A span from 1.5 to 3.4 gives 1 and 3, so pixels 1 and 2 are set. A centre
                // exactly on the left end counts and one on the right end does not, so spans that
                // touch share no pixel.
                if (ib <= ia) return;
                difference[ia] += 1;
                difference[ib] -= 1;
                touchedMin = std::min(touchedMin, ia);
                touchedMax = std::max(touchedMax, ib);
            }
        };

        for (int k = 0; k < samples; ++k) {
            const double y = row + (k + 0.5) * weight;
            crossings.clear();
            for (const Edge* e : active) {
                // The lower end is excluded, so that a corner where one edge ends and the next
                // begins is counted once.
                if (e->y0 <= y && y < e->y1) {
                    const double t = (y - e->y0) / (e->y1 - e->y0);
                    crossings.emplace_back(e->x0 + t * (e->x1 - e->x0), e->winding);
                }
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            double spanStart = 0;
            for (const auto& [x, w] : crossings) {
                const int before = winding;
                winding += w;
                // A span runs from where the winding leaves zero to where it returns. Crossings at
                // 1 (+1), 3 (+1), 5 (-1) and 9 (-1) make the single span 1 to 9, so overlapping
                // polygons do not add their coverage twice.
                if (before == 0 && winding != 0) {
                    spanStart = x;
                } else if (before != 0 && winding == 0) {
                    addSpan(spanStart, x);
                }
            }
        }
        if (touchedMax < touchedMin) continue;

        std::uint8_t* line = bitmap_.data() + static_cast<std::size_t>(row) * bitmap_.bytesPerRow();
        double running = 0;
        for (int x = touchedMin; x <= touchedMax; ++x) {
            running += difference[x];
            const double coverage = std::min(running + partial[x], 1.0);
            // Zeroed for the next row, and before the checks below, so that skipped pixels and the
            // extra slot at `width` are cleared too.
            difference[x] = partial[x] = 0;
            if (x >= width || coverage <= 1e-9) continue;
            std::uint8_t* d = line + static_cast<std::size_t>(x) * 4;
            if (coverage >= 1 - 1e-9) {
                for (int c = 0; c < 4; ++c) d[c] = full[c][d[c]];
            } else {
                composite(d, coverage);
            }
        }
    }
}

bool DrawingContext::drawImage(const Image& image, const Rect& rect) {
    if (!image.hasBitmap()) return false;
    // Only two opposite corners are mapped, so the image fills the upright box between them.
    const Point p0 = state_.transform.apply({rect.minX(), rect.minY()});
    const Point p1 = state_.transform.apply({rect.maxX(), rect.maxY()});
    if (!isFinite(p0) || !isFinite(p1)) return false;
    const auto pixel = [](double v) {
        return static_cast<long long>(std::floor(std::clamp(v, -kFar, kFar) + 0.5));
    };
    // Edges are rounded to whole pixels, halves upward: 10.4 to 20.6 becomes 10 to 21, which is 11
    // columns. Rectangles that share an edge therefore meet without a gap or an overlap.
    const long long x0 = pixel(std::min(p0.x, p1.x)), x1 = pixel(std::max(p0.x, p1.x));
    const long long y0 = pixel(std::min(p0.y, p1.y)), y1 = pixel(std::max(p0.y, p1.y));
    const long long w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX ||
        !BitmapContext::isValidSize(static_cast<int>(w), static_cast<int>(h))) {
        return false;
    }
    const int width = this->width(), height = this->height();
    // Lying outside the bitmap is no failure, and the answer comes before any pixel is turned or
    // scaled.
    if (x1 <= 0 || y1 <= 0 || x0 >= width || y0 >= height) return true;
    const bool flipX = p1.x < p0.x, flipY = p1.y < p0.y;
    const int firstColumn = static_cast<int>(std::max(x0, 0LL)),
              endColumn = static_cast<int>(std::min<long long>(x1, width));
    // The image's column (or row) drawn at `index` of the w (or h) drawn ones.
    const auto imageIndex = [](long long index, long long drawn, int stored) {
        // Takes the stored pixel under the centre of the drawn one: 2 stored pixels drawn as 5
        // give the indices 0, 0, 1, 1, 1.
        return static_cast<int>(std::min<long long>((2 * index + 1) * stored / (2 * drawn), stored - 1));
    };
    // Composites one drawn (premultiplied) row over the visible part of the context's row `row`;
    // `column(x)` gives the byte offset in `source` of what lands on pixel x.
    const auto blendRow = [&](long long row, const std::uint8_t* source, const auto& column) {
        std::uint8_t* d = bitmap_.data() + static_cast<std::size_t>(row) * bitmap_.bytesPerRow();
        for (int x = firstColumn; x < endColumn; ++x) {
            const std::uint8_t* s = source + column(x);
            std::uint8_t* p = d + static_cast<std::size_t>(x) * 4;
            const std::uint32_t inverse = 255 - s[3];
            if (inverse == 0) {
                std::memcpy(p, s, 4);
                continue;
            }
            // Source over on premultiplied bytes, alpha included. Over an alpha of 255, a source
            // alpha of 100 gives 100 + 155 = 255, so an opaque context stays opaque.
            for (int c = 0; c < 4; ++c) p[c] = static_cast<std::uint8_t>(s[c] + mulDiv255(p[c], inverse));
        }
    };

    const Image upright = uprightImage(image);
    if (state_.interpolation == InterpolationQuality::None) {
        const int sw = upright.pixelWidth(), sh = upright.pixelHeight();
        std::vector<std::size_t> offsets(static_cast<std::size_t>(endColumn - firstColumn));
        for (int x = firstColumn; x < endColumn; ++x) {
            // Mirroring counts from the far edge: with x0 = 10 and x1 = 14, pixel 10 shows drawn
            // column 3.
            const long long drawn = flipX ? x1 - 1 - x : x - x0;
            offsets[x - firstColumn] = static_cast<std::size_t>(imageIndex(drawn, w, sw)) * 4;
        }
        const auto column = [&](int x) { return offsets[x - firstColumn]; };
        std::vector<std::uint8_t> premultiplied(static_cast<std::size_t>(sw) * 4);
        const int firstRow = static_cast<int>(std::max(y0, 0LL)), endRow = static_cast<int>(std::min<long long>(y1, height));
        int lastSource = -1;
        bool lastOpaque = false;
        for (int row = firstRow; row < endRow; ++row) {
            const long long drawn = flipY ? y1 - 1 - row : row - y0;
            const int sourceRow = imageIndex(drawn, h, sh);
            std::uint8_t* d = bitmap_.data() + static_cast<std::size_t>(row) * bitmap_.bytesPerRow();
            // An opaque row covers whatever was under it: the next rows that repeat it are copies.
            if (sourceRow == lastSource && lastOpaque) {
                // The row above was drawn in this same loop, as lastSource starts at -1, so
                // reading it is valid. Translucent rows cannot be copied like this, because each
                // must blend with its own background.
                std::memcpy(d + static_cast<std::size_t>(firstColumn) * 4,
                            d - bitmap_.bytesPerRow() + static_cast<std::size_t>(firstColumn) * 4,
                            static_cast<std::size_t>(endColumn - firstColumn) * 4);
                continue;
            }
            const std::uint8_t* stored = upright.data() + static_cast<std::size_t>(sourceRow) * upright.bytesPerRow();
            lastOpaque = BitmapContext::isOpaqueRow(stored, sw);
            lastSource = sourceRow;
            if (lastOpaque) {
                std::uint8_t* p = d + static_cast<std::size_t>(firstColumn) * 4;
                // With full alpha the stored bytes equal their premultiplied form, so they are
                // copied as they are.
                for (const std::size_t offset : offsets) {
                    std::memcpy(p, stored + offset, 4);
                    p += 4;
                }
                continue;
            }
            BitmapContext::premultiplyRow(stored, premultiplied.data(), sw);
            blendRow(row, premultiplied.data(), column);
        }
        return true;
    }
    // The image's rows that land on the bitmap: only those are drawn.
    const long long firstDrawn = flipY ? std::max(0LL, y1 - height) : std::max(0LL, -y0);
    // With a bitmap 100 high and the image from y = -20 to 50, rows 20 to 69 of the 70 drawn ones
    // are visible; flipped, drawn row y lands on 49 - y and rows 0 to 49 are.
    const long long endDrawn = flipY ? std::min(h, y1) : std::min(h, height - y0);
    // The full drawn size is passed along with the row range, so clipping does not alter the
    // scaling.
    return BitmapContext::drawRows(
        upright, static_cast<int>(w), static_cast<int>(h),
        [&](int y, const std::uint8_t* source) {
            blendRow(flipY ? y1 - 1 - y : y0 + y, source,
                     [&](int x) { return static_cast<std::size_t>(flipX ? x1 - 1 - x : x - x0) * 4; });
            return true;
        },
        static_cast<int>(firstDrawn), static_cast<int>(endDrawn));
}

namespace {

// Straight alpha from premultiplied, in place.
void unpremultiply(std::uint8_t* rgba, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = rgba + i * 4;
        const std::uint32_t a = p[3];
        if (a == 255) continue;
        // Fully transparent pixels have no colour to recover, and dividing by their alpha is
        // impossible.
        if (a == 0) {
            p[0] = p[1] = p[2] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (p[c] * 255u + a / 2) / a));
    }
}

}  // namespace

Image DrawingContext::makeImage() const& {
    const std::size_t count = static_cast<std::size_t>(width()) * static_cast<std::size_t>(height());
    // Works on a copy, so the context can be drawn on further.
    std::vector<std::uint8_t> rgba(bitmap_.data(), bitmap_.data() + count * 4);
    unpremultiply(rgba.data(), count);
    return Image(width(), height(), std::move(rgba), 1.0);
}

Image DrawingContext::makeImage() && {
    // The sides are read first because takePixels() sets them to 0.
    const int w = width(), h = height();
    std::vector<std::uint8_t> rgba = std::move(bitmap_).takePixels();
    // Everything drawn on an opaque context stays opaque: there is nothing to divide.
    if (!opaque_) unpremultiply(rgba.data(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    return Image(w, h, std::move(rgba), 1.0);
}

}  // namespace platform::graphics
