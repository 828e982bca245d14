/*
 * Tests the section of a surface with a plane, on shapes whose intersection is known in closed
 * form. Helpers build small NURBS patches with x = u and y = v, so a parameter vertex and its
 * space vertex can be compared directly. Each test sets a surface and a plane, calls run() and
 * then reads two parallel lists: curves on the surface and 3D polylines. Vertices are held to the
 * plane loosely (1e-4 on unit-sized shapes), but to the surface point at their own parameters
 * tightly (1e-12).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ApproxTestSurfaces.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SectionOperator.h"
#include "qel/topology/Face.h"

namespace {

using approx_test::surface;

QEL_KnotVector linear(double a = 0.0, double b = 1.0) { return QEL_KnotVector(1, QEL_Interval(a, b)); }

// x = u, y = v, z = u over [a, b]^2.
QEL_NurbsSurface3d_ptr rampSurface(double a = 0.0, double b = 1.0)
{
    // The points are listed with v running fastest: the second one differs from the first in y
    // only.
    return surface(linear(a, b), linear(a, b),
                   {QEL_3dPoint(a, a, a), QEL_3dPoint(a, b, a), QEL_3dPoint(b, a, b), QEL_3dPoint(b, b, b)});
}

// A biquadratic bump z = 4 u v (1 - u) (1 - v) over the unit square (x = u, y = v).
QEL_NurbsSurface3d_ptr bumpSurface()
{
    const QEL_KnotVector k(2, QEL_Interval(0.0, 1.0));
    std::vector<QEL_3dPoint> pts;
    // The outer index moves x and the inner one y, matching the v-fastest order of surface(). Only
    // the centre point is raised; its weight 2u(1-u) * 2v(1-v) gives the bump, which peaks at 0.25
    // for u = v = 0.5, not at the control point's 1.0.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            pts.push_back(QEL_3dPoint(0.5 * i, 0.5 * j, i == 1 && j == 1 ? 1.0 : 0.0));
    return surface(k, k, pts);
}

QEL_Plane horizontal(double z) { return QEL_Plane(QEL_3dPoint(0.0, 0.0, z), QEL_3dVector::ZAxis); }

QEL_Polyline2d_ptr parameterPolyline(QEL_CurveOnSurface3d_ptr const& c)
{
    // The pointer stays invalid when the parameter curve is not a polyline, and the caller then
    // gets an empty pointer.
    QEL_PolylineCurve2d_ptr p(c->getParameterCurve());
    return p.IsValid() ? p->getPolyline() : QEL_Polyline2d_ptr();
}

} // namespace

TEST(SectionOperator, RampCutAtHalfHeightGivesOneOpenCurveInBothLists)
{
    QEL_SectionOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(rampSurface()));
    op.setPlane(horizontal(0.5));
    ASSERT_TRUE(op.run());
    ListOfQEL_CurveOnSurface3d_ptr curves = op.getResult();
    ListOfQEL_PolylineCurve3d_ptr polylines = op.getResultPolylines();
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_EQ(polylines.size(), 1u);
    QEL_Polyline2d_ptr uv = parameterPolyline(curves[0]);
    QEL_Polyline3d_ptr xyz = polylines[0]->getPolyline();
    ASSERT_TRUE(uv.IsValid());
    ASSERT_EQ(uv->size(), xyz->size());
    ASSERT_GE(uv->size(), 2u);
    for (size_t i = 0; i < uv->size(); ++i) {
        // Since z = u on the ramp, the cut at z = 0.5 is the parameter line u = 0.5.
        EXPECT_NEAR(uv->getVertex(i)[0], 0.5, 1e-4) << i;
        EXPECT_NEAR(xyz->getVertex(i)[2], 0.5, 1e-4) << i;
        EXPECT_NEAR(xyz->getVertex(i)[1], uv->getVertex(i)[1], 1e-12) << i;
    }
    // From boundary to boundary.
    const double v0 = uv->getVertex(0)[1], v1 = uv->getVertex(uv->size() - 1)[1];
    // Taking min and max leaves the direction of the curve open; only its two ends on v = 0 and v
    // = 1 are required.
    EXPECT_NEAR(std::min(v0, v1), 0.0, 1e-12);
    EXPECT_NEAR(std::max(v0, v1), 1.0, 1e-12);
}

TEST(SectionOperator, TinyDomainIsSectionedAlongTheSameLine)
{
    // Grid nodes closer than the neighbour tolerance: the search must still chain the bars.
    QEL_SectionOperator op;
    // The ramp spans just 2e-5, so the plane at 1e-5 cuts it in the middle, along x = 1e-5.
    op.setInputSurface(QEL_Surface3d_ptr(rampSurface(0.0, 2e-5)));
    op.setPlane(horizontal(1e-5));
    ASSERT_TRUE(op.run());
    ListOfQEL_PolylineCurve3d_ptr polylines = op.getResultPolylines();
    ASSERT_EQ(op.getResult().size(), polylines.size());
    // One or more pieces are accepted here; what counts is that every vertex lies on the line.
    ASSERT_GE(polylines.size(), 1u);
    for (size_t k = 0; k < polylines.size(); ++k)
        for (size_t i = 0; i < polylines[k]->getPolyline()->size(); ++i)
            EXPECT_NEAR(polylines[k]->getPolyline()->getVertex(i)[0], 1e-5, 1e-6);
}

TEST(SectionOperator, BulgeGivesAClosedLoopOnTheLevelCurve)
{
    QEL_SectionOperator op;
    QEL_NurbsSurface3d_ptr bump = bumpSurface();
    op.setInputSurface(QEL_Surface3d_ptr(bump));
    // The height is 0 on the whole boundary and 0.25 at the peak, so the level 0.1 stays inside
    // the square and has to close.
    op.setPlane(horizontal(0.1));
    ASSERT_TRUE(op.run());
    ListOfQEL_CurveOnSurface3d_ptr curves = op.getResult();
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_EQ(op.getResultPolylines().size(), 1u);
    QEL_Polyline2d_ptr uv = parameterPolyline(curves[0]);
    QEL_Polyline3d_ptr xyz = op.getResultPolylines()[0]->getPolyline();
    ASSERT_GE(uv->size(), 8u);
    // Exact equality: a closed polyline repeats its first vertex as its last, in both lists.
    EXPECT_EQ(uv->getVertex(0), uv->getVertex(uv->size() - 1));
    EXPECT_EQ(xyz->getVertex(0), xyz->getVertex(xyz->size() - 1));
    for (size_t i = 0; i < uv->size(); ++i) {
        const double u = uv->getVertex(i)[0], v = uv->getVertex(i)[1];
        EXPECT_NEAR(4.0 * u * v * (1.0 - u) * (1.0 - v), 0.1, 1e-4) << i;
        EXPECT_NEAR(xyz->getVertex(i).Dist(bump->getPointAt(u, v)), 0.0, 1e-12) << i;
    }
}

TEST(SectionOperator, FailuresGiveEmptyLists)
{
    // A straight-line surface (box collapsed in two coordinates).
    QEL_Surface3d_ptr line(surface(linear(), linear(),
                                   {QEL_3dPoint(0, 0, 0), QEL_3dPoint(0.5, 0, 0), QEL_3dPoint(0.5, 0, 0),
                                    QEL_3dPoint(1, 0, 0)}));
    // A zero normal gives the plane no direction.
    QEL_Plane invalid(QEL_3dPoint::Origin, QEL_3dVector::Zero);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The straight line is cut at x = 0.5, which it does cross, so that failure comes from the
    // collapsed shape and not from a miss. The ramp ends at z = 1, so the plane z = 2 misses it.
    struct Case {
        const char* name;
        QEL_Surface3d_ptr surface;
        QEL_Plane plane;
    } cases[] = {
        {"no input", QEL_Surface3d_ptr(), horizontal(0.5)},
        {"straight line", line, QEL_Plane(QEL_3dPoint(0.5, 0, 0), QEL_3dVector::XAxis)},
        {"invalid plane", QEL_Surface3d_ptr(rampSurface()), invalid},
        {"NaN plane", QEL_Surface3d_ptr(rampSurface()), QEL_Plane(QEL_3dPoint(nan, 0, 0), QEL_3dVector::ZAxis)},
        {"plane beside the box", QEL_Surface3d_ptr(rampSurface()), horizontal(2.0)},
    };
    for (Case const& c : cases) {
        // A new operator for each case keeps results and settings from carrying over.
        QEL_SectionOperator op;
        op.setInputSurface(c.surface);
        op.setPlane(c.plane);
        EXPECT_FALSE(op.run()) << c.name;
        EXPECT_EQ(op.getResult().size(), 0u) << c.name;
        EXPECT_EQ(op.getResultPolylines().size(), 0u) << c.name;
    }
}

TEST(SectionOperator, FlatSurfaceIsSectionedAndAFaceKeepsItsSurface)
{
    // In the plane z = 0 (box collapsed in one coordinate).
    QEL_Surface3d_ptr flat(surface(linear(), linear(),
                                   {QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 1, 0), QEL_3dPoint(1, 0, 0),
                                    QEL_3dPoint(1, 1, 0)}));
    QEL_Face_ptr face;
    face.Create(new QEL_Face(flat));
    QEL_SectionOperator op;
    op.setInputSurface(face);
    op.setPlane(QEL_Plane(QEL_3dPoint(0.25, 0, 0), QEL_3dVector::XAxis));
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResult().size(), 1u);
    // Compares with the surface given to the face, so the curve must refer to that very object.
    EXPECT_TRUE(op.getResult()[0]->getSurface() == flat);
    // The face stays set, so a later surface is replaced by the face's again.
    op.setInputSurface(QEL_Surface3d_ptr(rampSurface()));
    ASSERT_TRUE(op.run());
    ASSERT_EQ(op.getResult().size(), 1u);
    // The plane x = 0.25 would cut the ramp in one curve too, so the count alone cannot tell which
    // surface was used; this comparison does.
    EXPECT_TRUE(op.getResult()[0]->getSurface() == flat);
    QEL_Polyline3d_ptr xyz = op.getResultPolylines()[0]->getPolyline();
    for (size_t i = 0; i < xyz->size(); ++i)
        EXPECT_NEAR(xyz->getVertex(i)[0], 0.25, 1e-4);
}
