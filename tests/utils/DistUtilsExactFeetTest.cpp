#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CompositeStrip.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "support/TestCurves.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include "surfacecurves/SurfaceCurveFixtures.h"

#include <cmath>
#include <random>

// Feet that are exact: every foot stationary (in range or along its border), points on the
// geometry at distance 0, and the minima that damped or parallel steps used to miss.

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;
using qel_test::adopt;

// The cosine between the offset d and a derivative: 0 at a stationary foot.
double cosine(QEL_3dVector const& d, QEL_3dVector const& D)
{
    const double n = d.Length() * D.Length();
    return n > 0.0 ? std::fabs(d * D) / n : 0.0;
}

// Whether the foot at uv with the given sides is stationary: a free direction at cosine <= tol,
// a direction held on a border with the offset pointing out of the surface.
void expectStationary(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, QEL_2dPoint const& uv,
                      QEL_CurveSide const* sides, double tol, int k)
{
    QEL_3dPoint q;
    QEL_3dVector su, sv;
    ASSERT_TRUE(s->evalDeriv1At(uv[0], uv[1], q, su, sv));
    const QEL_3dVector d = p - q;
    if (d.Length() < 1e-12)
        return;
    QEL_3dVector const* D[2] = {&su, &sv};
    for (int dir = 0; dir < 2; ++dir) {
        if (sides[dir] == QEL_CURVE_BOTH_ENDS)
            EXPECT_LE(cosine(d, *D[dir]), tol) << k << " dir " << dir;
        else
            EXPECT_LE((sides[dir] == QEL_CURVE_START ? 1.0 : -1.0) * (d * *D[dir]) / (d.Length() * D[dir]->Length()),
                      tol)
                << k << " dir " << dir;
    }
}

// Whether the foot at uv, searched in the ranges U and V, is stationary from each side that lies
// in its range: the distance falls into neither range faster than tol times the scene's size
// (the point's and the offset's lengths) per unit of length along the surface.
void expectOneSidedStationary(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, QEL_2dPoint const& uv,
                              QEL_Interval const& U, QEL_Interval const& V, double tol, int k)
{
    QEL_Interval const* R[2] = {&U, &V};
    for (int dir = 0; dir < 2; ++dir)
        for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
            const bool inward = side == QEL_LIMIT_FROM_BELOW ? uv[dir] > R[dir]->getMin() : uv[dir] < R[dir]->getMax();
            if (!inward)
                continue;
            // The other parameter from the side that lies in its range.
            const double o = uv[1 - dir];
            const QEL_LimitSide other = o >= R[1 - dir]->getMax() ? QEL_LIMIT_FROM_BELOW : QEL_LIMIT_FROM_ABOVE;
            QEL_3dPoint q;
            QEL_3dVector su, sv;
            ASSERT_TRUE(s->evalDeriv1At(uv[0], uv[1], q, su, sv, dir == 0 ? side : other, dir == 0 ? other : side));
            QEL_3dVector const& D = dir == 0 ? su : sv;
            const QEL_3dVector d = q - p;
            if (D.Length() < 1e-9)
                continue;
            const double slope = (d * D) / (D.Length() * (QEL_3dVector(p[0], p[1], p[2]).Length() + d.Length()));
            EXPECT_LE(side == QEL_LIMIT_FROM_BELOW ? slope : -slope, tol) << k << " dir " << dir << " side " << side << " D " << D.Length() << " d " << d.Length() << " uv " << uv[0] << " " << uv[1];
        }
}

TEST(DistExactFeet, BorderFeetAreStationaryAlongTheBorder)
{
    const QEL_Surface3d_ptr s = foldedSurface();
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> x(-0.3, 5.3), y(-0.6, 0.4), z(-0.2, 0.5);
    int onBorder = 0;
    for (int k = 0; k < 200; ++k) {
        // Beside the u = 0 border, where many feet lie on it.
        const QEL_3dPoint p(x(rng), y(rng), z(rng));
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 0;
        QEL_CurveSide sides[2];
        DU::closestPoint(p, s, foot, &uv, &d, sides);
        ASSERT_NE(uv, QEL_2dPoint::Unset) << k;
        onBorder += sides[0] != QEL_CURVE_BOTH_ENDS || sides[1] != QEL_CURVE_BOTH_ENDS;
        expectStationary(s, p, uv, sides, 1e-10, k);
        EXPECT_NEAR(d, p.Dist(foot), 1e-15) << k;
    }
    EXPECT_GT(onBorder, 50);
}

TEST(DistExactFeet, InteriorFeetOfEveryFormAreStationary)
{
    const QEL_Surface3d_ptr s = foldedSurface();
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(s, u, v, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.05, 0.95), off(-0.1, 0.1);
    for (int k = 0; k < 60; ++k) {
        const QEL_2dPoint at(unit(rng), unit(rng));
        const QEL_3dPoint p = s->getPointAt(at[0], at[1]) + QEL_3dVector(off(rng), off(rng), off(rng));
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        QEL_CurveSide sides[2];
        DU::closestPoint(p, s, foot, &uv, nullptr, sides);
        expectStationary(s, p, uv, sides, 1e-10, k);
        DU::closestPoint(p, s, u, v, net, foot, &uv, nullptr, sides);
        expectStationary(s, p, uv, sides, 1e-10, k);
        QEL_Interval U(0, 1), V(0, 1);
        DU::closestPoint(p, s, at, U, V, foot, &uv, nullptr, sides);
        expectStationary(s, p, uv, sides, 1e-10, k);
    }
}

// A duct-like ribbon of degree 1 across: its last control column is the rail's control polygon,
// so the rail is its v = 1 border.
TEST(DistExactFeet, PointOnASurfaceBorderHasDistanceZero)
{
    const std::vector<QEL_3dPoint> rail = {{0, 0, 0}, {1, 0.5, 0.2}, {2, -0.3, 0.1}, {3.2, 0.4, -0.2}, {4, 0, 0.3}};
    const QEL_NurbsCurve3d_ptr c = clamped3d(3, rail);
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(c->getKnotVector(), QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < rail.size(); ++i) {
        s->setControlPoint(i, 0, rail[i] + QEL_3dVector(0, 0.7, 0.4));
        s->setControlPoint(i, 1, rail[i]);
    }
    const QEL_Surface3d_ptr surface(s);
    for (double t : {0.0, 0.13, 0.37, 0.5, 0.81, 1.0}) {
        const QEL_3dPoint p = c->getPointAt(t);
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 1;
        DU::closestPoint(p, surface, foot, &uv, &d, nullptr);
        EXPECT_LE(d, 1e-13) << t;
        EXPECT_NEAR(uv[1], 1.0, 1e-12) << t;
        EXPECT_NEAR(uv[0], t, 1e-10) << t;
        QEL_Interval U(0, 1), V(0, 1);
        DU::closestPoint(p, surface, QEL_2dPoint(std::min(1.0, t + 0.05), 0.8), U, V, foot, &uv, &d, nullptr);
        EXPECT_LE(d, 1e-13) << t;
    }
}

TEST(DistExactFeet, SpherePoleFeetAreRadial)
{
    const QEL_Surface3d_ptr s = sphere();
    for (double e : {0.3, 0.05, 0.01, 1e-3}) {
        for (double a : {0.0, 1.0, 2.5, 4.0}) {
            const QEL_3dPoint p(e * std::cos(a), e * std::sin(a), 1.7);
            const QEL_3dPoint truth = p * (1.0 / QEL_3dVector(p[0], p[1], p[2]).Length());
            QEL_3dPoint foot;
            double d = 0;
            DU::closestPoint(p, s, foot, nullptr, &d, nullptr);
            EXPECT_NEAR(foot.Dist(truth), 0.0, 1e-10) << e << " " << a;
            // From a start near the pole.
            QEL_Interval U = s->getDomain(QEL_PARAM_U), V = s->getDomain(QEL_PARAM_V);
            DU::closestPoint(p, s, QEL_2dPoint(a + 0.4, PI / 2 - 0.02), U, V, foot, nullptr, &d, nullptr);
            EXPECT_NEAR(foot.Dist(truth), 0.0, 1e-10) << e << " " << a;
        }
    }
}

// A line beside the unit sphere: the nearest pair is the line's foot from the centre and its
// radial projection.
TEST(DistExactFeet, CurveSurfaceFeetAreExact)
{
    const QEL_Surface3d_ptr s = sphere();
    const QEL_3dPoint a(-3, 0.4, 1.5), b(3, 1.0, 1.2);
    QEL_NurbsCurve3d_ptr line;
    line.Create(new QEL_NurbsCurve3d(a, b, QEL_Interval(0, 1)));
    const QEL_Curve3d_ptr c(line);
    const QEL_3dVector e = (b - a) * (1.0 / (b - a).Length());
    const QEL_3dPoint onLine = a + e * ((QEL_3dPoint(0, 0, 0) - a) * e);
    const QEL_3dPoint onSphere = onLine * (1.0 / QEL_3dVector(onLine[0], onLine[1], onLine[2]).Length());
    QEL_3dPoint pc, ps;
    double d = DU::evalMinDist(c, s, &pc, &ps, nullptr, nullptr);
    EXPECT_NEAR(pc.Dist(onLine), 0.0, 1e-10);
    EXPECT_NEAR(ps.Dist(onSphere), 0.0, 1e-10);
    EXPECT_NEAR(d, onLine.Dist(onSphere), 1e-14);
    // The local form from a start off the foot.
    QEL_Interval T(0, 1), U = s->getDomain(QEL_PARAM_U), V = s->getDomain(QEL_PARAM_V);
    double t = 0;
    QEL_2dPoint uv;
    d = DU::evalMinDist(c, s, 0.4, QEL_2dPoint(1.0, 0.5), T, U, V, &pc, &ps, &t, &uv);
    EXPECT_NEAR(pc.Dist(onLine), 0.0, 1e-10);
    EXPECT_NEAR(ps.Dist(onSphere), 0.0, 1e-10);
}

// The unit sphere above a tilted plane: the nearest pair lies on the plane's normal through the
// centre.
TEST(DistExactFeet, SurfacePairFeetAreExact)
{
    const QEL_Surface3d_ptr sphereSurface = sphere();
    const QEL_3dVector n = QEL_3dVector(1, 1, 2) * (1.0 / std::sqrt(6.0));
    const QEL_3dVector e1 = QEL_3dVector(1, -1, 0) * (1.0 / std::sqrt(2.0));
    const QEL_3dVector e2 = QEL_3dVector(n[1] * e1[2] - n[2] * e1[1], n[2] * e1[0] - n[0] * e1[2],
                                         n[0] * e1[1] - n[1] * e1[0]);
    const QEL_3dPoint c = QEL_3dPoint(0, 0, 0) + n * -1.5;
    QEL_NurbsSurface3d_ptr plane;
    plane.Create(new QEL_NurbsSurface3d(c - e1 * 1.3 - e2 * 0.8, c + e1 * 0.9 - e2 * 0.8, c + e1 * 0.9 + e2 * 1.1,
                                        c - e1 * 1.3 + e2 * 1.1, QEL_Interval(0, 1), QEL_Interval(0, 1)));
    const QEL_Surface3d_ptr s2(plane);
    const QEL_3dPoint onSphere = QEL_3dPoint(0, 0, 0) + n * -1.0;
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    double d = DU::evalMinDist(sphereSurface, s2, &p1, &p2, &uv1, &uv2);
    EXPECT_NEAR(d, 0.5, 1e-14);
    EXPECT_NEAR(p1.Dist(onSphere), 0.0, 1e-10);
    EXPECT_NEAR(p2.Dist(c), 0.0, 1e-10);
    QEL_Interval U1 = sphereSurface->getDomain(QEL_PARAM_U), V1 = sphereSurface->getDomain(QEL_PARAM_V);
    QEL_Interval U2(0, 1), V2(0, 1);
    d = DU::evalMinDist(sphereSurface, s2, QEL_2dPoint(3.5, -0.4), QEL_2dPoint(0.5, 0.5), U1, V1, U2, V2, &p1, &p2,
                        &uv1, &uv2);
    EXPECT_NEAR(p1.Dist(onSphere), 0.0, 1e-10);
    EXPECT_NEAR(p2.Dist(c), 0.0, 1e-10);
}

// Two unit circles whose nearly parallel tangents made the damped step swing between the ends
// of its range.
TEST(DistExactFeet, TwoCirclesMeetAtTheirCentreLine)
{
    QEL_NurbsCurve2d_ptr c1, c2;
    c1.Create(new QEL_NurbsCurve2d());
    c1->createArc(QEL_2dPoint(0, 0), 1.0, 0.0, 2.0 * PI, false, 1e-9);
    c2.Create(new QEL_NurbsCurve2d());
    c2->createArc(QEL_2dPoint(3, 0.3), 1.0, 0.0, 2.0 * PI, false, 1e-9);
    const QEL_2dVector axis = QEL_2dVector(3, 0.3) * (1.0 / std::sqrt(9.09));
    QEL_2dPoint p1, p2;
    double t1 = 0, t2 = 0;
    const double d = DU::evalMinDist(QEL_Curve2d_ptr(c1), QEL_Curve2d_ptr(c2), &p1, &p2, &t1, &t2);
    EXPECT_NEAR(d, std::sqrt(9.09) - 2.0, 1e-13);
    EXPECT_NEAR(p1.Dist(QEL_2dPoint(0, 0) + axis), 0.0, 1e-10);
    EXPECT_NEAR(p2.Dist(QEL_2dPoint(3, 0.3) - axis), 0.0, 1e-10);
}

// A line crossing the unit circle twice: two minima, none at the circle's seam.
TEST(DistExactFeet, ClosedCurvesAreScannedCyclically)
{
    QEL_NurbsCurve3d_ptr line;
    line.Create(new QEL_NurbsCurve3d(QEL_3dPoint(-2, 0.3, 0), QEL_3dPoint(2, 0.3, 0), QEL_Interval(0, 1)));
    QEL_ListOfDouble dists, t1, t2;
    ListOfQEL_3dPoint p1, p2;
    for (int order = 0; order < 2; ++order) {
        const QEL_Curve3d_ptr a(order == 0 ? QEL_Curve3d_ptr(line) : QEL_Curve3d_ptr(unitCircle3d()));
        const QEL_Curve3d_ptr b(order == 0 ? QEL_Curve3d_ptr(unitCircle3d()) : QEL_Curve3d_ptr(line));
        ASSERT_EQ(DU::evalMinDists(a, b, dists, &p1, &p2, &t1, &t2), 2u) << order;
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(dists[k], 0.0, 1e-12) << order;
            EXPECT_NEAR(std::fabs(p1[k][0]), std::sqrt(0.91), 1e-10) << order;
            EXPECT_NEAR(p1[k][1], 0.3, 1e-10) << order;
        }
        EXPECT_GT(std::fabs(p1[0][0] - p1[1][0]), 1.0) << order;
    }
}

// The line through (0.2, 0) along z beside the unit circle: at the foot (1, 0, 0) the Newton
// denominator is a fifth of |D1|^2, so only damped steps were taken.
TEST(DistExactFeet, DampedLineStepsEndOnTheFoot)
{
    const QEL_Curve3d_ptr c(unitCircle3d());
    const QEL_Line3d line(QEL_3dPoint(0.2, 0, 0), QEL_3dVector(0, 0, 1));
    QEL_3dPoint foot;
    double t = 0, d = 0;
    DU::closestPoint(line, c, foot, &t, &d, nullptr);
    EXPECT_NEAR(foot.Dist(QEL_3dPoint(1, 0, 0)), 0.0, 1e-10);
    EXPECT_NEAR(d, 0.8, 1e-14);
    for (double start : {0.3, 5.8, 2.0}) {
        QEL_Interval range = c->getDomain();
        DU::closestPoint(line, c, start, range, foot, &t, &d, nullptr);
        EXPECT_NEAR(foot.Dist(QEL_3dPoint(1, 0, 0)), 0.0, 1e-10) << start;
    }
}

// Global feet that the Bezier bounds must not rule out: on the crease of a bilinear net (both
// patches descend towards it), and at the start of a scalar span whose one stationary point is a
// maximum of the distance.
TEST(DistExactFeet, GlobalFeetOnCreasesAndBesideMaxima)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 2, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(1, 3, QEL_Interval(0, 1), true), false));
    const QEL_3dPoint net[2][3] = {{{0.53125, -2.25, -2.625}, {0.5625, -0.03125, -0.625}, {0, 0, 1.125}},
                                   {{-1.4375, -1.3125, -2.1875}, {-2.75, 2.90625, -6.25}, {-0.03125, -9, 2.46875}}};
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 3; ++j)
            s->setControlPoint(i, j, net[i][j]);
    const QEL_3dPoint p(-0.1875, 15.75, -2.34375);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0;
    DU::closestPoint(p, QEL_Surface3d_ptr(s), foot, &uv, &d, nullptr);
    EXPECT_EQ(uv, QEL_2dPoint(1, 0.5)) << uv[0] << " " << uv[1];
    EXPECT_NEAR(d, p.Dist(net[1][1]), 1e-14);

    QEL_NurbsCurve1d_ptr c;
    c.Create(new QEL_NurbsCurve1d(QEL_KnotVector(2, 5, QEL_Interval(0, 2), true), true));
    const double values[5] = {-0.5625, 11.0, 3.21875, 0.125, 1.15625}, weights[5] = {0.375, 3.875, 1, 1.203125, 10};
    for (size_t i = 0; i < 5; ++i) {
        c->setControlWeight(i, weights[i]);
        c->setControlPoint(i, values[i]);
    }
    double f = 0, t = 1;
    DU::closestPoint(-10.75, QEL_Curve1d_ptr(c), f, &t, &d, nullptr);
    EXPECT_EQ(t, 0.0);
    EXPECT_NEAR(d, 10.1875, 1e-14);
}

// A local search over a range with a kink: Newton steps overshoot the kink and swing across it;
// the foot is the kink's control point, from starts on both sides of it.
TEST(DistExactFeet, LocalFeetSettleOnKinksInTheirRange)
{
    QEL_ListOfDouble knots;
    for (double k : {0.0, 1.0 / 3, 2.0 / 3, 1.0})
        knots.Append(k);
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(1, knots), true));
    const QEL_2dPoint cps[4] = {{0, -4}, {3.25, -1.40625}, {-0.8125, 0}, {2.40625, -4.25}};
    const double weights[4] = {3.140625, 1, 1.546875, 1.640625};
    for (size_t i = 0; i < 4; ++i) {
        c->setControlPoint(i, cps[i]);
        c->setControlWeight(i, weights[i]);
    }
    const QEL_2dPoint p(-3.3125, 0.3125);
    for (double start : {0.35, 0.5, 0.6, 0.7, 0.8, 1.0}) {
        QEL_Interval range(0, 1);
        QEL_2dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(p, QEL_Curve2d_ptr(c), start, range, foot, &t, &d, nullptr);
        // Parameters within the snap tolerance of the knot evaluate on it.
        EXPECT_NEAR(t, 2.0 / 3, 1e-5) << start;
        EXPECT_NEAR(foot.Dist(cps[2]), 0.0, 1e-14) << start;
        EXPECT_NEAR(d, p.Dist(cps[2]), 1e-14) << start;
    }
}

// Two segments meeting at a kink, the first segment's foot exactly on the kink: a search from
// the first segment converges onto the kink, where the distance still falls along the second.
TEST(DistExactFeet, LocalFeetGoPastKinksTheyConvergeOnto)
{
    QEL_ListOfDouble knots;
    for (double k : {0.0, 1.5, 3.0})
        knots.Append(k);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, knots), false));
    const QEL_3dPoint cps[3] = {{4, 4, 4}, {4, 4, 0}, {3.75, -2.25, -4}};
    for (size_t i = 0; i < 3; ++i)
        c->setControlPoint(i, cps[i]);
    const QEL_3dPoint p(-3.75, 0, 0);
    // The foot on the second segment, in closed form.
    const QEL_3dVector dir = cps[2] - cps[1];
    const double s = ((p - cps[1]) * dir) / (dir * dir);
    const QEL_3dPoint truth = cps[1] + dir * s;
    for (double start : {0.0, 0.5, 1.0, 1.5, 2.5}) {
        QEL_Interval range(0, 3);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(p, QEL_Curve3d_ptr(c), start, range, foot, &t, &d, nullptr);
        EXPECT_NEAR(foot.Dist(truth), 0.0, 1e-12) << start;
        EXPECT_NEAR(t, 1.5 + 1.5 * s, 1e-12) << start;
    }
}

// On a rational segment the parameter is not linear along the chords: a line foot inside a
// chord is searched on the curve, and its parameter gives its point.
TEST(DistExactFeet, SampledLineFeetInsideAChordLieAtTheirParameter)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, 2, QEL_Interval(0, 6), true), true));
    c->setControlPoint(0, QEL_3dPoint(3.6875, 15.875, 3.90625));
    c->setControlWeight(0, 4.234375);
    c->setControlPoint(1, QEL_3dPoint(-2.71875, 14.375, -4));
    const QEL_Line3d line(QEL_3dPoint(0.5, -1, 3.96875), QEL_3dVector(-0.9161573349021892, 0.4008188340197078, 0));
    const double truth = bruteMinimum([&](double t) { return line.getDistanceTo(c->getPointAt(t)); }, 0, 6);
    for (size_t count = 2; count < 12; ++count) {
        QEL_ListOfDouble parameters;
        ListOfQEL_3dPoint points;
        QEL_ConstructionUtils::getDiscretization(QEL_Curve3d_ptr(c), parameters, points, nullptr, count, 0, 0);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(line, QEL_Curve3d_ptr(c), parameters, points, foot, &t, &d, nullptr);
        EXPECT_NEAR(foot.Dist(c->getPointAt(t)), 0.0, 1e-12) << count;
        EXPECT_NEAR(d, truth, 1e-9) << count;
    }
}

// A local surface search over a range with a crease (a rational net of degree 1, the crease at
// v = 0.5): from every start, on the crease too, the foot lies on the crease and is stationary
// along it.
TEST(DistExactFeet, LocalSurfaceFeetSettleOnCreases)
{
    QEL_ListOfDouble ku, kv;
    for (double k : {0.0, 1.0 / 3, 2.0 / 3, 1.0})
        ku.Append(k);
    for (double k : {0.0, 0.5, 1.0})
        kv.Append(k);
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, ku), QEL_KnotVector(1, kv), true));
    const double net[12][4] = {{-4, -2.21875, 3.5, 2.40625},        {1.8125, -2.4375, -2.4375, 1.03125},
                               {-2.4375, -2.4375, -2.4375, 1.03125}, {-2.4375, -2.4375, -2.4375, 1.03125},
                               {-0.25, -1.1875, -1.71875, 1.046875}, {0.78125, -0.46875, 0, 0.59375},
                               {2.78125, -3.96875, 0.125, 1},        {0.3125, 1.8125, -2.4375, 1.03125},
                               {-2.4375, -2.4375, -2.4375, 1.03125}, {-2.4375, -2.4375, -2.4375, 1.03125},
                               {-2.4375, -0.25, -1.1875, 1.390625},  {-2.40625, 0.78125, -0.46875, 2.84375}};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 3; ++j) {
            double const* c = net[3 * i + j];
            s->setControlPoint(i, j, QEL_3dPoint(c[0], c[1], c[2]));
            s->setControlWeight(i, j, c[3]);
        }
    const QEL_Surface3d_ptr surface(s);
    const QEL_3dPoint p(-3.3125, 2.78125, -3.96875);
    const double truth = bruteMinimum2([&](double u, double v) { return p.Dist(surface->getPointAt(u, v)); },
                                       QEL_Interval(2.0 / 3, 1), QEL_Interval(0, 1));
    for (QEL_2dPoint start : {QEL_2dPoint(0.8, 0.5), QEL_2dPoint(0.8, 0), QEL_2dPoint(1, 0), QEL_2dPoint(0.7, 0.75),
                              QEL_2dPoint(0.9, 0)}) {
        QEL_Interval U(2.0 / 3, 1), V(0, 1);
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        double d = 0;
        DU::closestPoint(p, surface, start, U, V, foot, &uv, &d, nullptr);
        EXPECT_NEAR(d, truth, 1e-6) << start[0] << " " << start[1];
        EXPECT_EQ(uv[1], 0.5) << start[0] << " " << start[1];
        QEL_3dPoint q;
        QEL_3dVector su, sv;
        ASSERT_TRUE(surface->evalDeriv1At(uv[0], uv[1], q, su, sv));
        EXPECT_LE(cosine(p - q, su), 1e-12) << start[0] << " " << start[1];
    }
}

// Where the distance is concave at the range's ends, first-order steps swing from one end to
// the other; a step that leads farther is halved, and every start reaches the one minimum.
TEST(DistExactFeet, LocalStepsThatLeadFartherAreHalved)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, 3, QEL_Interval(0, 2), true), true));
    const QEL_3dPoint cps[3] = {{-5.875, -1.625, -1.375}, {-0.9375, -0.625, -0.4375}, {2.5, -1.09375, 3.28125}};
    const double weights[3] = {1.40625, 0.5, 2.921875};
    for (size_t i = 0; i < 3; ++i) {
        c->setControlPoint(i, cps[i]);
        c->setControlWeight(i, weights[i]);
    }
    const QEL_3dPoint p(-1.9375, 2.59375, 0);
    const double truth = bruteMinimum([&](double t) { return p.Dist(c->getPointAt(t)); }, 0, 2);
    for (double start : {0.0, 0.5, 1.5, 2.0}) {
        QEL_Interval range(0, 2);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(p, QEL_Curve3d_ptr(c), start, range, foot, &t, &d, nullptr);
        EXPECT_NEAR(d, truth, 1e-9) << start;
        QEL_3dPoint q;
        QEL_3dVector d1;
        ASSERT_TRUE(c->evalDeriv1At(t, q, d1));
        EXPECT_LE(cosine(p - q, d1), 1e-12) << start;
    }
}

// A foot where the curve stops (its control points from the second on coincide with the point):
// the speed vanishes there and Newton steps converge linearly; the point is still on the curve at
// distance 0.
TEST(DistExactFeet, DegenerateFeetReachTheirPoint)
{
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.0, 1.0 / 3, 2.0 / 3, 1.0, 1.0})
        knots.Append(k);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, knots), false));
    const QEL_3dPoint p(-2.21875, -2.21875, -2.21875);
    c->setControlPoint(0, QEL_3dPoint(-3.875, -3.96875, -3.96875));
    for (size_t i = 1; i < 5; ++i)
        c->setControlPoint(i, p);
    for (double start : {0.0, 0.1, 0.2, 0.3, 0.33}) {
        QEL_Interval range(0, 1);
        QEL_3dPoint foot;
        double t = 0, d = 1;
        DU::closestPoint(p, QEL_Curve3d_ptr(c), start, range, foot, &t, &d, nullptr);
        EXPECT_LE(d, 1e-12) << start;
    }
}

// The local forms trust a ready Bezier form for validity: an edit that spoils the object after a
// search has made that form leaves the local forms failing.
TEST(DistExactFeet, LocalFormsFailOnObjectsSpoiltAfterASearch)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, 4, QEL_Interval(0, 1), true), false));
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 2, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < 4; ++i)
        c->setControlPoint(i, QEL_3dPoint(static_cast<double>(i), i % 2 ? 1.0 : 0.0, 0));
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 2; ++j)
            s->setControlPoint(i, j, QEL_3dPoint(static_cast<double>(i), static_cast<double>(j), 0));
    const QEL_3dPoint p(0.5, 0.25, 1);
    QEL_3dPoint foot;
    double t = 0, d = 0;
    QEL_2dPoint uv;
    for (int spoilt = 0; spoilt < 2; ++spoilt) {
        DU::closestPoint(p, QEL_Curve3d_ptr(c), foot, &t, &d, nullptr);
        DU::closestPoint(p, QEL_Surface3d_ptr(s), foot, &uv, &d, nullptr);
        QEL_Interval range(0, 1), U(0, 1), V(0, 1);
        DU::closestPoint(p, QEL_Curve3d_ptr(c), 0.5, range, foot, &t, &d, nullptr);
        EXPECT_EQ(t == QEL_UNSET, spoilt == 1);
        DU::closestPoint(p, QEL_Surface3d_ptr(s), QEL_2dPoint(0.5, 0.5), U, V, foot, &uv, &d, nullptr);
        EXPECT_EQ(uv == QEL_2dPoint::Unset, spoilt == 1);
        if (spoilt == 0) {
            EXPECT_NEAR(d, 1.0, 1e-14);
            // The raw control-point access is the one road to a coordinate that is not a number.
            c->base().getCP(1)[0] = NAN;
            s->base().getCP(1, 1)[1] = NAN;
            EXPECT_FALSE(c->isValid() || s->isValid());
        }
    }
}

// A chain of a surface-curve strip, a cylinder strip and curve-set strips of a line and of a cubic.
TEST(DistExactFeet, CompositeStripsOfMixedPieces)
{
    using namespace surface_curve_test;
    QEL_NurbsSurface3d_ptr plane;
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(3, 0, 0), QEL_3dPoint(3, 3, 0),
                                        QEL_3dPoint(0, 3, 0), QEL_Interval(0, 3), QEL_Interval(0, 3)));
    auto lineOf = [](QEL_3dPoint a, QEL_3dPoint b, QEL_Interval d) {
        return adopt<QEL_Curve3d_ptr>(new QEL_NurbsCurve3d(a, b, d));
    };
    const QEL_SurfaceCurve_ptr trace(on(segment2({0, 0}, {1, 0}, {0, 1}), plane));
    const QEL_Strip_ptr first = adopt<QEL_Strip_ptr>(new QEL_SurfaceCurveStrip(trace));
    const QEL_Strip_ptr second =
        adopt<QEL_Strip_ptr>(new QEL_CylinderStrip(lineOf({1, 0, 0}, {2, 0.5, 0}, {1, 2}), QEL_3dVector(0, 0, 1)));
    const QEL_NurbsCurve3d_ptr cubic = clamped3d(3, {{2, 0.5, 0}, {2.5, 1, 0.3}, {3, 0.2, 0.5}, {3.5, 1.5, 0}},
                                                 QEL_Interval(2, 3));
    const QEL_Strip_ptr third = adopt<QEL_Strip_ptr>(new QEL_CurveSetStrip(QEL_Curve3d_ptr(cubic)));
    const QEL_Strip_ptr fourth =
        adopt<QEL_Strip_ptr>(new QEL_CurveSetStrip(lineOf({3.5, 1.5, 0}, {3.5, 3, 0}, {3, 4})));
    ListOfQEL_Strip_ptr list;
    for (auto const& p : {first, second, third, fourth})
        list.Append(p);
    const QEL_CompositeStrip_ptr chain = adopt<QEL_CompositeStrip_ptr>(new QEL_CompositeStrip(list, false, 1e-9));
    ASSERT_TRUE(chain->isValid());
    ASSERT_EQ(chain->getSegmentCount(), 4u);
    const QEL_Curve3d_ptr c(chain);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(-0.5, 4), y(-0.5, 3.5), z(-0.5, 1);
    for (int k = 0; k < 40; ++k) {
        const QEL_3dPoint p(x(rng), y(rng), z(rng));
        const double truth = bruteMinimum([&](double t) { return p.Dist(c->getPointAt(t)); }, 0, 4);
        QEL_3dPoint foot;
        double t = 0, d = 0;
        DU::closestPoint(p, c, foot, &t, &d, nullptr);
        ASSERT_NE(foot, QEL_3dPoint::Unset) << k;
        EXPECT_NEAR(d, truth, 1e-9) << k;
        EXPECT_NEAR(foot.Dist(c->getPointAt(t)), 0.0, 1e-12) << k;
    }
}

} // namespace

TEST(DistExactFeet, LocalSurfaceFeetBesideABorderLieOnIt)
{
    // The plane z = 0 over [10, 19] x [-1, 1]; points beyond x = 19 have their foot on the border
    // u = 1, searched on from the last foot as a deviation walk does.
    QEL_NurbsSurface3d_ptr plane;
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(10, -1, 0), QEL_3dPoint(19, -1, 0), QEL_3dPoint(19, 1, 0),
                                        QEL_3dPoint(10, 1, 0), QEL_Interval::Unit, QEL_Interval::Unit));
    const QEL_Surface3d_ptr surface(plane);
    QEL_Interval U = surface->getDomain(QEL_PARAM_U), V = surface->getDomain(QEL_PARAM_V);
    QEL_2dPoint start(8.0 / 9.0, 0.5);
    for (double x : {19.0, 20.0, 23.5, 29.0}) {
        QEL_3dPoint foot;
        QEL_2dPoint uv;
        QEL_CurveSide sides[2] = {QEL_CURVE_NEITHER_END, QEL_CURVE_NEITHER_END};
        QEL_DistUtils::closestPoint(QEL_3dPoint(x, 0, 1), surface, start, U, V, foot, &uv, nullptr, sides);
        EXPECT_EQ(uv[0], 1.0) << x;
        EXPECT_NEAR(uv[1], 0.5, 1e-14) << x;
        EXPECT_EQ(sides[0], QEL_CURVE_END) << x;
        EXPECT_NEAR(foot.Dist(QEL_3dPoint(19, 0, 0)), 0.0, 1e-13) << x;
        start = uv;
    }
}

// A rational scalar curve that all but stops on its way up towards a far point (its speed about
// 1e-6 of its size over its domain): the foot of every local search rises past the flat stretch
// to where the distance stops falling, one-sided along the parameter.
TEST(DistExactFeet, LocalFeetRisePastAFlatStretch)
{
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.0, 0.6, 1.2, 1.8, 2.4, 3.0, 3.0})
        knots.Append(k);
    QEL_NurbsCurve1d_ptr c;
    c.Create(new QEL_NurbsCurve1d(QEL_KnotVector(2, knots), true));
    const double cps[7] = {-3.46875, -3.5625, -2.0625, -1.9375000000000002, -2.8125, 0.12499999999999999, -0.3125};
    const double weights[7] = {1.25, 1.859375, 3.109375, 1.546875, 1, 1.609375, 2.90625};
    for (size_t i = 0; i < 7; ++i) {
        c->setControlPoint(i, cps[i]);
        c->setControlWeight(i, weights[i]);
    }
    const double p = 12.5;
    // 1e-10 of the scene (the point and the curve's extent) times the curve's size per unit of
    // parameter; before, the feet stopped where the gradient was 1.7e-5.
    const double tol = 1e-10 * (p + 3.6875) * (3.6875 / 3.0);
    for (int k = 0; k <= 60; ++k) {
        const double start = 3.0 * k / 60;
        QEL_Interval range(0, 3);
        double foot = 0, t = 0, d = 0;
        DU::closestPoint(p, QEL_Curve1d_ptr(c), start, range, foot, &t, &d, nullptr);
        ASSERT_TRUE(range.contains(t)) << start;
        double q = 0, d1 = 0;
        for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
            ASSERT_TRUE(c->evalDeriv1At(t, q, d1, side));
            // Half the squared distance does not fall into the range on either side.
            const double slope = (q - p) * d1;
            if (side == QEL_LIMIT_FROM_BELOW && t > 0.0) {
                EXPECT_LE(slope, tol) << start << " at " << t;
            }
            if (side == QEL_LIMIT_FROM_ABOVE && t < 3.0) {
                EXPECT_GE(slope, -tol) << start << " at " << t;
            }
        }
        EXPECT_NEAR(d, std::fabs(p - foot), 1e-14) << start;
    }
}

// A rational scalar polygon with its lowest vertex at 0.75, a point far below it: Newton steps
// from the vertex (seen from below) overshoot to the upper end, where the gradient is smaller in
// the polish's units but the point farther; every search stays on the vertex.
TEST(DistExactFeet, PolishedFeetDoNotMoveFarther)
{
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.25, 0.5, 0.75, 1.0})
        knots.Append(k);
    QEL_NurbsCurve1d_ptr c;
    c.Create(new QEL_NurbsCurve1d(QEL_KnotVector(1, knots), true));
    const double cps[5] = {1e-300, 0.125, -0.3125, -2.0, -0.78125};
    const double weights[5] = {3.109375, 1.546875, 1, 1.609375, 3.8125};
    for (size_t i = 0; i < 5; ++i) {
        c->setControlPoint(i, cps[i]);
        c->setControlWeight(i, weights[i]);
    }
    const double p = -8.5;
    for (double lo : {0.5, 0.6, 0.75})
        for (double start : {lo, 0.75, 0.8, 1.0}) {
            if (start < lo)
                continue;
            QEL_Interval range(lo, 1.0);
            double foot = 0, t = 0, d = 0;
            DU::closestPoint(p, QEL_Curve1d_ptr(c), start, range, foot, &t, &d, nullptr);
            // Parameters within the snap tolerance of the knot evaluate on it.
            EXPECT_NEAR(t, 0.75, 1e-5) << lo << " " << start;
            EXPECT_NEAR(d, 6.5, 1e-12) << lo << " " << start;
        }
}

// Nets with rows of coinciding control points, started outside their ranges: the surface is
// constant over a region, Newton steps lead farther or meet a distance that is not convex, and
// the searches stopped on an edge with the distance still falling into the range (gradient 11
// and 64, at 5.02 where the foot is 0.86 away). The foot is stationary, one-sidedly where it is
// held on a range end.
TEST(DistExactFeet, LocalSurfaceFeetOnCollapsedNetsDescendToAMinimum)
{
    struct Case {
        size_t du, dv;
        std::vector<double> ku, kv;
        std::vector<QEL_3dPoint> net;  // row by row along u
        QEL_3dPoint p;
        QEL_2dPoint start;
        QEL_Interval U, V;
    };
    const QEL_3dPoint c1(-1.46875, -1.46875, -1.46875);
    const QEL_Interval unset;
    const std::vector<Case> cases = {
        {3, 1, {0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1}, {0, 1.0 / 3, 2.0 / 3, 1},
         {QEL_3dPoint(0.6875, -0.84375, -1.4375), QEL_3dPoint(2.375, 0, -8.875), QEL_3dPoint(-3.6875, 0.46875, 2.46875),
          QEL_3dPoint(-3.03125, -3.3125, 0.125), QEL_3dPoint(-1.21875, 2.875, 2.125),
          QEL_3dPoint(-3.03125, 0.84375, 0.84375), QEL_3dPoint(0.84375, 0.84375, 14.375), QEL_3dPoint(3.96875, 0, 0.84375),
          QEL_3dPoint(0.84375, -2.96875, 0.84375), c1, c1, c1, c1, QEL_3dPoint(-1.46875, -1.46875, -2.4375), c1, c1, c1,
          c1, c1, c1, c1, c1, c1, c1},
         QEL_3dPoint(-1.46875, -1.46875, 3.96875), QEL_2dPoint(3.96875, 3.96875), unset, unset},
        {1, 2, {0, 0.5, 1}, {0, 0, 0.5, 1, 1},
         {QEL_3dPoint(2.03125, 2.03125, 2.03125), QEL_3dPoint(2.03125, 2.03125, 2.03125),
          QEL_3dPoint(2.03125, 2.03125, -3.875), QEL_3dPoint(-3.34375, -0.96875, 0.4375),
          QEL_3dPoint(-0.34375, 3.09375, 3.9375), QEL_3dPoint(-3.21875, -3.875, -3.34375),
          QEL_3dPoint(-0.96875, 0.4375, -0.34375), QEL_3dPoint(3.09375, 3.9375, -2.21875),
          QEL_3dPoint(-3.6875, 0.46875, 3.0625), QEL_3dPoint(-2.9375, 2.3125, -1.625),
          QEL_3dPoint(3.625, 2.34375, -0.78125), QEL_3dPoint(1.28125, 1.875, -1.40625)},
         QEL_3dPoint(-0.3125, 0.5, -1.46875), QEL_2dPoint(-0.625, -1.40625), unset, QEL_Interval(-3.25, -1.5)},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        Case const& c = cases[k];
        QEL_ListOfDouble ku, kv;
        for (double x : c.ku)
            ku.Append(x);
        for (double x : c.kv)
            kv.Append(x);
        QEL_NurbsSurface3d_ptr s;
        // Rational with unit weights: the rounding of the rational evaluation led the searches
        // onto the edge.
        s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(c.du, ku), QEL_KnotVector(c.dv, kv), true));
        const size_t nv = s->getControlPointCount(QEL_PARAM_V);
        ASSERT_EQ(s->getControlPointCount(QEL_PARAM_U) * nv, c.net.size()) << k;
        for (size_t i = 0; i < c.net.size(); ++i)
            s->setControlPoint(i / nv, i % nv, c.net[i]);
        ASSERT_TRUE(s->isValid()) << k;
        for (int a = -1; a <= 8; ++a)
            for (int b = 0; b <= 8; ++b) {
                // The case's start, and starts over the domain and beyond it, with the case's ranges.
                const QEL_2dPoint start = a < 0 ? c.start : QEL_2dPoint(-0.5 + 0.25 * a, -0.5 + 0.25 * b);
                if (a < 0 && b > 0)
                    continue;
                QEL_Interval U = c.U, V = c.V;
                QEL_3dPoint foot;
                QEL_2dPoint uv;
                double d = 0;
                QEL_CurveSide sides[2];
                DU::closestPoint(c.p, QEL_Surface3d_ptr(s), start, U, V, foot, &uv, &d, sides);
                ASSERT_NE(uv, QEL_2dPoint::Unset) << k;
                ASSERT_TRUE(U.contains(uv[0]) && V.contains(uv[1])) << k;
                expectOneSidedStationary(s, c.p, uv, U, V, 1e-10, static_cast<int>(k * 100 + a * 10 + b));
                EXPECT_NEAR(d, c.p.Dist(foot), 1e-15) << k;
            }
    }
}
