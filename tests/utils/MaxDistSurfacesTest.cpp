#include "qel/utils/DistUtils.h"

#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/RevolutionSurface.h"
#include "qel/utils/ConstructionUtils.h"
#include "tests/utils/MaxDistFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;

const double NaN = std::numeric_limits<double>::quiet_NaN();

// The plane z = h over [0, 2] x [0, 1], u along x on [0, 1], v along y.
QEL_Surface3d_ptr flat(double h)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, h), QEL_3dPoint(2, 0, h), QEL_3dPoint(2, 1, h),
                                    QEL_3dPoint(0, 1, h), QEL_Interval(0, 1), QEL_Interval(0, 1)));
    return QEL_Surface3d_ptr(s);
}

// x = 2u, y = v, z = b(u) b(v) with b(t) = t - t^3 (Bernstein coefficients 0, 1/3, 2/3, 0): the
// highest point lies over (2 / sqrt(3), 1 / sqrt(3)) at height (2 / (3 sqrt(3)))^2 = 4 / 27.
QEL_Surface3d_ptr bump()
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(3, 4, QEL_Interval(0, 1), true), false));
    const double b[4] = {0, 1.0 / 3, 2.0 / 3, 0};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            s->setControlPoint(i, j, QEL_3dPoint(2.0 * i / 3, j / 3.0, b[i] * b[j]));
    return QEL_Surface3d_ptr(s);
}
const double BUMP_TOP = 4.0 / 27.0;

// The sphere patch of radius r over longitudes [0, pi/2] and latitudes [-pi/4, pi/4].
QEL_Surface3d_ptr spherePatch(double r)
{
    QEL_NurbsCurve3d_ptr arc;
    arc.Create(new QEL_NurbsCurve3d());
    arc->createArc(QEL_Plane(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 0, 1)), r, -PI / 4, PI / 4,
                   false, 1e-9);
    QEL_Surface3d_ptr s;
    s.Create(new QEL_RevolutionSurface(arc, QEL_Line3d(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1)), 0.0, PI / 2));
    return s;
}

QEL_3dPoint at(QEL_Surface3d_ptr const& s, QEL_2dPoint const& uv)
{
    QEL_3dPoint p;
    s->evalPointAt(uv[0], uv[1], p);
    return p;
}

// Closed forms, both ways round: the pair exchanges with the surfaces, its points lie on their
// surfaces at their parameters, and the distance is theirs.
TEST(MaxDistSurfaces, ClosedForms)
{
    struct Case {
        QEL_Surface3d_ptr a, b;
        double expected, tol;
    } const cases[] = {
        {flat(0), flat(0.7), 0.7, 1e-12},
        {spherePatch(1.0), spherePatch(1.5), 0.5, 1e-9},
        // The bump over the plane: its top, found to the local search's tolerance.
        {flat(0), bump(), BUMP_TOP, 1e-7},
    };
    // Sampled on 12 x 12 nets (the global form samples 30 x 30, too slow for these tests at -O0).
    auto sampled = [](QEL_Surface3d_ptr const& a, QEL_Surface3d_ptr const& b, QEL_3dPoint* p1, QEL_3dPoint* p2,
                      QEL_2dPoint* uv1, QEL_2dPoint* uv2) {
        QEL_ListOfDouble ua, va, ub, vb;
        MatrixOfQEL_3dPoint na, nb;
        QEL_ConstructionUtils::getDiscretization(a, ua, va, na, nullptr, nullptr, 12, 12, 0, 0, 0, 0);
        QEL_ConstructionUtils::getDiscretization(b, ub, vb, nb, nullptr, nullptr, 12, 12, 0, 0, 0, 0);
        return DU::evalMaxDist(a, b, ua, va, ub, vb, na, nb, p1, p2, uv1, uv2);
    };
    for (Case const& c : cases) {
        QEL_3dPoint p1, p2, q1, q2;
        QEL_2dPoint uv1, uv2, w1, w2;
        const double d = sampled(c.a, c.b, &p1, &p2, &uv1, &uv2);
        EXPECT_NEAR(d, c.expected, c.tol);
        EXPECT_LE(d, c.expected + 1e-12);
        EXPECT_NEAR(p1.Dist(p2), d, 1e-15);
        EXPECT_NEAR(at(c.a, uv1).Dist(p1), 0.0, 1e-12);
        EXPECT_NEAR(at(c.b, uv2).Dist(p2), 0.0, 1e-12);
        const double e = sampled(c.b, c.a, &q1, &q2, &w1, &w2);
        EXPECT_NEAR(e, c.expected, c.tol);
        EXPECT_NEAR(at(c.b, w1).Dist(q1), 0.0, 1e-12);
        EXPECT_NEAR(at(c.a, w2).Dist(q2), 0.0, 1e-12);
    }
    // The global form on its own samples.
    EXPECT_NEAR(DU::evalMaxDist(flat(0), flat(0.7), nullptr, nullptr, nullptr, nullptr), 0.7, 1e-12);
}

// Coincident surfaces: no foot counts, the search starts mid-span, and the result is about 0.
TEST(MaxDistSurfaces, CoincidentSurfaces)
{
    const QEL_Surface3d_ptr folded(foldedSurface());
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(folded, u, v, net, nullptr, nullptr, 10, 10, 0, 0, 0, 0);
    EXPECT_NEAR(DU::evalMaxDist(folded, folded, u, v, u, v, net, net, &p1, &p2, &uv1, &uv2), 0.0, 1e-9);
    EXPECT_NE(uv1, QEL_2dPoint::Unset);
    const QEL_Surface3d_ptr copy(QEL_Surface3d_ptr(folded->clone()));
    EXPECT_NEAR(DU::evalMaxDist(folded, copy, u, v, u, v, net, net, &p1, &p2, &uv1, &uv2), 0.0, 1e-9);
}

// The local form: ranges that miss the start become G1 ranges (the domain of a single patch);
// ranges that hold it keep the pair inside them.
TEST(MaxDistSurfaces, LocalFormRanges)
{
    const QEL_Surface3d_ptr base = flat(0), top = bump();
    QEL_Interval U1(0.9, 1), V1(0, 1), U2(0, 1), V2(0, 0.1);
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const double d = DU::evalMaxDist(base, top, QEL_2dPoint(0.5, 0.5), QEL_2dPoint(0.5, 0.5), U1, V1, U2, V2, &p1,
                                     &p2, &uv1, &uv2);
    EXPECT_EQ(U1, QEL_Interval(0, 1));
    EXPECT_EQ(V2, QEL_Interval(0, 1));
    EXPECT_NEAR(d, BUMP_TOP, 1e-6);
    EXPECT_LE(d, BUMP_TOP + 1e-12);
    // Held in a corner piece of the bump: the pair stays in the ranges.
    QEL_Interval A(0, 1), B(0, 1), C(0.1, 0.3), D(0.1, 0.3);
    const double held =
        DU::evalMaxDist(base, top, QEL_2dPoint(0.1, 0.1), QEL_2dPoint(0.2, 0.2), A, B, C, D, &p1, &p2, &uv1, &uv2);
    EXPECT_EQ(C, QEL_Interval(0.1, 0.3));
    EXPECT_TRUE(A.contains(uv1[0]) && B.contains(uv1[1]) && C.contains(uv2[0]) && D.contains(uv2[1]));
    EXPECT_NEAR(held, p1.Dist(p2), 1e-15);
    EXPECT_LE(held, BUMP_TOP + 1e-12);
}

// Started at the poles of concentric spheres, where the first forms degenerate and no normal
// curvature can be formed (such a point counts as flat): 0.5, from poles to the pair.
TEST(MaxDistSurfaces, LocalFormAtThePoles)
{
    const QEL_Surface3d_ptr inner = sphere();
    QEL_NurbsCurve3d_ptr arc;
    arc.Create(new QEL_NurbsCurve3d());
    arc->createArc(QEL_Plane(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 0, 1)), 1.5, -PI / 2, PI / 2,
                   false, 1e-9);
    QEL_Surface3d_ptr outer;
    outer.Create(new QEL_RevolutionSurface(arc, QEL_Line3d(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1)), 0.0, 2.0 * PI));
    const double top = inner->getDomain(QEL_PARAM_V)[1];
    QEL_Interval A, B, C, D;
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const double d = DU::evalMaxDist(inner, outer, QEL_2dPoint(0.3, top), QEL_2dPoint(0.3, outer->getDomain(QEL_PARAM_V)[1]),
                                     A, B, C, D, &p1, &p2, &uv1, &uv2);
    EXPECT_NEAR(d, 0.5, 1e-9);
    EXPECT_NEAR(p1.Dist(QEL_3dPoint(0, 0, 0)), 1.0, 1e-9);
    EXPECT_NEAR(p2.Dist(QEL_3dPoint(0, 0, 0)), 1.5, 1e-9);
}

TEST(MaxDistSurfaces, FailureContract)
{
    const QEL_Surface3d_ptr good = bump(), none;
    QEL_NurbsSurface3d_ptr empty;
    empty.Create(new QEL_NurbsSurface3d());
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(good, u, v, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
    auto expectFailed = [](double d, QEL_3dPoint const& p1, QEL_3dPoint const& p2, QEL_2dPoint const& uv1,
                           QEL_2dPoint const& uv2) {
        EXPECT_EQ(d, QEL_UNSET);
        EXPECT_EQ(p1, QEL_3dPoint::Unset);
        EXPECT_EQ(p2, QEL_3dPoint::Unset);
        EXPECT_EQ(uv1, QEL_2dPoint::Unset);
        EXPECT_EQ(uv2, QEL_2dPoint::Unset);
    };
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    for (QEL_Surface3d_ptr const& bad : {none, QEL_Surface3d_ptr(empty)}) {
        expectFailed(DU::evalMaxDist(good, bad, &p1, &p2, &uv1, &uv2), p1, p2, uv1, uv2);
        expectFailed(DU::evalMaxDist(bad, good, u, v, u, v, net, net, &p1, &p2, &uv1, &uv2), p1, p2, uv1, uv2);
        QEL_Interval A(0, 0.5), B(0, 1), C(0.2, 0.3), D(0, 1);
        expectFailed(DU::evalMaxDist(good, bad, QEL_2dPoint(0.1, 0.1), QEL_2dPoint(0.1, 0.1), A, B, C, D, &p1, &p2,
                                     &uv1, &uv2),
                     p1, p2, uv1, uv2);
        EXPECT_EQ(A, QEL_Interval(0, 0.5));
        EXPECT_EQ(C, QEL_Interval(0.2, 0.3));
    }
    expectFailed(DU::evalMaxDist(good, good, u, v, v, u, net, MatrixOfQEL_3dPoint(3, 2), &p1, &p2, &uv1, &uv2), p1,
                 p2, uv1, uv2);
    expectFailed(DU::evalMaxDist(good, good, QEL_ListOfDouble(), v, u, v, net, net, &p1, &p2, &uv1, &uv2), p1, p2,
                 uv1, uv2);
    QEL_Interval A(0, 1), B(0, 1), C(0, 1), D(0, 1);
    expectFailed(DU::evalMaxDist(good, good, QEL_2dPoint(NaN, 0.5), QEL_2dPoint(0.5, 0.5), A, B, C, D, &p1, &p2, &uv1,
                                 &uv2),
                 p1, p2, uv1, uv2);
}

} // namespace
