/*
 * Checks that the G1 range lookup finds the stretch between kinks on geometry built from other
 * geometry: a sum surface, its offset, a tube and a curve over a surface. The helpers supply an
 * L-shaped curve whose one kink is at 0.5, so a query has a known answer, [0, 0.5] or [0.5, 1],
 * depending on its side. The test wraps that curve in a derived object and compares the returned
 * interval exactly. A direction without a kink must give its full domain.
 */
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/surfaces/SumSurface.h"
#include "qel/surfaces/TubularSurface.h"
#include "qel/utils/detail/DistUtilsAccess.h"

#include <gtest/gtest.h>

namespace {

using Access = qel_detail::DistUtilsAccess;

// Degree 2 over the knots 0, 0, 0.5, 0.5, 1, 1: a kink at 0.5 and straight legs elsewhere.
template <class Ptr, class Curve, class Point>
Ptr kinked(Point const (&pts)[5])
{
    Ptr c;
    QEL_ListOfDouble knots;
    // Six knots at degree 2 go with five control points (6 - 2 + 1). The double knot at 0.5 makes
    // the curve pass through pts[2], so pts[0..2] shape one leg and pts[2..4] the other.
    for (double k : {0.0, 0.0, 0.5, 0.5, 1.0, 1.0})
        knots.Append(k);
    c.Create(new Curve(QEL_KnotVector(2, knots), false));
    for (size_t i = 0; i < 5; ++i)
        c->setControlPoint(i, pts[i]);
    return c;
}

QEL_NurbsCurve3d_ptr kinked3d()
{
    // Evenly spaced collinear triples keep both legs straight; the tangent turns from x to y at
    // (2, 0, 0), so G1 really breaks there.
    const QEL_3dPoint pts[5] = {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(2, 1, 0),
                                QEL_3dPoint(2, 2, 0)};
    return kinked<QEL_NurbsCurve3d_ptr, QEL_NurbsCurve3d>(pts);
}

QEL_Surface3d_ptr plane()
{
    QEL_Surface3d_ptr s;
    // The domains equal the corner coordinates, so parameter (a, b) lies at (a, b, 0) and a
    // parameter curve keeps its shape in space.
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-1, -1, 0), QEL_3dPoint(3, -1, 0), QEL_3dPoint(3, 3, 0),
                                    QEL_3dPoint(-1, 3, 0), QEL_Interval(-1, 3), QEL_Interval(-1, 3)));
    return s;
}

} // namespace

TEST(DistLookups, G1RangesOfDerivedKindsComeFromWhatTheyAreBuiltOn)
{
    // A sum surface: each direction's summand; an offset of it: the same ranges.
    QEL_Curve3d_ptr straight;
    straight.Create(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(0, 0, 1), QEL_Interval(0, 1)));
    QEL_Surface3d_ptr sum;
    sum.Create(new QEL_SumSurface(QEL_Curve3d_ptr(kinked3d()), straight, QEL_3dPoint(0, 0, 0)));
    QEL_Surface3d_ptr offset;
    offset.Create(new QEL_OffsetSurface(sum, 0.1));
    for (QEL_Surface3d_ptr const& s : {sum, offset}) {
        QEL_Interval u, v;
        // 0.7 lies past the kink in u, hence [0.5, 1]; v follows the straight summand.
        Access::g1Range(s, QEL_2dPoint(0.7, 0.3), u, v);
        EXPECT_EQ(u, QEL_Interval(0.5, 1));
        EXPECT_EQ(v, QEL_Interval(0, 1));
        Access::g1Range(s, QEL_2dPoint(0.2, 0.3), u, v);
        EXPECT_EQ(u, QEL_Interval(0, 0.5));
    }
    // A tube along a curve on a plane whose parameter curve kinks: the spine's range in the
    // curve direction (v), the whole turn across.
    const QEL_2dPoint pts2[5] = {QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(2, 0), QEL_2dPoint(2, 1),
                                 QEL_2dPoint(2, 2)};
    QEL_SurfaceCurve_ptr spine;
    spine.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(kinked<QEL_NurbsCurve2d_ptr, QEL_NurbsCurve2d>(pts2)),
                                          plane(), QEL_2dVector::Unset, false));
    QEL_TubularSurface* raw = new QEL_TubularSurface(spine, 0.2, 0.0, 6.0);
    QEL_Surface3d_ptr tube;
    tube.Create(raw);
    const QEL_ParamDirection c = raw->getCurveDirection();
    QEL_2dPoint at(1.0, 1.0);
    // Only the curve direction moves to 0.8, past the kink; the parameter across stays 1.0.
    at[c] = 0.8;
    QEL_Interval u, v;
    Access::g1Range(tube, at, u, v);
    // The choice by c keeps the check valid whichever parameter runs along the spine.
    EXPECT_EQ(c == QEL_PARAM_U ? u : v, QEL_Interval(0.5, 1));
    EXPECT_EQ(c == QEL_PARAM_U ? v : u, tube->getDomain(c == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U));

    // A curve over a surface: its base curve's range.
    QEL_Curve3d_ptr over;
    over.Create(new QEL_CurveOverSurface3d(QEL_Curve3d_ptr(kinked3d()), plane(), false, QEL_3dVector::Unset, nullptr,
                                           nullptr, QEL_UNSET, 0.01, false));
    // An invalid curve ends the test here, before the lookup runs on it.
    ASSERT_TRUE(over->isValid());
    QEL_Interval range;
    Access::g1Range(over, 0.7, range);
    EXPECT_EQ(range, QEL_Interval(0.5, 1));
}
