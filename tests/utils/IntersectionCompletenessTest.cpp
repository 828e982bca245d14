#include "support/ArrayMeshAdapter.h"
#include "support/RootReference.h"

#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/math/Circle.h"
#include "qel/math/Cone.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/DistUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

// Every crossing found once and exact: the reproductions of crossings that sampling missed,
// counted twice or left loose, and random families checked against references written here
// (sign changes of a function on a fine grid, refined by bisection).
namespace {

using qel_test::invertIncreasing;
using qel_test::signChangeRoots;

constexpr double kExact = 1e-12;

QEL_Curve3d_ptr curve3d(std::vector<QEL_3dPoint> const& poles, size_t degree, QEL_Interval const& domain = {0, 1})
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(degree, poles.size(), domain, true), false));
    for (size_t i = 0; i < poles.size(); ++i)
        c->setControlPoint(i, poles[i]);
    return QEL_Curve3d_ptr(c);
}

QEL_Curve2d_ptr curve2d(std::vector<QEL_2dPoint> const& poles, size_t degree, QEL_Interval const& domain = {0, 1})
{
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(degree, poles.size(), domain, true), false));
    for (size_t i = 0; i < poles.size(); ++i)
        c->setControlPoint(i, poles[i]);
    return QEL_Curve2d_ptr(c);
}

// Poles (i, j, z(i, j)): x follows u alone and y follows v alone, so the surface is the graph of a
// height over the plane.
QEL_Surface3d_ptr heightField(size_t n, size_t degree, std::function<double(size_t, size_t)> const& z)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(degree, n, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(degree, n, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            s->setControlPoint(i, j, QEL_3dPoint(double(i), double(j), z(i, j)));
    return QEL_Surface3d_ptr(s);
}

// The height of p above a height field, and where (u, v) lies below it; false off the field.
bool above(QEL_Surface3d_ptr const& s, QEL_3dPoint const& p, double& height, QEL_2dPoint* uv = nullptr)
{
    const double xmax = s->getPointAt(1, 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW).x;
    if (p.x < 0 || p.y < 0 || p.x > xmax || p.y > xmax)
        return false;
    const double u = invertIncreasing([&](double t) { return s->getPointAt(t, 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW).x; },
                            p.x, 0, 1);
    const double v = invertIncreasing([&](double t) { return s->getPointAt(0, t, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW).y; },
                            p.y, 0, 1);
    height = p.z - s->getPointAt(u, v, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW).z;
    if (uv)
        *uv = QEL_2dPoint(u, v);
    return true;
}

// found against the reference: each reference value matched by exactly one found value within tol
// and no found value left over; the counts go to the totals.
struct Tally {
    int reference = 0, found = 0, missed = 0, duplicates = 0, spurious = 0;
    void match(std::vector<double> const& ref, std::vector<double> const& got, double tol)
    {
        reference += int(ref.size());
        found += int(got.size());
        std::vector<int> hits(got.size(), 0);
        for (double r : ref) {
            int n = 0;
            for (size_t k = 0; k < got.size(); ++k)
                if (std::fabs(got[k] - r) <= tol) {
                    ++n;
                    ++hits[k];
                }
            missed += n == 0;
            duplicates += n > 1 ? n - 1 : 0;
        }
        for (int h : hits)
            spurious += h == 0;
    }
    void expectClean() const
    {
        EXPECT_EQ(missed, 0);
        EXPECT_EQ(duplicates, 0);
        EXPECT_EQ(spurious, 0);
        EXPECT_GT(reference, 0);
    }
};

std::vector<double> listed(QEL_ListOfDouble const& l)
{
    std::vector<double> v;
    for (size_t k = 0; k < l.size(); ++k)
        v.push_back(l[k]);
    return v;
}

// y = 3 t (1 - t) in the plane z = 0.
QEL_Curve3d_ptr arch() { return curve3d({{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}}, 3); }

TEST(IntersectionCompleteness, PlaneCurveCrossingsOnceEachAndExact)
{
    for (double c : {0.7195, 0.7205, 0.7499, 0.3}) {
        const QEL_Plane plane(QEL_3dPoint(0, c, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 0, 1));
        ListOfQEL_3dPoint points;
        QEL_ListOfDouble t;
        ASSERT_TRUE(QEL_DistUtils::intersectionPoints(plane, arch(), points, &t)) << c;
        ASSERT_EQ(points.size(), 2u) << c;
        const double h = std::sqrt(0.25 - c / 3.0);
        EXPECT_NEAR(t[0], 0.5 - h, 1e-12);
        EXPECT_NEAR(t[1], 0.5 + h, 1e-12);
        for (size_t k = 0; k < 2; ++k)
            EXPECT_LE(std::fabs(points[k].y - c), kExact);
        QEL_3dPoint one;
        double t1 = 0;
        EXPECT_TRUE(QEL_DistUtils::intersectionPoint(plane, arch(), one, &t1));
        EXPECT_LE(std::fabs(one.y - c), kExact);
    }
}

TEST(IntersectionCompleteness, PlaneCurveRandomFamily)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-1, 1);
    const QEL_Curve3d_ptr curve = curve3d(
        {{0, 0, 0}, {1, 2, -1}, {2, -2, 1}, {3, 2, 0}, {4, -2, -1}, {5, 1, 1}, {6, -1, 0}, {7, 0, 0.5}}, 3);
    Tally tally;
    double worst = 0;
    for (int k = 0; k < 60; ++k) {
        QEL_3dVector n(coord(rng), coord(rng), coord(rng));
        n = (1.0 / n.Length()) * n;
        const QEL_3dPoint o(3.5 + 3 * coord(rng), 0.5 * coord(rng), 0.3 * coord(rng));
        QEL_3dVector x = CrossProduct(n, QEL_3dVector(0.3, 0.5, 0.7));
        const QEL_Plane plane(o, x, CrossProduct(n, x));
        const QEL_3dVector normal = plane.getNormal();
        const auto f = [&](double t) {
            return (curve->getPointAt(t, QEL_LIMIT_FROM_BELOW) - o) * normal;
        };
        ListOfQEL_3dPoint points;
        QEL_ListOfDouble t;
        QEL_DistUtils::intersectionPoints(plane, curve, points, &t);
        tally.match(signChangeRoots(f, 0, 1, 20000), listed(t), 1e-9);
        for (size_t i = 0; i < points.size(); ++i)
            worst = std::fmax(worst, std::fabs((points[i] - o) * normal));
    }
    tally.expectClean();
    EXPECT_LE(worst, kExact * 8);
}

TEST(IntersectionCompleteness, ConeCurveNearestCrossing)
{
    // The cone about z with apex at the origin and half angle 30 degrees; the curve weaves across it.
    const double alpha = 3.141592653589793 / 6;
    const QEL_Cone cone(QEL_Plane(QEL_3dPoint(0, 0, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0)), alpha);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> r(-0.3, 0.3);
    int checked = 0;
    for (int k = 0; k < 20; ++k) {
        std::vector<QEL_3dPoint> poles;
        for (int i = 0; i < 7; ++i)
            poles.emplace_back(0.3 + 0.3 * i + r(rng), r(rng), 1.0 + 0.2 * i + r(rng));
        const QEL_Curve3d_ptr c = curve3d(poles, 3);
        const auto f = [&](double t) {
            const QEL_3dPoint p = c->getPointAt(t, QEL_LIMIT_FROM_BELOW);
            return std::hypot(p.x, p.y) * std::cos(alpha) - p.z * std::sin(alpha);
        };
        const std::vector<double> ref = signChangeRoots(f, 0, 1, 20000);
        QEL_3dPoint point;
        double t = 0;
        const bool found = QEL_DistUtils::intersectionPoint(cone, c, point, &t);
        EXPECT_EQ(found, !ref.empty());
        if (ref.empty() || !found)
            continue;
        double nearest = ref[0];
        for (double x : ref)
            if (c->getPointAt(x, QEL_LIMIT_FROM_BELOW).Length() < c->getPointAt(nearest, QEL_LIMIT_FROM_BELOW).Length())
                nearest = x;
        EXPECT_NEAR(t, nearest, 1e-9);
        EXPECT_LE(std::fabs(f(t)), kExact * 4);
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

// The flat bicubic patch with poles (i, j, 0).
QEL_Surface3d_ptr flatPatch() { return heightField(4, 3, [](size_t, size_t) { return 0.0; }); }

TEST(IntersectionCompleteness, CurveSurfaceTwoCrossingsInOneCell)
{
    for (double y : {1.45, 1.5}) {
        for (double dx : {0.0, 0.02}) {
            const QEL_Curve3d_ptr c = curve3d(
                {{1.46 + dx, y, 0.3}, {1.47 + dx, y, -0.4}, {1.49 + dx, y, -0.4}, {1.50 + dx, y, 0.3}}, 3);
            const auto z = [&](double t) { return c->getPointAt(t, QEL_LIMIT_FROM_BELOW).z; };
            const std::vector<double> ref = signChangeRoots(z, 0, 1, 1000);
            ASSERT_EQ(ref.size(), 2u);
            ListOfQEL_3dPoint points;
            QEL_ListOfDouble t;
            ListOfQEL_2dPoint uv;
            ASSERT_TRUE(QEL_DistUtils::intersectionPoints(c, flatPatch(), points, &t, &uv));
            Tally tally;
            tally.match(ref, listed(t), 1e-9);
            tally.expectClean();
            for (size_t k = 0; k < points.size(); ++k)
                EXPECT_LE(std::fabs(points[k].z), kExact);
        }
    }
}

// A wavy bicubic 10 x 10 height field.
QEL_Surface3d_ptr wavy()
{
    return heightField(10, 3, [](size_t i, size_t j) { return 0.8 * std::sin(1.3 * i) * std::cos(0.9 * j); });
}

TEST(IntersectionCompleteness, CurveSurfaceRandomFamily)
{
    const QEL_Surface3d_ptr s = wavy();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> r(0.5, 8.5), h(-0.8, 0.8);
    Tally tally;
    double worst = 0;
    for (int k = 0; k < 16; ++k) {
        std::vector<QEL_3dPoint> poles;
        for (int i = 0; i < 6; ++i)
            poles.emplace_back(r(rng), r(rng), h(rng));
        const QEL_Curve3d_ptr c = curve3d(poles, 3);
        const auto g = [&](double t) {
            double height = 1;
            above(s, c->getPointAt(t, QEL_LIMIT_FROM_BELOW), height);
            return height;
        };
        ListOfQEL_3dPoint points;
        QEL_ListOfDouble t;
        ListOfQEL_2dPoint uv;
        QEL_DistUtils::intersectionPoints(c, s, points, &t, &uv);
        tally.match(signChangeRoots(g, 0, 1, 4000), listed(t), 1e-8);
        for (size_t i = 0; i < points.size(); ++i) {
            const QEL_3dPoint on = s->getPointAt(uv[i].x, uv[i].y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            worst = std::fmax(worst, on.Dist(c->getPointAt(t[i], QEL_LIMIT_FROM_BELOW)));
        }
    }
    tally.expectClean();
    EXPECT_LE(worst, kExact * 10);
}

TEST(IntersectionCompleteness, LineSurfaceRandomFamilyAndLoosePoint)
{
    const QEL_Surface3d_ptr s = wavy();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> r(0.5, 8.5), d(-1, 1);
    Tally tally;
    double worst = 0;
    for (int k = 0; k < 100; ++k) {
        const QEL_3dPoint o(r(rng), r(rng), 0);
        QEL_3dVector dir(d(rng), d(rng), -1.5);
        dir = (1.0 / dir.Length()) * dir;
        const QEL_Line3d line(o, dir);
        // The reference along the line, over the part above the field.
        const auto g = [&](double a) {
            double height = 1;
            above(s, QEL_3dPoint(o + a * dir), height);
            return height;
        };
        std::vector<double> ref;
        for (double a : signChangeRoots(g, -8, 8, 3000)) {
            double height = 0;
            // Not where the reference steps off the field.
            if (above(s, QEL_3dPoint(o + a * dir), height) && std::fabs(height) <= 1e-9)
                ref.push_back(a);
        }
        ListOfQEL_3dPoint points;
        ListOfQEL_2dPoint uv;
        QEL_DistUtils::intersectionPoints(line, s, points, &uv);
        std::vector<double> along;
        for (size_t i = 0; i < points.size(); ++i) {
            along.push_back((points[i] - o) * dir);
            worst = std::fmax(worst, line.getDistanceTo(points[i]));
            worst = std::fmax(worst, points[i].Dist(s->getPointAt(uv[i].x, uv[i].y, QEL_LIMIT_FROM_BELOW,
                                                                   QEL_LIMIT_FROM_BELOW)));
        }
        tally.match(ref, along, 1e-8);
    }
    tally.expectClean();
    EXPECT_LE(worst, kExact * 10);

    // The patch with poles (i, j, 0) and 0.5 at its four inner poles: the point is on the line.
    const QEL_Surface3d_ptr bump = heightField(4, 3, [](size_t i, size_t j) {
        return i > 0 && i < 3 && j > 0 && j < 3 ? 0.5 : 0.0;
    });
    QEL_3dVector dir(0.614, 0.184, -0.768);
    dir = (1.0 / dir.Length()) * dir;
    const QEL_Line3d line(QEL_3dPoint(1.3, 1.7, 0.4), dir);
    QEL_3dPoint point;
    QEL_2dPoint uv;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(line, bump, point, &uv));
    EXPECT_LE(line.getDistanceTo(point), kExact);
    EXPECT_LE(point.Dist(bump->getPointAt(uv.x, uv.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)), kExact);
}

// The crossings of a line with a surface of degree one in u (alongU) or v, between the given
// breaks of that parameter, which hold its knots: ruled there, each value of the other parameter
// giving the segment between the span's ends, the line crosses it where the segment's line and the
// line are coplanar.
std::vector<QEL_3dPoint> ruledCrossings(QEL_Surface3d_ptr const& s, QEL_Line3d const& line, bool alongU,
                                        std::vector<double> const& breaks)
{
    const QEL_3dVector& d = line.getDirection();
    const QEL_3dPoint& o = line.getOrigin();
    std::vector<QEL_3dPoint> crossings;
    for (size_t k = 0; k + 1 < breaks.size(); ++k) {
        auto ends = [&](double t, QEL_3dPoint& a, QEL_3dPoint& b) {
            const double t0 = breaks[k], t1 = breaks[k + 1];
            a = alongU ? s->getPointAt(t0, t, QEL_LIMIT_FROM_ABOVE, QEL_LIMIT_FROM_BELOW)
                       : s->getPointAt(t, t0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE);
            b = alongU ? s->getPointAt(t1, t, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)
                       : s->getPointAt(t, t1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        };
        const auto coplanar = [&](double t) {
            QEL_3dPoint a, b;
            ends(t, a, b);
            return CrossProduct(b - a, d) * (a - o);
        };
        for (double t : signChangeRoots(coplanar, 0, 1, 2000)) {
            QEL_3dPoint a, b;
            ends(t, a, b);
            // Where the line meets the segment's line: the share along the segment.
            const QEL_3dVector e = b - a, n = CrossProduct(d, CrossProduct(e, d));
            const double share = ((o - a) * n) / (e * n);
            if (share >= 0 && share <= 1)
                crossings.push_back(QEL_3dPoint(a + share * e));
        }
    }
    return crossings;
}

// The line's crossings with the surface: as many as the reference, each on a reference point, on
// the line and on the surface at its parameters.
void expectCrossings(QEL_Line3d const& line, QEL_Surface3d_ptr const& s, std::vector<QEL_3dPoint> const& reference)
{
    ASSERT_FALSE(reference.empty());
    ListOfQEL_3dPoint points;
    ListOfQEL_2dPoint uv;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(line, s, points, &uv));
    ASSERT_EQ(points.size(), reference.size());
    for (QEL_3dPoint const& r : reference) {
        bool hit = false;
        for (size_t k = 0; k < points.size(); ++k)
            hit = hit || points[k].Dist(r) <= 1e-9;
        EXPECT_TRUE(hit) << r.x << " " << r.y << " " << r.z;
    }
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_LE(line.getDistanceTo(points[k]), kExact);
        EXPECT_LE(points[k].Dist(s->getPointAt(uv[k].x, uv[k].y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)), kExact);
    }
}

QEL_Line3d unitLine(QEL_3dPoint const& o, QEL_3dVector d) { return QEL_Line3d(o, (1.0 / d.Length()) * d); }

// Rational nets from fuzzing, linear in u with a kink at u = 0.5, and a line crossing them beside
// the kink. In the first a curved sheet meets the plane z = 0: Newton's steps from the middle of
// the patch ran across the kink onto the plane and stalled there. In the second, steps from the
// middle of a patch just below the kink, free to run a tenth of the patch past it, left the
// patch's polynomial and stalled, and the solve over the whole domain went on to another crossing
// beyond the kink. Either way a crossing went missing.
TEST(IntersectionCompleteness, LineCrossingASheetBesideAKink)
{
    struct Case {
        QEL_3dPoint poles[3][3];
        double weights[3][3];
    };
    const Case cases[] = {
        {{{{0.03125, 0.03125, 1.0625}, {0, 1.03125, 1.5}, {0.03125, 2.25, 1.5}},
          {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}},
          {{2, 0, 0}, {2, 1, 0}, {2, 2, 0}}},
         {{0.5, 2.25, 0.25}, {0.25, 0.25, 0.25}, {0.25, 0.25, 0.25}}},
        {{{{0.15625, 0.125, 1.3125}, {0.3125, 1.3125, 0.375}, {0.03125, 2.46875, 1.0625}},
          {{1, 0, 0.0625}, {1, 1.21875, 0.3125}, {1.46875, 2.46875, 1.0625}},
          {{2.125, 0.46875, 1.9375}, {2.46875, 1.46875, 1.9375}, {2.46875, 2.46875, 1.5}}},
         {{1.5, 0.25, 4}, {0.25, 0.25, 4}, {4, 4, 0.25}}},
    };
    const QEL_Line3d line = unitLine({3.8125, 3.96875, 3.53125}, {0.53252737423813978, 0.59850421706410406,
                                                                 0.59850421706410406});
    for (Case const& c : cases) {
        QEL_NurbsSurface3d_ptr net;
        net.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 3, QEL_Interval(0, 1), true),
                                          QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), true));
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j) {
                net->setControlPoint(i, j, c.poles[i][j]);
                net->setControlWeight(i, j, c.weights[i][j]);
            }
        const QEL_Surface3d_ptr s(net);
        expectCrossings(line, s, ruledCrossings(s, line, true, {0, 0.5, 1}));
    }
}

// Nets from random draws, of degree one in v, that a line crosses twice within one Bezier patch at
// a shallow angle: the patch was flat and met at an angle, and was taken for one that holds one
// crossing at most, but seen along the line it turns over between the crossings, and one went
// missing.
TEST(IntersectionCompleteness, LineCrossingOnePatchTwice)
{
    struct Case {
        size_t degreeU, countU;
        std::vector<QEL_3dPoint> poles; // v = 0 and v = 1 by turns
        QEL_3dPoint origin;
        QEL_3dVector direction;
    };
    const Case cases[] = {
        {1, 4,
         {{1.46875, -2.15625, -2.28125}, {-0.21875, 0.84375, 3.53125}, {-2.875, -1.375, -1.84375},
          {-2.875, -0.84375, -0.125}, {-2.65625, -0.28125, 2.875}, {1.0625, 1.09375, -2.34375},
          {3.28125, -0.21875, 0.34375}, {-3.96875, 0.0625, -2.03125}},
         {-2.125, 0.4375, -1.09375},
         {0.098265217592942322, 0.90225336153519764, -0.41986047516984443}},
        {3, 5,
         {{-3.5625, -1.09375, -3.875}, {2.3125, 2.59375, 2.6875}, {-2.03125, -2.875, -2.34375},
          {-2.21875, -1.90625, -2.09375}, {-1.15625, -3.125, -3.15625}, {-2.0625, -2.125, -2.84375},
          {0.84375, -0.21875, 3.28125}, {-3.625, -2.5625, -2.0625}, {-0.8125, 0.1875, 3.5625},
          {-1.65625, -0.625, 3.875}},
         {-1.375, -1.125, -1.625},
         {0.18644820527710693, 0.78164824520017895, -0.59520003992307213}},
    };
    for (Case const& c : cases) {
        QEL_NurbsSurface3d_ptr net;
        net.Create(new QEL_NurbsSurface3d(QEL_KnotVector(c.degreeU, c.countU, QEL_Interval(0, 1), true),
                                          QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), false));
        for (size_t i = 0; i < c.countU; ++i)
            for (size_t j = 0; j < 2; ++j)
                net->setControlPoint(i, j, c.poles[2 * i + j]);
        const QEL_Surface3d_ptr s(net);
        const QEL_Line3d line = unitLine(c.origin, c.direction);
        expectCrossings(line, s, ruledCrossings(s, line, false, {0, 1}));
    }
}

// A large circle upright over a planar biquadratic net (the square [0, 2]^2 at z = 0, with equal
// weights or not), dipping through it: the patch was small beside the radius, flat and met at an
// angle, and was taken for one that holds one crossing at most, and one of the two went missing.
// The circle, centred over (1, 1) at height R - dip in the upright plane along (cos phi, sin phi),
// meets z = 0 at (1, 1) -+ sqrt(R^2 - (R - dip)^2) (cos phi, sin phi).
TEST(IntersectionCompleteness, CircleDippingThroughAFlatPatch)
{
    struct Case {
        double radius, dip, phi;
        bool rational;
    };
    const Case cases[] = {{20, 0.01, 0, false}, {20, 0.001, 0.7, false}, {20, 0.01, 0.3, true},
                          {12, 0.02, 1.2, true}};
    for (Case const& c : cases) {
        QEL_NurbsSurface3d_ptr net;
        net.Create(new QEL_NurbsSurface3d(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true),
                                          QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), c.rational));
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j) {
                net->setControlPoint(i, j, QEL_3dPoint(double(i), double(j), 0));
                if (c.rational)
                    net->setControlWeight(i, j, 0.5 + double(i) + 0.25 * double(j * j));
            }
        const QEL_Surface3d_ptr s(net);
        const QEL_3dVector along(std::cos(c.phi), std::sin(c.phi), 0);
        const QEL_Circle3d circle(QEL_Plane(QEL_3dPoint(1, 1, c.radius - c.dip), along, QEL_3dVector(0, 0, 1)),
                                  c.radius);
        const double h = std::sqrt(c.radius * c.radius - (c.radius - c.dip) * (c.radius - c.dip));
        ListOfQEL_3dPoint points;
        ListOfQEL_2dPoint uv;
        ASSERT_TRUE(QEL_DistUtils::intersectionPoints(circle, s, points, &uv));
        ASSERT_EQ(points.size(), 2u) << c.radius << " " << c.dip;
        for (double side : {-1.0, 1.0}) {
            const QEL_3dPoint expected(QEL_3dPoint(1, 1, 0) + side * h * along);
            EXPECT_TRUE(points[0].Dist(expected) <= 1e-9 || points[1].Dist(expected) <= 1e-9) << side;
        }
        for (size_t k = 0; k < points.size(); ++k) {
            EXPECT_LE(circle.getDistanceTo(points[k]), kExact);
            const QEL_3dPoint at = s->getPointAt(uv[k].x, uv[k].y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            EXPECT_LE(points[k].Dist(at), kExact);
        }
    }
}

// A rational bilinear net from fuzzing whose middle patch is planar, its weights 4 along one edge
// and 1/4 along the other: the full Newton step from the patch's middle overshot, grew the gap and
// was refused, and the line's crossing went missing. The crossing is the line's with the plane.
TEST(IntersectionCompleteness, LineCrossingAPlanarPatchOfFarApartWeights)
{
    QEL_NurbsSurface3d_ptr net;
    net.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, 4, QEL_Interval(0, 1), true),
                                      QEL_KnotVector(1, 3, QEL_Interval(0, 1), true), true));
    const double h = 1.46875, z = 1.9375;
    const QEL_3dPoint poles[4][3] = {{{0.46875, 0.03125, z}, {0, 1.03125, 0}, {0.21875, 2.15625, 0}},
                                     {{h, 0.03125, z}, {h, h, z}, {h, 2.46875, z}},
                                     {{2.46875, 0.25, 0}, {2, 1, 0}, {2, 2, 0}},
                                     {{3, 0, 0}, {3, 1, 0}, {3, 2, 0}}};
    const double weights[4][3] = {{0.25, 0.25, 4}, {1.25, 4, 4}, {0.25, 0.25, 0.25}, {0.25, 0.25, 0.25}};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 3; ++j) {
            net->setControlPoint(i, j, poles[i][j]);
            net->setControlWeight(i, j, weights[i][j]);
        }
    const QEL_Surface3d_ptr s(net);
    QEL_3dVector d(0.53252737423813978, 0.59850421706410406, 0.59850421706410406);
    d = (1.0 / d.Length()) * d;
    const QEL_3dPoint o(3.8125, 3.96875, 3.53125);
    const QEL_Line3d line(o, d);
    // The plane of the patch over [1/3, 2/3] x [1/2, 1], through its four poles.
    const QEL_3dPoint a = poles[1][1];
    const QEL_3dVector n = CrossProduct(poles[1][2] - a, poles[2][1] - a);
    ASSERT_NEAR((poles[2][2] - a) * n, 0.0, 1e-15);
    const QEL_3dPoint expected(o + (((a - o) * n) / (d * n)) * d);
    ListOfQEL_3dPoint points;
    ListOfQEL_2dPoint uv;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(line, s, points, &uv));
    size_t hits = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_LE(line.getDistanceTo(points[k]), kExact) << k;
        EXPECT_LE(points[k].Dist(s->getPointAt(uv[k].x, uv[k].y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)), kExact);
        if (points[k].Dist(expected) <= 1e-12) {
            ++hits;
            EXPECT_GT(uv[k].x, 1.0 / 3);
            EXPECT_LT(uv[k].x, 2.0 / 3);
            EXPECT_GT(uv[k].y, 0.5);
        }
    }
    EXPECT_EQ(hits, 1u);
}

// A planar patch folded over itself within its plane: its rows run out to x = 2/3 and back to 0.5
// (x = 2u - 1.5u^2, y = v), so the line x = 0.6, y = 0.5 across the plane crosses it twice, at the
// roots of 1.5u^2 - 2u + 0.6. Flat and crossed at an angle, the patch once passed for holding one
// crossing at most, and the second went missing.
TEST(IntersectionCompleteness, LineCrossingAPatchFoldedWithinItsPlane)
{
    QEL_NurbsSurface3d_ptr fold;
    fold.Create(new QEL_NurbsSurface3d(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true),
                                       QEL_KnotVector(1, 2, QEL_Interval(0, 1), true), false));
    const double xs[3] = {0, 1, 0.5};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 2; ++j)
            fold->setControlPoint(i, j, QEL_3dPoint(xs[i], double(j), 0));
    const QEL_Surface3d_ptr s(fold);
    const double root = std::sqrt(0.4);
    const double expected[2] = {(2 - root) / 3, (2 + root) / 3};
    for (QEL_3dVector d : {QEL_3dVector(0, 0, -1), QEL_3dVector(0.3, 0.2, -1)}) {
        d = (1.0 / d.Length()) * d;
        const QEL_Line3d line(QEL_3dPoint(QEL_3dPoint(0.6, 0.5, 0) - d), d);
        ListOfQEL_3dPoint points;
        ListOfQEL_2dPoint uv;
        ASSERT_TRUE(QEL_DistUtils::intersectionPoints(line, s, points, &uv));
        ASSERT_EQ(points.size(), 2u);
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_LE(points[k].Dist(QEL_3dPoint(0.6, 0.5, 0)), kExact) << k;
            EXPECT_NEAR(uv[k].x, expected[k], 1e-12) << k;
            EXPECT_NEAR(uv[k].y, 0.5, 1e-12) << k;
        }
    }
}

TEST(IntersectionCompleteness, LineThroughACellEdge)
{
    // (u, v, u^2 + v^2) over the unit square.
    QEL_NurbsSurface3d_ptr bowl;
    bowl.Create(new QEL_NurbsSurface3d(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true),
                                       QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), false));
    const double a[3] = {0, 0, 1};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            bowl->setControlPoint(i, j, QEL_3dPoint(0.5 * i, 0.5 * j, a[i] + a[j]));
    const QEL_Surface3d_ptr s(bowl);
    for (QEL_2dPoint at : {QEL_2dPoint(0.45, 0.3), QEL_2dPoint(0.45, 0.95)}) {
        const QEL_Line3d line(QEL_3dPoint(at.x, at.y, 3), QEL_3dVector(0, 0, -1));
        QEL_3dPoint point;
        QEL_2dPoint uv;
        ASSERT_TRUE(QEL_DistUtils::intersectionPoint(line, s, point, &uv));
        EXPECT_LE(point.Dist(QEL_3dPoint(at.x, at.y, at.x * at.x + at.y * at.y)), kExact);
    }
    // A sampled net far from the origin whose shared cell edge the line runs through: both
    // triangles' weights round to a little below zero unless the snap follows the size.
    MatrixOfQEL_3dPoint net(2, 3);
    const double far = 1e6;
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 3; ++j)
            net(i, j) = QEL_3dPoint(far + 0.1 * i, far + 0.1 * j, 0);
    const QEL_Line3d edge(QEL_3dPoint(far + 0.03, far + 0.1, 1), QEL_3dVector(0, 0, -1));
    QEL_3dPoint point;
    QEL_2dPoint index;
    EXPECT_TRUE(QEL_DistUtils::intersectionPoint(edge, net, point, &index));
}

TEST(IntersectionCompleteness, PlanarPairsAtAnyScaleAndExact)
{
    const std::vector<QEL_2dPoint> A = {{8.9912280701754383, 1.0968267503169469},
                                        {9.2105263157894726, 1.6241074983244426},
                                        {9.473684210526315, 2.066933790640769},
                                        {10, 1.1771972992666753}};
    const std::vector<QEL_2dPoint> B = {{8.5396035963527943, 2.2594525399961878},
                                        {8.7850155596401613, 2.1858268945391961},
                                        {9.0836405297445459, 2.0814355665796689},
                                        {9.7929544194466196, 1.437471192426953}};
    for (double end : {1.0, 0.2, 1.0 / 17, 0.01}) {
        const QEL_Curve2d_ptr a = curve2d(A, 3, QEL_Interval(0, end)), b = curve2d(B, 3, QEL_Interval(0, end));
        ListOfQEL_2dPoint points;
        QEL_ListOfDouble ta, tb;
        ASSERT_TRUE(QEL_DistUtils::intersectionPoints(a, b, points, &ta, &tb)) << end;
        ASSERT_EQ(points.size(), 1u) << end;
        EXPECT_LE(a->getPointAt(ta[0], QEL_LIMIT_FROM_BELOW).Dist(b->getPointAt(tb[0], QEL_LIMIT_FROM_BELOW)), kExact * 10);
        QEL_2dPoint one;
        double sa = 0, sb = 0;
        EXPECT_TRUE(QEL_DistUtils::intersectionPoint(a, b, one, &sa, &sb)) << end;
    }
    // The loose pair: (0,0) (1,2) (2,2) (3,3) and (0,2.2) (1,0.3) (2,1.8) (3,0.1) cross at
    // s = t = 0.27660958362637406 (the same x for both).
    const QEL_Curve2d_ptr p = curve2d({{0, 0}, {1, 2}, {2, 2}, {3, 3}}, 3);
    const QEL_Curve2d_ptr q = curve2d({{0, 2.2}, {1, 0.3}, {2, 1.8}, {3, 0.1}}, 3);
    const double y = [&]() {
        // y_p(t) - y_q(t) vanishes: both x(t) = 3 t.
        const auto g = [&](double t) {
            return p->getPointAt(t, QEL_LIMIT_FROM_BELOW).y - q->getPointAt(t, QEL_LIMIT_FROM_BELOW).y;
        };
        const std::vector<double> r = signChangeRoots(g, 0, 1, 1000);
        return r.empty() ? -1.0 : r[0];
    }();
    QEL_2dPoint one;
    double sa = 0, sb = 0;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(p, q, one, &sa, &sb));
    EXPECT_NEAR(sa, y, 1e-13);
    EXPECT_NEAR(sb, y, 1e-13);
}

TEST(IntersectionCompleteness, PlanarPairRandomFamily)
{
    // B is the graph of a function of x (poles at x = 0 .. 9), A weaves across it.
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> r(0.5, 8.5), h(-1, 1);
    Tally tally;
    double worst = 0;
    for (int k = 0; k < 16; ++k) {
        std::vector<QEL_2dPoint> pa, pb;
        for (int i = 0; i < 10; ++i)
            pb.emplace_back(double(i), h(rng));
        for (int i = 0; i < 7; ++i)
            pa.emplace_back(r(rng), 1.5 * h(rng));
        const QEL_Curve2d_ptr a = curve2d(pa, 3), b = curve2d(pb, 3);
        const auto g = [&](double t) {
            const QEL_2dPoint x = a->getPointAt(t, QEL_LIMIT_FROM_BELOW);
            const double s = invertIncreasing([&](double w) { return b->getPointAt(w, QEL_LIMIT_FROM_BELOW).x; }, x.x, 0, 1);
            return x.y - b->getPointAt(s, QEL_LIMIT_FROM_BELOW).y;
        };
        ListOfQEL_2dPoint points;
        QEL_ListOfDouble ta, tb;
        QEL_DistUtils::intersectionPoints(a, b, points, &ta, &tb);
        tally.match(signChangeRoots(g, 0, 1, 4000), listed(ta), 1e-8);
        for (size_t i = 0; i < points.size(); ++i)
            worst = std::fmax(worst, a->getPointAt(ta[i], QEL_LIMIT_FROM_BELOW).Dist(b->getPointAt(tb[i], QEL_LIMIT_FROM_BELOW)));
    }
    tally.expectClean();
    EXPECT_LE(worst, kExact * 10);
}

TEST(IntersectionCompleteness, PlanarPairOnUnclampedKnots)
{
    // Spans whose tangent cones are disjoint while they are still too large for Newton's steps
    // from their chords' crossing: the third crossing needs them halved on.
    QEL_ListOfDouble ka, kb;
    for (double k : {-2.84375, -1.578125, -0.3125, 0.953125, 2.21875, 3.484375, 4.75, 6.015625})
        ka.Append(k);
    for (double k : {-9.203125, -9.203125, -9.203125, -6.421875, -3.640625, -0.859375, 1.921875, 1.921875, 1.921875})
        kb.Append(k);
    ListOfQEL_2dPoint pa, pb;
    for (QEL_2dPoint p : {QEL_2dPoint(0.53125, -1.5625), QEL_2dPoint(3.46875, -2.59375), QEL_2dPoint(-3.59375, 1.75),
                          QEL_2dPoint(-2.78125, 3.96875), QEL_2dPoint(1.40625, 1.15625), QEL_2dPoint(3.09375, 2.5)})
        pa.Append(p);
    for (QEL_2dPoint p : {QEL_2dPoint(-1.4375, 2.25), QEL_2dPoint(3.5625, -2.9375), QEL_2dPoint(-0.6875, 3.8125),
                          QEL_2dPoint(2.4375, -1.3125), QEL_2dPoint(-1.78125, -2.25), QEL_2dPoint(3.0625, 3.84375),
                          QEL_2dPoint(-3.8125, -3.0625)})
        pb.Append(p);
    QEL_NurbsCurve2d_ptr a, b;
    a.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, 6, QEL_Interval(0, 1), false), &pa, nullptr));
    a->setKnotValues(ka);
    b.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, 7, QEL_Interval(0, 1), true), &pb, nullptr));
    b->setKnotValues(kb);
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble ta, tb;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(QEL_Curve2d_ptr(a), QEL_Curve2d_ptr(b), points, &ta, &tb));
    // Where a brute-force search (fine polylines, then Newton) finds them.
    const double expected[3][2] = {{0.01269194486569644, -3.1017784007505482},
                                   {0.25321449513316269, -0.83386767288879482},
                                   {0.46264715178840776, 1.3497060750310936}};
    ASSERT_EQ(points.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(ta[k], expected[k][0], 1e-9);
        EXPECT_NEAR(tb[k], expected[k][1], 1e-9);
        EXPECT_LE(a->getPointAt(ta[k]).Dist(b->getPointAt(tb[k])), kExact * 10);
    }
}

// A quadratic from fuzzing on unclamped knots some 1e265 apart, its last two control points at the
// start of a segment: where the curves meet at both their ends, the parameter of the start within
// the last span, its start plus a share of its length, rounded to 0, beyond the domain's end at
// -0.390625, and the crossing came back at that parameter.
TEST(IntersectionCompleteness, PlanarPairOnHugeKnots)
{
    ListOfQEL_2dPoint pa, pb;
    for (QEL_2dPoint p : {QEL_2dPoint(0.46875, -2.28125), QEL_2dPoint(3.84375, -1.25), QEL_2dPoint(-0.84375, -0.90625),
                          QEL_2dPoint(-3.4375, 3.09375), QEL_2dPoint(-2.875, -2.875), QEL_2dPoint(-2.875, -2.875)})
        pa.Append(p);
    pb.Append(QEL_2dPoint(-2.875, -2.875));
    pb.Append(QEL_2dPoint(3.96875, 3.96875));
    QEL_NurbsCurve2d_ptr a, b;
    a.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, 6, QEL_Interval(-3.1618723195240998e+265, -0.390625), false), &pa,
                                  nullptr));
    b.Create(new QEL_NurbsCurve2d(QEL_KnotVector(1, 2, QEL_Interval(-1.4375, -0.625), true), &pb, nullptr));
    const QEL_Interval da = a->getDomain(), db = b->getDomain();
    ASSERT_EQ(da.getMax(), -0.390625);
    // Both end where the segment starts: the last two control points coincide.
    const QEL_2dPoint meeting(-2.875, -2.875);
    ASSERT_LE(a->getPointAt(da.getMax(), QEL_LIMIT_FROM_BELOW).Dist(meeting), kExact);
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble ta, tb;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoints(QEL_Curve2d_ptr(a), QEL_Curve2d_ptr(b), points, &ta, &tb));
    bool atEnds = false;
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_TRUE(da.contains(ta[k], false) && db.contains(tb[k], false)) << ta[k] << " " << tb[k];
        EXPECT_LE(a->getPointAt(ta[k], QEL_LIMIT_FROM_BELOW).Dist(b->getPointAt(tb[k], QEL_LIMIT_FROM_BELOW)), kExact);
        atEnds = atEnds || (points[k].Dist(meeting) <= kExact && ta[k] == da.getMax() && tb[k] == db.getMin());
    }
    EXPECT_TRUE(atEnds);
}

// The searches read the Bezier form that each curve and surface keeps: an edit between two calls
// must show in the second answer.
TEST(IntersectionCompleteness, AnswersFollowEdits)
{
    // x = 3t, y = 3 t (1 - t) against y = c, then the arch raised to y = 6 t (1 - t) and the line
    // moved: t = 1/2 -+ sqrt(1/4 - c / height).
    QEL_NurbsCurve2d_ptr a, b;
    a.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true), false));
    b.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true), false));
    const double ax[4] = {0, 1, 2, 3}, ay[4] = {0, 1, 1, 0};
    const auto line = [&](double c) {
        for (size_t i = 0; i < 4; ++i)
            b->setControlPoint(i, QEL_2dPoint(-1 + 5.0 * double(i) / 3.0, c));
    };
    const auto planar = [&](double height, double c) {
        ListOfQEL_2dPoint points;
        QEL_ListOfDouble ta, tb;
        ASSERT_TRUE(QEL_DistUtils::intersectionPoints(QEL_Curve2d_ptr(a), QEL_Curve2d_ptr(b), points, &ta, &tb));
        ASSERT_EQ(points.size(), 2u) << height << " " << c;
        const double h = std::sqrt(0.25 - c / height);
        EXPECT_NEAR(ta[0], 0.5 - h, 1e-12);
        EXPECT_NEAR(ta[1], 0.5 + h, 1e-12);
        for (size_t k = 0; k < 2; ++k)
            EXPECT_LE(std::fabs(points[k].y - c), kExact);
    };
    for (size_t i = 0; i < 4; ++i)
        a->setControlPoint(i, QEL_2dPoint(ax[i], ay[i]));
    line(0.3);
    planar(3.0, 0.3);
    line(0.6);
    planar(3.0, 0.6);
    for (size_t i = 1; i < 3; ++i)
        a->setControlPoint(i, QEL_2dPoint(ax[i], 2.0));
    planar(6.0, 0.6);

    // The same arch in space against the plane y = 0.6, before and after the edit.
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, 4, QEL_Interval(0, 1), true), false));
    for (size_t i = 0; i < 4; ++i)
        c->setControlPoint(i, QEL_3dPoint(ax[i], ay[i], 0));
    const QEL_Plane plane(QEL_3dPoint(0, 0.6, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 0, 1));
    for (double height : {3.0, 6.0}) {
        if (height == 6.0)
            for (size_t i = 1; i < 3; ++i)
                c->setControlPoint(i, QEL_3dPoint(ax[i], 2.0, 0));
        ListOfQEL_3dPoint points;
        QEL_ListOfDouble t;
        ASSERT_TRUE(QEL_DistUtils::intersectionPoints(plane, QEL_Curve3d_ptr(c), points, &t));
        ASSERT_EQ(points.size(), 2u) << height;
        const double h = std::sqrt(0.25 - 0.6 / height);
        EXPECT_NEAR(t[0], 0.5 - h, 1e-12);
        EXPECT_NEAR(t[1], 0.5 + h, 1e-12);
    }

    // A curve dipping through the flat patch, then the patch lifted to z = 0.1.
    QEL_NurbsSurface3d_ptr flat(flatPatch());
    const QEL_Curve3d_ptr dip = curve3d({{1.46, 1.45, 0.3}, {1.47, 1.45, -0.4}, {1.49, 1.45, -0.4}, {1.50, 1.45, 0.3}}, 3);
    for (double z : {0.0, 0.1}) {
        for (size_t i = 0; i < 4; ++i)
            for (size_t j = 0; j < 4; ++j)
                flat->setControlPoint(i, j, QEL_3dPoint(double(i), double(j), z));
        const std::vector<double> ref =
            signChangeRoots([&](double t) { return dip->getPointAt(t, QEL_LIMIT_FROM_BELOW).z - z; }, 0, 1, 1000);
        ASSERT_EQ(ref.size(), 2u);
        ListOfQEL_3dPoint points;
        QEL_ListOfDouble t;
        ListOfQEL_2dPoint uv;
        ASSERT_TRUE(QEL_DistUtils::intersectionPoints(dip, QEL_Surface3d_ptr(flat), points, &t, &uv));
        Tally tally;
        tally.match(ref, listed(t), 1e-9);
        tally.expectClean();
        for (size_t k = 0; k < points.size(); ++k)
            EXPECT_LE(std::fabs(points[k].z - z), kExact);
    }
}

TEST(IntersectionCompleteness, CircleSurfaceRandomFamily)
{
    const QEL_Surface3d_ptr s = wavy();
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> r(2.5, 6.5), d(-1, 1);
    Tally tally;
    double worst = 0;
    for (int k = 0; k < 12; ++k) {
        QEL_3dVector axis(d(rng), d(rng), 0.2 * d(rng));
        axis = (1.0 / axis.Length()) * axis;
        const QEL_3dPoint c(r(rng), r(rng), 0.2 * d(rng));
        const double radius = 1.0 + 0.5 * d(rng);
        QEL_3dVector x = CrossProduct(axis, QEL_3dVector(0, 0, 1));
        x = (1.0 / x.Length()) * x;
        const QEL_3dVector y = CrossProduct(axis, x);
        const QEL_Circle3d circle(QEL_Plane(c, x, y), radius);
        const auto at = [&](double a) { return QEL_3dPoint(c + radius * std::cos(a) * x + radius * std::sin(a) * y); };
        const auto g = [&](double a) {
            double height = 1;
            above(s, at(a), height);
            return height;
        };
        std::vector<QEL_3dPoint> ref;
        for (double a : signChangeRoots(g, 0, 2 * 3.141592653589793, 20000))
            ref.push_back(at(a));
        ListOfQEL_3dPoint points;
        ListOfQEL_2dPoint uv;
        QEL_DistUtils::intersectionPoints(circle, s, points, &uv);
        // Matched by position along the reference's order: distances to the nearest reference point.
        std::vector<double> refIndex, gotIndex;
        for (size_t i = 0; i < ref.size(); ++i)
            refIndex.push_back(double(i));
        for (size_t i = 0; i < points.size(); ++i) {
            size_t best = 0;
            for (size_t j = 1; j < ref.size(); ++j)
                if (points[i].Dist(ref[j]) < points[i].Dist(ref[best]))
                    best = j;
            gotIndex.push_back(ref.empty() || points[i].Dist(ref[best]) > 1e-7 ? -10.0 : double(best));
            worst = std::fmax(worst, circle.getDistanceTo(points[i]));
            worst = std::fmax(worst, points[i].Dist(s->getPointAt(uv[i].x, uv[i].y, QEL_LIMIT_FROM_BELOW,
                                                                   QEL_LIMIT_FROM_BELOW)));
        }
        tally.match(refIndex, gotIndex, 0.25);
    }
    tally.expectClean();
    EXPECT_LE(worst, kExact * 10);
}

TEST(IntersectionCompleteness, MeshForms)
{
    QEL_MeshAdapter_ptr mesh;
    mesh.Create(QEL_TestArrayMesh::unitSquareTriangles());
    // The walk starts on the triangle that the line pierces.
    const double w[4] = {0.4, 0.3, 0.3, 0};
    const QEL_MeshAdapterParameter start(1, w, QEL_MeshAdapterParameter::TRIANGLE);
    const QEL_Line3d line(QEL_3dPoint(0.2, 0.3, 0.5), QEL_3dVector(0, 0, -1));
    QEL_3dPoint point;
    QEL_MeshAdapterParameter location;
    ASSERT_TRUE(QEL_DistUtils::intersectionPoint(line, mesh, start, point, &location));
    EXPECT_LE(point.Dist(QEL_3dPoint(0.2, 0.3, 0)), kExact);
    EXPECT_EQ(location.getFaceIndex(), 1u);
    // Forward only with every crossing behind the origin: no point, so false.
    ListOfQEL_3dPoint points;
    const QEL_Line3d up(QEL_3dPoint(0.2, 0.3, 0.5), QEL_3dVector(0, 0, 1));
    EXPECT_FALSE(QEL_DistUtils::intersectionPoints(up, mesh, points, nullptr, true));
    EXPECT_EQ(points.size(), 0u);
    EXPECT_TRUE(QEL_DistUtils::intersectionPoints(up, mesh, points, nullptr, false));
}

} // namespace
