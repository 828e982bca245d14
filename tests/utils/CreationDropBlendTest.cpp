#include "qel/foundation/PointNets.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CylinderStrip.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/CreationUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Points = std::vector<QEL_3dPoint>;

// A single-span Bezier curve through the given control points on [0, 2], optionally rational.
QEL_NurbsCurve3d_ptr bezier(Points const& pts, std::vector<double> const& w = {})
{
    ListOfQEL_3dPoint points;
    QEL_ListOfDouble weights;
    for (auto const& p : pts)
        points.Append(p);
    for (double x : w)
        weights.Append(x);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(pts.size() - 1, QEL_Interval(0.0, 2.0)), &points,
                                  w.empty() ? nullptr : &weights));
    return c;
}

// A drop in a tilted plane: a cubic loop whose ends meet at the origin with a corner.
Points drop(double lift = 1.0)
{
    return {QEL_3dPoint(0, 0, 0), QEL_3dPoint(3, -2, lift), QEL_3dPoint(3, 2, lift), QEL_3dPoint(0, 0, 0)};
}

// A cross vector in the plane of both tip tangents, so that the germ has one tangent plane at
// the tip, as a strip cut from one surface has.
QEL_3dVector tipCross(Points const& pts)
{
    return 0.75 * (pts[1] - pts[0]) - 0.25 * (pts.back() - pts[pts.size() - 2]);
}

QEL_Strip_ptr stripOf(QEL_NurbsCurve3d_ptr const& curve, int depth, QEL_3dVector const& cross = QEL_3dVector(0, 0, 1))
{
    QEL_Strip_ptr strip;
    strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(curve), cross));
    strip->setCrossDerivativeDepth(depth);
    return strip;
}

struct Drop {
    QEL_Surface3d_ptr tip;
    QEL_TriangleSurface_ptr tri[2];
    MatrixOfQEL_3dPoint M;
    TriangleGridOfQEL_3dPoint G[2];
    size_t p = 0;
};

bool build(QEL_Strip_ptr const& strip, Drop& out, size_t degree = 0, bool crossVariation = false,
           double shapeFactor = 1.0, QEL_3dPoint const& centre = QEL_3dPoint::Unset,
           QEL_3dVector const& normal = QEL_3dVector::Unset,
           ListOfQEL_Geometry3d_ptr const& base = ListOfQEL_Geometry3d_ptr())
{
    if (!QEL_CreationUtils::createDropBlend(strip, centre, normal, base, out.tip, out.tri, degree, crossVariation,
                                            false, shapeFactor))
        return false;
    const QEL_NurbsSurface3d_ptr tip(out.tip);
    EXPECT_TRUE(tip.IsValid());
    EXPECT_TRUE(tip->getControlPoints(out.M));
    out.p = tip->getDegree(QEL_PARAM_U);
    EXPECT_EQ(tip->getDegree(QEL_PARAM_V), out.p);
    for (int k = 0; k < 2; ++k) {
        const QEL_TriangleBezierSurface_ptr t(out.tri[k]);
        EXPECT_TRUE(t.IsValid());
        EXPECT_EQ(t->getDegree(), out.p);
        EXPECT_TRUE(t->getControlPoints(out.G[k]));
    }
    return true;
}

// A Bezier polygon and its derivative at t, by de Casteljau.
QEL_3dPoint at(Points pts, double t)
{
    for (size_t n = pts.size(); n > 1; --n)
        for (size_t i = 0; i + 1 < n; ++i)
            pts[i] = pts[i] + t * (pts[i + 1] - pts[i]);
    return pts[0];
}
QEL_3dVector slope(Points const& pts, double t)
{
    Points d;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        d.push_back(QEL_3dPoint::Origin + static_cast<double>(pts.size() - 1) * (pts[i + 1] - pts[i]));
    return at(d, t) - QEL_3dPoint::Origin;
}

// The unit normal of a patch along its side polygon `side` at t, from the row next to it; `inner`
// holds, per side point (all but the last for a triangle), the point next to it and the point
// it is measured from.
QEL_3dVector sideNormal(Points const& side, Points const& inner, Points const& from, double t)
{
    const QEL_3dVector n = CrossProduct(at(inner, t) - at(from, t), slope(side, t));
    return n / n.Length();
}

// Normals across one spoke from both patches, compared up to orientation at 20 points.
double spokeMismatch(Points const& side, Points const& inner1, Points const& from1, Points const& inner2,
                     Points const& from2)
{
    double worst = 0.0;
    for (int r = 1; r <= 20; ++r) {
        const double t = r / 21.0;
        worst = std::max(worst, CrossProduct(sideNormal(side, inner1, from1, t), sideNormal(side, inner2, from2, t))
                                    .Length());
    }
    return worst;
}

// The three spokes' normal mismatches of a built drop.
void spokeMismatches(Drop const& D, double* worst)
{
    const size_t p = D.p;
    Points s0, s1, s2, m1, m0, m1c, m0c, t0a, t0af, t0b, t0bf, t1a, t1af, t1b, t1bf;
    for (size_t i = 0; i <= p; ++i) {
        s0.push_back(D.M(0, i));
        m1.push_back(D.M(1, i));
        m0.push_back(D.M(0, i));
        s2.push_back(D.M(i, 0));
        m1c.push_back(D.M(i, 1));
        m0c.push_back(D.M(i, 0));
        s1.push_back(D.G[0](0, i, p - i));
    }
    for (size_t i = 0; i < p; ++i) {
        t0a.push_back(D.G[0](i, 1, p - 1 - i)); // next to spoke 0
        t0af.push_back(D.G[0](i, 0, p - i));
        t0b.push_back(D.G[0](1, i, p - 1 - i)); // next to spoke 1
        t0bf.push_back(D.G[0](0, i, p - i));
        t1a.push_back(D.G[1](i, 1, p - 1 - i)); // next to spoke 1
        t1af.push_back(D.G[1](i, 0, p - i));
        t1b.push_back(D.G[1](1, i, p - 1 - i)); // next to spoke 2
        t1bf.push_back(D.G[1](0, i, p - i));
    }
    worst[0] = spokeMismatch(s0, m1, m0, t0a, t0af);
    worst[1] = spokeMismatch(s1, t0b, t0bf, t1a, t1af);
    worst[2] = spokeMismatch(s2, m1c, m0c, t1b, t1bf);
}

TEST(CreationDropBlend, RefusesBadInputWithOutputsUntouched)
{
    const QEL_NurbsCurve3d_ptr curve = bezier(drop());
    QEL_Surface3d_ptr keep;
    keep.Create(new QEL_NurbsSurface3d());
    QEL_TriangleSurface_ptr tri[2];
    const ListOfQEL_Geometry3d_ptr none;
    auto refused = [&](QEL_Strip_ptr const& strip, QEL_TriangleSurface_ptr* t, size_t degree, double shape) {
        QEL_Surface3d_ptr patch = keep;
        const bool made = QEL_CreationUtils::createDropBlend(strip, QEL_3dPoint::Unset, QEL_3dVector::Unset, none,
                                                             patch, t, degree, false, false, shape);
        return !made && patch == keep && tri[0].IsNull() && tri[1].IsNull();
    };
    EXPECT_TRUE(refused(stripOf(curve, -1), tri, 0, 1.0));
    EXPECT_TRUE(refused(QEL_Strip_ptr(), tri, 0, 1.0));
    EXPECT_TRUE(refused(stripOf(curve, 1), nullptr, 0, 1.0));
    EXPECT_TRUE(refused(stripOf(curve, 1), tri, 33, 1.0));
    EXPECT_TRUE(refused(stripOf(curve, 1), tri, 0, 2.0));
    EXPECT_TRUE(refused(stripOf(curve, 2), tri, 0, 2.0 + 1e-13));
    EXPECT_TRUE(refused(stripOf(curve, 1), tri, 0, std::nan("")));
    EXPECT_TRUE(refused(stripOf(bezier({QEL_3dPoint(0, 0, 0), QEL_3dPoint(std::nan(""), 1, 0), QEL_3dPoint(0, 0, 0)}), 1),
                        tri, 0, 1.0));

    // The list form empties its list on every refusal.
    ListOfQEL_Surface3d_ptr list;
    list.Append(keep);
    EXPECT_FALSE(QEL_CreationUtils::createDropBlend(stripOf(curve, -1), QEL_3dPoint::Unset, QEL_3dVector::Unset,
                                                    none, list, 0, false, false, 1.0));
    EXPECT_EQ(list.size(), 0u);
    // Without cross depth the shape factor 2 is harmless.
    Drop D;
    EXPECT_TRUE(build(stripOf(curve, 0), D, 0, false, 2.0));
}

TEST(CreationDropBlend, DegreeFollowsDepthAndFitDegree)
{
    // A triangle of three lines: fit degree 1 on three spans.
    ListOfQEL_3dPoint pts;
    const Points triangle = {QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_3dPoint(1, 1.5, 0.5), QEL_3dPoint(0, 0, 0)};
    for (auto const& p : triangle)
        pts.Append(p);
    QEL_ListOfDouble knots;
    for (double k : {0.0, 1.0, 2.0, 3.0})
        knots.Append(k);
    QEL_NurbsCurve3d_ptr polyline;
    polyline.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, knots), &pts, nullptr));
    const QEL_NurbsCurve3d_ptr cubic = bezier(drop());
    struct Case {
        QEL_NurbsCurve3d_ptr curve;
        QEL_3dVector cross;
        int depth;
        size_t degree, expected;
    };
    // Cross vectors in the plane of each loop: planar fills meet everywhere, so the table
    // degree is kept.
    const QEL_3dVector a = tipCross(triangle), b = tipCross(drop());
    const Case cases[] = {{polyline, a, 0, 0, 3}, {polyline, a, 1, 0, 4}, {polyline, a, 2, 0, 5},
                          {polyline, a, 4, 0, 5}, {cubic, b, 0, 0, 3},    {cubic, b, 1, 0, 5},
                          {cubic, b, 2, 0, 6},    {cubic, b, 2, 2, 5},    {cubic, b, 1, 7, 7}};
    for (auto const& c : cases) {
        Drop D;
        ASSERT_TRUE(build(stripOf(c.curve, c.depth, c.cross), D, c.degree))
            << c.depth << " " << c.degree << " " << c.expected;
        EXPECT_EQ(D.p, c.expected) << c.depth << " " << c.degree;
    }
}

TEST(CreationDropBlend, ExactStripGivesQuartersAsBoundaryRows)
{
    const QEL_NurbsCurve3d_ptr curve = bezier(drop());
    for (int depth : {0, 1, 2}) {
        Drop D;
        ASSERT_TRUE(build(stripOf(curve, depth, tipCross(drop())), D));
        EXPECT_FALSE(QEL_TriangleBezierSurface_ptr(D.tri[0])->isRational());
        const size_t p = D.p;
        // Boundary polygons of the four quarters, each checked against the strip curve.
        Points end, start, q0, q1;
        for (size_t j = 0; j <= p; ++j) {
            end.push_back(D.M(p, j));
            start.push_back(D.M(j, p));
            q0.push_back(D.G[0](p - j, j, 0));
            q1.push_back(D.G[1](p - j, j, 0));
        }
        for (int r = 0; r <= 10; ++r) {
            const double x = r / 10.0;
            auto onCurve = [&](double t) { return curve->getPointAt(t, QEL_LIMIT_FROM_BELOW); };
            EXPECT_LT(at(end, x).Dist(onCurve(1.5 + 0.5 * x)), 1e-12);
            EXPECT_LT(at(start, x).Dist(onCurve(0.5 - 0.5 * x)), 1e-12);
            EXPECT_LT(at(q0, x).Dist(onCurve(0.5 + 0.5 * x)), 1e-12);
            EXPECT_LT(at(q1, x).Dist(onCurve(1.0 + 0.5 * x)), 1e-12);
        }
    }
}

TEST(CreationDropBlend, PatchesMeetTangentPlaneContinuouslyOnExactStrips)
{
    const Points loops[] = {drop(), drop(0.0),
                            {QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, -2, 1), QEL_3dPoint(4, 0, 2), QEL_3dPoint(2, 2, 1),
                             QEL_3dPoint(0, 0, 0)}};
    for (auto const& loop : loops)
        for (int depth : {0, 1, 2})
            for (bool variation : {false, true})
                for (size_t degree : {size_t(0), size_t(7)}) {
                    Drop D;
                    // The loop out of its plane refuses where its spokes cannot keep one normal.
                    if (!build(stripOf(bezier(loop), depth, tipCross(loop)), D, degree, variation)) {
                        EXPECT_EQ(loop.size(), 5u) << depth << " " << variation << " " << degree;
                        continue;
                    }
                    double worst[3];
                    spokeMismatches(D, worst);
                    for (int k = 0; k < 3; ++k)
                        EXPECT_LT(worst[k], 1e-6) << "spoke " << k << " depth " << depth << " var " << variation
                                                  << " degree " << D.p;
                }
}

TEST(CreationDropBlend, TipPatchTakesTheStripNormalAlongBothTipSides)
{
    const QEL_NurbsCurve3d_ptr curve = bezier(drop());
    const QEL_3dVector V = tipCross(drop());
    for (int depth : {1, 2})
        for (bool variation : {false, true}) {
            Drop D;
            ASSERT_TRUE(build(stripOf(curve, depth, V), D, 0, variation));
            const size_t p = D.p;
            Points end, endIn, start, startIn;
            for (size_t j = 0; j <= p; ++j) {
                end.push_back(D.M(p, j));
                endIn.push_back(D.M(p - 1, j));
                start.push_back(D.M(j, p));
                startIn.push_back(D.M(j, p - 1));
            }
            for (int r = 0; r <= 20; ++r) {
                const double x = r / 20.0;
                // The germ's normal: the cross vector times the curve tangent.
                auto germ = [&](double t) {
                    QEL_3dVector n = CrossProduct(V, curve->getVelocityAt(t, QEL_LIMIT_FROM_BELOW));
                    return n / n.Length();
                };
                EXPECT_LT(CrossProduct(sideNormal(end, end, endIn, x), germ(1.5 + 0.5 * x)).Length(), 1e-9)
                    << depth << " " << x;
                EXPECT_LT(CrossProduct(sideNormal(start, start, startIn, x), germ(0.5 - 0.5 * x)).Length(), 1e-9)
                    << depth << " " << x;
            }
        }
}

TEST(CreationDropBlend, CentreAndRadialVectors)
{
    const QEL_Strip_ptr strip = stripOf(bezier(drop()), 1);
    // Shape factor 0: the spokes leave the mean of the junction points towards each of them.
    {
        Drop D;
        ASSERT_TRUE(build(strip, D, 0, false, 0.0));
        const size_t p = D.p;
        const QEL_3dPoint J0 = D.M(0, p), J1 = D.G[0](0, p, 0), J2 = D.M(p, 0);
        const QEL_3dPoint mean = J0 + ((J1 - J0) + (J2 - J0)) / 3.0;
        EXPECT_LT(D.M(0, 0).Dist(mean), 1e-12);
        EXPECT_LT((p * (D.M(0, 1) - D.M(0, 0)) - (J0 - mean)).Length(), 1e-12);
        EXPECT_LT((p * (D.M(1, 0) - D.M(0, 0)) - (J2 - mean)).Length(), 1e-12);
        EXPECT_LT((p * (D.G[1](1, 0, p - 1) - D.M(0, 0)) - (J1 - mean)).Length(), 1e-12);
    }
    // Without cross depth the radial vectors ignore the shape factor; a given centre without a
    // normal moves the centre but keeps the radial vectors.
    {
        const QEL_Strip_ptr flat = stripOf(bezier(drop()), 0);
        Drop a, b, moved;
        ASSERT_TRUE(build(flat, a, 0, false, 0.5));
        ASSERT_TRUE(build(flat, b, 0, false, 1.5));
        ASSERT_TRUE(build(strip, moved, 0, false, 1.0, QEL_3dPoint(1, 1, 1)));
        Drop unmoved;
        ASSERT_TRUE(build(strip, unmoved));
        for (size_t k = 0; k < 2; ++k) {
            const size_t i = k, j = 1 - k;
            EXPECT_LT(((a.M(i, j) - a.M(0, 0)) - (b.M(i, j) - b.M(0, 0))).Length(), 1e-12);
            EXPECT_LT(((moved.M(i, j) - moved.M(0, 0)) - (unmoved.M(i, j) - unmoved.M(0, 0))).Length(), 1e-12);
        }
        EXPECT_EQ(moved.M(0, 0), QEL_3dPoint(1, 1, 1));
    }
    // A given centre is the first surface's (0, 0) corner in the list form.
    {
        const QEL_3dPoint given(1.5, 0.2, 3.0);
        ListOfQEL_Surface3d_ptr list;
        ASSERT_TRUE(QEL_CreationUtils::createDropBlend(strip, given, QEL_3dVector::Unset, ListOfQEL_Geometry3d_ptr(),
                                                       list, 0, false, false, 1.0));
        ASSERT_EQ(list.size(), 7u);
        for (size_t k = 1; k < 7; ++k)
            EXPECT_TRUE(QEL_NurbsSurface3d_ptr(list[k]).IsValid());
        EXPECT_LT(list[0]->getPointAt(0.0, 0.0).Dist(given), 1e-12);
    }
    // An unset centre goes to its foot on the base and takes the base's normal there.
    {
        QEL_NurbsSurface3d_ptr plane;
        plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-10, -10, 5), QEL_3dPoint(10, -10, 5),
                                            QEL_3dPoint(-10, 10, 5), QEL_3dPoint(10, 10, 5), QEL_Interval::Unit,
                                            QEL_Interval::Unit));
        ListOfQEL_Geometry3d_ptr base;
        base.Append(QEL_Geometry3d_ptr(plane));
        Drop D;
        ASSERT_TRUE(build(strip, D, 0, false, 1.0, QEL_3dPoint::Unset, QEL_3dVector::Unset, base));
        EXPECT_NEAR(D.M(0, 0).z, 5.0, 1e-12);
        const QEL_3dVector n = CrossProduct(D.M(1, 0) - D.M(0, 0), D.M(0, 1) - D.M(0, 0));
        EXPECT_LT(CrossProduct(n / n.Length(), QEL_3dVector(0, 0, 1)).Length(), 1e-9);
        const QEL_3dVector t = D.G[0](0, 1, D.p - 1) - D.M(0, 0);
        EXPECT_NEAR(t.z, 0.0, 1e-9);
    }
}

TEST(CreationDropBlend, PlanarStripStaysPlanarAndAGapMeetsInTheMiddle)
{
    // The drop in z = 0 with a cross vector in the plane: every patch lies in it.
    for (int depth : {0, 1, 2}) {
        Drop D;
        ASSERT_TRUE(build(stripOf(bezier(drop(0.0)), depth, QEL_3dVector(1, 0, 0)), D, 0, depth == 1));
        for (size_t i = 0; i <= D.p; ++i)
            for (size_t j = 0; j <= D.p; ++j)
                EXPECT_NEAR(D.M(i, j).z, 0.0, 1e-12);
        for (auto const& G : D.G)
            for (size_t q = 0; q < G.size(); ++q)
                EXPECT_NEAR(G[q].z, 0.0, 1e-12);
    }
    // An end that misses the start: the tip is their midpoint.
    Points gap = drop();
    gap.back() = QEL_3dPoint(0.02, -0.01, 0.01);
    Drop D;
    ASSERT_TRUE(build(stripOf(bezier(gap), 1), D));
    EXPECT_LT(D.M(D.p, D.p).Dist(QEL_3dPoint(0.01, -0.005, 0.005)), 1e-12);
}

TEST(CreationDropBlend, RationalStripWithUnitEndWeightsMakesRationalPatches)
{
    const QEL_NurbsCurve3d_ptr curve = bezier(drop(), {1.0, 2.0, 0.5, 1.0});
    Drop D;
    ASSERT_TRUE(build(stripOf(curve, 1, tipCross(drop())), D));
    EXPECT_TRUE(QEL_NurbsSurface3d_ptr(D.tip)->isRational());
    EXPECT_TRUE(QEL_TriangleBezierSurface_ptr(D.tri[1])->isRational());
    // The tip patch's strip sides lie on the rational curve.
    for (int r = 0; r <= 10; ++r) {
        const double x = r / 10.0;
        EXPECT_LT(D.tip->getPointAt(1.0, x).Dist(curve->getPointAt(1.5 + 0.5 * x, QEL_LIMIT_FROM_BELOW)), 1e-12);
        EXPECT_LT(D.tip->getPointAt(x, 1.0).Dist(curve->getPointAt(0.5 - 0.5 * x, QEL_LIMIT_FROM_BELOW)), 1e-12);
    }
    // Other end weights: fitted rows and polynomial patches.
    Drop F;
    ASSERT_TRUE(build(stripOf(bezier(drop(), {1.5, 2.0, 0.5, 1.0}), 1, tipCross(drop())), F));
    EXPECT_FALSE(QEL_NurbsSurface3d_ptr(F.tip)->isRational());
}

} // namespace
