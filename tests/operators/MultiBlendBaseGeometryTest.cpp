/*
 * Checks how a closed loop of boundary strips becomes a base surface, trims in its parameter plane
 * and a trimmed face. The helpers build the loops in two ways: as plain space curves, for which a
 * base has to be made, and as curves tied to one common surface, which must come back as the base.
 * getBaseSurface gives the surface alone, getBaseGeometry adds one trim per strip in strip order,
 * and getBaseFace delivers a face with an outer loop. In the loops built here strip k ends where
 * strip k + 1 starts, with the last one closing on the first, so trims and strips can be compared
 * by index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/detail/MultiBlendBaseGeometry.h"
#include "qel/surfacecurves/CurveOnStrip.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "qel/topology/FaceLoop.h"
#include "qel/topology/FaceTrim.h"
#include "qel/utils/ConstructionUtils.h"
#include "support/PointLists.h"
#include "surfacecurves/SurfaceCurveFixtures.h"

using qel_detail::getBaseFace;
using qel_detail::getBaseGeometry;
using qel_detail::getBaseSurface;

namespace {

// The curve runs over [0, 1], so t = 0 is a, t = 1 is b and t = 0.5 the middle. Tests that compare
// a trim with its strip at the same t rely on this domain.
QEL_Strip_ptr segment(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(0.0, 1.0)));
    QEL_Strip_ptr s;
    s.Create(new QEL_CurveSetStrip(QEL_Curve3d_ptr(c)));
    return s;
}

// The closed polygon through the corners, one straight strip per edge.
ListOfQEL_Strip_ptr polygon(std::vector<QEL_3dPoint> const& corners)
{
    ListOfQEL_Strip_ptr strips;
    // The modulo closes the loop: with four corners, k = 3 joins corner 3 to corner 0.
    for (std::size_t k = 0; k < corners.size(); ++k)
        strips.Append(segment(corners[k], corners[(k + 1) % corners.size()]));
    return strips;
}

// The corners run counter-clockwise seen from +z. FaceLoopRunsCounterClockwise reverses this list
// to get the other orientation.
ListOfQEL_Strip_ptr unitSquare()
{
    return polygon({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(0, 1, 0)});
}

// The largest distance of the surface from the plane z = height over a grid of its domain.
double distanceFromPlane(QEL_Surface3d_ptr const& surface, double height)
{
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(surface, u, v, net, nullptr, nullptr, 15, 15, 0, 0, 0, 0);
    // An empty net starts at 1e300, so a surface that yields no sample points fails the callers'
    // upper bounds instead of passing with distance 0.
    double worst = net.rowCount() > 0 ? 0.0 : 1e300;
    for (std::size_t i = 0; i < net.rowCount(); ++i)
        for (std::size_t j = 0; j < net.columnCount(); ++j)
            worst = std::max(worst, std::fabs(net(i, j).Z() - height));
    return worst;
}

// Strips on the plane z = 0 over [-1, 2]^2 along the square [0, 1]^2 of its parameters.
ListOfQEL_Strip_ptr stripsOnPlane(QEL_Surface3d_ptr const& plane, ListOfQEL_Curve2d_ptr& curves)
{
    const std::vector<QEL_2dPoint> corners = {QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(1, 1),
                                              QEL_2dPoint(0, 1)};
    ListOfQEL_Strip_ptr strips;
    for (std::size_t k = 0; k < 4; ++k) {
        QEL_Curve2d_ptr curve(surface_curve_test::segment2(corners[k], corners[(k + 1) % 4]));
        // The caller gets the same curve handle that goes into the strip below, which lets it
        // check later that the trim returned is this curve and not a new one.
        curves.Append(curve);
        QEL_SurfaceCurve_ptr onSurface;
        onSurface.Create(new QEL_CurveOnSurface3d(curve, plane, false, false));
        QEL_Strip_ptr strip;
        strip.Create(new QEL_SurfaceCurveStrip(onSurface));
        strips.Append(strip);
    }
    return strips;
}

// The trims of strips on the surface, which the base must keep.
ListOfQEL_Curve2d_ptr sharedTrims(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr const& expected, bool complete)
{
    QEL_Surface3d_ptr surface;
    ListOfQEL_Curve2d_ptr trims;
    getBaseGeometry(strips, surface, trims, complete);
    // The surface starts out null, so equality shows that getBaseGeometry delivered the expected
    // one. EXPECT is used because ASSERT returns without a value and does not compile in a
    // function that returns a list.
    EXPECT_TRUE(surface == expected);
    EXPECT_EQ(trims.size(), strips.size());
    return trims;
}

TEST(MultiBlendBaseGeometry, SquareOfPlainCurvesGivesPlanarBase)
{
    // The square, and a small diamond whose outer iso lines come near its side corners only
    // (both neighbours of a corner hit at one v: the row keeps the plane).
    const double hx = 0.015, hy = 0.008;
    for (ListOfQEL_Strip_ptr const& strips :
         {unitSquare(), polygon({QEL_3dPoint(-hx, 0, 0), QEL_3dPoint(0, -hy, 0), QEL_3dPoint(hx, 0, 0),
                                 QEL_3dPoint(0, hy, 0)})}) {
        QEL_Surface3d_ptr surface;
        getBaseSurface(strips, surface);
        ASSERT_TRUE(surface.IsValid());
        EXPECT_LT(distanceFromPlane(surface, 0.0), 1e-9);
    }
    QEL_Surface3d_ptr surface;

    // The plane's trims are the control polygons mapped linearly: straight, through the corners.
    ListOfQEL_Curve2d_ptr trims;
    // The plain curves bring no parameter curves with them, so the last argument asks for the
    // missing trims to be made.
    getBaseGeometry(unitSquare(), surface, trims, true);
    ASSERT_EQ(trims.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_TRUE(trims[k].IsValid());
        const QEL_2dPoint a = trims[k]->getPointAtStart(), b = trims[k]->getPointAtEnd();
        const QEL_2dPoint m = trims[k]->getPointAt(0.5);
        // Comparing the point at 0.5 with the middle of the ends tests straightness and even speed
        // together: a trim from (0, 0) to (1, 0) has to pass (0.5, 0) at half its parameter.
        EXPECT_NEAR(m.Dist(a + 0.5 * (b - a)), 0.0, 1e-12);
        EXPECT_NEAR(trims[k]->getPointAtEnd().Dist(trims[(k + 1) % 4]->getPointAtStart()), 0.0, 1e-12);
    }
}

TEST(MultiBlendBaseGeometry, TiltedSquareFollowsItsPlane)
{
    // The square turned about the x axis: the base lies in its plane z = y tan(a).
    const double c = std::cos(0.4), s = std::sin(0.4);
    QEL_Surface3d_ptr surface;
    getBaseSurface(polygon({QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, c, s), QEL_3dPoint(0, c, s)}),
                   surface);
    ASSERT_TRUE(surface.IsValid());
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(surface, u, v, net, nullptr, nullptr, 9, 9, 0, 0, 0, 0);
    // With (0, s, -c) as unit normal, y s - z c is the signed distance from the tilted plane. The
    // corner (2, c, s) gives c s - s c = 0.
    for (std::size_t i = 0; i < net.rowCount(); ++i)
        for (std::size_t j = 0; j < net.columnCount(); ++j)
            EXPECT_NEAR(net(i, j).Y() * s - net(i, j).Z() * c, 0.0, 1e-9);
}

TEST(MultiBlendBaseGeometry, StripsOnOneSurfaceKeepIt)
{
    // The plane reaches beyond the square on all sides, so the strips lie inside its domain and
    // not on its border.
    const QEL_Surface3d_ptr plane(surface_curve_test::plane(-1.0, 2.0));
    ListOfQEL_Curve2d_ptr curves;
    const ListOfQEL_Strip_ptr strips = stripsOnPlane(plane, curves);
    // No completion is requested, because these strips already carry their parameter curves.
    ListOfQEL_Curve2d_ptr trims = sharedTrims(strips, plane, false);
    for (std::size_t k = 0; k < trims.size(); ++k)
        EXPECT_TRUE(trims[k] == curves[k]) << k;
    QEL_Surface3d_ptr surface;

    // Curves on the strips stand for the strips themselves.
    ListOfQEL_Strip_ptr wrapped;
    // Each strip is wrapped in a curve on it, so the common surface can only be found by looking
    // through the wrapper to the strip underneath.
    for (std::size_t k = 0; k < 4; ++k) {
        QEL_Curve1d_ptr identity;
        ASSERT_TRUE(QEL_ConstructionUtils::constructParameterMapping(QEL_Interval(0, 1), 0.5, identity));
        QEL_Strip_ptr on;
        on.Create(new QEL_CurveOnStrip(identity, strips[k]));
        wrapped.Append(on);
    }
    getBaseSurface(wrapped, surface);
    EXPECT_TRUE(surface == plane);

    QEL_Face_ptr face;
    getBaseFace(strips, 0.01, face);
    ASSERT_TRUE(face.IsValid());
    // IsValid() above asks whether the handle holds a face, isValid() asks the face about its own
    // consistency. The state is streamed so that a failure shows the reason.
    EXPECT_TRUE(face->isValid()) << face->getState();
    EXPECT_TRUE(face->getSurface() == plane);
    ASSERT_TRUE(face->getOuterLoop().IsValid());
    EXPECT_EQ(face->getOuterLoop()->getTrimCount(), 4u);
}

TEST(MultiBlendBaseGeometry, ProjectedStripsOnOneSurfaceGetTrimsOnRequest)
{
    // Curves over the plane z = 0 (u = x, v = y) carry no parameter curve of their own.
    const QEL_Surface3d_ptr plane(surface_curve_test::plane(-1.0, 2.0));
    const ListOfQEL_Strip_ptr square = unitSquare();
    ListOfQEL_Strip_ptr strips;
    for (std::size_t k = 0; k < 4; ++k) {
        QEL_SurfaceCurve_ptr over;
        over.Create(new QEL_CurveOverSurface3d(QEL_Curve3d_ptr(square[k]), plane, false, QEL_3dVector::Unset,
                                               nullptr, nullptr, QEL_UNSET, 1.0, false));
        QEL_Strip_ptr strip;
        strip.Create(new QEL_SurfaceCurveStrip(over));
        strips.Append(strip);
    }
    // Without completion the list still has one entry per strip, but the entries are null. The
    // indices therefore stay aligned with the strips.
    ListOfQEL_Curve2d_ptr trims = sharedTrims(strips, plane, false);
    for (std::size_t k = 0; k < trims.size(); ++k)
        EXPECT_TRUE(trims[k].IsNull());
    trims = sharedTrims(strips, plane, true);
    for (std::size_t k = 0; k < trims.size(); ++k) {
        ASSERT_TRUE(trims[k].IsValid()) << k;
        // The trim has to follow the strip at equal parameters, not just cover the same line: on
        // the first side t = 0.3 is the point (0.3, 0, 0), so the trim must be near (0.3, 0)
        // there.
        for (double t : {0.0, 0.3, 0.5, 1.0}) {
            const QEL_3dPoint p = square[k]->getPointAt(t);
            EXPECT_LT(trims[k]->getPointAt(t).Dist(QEL_2dPoint(p.X(), p.Y())), 1e-3) << k << " " << t;
        }
    }
}

TEST(MultiBlendBaseGeometry, FaceLoopRunsCounterClockwise)
{
    // The same square in both orientations; the face's loop turns counter-clockwise either way.
    for (bool reversed : {false, true}) {
        ListOfQEL_Strip_ptr strips = unitSquare();
        if (reversed) {
            ListOfQEL_Strip_ptr back;
            // Both the strips and their order are turned round, or the chain would no longer join
            // end to start. The first strip becomes (0, 0) to (0, 1), the next (0, 1) to (1, 1).
            // Testing k-- > 0 visits 3, 2, 1, 0 without the unsigned index wrapping inside the
            // body.
            for (std::size_t k = strips.size(); k-- > 0;) {
                strips[k]->revert();
                back.Append(strips[k]);
            }
            strips = back;
        }
        QEL_Face_ptr face;
        getBaseFace(strips, 0.01, face);
        ASSERT_TRUE(face.IsValid()) << reversed;
        EXPECT_TRUE(face->isValid()) << face->getState();
        const QEL_FaceLoop_ptr loop = face->getOuterLoop();
        ASSERT_TRUE(loop.IsValid());
        ASSERT_EQ(loop->getTrimCount(), 4u);
        // The shoelace area of the loop's trim ends in the parameter plane is positive.
        double area = 0.0;
        // The sum is twice the signed area, of which only the sign matters. The unit square gives
        // 0 + 1 + 1 + 0 = 2 counter-clockwise and -2 clockwise.
        for (std::size_t k = 0; k < 4; ++k) {
            ASSERT_TRUE(loop->getFaceTrim(k).IsValid());
            const QEL_2dPoint a = loop->getFaceTrim(k)->getPointAtStart(), b = loop->getFaceTrim(k)->getPointAtEnd();
            area += a.X() * b.Y() - b.X() * a.Y();
        }
        EXPECT_GT(area, 0.0) << reversed;
        EXPECT_LT(distanceFromPlane(face->getSurface(), 0.0), 1e-9);
    }
}

TEST(MultiBlendBaseGeometry, SaddleBaseFollowsItsBoundary)
{
    // Four straight edges of z = xy: the plane misses them by up to 0.5, the fitted and aligned
    // patch follows them along its trims.
    const ListOfQEL_Strip_ptr strips =
        polygon({QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 1), QEL_3dPoint(0, 1, 0)});
    QEL_Surface3d_ptr surface;
    ListOfQEL_Curve2d_ptr trims;
    getBaseGeometry(strips, surface, trims, true);
    ASSERT_TRUE(surface.IsValid());
    ASSERT_EQ(trims.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_TRUE(trims[k].IsValid());
        for (double t : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            // The trim gives the parameters at t and the surface is evaluated there, so the check
            // covers surface and trim together. A wrong trim fails even on a good surface.
            const QEL_2dPoint uv = trims[k]->getPointAt(t);
            EXPECT_LT(surface->getPointAt(uv.X(), uv.Y()).Dist(strips[k]->getPointAt(t)), 0.02) << k << " " << t;
        }
    }
}

TEST(MultiBlendBaseGeometry, NoStripsGiveNoSurface)
{
    QEL_Face_ptr kept;
    kept.Create(new QEL_Face(QEL_Surface3d_ptr(surface_curve_test::plane(0, 1))));
    ListOfQEL_Strip_ptr withNull = unitSquare();
    // One empty strip among three valid ones must have the same effect as an empty list.
    withNull[2].Clear();
    for (ListOfQEL_Strip_ptr const& list : {ListOfQEL_Strip_ptr(), withNull}) {
        // The surface starts valid and the trims below start with three entries, so finding them
        // null and empty proves that the calls reset their outputs.
        QEL_Surface3d_ptr surface(surface_curve_test::plane(0, 1));
        getBaseSurface(list, surface);
        EXPECT_TRUE(surface.IsNull());
        ListOfQEL_Curve2d_ptr trims;
        trims.resize(3);
        getBaseGeometry(list, surface, trims, true);
        EXPECT_TRUE(surface.IsNull());
        EXPECT_EQ(trims.size(), 0u);
        // Unlike the surface and the trims, the face is an output that a failed call leaves as it
        // was.
        QEL_Face_ptr face = kept;
        getBaseFace(list, 0.01, face);
        EXPECT_TRUE(face == kept);
    }
}

} // namespace
