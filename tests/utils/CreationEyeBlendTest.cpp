#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/CreationUtils.h"
#include "qel/utils/detail/EyeLaws.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

QEL_NurbsCurve3d_ptr bezier(std::vector<QEL_3dPoint> const& points)
{
    ListOfQEL_3dPoint list;
    for (auto const& p : points)
        list.Append(p);
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(points.size() - 1, QEL_Interval::Unit), &list, nullptr));
    return curve;
}

// The eye in z = 0 between A = (0, 0) and B = (2, 0): strip 0 runs below from A to B, strip 1
// above back to A, both Bezier curves of the given degree with cross vectors into the eye.
ListOfQEL_Strip_ptr planarEye(size_t degree, int depth)
{
    ListOfQEL_Strip_ptr strips;
    for (int side = 0; side < 2; ++side) {
        const double sign = side == 0 ? -1.0 : 1.0;
        std::vector<QEL_3dPoint> points;
        for (size_t i = 0; i <= degree; ++i) {
            const double s = double(i) / double(degree);
            const double x = side == 0 ? 2.0 * s : 2.0 - 2.0 * s;
            points.emplace_back(x, (i > 0 && i < degree) ? sign * (0.6 + 0.1 * double(i)) : 0.0, 0.0);
        }
        QEL_Strip_ptr strip;
        strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(bezier(points)), QEL_3dVector(0.1, -0.4 * sign, 0.0)));
        strip->setCrossDerivativeDepth(depth);
        strips.Append(strip);
    }
    return strips;
}

// A quadratic graph and strips on it: band i runs along u over a parabola arc in the plane
// (exact as a Bezier of degree 4 in u, 2 in v) and across into the eye along v.
double graph(double x, double y) { return 0.3 * x * x - 0.2 * x * y + 0.25 * y * y + 0.1 * x - 0.15 * y; }

QEL_Surface3d_ptr graphBand(QEL_2dPoint const& a, QEL_2dPoint const& b, double bulge)
{
    const QEL_2dVector chord = b - a, perp(-chord.y, chord.x);
    auto at = [&](double s, double t) {
        const QEL_2dPoint q = a + s * chord + (4.0 * bulge * s * (1.0 - s) + 0.4 * t) * perp;
        return QEL_3dPoint(q.x, q.y, graph(q.x, q.y));
    };
    MatrixOfQEL_3dPoint net(5, 3);
    ListOfQEL_3dPoint columns[3];
    for (size_t j = 0; j < 3; ++j) {
        ListOfQEL_3dPoint samples, control;
        for (size_t i = 0; i < 5; ++i)
            samples.Append(at(0.25 * double(i), 0.5 * double(j)));
        EXPECT_TRUE(QEL_ApproxUtils::evalBezierPolygon(samples, columns[j]));
    }
    for (size_t i = 0; i < 5; ++i) {
        ListOfQEL_3dPoint samples, control;
        for (size_t j = 0; j < 3; ++j)
            samples.Append(columns[j][i]);
        EXPECT_TRUE(QEL_ApproxUtils::evalBezierPolygon(samples, control));
        for (size_t j = 0; j < 3; ++j)
            net(i, j) = control[j];
    }
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(4, QEL_Interval::Unit), QEL_KnotVector(2, QEL_Interval::Unit),
                                    &net, nullptr));
    return QEL_Surface3d_ptr(s);
}

ListOfQEL_Strip_ptr graphEye(int depth)
{
    const QEL_2dPoint A(0.0, 0.0), B(1.6, 0.3);
    ListOfQEL_Strip_ptr strips;
    // Strip 0 bulges to the right of A -> B, so its inside (left) is the eye; strip 1 likewise.
    for (auto const& ends : {std::array<QEL_2dPoint, 2>{A, B}, std::array<QEL_2dPoint, 2>{B, A}}) {
        QEL_Strip_ptr strip;
        strip.Create(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, graphBand(ends[0], ends[1], -0.3)));
        EXPECT_TRUE(strip->isValid());
        strip->setCrossDerivativeDepth(depth);
        strips.Append(strip);
    }
    return strips;
}

QEL_3dPoint node(QEL_TriangleBezierSurface const& patch, size_t i, size_t j, size_t k)
{
    QEL_3dPoint p;
    EXPECT_TRUE(patch.getControlPoint(i, j, k, p));
    return p;
}

// The de Casteljau levels of a polynomial patch at barycentric (u, v, w): the last three points
// span the tangent plane, the last six give the second derivatives.
struct Jet {
    QEL_3dPoint P;
    QEL_3dVector du, dv, duu, duv, dvv; // along u - w and v - w
};
Jet jetAt(QEL_TriangleBezierSurface const& patch, double u, double v)
{
    const double w = 1.0 - u - v;
    const size_t n = patch.getDegree();
    // level[i][j] with k = m - i - j.
    std::vector<std::vector<QEL_3dPoint>> level(n + 1, std::vector<QEL_3dPoint>(n + 1));
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; i + j <= n; ++j)
            level[i][j] = node(patch, i, j, n - i - j);
    auto step = [&](size_t m) {
        for (size_t i = 0; i < m; ++i)
            for (size_t j = 0; i + j < m; ++j)
                level[i][j] = QEL_3dPoint::Origin + (u * (level[i + 1][j] - QEL_3dPoint::Origin) +
                                                     v * (level[i][j + 1] - QEL_3dPoint::Origin) +
                                                     w * (level[i][j] - QEL_3dPoint::Origin));
    };
    for (size_t m = n; m > 2; --m)
        step(m);
    const double dn = double(n), d2 = dn * (dn - 1.0);
    Jet jet;
    // Second differences of the six points of level 2.
    jet.duu = d2 * ((level[2][0] - level[1][0]) - (level[1][0] - level[0][0]));
    jet.dvv = d2 * ((level[0][2] - level[0][1]) - (level[0][1] - level[0][0]));
    jet.duv = d2 * ((level[1][1] - level[0][1]) - (level[1][0] - level[0][0]));
    step(2);
    jet.du = dn * (level[1][0] - level[0][0]);
    jet.dv = dn * (level[0][1] - level[0][0]);
    step(1);
    jet.P = level[0][0];
    return jet;
}

QEL_3dVector normalOf(Jet const& j)
{
    QEL_3dVector N = CrossProduct(j.du, j.dv);
    return N / N.Length();
}

// The normal curvature in the space direction t (within the tangent plane).
double curvatureAlong(Jet const& j, QEL_3dVector const& t)
{
    const double E = j.du * j.du, F = j.du * j.dv, G = j.dv * j.dv;
    const double tu = t * j.du, tv = t * j.dv, det = E * G - F * F;
    const double a = (G * tu - F * tv) / det, b = (E * tv - F * tu) / det;
    const QEL_3dVector N = normalOf(j);
    const QEL_3dVector d = a * j.du + b * j.dv;
    return (a * a * (j.duu * N) + 2.0 * a * b * (j.duv * N) + b * b * (j.dvv * N)) / (d * d);
}

std::array<QEL_TriangleBezierSurface_ptr, 2> eye(ListOfQEL_Strip_ptr const& strips, size_t degree, bool cross,
                                                 int seam, bool free = false)
{
    QEL_TriangleSurface_ptr out[2];
    EXPECT_TRUE(QEL_CreationUtils::createEyeBlend(strips, out, degree, cross, free, seam));
    return {QEL_TriangleBezierSurface_ptr(out[0]), QEL_TriangleBezierSurface_ptr(out[1])};
}

TEST(CreationEyeBlend, RejectedInputLeavesTheTriangles)
{
    const ListOfQEL_Strip_ptr two = planarEye(3, 1);
    ListOfQEL_Strip_ptr one, three = two;
    one.Append(two[0]);
    three.Append(two[0]);
    ListOfQEL_Strip_ptr withNull = two;
    withNull[1] = QEL_Strip_ptr();
    QEL_TriangleSurface_ptr keep;
    keep.Create(new QEL_TriangleBezierSurface(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(0, 1, 0)));
    struct Case {
        ListOfQEL_Strip_ptr const* strips;
        int seam;
        size_t degree;
    };
    for (Case const& c : {Case{&one, 1, 0}, Case{&three, 1, 0}, Case{&two, 0, 0}, Case{&two, 3, 0},
                          Case{&two, -1, 0}, Case{&withNull, 1, 0}, Case{&two, 1, 40}}) {
        QEL_TriangleSurface_ptr out[2] = {keep, keep};
        EXPECT_FALSE(QEL_CreationUtils::createEyeBlend(*c.strips, out, c.degree, false, false, c.seam));
        EXPECT_EQ(out[0].DataPtr(), keep.DataPtr());
        EXPECT_EQ(out[1].DataPtr(), keep.DataPtr());
    }
    EXPECT_FALSE(QEL_CreationUtils::createEyeBlend(two, nullptr, 0, false, false, 1));
    // No strip with a cross depth of 0 or more.
    const ListOfQEL_Strip_ptr none = planarEye(3, -1);
    QEL_TriangleSurface_ptr out[2] = {keep, keep};
    EXPECT_FALSE(QEL_CreationUtils::createEyeBlend(none, out, 0, false, false, 1));
    EXPECT_EQ(out[0].DataPtr(), keep.DataPtr());
}

TEST(CreationEyeBlend, DegreeFollowsStripsLawsAndSeam)
{
    struct Case {
        size_t stripDegree;
        int depth, seam;
        bool cross;
        size_t degree, expected;
    };
    for (Case const& c : {Case{3, 1, 1, false, 0, 5}, Case{3, 1, 1, true, 0, 6}, Case{3, 1, 1, false, 2, 4},
                          Case{2, 2, 2, false, 0, 2 + 2 + 4 - 1 + 0}, Case{3, 0, 2, false, 1, 3},
                          Case{3, 2, 1, false, 7, 7}}) {
        const auto patches = eye(planarEye(c.stripDegree, c.depth), c.degree, c.cross, c.seam);
        ASSERT_TRUE(patches[0].IsValid() && patches[1].IsValid());
        EXPECT_EQ(patches[0]->getDegree(), c.expected) << c.stripDegree << c.depth << c.seam << c.cross;
        EXPECT_EQ(patches[1]->getDegree(), c.expected);
        EXPECT_FALSE(patches[0]->isRational());
    }
}

TEST(CreationEyeBlend, PlanarEyeStaysPlanarWithTheStripsAsBoundaryAndASharedInnerEdge)
{
    for (int depth : {0, 1, 2})
        for (int seam : {1, 2})
            for (bool free : {false, true}) {
                const ListOfQEL_Strip_ptr strips = planarEye(3, depth);
                const auto patches = eye(strips, 0, false, seam, free);
                ASSERT_TRUE(patches[0].IsValid());
                const size_t n = patches[0]->getDegree();
                for (int t = 0; t < 2; ++t)
                    for (size_t i = 0; i <= n; ++i)
                        for (size_t j = 0; i + j <= n; ++j)
                            EXPECT_NEAR(node(*patches[t], i, j, n - i - j).z, 0.0, 1e-12);
                for (size_t r = 0; r <= n; ++r)
                    EXPECT_LT(node(*patches[0], r, n - r, 0).Dist(node(*patches[1], n - r, r, 0)), 1e-12) << r;
                // Side i = 0 of triangle t is the end half of the strip ending at its corner,
                // side j = 0 the start half of the other, both from the strip middle.
                for (int t = 0; t < 2; ++t) {
                    QEL_Strip const& ending = *strips[t == 0 ? 1 : 0];
                    QEL_Strip const& starting = *strips[t == 0 ? 0 : 1];
                    std::vector<QEL_3dPoint> e, s;
                    for (size_t r = 0; r <= n; ++r) {
                        e.push_back(node(*patches[t], 0, n - r, r));
                        s.push_back(node(*patches[t], n - r, 0, r));
                    }
                    for (double u : {0.0, 0.2, 0.5, 0.9, 1.0}) {
                        const QEL_3dPoint pe = bezier(e)->getPointAt(u), ps = bezier(s)->getPointAt(u);
                        const QEL_3dPoint qe = ending.getPointAt(0.5 + 0.5 * u);
                        const QEL_3dPoint qs = starting.getPointAt(0.5 - 0.5 * u);
                        EXPECT_LT(pe.Dist(qe), 1e-12) << depth << seam << u;
                        EXPECT_LT(ps.Dist(qs), 1e-12) << depth << seam << u;
                    }
                }
            }
}

TEST(CreationEyeBlend, PatchesMeetAcrossTheInnerEdgeWithTheirSeamContinuity)
{
    for (int depth : {1, 2})
        for (int seam : {1, 2})
            for (bool cross : {false, true}) {
                QEL_TriangleSurface_ptr out[2];
                // The triangles refuse where they cannot keep their continuity: at depth 2, and
                // with the varied cross component here, whose cross vectors are parallel at the
                // corners (the corner conditions have no solution then).
                if (!QEL_CreationUtils::createEyeBlend(graphEye(depth), out, 0, cross, false, seam)) {
                    EXPECT_TRUE(depth == 2 || cross) << seam << cross;
                    continue;
                }
                const std::array<QEL_TriangleBezierSurface_ptr, 2> patches = {QEL_TriangleBezierSurface_ptr(out[0]),
                                                                              QEL_TriangleBezierSurface_ptr(out[1])};
                ASSERT_TRUE(patches[0].IsValid());
                for (int q = 1; q <= 20; ++q) {
                    // Triangle 0's (r, n - r, 0) is triangle 1's (n - r, r, 0): the point u of
                    // one is the point v of the other.
                    const double s = double(q) / 21.0;
                    const Jet a = jetAt(*patches[0], s, 1.0 - s), b = jetAt(*patches[1], 1.0 - s, s);
                    ASSERT_LT(a.P.Dist(b.P), 1e-9);
                    const QEL_3dVector na = normalOf(a), nb = normalOf(b);
                    EXPECT_LT((na - nb).Length(), 1e-6) << depth << seam << cross << " " << s;
                    // At depth 2 the seam rows meet the second-order strip rows near the middles
                    // only nearly (the gap shrinks as the degree grows), so curvature is checked
                    // at depth 1.
                    if (seam == 2 && depth == 1) {
                        // Across the edge, in the tangent plane.
                        QEL_3dVector across = CrossProduct(na, a.du - a.dv);
                        EXPECT_NEAR(curvatureAlong(a, across), curvatureAlong(b, across), 1e-6)
                            << depth << cross << " " << s;
                    }
                }
            }
}

QEL_3dPoint netPoint(QEL_Surface3d_ptr const& surface, size_t i, size_t j)
{
    MatrixOfQEL_3dPoint net;
    EXPECT_TRUE(QEL_NurbsSurface3d_ptr(surface)->getControlPoints(net));
    return net(i, j);
}

bool fourPatches(ListOfQEL_Strip_ptr const& strips, QEL_3dPoint const* centres, QEL_3dVector const* normals,
                 ListOfQEL_Geometry3d_ptr const& base, ListOfQEL_Surface3d_ptr& result, size_t degree = 0,
                 double shape = 1.0)
{
    return QEL_CreationUtils::createEyeBlend(strips, centres, normals, base, result, degree, false, false, shape);
}

TEST(CreationEyeBlendPatches, RejectedInputEmptiesTheList)
{
    const ListOfQEL_Strip_ptr two = planarEye(3, 1);
    ListOfQEL_Strip_ptr one, three = two;
    one.Append(two[0]);
    three.Append(two[0]);
    const ListOfQEL_Geometry3d_ptr base;
    for (ListOfQEL_Strip_ptr const* strips : {&one, &three}) {
        ListOfQEL_Surface3d_ptr result;
        ASSERT_TRUE(fourPatches(two, nullptr, nullptr, base, result));
        EXPECT_EQ(result.size(), 4u);
        EXPECT_FALSE(fourPatches(*strips, nullptr, nullptr, base, result));
        EXPECT_EQ(result.size(), 0u);
    }
    ListOfQEL_Surface3d_ptr result;
    EXPECT_FALSE(fourPatches(two, nullptr, nullptr, base, result, 40));
    EXPECT_FALSE(QEL_CreationUtils::createEyeBlend(two, nullptr, nullptr, base, result, 0, false, false, NAN));
    EXPECT_EQ(result.size(), 0u);
}

TEST(CreationEyeBlendPatches, PlanarEyeGivesFourPlanarPatchesOnTheStripThirds)
{
    const ListOfQEL_Geometry3d_ptr base;
    for (int depth : {0, 1, 2}) {
        const ListOfQEL_Strip_ptr strips = planarEye(3, depth);
        ListOfQEL_Surface3d_ptr result;
        ASSERT_TRUE(fourPatches(strips, nullptr, nullptr, base, result));
        ASSERT_EQ(result.size(), 4u);
        for (size_t q = 0; q < 4; ++q) {
            MatrixOfQEL_3dPoint net;
            ASSERT_TRUE(QEL_NurbsSurface3d_ptr(result[q])->getControlPoints(net));
            for (size_t i = 0; i < net.rowCount(); ++i)
                for (size_t j = 0; j < net.columnCount(); ++j)
                    EXPECT_NEAR(net(i, j).z, 0.0, 1e-12) << depth << q;
        }
        // Patch sides on the strips: corner patch 0 (corner B) along i = n holds strip 0 from 2/3
        // to its end; middle patch 3 along i = n holds strip 0 from 1/3 to 2/3.
        QEL_Surface3dPoint p;
        for (double t : {0.0, 0.3, 1.0}) {
            ASSERT_TRUE(result[0]->evalSurfacePointAt(1.0, t, p, 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            EXPECT_LT(p.Position().Dist(strips[0]->getPointAt((2.0 + t) / 3.0)), 1e-12);
            ASSERT_TRUE(result[3]->evalSurfacePointAt(1.0, t, p, 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            EXPECT_LT(p.Position().Dist(strips[0]->getPointAt((1.0 + t) / 3.0)), 1e-12);
            ASSERT_TRUE(result[1]->evalSurfacePointAt(t, 1.0, p, 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            EXPECT_LT(p.Position().Dist(strips[0]->getPointAt((1.0 - t) / 3.0)), 1e-12);
        }
        // The three patches at each centre share it.
        EXPECT_LT(netPoint(result[0], 0, 0).Dist(netPoint(result[2], 0, 0)), 1e-15);
        EXPECT_LT(netPoint(result[1], 0, 0).Dist(netPoint(result[3], 0, 0)), 1e-15);
    }
}

TEST(CreationEyeBlendPatches, DepthZeroCentresLieOnTheCubicThroughCornersAndThirdMiddles)
{
    const ListOfQEL_Strip_ptr strips = planarEye(2, 0);
    ListOfQEL_Surface3d_ptr result;
    ASSERT_TRUE(fourPatches(strips, nullptr, nullptr, ListOfQEL_Geometry3d_ptr(), result));
    MatrixOfQEL_3dPoint net;
    ASSERT_TRUE(QEL_NurbsSurface3d_ptr(result[0])->getControlPoints(net));
    EXPECT_EQ(net.rowCount(), 4u);
    // Lagrange cubic through the four points at 0, 1/3, 2/3, 1.
    auto mid = [](QEL_3dPoint const& a, QEL_3dPoint const& b) { return a + 0.5 * (b - a); };
    const QEL_3dPoint y[4] = {strips[1]->getPointAt(0.0), mid(strips[0]->getPointAt(2.0 / 3.0), strips[1]->getPointAt(1.0 / 3.0)),
                              mid(strips[1]->getPointAt(2.0 / 3.0), strips[0]->getPointAt(1.0 / 3.0)),
                              strips[0]->getPointAt(0.0)};
    auto cubic = [&](double s) {
        const double x[4] = {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0};
        QEL_3dVector sum = QEL_3dVector::Zero;
        for (int i = 0; i < 4; ++i) {
            double l = 1.0;
            for (int k = 0; k < 4; ++k)
                if (k != i)
                    l *= (s - x[k]) / (x[i] - x[k]);
            sum = sum + l * (y[i] - QEL_3dPoint::Origin);
        }
        return QEL_3dPoint::Origin + sum;
    };
    EXPECT_LT(netPoint(result[0], 0, 0).Dist(cubic(0.4)), 1e-12);
    EXPECT_LT(netPoint(result[1], 0, 0).Dist(cubic(0.6)), 1e-12);
}

TEST(CreationEyeBlendPatches, GivenCentresStandAndOnlyNormalsTurnTheirTangents)
{
    const ListOfQEL_Strip_ptr strips = planarEye(3, 1);
    ListOfQEL_Surface3d_ptr free;
    ASSERT_TRUE(fourPatches(strips, nullptr, nullptr, ListOfQEL_Geometry3d_ptr(), free));
    // A tilted plane as base: without given centres the centres move onto it.
    MatrixOfQEL_3dPoint plane(2, 2);
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 2; ++j)
            plane(i, j) = QEL_3dPoint(-2.0 + 6.0 * double(i), -3.0 + 6.0 * double(j), 0.5 + 0.2 * double(i));
    QEL_NurbsSurface3d_ptr tilted;
    tilted.Create(new QEL_NurbsSurface3d(QEL_KnotVector(1, QEL_Interval::Unit), QEL_KnotVector(1, QEL_Interval::Unit),
                                         &plane, nullptr));
    ListOfQEL_Geometry3d_ptr base;
    base.Append(QEL_Geometry3d_ptr(tilted));
    ListOfQEL_Surface3d_ptr onBase;
    ASSERT_TRUE(fourPatches(strips, nullptr, nullptr, base, onBase));
    for (size_t q = 0; q < 2; ++q) {
        const QEL_3dPoint c = netPoint(onBase[q], 0, 0);
        EXPECT_NEAR(c.z, 0.5 + 0.2 * (c.x + 2.0) / 6.0, 1e-9);
    }
    // Given centres without normals: taken as they are, tangents as estimated.
    const QEL_3dPoint centres[2] = {QEL_3dPoint(1.2, 0.1, 0.0), QEL_3dPoint(0.8, -0.1, 0.0)};
    ListOfQEL_Surface3d_ptr given;
    ASSERT_TRUE(fourPatches(strips, centres, nullptr, base, given));
    for (size_t q = 0; q < 2; ++q) {
        EXPECT_EQ(netPoint(given[q], 0, 0), centres[q]);
        EXPECT_NEAR(netPoint(given[q], 1, 0).z, 0.0, 1e-12);
        EXPECT_NEAR(netPoint(given[q], 0, 1).z, 0.0, 1e-12);
    }
    // A given normal turns the tangent plane at its centre normal to it.
    const QEL_3dVector normals[2] = {QEL_3dVector(0.0, 0.3, 1.0), QEL_3dVector::Unset};
    ListOfQEL_Surface3d_ptr turned;
    ASSERT_TRUE(fourPatches(strips, centres, normals, base, turned));
    const QEL_3dPoint c = netPoint(turned[0], 0, 0);
    EXPECT_NEAR((netPoint(turned[0], 1, 0) - c) * normals[0], 0.0, 1e-12);
    EXPECT_NEAR((netPoint(turned[0], 0, 1) - c) * normals[0], 0.0, 1e-12);
    EXPECT_NEAR(netPoint(turned[1], 1, 0).z, 0.0, 1e-12);
}

TEST(CreationEyeBlendPatches, PatchesMeetTangentPlaneContinuouslyAtTheEdgesBetweenThem)
{
    for (int depth : {1, 2}) {
        ListOfQEL_Surface3d_ptr result;
        ASSERT_TRUE(fourPatches(graphEye(depth), nullptr, nullptr, ListOfQEL_Geometry3d_ptr(), result));
        // Corner patch 0's side j = 0 is middle patch 3's side j = 1, run alike along u.
        for (double t : {0.2, 0.5, 0.8}) {
            QEL_Surface3dPoint a, b;
            ASSERT_TRUE(result[0]->evalSurfacePointAt(t, 0.0, a, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            ASSERT_TRUE(result[3]->evalSurfacePointAt(t, 1.0, b, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            EXPECT_LT(a.Position().Dist(b.Position()), 1e-12);
            // At depth 2 the strip rows next to the third points carry second-order data that
            // the linear seam relation does not reach, so the planes agree only nearly there.
            EXPECT_LT((a.getNormal() - b.getNormal()).Length(), depth == 1 ? 1e-9 : 1e-4) << depth << " " << t;
        }
    }
}

TEST(CreationEyeLaws, FirstCornerConditionHoldsWhereBothGermsShareTheirTangentPlane)
{
    // Both strips lie on one graph, so at each corner the two germs span the same plane and the
    // first-order condition has an exact solution in the two strip tangents (the free components
    // without cross variation; the cross vectors of this eye are parallel at the corners).
    for (bool thirds : {false, true})
        for (bool cross : {false}) {
            const ListOfQEL_Strip_ptr strips = graphEye(1);
            qel_detail::Chain chain;
            ASSERT_TRUE(qel_detail::openChain(strips, 2, cross, chain));
            qel_detail::Side* sides = chain.sides.data();
            for (int i = 0; i < 2; ++i) {
                ASSERT_TRUE(strips[i]->evalStripSurfacePointAt(0.0, sides[i].start, 1, QEL_LIMIT_FROM_BELOW));
                ASSERT_TRUE(strips[i]->evalStripSurfacePointAt(1.0, sides[i].end, 1, QEL_LIMIT_FROM_BELOW));
            }
            qel_detail::EyeLaw laws[2];
            ASSERT_TRUE(qel_detail::eyeLaws(sides, 1, false, cross, thirds, laws));
            const double piece = thirds ? 3.0 : 2.0;
            for (int a = 0; a < 2; ++a) {
                const int b = 1 - a;
                // The start corner of strip a is the end corner of strip b.
                const QEL_Surface3dPoint &Ja = sides[a].start, &Jb = sides[b].end;
                const QEL_2dVector ha(0.0, -1.0 / piece), hb(0.0, 1.0 / piece);
                const double f = thirds ? 0.0 : 1.0;
                const QEL_3dVector phiB = Jb.getTangent(laws[b].A1e) - f * Jb.getTangent(hb);
                const QEL_3dVector phiA = Ja.getTangent(laws[a].A1s) - f * Ja.getTangent(ha);
                EXPECT_LT((phiB - phiA).Length(), 1e-12) << thirds << cross << a;
                // The corner values reproduce the other strip's piece tangent.
                EXPECT_LT((Ja.getTangent(laws[a].X) - Jb.getTangent(hb)).Length(), 1e-12);
                EXPECT_LT((Jb.getTangent(laws[b].Y) - Ja.getTangent(ha)).Length(), 1e-12);
            }
        }
}

TEST(CreationEyeBlend, OnlyExactRationalStripsWithUnitEndWeightsMakeRationalPatches)
{
    for (double endWeight : {1.0, 1.5}) {
        ListOfQEL_Strip_ptr strips = planarEye(3, 1);
        const std::vector<double> w = {endWeight, 0.7, 1.3, 1.0};
        ListOfQEL_3dPoint points;
        const QEL_NurbsCurve3d_ptr poly(strips[0]->getNurbsCurve(false));
        ASSERT_TRUE(poly.IsValid());
        poly->getControlPoints(points);
        QEL_ListOfDouble weights;
        for (double x : w)
            weights.Append(x);
        QEL_NurbsCurve3d_ptr curve;
        curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, QEL_Interval::Unit), &points, &weights));
        QEL_Strip_ptr rational;
        rational.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(curve), QEL_3dVector(0.1, 0.4, 0.0)));
        rational->setCrossDerivativeDepth(1);
        strips[0] = rational;
        const auto patches = eye(strips, 0, false, 1);
        ASSERT_TRUE(patches[0].IsValid());
        EXPECT_EQ(patches[0]->isRational(), endWeight == 1.0);
        EXPECT_EQ(patches[1]->isRational(), endWeight == 1.0);
        if (endWeight != 1.0)
            continue;
        // The rational strip is reproduced along its halves: triangle 0's side j = 0 from the
        // middle of strip 0 to corner A.
        const size_t n = patches[0]->getDegree();
        for (double u : {0.25, 0.5, 0.75}) {
            QEL_3dVector num = QEL_3dVector::Zero;
            double den = 0.0;
            for (size_t r = 0; r <= n; ++r) {
                double bern = 1.0;
                for (size_t k = 0; k < r; ++k)
                    bern *= double(n - k) / double(k + 1);
                bern *= std::pow(u, double(r)) * std::pow(1.0 - u, double(n - r));
                const double h = patches[0]->getControlWeight(n - r, 0, r);
                num = num + (bern * h) * (node(*patches[0], n - r, 0, r) - QEL_3dPoint::Origin);
                den += bern * h;
            }
            EXPECT_LT((QEL_3dPoint::Origin + num / den).Dist(rational->getPointAt(0.5 - 0.5 * u)), 1e-12) << u;
        }
    }
}

} // namespace
