#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::graphics {

enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };
enum class PathDrawingMode { Fill, Stroke, FillStroke };
// How a scaled image's pixels are sampled: averaged and interpolated by default; with None each
// pixel takes the image's pixel nearest to its centre, so that an image enlarged by a whole factor
// shows its pixels repeated.
enum class InterpolationQuality { Default, None };

// A vector drawing context over an 8-bit RGBA bitmap, as the mobile platform's image contexts draw:
// origin at the top left, y growing downwards, one unit a pixel until the transform says otherwise.
//
// An opaque context starts black and stays opaque (what is drawn is composited over black); any
// other context starts transparent. Paths are filled with the non-zero winding rule; strokes are the
// fill of the stroked outline (segments, joins and caps), so overlapping parts of one stroke are
// painted once. Antialiasing (on unless switched off) computes each pixel's covered area; without
// it a pixel is painted when its centre is inside. Everything is composited source over.
//
// The transform offers translation and scaling only (either may flip an axis), so that images stay
// on the pixel grid. Points given to the path are mapped by the transform in force when they are
// added; the line width is taken in the units of the transform in force when the path is stroked.
class DrawingContext {
public:
    // A context of this pixel size, or nothing when a side is not positive or the bitmap is too large
    // (BitmapContext::maxByteCount) or cannot be allocated.
    static std::optional<DrawingContext> create(int pixelWidth, int pixelHeight, bool opaque);

    int width() const { return bitmap_.width(); }
    int height() const { return bitmap_.height(); }
    bool isOpaque() const { return opaque_; }
    // The pixels, premultiplied, rows from the top, in the byte order red, green, blue, alpha.
    const std::uint8_t* data() const { return bitmap_.data(); }

    // The graphics state: line width, join, cap and miter limit, stroke and fill colours,
    // antialiasing and the transform. Restoring without a saved state does nothing.
    void saveState();
    void restoreState();

    // A negative width counts as 0, and a width of 0 strokes nothing.
    void setLineWidth(double width);
    void setLineJoin(LineJoin join) { state_.lineJoin = join; }
    void setLineCap(LineCap cap) { state_.lineCap = cap; }
    // A miter join longer than this many line widths is drawn beveled.
    void setMiterLimit(double limit) { state_.miterLimit = limit; }
    // Components are clamped to 0..1.
    void setStrokeColor(const Color& color);
    void setFillColor(const Color& color);
    void setShouldAntialias(bool antialias) { state_.antialias = antialias; }
    void setInterpolationQuality(InterpolationQuality quality) { state_.interpolation = quality; }
    void translateBy(double tx, double ty);
    void scaleBy(double sx, double sy);

    double lineWidth() const { return state_.lineWidth; }
    LineJoin lineJoin() const { return state_.lineJoin; }
    LineCap lineCap() const { return state_.lineCap; }
    double miterLimit() const { return state_.miterLimit; }
    const Color& strokeColor() const { return state_.strokeColor; }
    const Color& fillColor() const { return state_.fillColor; }
    bool shouldAntialias() const { return state_.antialias; }
    InterpolationQuality interpolationQuality() const { return state_.interpolation; }
    // The map from user space to pixels.
    const AffineTransform& transform() const { return state_.transform; }

    // The current path. A line without a current point is ignored; a line after a closed subpath
    // starts a new subpath at that subpath's first point.
    void beginPath();
    void moveTo(Point p);
    void lineTo(Point p);
    void closePath();
    // A closed subpath through the rectangle's four corners.
    void addRect(const Rect& rect);
    // An open subpath through the points: a move to the first, lines to the rest.
    void addLines(const std::vector<Point>& points);
    bool isPathEmpty() const { return path_.empty(); }

    // Painting the current path empties it.
    void fillPath();
    void strokePath();
    void drawPath(PathDrawingMode mode);
    // Paint one rectangle without touching the current path.
    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);

    // Draws the image upright (its orientation applied) scaled to fill `rect`, whose mapped edges are
    // rounded to whole pixels. False, with nothing drawn, when the image has no bitmap or the mapped
    // rectangle is empty or larger than any bitmap may be.
    bool drawImage(const Image& image, const Rect& rect);

    // The content as an image of the context's pixel size at scale 1, straight alpha. Made from a
    // context that is no longer needed (std::move(context).makeImage()), the image takes over its
    // pixels instead of copying them, and the context is left empty.
    Image makeImage() const&;
    Image makeImage() &&;

private:
    struct State {
        double lineWidth = 1.0;
        LineJoin lineJoin = LineJoin::Miter;
        LineCap lineCap = LineCap::Butt;
        double miterLimit = 10.0;
        Color strokeColor = Color::black();
        Color fillColor = Color::black();
        bool antialias = true;
        InterpolationQuality interpolation = InterpolationQuality::Default;
        AffineTransform transform;
    };
    // In pixels: points are mapped when they are added.
    struct Subpath {
        std::vector<Point> points;
        bool closed = false;
    };

    DrawingContext(BitmapContext bitmap, bool opaque) : bitmap_(std::move(bitmap)), opaque_(opaque) {}

    void paint(PathDrawingMode mode, const std::vector<Subpath>& path);
    void fill(const std::vector<std::vector<Point>>& polygons, const Color& color);

    BitmapContext bitmap_;
    bool opaque_ = false;
    State state_;
    std::vector<State> saved_;
    std::vector<Subpath> path_;
};

}  // namespace platform::graphics
