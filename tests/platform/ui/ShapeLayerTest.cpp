/*
 * Checks the geometry of paths and the state of the shape layers that draw them. The path tests
 * need no sandbox: they build arcs, rectangles, ovals and lines and compare end points and bounds
 * with values worked out by hand. The layer test does need one, because it advances the clock to
 * see an animation expire. Angles are in radians with y growing downwards, so a clockwise sweep
 * goes from three o'clock to six.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "UiTestSupport.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/ShapeLayer.h"

namespace {

using namespace platform::ui;
using platform::graphics::Point;
using platform::graphics::Rect;

constexpr double PI = std::numbers::pi;

// Compares field by field with a tolerance, since curve bounds come out of floating-point
// arithmetic and won't match exactly.
void expectRectNear(const Rect& actual, const Rect& expected, double tolerance) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

TEST(BezierPathTest, ArcsSweepAsThePlatformDrawsThem) {
    // One row per sweep of a circle with centre (100, 100) and radius 50. The last two rows show
    // that direction decides the extent: the quarter turn one way becomes three quarters the other
    // way.
    struct Case {
        double start, end;
        bool clockwise;
        Point endPoint;
        Rect bounds;
    };
    const Case cases[] = {
        // A ring from twelve o'clock all the way round, clockwise on screen.
        {-PI / 2, 3 * PI / 2, true, {100, 50}, {50, 50, 100, 100}},
        // Clockwise from three to six o'clock: the lower right quarter.
        {0, PI / 2, true, {100, 150}, {100, 100, 50, 50}},
        // The same angles anticlockwise: the other three quarters.
        {0, PI / 2, false, {100, 150}, {50, 50, 100, 100}},
        // An end before the start, clockwise: goes round to it.
        {PI / 2, 0, true, {150, 100}, {50, 50, 100, 100}},
    };
    for (const auto& c : cases) {
        auto path = BezierPath::arc({100, 100}, 50, c.start, c.end, c.clockwise);
        ASSERT_TRUE(path.currentPoint());
        // For an end angle of PI / 2 the point is (100 + 50 * cos, 100 + 50 * sin) = (100, 150),
        // below the centre, whichever way the arc went.
        EXPECT_NEAR(path.currentPoint()->x, c.endPoint.x, 1e-9);
        EXPECT_NEAR(path.currentPoint()->y, c.endPoint.y, 1e-9);
        expectRectNear(path.bounds(), c.bounds, 0.1);
    }
}

TEST(BezierPathTest, RectsLinesAndTransforms) {
    auto path = BezierPath::rect({10, 20, 30, 40});
    EXPECT_EQ(path.elements().size(), 5u);
    EXPECT_EQ(path.bounds(), (Rect{10, 20, 30, 40}));
    path.apply(platform::graphics::AffineTransform::translation(5, 5));
    // The path is changed in place: the origin (10, 20) moves by (5, 5) to (15, 25), and the size
    // stays.
    EXPECT_EQ(path.bounds(), (Rect{15, 25, 30, 40}));

    BezierPath lines;
    lines.addLineTo({1, 1});  // without a current point a line starts the path
    lines.addLineTo({4, 5});
    EXPECT_EQ(lines.elements().front().kind, BezierPath::Kind::MoveTo);
    // From (1, 1) to (4, 5) is 3 wide and 4 high; (0, 0) isn't counted in.
    EXPECT_EQ(lines.bounds(), (Rect{1, 1, 3, 4}));

    expectRectNear(BezierPath::ovalIn({0, 0, 20, 10}).bounds(), {0, 0, 20, 10}, 0.01);
    // A radius of 35 is half the side of 70, so the corners meet and the shape is a circle.
    expectRectNear(BezierPath::roundedRect({0, 0, 70, 70}, 35).bounds(), {0, 0, 70, 70}, 0.05);
    EXPECT_TRUE(BezierPath().bounds().isEmpty());
}

class ShapeLayerTest : public velmora::testing::UiSandbox {};

TEST_F(ShapeLayerTest, ShapeLayersKeepTheirStrokeAndLiveInTheLayerTree) {
    auto host = std::make_shared<View>(Rect{0, 0, 257, 255});
    auto track = std::make_shared<ShapeLayer>();
    EXPECT_EQ(track->fillColor(), platform::graphics::Color::black());
    EXPECT_FALSE(track->strokeColor());
    EXPECT_EQ(track->lineCap(), LineCap::Butt);
    // The centre is the middle of the host, 257 / 2 = 128.5 and 255 / 2 = 127.5, and the sweep is
    // a full turn from twelve o'clock.
    track->setPath(BezierPath::arc({128.5, 127.5}, 100, -PI / 2, 3 * PI / 2, true));
    track->setFillColor(platform::graphics::Color::clear());
    track->setLineWidth(15);
    auto arc = std::make_shared<ShapeLayer>();
    arc->setLineCap(LineCap::Round);
    arc->setStrokeEnd(0);
    host->layer()->addSublayer(track);
    host->layer()->addSublayer(arc);
    EXPECT_EQ(host->layer()->sublayers().back(), arc);

    // The ring's update: stroke end set at once, an animation from 3 recorded under its key.
    arc->setStrokeEnd(0.5);
    BasicAnimation animation("strokeEnd");
    // The start value is given as an integer, and animationNumber reads it back as the double 3.0.
    animation.setFromValue(std::int64_t{3});
    animation.setToValue(0.5);
    animation.setDuration(1.0);
    arc->addAnimation(animation, "foregroundAnimation");
    // Adding the animation leaves the layer's own value alone; 0.5 is what was set directly, not
    // the animation's start.
    EXPECT_EQ(arc->strokeEnd(), 0.5);
    EXPECT_EQ(animationNumber(arc->animation("foregroundAnimation")->fromValue()), 3.0);
    advance(1.0);
    // After its one second the animation is removed from under its key, and looking it up gives
    // null.
    EXPECT_EQ(arc->animation("foregroundAnimation"), nullptr);
}

}  // namespace
