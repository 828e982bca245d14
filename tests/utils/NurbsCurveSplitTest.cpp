/*
 * Tests cutting NURBS curves at given parameters, at knots that allow a corner and at the sides of
 * a box, and mapping space curves to the coordinates of a plane. The split functions fill a list
 * passed by the caller, and the tests hand in lists that already hold curves to see what becomes
 * of them. Pieces keep the parameters of the source curve, so they are checked by their domains
 * and by their deviation from it. Images are checked by placing them back into the plane.
 */
#include "SplitConnectTruth.h"

#include "qel/curves/CompositeCurve.h"
#include "qel/curves/Ellipse3d.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/utils/NurbsCurveUtils.h"
#include "support/TestCurves.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace split_connect_test;
namespace NCU = QEL_NurbsCurveUtils;

namespace {

// Besides being cut at parameters, this curve serves the links test as the one without a corner,
// so its inner knots must stay simple.
QEL_NurbsCurve3d_ptr cubic()
{
    return clamped3(3, {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 1, 2}, {4, 0, 1}, {5, 2, 0}});
}

// A plane through (1, 2, 3) with orthonormal, tilted axes.
QEL_Plane tiltedPlane()
{
    // The tilt gives the plane coordinates values of their own: an image that merely dropped z
    // would not pass.
    const double c = std::cos(0.4), s = std::sin(0.4);
    return QEL_Plane(QEL_3dPoint(1, 2, 3), QEL_3dVector(c, 0, s), QEL_3dVector(0, 1, 0));
}

} // namespace

TEST(SplitCurves, ThreePiecesAtTwoParametersEvaluateAsTheCurve)
{
    QEL_NurbsCurve3d_ptr c = cubic();
    ListOfQEL_NurbsCurve3d_ptr pieces;
    pieces.Append(c); // replaced, not appended to
    ASSERT_TRUE(NCU::splitAtParameters(pieces, c, doubles({0.3, 0.6})));
    ASSERT_EQ(pieces.size(), 3u);
    // Two cuts give three pieces with the domains [0, 0.3], [0.3, 0.6] and [0.6, 1].
    const double ends[4] = {0.0, 0.3, 0.6, 1.0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(pieces[i]->getDomain()[0], ends[i], 1e-15);
        EXPECT_NEAR(pieces[i]->getDomain()[1], ends[i + 1], 1e-15);
        EXPECT_LT(deviation(pieces[i], c), 1e-13);
        // Each piece is an object of its own, so changing it cannot alter the source.
        EXPECT_NE(pieces[i].DataPtr(), c.DataPtr());
    }
}

TEST(SplitCurves, AFailedSplitKeepsOnlyThePiecesMade)
{
    QEL_NurbsCurve3d_ptr c = cubic();
    ListOfQEL_NurbsCurve3d_ptr pieces;
    // 0.5 cuts the curve, 1.5 lies outside its domain [0, 1] and ends the work. The pieces [0,
    // 0.5] and [0.5, 1] remain; going on to 0.8 would have made a third.
    EXPECT_FALSE(NCU::splitAtParameters(pieces, c, doubles({0.5, 1.5, 0.8})));
    ASSERT_EQ(pieces.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(pieces[i].IsValid());
        EXPECT_LT(deviation(pieces[i], c), 1e-13);
    }
    EXPECT_NEAR(pieces[1]->getDomain()[1], 1.0, 1e-15);

    // With the very first parameter unusable nothing is cut, and the whole curve remains as the
    // one piece in place of the earlier two.
    EXPECT_FALSE(NCU::splitAtParameters(pieces, c, doubles({std::nan("")})));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_LT(deviation(pieces[0], c), 1e-15);
}

TEST(SplitCurves, NoParametersGiveOneCopyAndInvalidCurvesNothing)
{
    QEL_NurbsCurve2d_ptr c = clamped2(2, {{0, 0}, {1, 1}, {2, 0}});
    ListOfQEL_NurbsCurve2d_ptr pieces;
    // No parameters is a success, unlike a bad one, and gives a copy rather than the curve itself.
    ASSERT_TRUE(NCU::splitAtParameters(pieces, c, QEL_ListOfDouble()));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NE(pieces[0].DataPtr(), c.DataPtr());
    EXPECT_LT(deviation(pieces[0], c), 1e-15);

    QEL_NurbsCurve2d_ptr invalid;
    invalid.Create(new QEL_NurbsCurve2d());
    EXPECT_FALSE(NCU::splitAtParameters(pieces, invalid, doubles({0.5})));
    EXPECT_FALSE(NCU::splitAtLinks(pieces, QEL_NurbsCurve2d_ptr(), true, true));
    // The count is still that of the earlier call: input refused at the outset does not empty the
    // list.
    EXPECT_EQ(pieces.size(), 1u);
}

TEST(SplitCurves, LinksCutWhereTheKnotsAllowACorner)
{
    // Degree 2 with the inner knot 0.5 doubled: a corner at the middle control point.
    QEL_ListOfDouble k = doubles({0, 0, 0.5, 0.5, 1, 1});
    // Five control points of degree 2 take 2 + 5 - 1 = 6 knots in this form, without extra end
    // knots. An inner knot repeated as often as the degree leaves just the position continuous.
    const QEL_KnotVector knots(2, k);
    QEL_NurbsCurve3d_ptr c = curve3(knots, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}});
    ASSERT_TRUE(c->isValid());
    ListOfQEL_NurbsCurve3d_ptr pieces;
    ASSERT_TRUE(NCU::splitAtLinks(pieces, c, true, false));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0]->getDomain()[1], 0.5, 1e-15);
    EXPECT_LT(deviation(pieces[0], c) + deviation(pieces[1], c), 1e-13);

    // Simple knots keep a cubic smooth, so there is nowhere to cut and the list is replaced by a
    // single piece.
    ASSERT_TRUE(NCU::splitAtLinks(pieces, cubic(), true, false));
    EXPECT_EQ(pieces.size(), 1u);
}

TEST(ImageCurves, NurbsImageIsThePlaneCoordinatesOfTheCurve)
{
    const QEL_Plane plane = tiltedPlane();
    // A rational curve in the plane: its image, placed back into the plane, is the curve.
    std::vector<QEL_3dPoint> p;
    // Plane coordinates of the control points. Building the space points from them guarantees that
    // the curve lies in the plane, so placing the image back must reproduce it.
    const double uv[4][2] = {{0, 0}, {1, 2}, {3, -1}, {4, 1}};
    for (auto const& x : uv)
        p.push_back(plane.getPointAt(x[0], x[1]));
    QEL_NurbsCurve3d_ptr c = curve3(uniform(2, 4), p, {1.0, 2.0, 0.5, 1.0});
    const QEL_NurbsCurve2d_ptr image = NCU::getImageCurve(c, plane);
    ASSERT_TRUE(image.IsValid());
    EXPECT_TRUE(image->isRational());
    // Mapping to plane coordinates is affine, so the control points are mapped one by one and the
    // weights stay as they are.
    EXPECT_EQ(image->getControlWeight(1), 2.0);
    for (double t : {0.0, 0.2, 0.5, 0.77, 1.0}) {
        const QEL_2dPoint q = image->getPointAt(t, QEL_LIMIT_FROM_BELOW);
        EXPECT_LT(plane.getPointAt(q[0], q[1]).Dist(c->getPointAt(t, QEL_LIMIT_FROM_BELOW)), 1e-13) << t;
    }
    EXPECT_TRUE(NCU::getImageCurve(QEL_NurbsCurve3d_ptr(), plane).IsNull());
}

TEST(ImageCurves, PolylinesAndCompositesKeepTheirParameters)
{
    const QEL_Plane plane = tiltedPlane();
    QEL_PolylineCurve3d_ptr line;
    // Unevenly spaced parameters, so an image that numbered its points afresh would be noticed.
    line.Create(new QEL_PolylineCurve3d(points3({plane.getPointAt(0, 0), plane.getPointAt(1, 1), plane.getPointAt(3, 0)}),
                                        doubles({1.0, 2.0, 4.0})));
    const QEL_PolylineCurve2d_ptr image = NCU::getImageCurve(line, plane);
    ASSERT_TRUE(image.IsValid());
    QEL_ListOfDouble params;
    ASSERT_TRUE(image->getParameterList(params));
    EXPECT_EQ(params.Vector(), std::vector<double>({1.0, 2.0, 4.0}));
    // 3 is halfway between the parameters 2 and 4, hence the midpoint of (1, 1) and (3, 0).
    EXPECT_LT(image->getPointAt(3.0, QEL_LIMIT_FROM_BELOW).Dist(QEL_2dPoint(2, 0.5)), 1e-13);

    // The tail starts at plane point (3, 0) and parameter 4, where the polyline ends.
    QEL_NurbsCurve3d_ptr tail = curve3(uniform(2, 3, 4.0, 5.0), {plane.getPointAt(3, 0), plane.getPointAt(4, 2), plane.getPointAt(5, 0)});
    QEL_CompositeCurve3d_ptr chain;
    chain.Create(new QEL_CompositeCurve3d(QEL_Curve3d_ptr(line)));
    ASSERT_TRUE(chain->append(QEL_Curve3d_ptr(tail), false, false, 1e-6));
    const QEL_Curve2d_ptr chainImage = NCU::getImageCurve(QEL_Curve3d_ptr(chain), plane);
    ASSERT_TRUE(chainImage.IsAKindOf("QEL_CompositeCurve2d"));
    // The samples fall in the polyline, on the joint at 4 and in the tail, so both segments and
    // their order are covered.
    for (double t : {1.0, 2.5, 4.0, 4.6, 5.0}) {
        const QEL_2dPoint q = chainImage->getPointAt(t, QEL_LIMIT_FROM_BELOW);
        EXPECT_LT(plane.getPointAt(q[0], q[1]).Dist(chain->getPointAt(t, QEL_LIMIT_FROM_BELOW)), 1e-13) << t;
    }

    // A segment of another kind makes the whole image empty, as does that kind alone.
    QEL_Ellipse3d_ptr ellipse;
    ellipse.Create(new QEL_Ellipse3d());
    EXPECT_TRUE(NCU::getImageCurve(QEL_Curve3d_ptr(ellipse), plane).IsNull());
    QEL_Curve3d_ptr other;
    other.Create(new QEL_TestCurve3d());
    QEL_CompositeCurve3d_ptr mixed;
    mixed.Create(new QEL_CompositeCurve3d(other));
    // Makes sure that the chain really holds the segment; otherwise a null image could come from
    // an empty chain.
    ASSERT_EQ(mixed->getSegmentCount(), 1u);
    EXPECT_TRUE(NCU::getImageCurve(QEL_Curve3d_ptr(mixed), plane).IsNull());
    EXPECT_TRUE(NCU::getImageCurve(QEL_Curve3d_ptr(), plane).IsNull());
}

TEST(SplitAtBoundary, InsideTouchingAndDisjointBoxes)
{
    const QEL_BoundingBox2d box(QEL_2dPoint(0, 0), QEL_2dPoint(2, 2));
    ListOfQEL_NurbsCurve2d_ptr pieces;
    struct Case {
        const char* name;
        std::vector<QEL_2dPoint> points;
        bool whole;
    };
    // The boundary counts as inside for a curve that stays in the box. A curve that merely touches
    // the box gives nothing, and neither does the one along the bottom side, although its stretch
    // from (0, 0) to (2, 0) lies on the box.
    const Case cases[] = {
        {"inside, boundary included", {{0, 0}, {1, 2}, {2, 1}}, true},
        {"straight inside", {{0.5, 1}, {1.5, 1}}, true},
        {"touching in a side", {{0, 2}, {1, 3}, {2, 2}}, false},
        {"touching in a corner", {{2, 2}, {3, 4}, {4, 3}}, false},
        {"along a side", {{-1, 0}, {3, 0}}, false},
        {"disjoint", {{5, 5}, {6, 7}, {7, 5}}, false},
    };
    for (Case const& c : cases) {
        // One degree less than the number of points makes each curve a single span: two points a
        // line, three a parabola.
        QEL_NurbsCurve2d_ptr curve = clamped2(c.points.size() - 1, c.points);
        // The list is given an entry before each call, so that the call has to remove it when no
        // piece results.
        pieces.Append(curve);
        NCU::splitAtBoundary(curve, box, pieces);
        ASSERT_EQ(pieces.size(), c.whole ? 1u : 0u) << c.name;
        if (c.whole) {
            // A curve wholly inside is handed back as the same object, whereas splitAtParameters
            // makes copies.
            EXPECT_EQ(pieces[0].DataPtr(), curve.DataPtr()) << c.name;
        }
    }
    NCU::splitAtBoundary(QEL_NurbsCurve2d_ptr(), box, pieces);
    EXPECT_EQ(pieces.size(), 0u);
}

TEST(SplitAtBoundary, CrossingCurvesArePiecedAtTheSides)
{
    const QEL_BoundingBox2d box(QEL_2dPoint(0, 0), QEL_2dPoint(2, 2));
    ListOfQEL_NurbsCurve2d_ptr pieces;
    // Compares the end points of a piece with the expected crossings, approaching each end from
    // within the piece.
    auto expectEnds = [&](QEL_NurbsCurve2d_ptr const& piece, QEL_2dPoint const& from, QEL_2dPoint const& to) {
        const QEL_Interval d = piece->getDomain();
        EXPECT_LT(piece->getPointAt(d[0], QEL_LIMIT_FROM_ABOVE).Dist(from), 1e-5);
        EXPECT_LT(piece->getPointAt(d[1], QEL_LIMIT_FROM_BELOW).Dist(to), 1e-5);
    };

    // Straight through the left and right sides.
    NCU::splitAtBoundary(clamped2(1, {{-1, 1}, {3, 1}}), box, pieces);
    ASSERT_EQ(pieces.size(), 1u);
    expectEnds(pieces[0], QEL_2dPoint(0, 1), QEL_2dPoint(2, 1));
    // x = -1 + 4t reaches the left side x = 0 at t = 0.25.
    EXPECT_NEAR(pieces[0]->getDomain()[0], 0.25, 1e-6);

    // y = 3 - 13t + 13t^2 enters through the top, leaves through the bottom and comes back: the
    // roots of 13t^2 - 13t + 1 (top) and 13t^2 - 13t + 3 (bottom) bound the two pieces.
    NCU::splitAtBoundary(clamped2(2, {{0.5, 3}, {1, -3.5}, {1.5, 3}}), box, pieces);
    ASSERT_EQ(pieces.size(), 2u);
    // About 0.084 and 0.361. The parabola is symmetric about t = 0.5, so the other two crossings
    // are 1 - bottom and 1 - top; between the pieces y sinks to -0.25.
    const double top = (13 - std::sqrt(117.0)) / 26, bottom = (13 - std::sqrt(13.0)) / 26;
    EXPECT_NEAR(pieces[0]->getDomain()[0], top, 1e-6);
    EXPECT_NEAR(pieces[0]->getDomain()[1], bottom, 1e-6);
    EXPECT_NEAR(pieces[1]->getDomain()[0], 1 - bottom, 1e-6);
    EXPECT_NEAR(pieces[1]->getDomain()[1], 1 - top, 1e-6);
    // x = 0.5 + t along this curve, which gives the x coordinates of the crossings.
    expectEnds(pieces[0], QEL_2dPoint(0.5 + top, 2), QEL_2dPoint(0.5 + bottom, 0));

    // A closed circle about (2, 1) starting inside the box: its inside half runs through the seam
    // and comes out whole, from (2, 1.5) to (2, 0.5).
    QEL_NurbsCurve2d_ptr circle;
    circle.Create(new QEL_NurbsCurve2d());
    // Running from angle pi to 3 pi, the circle starts and ends at (1.5, 1), inside the box. It
    // leaves at (2, 0.5) and returns at (2, 1.5), so cutting alone would give two inside parts.
    ASSERT_TRUE(circle->createArc(QEL_2dPoint(2, 1), 0.5, 3.141592653589793, 3 * 3.141592653589793, false, 1e-9));
    NCU::splitAtBoundary(circle, box, pieces);
    // One piece shows that the parts before and after the seam were joined.
    ASSERT_EQ(pieces.size(), 1u);
    expectEnds(pieces[0], QEL_2dPoint(2, 1.5), QEL_2dPoint(2, 0.5));
}
