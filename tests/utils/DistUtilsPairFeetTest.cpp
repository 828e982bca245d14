#include "qel/utils/DistUtils.h"

#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/CreationUtils.h"
#include "tests/utils/DistFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

// Minimum distances of a curve and a surface and of two surfaces on fixtures with exact answers:
// the distance of each form against a closed form, and every pair stationary in its ranges
// (one-sidedly on range ends and kinks).

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;

// One parameter of a pair: its value, its range and the derivative of half the squared distance
// along it from below and from above.
struct Slope {
    double x;
    QEL_Interval range;
    std::function<double(QEL_LimitSide)> slope;
};

// Half the squared distance does not descend into the range along any parameter, within tol
// relative to the scene's size.
void expectStationary(std::vector<Slope> const& params, double tol, std::string const& what)
{
    for (size_t k = 0; k < params.size(); ++k) {
        Slope const& p = params[k];
        if (p.x > p.range.getMin()) {
            EXPECT_LE(p.slope(QEL_LIMIT_FROM_BELOW), tol) << what << ": parameter " << k << " from below";
        }
        if (p.x < p.range.getMax()) {
            EXPECT_GE(p.slope(QEL_LIMIT_FROM_ABOVE), -tol) << what << ": parameter " << k << " from above";
        }
    }
}

QEL_3dVector curveSlope(QEL_Curve3d_ptr const& c, double t, QEL_LimitSide side)
{
    QEL_3dPoint p;
    QEL_3dVector d;
    c->evalDeriv1At(t, p, d, side);
    return d;
}

QEL_3dVector surfaceSlope(QEL_Surface3d_ptr const& s, QEL_2dPoint const& uv, int dir, QEL_LimitSide side)
{
    QEL_3dPoint p;
    QEL_3dVector su, sv;
    s->evalDeriv1At(uv[0], uv[1], p, su, sv, dir == 0 ? side : QEL_LIMIT_FROM_BELOW,
                    dir == 1 ? side : QEL_LIMIT_FROM_BELOW);
    return dir == 0 ? su : sv;
}

// The parameters of a curve-surface pair: the gap runs from the surface point to the curve point.
std::vector<Slope> curveSurfaceSlopes(QEL_Curve3d_ptr const& c, QEL_Surface3d_ptr const& s, double t,
                                      QEL_2dPoint const& uv, QEL_Interval const& T, QEL_Interval const& U,
                                      QEL_Interval const& V)
{
    const QEL_3dVector gap = c->getPointAt(t) - s->getPointAt(uv[0], uv[1]);
    return {{t, T, [=](QEL_LimitSide side) { return gap * curveSlope(c, t, side); }},
            {uv[0], U, [=](QEL_LimitSide side) { return -(gap * surfaceSlope(s, uv, 0, side)); }},
            {uv[1], V, [=](QEL_LimitSide side) { return -(gap * surfaceSlope(s, uv, 1, side)); }}};
}

// The parameters of a surface pair in the given ranges (u1, v1, u2, v2), the domains by default.
std::vector<Slope> surfacePairSlopes(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_2dPoint const& a,
                                     QEL_2dPoint const& b, QEL_Interval const* ranges = nullptr)
{
    const QEL_3dVector gap = s2->getPointAt(b[0], b[1]) - s1->getPointAt(a[0], a[1]);
    const QEL_Interval U1 = ranges ? ranges[0] : s1->getDomain(QEL_PARAM_U),
                       V1 = ranges ? ranges[1] : s1->getDomain(QEL_PARAM_V);
    const QEL_Interval U2 = ranges ? ranges[2] : s2->getDomain(QEL_PARAM_U),
                       V2 = ranges ? ranges[3] : s2->getDomain(QEL_PARAM_V);
    return {{a[0], U1, [=](QEL_LimitSide side) { return -(gap * surfaceSlope(s1, a, 0, side)); }},
            {a[1], V1, [=](QEL_LimitSide side) { return -(gap * surfaceSlope(s1, a, 1, side)); }},
            {b[0], U2, [=](QEL_LimitSide side) { return gap * surfaceSlope(s2, b, 0, side); }},
            {b[1], V2, [=](QEL_LimitSide side) { return gap * surfaceSlope(s2, b, 1, side); }}};
}

// The distance of p from the rectangle [0, 2] x [0, 1] of the plane z = 0 (the plane fixture).
double rectangleDistance(QEL_3dPoint const& p)
{
    const double x = std::clamp(p[0], 0.0, 2.0), y = std::clamp(p[1], 0.0, 1.0);
    return p.Dist(QEL_3dPoint(x, y, 0.0));
}

// A segment's distance from the rectangle: convex along the segment, so golden sections find it.
double segmentRectangleDistance(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    auto at = [&](double t) { return rectangleDistance(a + (b - a) * t); };
    return std::min({at(0.0), at(1.0), at(goldenMinimum(at, 0.0, 1.0))});
}

// Checks one curve-surface result: the distance against the truth, the points on their objects
// at their parameters and the pair stationary in its ranges.
void expectCurveSurfacePair(QEL_Curve3d_ptr const& c, QEL_Surface3d_ptr const& s, double d, QEL_3dPoint const& pc,
                            QEL_3dPoint const& ps, double t, QEL_2dPoint const& uv, double truth,
                            std::string const& what)
{
    ASSERT_NE(d, QEL_UNSET) << what;
    EXPECT_NEAR(d, truth, 1e-12) << what;
    EXPECT_NEAR(pc.Dist(c->getPointAt(t)), 0.0, 1e-14) << what;
    EXPECT_NEAR(ps.Dist(s->getPointAt(uv[0], uv[1])), 0.0, 1e-14) << what;
    EXPECT_NEAR(pc.Dist(ps), d, 1e-14) << what;
    expectStationary(curveSurfaceSlopes(c, s, t, uv, c->getDomain(), s->getDomain(QEL_PARAM_U),
                                        s->getDomain(QEL_PARAM_V)),
                     1e-10, what);
}

TEST(DistPairFeet, LineOverAPlaneMeetsItAtTheClampedDistance)
{
    const QEL_Surface3d_ptr plane_(plane());
    struct Case {
        const char* name;
        QEL_3dPoint a, b;
    };
    const Case cases[] = {
        {"rising over the inside", {0.5, 0.3, 0.4}, {1.5, 0.7, 0.9}},
        {"falling onto the far corner", {0.2, 0.1, 1.0}, {1.9, 0.8, 0.25}},
        {"parallel at a height", {0.3, 0.2, 0.6}, {1.7, 0.9, 0.6}},
        {"piercing", {0.4, 0.4, -0.3}, {1.2, 0.6, 0.5}},
        // The nearest point lies inside the line, beside the u = 0 border; the foot slides along it.
        {"beside the u = 0 border", {-0.5, 0.3, 0.4}, {1.5, 0.7, 0.9}},
        {"beside the v = 1 border", {0.2, 1.6, 0.3}, {1.8, 1.1, 0.9}},
        {"beyond a corner", {-0.6, -0.5, 0.2}, {-0.2, -0.9, 0.7}},
        {"across under a border", {-0.4, 0.5, 0.3}, {0.3, 0.5, -0.4}},
    };
    for (Case const& k : cases) {
        // A line of degree 1 and the same line as a cubic with uneven speed.
        const QEL_3dVector ab = k.b - k.a;
        for (QEL_Curve3d_ptr const& c :
             {QEL_Curve3d_ptr(clamped3d(1, {k.a, k.b})),
              QEL_Curve3d_ptr(clamped3d(3, {k.a, k.a + ab * 0.1, k.a + ab * 0.5, k.b}))}) {
            const double truth = segmentRectangleDistance(k.a, k.b);
            QEL_3dPoint pc, ps;
            double t = 0;
            QEL_2dPoint uv;
            double d = DU::evalMinDist(c, plane_, &pc, &ps, &t, &uv);
            expectCurveSurfacePair(c, plane_, d, pc, ps, t, uv, truth, std::string(k.name) + " global");
            // The local form from the middle of everything over the whole domains.
            QEL_Interval T(0, 1), U(0, 1), V(0, 1);
            d = DU::evalMinDist(c, plane_, 0.5, QEL_2dPoint(0.5, 0.5), T, U, V, &pc, &ps, &t, &uv);
            expectCurveSurfacePair(c, plane_, d, pc, ps, t, uv, truth, std::string(k.name) + " local");
        }
    }
}

// A patch of the six-patch sphere (rational biquartic) and rational circles beside it.
TEST(DistPairFeet, CircleAndSphereMeetAtTheClosedFormDistance)
{
    ListOfQEL_Surface3d_ptr patches;
    ASSERT_TRUE(QEL_CreationUtils::createSphere(QEL_3dPoint(0, 0, 0), 1.0, patches));
    const QEL_Surface3d_ptr patch = patches[0]; // the face of positive x
    struct Case {
        QEL_3dPoint centre;
        QEL_3dVector x, y;
        double radius;
    };
    const Case cases[] = {
        {{2.2, 0.0, 0.0}, {1, 0, 0}, {0, 1, 0}, 0.5},
        {{2.0, 0.3, 0.2}, {1, 0, 0}, {0, 1, 0}, 0.4},
        {{2.5, -0.4, 0.3}, {0.6, 0.8, 0}, {0, 0.28, 0.96}, 0.7},
        {{1.8, 0.2, -0.25}, {0, 1, 0}, {0.28, 0, 0.96}, 0.3},
    };
    int k = 0;
    for (Case const& c : cases) {
        QEL_NurbsCurve3d_ptr arc;
        arc.Create(new QEL_NurbsCurve3d());
        ASSERT_TRUE(arc->createArc(QEL_Plane(c.centre, c.x, c.y), c.radius, 0.3, 0.3 + 2.0 * PI, false, 1e-9));
        const QEL_Curve3d_ptr circle(arc);
        // The circle point nearest to the sphere's centre lies towards the centre's projection on
        // the circle's plane; its direction from the centre lies in the patch.
        QEL_3dVector n = CrossProduct(c.x, c.y);
        n.normalize();
        const QEL_3dPoint o = QEL_3dPoint(0, 0, 0) + n * (QEL_3dVector(c.centre[0], c.centre[1], c.centre[2]) * n);
        QEL_3dVector w = o - c.centre;
        w.normalize();
        const QEL_3dPoint q = c.centre + w * c.radius;
        const double truth = q.Dist(QEL_3dPoint(0, 0, 0)) - 1.0;
        ASSERT_GT(q[0], std::max(std::fabs(q[1]), std::fabs(q[2]))) << k;
        QEL_3dPoint pc, ps;
        double t = 0;
        QEL_2dPoint uv;
        double d = DU::evalMinDist(circle, patch, &pc, &ps, &t, &uv);
        expectCurveSurfacePair(circle, patch, d, pc, ps, t, uv, truth, "global " + std::to_string(k));
        EXPECT_NEAR(pc.Dist(q), 0.0, 1e-7) << k;
        QEL_3dVector radial = q - QEL_3dPoint(0, 0, 0);
        radial.normalize();
        EXPECT_NEAR(ps.Dist(QEL_3dPoint(0, 0, 0) + radial), 0.0, 1e-7) << k;
        ++k;
    }
}

// A sheet of degree 1 across u with a kink at u = 1/2 above the plane fixture: rows of control
// points at x = 0, 1, 2 with the given heights at y = 0 and y = 1.
QEL_Surface3d_ptr kinkedSheet(const double (&z)[3][2])
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 3, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 2; ++j)
            s->setControlPoint(i, j, QEL_3dPoint(double(i), double(j), z[i][j]));
    return s;
}

TEST(DistPairFeet, PlaneAndKinkedSheetMeetAtTheLowestControlHeight)
{
    const QEL_Surface3d_ptr base(plane());
    // Every sheet lies over the plane's rectangle, so its lowest point (a control point, the
    // sheet being bilinear per piece) is at the distance of its height.
    struct Case {
        const char* name;
        double z[3][2];
    };
    const Case cases[] = {
        {"valley along the kink", {{1.0, 1.0}, {0.3, 0.3}, {0.8, 0.8}}},
        {"valley falling along v", {{1.0, 0.9}, {0.5, 0.3}, {0.8, 0.7}}},
        {"ridge along the kink", {{0.3, 0.3}, {0.9, 0.9}, {0.5, 0.5}}},
        {"ridge with a low corner", {{0.6, 0.35}, {0.9, 1.1}, {0.5, 0.7}}},
        {"tilted plane piece", {{0.2, 0.4}, {0.6, 0.8}, {1.0, 1.2}}},
        {"parallel plane", {{0.4, 0.4}, {0.4, 0.4}, {0.4, 0.4}}},
    };
    for (Case const& k : cases) {
        const QEL_Surface3d_ptr sheet = kinkedSheet(k.z);
        double truth = 1e300;
        for (auto const& row : k.z)
            truth = std::min({truth, row[0], row[1]});
        for (int order = 0; order < 2; ++order) {
            const QEL_Surface3d_ptr s1 = order == 0 ? base : sheet, s2 = order == 0 ? sheet : base;
            const std::string what = std::string(k.name) + (order == 0 ? " plane first" : " sheet first");
            for (int form = 0; form < 3; ++form) {
                QEL_3dPoint p1, p2;
                QEL_2dPoint a, b;
                double d = QEL_UNSET;
                QEL_Interval R[4] = {QEL_Interval(0, 1), QEL_Interval(0, 1), QEL_Interval(0, 1), QEL_Interval(0, 1)};
                if (form == 0)
                    d = DU::evalMinDist(s1, s2, &p1, &p2, &a, &b);
                else // the local form over the whole domains from the middles, or from far corners
                    d = DU::evalMinDist(s1, s2, form == 1 ? QEL_2dPoint(0.5, 0.5) : QEL_2dPoint(1, 1),
                                        form == 1 ? QEL_2dPoint(0.5, 0.5) : QEL_2dPoint(0, 1), R[0], R[1], R[2], R[3],
                                        &p1, &p2, &a, &b);
                const std::string at = what + " form " + std::to_string(form);
                ASSERT_NE(d, QEL_UNSET) << at;
                EXPECT_NEAR(d, truth, 1e-12) << at;
                EXPECT_NEAR(p1.Dist(s1->getPointAt(a[0], a[1])), 0.0, 1e-14) << at;
                EXPECT_NEAR(p2.Dist(s2->getPointAt(b[0], b[1])), 0.0, 1e-14) << at;
                EXPECT_NEAR(p1.Dist(p2), d, 1e-14) << at;
                expectStationary(surfacePairSlopes(s1, s2, a, b), 1e-10, at);
            }
        }
    }
}

// Kinks on either side of a curve-surface pair: a polyline whose corner is its lowest point over
// the plane, and lines under the valley sheet, nearest to its kink.
TEST(DistPairFeet, KinkedCurveOrSheetMeetsAtTheKink)
{
    const double valley[3][2] = {{1.0, 1.0}, {0.3, 0.3}, {0.8, 0.8}};
    const QEL_Surface3d_ptr base(plane()), sheet = kinkedSheet(valley);
    struct Case {
        const char* name;
        QEL_Curve3d_ptr curve;
        QEL_Surface3d_ptr surface;
        double truth;
    };
    const Case cases[] = {
        {"corner over the plane",
         clamped3d(1, {QEL_3dPoint(0.2, 0.3, 0.9), QEL_3dPoint(1.0, 0.5, 0.25), QEL_3dPoint(1.8, 0.7, 0.8)}), base,
         0.25},
        {"line across under the kink", clamped3d(1, {QEL_3dPoint(0.2, 0.5, 0.1), QEL_3dPoint(1.8, 0.5, 0.1)}), sheet,
         0.2},
        {"line along under the kink", clamped3d(1, {QEL_3dPoint(1.0, -0.5, 0.1), QEL_3dPoint(1.0, 1.5, 0.1)}), sheet,
         0.2},
        {"cubic across under the kink",
         clamped3d(3, {QEL_3dPoint(0.2, 0.5, 0.1), QEL_3dPoint(0.4, 0.5, 0.1), QEL_3dPoint(1.1, 0.5, 0.1),
                       QEL_3dPoint(1.8, 0.5, 0.1)}),
         sheet, 0.2},
    };
    for (Case const& k : cases) {
        QEL_3dPoint pc, ps;
        double t = 0;
        QEL_2dPoint uv;
        double d = DU::evalMinDist(k.curve, k.surface, &pc, &ps, &t, &uv);
        expectCurveSurfacePair(k.curve, k.surface, d, pc, ps, t, uv, k.truth, std::string(k.name) + " global");
        for (double t0 : {0.0, 0.3, 0.9}) {
            QEL_Interval T(0, 1), U(0, 1), V(0, 1);
            d = DU::evalMinDist(k.curve, k.surface, t0, QEL_2dPoint(1.0 - t0, t0), T, U, V, &pc, &ps, &t, &uv);
            expectCurveSurfacePair(k.curve, k.surface, d, pc, ps, t, uv, k.truth,
                                   std::string(k.name) + " local from " + std::to_string(t0));
        }
    }
}

// The sampled forms on samples that lie far from the pair: the search held at the end of its
// sample ranges goes on over the domains.
TEST(DistPairFeet, SampledFormsGoOnPastTheirSamples)
{
    auto samples = [](QEL_ListOfDouble const& u, QEL_ListOfDouble const& v, QEL_Surface3d_ptr const& s) {
        MatrixOfQEL_3dPoint net(u.size(), v.size());
        for (size_t i = 0; i < u.size(); ++i)
            for (size_t j = 0; j < v.size(); ++j)
                net(i, j) = s->getPointAt(u[i], v[j]);
        return net;
    };
    auto list = [](std::vector<double> const& x) {
        QEL_ListOfDouble l;
        for (double y : x)
            l.Append(y);
        return l;
    };
    const QEL_Surface3d_ptr base(plane());
    {
        const QEL_Curve3d_ptr line(clamped3d(1, {QEL_3dPoint(0.5, 0.3, 0.4), QEL_3dPoint(1.5, 0.7, 0.9)}));
        const QEL_ListOfDouble par = list({0.6, 0.8, 1.0}), u = list({0.7, 0.8, 0.9, 1.0}), v = list({0.8, 0.9, 1.0});
        ListOfQEL_3dPoint pts;
        for (size_t k = 0; k < par.size(); ++k)
            pts.Append(line->getPointAt(par[k]));
        QEL_3dPoint pc, ps;
        double t = 0;
        QEL_2dPoint uv;
        const double d = DU::evalMinDist(line, base, par, u, v, pts, samples(u, v, base), &pc, &ps, &t, &uv);
        expectCurveSurfacePair(line, base, d, pc, ps, t, uv, 0.4, "curve-surface");
    }
    {
        const double valley[3][2] = {{1.0, 0.9}, {0.5, 0.3}, {0.8, 0.7}};
        const QEL_Surface3d_ptr sheet = kinkedSheet(valley);
        const QEL_ListOfDouble u1 = list({0.0, 0.1}), v1 = list({0.0, 0.1, 0.2}), u2 = list({0.9, 1.0}),
                               v2 = list({0.0, 0.1});
        QEL_3dPoint p1, p2;
        QEL_2dPoint a, b;
        const double d = DU::evalMinDist(base, sheet, u1, v1, u2, v2, samples(u1, v1, base), samples(u2, v2, sheet),
                                         &p1, &p2, &a, &b);
        EXPECT_NEAR(d, 0.3, 1e-12);
        EXPECT_NEAR(p1.Dist(p2), d, 1e-14);
        expectStationary(surfacePairSlopes(base, sheet, a, b), 1e-10, "surface pair");
    }
}

// A bilinear patch whose u = 0 row collapses onto one corner: the triangle (0, 0), (2, 0), (2, 1)
// of the plane z = 0, the surface constant along v at u = 0.
TEST(DistPairFeet, CurveAgainstAPatchWithACollapsedRow)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 2, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), false));
    s->setControlPoint(0, 0, QEL_3dPoint(0, 0, 0));
    s->setControlPoint(0, 1, QEL_3dPoint(0, 0, 0));
    s->setControlPoint(1, 0, QEL_3dPoint(2, 0, 0));
    s->setControlPoint(1, 1, QEL_3dPoint(2, 1, 0));
    const QEL_Surface3d_ptr triangle(s);
    struct Case {
        const char* name;
        QEL_3dPoint a, b;
        double truth;
    };
    const Case cases[] = {
        {"over the inside", {1.5, 0.2, 0.3}, {1.8, 0.5, 0.5}, 0.3},
        {"beside the collapsed corner", {-0.4, 0.0, 0.3}, {-0.4, 0.0, 0.9}, 0.5},
        {"over the collapsed corner", {0.0, 0.0, 0.25}, {0.0, 0.0, 0.75}, 0.25},
    };
    for (Case const& k : cases) {
        const QEL_Curve3d_ptr c(clamped3d(1, {k.a, k.b}));
        QEL_3dPoint pc, ps;
        double t = 0;
        QEL_2dPoint uv;
        double d = DU::evalMinDist(c, triangle, &pc, &ps, &t, &uv);
        expectCurveSurfacePair(c, triangle, d, pc, ps, t, uv, k.truth, std::string(k.name) + " global");
        for (double v0 : {0.1, 0.9}) {
            QEL_Interval T(0, 1), U(0, 1), V(0, 1);
            d = DU::evalMinDist(c, triangle, 0.7, QEL_2dPoint(0.6, v0), T, U, V, &pc, &ps, &t, &uv);
            expectCurveSurfacePair(c, triangle, d, pc, ps, t, uv, k.truth, std::string(k.name) + " local");
        }
    }
}

// A start of a local curve-surface search.
struct PairStart {
    double t;
    QEL_2dPoint uv;
};

// The local curve-surface search from each start over the whole domains: its points on their
// objects at their parameters and their distance, no farther than the start (a local search only
// descends), and the pair stationary in the domains.
void expectLocalPairsStationary(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& patch,
                                std::vector<PairStart> const& starts)
{
    for (PairStart const& k : starts) {
        const std::string what = "from t " + std::to_string(k.t) + " uv " + std::to_string(k.uv[0]) + " " +
                                 std::to_string(k.uv[1]);
        QEL_Interval T(0, 1), U(0, 1), V(0, 1);
        QEL_3dPoint pc, ps;
        double t = 0;
        QEL_2dPoint uv;
        const double d = DU::evalMinDist(curve, patch, k.t, k.uv, T, U, V, &pc, &ps, &t, &uv);
        ASSERT_NE(d, QEL_UNSET) << what;
        EXPECT_NEAR(pc.Dist(curve->getPointAt(t)), 0.0, 1e-14) << what;
        EXPECT_NEAR(ps.Dist(patch->getPointAt(uv[0], uv[1])), 0.0, 1e-14) << what;
        EXPECT_NEAR(pc.Dist(ps), d, 1e-14) << what;
        // A local search only descends from its start.
        EXPECT_LE(d, curve->getPointAt(k.t).Dist(patch->getPointAt(k.uv[0], k.uv[1]))) << what;
        expectStationary(curveSurfaceSlopes(curve, patch, t, uv, T, U, V), 1e-9, what);
    }
}

// A rational quadratic that runs out along a line and back (its end control points coincide, so
// its speed vanishes where it turns) against a rational bicubic-by-quadratic patch along whose u
// the distance is concave beside the start: the joint steps and their damped fallback move the
// curve parameter alone there, so the surface point has to reach the curve point's foot first.
TEST(DistPairFeet, CurveTurningBackReachesAStationaryPairOnARationalPatch)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), true));
    const double cp[3][4] = {{1.5, 1.125, 1.5, 1.375}, {3.75, -2.875, 0.625, 1.625}, {1.5, 1.125, 1.5, 1.75}};
    for (size_t i = 0; i < 3; ++i) {
        c->setControlPoint(i, QEL_3dPoint(cp[i][0], cp[i][1], cp[i][2]));
        c->setControlWeight(i, cp[i][3]);
    }
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), true));
    const double sp[4][3][4] = {
        {{1.625, 1.875, 4, 1.25}, {-1.25, -2.25, -0.75, 1.125}, {-2.75, 1.875, -2.875, 1.75}},
        {{3.5, -2.375, 2, 0.375}, {0.625, 1.375, 3.875, 0.25}, {-2.75, -0.875, 3.375, 2.125}},
        {{-0.875, -3.625, -0.875, 0.875}, {-2.625, 3.875, 1.25, 0.625}, {0.375, 0, -1.25, 1.75}},
        {{3.75, -0.625, -1, 1.625}, {0, 1.125, -2.25, 1.625}, {2.375, 1.875, -1.125, 2.25}}};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 3; ++j) {
            s->setControlPoint(i, j, QEL_3dPoint(sp[i][j][0], sp[i][j][1], sp[i][j][2]));
            s->setControlWeight(i, j, sp[i][j][3]);
        }
    const QEL_Curve3d_ptr curve(c);
    const QEL_Surface3d_ptr patch(s);
    // The curve turns back where its speed all but vanishes: a tenth of a millionth of its chord.
    QEL_3dPoint q;
    QEL_3dVector d1;
    ASSERT_TRUE(curve->evalDeriv1At(0.46989120883605284, q, d1, QEL_LIMIT_FROM_ABOVE));
    EXPECT_LT(d1.Length(), 1e-6);
    const std::vector<PairStart> starts = {{0.27681060834326576, {0.98327337200473852, 0.12056998004558769}},
                                           {0.3, {0.95, 0.1}},
                                           {0.25, {0.9, 0.2}}};
    expectLocalPairsStationary(curve, patch, starts);
}

// A rational quadratic against a rational bicubic-by-quadratic patch whose control points all lie
// on one line: the patch's derivatives are parallel everywhere, so the pair's Hessian is singular
// and the damped steps stall with the gradient still well above rounding.
TEST(DistPairFeet, CurveAgainstARationalPatchCollapsedOntoALineEndsStationary)
{
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0, 1.0})
        knots.Append(k);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, knots), true));
    const double cp[5][4] = {{1.25, -2.875, -2.5, 1.125},
                             {3, 1, -3.875, 0.5},
                             {2.125, 0.25, 1.875, 1.75},
                             {-0.5, -0.25, -1.875, 2.375},
                             {1, -3.75, -1, 1.125}};
    for (size_t i = 0; i < 5; ++i) {
        c->setControlPoint(i, QEL_3dPoint(cp[i][0], cp[i][1], cp[i][2]));
        c->setControlWeight(i, cp[i][3]);
    }
    // The net's points are a + (b - a) k for these k, with these weights.
    const QEL_3dPoint a(-1.375, 0.21875, 0.5625), b(0.125, 2.34375, 3.3125);
    const double k[6][3] = {{-1.25, 1, -0.25}, {0.25, -0.5, 1}, {0, -1.25, -0.5},
                            {1, 0, -0.25}, {0.75, -1.25, -0.75}, {1, 1, 0}};
    const double w[6][3] = {{0.375, 2, 0.5}, {0.25, 2, 1.875}, {2.5, 0.375, 2.5},
                            {2.125, 2, 0.25}, {2.75, 2.25, 1.5}, {1.125, 2.5, 1.75}};
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(3, 6, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), true));
    for (size_t i = 0; i < 6; ++i)
        for (size_t j = 0; j < 3; ++j) {
            s->setControlPoint(i, j, a + (b - a) * k[i][j]);
            s->setControlWeight(i, j, w[i][j]);
        }
    const QEL_Curve3d_ptr curve(c);
    const QEL_Surface3d_ptr patch(s);
    const QEL_2dPoint starts[] = {{0.58838674000013158, 0.43143370988191354}, {0.3, 0.6}, {0.7, 0.2}};
    for (QEL_2dPoint const& st : starts) {
        for (double t0 : {0.71750649815354051, 0.4, 0.9}) {
            const std::string what = "from t " + std::to_string(t0) + " uv " + std::to_string(st[0]) + " " +
                                     std::to_string(st[1]);
            QEL_Interval T(0, 1), U(0, 1), V(0, 1);
            QEL_3dPoint pc, ps;
            double t = 0;
            QEL_2dPoint uv;
            const double d = DU::evalMinDist(curve, patch, t0, st, T, U, V, &pc, &ps, &t, &uv);
            ASSERT_NE(d, QEL_UNSET) << what;
            EXPECT_NEAR(pc.Dist(curve->getPointAt(t)), 0.0, 1e-14) << what;
            EXPECT_NEAR(ps.Dist(patch->getPointAt(uv[0], uv[1])), 0.0, 1e-14) << what;
            EXPECT_NEAR(pc.Dist(ps), d, 1e-14) << what;
            EXPECT_LE(d, curve->getPointAt(t0).Dist(patch->getPointAt(st[0], st[1])) + 1e-14) << what;
            // The surface point lies on the line.
            QEL_3dVector ab = b - a;
            ab.normalize();
            EXPECT_NEAR(CrossProduct(ps - a, ab).Length(), 0.0, 1e-12) << what;
            expectStationary(curveSurfaceSlopes(curve, patch, t, uv, T, U, V), 1e-10, what);
        }
    }
}

// A surface of the given degrees in u and v on a net of N x M points (x, y, z, w) over clamped
// uniform knots on [0, 1], rational unless told otherwise (then the weights are not read).
template <size_t N, size_t M>
QEL_Surface3d_ptr rationalNet(size_t du, size_t dv, const double (&net)[N][M][4], bool rational = true)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(du, N, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(dv, M, QEL_Interval(0, 1), true), rational));
    for (size_t i = 0; i < N; ++i)
        for (size_t j = 0; j < M; ++j) {
            s->setControlPoint(i, j, QEL_3dPoint(net[i][j][0], net[i][j][1], net[i][j][2]));
            if (rational)
                s->setControlWeight(i, j, net[i][j][3]);
        }
    return s;
}

// Checks a surface pair over the whole domains: each point on its patch at its parameters, their
// distance, and the pair stationary in the domains.
void expectSurfacePair(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, double d, QEL_3dPoint const& p1,
                       QEL_3dPoint const& p2, QEL_2dPoint const& uv1, QEL_2dPoint const& uv2, std::string const& what)
{
    ASSERT_NE(d, QEL_UNSET) << what;
    EXPECT_NEAR(p1.Dist(s1->getPointAt(uv1[0], uv1[1])), 0.0, 1e-14) << what;
    EXPECT_NEAR(p2.Dist(s2->getPointAt(uv2[0], uv2[1])), 0.0, 1e-14) << what;
    EXPECT_NEAR(p1.Dist(p2), d, 1e-14) << what;
    expectStationary(surfacePairSlopes(s1, s2, uv1, uv2), 1e-10, what);
}

// A rational bicubic patch whose net gathers on one point against one whose net lies on a line
// (its derivatives parallel everywhere): the pair's Hessian is singular, and the damped steps
// stall with the gradient still well above rounding.
TEST(DistPairFeet, SurfaceAgainstARationalPatchCollapsedOntoALineEndsStationary)
{
    const double net1[4][6][4] = {
        {{2.625, -2, -3.375, 2.25}, {3.75, 2.625, -3.875, 2.75}, {-1.625, 0.125, -2.875, 1.5},
         {-1.5, 0.875, 0.125, 2.625}, {2.625, -2, -3.375, 1}, {2.625, -2, -3.375, 1.75}},
        {{2.625, -2, -3.375, 2.25}, {2.625, -2, -3.375, 2.625}, {2.625, -2, -3.375, 0.25},
         {2.625, -2, -3.375, 0.375}, {3.125, -0.375, 1, 1.25}, {2.625, -2, -3.375, 2.375}},
        {{2.625, -2, -3.375, 2.125}, {2.625, -2, -3.375, 1.5}, {2.625, -2, -3.375, 2.75},
         {2.875, 1.375, 3, 1}, {2.625, -2, -3.375, 0.75}, {-3.5, 1.875, 2, 0.75}},
        {{2.625, -2, -3.375, 1.5}, {2.625, -2, -3.375, 2.125}, {2.125, -3.125, -0.375, 1.875},
         {2.625, -2, -3.375, 3}, {0.75, -2.375, -1.125, 1.25}, {2.625, -2, -3.375, 1.125}}};
    const double net2[6][5][4] = {
        {{-4.84375, 7.09375, -2.75, 2.75}, {3.40625, -5.15625, 1.25, 0.625}, {-2.78125, 4.03125, -1.75, 2},
         {2.375, -3.625, 0.75, 1.5}, {3.40625, -5.15625, 1.25, 2.875}},
        {{-0.71875, 0.96875, -0.75, 2.875}, {4.4375, -6.6875, 1.75, 0.375}, {3.40625, -5.15625, 1.25, 1.5},
         {1.34375, -2.09375, 0.25, 0.5}, {2.375, -3.625, 0.75, 0.875}},
        {{3.40625, -5.15625, 1.25, 0.625}, {-5.875, 8.625, -3.25, 2.375}, {3.40625, -5.15625, 1.25, 0.625},
         {-4.84375, 7.09375, -2.75, 1.875}, {0.3125, -0.5625, -0.25, 1.75}},
        {{-1.75, 2.5, -1.25, 0.375}, {-4.84375, 7.09375, -2.75, 1}, {5.46875, -8.21875, 2.25, 0.25},
         {-0.71875, 0.96875, -0.75, 1.5}, {2.375, -3.625, 0.75, 2.5}},
        {{-4.84375, 7.09375, -2.75, 1}, {-3.8125, 5.5625, -2.25, 2.875}, {2.375, -3.625, 0.75, 1},
         {2.375, -3.625, 0.75, 2.25}, {-2.78125, 4.03125, -1.75, 1.5}},
        {{5.46875, -8.21875, 2.25, 1.5}, {5.46875, -8.21875, 2.25, 2.75}, {4.4375, -6.6875, 1.75, 2.5},
         {0.3125, -0.5625, -0.25, 2.75}, {-1.75, 2.5, -1.25, 1.125}}};
    const QEL_Surface3d_ptr s1 = rationalNet(3, 3, net1), line = rationalNet(3, 3, net2);
    // The second net lies on the line through these points.
    const QEL_3dPoint a(2.375, -3.625, 0.75), b(3.40625, -5.15625, 1.25);
    QEL_3dVector ab = b - a;
    ab.normalize();
    struct Start {
        QEL_2dPoint w1, w2;
    };
    const Start starts[] = {{{0.52894145390559133, 0.20723656281109559}, {0.92298030554020916, 0.70531394714798556}},
                            {{0.5, 0.3}, {0.8, 0.6}},
                            {{0.6, 0.1}, {0.9, 0.9}}};
    for (Start const& k : starts) {
        const std::string what = "from " + std::to_string(k.w1[0]) + " " + std::to_string(k.w1[1]) + ", " +
                                 std::to_string(k.w2[0]) + " " + std::to_string(k.w2[1]);
        QEL_Interval R[4] = {QEL_Interval(0, 1), QEL_Interval(0, 1), QEL_Interval(0, 1), QEL_Interval(0, 1)};
        QEL_3dPoint p1, p2;
        QEL_2dPoint uv1, uv2;
        const double d = DU::evalMinDist(s1, line, k.w1, k.w2, R[0], R[1], R[2], R[3], &p1, &p2, &uv1, &uv2);
        expectSurfacePair(s1, line, d, p1, p2, uv1, uv2, what);
        EXPECT_LE(d, s1->getPointAt(k.w1[0], k.w1[1]).Dist(line->getPointAt(k.w2[0], k.w2[1])) + 1e-14) << what;
        EXPECT_NEAR(CrossProduct(p2 - a, ab).Length(), 0.0, 1e-12) << what;
    }
}

// Two patches of degree 1 that cross where the second's v reaches the end of its range: a search
// that stops with v a snap tolerance short of the end, where the point is that of the end, cannot
// move it on, and the step of the other parameters assumes it does; on the end they meet.
TEST(DistPairFeet, SurfacePairWithAParameterInTheSnapZoneOfItsEndGoesOntoIt)
{
    const double net1[3][4][4] = {
        {{3.375, 1.625, -2.5, 2.75}, {0.5, 1.875, 0.625, 0.875}, {2.125, 2.25, 0.375, 1.375},
         {2.875, 1.625, -1.375, 2.75}},
        {{-0.75, 0.875, 1.125, 1.125}, {-0.125, 3.375, 2.25, 0.625}, {-3.375, -1.25, -1.25, 2.875},
         {2.375, -4, 2.625, 1}},
        {{-0.125, 0.5, -2, 1.75}, {-0.5, 1.75, -0.625, 1}, {-1.875, -0.625, -3.125, 0.375},
         {1.375, -2.875, -3.625, 1.375}}};
    const double net2[4][3][4] = {
        {{-0.5, -1.75, 2.625, 1}, {2.125, 0.75, 2.75, 1}, {-2.625, 2.375, -1.5, 1}},
        {{-3.75, -2.25, -1.125, 1}, {2.25, 2.375, 3, 1}, {-3.25, 2.875, 3.25, 1}},
        {{2.625, -3.25, 2.625, 1}, {0.625, 0.375, 0.875, 1}, {1.25, -1.875, -3.875, 1}},
        {{2.75, -0.5, -2.875, 1}, {3.375, 2.375, 3.75, 1}, {3.625, 1.375, -2.25, 1}}};
    const QEL_Surface3d_ptr s1 = rationalNet(1, 1, net1), s2 = rationalNet(1, 1, net2);
    QEL_Interval R[4] = {QEL_Interval(0, 1), QEL_Interval(0, 1), QEL_Interval(0, 1), QEL_Interval(0, 1)};
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const double d = DU::evalMinDist(s1, s2, QEL_2dPoint(0.47998908761170106, 0.31681459568261067),
                                     QEL_2dPoint(0.81162931985152498, 0.35053433559565017), R[0], R[1], R[2], R[3],
                                     &p1, &p2, &uv1, &uv2);
    expectSurfacePair(s1, s2, d, p1, p2, uv1, uv2, "crossing");
    EXPECT_NEAR(d, 0.0, 1e-12);
    // The search meets the crossing on the end v = 1 of the second patch.
    EXPECT_EQ(uv2[1], 1.0);
}

// A global surface pair whose start projection (the foot on the second patch of a point of the
// first) is nearer by rounding alone than the pair polished from the samples: the projection stood
// in, the pair polished from it was refused for being farther by rounding, and the residual
// reported was that of the polished pair, so the search ended on the projection, whose first
// patch point is no foot. The first patch is bilinear per piece, the second collapses onto a point
// along most of its net; their nearest pair has a corner of the second against the kink v = 1/2
// of the first.
TEST(DistPairFeet, SurfacePairNearestByRoundingToAStartProjectionEndsStationary)
{
    const double net1[3][3][4] = {
        {{6.125, 2.6875, 3.65625, 1}, {-2.6270886675342369, -2.9989301946775861, 2.9988283084564036, 1},
         {4.875, 1.875, 3.5625, 1}},
        {{-0.12886825586855208, -1.3730186982136685, 3.1853300028054465, 1}, {3.625, 1.0625, 3.46875, 1},
         {6.125, 2.6875, 3.65625, 1}},
        {{-1.375, -2.1875, 3.09375, 1}, {1.1118916123702987, -0.55578594779942125, 3.2738965142565091, 1},
         {1.125, -0.5625, 3.28125, 1}}};
    const double net2[4][4][4] = {
        {{-3.375, -3.75, 1.375, 1}, {-3.375, -3.75, 1.375, 1}, {-3.375, -3.75, 1.375, 1}, {-3.375, -3.75, 1.375, 1}},
        {{-3.125, -3.25, 0, 1}, {-3.375, -3.75, 1.375, 1}, {-0.375, -3, 0.125, 1}, {-2.125, -1.375, -4, 1}},
        {{-3.375, -3.75, 1.375, 1}, {-3.375, -3.75, 1.375, 1}, {-3.375, -3.75, 1.375, 1}, {-2, 3, -1, 1}},
        {{-2.125, -3.25, 2.625, 1}, {-3.375, -3.75, 1.375, 1}, {-1.875, -0.125, -1.375, 1}, {-3.625, -3, 0.625, 1}}};
    const QEL_Surface3d_ptr s1 = rationalNet(1, 1, net1, false), s2 = rationalNet(2, 2, net2, false);
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const double d = DU::evalMinDist(s1, s2, &p1, &p2, &uv1, &uv2);
    expectSurfacePair(s1, s2, d, p1, p2, uv1, uv2, "global");
}

// A global surface pair whose first patch's u search stops inside the snap zone of its range
// start, where the evaluator puts u on the start: a step into that zone does not move the point,
// and the steps of the others that assume it does stall; held on the start, they finish. Both
// patches are nearly collapsed onto lines (a cubic-by-linear and a linear-by-quadratic one).
TEST(DistPairFeet, SurfacePairStoppedInTheSnapZoneOfARangeStartEndsStationary)
{
    const double net1[5][2][4] = {
        {{3.75, 2.25, -2.5, 1}, {-7.40625, -3.65625, -0.96875, 1}},
        {{10.125, 5.625, -3.375, 1}, {-7.40625, -3.65625, -0.96875, 1}},
        {{8.53125, 4.78125, -3.15625, 1}, {0.5625, 0.5625, -2.0625, 1}},
        {{-5.7968455516929538, -2.8179450254981031, -1.1919240832172087, 1}, {6.9375, 3.9375, -2.9375, 1}},
        {{6.9907394995285017, 3.9189819132074777, -2.9525459455189242, 1},
         {-7.3620568014530718, -3.6716215473206706, -0.98123938219804496, 1}}};
    const double net2[2][4][4] = {
        {{0.88839318499284536, 1.9565321792056309, 1.0911660347232859, 1}, {1.34375, 0.78125, 1.625, 1},
         {2.21875, -1.59375, 2.625, 1}, {2, -1, 2.375, 1}},
        {{1.125, 1.375, 1.375, 1}, {0.23742699380556606, 3.7413974168143347, 0.3511774619473883, 1},
         {2.4375, -2.1875, 2.875, 1}, {1.34375, 0.78125, 1.625, 1}}};
    const QEL_Surface3d_ptr s1 = rationalNet(3, 1, net1, false), s2 = rationalNet(1, 2, net2, false);
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const double d = DU::evalMinDist(s1, s2, &p1, &p2, &uv1, &uv2);
    expectSurfacePair(s1, s2, d, p1, p2, uv1, uv2, "global");
    // A parameter inside the snap zone of its start is put on it.
    const double tol = s1->getParameterSnapTolerances()[0];
    EXPECT_TRUE(uv1[0] == 0.0 || uv1[0] > tol) << uv1[0];
}

// A rational quadratic against a rational biquadratic patch whose net gathers on one point but
// for a few control points, so that its v derivative all but vanishes over a stretch of u: the
// pair's damped steps there move v alone, by a lot for a little gain, and the pair stalled far
// from its foot.
TEST(DistPairFeet, CurveAgainstAPatchWhoseSpeedAlongVVanishesEndsStationary)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), true));
    const double cp[3][4] = {{3.875, 0, -2.625, 0.5}, {3, 0.25, 2.875, 2.625}, {3, 0.25, 2.875, 0.875}};
    for (size_t i = 0; i < 3; ++i) {
        c->setControlPoint(i, QEL_3dPoint(cp[i][0], cp[i][1], cp[i][2]));
        c->setControlWeight(i, cp[i][3]);
    }
    const double a[3] = {-2.375, -1.5, -3.375};
    const double net[5][3][4] = {{{a[0], a[1], a[2], 1.875}, {3.375, -0.75, -0.75, 0.875}, {a[0], a[1], a[2], 2.875}},
                                 {{a[0], a[1], a[2], 1.875}, {a[0], a[1], a[2], 1.75}, {a[0], a[1], a[2], 1.625}},
                                 {{a[0], a[1], a[2], 1.125}, {2.75, 3.125, -2.375, 0.625}, {a[0], a[1], a[2], 3}},
                                 {{a[0], a[1], a[2], 2.5}, {a[0], a[1], a[2], 2.5}, {a[0], a[1], a[2], 2.75}},
                                 {{a[0], a[1], a[2], 1.875}, {3, -1.75, -3.75, 2.375}, {a[0], a[1], a[2], 2}}};
    const QEL_Curve3d_ptr curve(c);
    const QEL_Surface3d_ptr patch = rationalNet(2, 2, net);
    const std::vector<PairStart> starts = {{0.19054527149264591, {0.79018480245850609, 0.25642152377411936}},
                                           {0.2, {0.75, 0.3}}};
    expectLocalPairsStationary(curve, patch, starts);
}

// A NURBS net of homogeneous rows {x, y, z, w} with uniform clamped knots on [0, 1].
QEL_Surface3d_ptr netOf(size_t du, size_t dv, std::vector<std::vector<std::array<double, 4>>> const& rows)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(du, rows.size(), QEL_Interval(0, 1), true),
                                    QEL_KnotVector(dv, rows[0].size(), QEL_Interval(0, 1), true), true));
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size(); ++j) {
            s->setControlPoint(i, j, QEL_3dPoint(rows[i][j][0], rows[i][j][1], rows[i][j][2]));
            s->setControlWeight(i, j, rows[i][j][3]);
        }
    return s;
}

QEL_Curve3d_ptr curveOf(size_t degree, std::vector<std::array<double, 4>> const& points)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(degree, points.size(), QEL_Interval(0, 1), true), true));
    for (size_t i = 0; i < points.size(); ++i) {
        c->setControlPoint(i, QEL_3dPoint(points[i][0], points[i][1], points[i][2]));
        c->setControlWeight(i, points[i][3]);
    }
    return c;
}

// Local curve-surface searches that the steps brought onto a saddle of the distance (the
// gradient all but gone, the distance falling along a direction of negative curvature, so slowly
// at first that no damped step sees it): the pair goes on to a local minimum, stationary in its
// ranges, no farther than its start, and no point of a fine grid around it in its ranges is
// nearer.
TEST(DistPairFeet, LocalCurveSurfacePairLeavesASaddleOfTheDistance)
{
    struct Case {
        const char* name;
        QEL_Curve3d_ptr curve;
        QEL_Surface3d_ptr patch;
        double t;
        QEL_2dPoint uv;
        QEL_Interval T, U, V;
    };
    const Case cases[] = {
        {"rational cubic over a patch with a collapsed row",
         curveOf(3, {{0.75, -3.375, 1.625, 0.75}, {2.75, 1, -0.125, 1.75}, {-4, -3.375, -0.5, 1},
                     {1.75, 2.5, 2.375, 1.75}, {1.125, -3.75, -0.125, 0.375}, {3.5, -2, -0.875, 2.25}}),
         netOf(2, 3,
               {{{-1.75, 0.5, 1, 1.625}, {0, 1.125, 3.375, 1.5}, {-1.125, -3.125, 1.875, 2.125},
                 {0.25, -0.375, -3.25, 1.25}, {3, -2.75, 2.875, 1.875}},
                {{-1.75, 0.5, 1, 1.375}, {-1.25, -0.5, -1.25, 1.375}, {-3.75, -3.75, 1, 1.25},
                 {0, 3, 1.375, 0.25}, {-0.75, 3.75, 3.5, 0.375}},
                {{-1.75, 0.5, 1, 0.375}, {4, 1.75, -4, 2.125}, {-0.875, -0.375, 3.625, 2.5},
                 {-0.25, -2.875, 0.125, 0.375}, {0.25, 2.625, 0.125, 1.125}},
                {{-1.75, 0.5, 1, 1.125}, {-2, 1.125, 3.875, 1.75}, {4, 0.25, 1, 2.125},
                 {-3.25, -3.5, -2.25, 2.25}, {-0.375, 1.625, -2.125, 2}}}),
         0.1875, {0.9375, 0.375}, {0, 1}, {0, 1}, {0.1875, 0.8125}},
        {"quadratic over a rational cubic-by-linear patch",
         curveOf(2, {{0.125, 1.625, -1.875, 1}, {-3.125, 2, 1.125, 1}, {2.5, -2.375, -1.75, 1}}),
         netOf(3, 1,
               {{{2.625, 3.125, -2.125, 2}, {-0.625, 0.5, -0.125, 2.125}, {-0.5, -2.375, -3.75, 1.125}},
                {{0.875, 1, -3.625, 1.75}, {-1.625, -3, -3.75, 2.125}, {-2.75, 3.25, 2.75, 0.875}},
                {{4, 0.625, 0.875, 0.75}, {0.25, 2.125, 3, 2.25}, {-4, -2.375, 3.25, 2.375}},
                {{0.25, 1.375, -2.75, 0.25}, {-4, -0.375, 1.25, 1.75}, {1.125, -0.375, -3.125, 1.125}},
                {{-1.375, 0.875, -1.75, 1.75}, {0.25, -0.125, -0.75, 2}, {2.375, 0.25, 0.875, 1.625}}}),
         0.25, {0.25, 0.875}, {0, 1}, {0.3125, 1}, {0, 1}},
        {"rational quadratic over a patch whose first row and column all but meet in a point",
         curveOf(2, {{-1.875, 2.125, -2, 0.375}, {-3.625, -2.25, 1.25, 1}, {2.625, 3.875, -3.5, 1.375}}),
         netOf(2, 2,
               {{{2.375000339466673, -2.3750019774909994, 0.24999880629644966, 1},
                 {2.3750009930460867, -2.3749982827233871, 0.25000278714891766, 1},
                 {2.3749969284714965, -2.3749990508873213, 0.25000173729890346, 1},
                 {2.3749973366427097, -2.3750043442050996, 0.24999753774139502, 1},
                 {2.3749984636002219, -2.3750019052933764, 0.25000481306835559, 1}},
                {{2.3750017094226212, -2.3750036166597144, 0.24999706261491192, 1}, {2.5, 0.75, 1.875, 1},
                 {0.875, -3.375, -2.375, 1}, {2.625, 1.625, -1.875, 1}, {-3.625, 0.625, -2.25, 1}},
                {{2.3749960325953943, -2.3749962562349136, 0.25000103981290916, 1}, {1.125, 0.125, 2, 1},
                 {1, 1.875, -0.625, 1}, {-3.625, -2.75, 1.75, 1}, {-2.5, -2.25, -2.625, 1}}}),
         0.3125, {0.9375, 0.75}, {0.5, 0.9375}, {0, 1}, {0.3125, 0.5625}},
    };
    for (Case const& k : cases) {
        QEL_Interval T = k.T, U = k.U, V = k.V;
        QEL_3dPoint pc, ps;
        double t = 0;
        QEL_2dPoint uv;
        const double d = DU::evalMinDist(k.curve, k.patch, k.t, k.uv, T, U, V, &pc, &ps, &t, &uv);
        ASSERT_NE(d, QEL_UNSET) << k.name;
        EXPECT_NEAR(pc.Dist(k.curve->getPointAt(t)), 0.0, 1e-14) << k.name;
        EXPECT_NEAR(ps.Dist(k.patch->getPointAt(uv[0], uv[1])), 0.0, 1e-14) << k.name;
        EXPECT_NEAR(pc.Dist(ps), d, 1e-14) << k.name;
        expectStationary(curveSurfaceSlopes(k.curve, k.patch, t, uv, T, U, V), 1e-9, k.name);
        double nearest = d;
        for (int a = -12; a <= 12; ++a)
            for (int b = -12; b <= 12; ++b)
                for (int c = -12; c <= 12; ++c) {
                    const double x = t + 1e-4 * a, y = uv[0] + 1e-4 * b, z = uv[1] + 1e-4 * c;
                    if (T.contains(x) && U.contains(y) && V.contains(z))
                        nearest = std::min(nearest, k.curve->getPointAt(x).Dist(k.patch->getPointAt(y, z)));
                }
        EXPECT_GE(nearest, d - 1e-13) << k.name;
    }
}

// Rational patches that cross beside a domain end: the pairs at distance 0 form a curve, along
// which the Hessian of the distance is singular, and the polish crept towards it until its steps
// reached the snap zone of the end, where the point stops moving. The global pair meets the
// crossing: distance 0 to rounding, stationary in the domains.
TEST(DistPairFeet, GlobalSurfacePairOfCrossingPatchesMeetsTheCrossingBesideADomainEnd)
{
    struct Case {
        const char* name;
        QEL_Surface3d_ptr s1, s2;
    };
    const Case cases[] = {
        {"biquadratic against a quadratic-by-linear patch",
         netOf(2, 2,
               {{{-0.625, 4, 1.75, 2.25}, {4, 2.625, -1.5, 0.5}, {-3.875, 3, -4, 0.25}},
                {{-0.125, 0.75, 1.75, 0.75}, {3.375, 1, -1.875, 0.625}, {-2.5, 0.75, -3, 0.75}},
                {{-3.625, -2.25, 2.75, 0.75}, {-2.375, 2, -3.375, 1.75}, {1.125, 1.5, 0.625, 0.875}}}),
         netOf(2, 1,
               {{{-1.375, -0.875, 1.375, 2.125}, {-0.125, 0.375, 3, 0.375}},
                {{1.75, 1.375, -1.875, 0.5}, {2.75, 1.5, -0.25, 0.625}},
                {{1.375, 1.375, -3.375, 1.5}, {2.875, -3.5, 1.875, 0.875}},
                {{-3.375, -0.25, -1, 1}, {4, 3.125, 3.5, 2.5}}})},
        {"cubic-by-quadratic with a collapsed corner against a cubic-by-linear patch",
         netOf(3, 2,
               {{{-1.125, 2.125, -1.875, 0.625}, {-1.125, 2.125, -1.875, 2.25}, {-1, -0.625, 3, 2.5}},
                {{-1.125, 2.125, -1.875, 0.75}, {-1.125, 2.125, -1.875, 2}, {2.625, 2.75, 2.25, 2}},
                {{3.625, 3.875, -1.375, 0.875}, {3.375, -2.25, 0.375, 2.25}, {-0.25, 2.125, -2.75, 1.25}},
                {{2.875, 0.75, 1.375, 0.75}, {1.375, 3, 3.25, 2.125}, {-2.5, -2.375, 1.125, 1.25}},
                {{-0.375, -2.375, -0.875, 0.625}, {-0.375, 2.25, -1.75, 2}, {2.375, -2.875, -2.25, 0.5}}}),
         netOf(3, 1,
               {{{-2.125, 0.25, 2.375, 1}, {-2.25, -2, 3.625, 1.625}, {0.625, -1, -1.875, 1.25},
                 {-3.75, -2.75, 2.875, 2.5}},
                {{1.5, 1.375, 2, 0.5}, {2.75, -3, 0.875, 0.375}, {-0.625, 0.625, 3.375, 0.875},
                 {0.625, -1.75, -3, 2.5}},
                {{2.5, 3.5, -0.375, 2.5}, {-2.375, -3.625, -1, 1.75}, {1.25, 2.625, -1.5, 2},
                 {-1.25, -2.375, -2.5, 1.875}},
                {{2.375, 3.125, -2, 1.875}, {-0.75, -1.125, -0.75, 0.5}, {-0.625, 0.875, 1.125, 1},
                 {0.75, 3.125, 2.875, 1.25}},
                {{3.5, 1.25, 2.375, 0.375}, {-1, -3.125, -2.5, 0.875}, {0.75, 2.25, -3.75, 2.5},
                 {0, 1.25, 1.625, 1.625}}})},
    };
    for (Case const& k : cases) {
        QEL_3dPoint p1, p2;
        QEL_2dPoint uv1, uv2;
        const double d = DU::evalMinDist(k.s1, k.s2, &p1, &p2, &uv1, &uv2);
        expectSurfacePair(k.s1, k.s2, d, p1, p2, uv1, uv2, k.name);
        EXPECT_LE(d, 1e-12) << k.name;
    }
}

// The local surface pair search from the starts in the ranges: its points on their patches at
// their parameters and their distance, no farther than the starts (a local search only descends),
// and the pair stationary in the ranges it hands back.
void expectLocalSurfacePair(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_2dPoint const& start1,
                            QEL_2dPoint const& start2, QEL_Interval const (&ranges)[4], std::string const& what)
{
    QEL_Interval R[4] = {ranges[0], ranges[1], ranges[2], ranges[3]};
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const double d = DU::evalMinDist(s1, s2, start1, start2, R[0], R[1], R[2], R[3], &p1, &p2, &uv1, &uv2);
    ASSERT_NE(d, QEL_UNSET) << what;
    EXPECT_NEAR(p1.Dist(s1->getPointAt(uv1[0], uv1[1])), 0.0, 1e-14) << what;
    EXPECT_NEAR(p2.Dist(s2->getPointAt(uv2[0], uv2[1])), 0.0, 1e-14) << what;
    EXPECT_NEAR(p1.Dist(p2), d, 1e-14) << what;
    EXPECT_LE(d, s1->getPointAt(start1[0], start1[1]).Dist(s2->getPointAt(start2[0], start2[1]))) << what;
    expectStationary(surfacePairSlopes(s1, s2, uv1, uv2, R), 1e-9, what);
}

// A local surface pair search to check: the patches, the starts and the ranges.
struct LocalPairCase {
    const char* name;
    QEL_Surface3d_ptr s1, s2;
    QEL_2dPoint a, b;
    QEL_Interval ranges[4];
};

// Local surface pairs that the steps left on a saddle of the distance: the pair goes on to a
// local minimum, stationary in its ranges and no farther than its start.
TEST(DistPairFeet, LocalSurfacePairLeavesASaddleOfTheDistance)
{
    using Case = LocalPairCase;
    const Case cases[] = {
        {"cubic-by-linear against a biquadratic patch with a collapsed corner",
         netOf(3, 1,
               {{{3.625, -1, 3, 1}, {-3.375, 1.625, -0.5, 1}, {-2.75, -1.75, 0.875, 1}, {-1.25, -0.75, -2.25, 1}},
                {{0.625, -3, -3.25, 1}, {1.5, -0.875, -3, 1}, {-0.375, -3.125, -3.625, 1}, {-3.25, 2.375, 1.625, 1}},
                {{3, -2.125, 2.5, 1}, {1.875, -3.75, 1.125, 1}, {-3.75, 1.625, 0.25, 1}, {-0.875, 3.25, 2.625, 1}},
                {{1.5, 0.75, 1.5, 1}, {-0.75, 2.125, 3.5, 1}, {3.875, 1.75, 1.5, 1}, {-1.375, 1.625, 3.375, 1}},
                {{0.875, -4, 4, 1}, {0.75, 0.375, 2.875, 1}, {3.875, -1.25, -2.375, 1}, {-3.25, 0, -4, 1}},
                {{-0.75, -2.25, 1, 1}, {-2.5, -1.25, -1.625, 1}, {-1, -3.75, -0.75, 1}, {3.125, -1.875, -3.875, 1}}}),
         netOf(2, 2,
               {{{-3.25, 1.25, 0.5, 1}, {-3.25, 1.25, 0.5, 1}, {0.25, -0.5, -1.875, 1}},
                {{-3.25, 1.25, 0.5, 1}, {-3.25, 1.25, 0.5, 1}, {-0.875, 2.25, 1.125, 1}},
                {{2.125, 2.125, 2.625, 1}, {0.125, 3, 2.625, 1}, {2.875, -3.75, 0, 1}},
                {{-3, -3.625, -1.75, 1}, {-0.75, 1.5, -1.75, 1}, {-3.375, 1.125, -2, 1}}}),
         {0.75, 0.5625},
         {0.0625, 0.75},
         {{0, 1}, {0.5, 1}, {0, 1}, {0.125, 0.5}}},
        {"rational quadratic-by-linear patch with a collapsed row against a rational cubic-by-quadratic one",
         netOf(2, 1,
               {{{-3, 3.75, 2.75, 1.75}, {-3, 3.75, 2.75, 0.375}},
                {{-3, 3.75, 2.75, 1.25}, {1.625, -0.5, -0.75, 1.75}},
                {{-3, 3.75, 2.75, 2.5}, {1.875, 0.5, 1, 2.5}},
                {{-3, 3.75, 2.75, 1.125}, {1.25, 3.875, 3, 1.75}},
                {{-3, 3.75, 2.75, 2.25}, {1.75, 2.5, -4, 0.75}}}),
         netOf(3, 2,
               {{{4, 1.75, 2.75, 0.25}, {4, 1.75, 2.75, 0.625}, {0.125, 3.5, 0.375, 2}, {-2.5, -0.5, -3.75, 1.75}},
                {{4, 1.75, 2.75, 2.5}, {4, 1.75, 2.75, 1.625}, {-3.375, -3, 1.125, 1}, {1.625, -2, 2.625, 1.5}},
                {{-1.5, -2.75, 1.875, 0.375}, {-1, 3.125, 2.25, 0.5}, {1.125, 3.375, -2.875, 2},
                 {-0.5, -2.25, 3.375, 2}},
                {{-0.375, 1.375, 1.875, 1.375}, {3.875, 2.5, -2.375, 0.75}, {2.875, -3.875, 3.375, 0.5},
                 {-3.5, -2.625, -2.375, 2.375}},
                {{3.375, -0.25, -2.5, 2.375}, {0.5, -1.625, 2.125, 0.625}, {-3.75, 3.25, 2.125, 1.625},
                 {3.5, -3.125, -2.375, 0.75}},
                {{-4, 3, -3.5, 2.5}, {-0.75, 3.625, 1.375, 1.75}, {3.875, -3.625, 0.25, 0.5},
                 {-3.25, -3.625, 0, 0.25}}}),
         {0.4375, 0.1875},
         {0.1875, 0.3125},
         {{0, 1}, {0.25, 0.75}, {0, 1}, {0.1875, 1}}},
    };
    for (Case const& k : cases)
        expectLocalSurfacePair(k.s1, k.s2, k.a, k.b, k.ranges, k.name);
}

// A rational cubic-by-linear patch whose corner region u = 0, v <= 1/2 is one point to rounding (or
// exactly): a local search started on the break v = 1/2 sees the surface stand still from below
// and takes the pair for stationary, while beyond the break the distance falls. The pair goes on
// to a local minimum: stationary in the domains, no farther than its start.
TEST(DistPairFeet, LocalCurveSurfacePairGoesOnPastABreakWhereTheSurfaceStandsStill)
{
    const QEL_Curve3d_ptr curve = curveOf(
        3, {{-2.5, -1.625, 1.875, 1}, {-2, -3.625, -2.875, 2.125}, {-0.5, -3.25, -2.375, 1.375},
            {3.75, 2.375, 2.125, 2.375}});
    const std::vector<std::vector<std::array<double, 4>>> rows = {
        {{-1.6249999999976938, -2.1249999999998277, 1.1249999999985458, 2},
         {-1.6249999999991269, -2.1250000000002083, 1.1249999999997178, 1.75},
         {0.625, -0.375, 1.875, 0.25}},
        {{-1.6249999999975782, -2.1250000000006275, 1.1250000000027163, 0.375},
         {-1.6249999999975913, -2.1249999999995461, 1.1250000000008193, 0.5},
         {3.25, 1.625, 3.625, 2}},
        {{-3.5, -0.5, 2.125, 2}, {-0.125, 0.5, -0.375, 1.75}, {-2.75, -2, 2, 1.5}},
        {{1.5, 2.75, -1.375, 0.75}, {1, 2.25, -3.625, 2.125}, {-2, 4, 2.875, 2.125}},
        {{-0.25, -3.5, -1.875, 2}, {-2.25, -3.75, -3.75, 0.5}, {-3.875, -2.625, -2.75, 0.375}},
        {{1.125, -1.875, 3.875, 2.375}, {-1.375, -2.875, 3.25, 1.75}, {3.375, -1.25, -3, 1.875}}};
    std::vector<std::vector<std::array<double, 4>>> exact = rows;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            exact[i][j][0] = -1.625;
            exact[i][j][1] = -2.125;
            exact[i][j][2] = 1.125;
        }
    for (QEL_Surface3d_ptr const& patch : {netOf(3, 1, rows), netOf(3, 1, exact)})
        expectLocalPairsStationary(curve, patch, {{0.8125, {0.0, 0.5}}, {0.5, {0.0, 0.5}}});
}

// A rational cubic-by-linear patch whose corner region u = 0, v <= 1/2 is one point, against a
// patch with a collapsed row: a local surface pair started on the break v = 1/2 of the first sees
// its surface stand still from below, while beyond the break the distance falls. The pair goes
// on to a local minimum: stationary in its ranges, no farther than its start.
TEST(DistPairFeet, LocalSurfacePairGoesOnPastABreakWhereASurfaceStandsStill)
{
    const QEL_Surface3d_ptr s1 = netOf(3, 1,
                                       {{{1, -0.625, 1.25, 0.5}, {1, -0.625, 1.25, 2.125}, {3.25, 1, -3.25, 0.25}},
                                        {{1, -0.625, 1.25, 0.75}, {1, -0.625, 1.25, 2}, {-2.75, -3.25, 2.875, 1.5}},
                                        {{-3, -2.25, 1.5, 0.25}, {-0.875, 2.5, -2.5, 2}, {0.625, 3.75, 3.5, 1.125}},
                                        {{1.625, -0.75, 1.25, 1}, {-2.125, -0.5, -2.625, 1}, {4, -0.25, 3.5, 1.75}},
                                        {{2.375, 3.75, 0.125, 0.5}, {3.875, -0.25, 3.375, 1.5},
                                         {-0.375, 3.375, -3.875, 0.375}}});
    const std::array<double, 4> a = {-0.125, -3.375, 1.625, 1};
    const QEL_Surface3d_ptr s2 =
        netOf(3, 1,
              {{a, a, a, a},
               {a, {-2.25, 0.625, -1.375, 1}, {-1.125, 2.5, 3.625, 1}, {3, -1.125, -0.25, 1}},
               {a, {2.625, -2.875, -0.125, 1}, {-0.125, -0.875, 0, 1}, {2, -0.375, 2.875, 1}},
               {a, {-3.25, -3.625, 0.75, 1}, {3.625, -2.75, 0.75, 1}, {1.125, 0.625, 2.875, 1}},
               {a, {-1, -0.125, 3.75, 1}, {-0.125, 3.375, -1, 1}, {-0.375, 1.375, 3.5, 1}}});
    const QEL_Interval R[4] = {{0, 1}, {0, 1}, {0, 1}, {0.8125, 1}};
    const QEL_2dPoint start1(0.0, 0.5), start2(0.5, 0.125);
    expectLocalSurfacePair(s1, s2, start1, start2, R, "past the break");
}

// A knot vector of the given degree from its stored values.
QEL_KnotVector knotsOf(size_t degree, std::vector<double> const& values)
{
    QEL_ListOfDouble k;
    for (double x : values)
        k.Append(x);
    return QEL_KnotVector(degree, k);
}

// A rational quadratic with a kink at t = 1/2 whose control points beside it coincide, so that
// it stands still there from below, against a rational cubic-by-linear patch: a local search
// closing in on the kink from below stopped in its snap zone, while beyond it the distance falls.
// The pair goes on to a local minimum: stationary in the domains, no farther than its start.
TEST(DistPairFeet, LocalCurveSurfacePairGoesOnPastAKinkWhereTheCurveStandsStill)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(knotsOf(2, {0, 0, 0.5, 0.5, 1, 1}), true));
    const double cp[5][4] = {{1.375, 1.875, 2.375, 0.5},
                             {1.25, 2.875, 0.25, 0.25},
                             {1.25, 2.875, 0.25, 1.625},
                             {0.875, -1, 1.125, 0.875},
                             {1.625, -2.75, -1.5, 1.625}};
    for (size_t i = 0; i < 5; ++i) {
        c->setControlPoint(i, QEL_3dPoint(cp[i][0], cp[i][1], cp[i][2]));
        c->setControlWeight(i, cp[i][3]);
    }
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(knotsOf(3, {0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1, 1, 1}),
                                    QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), true));
    const double net[7][2][4] = {
        {{-3.75, -2.75, 0.25, 0.375}, {-0.625, 3.375, -2, 1.75}},
        {{1.25, 2, 0.25, 1.25}, {-3.375, 4, -2.125, 0.75}},
        {{-2.875, -0.375, 0.75, 1}, {0.375, -0.125, 2.5, 0.25}},
        {{-2.375, -3.5, 2.625, 0.875}, {-2.25, -1.625, 0.25, 2.25}},
        {{-3.75, 2.5, -1.875, 1}, {2.375, 0.5, -2.625, 2.5}},
        {{-1.875, -0.25, 1.125, 0.75}, {-0.75, 2.5, 3.75, 0.75}},
        {{-0.25000000453780735, 3.8749999968922406, -3.8749999975719795, 0.375},
         {-0.24999999558441596, 3.8749999993085482, -3.8750000036798955, 1}}};
    for (size_t i = 0; i < 7; ++i)
        for (size_t j = 0; j < 2; ++j) {
            s->setControlPoint(i, j, QEL_3dPoint(net[i][j][0], net[i][j][1], net[i][j][2]));
            s->setControlWeight(i, j, net[i][j][3]);
        }
    expectLocalPairsStationary(QEL_Curve3d_ptr(c), QEL_Surface3d_ptr(s), {{0.0, {0.6875, 0.875}}});
}

// A polyline whose first two control points coincide against a rational linear-by-cubic patch with
// a C0 break along v: the pair's search stopped inside the snap zone of u = 0, where the surface
// is evaluated on the end, so its descent outward looked like one into the range and the polish
// left v short of its minimum. The pair ends on u = 0, stationary in the domains.
TEST(DistPairFeet, GlobalCurveSurfacePairInTheSnapZoneOfADomainEndGoesOntoIt)
{
    const double net[3][8][4] = {
        {{0.125, 3.375, -0.75, 2.375}, {2.875, -2.25, -0.125, 1.625}, {1.5, -4, 4, 1}, {2.125, -0.375, 2.75, 1},
         {-1.25, -2.625, 2.75, 0.75}, {0.875, -3, 1.5, 2}, {-0.125, -2.875, -0.25, 2.125}, {3.25, -0.5, -2.75, 1.25}},
        {{-2.25, 0.625, 3.5, 2}, {-3.5, -2.625, -3.75, 2}, {-1.75, 0, -0.625, 2.5}, {0.375, 3.5, -1.75, 1},
         {1.875, 0.375, 3.375, 1}, {-2, -2.125, 0, 1.625}, {-1.375, 0.75, -3.125, 1}, {-2, -0.25, 1.625, 0.75}},
        {{2.125, -3.25, 1.25, 1.875}, {1.375, -1.875, -2, 1.375}, {1.5, -0.5, -3.25, 2.125}, {-0.875, -2.375, 2, 0.875},
         {-2.5, 2.75, -2.875, 1.25}, {-3.375, 3.25, -0.25, 1.375}, {4, 2.875, -1.375, 1.125},
         {-2.125, 3.75, 2.5, 0.75}}};
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(knotsOf(1, {0, 0.5, 1}),
                                    knotsOf(3, {0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1, 1, 1}), true));
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 8; ++j) {
            s->setControlPoint(i, j, QEL_3dPoint(net[i][j][0], net[i][j][1], net[i][j][2]));
            s->setControlWeight(i, j, net[i][j][3]);
        }
    const QEL_Curve3d_ptr curve(clamped3d(1, {QEL_3dPoint(3.625, 2.75, 0.375), QEL_3dPoint(3.625, 2.75, 0.375),
                                              QEL_3dPoint(1.25, 1.375, -0.25), QEL_3dPoint(1.75, 1.25, 1)}));
    const QEL_Surface3d_ptr patch(s);
    QEL_3dPoint pc, ps;
    double t = 0;
    QEL_2dPoint uv;
    const double d = DU::evalMinDist(curve, patch, &pc, &ps, &t, &uv);
    ASSERT_NE(d, QEL_UNSET);
    EXPECT_NEAR(pc.Dist(curve->getPointAt(t)), 0.0, 1e-14);
    EXPECT_NEAR(ps.Dist(patch->getPointAt(uv[0], uv[1])), 0.0, 1e-14);
    EXPECT_NEAR(pc.Dist(ps), d, 1e-14);
    expectStationary(curveSurfaceSlopes(curve, patch, t, uv, curve->getDomain(), patch->getDomain(QEL_PARAM_U),
                                        patch->getDomain(QEL_PARAM_V)),
                     1e-9, "beside u = 0");
}

// A rational polyline against a bilinear net of four patches whose first row and column are one
// point: the local search in the G1 ranges around its start stopped inside the snap zone of the
// kink u = 1/2 that ends its u range, where the surface is evaluated on the kink, so the descent
// beyond the range looked like one into it. The pair ends on the kink, stationary in its ranges.
TEST(DistPairFeet, LocalCurveSurfacePairInTheSnapZoneOfAKinkEndingItsRangeGoesOntoIt)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(knotsOf(1, {0, 0.5, 1}), true));
    const double cp[3][4] = {{0, 0, 0, 2.125}, {2.125, -2.375, -3.625, 0.375}, {4, 2, 3.625, 1.125}};
    for (size_t i = 0; i < 3; ++i) {
        c->setControlPoint(i, QEL_3dPoint(cp[i][0], cp[i][1], cp[i][2]));
        c->setControlWeight(i, cp[i][3]);
    }
    const std::array<double, 4> a = {1.5, 0.25, -3.75, 1};
    const QEL_Surface3d_ptr patch =
        netOf(1, 1,
              {{a, a, a}, {a, {2.125, -2.75, 1, 1}, {3.25, 1.125, 0.5, 1}},
               {a, {-1.25, -2.25, -3.5, 1}, {-2.75, 2.125, 2.25, 1}}});
    const QEL_Curve3d_ptr curve(c);
    QEL_Interval T(0.5625, 1), U(0.125, 0.1875), V(0.0625, 0.875);
    QEL_3dPoint pc, ps;
    double t = 0;
    QEL_2dPoint uv;
    const double d = DU::evalMinDist(curve, patch, 0.25, QEL_2dPoint(0.0, 0.1875), T, U, V, &pc, &ps, &t, &uv);
    ASSERT_NE(d, QEL_UNSET);
    EXPECT_NEAR(pc.Dist(curve->getPointAt(t)), 0.0, 1e-14);
    EXPECT_NEAR(ps.Dist(patch->getPointAt(uv[0], uv[1])), 0.0, 1e-14);
    EXPECT_NEAR(pc.Dist(ps), d, 1e-14);
    EXPECT_LE(d, curve->getPointAt(0.25).Dist(patch->getPointAt(0.0, 0.1875)));
    expectStationary(curveSurfaceSlopes(curve, patch, t, uv, T, U, V), 1e-9, "on the kink");
}

// A rational bicubic patch with a collapsed row and column against a rational bilinear net of six
// patches with a collapsed row and column: the local search in the G1 ranges around its start
// settled inside the snap zone of the kink v = 1/2 that ends the second net's v range, where the
// surface is evaluated on the kink, so the descent beyond the range looked like one into it. The
// pair ends on the kink, stationary in its ranges.
TEST(DistPairFeet, LocalSurfacePairInTheSnapZoneOfAKinkEndingItsRangeGoesOntoIt)
{
    const std::array<double, 4> a = {-1.5, -3.75, 3.875, 1};
    auto weighted = [](std::array<double, 4> p, double w) {
        p[3] = w;
        return p;
    };
    const QEL_Surface3d_ptr s1 =
        netOf(3, 3,
              {{weighted(a, 0.875), weighted(a, 1.75), weighted(a, 2.25), weighted(a, 2.5), weighted(a, 2.5)},
               {weighted(a, 1.625), {-1.875, 0.125, 3.125, 0.25}, {0.5, 3.75, -3.375, 0.25}, {3, -0.375, -0.75, 2.375},
                {3.875, -3, 1.625, 1.5}},
               {weighted(a, 1.125), {0, 1.875, -2.25, 1}, {-0.375, 0.875, 0.875, 0.75}, {2.375, -2.375, 3.25, 1.5},
                {0.5, -0.75, -3.5, 0.5}},
               {weighted(a, 0.75), {-0.25, -3.5, 1, 0.75}, {0.5, -2.375, -1.125, 2.125}, {-1.5, -3.5, 2.75, 1},
                {2.625, 1.875, 0.125, 2.125}},
               {weighted(a, 2.125), {-2.75, 2.875, 1, 0.25}, {3.625, -3.25, 2.75, 2.375}, {0.75, 3.125, -1.875, 0.5},
                {-0.25, 3.5, 3.25, 0.375}}});
    const std::array<double, 4> b = {3.875, -1, 4, 1};
    const QEL_Surface3d_ptr s2 =
        netOf(1, 1,
              {{weighted(b, 2), weighted(b, 0.75), weighted(b, 1.375)},
               {weighted(b, 2.125), {-1.875, 1.5, 0.375, 1.625}, {2.25, -1.375, -3.125, 2.25}},
               {weighted(b, 0.75), {1, 0.875, -3.375, 1.875}, {2.75, -0.125, 1.5, 2}},
               {weighted(b, 0.75), {1.5, -1.75, -3.75, 0.25}, {-2.75, 3.625, 1.5, 1.25}}});
    const QEL_Interval R[4] = {{0.25, 0.8125}, {0.25, 0.8125}, {0.125, 0.25}, {0.5, 0.8125}};
    const QEL_2dPoint start1(0.125, 0.625), start2(0.0625, 0.0625);
    expectLocalSurfacePair(s1, s2, start1, start2, R, "on the kink");
}

// A biquadratic patch whose border v = 0 runs along the diagonal x = y = z over u in [2, 3] (its
// control points there lie on it) against a bicubic patch collapsed onto that diagonal over most
// of its net, all but for a few points: the pair crept towards the border, d falling in step with
// v, while the second patch's point swung far for each step (its v derivative all but vanishing),
// and the rounds ended with the pair 5e-6 short of the border, where both patches meet.
TEST(DistPairFeet, LocalSurfacePairCreepingTowardsABorderOnTheOtherPatchEndsOnIt)
{
    const std::vector<std::vector<QEL_3dPoint>> net1 = {
        {{3.5625, 3.5625, 3.5625}, {3.5625, -2.09375, -3.125}, {3.09375, 3.09375, 3.09375},
         {3.09375, -3.125, -3.125}, {-3.125, -3.125, 3.5625}},
        {{3.5625, 3.5625, -3.125}, {-3.125, 3.96875, -3.125}, {-3.125, -3.125, -3.125}, {-3.125, -3.125, -3.125},
         {-3.125, -3.125, -3.125}},
        {{-3.125, -3.125, -3.125}, {-3.125, -3.125, 0.8125}, {-3.125, -3.125, -3.125}, {-3.125, 3.5625, 3.5625},
         {3.5625, 3.5625, 3.5625}},
        {{3.5625, 3.5625, 3.5625}, {0.8125, 3.40625, 3.5625}, {3.5625, 3.5625, 3.5625}, {3.5625, 3.5625, 3.5625},
         {3.5625, 3.5625, -3.125}},
        {{-3.125, -3.125, -3.125}, {-3.125, -3.125, -3.125}, {-3.125, -3.125, -3.125}, {-3.125, -3.125, -3.125},
         {-3.125, -3.125, -3.125}}};
    const QEL_3dPoint a(1.75, 1.75, 1.75), b(3.5625, 3.5625, 3.5625), c(-3.125, -3.125, -3.125),
        e(3.96875, 3.96875, 3.96875);
    const std::vector<std::vector<QEL_3dPoint>> net2 = {{{3.5625, 1.75, 1.75}, {1.75, 1.75, -1.28125}, a, a, a, a},
                                                        {{1.75, 3.5625, 3.5625}, b, b, b, {3.5625, -3.125, -3.125}, c},
                                                        {c, c, c, c, e, e},
                                                        {e, e, e, e, e, e},
                                                        {e, e, e, {-0.1875, 3.96875, 3.96875}, e, e},
                                                        {{3.96875, -3.125, -3.125}, c, c, c, c, c}};
    const QEL_Surface3d_ptr s1 = netSurface(2, {0, 0, 1, 2, 3, 3}, 2, {0, 0, 1, 2, 3, 3}, net1);
    const QEL_Surface3d_ptr s2 = netSurface(3, {0, 0, 0, 1, 2, 3, 3, 3}, 3, {0, 0, 0, 1, 2, 3, 3, 3}, net2);
    const QEL_Interval R[4] = {{0, 3}, {0, 3}, {0, 3}, {0, 3}};
    const QEL_2dPoint w1(3, 3), w2(1.40625, 0);
    // Either way round: the border is the first patch's or the second's.
    for (bool swapped : {false, true}) {
        const std::string what = swapped ? "towards v = 0 of the second" : "towards v = 0 of the first";
        QEL_Surface3d_ptr const& f = swapped ? s2 : s1;
        QEL_Surface3d_ptr const& g = swapped ? s1 : s2;
        expectLocalSurfacePair(f, g, swapped ? w2 : w1, swapped ? w1 : w2, R, what);
        QEL_Interval U1(0, 3), V1(0, 3), U2(0, 3), V2(0, 3);
        QEL_3dPoint p1, p2;
        QEL_2dPoint uv1, uv2;
        const double d =
            DU::evalMinDist(f, g, swapped ? w2 : w1, swapped ? w1 : w2, U1, V1, U2, V2, &p1, &p2, &uv1, &uv2);
        EXPECT_NEAR(d, 0.0, 1e-12) << what;
        // On the diagonal, where both patches meet.
        EXPECT_NEAR(CrossProduct(p1 - QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 1, 1)).Length(), 0.0, 1e-12) << what;
    }
}

// A rational biquadratic patch, a corner of its net all but collapsed onto one point, against a
// rational quadratic-by-linear one with a row all but collapsed: they cross where the first's v
// is on its knot 2/3. Within the snap tolerance of the knot the patch is evaluated on it, so a
// step into that zone moved the point less than the others' steps assumed, and the global pair
// stalled beside the zone, creeping along the crossing; on the knot it meets it.
TEST(DistPairFeet, GlobalSurfacePairBesideTheSnapZoneOfAnInnerKnotGoesOntoIt)
{
    const double third = 1.0 / 3.0;
    const QEL_Surface3d_ptr s1 = netSurface(2, {0, 0, third, 2 * third, 1, 1}, 2, {0, 0, third, 2 * third, 1, 1},
        {{{-1.4999999985344585, 0.24999999920861254, -0.37500000117678678},
             {-1.5000000023966316, 0.24999999584801269, -0.37500000223897767}, {2, -1.75, -3.375}, {-0.875, 3.5, 0.5},
             {0.875, 2.25, 0.375}},
            {{-1.4999999958723231, 0.25000000412477158, -0.37499999887490731},
                {-1.4999999965376574, 0.24999999674382145, -0.3749999989024424}, {2.25, -3, 2}, {-2, -0.25, -0.75},
                {-2.5, -3.75, 1.625}},
            {{3.625, -1.875, 0.5}, {2.875, -0.625, -0.25}, {0.25, 1, 2.75}, {3.875, 1.125, 2}, {2.5, 3.875, 2.75}},
            {{1, -1.375, 2.625}, {-2.375, -2.125, 0.625}, {1.125, 3.875, -2.75}, {2.375, -2, -1.875},
                {-3.5, -1.625, 1.5}},
            {{-1, -0.625, -0.625}, {-3.25, -1.75, -3.125}, {4, 2.125, -0.75}, {-3.5, -1.75, 0.375},
                {-1, -2.375, -2.625}}},
        {{1.125, 1, 0.5, 1, 1.125}, {0.625, 2.375, 1.375, 0.5, 0.5}, {0.875, 0.375, 0.75, 0.5, 1.75},
            {1.75, 1.375, 2, 2.375, 0.375}, {1, 0.625, 1.25, 2.375, 0.5}});
    const QEL_Surface3d_ptr s2 = netSurface(2, {0, 0, 1, 1}, 1, {0, third, 2 * third, 1},
        {{{3.3749999999995581, 1.4999999999995437, 0.62499999999980949},
             {3.3749999999997518, 1.5000000000002953, 0.62499999999993794},
             {3.3749999999999725, 1.5000000000003566, 0.62499999999955558},
             {3.3749999999996896, 1.5000000000000444, 0.62500000000004308}},
            {{3.3750000000001905, 1.5000000000000995, 0.62500000000049472}, {3.625, -0.75, -1}, {3.875, 2.625, -1.5},
                {-2.5, -0.125, -3.5}},
            {{3.3750000000004103, 1.500000000000181, 0.62500000000015787}, {-3.625, -4, 2.375}, {-2, -1.625, -3.625},
                {3.625, -0.875, -2.5}}},
        {{1.25, 1.5, 1.375, 2.5}, {2.5, 2.25, 2.375, 0.375}, {2.375, 0.875, 1.25, 0.25}});
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const double d = DU::evalMinDist(s1, s2, &p1, &p2, &uv1, &uv2);
    expectSurfacePair(s1, s2, d, p1, p2, uv1, uv2, "global");
}

// A rational biquadratic patch against a rational linear one that jumps at v = 1: the pair on the
// lower sheet's end, the distance falling on across the jump, has v2 inside the jump's snap zone,
// evaluated on the jump, so a joint step that kept v2 in the zone moved the others alone by the
// share that counted on v2 moving, and left u2 descending by 5e-9 (the upper sheet being
// farther). The others are stationary with v2 held there.
TEST(DistPairFeet, GlobalSurfacePairInTheSnapZoneOfAJumpPolishesTheOthers)
{
    const QEL_Surface3d_ptr s1 = netSurface(2, {0, 0, 3, 3}, 2, {0, 0, 1, 1},
        {{{2.59375, 2.875, 1.53125}, {-0.87499999999999989, -0.87499999999999989, 2.46875}, {1.75, -1.625, 2.65625}},
            {{-2.59375, -0.3125, 1.875}, {-1.4687500000000002, 1.15625, 2.875}, {-2.40625, 1.09375, -4}},
            {{-0.15625, -1.4375, 1.75}, {2.9687500000000004, 2.375, 1.7812500000000002}, {0.96875, 1.71875, -0.71875}}},
        {{3.5625, 1.671875, 3.171875}, {2, 3.296875, 0.25}, {2.578125, 3.28125, 0.4375}});
    const QEL_3dPoint c(2.625, -2, -3.375), e(2.84375, 2.84375, 2.84375);
    const double w = 3.671875;
    const QEL_Surface3d_ptr s2 = netSurface(1, {0, 1.5, 3}, 1, {0, 1, 1, 7},
        {{{2.65625, 0.8125, 2.90625}, c, c, {2.125, -3.125, -0.375}},
            {c, {0.75, -2.34375, -1.125}, {2.625, -2, 2.84375}, {2.84375, 2.84375, -2.65625}}, {e, e, e, e}},
        {{0.25, 1.5, 2.1250000000001137, 1.875}, {3, 1.25, w, w}, {w, w, w, w}});
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const double d = DU::evalMinDist(s1, s2, &p1, &p2, &uv1, &uv2);
    ASSERT_NE(d, QEL_UNSET);
    EXPECT_NEAR(p1.Dist(p2), d, 1e-14);
    EXPECT_NEAR(p2.Dist(s2->getPointAt(uv2[0], uv2[1])), 0.0, 1e-14);
    ASSERT_LE(std::fabs(uv2[1] - 1.0), s2->getParameterSnapTolerances()[1]);
    // Along v2 the sheets differ, so v2 is left out.
    std::vector<Slope> slopes = surfacePairSlopes(s1, s2, uv1, uv2);
    slopes.pop_back();
    expectStationary(slopes, 1e-10, "global");
}

// A rational patch of degree 1 with kinks at v = 1/3 and 2/3 against a rational biquadratic one:
// the local pair ends beside the snap zone of the kink v = 1/3, where putting v on the kink would
// leave a pair the distance falls away from beyond it; a kink is left to the piece searches.
TEST(DistPairFeet, LocalSurfacePairBesideAKinkIsNotHeldOnIt)
{
    const QEL_3dPoint a(-1.75, -4, 2), b(0.875, 0.25, 0.125);
    const QEL_Surface3d_ptr s1 = netSurface(1, {0, 1}, 1, {0, 1.0 / 3.0, 2.0 / 3.0, 1},
        {{a, a, a, a}, {a, {-1.75, 2.875, 0.25}, {-0.625, -1.75, 2.5}, {2, -2.5, 3.875}}},
        {{0.625, 0.625, 1.875, 2.5}, {1.75, 1.5, 1.375, 1.875}});
    const QEL_Surface3d_ptr s2 = netSurface(2, {0, 0, 0.5, 0.5, 1, 1}, 2, {0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1},
        {{b, b, {2.375, -1.375, -2.375}, {3.25, -3.75, 3.625}, {3.875, 0.75, -4}},
            {b, b, {-0.875, 1.25, 0.125}, {-2.375, -3, 0.25}, {-0.625, 0.375, 0.125}},
            {{-1.5, 2.875, -0.125}, {1.625, -1.375, 2.375}, {1.625, 1.625, 1.875}, {-3.875, 0.375, -1.625},
                {0.75, -3.5, -3.625}},
            {{2.625, -1.5, -1.375}, {-1.875, 0.5, -1.625}, {4, -0.75, 3.375}, {0.25, -0.25, -2}, {-0.5, 3.625, -1.25}},
            {{-1.375, 2.875, -0.5}, {-3.75, -2.375, 0.75}, {-3.375, -3.5, -0.25}, {-2.375, -0.125, -0.5},
                {-1.125, -3.875, 0.5}}},
        {{2, 0.75, 0.875, 0.625, 0.625}, {1.75, 0.5, 1.5, 0.75, 1.5}, {1.5, 1, 2.25, 1.125, 1.5},
            {2.125, 2, 0.625, 1.625, 1.625}, {0.75, 2.5, 2, 0.75, 1.375}});
    const QEL_Interval R[4] = {{0, 1}, {0, 1}, {0.3125, 0.8125}, {0, 1}};
    expectLocalSurfacePair(s1, s2, QEL_2dPoint(0.3125, 0.25), QEL_2dPoint(0.3125, 0.875), R, "beside the kink");
}

// A rational biquadratic-by-linear patch against a rational bilinear one with kinks at u = 1/2 and
// v = 1/2, from starts outside the ranges (so the G1 ranges around them are searched): the pair
// ended a few billionths short of the kink u = 1/2 ending the second's range, within its snap
// tolerance, where the evaluator puts it on the kink anyway and its derivative from above is the
// next piece's; it goes onto the kink.
TEST(DistPairFeet, LocalSurfacePairWithinTheSnapToleranceOfAKinkEndingItsRangeEndsOnIt)
{
    const QEL_Surface3d_ptr s1 = netSurface(2, {0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1}, 1, {0, 0.5, 1},
        {{{2.25, 1, 0.875}, {1.125, 3.75, 2.375}, {-3.25, 0.25, 4}},
            {{0.125, -0.625, -1.875}, {1.875, 1.75, -3.125}, {1.125, 2.125, 1.375}},
            {{3.5, 3.125, -1.375}, {-0.75, 3.875, 1.125}, {1.125, -1, -0.5}},
            {{-2.625, -2.75, -3.125}, {0.625, 2, -0.25}, {-0.125, -2.25, -0.625}},
            {{3.125, -3.25, -0.5}, {-1.75, 2.625, 1.75}, {1.25, 3, 2.625}}},
        {{2.375, 0.25, 2.375}, {0.625, 1, 0.5}, {1.75, 1.875, 0.5}, {1, 1.125, 2.125}, {1.125, 0.875, 0.25}});
    const QEL_3dPoint a(-3.125, -0.5, 3.875);
    const QEL_Surface3d_ptr s2 = netSurface(1, {0, 0.5, 1}, 1, {0, 0.5, 1},
        {{a, a, {-3.5, -2.125, -3.875}}, {a, a, {1.125, -0.375, 1.25}},
            {{2.25, -0.75, -0.375}, {1.75, 0.875, -1}, {1, 1.75, 3.5}}},
        {{0.625, 1.375, 0.875}, {0.75, 1.75, 0.25}, {0.875, 2.375, 2}});
    const QEL_Interval R[4] = {{0.8125, 0.875}, {0, 1}, {0, 1}, {0.0625, 0.125}};
    QEL_Interval S[4] = {R[0], R[1], R[2], R[3]};
    expectLocalSurfacePair(s1, s2, QEL_2dPoint(0.5625, 0.0625), QEL_2dPoint(0.375, 0.375), R, "beside the kink");
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    DU::evalMinDist(
        s1, s2, QEL_2dPoint(0.5625, 0.0625), QEL_2dPoint(0.375, 0.375), S[0], S[1], S[2], S[3], &p1, &p2, &uv1, &uv2);
    const double tol = s2->getParameterSnapTolerances()[0];
    EXPECT_TRUE(uv2[0] == 0.5 || std::fabs(uv2[0] - 0.5) > tol) << uv2[0];
}

// Local pairs of a rational patch against one with a kink at 1/2 inside the range searched (from
// starts outside the ranges, so the G1 ranges around them are searched): the pair ended a few
// billionths short of the kink, within its snap tolerance, where the evaluator puts it on the
// kink and its derivative from above is the next piece's, down which the distance falls. The
// pieces searched again from there are the ones the distance falls into beyond the kink.
TEST(DistPairFeet, LocalSurfacePairWithinTheSnapToleranceOfAnInnerKinkGoesOnBeyondIt)
{
    using Case = LocalPairCase;
    const QEL_3dPoint a(3.375, -3.75, -1.375), c(-3.125, -0.25, 0.125), e(-3, 2.25, 0.25);
    const Case cases[] = {
        {"biquadratic patch against a bilinear one kinked along v",
         netSurface(2, {0, 0, 0.5, 1, 1}, 2, {0, 0, 1, 1},
                    {{{-2.125, 3.25, 1.625}, {1.75, -3.375, 3.125}, {-3.125, 2.5, 3.625}},
                     {{-0.625, 2.25, 1.875}, {1.875, -2.375, 2.75}, {-0.125, -2.125, -0.875}},
                     {{1.75, -1.125, -3.125}, {1.375, 0.125, 3}, {0.25, 3.5, 3.875}},
                     {{2.625, -3, -1.625}, {-1.25, 2, 2.625}, {-0.75, -1.375, 2.25}}},
                    {{2.125, 1.375, 0.25}, {2, 2.5, 0.75}, {1.75, 2, 0.625}, {1.75, 0.25, 2.5}}),
         netSurface(1, {0, 1.0 / 3.0, 2.0 / 3.0, 1}, 1, {0, 0.5, 1},
                    {{a, a, {0.75, 1.625, -3}},
                     {a, a, {-1.25, 2, -2.75}},
                     {{0.875, 3.375, 4}, {4, -0.75, -3.75}, {2.75, 3.625, -2.75}},
                     {{-3, 0.875, 4}, {3.625, 1.875, 1.375}, {-3, -1.5, 1.875}}},
                    {{1, 1.125, 0.25}, {0.625, 1.875, 1.75}, {0.375, 2.375, 2}, {2.5, 2.5, 2.125}}),
         {0.5625, 0.5625},
         {0.1875, 0.5},
         {{0.75, 0.875}, {0.5625, 0.6875}, {0.4375, 0.5}, {0.625, 0.875}}},
        {"bilinear patch kinked along u against a biquadratic one",
         netSurface(1, {0, 0.5, 1}, 1, {0, 1},
                    {{c, c}, {c, c}, {{0.75, 1.375, 2.75}, {-2.5, 4, -3.875}}},
                    {{1.625, 0.75}, {0.75, 2.125}, {1, 2.5}}),
         netSurface(2, {0, 0, 0.5, 1, 1}, 2, {0, 0, 0.5, 1, 1},
                    {{{-3.375, -4, -1.375}, {-1.375, 3.125, 4}, {-1.25, 3.75, 3}, {2.25, -3.375, 0.625}},
                     {{1.125, 2, -1.625}, {-4, -3.625, -2.875}, {-1.5, -1.875, 2.125}, {0.25, 0.75, -0.25}},
                     {{-3, 2.875, 1.625}, {-2.625, -0.125, -1.875}, {-2.625, 1.125, 0}, {-1, -2.875, 0.125}},
                     {e, e, e, e}},
                    {{1.875, 1.25, 2, 2.125},
                     {1.25, 1.625, 2.125, 1},
                     {1.875, 0.5, 0.5, 2.125},
                     {1, 1.625, 2.5, 0.625}}),
         {0.5, 0.8125},
         {0.625, 0.9375},
         {{0.875, 1}, {0, 1}, {0.125, 0.8125}, {0.125, 0.9375}}},
    };
    for (Case const& k : cases)
        expectLocalSurfacePair(k.s1, k.s2, k.a, k.b, k.ranges, k.name);
}

// Local pairs whose search starts on a kink of the second patch inside its range (a bilinear
// patch kinked along u, a row of its net collapsed to a point): the steps moved the parameter
// less than its snap tolerance off the kink, where the evaluator puts it on the kink and takes the
// derivatives from below, stationary there, while the distance falls beyond the kink.
TEST(DistPairFeet, LocalSurfacePairStartedOnAKinkGoesOnWhereTheDistanceFallsBeyondIt)
{
    using Case = LocalPairCase;
    const QEL_3dPoint c(-0.25, 1.5, -0.875), e(1.875, -1.75, 2.625), g(2.25, 2.125, 1.25), h(-0.5, 2.625, -3.125);
    const Case cases[] = {
        {"cubic-by-linear patch against a bilinear one",
         netSurface(3, {0, 0, 0, 1, 1, 1}, 1, {0, 0.5, 1},
                    {{c, c, {1.875, 2, 3.875}},
                     {c, c, {2.875, 3.75, 1.25}},
                     {{1.375, 0.5, 0.625}, {2.625, 1, 0.75}, {4, 3.875, -3.875}},
                     {{-3, 2.5, 3.5}, {-1.125, -1.875, 0.25}, {-0.625, 4, -0.625}}}),
         netSurface(1, {0, 0.5, 1}, 1, {0, 1.0 / 3.0, 2.0 / 3.0, 1},
                    {{e, e, e, e},
                     {e, {2, 3.875, -4}, {2.25, -0.5, 0}, {-3.125, 0.75, -2.75}},
                     {e, {-3.125, 1.75, 0}, {2, 2.625, 1.25}, {3.25, -0.125, -2.375}}}),
         {0.25, 0.875},
         {0.5, 0},
         {{0.0625, 0.25}, {0.3125, 1}, {0, 1}, {0.0625, 0.6875}}},
        {"rational linear-by-cubic patch against a rational bilinear one",
         netSurface(1, {0, 0.5, 1}, 3, {0, 0, 0, 0.5, 1, 1, 1},
                    {{g, g, {2.375, -3.5, -3}, {-1.75, -2.5, 2.375}, {-3.75, 1.25, -0.375}},
                     {g, g, {-3.125, -3.125, -2.625}, {-3.5, -1.875, -3.875}, {1.375, -0.25, -2.375}},
                     {{2.375, -0.625, 1.375}, {-3, -0.125, -2.375}, {-0.875, -1.25, -2.25}, {2.375, -2.75, 2.75},
                      {-3.625, 1.375, -0.875}}},
                    {{1.125, 1.875, 0.625, 2.25, 0.875},
                     {1.875, 2.25, 0.25, 2.125, 2.375},
                     {1.125, 0.875, 1.5, 2.125, 1.25}}),
         netSurface(1, {0, 0.5, 1}, 1, {0, 1}, {{h, h}, {h, {3.5, -0.125, -2.875}}, {h, {-2.125, 4, 1.625}}},
                    {{0.75, 0.5}, {0.625, 2.5}, {0.875, 1.75}}),
         {0.75, 0.1875},
         {0.5, 0},
         {{0.25, 0.5625}, {0, 1}, {0.1875, 0.3125}, {0.3125, 0.5}}},
    };
    for (Case const& k : cases)
        expectLocalSurfacePair(k.s1, k.s2, k.a, k.b, k.ranges, k.name);
}

// Local pairs that end a few tenths of a millionth inside a range end that is no knot, within the
// snap tolerance: put onto the end, where the distance is the same to first order, the point
// moved by that much times its speed, and the other surface's parameters, stationary against
// the point before, no longer were (a slope of 1e-5 where the check allows 1e-8).
TEST(DistPairFeet, LocalSurfacePairWithinTheSnapToleranceOfARangeEndThatIsNoKnotStaysStationary)
{
    using Case = LocalPairCase;
    const QEL_3dPoint c(2.375, -1.625, -1.125), e(0.5, 1.375, -0.375), g(3.125, 2.125, 3.25);
    const Case cases[] = {
        {"rational cubic-by-linear patch with a nearly collapsed row against a rational bilinear one",
         netSurface(3, {0, 0, 0, 1, 1, 1}, 1, {0, 1.0 / 3.0, 2.0 / 3.0, 1},
                    {{{2.5, 3.75, 3.5}, {-3.25, -2.25, 2.625}, {2.25, -2, 2.375},
                      {-3.7499998525468796, -0.74999971393633402, -2.8750002834804524}},
                     {{2.625, -1.75, -0.375}, {-0.625, -3.25, -2}, {-2, -2.625, 2.25},
                      {-3.7500001864617221, -0.75000048507822892, -2.8750001411364119}},
                     {{0.375, 1.5, 3.5}, {-1.125, 0.375, -0.875}, {1.875, -1, 3.625},
                      {-3.7499997429310272, -0.75000044659651832, -2.8749996179942627}},
                     {{1.625, 1.125, -0.375}, {1.125, 1.625, 2.75}, {-0.625, 2.875, 1.25},
                      {-3.7500000562518694, -0.75000035480210114, -2.8750000930072472}}},
                    {{2.125, 2.375, 0.875, 2.25}, {1.75, 2.5, 0.625, 2.25}, {1.5, 0.375, 0.875, 1.125},
                     {2.375, 1.75, 1.25, 2.125}}),
         netSurface(1, {0, 1.0 / 3.0, 2.0 / 3.0, 1}, 1, {0, 1},
                    {{c, c}, {c, {3.125, 2, 0.75}}, {c, {-3.875, 3.25, -2.75}}, {c, {-3.375, -4, -3.375}}},
                    {{1.875, 0.375}, {1.5, 1.375}, {1.625, 2.375}, {0.25, 2.25}}),
         {0.0625, 0},
         {0.625, 0.8125},
         {{0.6875, 0.9375}, {0.1875, 0.75}, {0.3125, 0.75}, {0, 1}}},
        {"rational bilinear patch with a collapsed row against a rational linear-by-quadratic one",
         netSurface(1, {0, 0.5, 1}, 1, {0, 1.0 / 3.0, 2.0 / 3.0, 1},
                    {{e, e, e, e},
                     {e, {-0.875, -1.875, 2.875}, {-3.625, -2.625, -3.125}, {1.75, 2.25, 1.25}},
                     {e, {-2.5, 3, -0.75}, {1.875, 2.5, 3.625}, {3.75, 1.75, 0.375}}},
                    {{1.375, 0.375, 1.25, 0.375}, {2, 0.875, 0.75, 2.375}, {1.5, 1.75, 2, 0.75}}),
         netSurface(1, {0, 0.5, 1}, 2, {0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1},
                    {{g, {0.25, 3.75, 0.5}, {2.125, 2.125, -3.75}, {1.625, 1.625, -3.5}, {4, 2.375, 2.125}},
                     {g, {-0.5, 1.25, -2.5}, {0, -2.25, 2.125}, {0.25, -0.5, -0.375}, {2.625, 4, 2.625}},
                     {g, {-2.125, -0.25, -1.625}, {-2.625, -3.875, 0.75}, {-0.625, 1.875, 1.375},
                      {0.125, -3.125, -2.625}}},
                    {{2.125, 2.25, 1.25, 0.75, 1.5}, {2, 0.5, 2, 2.5, 0.875}, {2.25, 0.25, 1.875, 2.375, 1.125}}),
         {0.375, 0.8125},
         {0.9375, 0.375},
         {{0.1875, 0.375}, {0, 1}, {0.0625, 0.1875}, {0.0625, 0.4375}}},
    };
    for (Case const& k : cases)
        expectLocalSurfacePair(k.s1, k.s2, k.a, k.b, k.ranges, k.name);
}

// Local pairs with a parameter a snap tolerance short of a knot where the surface is smooth: the
// distance along it has its minimum inside the knot's snap zone, which no step reaches (the
// evaluator puts the parameter on the knot, farther off), so the search stopped on the zone's
// edge with the other parameters short of their minimum (slopes of 5e-7 and 5e-6 where the check
// allows 2e-8); they are polished with it held there.
// A local surface pair search to check with parameter param (u1, v1, u2, v2) beside the knot.
struct BesideKnotCase {
    const char* name;
    QEL_Surface3d_ptr s1, s2;
    QEL_2dPoint a, b;
    QEL_Interval ranges[4];
    int param;
    double knot;
};

// The local surface pair search ending with parameter k (u1, v1, u2, v2) within twice its snap
// tolerance of the knot, where the evaluator puts a parameter inside the tolerance onto the
// knot: that parameter's slope is then allowed twice the tolerance times the second derivative of
// half the squared distance along it, the other parameters are stationary in their ranges and
// the pair no farther than its start.
void expectLocalSurfacePairBesideKnot(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2,
                                      QEL_2dPoint const& start1, QEL_2dPoint const& start2,
                                      QEL_Interval const (&ranges)[4], int k, double knot, std::string const& what)
{
    QEL_Interval R[4] = {ranges[0], ranges[1], ranges[2], ranges[3]};
    QEL_3dPoint p1, p2;
    QEL_2dPoint uv1, uv2;
    const double d = DU::evalMinDist(s1, s2, start1, start2, R[0], R[1], R[2], R[3], &p1, &p2, &uv1, &uv2);
    ASSERT_NE(d, QEL_UNSET) << what;
    EXPECT_NEAR(p1.Dist(p2), d, 1e-14) << what;
    EXPECT_LE(d, s1->getPointAt(start1[0], start1[1]).Dist(s2->getPointAt(start2[0], start2[1]))) << what;
    QEL_Surface3d_ptr const& s = k < 2 ? s1 : s2;
    QEL_2dPoint const& uv = k < 2 ? uv1 : uv2;
    const double tol = s->getParameterSnapTolerances()[k % 2];
    EXPECT_LE(std::fabs(uv[k % 2] - knot), 2.0 * tol) << what;
    std::vector<Slope> slopes = surfacePairSlopes(s1, s2, uv1, uv2, R);
    QEL_3dPoint p;
    QEL_3dVector su, sv, suu, suv, svv;
    s->evalDeriv2At(uv[0], uv[1], p, su, sv, suu, suv, svv);
    const QEL_3dVector& along = k % 2 == 0 ? su : sv;
    const double bend = along * along + (p2 - p1).Length() * (k % 2 == 0 ? suu : svv).Length();
    for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
        if ((side == QEL_LIMIT_FROM_BELOW && slopes[k].x > slopes[k].range.getMin()) ||
            (side == QEL_LIMIT_FROM_ABOVE && slopes[k].x < slopes[k].range.getMax())) {
            EXPECT_LE(std::fabs(slopes[k].slope(side)), 2.0 * tol * bend) << what;
        }
    }
    slopes.erase(slopes.begin() + k);
    expectStationary(slopes, 1e-9, what);
}

TEST(DistPairFeet, LocalSurfacePairBesideTheSnapZoneOfASmoothKnotPolishesTheOthers)
{
    using Case = BesideKnotCase;
    const Case cases[] = {
        {"rational bicubic patch with a collapsed corner against a quadratic-by-cubic one",
         netSurface(
             3, {0, 0, 0, 0.5, 1, 1, 1}, 3, {0, 0, 0, 0.5, 1, 1, 1},
             {{{2.625, -0.5, 1.75},
               {2.625, -0.5, 1.75},
               {3.5, 3.625, 2.625},
               {1.875, 1.75, -1.625},
               {3.5, 2.375, -3.25}},
              {{2.625, -0.5, 1.75},
               {2.625, -0.5, 1.75},
               {-3, -2.625, 2.875},
               {0.875, 1.625, 3.625},
               {-0.625, -3.625, 1.125}},
              {{-2.75, -2.75, -0.125},
               {-2.875, -3, 2.125},
               {3, 1.75, -2.5},
               {2.75, 3.5, -0.25},
               {-0.875, 0.625, 3.375}},
              {{1.625, -1.25, 3.5}, {3, 0.125, -1.125}, {-2.125, 2.5, -1.875}, {0.5, -3.25, -0.5}, {0.875, 0.25, -1}},
              {{-4, -0.125, 3}, {1.875, -1.125, 0}, {-3.75, 0.25, -4}, {1.25, 0.875, 0.125}, {1, -0.75, 3}}},
             {{0.875, 1.125, 1.5, 1.625, 0.25},
              {1.875, 1.375, 2.125, 2.5, 1.375},
              {2, 2.375, 0.25, 0.75, 0.5},
              {1, 2.5, 0.875, 2.5, 1.5},
              {0.25, 2.25, 1.625, 1.125, 1.25}}),
         netSurface(
             2, {0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1}, 3, {0, 0, 0, 0.5, 1, 1, 1},
             {{{2, -1.25, -2.375}, {2.375, 0.375, -2.625}, {-4, -3.125, -2.25}, {-0.75, -2, 2.5}, {-2.25, 3.375, 2}},
              {{-0.875, 2.625, -1}, {3, 3.125, -3.625}, {-2.25, 2.125, 0.375}, {3.75, 3.75, 0}, {-4, -1.5, -2.5}},
              {{2.875, -0.25, 0.375}, {3.25, 0.375, 2.25}, {3.875, 1, 1.5}, {0.375, -3.375, -0.75}, {-2.25, -1.625, 0}},
              {{0, -2.125, 3.875}, {-2, 1.25, 0}, {1.625, 4, 2.125}, {3.75, -0.875, 1.5}, {1.75, -1.25, 1.25}},
              {{3, 3.875, -0.625},
               {1.75, 2.375, 4},
               {3.5, -3.75, 3.375},
               {0.125, 0.375, -1.5},
               {-1.625, 1.625, 1.875}}}),
         {0.3125, 0.8125},
         {0.5625, 0.4375},
         {{0.375, 0.4375}, {0.5625, 0.625}, {0.25, 1}, {0.375, 0.9375}},
         0,
         0.5},
        {"rational quadratic-by-cubic patch against a bicubic one with a collapsed corner",
         netSurface(2, {0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1}, 3, {0, 0, 0, 1, 1, 1},
                    {{{0, 3, -4}, {0, 1.125, -3.125}, {3.5, 0.75, -1.5}, {3.25, 3.625, 3.5}},
                     {{3.25, 3.375, 3.625}, {-2.125, 1, -3.625}, {-3.5, 3.5, -2.625}, {-1.25, 4, -2.5}},
                     {{2.375, 3, 1.25}, {2.125, 3.125, 3.75}, {0.375, -1.375, -3.5}, {-3.625, 3.375, -2.25}},
                     {{-1, 1, 3.875}, {3.375, 3.125, 1.625}, {3.625, -1.375, -3}, {-3.5, -3.875, 1.75}},
                     {{0.75, 0.375, -3}, {-1.875, -3.375, -3.625}, {-1.125, -2.375, 0.25}, {-0.25, 0.375, 3.625}}},
                    {{0.625, 1.875, 2.375, 2.25},
                     {0.375, 0.375, 2, 2.125},
                     {0.375, 2.5, 1.375, 1.625},
                     {1.25, 1.125, 2, 0.5},
                     {1.25, 1.75, 2.5, 1.5}}),
         netSurface(3, {0, 0, 0, 1, 1, 1}, 3, {0, 0, 0, 1, 1, 1},
                    {{{-1.875, 2, 0}, {-1.875, 2, 0}, {3.125, 3.125, 3.875}, {-4, -0.25, -0.625}},
                     {{-1.875, 2, 0}, {-1.875, 2, 0}, {-3, -3, 3}, {-0.25, -0.125, -0.75}},
                     {{-2.125, 2, 2.25}, {-1.25, -2, 2.125}, {1.625, 1.375, -2.625}, {3.625, -1.875, 2}},
                     {{-1.25, -0.125, 1.125}, {3.125, -3.5, 1.25}, {3.75, 2.25, 1.5}, {0.875, -2, 2.75}}}),
         {0.125, 0.875},
         {0.125, 0.1875},
         {{0.0625, 0.5625}, {0.4375, 0.625}, {0.5, 0.625}, {0.6875, 1}},
         0,
         1.0 / 3.0},
    };
    for (Case const& k : cases)
        expectLocalSurfacePairBesideKnot(k.s1, k.s2, k.a, k.b, k.ranges, k.param, k.knot, k.name);
}

// A local pair in a long narrow valley of the distance along a rational bilinear patch, its floor
// bending so that the pair's steps stop a little way along it: each piece search crept by a few
// thousandths and the rounds ran out far from the minimum, on a range end (a slope of 9e-7 where
// the check allows 6e-9). Searched again from further along each creep, the pair reaches it.
TEST(DistPairFeet, LocalSurfacePairFollowsANarrowValleyToItsMinimum)
{
    using Case = LocalPairCase;
    const Case cases[] = {
        {"rational biquadratic patch against a rational bilinear one",
         netSurface(
             2, {0, 0, 1, 1}, 2, {0, 0, 0.5, 0.5, 1, 1},
             {{{2.75, 0.75, -3.125},
               {-2.375, 0.125, -2.25},
               {0.5, -1.75, -3.25},
               {0.875, 2.5, 1.25},
               {-1.25, 4, 1.375}},
              {{2.75, 0.75, -3.125}, {2.625, -3, -2.75}, {2.625, 2.25, 1.375}, {4, -2.625, -2}, {3.125, 3.25, -2}},
              {{2.75, 0.75, -3.125},
               {0, 2.5, 2.375},
               {-1.875, 3.25, 1.125},
               {-1.5, 0.625, 3.375},
               {-1.875, 1.875, -1.125}}},
             {{1.25, 2.5, 2.25, 1.5, 0.375}, {1.75, 0.375, 1.875, 1.5, 1.625}, {2.125, 0.375, 1.875, 0.5, 1.5}}),
         netSurface(1, {0, 0.5, 1}, 1, {0, 1},
                    {{{1.5000003426415094, 0.8750002774282615, 2.250003140665317},
                      {1.499998425218256, 0.8750019807437188, 2.249996981257118}},
                     {{1.4999968928349574, 0.8750004084232327, 2.2500022234823773}, {-2.625, -3.125, -3.875}},
                     {{1.4999950481354267, 0.8749978220642798, 2.250000567337149}, {0.625, -1.625, 0.375}}},
                    {{2, 0.875}, {0.625, 2.25}, {1, 1.25}}),
         {0.8125, 0.875},
         {0.4375, 0.4375},
         {{0.375, 1}, {0.1875, 0.25}, {0, 1}, {0, 0.75}}},
    };
    for (Case const& k : cases)
        expectLocalSurfacePair(k.s1, k.s2, k.a, k.b, k.ranges, k.name);
}

// Local pairs with a parameter a snap tolerance short of the domain end 1 that ends its range:
// the distance along it has its minimum inside the end's snap zone, which no step reaches, so the
// search stopped on the zone's edge with the other parameters short of their minimum (slopes of
// 3e-7 and 1e-6 where the check allows 1e-8 and 6e-8); they are polished with it held there. In
// the second case (one weight changed) the search stopped on the end itself, evaluated there with
// its minimum inside the zone as well, and u1 was left descending by 5e-8.
TEST(DistPairFeet, LocalSurfacePairBesideTheSnapZoneOfARangeEndPolishesTheOthers)
{
    using Case = BesideKnotCase;
    const QEL_Surface3d_ptr quadraticByLinear =
        netSurface(2, {0, 0, 0.5, 1, 1}, 1, {0, 1.0 / 3.0, 2.0 / 3.0, 1},
                   {{{0.875, 0.625, -2.75}, {0.875, 0.625, -2.75}, {0.875, 0.625, -2.75}, {0.875, 0.625, -2.75}},
                    {{1, -2.25, 2.375}, {-1, -2.375, 3.875}, {1.25, 1.75, -1.75}, {-2.25, 0.75, 3.25}},
                    {{-2.375, 0.5, -0.875}, {3, -1.75, -0.625}, {1.375, -2.375, -0.875}, {0.5, -1.875, 2.875}},
                    {{-2, -2.25, 1}, {0, -3.625, 1.125}, {-3.125, -3.375, -2}, {-0.25, -1, -3.75}}},
                   {{2.5, 0.875, 1, 0.75}, {1.875, 2.375, 1.25, 2}, {1, 1.375, 1, 2.25}, {2.375, 0.5, 0.5, 0.875}});
    // Linear by cubic, its second row collapsed, with the weight w at the end of its first row.
    auto linearByCubic = [](double w) {
        const QEL_3dPoint c(-3.125, -2.25, -1.125);
        return netSurface(
            1, {0, 1}, 3, {0, 0, 0, 0.5, 1, 1, 1},
            {{{2.25, 3.375, 3.75}, {-3.875, 2.375, -2.875}, {-4, -2.375, -2.25}, {-2.625, 1, -0.75}, {3.75, 3.5, 0}},
             {c, c, c, c, c}},
            {{0.25, 1.125, 0.875, 2.375, w}, {2.375, 0.625, 0.5, 0.875, 1.125}});
    };
    const Case cases[] = {
        {"rational quadratic-by-linear patch against a rational linear-by-cubic one",
         quadraticByLinear,
         linearByCubic(1.125),
         {0.5625, 0.3125},
         {0.8125, 0.6875},
         {{0, 0.125}, {0.25, 0.375}, {0, 1}, {0.0625, 0.5}},
         3,
         1},
        {"the same stopping on the range end",
         quadraticByLinear,
         linearByCubic(1.09375),
         {0.5625, 0.3125},
         {0.8125, 0.6875},
         {{0, 0.125}, {0.25, 0.375}, {0, 1}, {0.0625, 0.5}},
         3,
         1},
        {"rational cubic-by-quadratic patch against a rational cubic-by-linear one",
         netSurface(
             3, {0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1, 1}, 2, {0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1},
             {{{0.875, -2.875, -0.25},
               {0.875, -2.875, -0.25},
               {2.25, 2.75, 2.25},
               {2.25, -0.625, -2.75},
               {-2.125, 0.375, -3.375}},
              {{0.875, -2.875, -0.25},
               {0.875, -2.875, -0.25},
               {-1.75, 0.75, -2.125},
               {-0.5, -2.625, 0},
               {-2.75, 1.125, -0.875}},
              {{1.125, -1.75, -1.25},
               {-2.5, 1.75, -3.875},
               {-1.25, 0.5, -3.875},
               {-1.5, 1, -0.625},
               {0.625, 0.375, -2.5}},
              {{-2, 0.125, 3.625},
               {-1.375, -3.625, -3.875},
               {-3.625, -2.375, 2.25},
               {-2.625, -1.75, -1.125},
               {1.875, 0.5, -3.75}},
              {{3.625, 3.75, -3.25},
               {4, 3.875, -3.75},
               {3.875, 3.375, -1.75},
               {-0.125, 0.125, 0.875},
               {2, 0.375, 3.25}},
              {{-2.25, 2, -2}, {0.875, 2.5, 0.5}, {0.875, 3.875, 1.75}, {0.875, -3.5, -0.625}, {2.375, -2.875, 3.375}}},
             {{2.125, 1.875, 0.25, 2.375, 1.625},
              {1.75, 2, 2.125, 0.625, 0.25},
              {0.25, 2.125, 1.75, 1.375, 0.5},
              {1.5, 0.875, 2.5, 2.375, 0.375},
              {1.375, 1.75, 0.5, 0.875, 1.75},
              {0.375, 1.375, 2.125, 0.75, 1}}),
         netSurface(3, {0, 0, 0, 1, 1, 1}, 1, {0, 1.0 / 3.0, 2.0 / 3.0, 1},
                    {{{-1.25, 3, -3.375}, {-1.25, 3, -3.375}, {-1.25, 3, -3.375}, {-1.25, 3, -3.375}},
                     {{-1.25, 3, -3.375}, {-2.625, -0.625, 3.75}, {-3, 3.25, -0.75}, {2.875, -2.875, 3.75}},
                     {{-1.25, 3, -3.375}, {3.5, 0.375, -1.75}, {2.375, -1.875, 2.125}, {-2, 0.375, 0.75}},
                     {{-1.25, 3, -3.375}, {-1.875, -1, 2.625}, {-3, 4, 2.125}, {-1.625, 0.625, 0.75}}},
                    {{2.25, 2.375, 1.5, 2.5},
                     {2.125, 1.25, 2, 1.625},
                     {0.25, 1.625, 0.25, 1.875},
                     {1.125, 1.875, 0.5, 0.875}}),
         {0.3125, 0.6875},
         {0.3125, 0.9375},
         {{0.4375, 0.9375}, {0, 1}, {0.1875, 0.6875}, {0.375, 0.5625}},
         1,
         1},
    };
    for (Case const& k : cases)
        expectLocalSurfacePairBesideKnot(k.s1, k.s2, k.a, k.b, k.ranges, k.param, k.knot, k.name);
}

} // namespace
