/*
 * Checks the intersection searches of QEL_DistUtils on inputs whose answers can be worked out by
 * hand: lines and a circle against extended surfaces, segments and a polyline against triangles
 * and quads, curves against planes, and planes against planes. The forms with a start take
 * parameter ranges and a start pair, and the extension form may rewrite the ranges, so tests set
 * these up anew where their values are checked. The forms also differ in what they write when they
 * return false, which several tests fix by putting marker values into the outputs beforehand.
 */
#include "qel/math/Circle.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/DistUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A NURBS plane (u, v, 0) that evaluates beyond its domain only in the directions allowed.
class LimitedPlane : public QEL_NurbsSurface3d {
public:
    // Degree 1 with two control points per direction over [0, 1], so the four corners set below
    // make the position equal to the parameters.
    LimitedPlane(bool u, bool v)
        : QEL_NurbsSurface3d(QEL_KnotVector(1, 2, QEL_Interval(0, 1), true),
                             QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), false),
          m_allowed{u, v}
    {
        setControlPoint(0, 0, QEL_3dPoint(0, 0, 0));
        setControlPoint(1, 0, QEL_3dPoint(1, 0, 0));
        setControlPoint(0, 1, QEL_3dPoint(0, 1, 0));
        setControlPoint(1, 1, QEL_3dPoint(1, 1, 0));
    }
    // Only switching on can be refused; switching off passes through, so a caller can always
    // restore the flags. The case for both directions is tested first and needs both permissions,
    // so m_allowed is indexed with a single direction.
    bool enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const override
    {
        if (enable && (dir == QEL_PARAM_BOTH ? !(m_allowed[0] && m_allowed[1]) : !m_allowed[dir]))
            return false;
        ++switches;
        return QEL_NurbsSurface3d::enableOutsideEvaluation(dir, enable);
    }
    // Counts the calls that were passed on, not the refused ones. It is mutable because the
    // counted method is const.
    mutable int switches = 0;

private:
    bool m_allowed[2];
};

QEL_Surface3d_ptr limitedPlane(bool u, bool v)
{
    QEL_Surface3d_ptr s;
    s.Create(new LimitedPlane(u, v));
    return s;
}

const QEL_3dVector Down(0, 0, -1);

TEST(IntersectionExtension, BeyondTheDomainOnEveryKindOfSurface)
{
    struct Case {
        const char* name;
        bool u, v;
    };
    const Case cases[] = {{"outside evaluable", true, true}, {"not at all", false, false}, {"in u only", true, false}};
    for (const auto& c : cases) {
        const QEL_Surface3d_ptr plane = limitedPlane(c.u, c.v);
        // Set anew for each surface, because the call writes the ranges it used back into them.
        QEL_Interval ru(0, 1), rv(0, 1);
        QEL_3dPoint point;
        QEL_2dPoint uv;
        // The start u = 1.25 lies beyond the border at 1, and the line meets the plane at u = 1.2,
        // so the solve has to work outside the domain on all three kinds of surface.
        ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(QEL_Line3d(QEL_3dPoint(1.2, 0.5, 1), Down), plane,
                                                                QEL_2dPoint(1.25, 0.5), ru, rv, point, &uv))
            << c.name;
        EXPECT_NEAR(uv.x, 1.2, 1e-6) << c.name;
        EXPECT_NEAR(uv.y, 0.5, 1e-6) << c.name;
        EXPECT_NEAR(point.x, 1.2, 1e-6) << c.name;
        // The u range now runs from the border to 1.3, past both the start at 1.25 and the hit at
        // 1.2. The v range stays, since the start's v = 0.5 was within it.
        EXPECT_NEAR(ru[0], 1.0, 1e-15) << c.name;
        EXPECT_NEAR(ru[1], 1.3, 1e-12) << c.name;
        EXPECT_EQ(rv, QEL_Interval(0, 1)) << c.name;
        // The flags are as they were.
        EXPECT_FALSE(plane->isOutsideEvaluable(QEL_PARAM_U)) << c.name;
        EXPECT_FALSE(plane->isOutsideEvaluable(QEL_PARAM_V)) << c.name;
        EXPECT_EQ(plane->getDomain(QEL_PARAM_U), QEL_Interval(0, 1)) << c.name;
    }
    // The one outside evaluable in u only had its u flag switched on and back off.
    const QEL_Surface3d_ptr partly = limitedPlane(true, false);
    QEL_Interval ru(0, 1), rv(0, 1);
    QEL_3dPoint point;
    ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(QEL_Line3d(QEL_3dPoint(1.2, 0.5, 1), Down), partly,
                                                            QEL_2dPoint(1.25, 0.5), ru, rv, point, nullptr));
    // One call switches u on and one switches it off. A refused request for v or for both
    // directions returns before the counter. The cast holds because limitedPlane creates a
    // LimitedPlane.
    EXPECT_EQ(static_cast<LimitedPlane*>(partly.DataPtr())->switches, 2);
}

TEST(IntersectionExtension, InsideTheDomainItIsTheOrdinaryForm)
{
    const QEL_Surface3d_ptr plane = limitedPlane(true, true);
    QEL_Interval ru(0.2, 0.8), rv(0.1, 0.9);
    QEL_3dPoint point;
    QEL_2dPoint uv;
    // The start (0.5, 0.5) lies within both ranges, so they come back unchanged even though they
    // are narrower than the domain.
    ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(QEL_Line3d(QEL_3dPoint(0.4, 0.6, 1), Down), plane,
                                                            QEL_2dPoint(0.5, 0.5), ru, rv, point, &uv));
    EXPECT_EQ(ru, QEL_Interval(0.2, 0.8));
    EXPECT_NEAR(uv.x, 0.4, 1e-6);

    // The global and sampled forms extrapolate from the net's border.
    ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(QEL_Line3d(QEL_3dPoint(1.3, 0.4, 1), Down), plane, point,
                                                            &uv));
    EXPECT_NEAR(uv.x, 1.3, 1e-6);
    EXPECT_NEAR(uv.y, 0.4, 1e-6);
    // A line parallel to the plane gives nothing, and writes nothing.
    point = QEL_3dPoint(7, 7, 7);
    EXPECT_FALSE(QEL_DistUtils::intersectionPointOnExtension(QEL_Line3d(QEL_3dPoint(3, 0.4, 1), QEL_3dVector(1, 0, 0)),
                                                             plane, point, &uv));
    EXPECT_EQ(point, QEL_3dPoint(7, 7, 7));

    // A circle beyond the border in a plane across the surface.
    const QEL_Circle3d circle(QEL_Plane(QEL_3dPoint(1.5, 0.5, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 0, 1)), 0.2);
    ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(circle, plane, point, &uv));
    EXPECT_NEAR(point.z, 0.0, 1e-6);
    EXPECT_NEAR(circle.getDistanceTo(point), 0.0, 1e-6);
    EXPECT_NEAR(std::fabs(point.x - 1.5), 0.2, 1e-6);
}

// A steep cubic sheet z = 1000 u^3, met beyond its domain: the solve starts where the derivatives
// are many times larger than at the hit, and must still end within the parameter tolerance there
// (a tolerance taken from the start's derivatives stopped it early, well off the line).
TEST(IntersectionExtension, AStartFarOutDoesNotLoosenTheHit)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), false));
    // The x coordinates 0, 1/3, 2/3, 1 make x equal to u, and the heights 0, 0, 0, 1000 leave the
    // last cubic Bernstein term, 1000 u^3.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            s->setControlPoint(i, j, QEL_3dPoint(i / 3.0, j, i == 3 ? 1000.0 : 0.0));
    QEL_Surface3d_ptr sheet;
    sheet = s;
    const double tol = sheet->getParameterSnapTolerances().x;
    for (double height : {1728.0, 3375.0}) {
        // The heights give u = 1.2 and u = 1.5. The slope 3000 u^2 is 4320 at u = 1.2 but 48000 at
        // the start u = 4 and 192000 at u = 8.
        const double u = std::cbrt(height / 1000.0);
        const QEL_Line3d line(QEL_3dPoint(0, 0.5, height), QEL_3dVector(1, 0, 0));
        for (double from : {4.0, 8.0}) {
            QEL_Interval ru(0, 1), rv(0, 1);
            QEL_3dPoint point;
            QEL_2dPoint uv;
            ASSERT_TRUE(QEL_DistUtils::intersectionPointOnExtension(line, sheet, QEL_2dPoint(from, 0.5), ru, rv,
                                                                    point, &uv))
                << height << " from " << from;
            EXPECT_NEAR(uv.x, u, tol) << height << " from " << from;
            EXPECT_NEAR(uv.y, 0.5, tol) << height << " from " << from;
            // A parameter error of tol moves the point off the horizontal line by about tol times
            // the slope at the hit, so the bound grows with 3000 u^2.
            EXPECT_LE(line.getDistanceTo(point), tol * 3000.0 * u * u) << height << " from " << from;
        }
    }
}

// The degree is one less than the number of points, so there are no interior knots. The list must
// not be empty, because size() - 1 would wrap around.
QEL_NurbsCurve3d_ptr bezier(std::vector<QEL_3dPoint> const& points)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(points.size() - 1, points.size(), QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < points.size(); ++i)
        c->setControlPoint(i, points[i]);
    return c;
}

// The corners are o plus or minus du and dv over [-1, 1] in both directions, so the point at (u,
// v) is o + u du + v dv and the expected parameters can be read off the position.
QEL_Surface3d_ptr planeOf(QEL_3dPoint const& o, QEL_3dVector const& du, QEL_3dVector const& dv)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 2, QEL_Interval(-1, 1), true),
                                    QEL_KnotVector(1, 2, QEL_Interval(-1, 1), true), false));
    s->setControlPoint(0, 0, o - du - dv);
    s->setControlPoint(1, 0, o + du - dv);
    s->setControlPoint(0, 1, o - du + dv);
    s->setControlPoint(1, 1, o + du + dv);
    QEL_Surface3d_ptr out;
    out = s;
    return out;
}

TEST(IntersectionCurveSurface, SegmentsAgainstTriangles)
{
    const QEL_3dPoint q0(0, 0, 0), q1(1, 0, 0), q2(0, 1, 0);
    QEL_3dPoint x, l;
    double s = 9;
    // Through the interior, through an edge, through a vertex, ending on the triangle.
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(QEL_3dPoint(0.2, 0.3, 1), QEL_3dPoint(0.2, 0.3, -3), q0, q1, q2, x, &s,
                                                 &l));
    // The segment falls from z = 1 to z = -3 and reaches z = 0 after a quarter of its length.
    EXPECT_NEAR(s, 0.25, 1e-15);
    EXPECT_NEAR(x.x, 0.2, 1e-15);
    // The first barycentric weight belongs to q0: 1 - 0.2 - 0.3 = 0.5.
    EXPECT_NEAR(l.x, 0.5, 1e-15);
    EXPECT_TRUE(QEL_DistUtils::intersectionPoint(QEL_3dPoint(0.5, 0.5, 1), QEL_3dPoint(0.5, 0.5, -1), q0, q1, q2, x,
                                                 nullptr, nullptr));
    EXPECT_TRUE(QEL_DistUtils::intersectionPoint(QEL_3dPoint(0, 1, 1), QEL_3dPoint(0, 1, -1), q0, q1, q2, x, nullptr,
                                                 nullptr));
    EXPECT_TRUE(QEL_DistUtils::intersectionPoint(QEL_3dPoint(0.2, 0.2, 1), QEL_3dPoint(0.2, 0.2, 0), q0, q1, q2, x, &s,
                                                 nullptr));
    EXPECT_NEAR(s, 1.0, 1e-15);
    // Parallel, of zero length, short of the triangle.
    x = QEL_3dPoint(7, 7, 7);
    // The segment runs within the triangle's plane and across the triangle, and still counts as
    // parallel. The point keeps its marker value, while s and l, which hold results of the earlier
    // calls, are set to zero.
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_3dPoint(-1, 0.2, 0.0), QEL_3dPoint(2, 0.2, 0.0), q0, q1, q2, x, &s,
                                                  &l));
    EXPECT_EQ(x, QEL_3dPoint(7, 7, 7));
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(l, QEL_3dPoint(0, 0, 0));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_3dPoint(0.2, 0.2, 0), QEL_3dPoint(0.2, 0.2, 0), q0, q1, q2, x, &s,
                                                  nullptr));
    // The line through this segment would meet the triangle at s = 2, beyond the segment's end at
    // s = 1.
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(QEL_3dPoint(0.2, 0.2, 2), QEL_3dPoint(0.2, 0.2, 1), q0, q1, q2, x, &s,
                                                  nullptr));

    // A polyline crossing a quad twice: the first segment's crossing.
    ListOfQEL_3dPoint polyline;
    for (auto p : {QEL_3dPoint(0.2, 0.5, 1), QEL_3dPoint(0.4, 0.5, -1), QEL_3dPoint(0.6, 0.5, 1)})
        polyline.Append(p);
    double index = 0;
    QEL_2dPoint st;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(polyline, QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 1, 0),
                                                 QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0), x, &index, &st));
    // The whole part of the index is the segment and the fraction the place on it: 0.5 is halfway
    // along segment 0, at x = 0.3. The second crossing would have the index 1.5 and x = 0.5.
    EXPECT_NEAR(index, 0.5, 1e-15);
    // The corners come as (0, 0), (0, 1), (1, 0), (1, 1), so st.x runs from the first corner to
    // the third, along x, and st.y along y.
    EXPECT_NEAR(st.x, 0.3, 1e-15);
    EXPECT_NEAR(st.y, 0.5, 1e-15);
}

TEST(IntersectionCurveSurface, CurvesThroughPlanes)
{
    const QEL_Surface3d_ptr plane = planeOf(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0));
    QEL_Curve3d_ptr line;
    line = bezier({QEL_3dPoint(0.2, 0.3, -1), QEL_3dPoint(0.6, 0.5, 1)});
    QEL_3dPoint point;
    double t = 0;
    QEL_2dPoint uv;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(line, plane, point, &t, &uv));
    EXPECT_NEAR(t, 0.5, 1e-9);
    // On this plane uv equals x and y, so the midpoint (0.4, 0.4, 0) of the line gives both
    // values.
    EXPECT_NEAR(uv.x, 0.4, 1e-9);
    EXPECT_NEAR(uv.y, 0.4, 1e-9);

    // A parabola crossing the plane at t = 0.5 -+ sqrt(3) / 6: both points, in candidate order.
    QEL_Curve3d_ptr arc;
    // The heights 1, -2, 1 give z = 6 t^2 - 6 t + 1, with roots near 0.211 and 0.789.
    arc = bezier({QEL_3dPoint(-0.8, 0.5, 1), QEL_3dPoint(0, 0.5, -2), QEL_3dPoint(0.8, 0.5, 1)});
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble ts;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(arc, plane, points, &ts, nullptr));
    ASSERT_EQ(points.size(), 2u);
    const double r = std::sqrt(3.0) / 6.0;
    // Compared through the smaller and the larger value, so the test does not depend on the order
    // in which the two hits are listed.
    EXPECT_NEAR(std::fmin(ts[0], ts[1]), 0.5 - r, 1e-7);
    EXPECT_NEAR(std::fmax(ts[0], ts[1]), 0.5 + r, 1e-7);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_NEAR(points[k].z, 0.0, 1e-7);

    // A curve in the plane: the tangent lies in the tangent plane, false at once.
    QEL_Curve3d_ptr flat;
    flat = bezier({QEL_3dPoint(-0.5, 0.2, 0), QEL_3dPoint(0.5, 0.3, 0)});
    QEL_Interval tr(0, 1), ur(-1, 1), vr(-1, 1);
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(flat, plane, 0.5, QEL_2dPoint(0.1, 0.1), tr, ur, vr, point, &t, &uv));
    // A start from which the solve cannot find the plane returns to the start pair.
    QEL_Curve3d_ptr above;
    // The curve's height runs from 1 to 1.2, so it has no point on the plane and the form with a
    // start and the one without must both return false.
    above = bezier({QEL_3dPoint(0, 0, 1), QEL_3dPoint(0.5, 0, 1.2)});
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(above, plane, 0.5, QEL_2dPoint(0.25, 0), tr, ur, vr, point, &t, &uv));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(above, plane, point, &t, &uv));
}

TEST(IntersectionSurfaceSurface, PlanesMeetOnTheirCommonLine)
{
    const QEL_Surface3d_ptr floor = planeOf(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0));
    // The wall's point at (u, v) is (0, u, v) and the floor's is (u, v, 0), so they share the y
    // axis.
    const QEL_Surface3d_ptr wall = planeOf(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 1, 0), QEL_3dVector(0, 0, 1));
    QEL_Interval r1u(-1, 1), r1v(-1, 1), r2u(-1, 1), r2v(-1, 1);
    QEL_3dPoint point;
    QEL_2dPoint a, b;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(floor, wall, QEL_2dPoint(0.5, 0.3), QEL_2dPoint(-0.2, 0.4), r1u, r1v,
                                                 r2u, r2v, point, &a, &b));
    EXPECT_NEAR(point.x, 0.0, 1e-9);
    EXPECT_NEAR(point.z, 0.0, 1e-9);
    EXPECT_NEAR(a.x, 0.0, 1e-9);
    EXPECT_NEAR(b.y, 0.0, 1e-9);
    // The whole y axis solves the problem, so y is not fixed in advance. It is the floor's v and
    // the wall's u, and these two have to agree.
    EXPECT_NEAR(a.y, b.x, 1e-9);

    // Parallel planes: false, with the start pair (the iteration wins the tie).
    const QEL_Surface3d_ptr ceiling = planeOf(QEL_3dPoint(0, 0, 1), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(floor, ceiling, QEL_2dPoint(0.5, 0.3), QEL_2dPoint(0.5, 0.3), r1u,
                                                  r1v, r2u, r2v, point, &a, &b));
    // The outputs are written although the result is false: the point is midway between (0.5, 0.3,
    // 0) and (0.5, 0.3, 1).
    EXPECT_NEAR(point.Dist(QEL_3dPoint(0.5, 0.3, 0.5)), 0.0, 1e-12);
    EXPECT_EQ(a, QEL_2dPoint(0.5, 0.3));
    EXPECT_EQ(b, QEL_2dPoint(0.5, 0.3));
    // From starts that are not above each other the nearer projection pair is returned: the
    // start on the floor with its foot on the ceiling.
    EXPECT_FALSE(QEL_DistUtils::intersectionPoint(floor, ceiling, QEL_2dPoint(0.5, 0.3), QEL_2dPoint(-0.2, 0.4), r1u,
                                                  r1v, r2u, r2v, point, &a, &b));
    EXPECT_NEAR(point.z, 0.5, 1e-12);
    // The pair stands over one of the two starts, so x is 0.5 or -0.2; both pairs are one unit
    // apart and either is accepted.
    EXPECT_TRUE(std::fabs(point.x - 0.5) < 1e-9 || std::fabs(point.x + 0.2) < 1e-9);

    // A step that would leave the first surface's range is shifted back and clamped.
    QEL_Interval s1u(0.2, 1), s1v(-1, 1), s2u(-1, 1), s2v(-1, 1);
    point = QEL_3dPoint(7, 7, 7);
    QEL_DistUtils::intersectionPoint(floor, wall, QEL_2dPoint(0.5, 0.3), QEL_2dPoint(-0.2, 0.4), s1u, s1v, s2u, s2v,
                                     point, &a, &b);
    EXPECT_TRUE(s1u.contains(a.x));
    EXPECT_NE(point, QEL_3dPoint(7, 7, 7));
}

} // namespace
