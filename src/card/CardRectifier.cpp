#include "card/CardRectifier.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/vision/ImageMat.h"

namespace velmora::card {

using platform::vision::ImageMat;
using platform::vision::VisionImage;

namespace {

constexpr int WORK_SIDE = 640;

double distance(cv::Point2f a, cv::Point2f b) { return std::hypot(a.x - b.x, a.y - b.y); }

cv::Point2f centreOf(const std::array<cv::Point2f, 4>& q) {
    cv::Point2f centre(0, 0);
    for (const auto& p : q) centre += p * 0.25f;
    return centre;
}

// Where the line through `p` along `u` crosses the line through `r` along `v`; none for parallel
// lines.
std::optional<cv::Point2f> crossing(cv::Point2f p, cv::Point2f u, cv::Point2f r, cv::Point2f v) {
    const double det = u.x * v.y - u.y * v.x;
    if (std::abs(det) < 1e-6) return std::nullopt;
    const cv::Point2f gap = r - p;
    const double t = (gap.x * v.y - gap.y * v.x) / det;
    return p + u * static_cast<float>(t);
}

// How card-like a convex quadrilateral is, 0 for not at all; bigger quadrilaterals score higher.
// `nearBorder`: the quadrilateral may have corners close to the frame's border (the picture's own
// steps put it there, not an outline of the frame).
double score(const CardRectifier::Quad& q, cv::Size image, bool nearBorder = false) {
    const double imageArea = double(image.width) * image.height;
    // The frame's own outline, or a shape running off it, is not a card lying in the picture.
    const float margin = (nearBorder ? 0.003f : 0.015f) * static_cast<float>(std::max(image.width, image.height));
    int onBorder = 0;
    for (const auto& p : q) {
        onBorder += p.x < margin || p.y < margin || p.x > image.width - margin || p.y > image.height - margin;
    }
    if (onBorder >= 2) return 0;
    const double top = distance(q[0], q[1]), bottom = distance(q[3], q[2]);
    const double left = distance(q[0], q[3]), right = distance(q[1], q[2]);
    const double longSide = (top + bottom) / 2, shortSide = (left + right) / 2;
    if (shortSide < 1) return 0;
    const double aspect = longSide / shortSide;
    // Perspective shortens one side; allow for it but not for shapes far from a card. A card turned
    // 30 degrees away sideways still measures 1.37; the frame's own 4:3, and an outline that
    // follows it around a pale desk, measure 1.33.
    if (aspect < 1.35 || aspect > 2.1) return 0;
    if (std::min(top, bottom) < 0.6 * std::max(top, bottom) ||
        std::min(left, right) < 0.6 * std::max(left, right)) {
        return 0;
    }
    // Seen from a hand's slant, a card's opposite sides stay close to parallel; a corner pulled to
    // a finger or cut off by one leaves a side askew.
    const auto askew = [](cv::Point2f a, cv::Point2f b, cv::Point2f c, cv::Point2f d) {
        const cv::Point2f u = b - a, v = c - d;
        const double cosine = u.dot(v) / (std::hypot(u.x, u.y) * std::hypot(v.x, v.y) + 1e-9);
        return cosine < std::cos(15 * CV_PI / 180);
    };
    if (askew(q[0], q[1], q[2], q[3]) || askew(q[0], q[3], q[2], q[1])) return 0;
    std::vector<cv::Point2f> poly(q.begin(), q.end());
    const double area = cv::contourArea(poly);
    if (area < 0.08 * imageArea) return 0;
    // A card's own proportions, give or take what a slant or a turn of the hand makes of them: a
    // shape cut short by a row of print across the card, or stretched past its edge, is off by more.
    const double off = std::log(aspect / CardRectifier::CARD_ASPECT) / 0.2;
    return area * std::exp(-off * off);
}

// The smoothed picture's colour at a pixel, three channels also for a grey picture.
cv::Vec3f colourAt(const cv::Mat& smooth, cv::Point p) {
    if (smooth.channels() == 3) return smooth.at<cv::Vec3b>(p);
    const float v = smooth.at<uchar>(p);
    return {v, v, v};
}

cv::Point2f outwardNormal(cv::Point2f a, cv::Point2f b, cv::Point2f centre) {
    const float length = std::max(1e-3f, static_cast<float>(std::hypot(b.x - a.x, b.y - a.y)));
    cv::Point2f normal((b.y - a.y) / length, -(b.x - a.x) / length);
    return normal.dot((a + b) * 0.5f - centre) < 0 ? -normal : normal;
}

// How the picture steps across the line from `a` to `b`, the same way all along it.
struct Step {
    double size = 0;            // the mean of outside less inside, per channel, summed in size
    cv::Vec3f inside{0, 0, 0};  // the mean colour a little inside
    int samples = 0;            // of the line, those inside the picture
};

// A card's edge steps one way from end to end; a line through a knitted desk's texture steps both
// ways, and they cancel. The step is taken both close to the line and further off, the smaller
// counting: a thin line printed along the edge on the card steps as strongly close to it, but the
// card's ground on both sides of it is the same. A share `trim` at either end, where a card's
// corners are rounded, is left out.
Step stepAcross(cv::Point2f a, cv::Point2f b, cv::Point2f normal, const cv::Mat& smooth, int samples = 24,
                float trim = 0.1f) {
    constexpr float NEAR = 3, FAR = 7;
    const cv::Rect frame(0, 0, smooth.cols, smooth.rows);
    cv::Vec3f near(0, 0, 0), far(0, 0, 0), inside(0, 0, 0);
    int all = 0;
    for (int i = 0; i < samples; ++i) {
        const cv::Point2f p = a + (b - a) * (trim + (1 - 2 * trim) * (i + 0.5f) / samples);
        const cv::Point farOut(p + FAR * normal), farIn(p - FAR * normal);
        if (!frame.contains(farOut) || !frame.contains(farIn)) continue;
        const cv::Vec3f in = colourAt(smooth, farIn);
        near += colourAt(smooth, cv::Point(p + NEAR * normal)) - colourAt(smooth, cv::Point(p - NEAR * normal));
        far += colourAt(smooth, farOut) - in;
        inside += in;
        ++all;
    }
    if (all < samples / 2) return {};
    const auto size = [&](const cv::Vec3f& v) {
        return (std::abs(v[0]) + std::abs(v[1]) + std::abs(v[2])) / all;
    };
    return {std::min(size(near), size(far)), inside / float(all), all};
}

// The share of a quadrilateral's outline along which the picture steps from one side to the other
// the same way for a stretch: all along a card's own outline (card inside, desk or hand outside),
// but not where a side runs across the card or across the desk, nor along a desk's knitted or
// grained texture, whose steps go both ways and cancel within a stretch.
double outlineContrast(const CardRectifier::Quad& q, const cv::Mat& smooth) {
    const cv::Point2f centre = centreOf(q);
    constexpr int STRETCHES = 8;
    int on = 0, all = 0;
    for (int side = 0; side < 4; ++side) {
        const cv::Point2f a = q[side], b = q[(side + 1) % 4];
        const cv::Point2f normal = outwardNormal(a, b, centre);
        for (int i = 0; i < STRETCHES; ++i) {
            const Step step = stepAcross(a + (b - a) * (float(i) / STRETCHES), a + (b - a) * (float(i + 1) / STRETCHES),
                                         normal, smooth, 6, 0);
            if (step.samples == 0) continue;
            ++all;
            on += step.size > 30;
        }
    }
    return all > 0 ? double(on) / all : 0;
}

// Straight lines through the edge pixels, strongest first, each as the distance from the origin
// and the angle of its normal. A pixel votes only for lines near its own direction (across the
// steepest of its colour channels' gradients): a few votes a pixel rather than one for every angle.
std::vector<cv::Vec2f> straightLines(const cv::Mat& edges, const std::vector<cv::Mat>& blurred, int least) {
    constexpr int ANGLES = 180, SPREAD = 2;
    std::vector<cv::Mat> dx(blurred.size()), dy(blurred.size());
    for (std::size_t c = 0; c < blurred.size(); ++c) {
        cv::Sobel(blurred[c], dx[c], CV_16S, 1, 0);
        cv::Sobel(blurred[c], dy[c], CV_16S, 0, 1);
    }
    std::array<float, ANGLES> cosine, sine;
    for (int a = 0; a < ANGLES; ++a) {
        cosine[a] = static_cast<float>(std::cos(a * CV_PI / ANGLES));
        sine[a] = static_cast<float>(std::sin(a * CV_PI / ANGLES));
    }
    const int reach = cvCeil(std::hypot(edges.cols, edges.rows));
    cv::Mat votes = cv::Mat::zeros(ANGLES, 2 * reach + 1, CV_32S);
    // Every other row is enough to find a line, and halves the cost.
    for (int y = 0; y < edges.rows; y += 2) {
        const uchar* edge = edges.ptr<uchar>(y);
        for (int x = 0; x < edges.cols; ++x) {
            if (!edge[x]) continue;
            int gx = 0, gy = 0, steepest = 0;
            for (std::size_t c = 0; c < blurred.size(); ++c) {
                const int u = dx[c].ptr<short>(y)[x], v = dy[c].ptr<short>(y)[x];
                if (u * u + v * v > steepest) {
                    steepest = u * u + v * v;
                    gx = u;
                    gy = v;
                }
            }
            if (steepest == 0) continue;
            const int normal = cvRound(cv::fastAtan2(float(gy), float(gx)) * ANGLES / 180.0f);
            for (int d = -SPREAD; d <= SPREAD; ++d) {
                const int a = ((normal + d) % ANGLES + ANGLES) % ANGLES;
                const int rho = cvRound(x * cosine[a] + y * sine[a]);
                ++votes.ptr<int>(a)[rho + reach];
            }
        }
    }
    std::vector<std::pair<int, cv::Vec2f>> peaks;
    for (int a = 0; a < ANGLES; ++a) {
        const int* row = votes.ptr<int>(a);
        const int* above = votes.ptr<int>((a + ANGLES - 1) % ANGLES);
        const int* below = votes.ptr<int>((a + 1) % ANGLES);
        for (int r = 1; r < votes.cols - 1; ++r) {
            const int v = row[r];
            if (v < least || v < row[r - 1] || v <= row[r + 1] || v < above[r] || v <= below[r]) continue;
            peaks.push_back({v, cv::Vec2f(float(r - reach), float(a * CV_PI / ANGLES))});
        }
    }
    std::sort(peaks.begin(), peaks.end(), [](const auto& p, const auto& q) { return p.first > q.first; });
    std::vector<cv::Vec2f> lines;
    for (const auto& p : peaks) lines.push_back(p.second);
    return lines;
}

// Quadrilaterals whose four sides lie on long straight edges of the picture, two roughly parallel
// across two roughly parallel. A card's sides stay straight where fingers cover parts of them or a
// sheet of paper touches them, so they are found even where its outline as an area runs out to
// those.
std::vector<CardRectifier::Quad> straightEdgeQuads(const cv::Mat& edges, const std::vector<cv::Mat>& blurred) {
    const int shorter = std::min(edges.cols, edges.rows);
    const auto found = straightLines(edges, blurred, std::max(10, static_cast<int>(0.05 * shorter)));
    // The strongest lines first, one per edge: a thick or slightly curved edge votes for its
    // neighbours too.
    struct Line {
        cv::Point2f point, direction;
        double angle;  // of the direction, in [0, pi)
    };
    const auto turnBetween = [](const Line& a, const Line& b) {
        const double turn = std::abs(a.angle - b.angle);
        return std::min(turn, CV_PI - turn);
    };
    // How far `b`'s point lies from the line `a`.
    const auto apart = [](const Line& a, const Line& b) {
        const cv::Point2f gap = b.point - a.point;
        return std::abs(gap.x * a.direction.y - gap.y * a.direction.x);
    };
    std::vector<Line> lines;
    constexpr std::size_t MOST_LINES = 30;
    for (const auto& l : found) {
        const float rho = l[0], theta = l[1];
        const cv::Point2f normal(std::cos(theta), std::sin(theta));
        const Line line{normal * rho, cv::Point2f(-normal.y, normal.x), std::fmod(theta + CV_PI / 2, CV_PI)};
        const bool known = std::any_of(lines.begin(), lines.end(), [&](const Line& other) {
            return turnBetween(other, line) < 4 * CV_PI / 180 && apart(other, line) < 0.03 * shorter;
        });
        if (known) continue;
        lines.push_back(line);
        if (lines.size() == MOST_LINES) break;
    }
    const auto meet = [](const Line& a, const Line& b) { return crossing(a.point, a.direction, b.point, b.direction); };
    // Pairs of opposite sides: nearly parallel, and a sizeable card's width apart.
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < int(lines.size()); ++i) {
        for (int j = i + 1; j < int(lines.size()); ++j) {
            if (turnBetween(lines[i], lines[j]) > 15 * CV_PI / 180) continue;
            if (apart(lines[i], lines[j]) > 0.2 * shorter) pairs.emplace_back(i, j);
        }
    }
    std::vector<CardRectifier::Quad> quads;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        for (std::size_t r = p + 1; r < pairs.size(); ++r) {
            const auto [a, b] = pairs[p];
            const auto [c, d] = pairs[r];
            if (turnBetween(lines[a], lines[c]) < 60 * CV_PI / 180) continue;
            const auto p0 = meet(lines[a], lines[c]), p1 = meet(lines[a], lines[d]);
            const auto p2 = meet(lines[b], lines[d]), p3 = meet(lines[b], lines[c]);
            if (!p0 || !p1 || !p2 || !p3) continue;
            quads.push_back(CardRectifier::ordered({*p0, *p1, *p2, *p3}));
        }
    }
    return quads;
}

// The least share of any side of a quadrilateral that runs along an edge of the picture (a pixel
// of `near`, the edges widened a little). A straight line found among the edges may take its votes
// from anywhere along it: a side is the card's only where the card's edge is there.
double leastSideOnEdges(const CardRectifier::Quad& q, const cv::Mat& near) {
    double least = 1;
    for (int side = 0; side < 4; ++side) {
        const cv::Point2f a = q[side], b = q[(side + 1) % 4];
        constexpr int STEPS = 40;
        int on = 0, all = 0;
        for (int i = 0; i < STEPS; ++i) {
            const cv::Point p(a + (b - a) * ((i + 0.5f) / STEPS));
            if (p.x < 0 || p.y < 0 || p.x >= near.cols || p.y >= near.rows) continue;
            ++all;
            on += near.at<uchar>(p) != 0;
        }
        least = std::min(least, all > 0 ? double(on) / all : 0.0);
    }
    return least;
}

}  // namespace

CardRectifier::Quad CardRectifier::ordered(const std::array<cv::Point2f, 4>& corners) {
    Quad q = corners;
    // Clockwise around the centre, starting from the corner nearest the top left.
    const cv::Point2f centre = centreOf(q);
    std::sort(q.begin(), q.end(), [&](cv::Point2f a, cv::Point2f b) {
        return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
    });
    // atan2 order with y downwards is clockwise on screen; start at the smallest x + y.
    const auto first = std::min_element(q.begin(), q.end(),
                                        [](cv::Point2f a, cv::Point2f b) { return a.x + a.y < b.x + b.y; });
    std::rotate(q.begin(), first, q.end());
    // A card standing on its short side: start from the top right so the long sides come out horizontal.
    if (distance(q[0], q[1]) + distance(q[3], q[2]) < distance(q[0], q[3]) + distance(q[1], q[2])) {
        std::rotate(q.begin(), q.begin() + 3, q.end());
    }
    return q;
}

namespace {

// The edges of a picture reduced to the working size.
struct Edges {
    std::vector<cv::Mat> channels;  // its colour channels, slightly blurred
    cv::Mat thin;                   // edges in any channel
    cv::Mat closed;                 // the same with small gaps closed
};

Edges edgesOf(const cv::Mat& small) {
    // Edges in every colour channel: a light card on a light desk differs more in hue than in grey.
    Edges edges;
    cv::split(small, edges.channels);
    edges.thin = cv::Mat::zeros(small.size(), CV_8U);
    for (auto& c : edges.channels) {
        cv::Mat e;
        cv::GaussianBlur(c, c, {5, 5}, 0);
        cv::Canny(c, e, 30, 90);
        edges.thin |= e;
    }
    cv::morphologyEx(edges.thin, edges.closed, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    return edges;
}

// The areas of bluish ground, the colour of an e-KTP: a card whose edge fades into a light
// background is still set apart by its colour.
void addBluishAreas(const std::vector<cv::Mat>& channels, cv::Size size,
                    std::vector<std::vector<cv::Point>>& outlines) {
    cv::Mat blueness;
    cv::subtract(channels[0], channels[2], blueness);  // blue over red; negative ones become 0
    cv::Mat ground;
    const double otsu = cv::threshold(blueness, ground, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    std::vector<double> levels = {std::max(otsu, 8.0)};
    // A strongly blue portrait ground or print sets Otsu's level above the card's own pale blue,
    // which then drops out: a lower level too.
    if (otsu > 24) levels.push_back(otsu / 3);
    for (const double level : levels) {
        cv::threshold(blueness, ground, level, 255, cv::THRESH_BINARY);
        cv::morphologyEx(ground, ground, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {15, 15}));
        cv::morphologyEx(ground, ground, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
        std::vector<std::vector<cv::Point>> areas;
        cv::findContours(ground, areas, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        outlines.insert(outlines.end(), areas.begin(), areas.end());
        // The card's fields and portrait, or a pale band of its print, can cut its bluish ground
        // in two or three: the sizeable pieces together, as one more outline.
        std::vector<cv::Point> pieces;
        for (const auto& area : areas) {
            if (cv::contourArea(area) >= 0.01 * size.width * size.height)
                pieces.insert(pieces.end(), area.begin(), area.end());
        }
        if (!pieces.empty()) {
            std::vector<cv::Point> together;
            cv::convexHull(pieces, together);
            outlines.push_back(std::move(together));
        }
    }
}

// Candidate outlines of the card: the areas of bluish ground (on a colour picture); the areas that
// edges close off from the frame's border (a card whose outline touches other edges, such as a
// sheet of paper under it, stays whole this way); the edge chains themselves (a card whose outline
// has a gap). Outlines too small and too short to be a card are left out.
std::vector<std::vector<cv::Point>> candidateOutlines(const cv::Mat& small, const Edges& edges) {
    std::vector<std::vector<cv::Point>> outlines;
    if (small.channels() == 3) addBluishAreas(edges.channels, small.size(), outlines);
    cv::Mat open(small.rows + 2, small.cols + 2, CV_8U, cv::Scalar(255));
    cv::Mat inner = open(cv::Rect(1, 1, small.cols, small.rows));
    inner.setTo(0, edges.closed);
    cv::floodFill(open, cv::Point(0, 0), cv::Scalar(0));
    std::vector<std::vector<cv::Point>> enclosed;
    cv::findContours(inner.clone(), enclosed, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    outlines.insert(outlines.end(), enclosed.begin(), enclosed.end());
    std::vector<std::vector<cv::Point>> chains;
    cv::findContours(edges.closed.clone(), chains, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    outlines.insert(outlines.end(), chains.begin(), chains.end());

    const double imageArea = double(small.cols) * small.rows;
    std::erase_if(outlines, [&](const std::vector<cv::Point>& contour) {
        return cv::contourArea(contour) < 0.05 * imageArea &&
               cv::arcLength(contour, true) < 0.5 * (small.cols + small.rows);
    });
    return outlines;
}

// The outlines with what is narrower than a finger cut off: a finger or a thumb over the card's
// edge, joined to its outline, would otherwise pull a corner of the card out to it. At a quarter
// of the size, which is precise enough to find the card's corners and costs little.
std::vector<std::vector<cv::Point>> fingersTrimmed(const std::vector<std::vector<cv::Point>>& outlines,
                                                   cv::Size size) {
    const double imageArea = double(size.width) * size.height;
    const cv::Size quarter(size.width / 4, size.height / 4);
    const int finger = static_cast<int>(0.09 / 4 * std::min(size.width, size.height)) | 1;
    const auto fingerShape = cv::getStructuringElement(cv::MORPH_ELLIPSE, {finger, finger});
    std::vector<std::vector<cv::Point>> trimmedOutlines;
    for (const auto& outline : outlines) {
        if (cv::contourArea(outline) < 0.08 * imageArea) continue;
        std::vector<cv::Point> reduced;
        for (const auto& p : outline) reduced.emplace_back(p.x / 4, p.y / 4);
        cv::Mat filled = cv::Mat::zeros(quarter, CV_8U);
        cv::fillPoly(filled, std::vector<std::vector<cv::Point>>{reduced}, cv::Scalar(255));
        cv::morphologyEx(filled, filled, cv::MORPH_OPEN, fingerShape);
        std::vector<std::vector<cv::Point>> trimmed;
        cv::findContours(filled, trimmed, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        for (auto& t : trimmed) {
            for (auto& p : t) p = p * 4 + cv::Point(2, 2);
            if (cv::contourArea(t) >= 0.08 * imageArea) trimmedOutlines.push_back(std::move(t));
        }
    }
    return trimmedOutlines;
}

// The four corners of an outline taken as a quadrilateral: its hull simplified to four corners, or
// the box around a hull that nearly fills it; none for other shapes.
std::optional<CardRectifier::Quad> quadOf(const std::vector<cv::Point>& outline) {
    std::vector<cv::Point> hull, poly;
    cv::convexHull(outline, hull);
    const double perimeter = cv::arcLength(hull, true);
    for (double eps : {0.02, 0.035, 0.05}) {
        cv::approxPolyDP(hull, poly, eps * perimeter, true);
        if (poly.size() == 4) break;
    }
    std::array<cv::Point2f, 4> corners;
    if (poly.size() == 4) {
        for (int i = 0; i < 4; ++i) corners[i] = cv::Point2f(poly[i]);
    } else {
        cv::RotatedRect box = cv::minAreaRect(hull);
        // Only a hull that nearly fills its box is taken for a rectangle.
        if (cv::contourArea(hull) < 0.9 * box.size.area()) return std::nullopt;
        box.points(corners.data());
    }
    return CardRectifier::ordered(corners);
}

// The colour of a card's ground by its edges: the median, per channel, along a band a little inside
// a quadrilateral's sides.
cv::Vec3f groundColour(const CardRectifier::Quad& q, const cv::Mat& smooth) {
    const cv::Point2f centre = centreOf(q);
    const cv::Rect frame(0, 0, smooth.cols, smooth.rows);
    std::array<std::vector<float>, 3> channels;
    for (int side = 0; side < 4; ++side) {
        const cv::Point2f a = q[side], b = q[(side + 1) % 4];
        const cv::Point2f normal = outwardNormal(a, b, centre);
        for (const float depth : {8.f, 12.f}) {
            for (int i = 0; i < 24; ++i) {
                const cv::Point p(a + (b - a) * (0.1f + 0.8f * (i + 0.5f) / 24) - depth * normal);
                if (!frame.contains(p)) continue;
                const cv::Vec3f c = colourAt(smooth, p);
                for (int k = 0; k < 3; ++k) channels[k].push_back(c[k]);
            }
        }
    }
    cv::Vec3f ground(0, 0, 0);
    for (int k = 0; k < 3; ++k) {
        auto& v = channels[k];
        if (v.empty()) continue;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        ground[k] = v[v.size() / 2];
    }
    return ground;
}

// The quadrilateral with each side moved, end by end, onto the nearby line across which the picture
// steps most with the card's ground inside. An outline taken from an area's hull cuts a card's
// rounded corners and strays a few pixels from its straight sides; snapped, its sides run along the
// card's edges. The ground inside keeps a side on the card's edge where the portrait's coloured
// ground or a scanner's white margin around the card steps more strongly.
CardRectifier::Quad snapped(const CardRectifier::Quad& q, const cv::Mat& smooth) {
    const cv::Point2f centre = centreOf(q);
    constexpr int REACH = 8;
    constexpr double LIKE_GROUND = 70;
    const cv::Vec3f ground = groundColour(q, smooth);
    std::array<std::pair<cv::Point2f, cv::Point2f>, 4> sides;
    for (int side = 0; side < 4; ++side) {
        const cv::Point2f a = q[side], b = q[(side + 1) % 4];
        const cv::Point2f normal = outwardNormal(a, b, centre);
        sides[side] = {a, b};
        double best = 0;
        for (int da = -REACH; da <= REACH; ++da) {
            for (int db = -REACH; db <= REACH; ++db) {
                const cv::Point2f a2 = a + normal * float(da), b2 = b + normal * float(db);
                const Step step = stepAcross(a2, b2, normal, smooth);
                if (step.size <= best || cv::norm(step.inside - ground, cv::NORM_L1) > LIKE_GROUND) continue;
                best = step.size;
                sides[side] = {a2, b2};
            }
        }
    }
    CardRectifier::Quad corners;
    for (int i = 0; i < 4; ++i) {
        // Corner i joins the side before it to the side from it.
        const auto [p, p2] = sides[(i + 3) % 4];
        const auto [r, r2] = sides[i];
        const auto corner = crossing(p, p2 - p, r, r2 - r);
        if (!corner) return q;
        corners[i] = *corner;
    }
    return corners;
}

// The best scored of the quadrilaterals considered on a picture.
class BestQuad {
public:
    explicit BestQuad(const cv::Mat& small) : size_(small.size()) { cv::GaussianBlur(small, smooth_, {5, 5}, 0); }

    void consider(const CardRectifier::Quad& q, double weight) { rate(q, weight, false); }

    // The best, once the few best have had their sides snapped to the card's edges: one whose sides
    // strayed from the edges may win once they are on them. The same outline found by two roads is
    // snapped once.
    std::optional<CardRectifier::Quad> best() {
        const auto leaders = leaders_;
        for (auto c = leaders.begin(); c != leaders.end(); ++c) {
            const bool seen = std::any_of(leaders.begin(), c, [&](const Candidate& earlier) {
                return earlier.weight == c->weight && earlier.quad == c->quad;
            });
            // A card nearly filling the picture, snapped to its edges, comes close to the border.
            if (!seen) rate(snapped(c->quad, smooth_), c->weight, true);
        }
        if (leaders_.empty()) return std::nullopt;
        return leaders_.front().quad;
    }

private:
    struct Candidate {
        double score, weight;
        CardRectifier::Quad quad;
    };
    static constexpr std::size_t LEADERS = 6;

    double least() const { return leaders_.size() < LEADERS ? 0 : leaders_.back().score; }
    void rate(const CardRectifier::Quad& q, double weight, bool nearBorder) {
        const double s = score(q, size_, nearBorder) * weight;
        // A finger or a thumb over the card's edge joins its outline to the card's and makes a
        // larger shape of card-like proportions, whose sides run across the desk and the card
        // where the picture is the same on both sides of it.
        if (s <= least()) return;
        const double along = outlineContrast(q, smooth_);
        keep({s * along * along, weight, q});
    }
    void keep(const Candidate& c) {
        if (c.score <= least()) return;
        const auto at = std::find_if(leaders_.begin(), leaders_.end(),
                                     [&](const Candidate& l) { return l.score < c.score; });
        leaders_.insert(at, c);
        if (leaders_.size() > LEADERS) leaders_.pop_back();
    }

    cv::Size size_;
    cv::Mat smooth_;
    std::vector<Candidate> leaders_;  // best first
};

}  // namespace

std::optional<CardRectifier::Quad> CardRectifier::findCard(const cv::Mat& picture) {
    if (picture.empty()) return std::nullopt;
    const double scale = std::min(1.0, double(WORK_SIDE) / std::max(picture.cols, picture.rows));
    cv::Mat small;
    cv::resize(picture, small, {}, scale, scale, cv::INTER_AREA);
    const Edges edges = edgesOf(small);
    const auto outlines = candidateOutlines(small, edges);
    const auto trimmed = fingersTrimmed(outlines, small.size());

    BestQuad choice(small);
    for (const auto& outline : outlines) {
        if (const auto q = quadOf(outline)) choice.consider(*q, 1.0);
    }
    // A trimmed outline's corners are rounded off and coarse: it is taken only where the untrimmed
    // ones run out to a finger.
    for (const auto& outline : trimmed) {
        if (const auto q = quadOf(outline)) choice.consider(*q, 0.8);
    }
    cv::Mat nearEdges;
    cv::dilate(edges.thin, nearEdges, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    for (const Quad& q : straightEdgeQuads(edges.thin, edges.channels)) {
        // Fingers may cover up to half a side.
        const double onEdges = leastSideOnEdges(q, nearEdges);
        if (onEdges >= 0.5) choice.consider(q, std::min(1.0, onEdges / 0.75));
    }
    auto best = choice.best();
    if (!best) return std::nullopt;
    for (auto& p : *best) p *= static_cast<float>(1 / scale);
    return best;
}

std::optional<CardRectifier::Quad> CardRectifier::findCard(const VisionImage& photo) {
    if (!photo.image.hasBitmap()) return std::nullopt;
    using Answer = std::shared_future<std::optional<Quad>>;
    struct Entry {
        std::weak_ptr<const void> bitmap;  // never keeps a photo alive
        platform::graphics::ImageOrientation orientation;
        Answer answer;
    };
    // The photos asked about lately; an entry goes once its photo is gone, or when more than a few
    // are judged at once. Never destroyed: a recognizer's worker may still ask during the process's
    // exit-time teardown, as its own engine outlives the statics for the same reason.
    static auto& mutex = *new std::mutex;
    static auto& recent = *new std::vector<Entry>;
    constexpr std::size_t MOST = 4;

    const auto bitmap = photo.image.bitmapHandle();
    std::promise<std::optional<Quad>> promise;
    std::optional<Answer> asked;
    {
        std::lock_guard lock(mutex);
        std::erase_if(recent, [](const Entry& e) { return e.bitmap.expired(); });
        for (const auto& e : recent) {
            if (e.orientation == photo.orientation && !e.bitmap.owner_before(bitmap) &&
                !bitmap.owner_before(e.bitmap))
                asked = e.answer;
        }
        if (!asked) {
            if (recent.size() >= MOST) recent.erase(recent.begin());
            recent.push_back({bitmap, photo.orientation, promise.get_future().share()});
        }
    }
    if (asked) return asked->get();
    try {
        const int side = std::max(photo.image.pixelWidth(), photo.image.pixelHeight());
        const double factor = std::min(1.0, double(WORK_SIDE) / side);
        auto quad = findCard(ImageMat::uprightBgr(photo, factor));
        if (quad) {
            for (auto& p : *quad) p *= static_cast<float>(1 / factor);
        }
        promise.set_value(quad);
        return quad;
    } catch (...) {
        promise.set_exception(std::current_exception());
        throw;
    }
}

cv::Mat CardRectifier::toCard(const Quad& corners, int width) {
    const float height = static_cast<float>(std::lround(width / CARD_ASPECT));
    const std::array<cv::Point2f, 4> target = {cv::Point2f(0, 0), cv::Point2f(float(width), 0),
                                               cv::Point2f(float(width), height), cv::Point2f(0, height)};
    return cv::getPerspectiveTransform(corners.data(), target.data());
}

cv::Mat CardRectifier::rectify(const cv::Mat& picture, const Quad& corners, int width) {
    const int height = static_cast<int>(std::lround(width / CARD_ASPECT));
    cv::Mat card;
    cv::warpPerspective(picture, card, toCard(corners, width), {width, height}, cv::INTER_CUBIC,
                        cv::BORDER_REPLICATE);
    return card;
}

}  // namespace velmora::card
