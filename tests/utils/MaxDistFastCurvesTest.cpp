#include "qel/utils/DistUtils.h"

#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/MaxDistanceFast.h"
#include "tests/utils/MaxDistFixtures.h"

#include <gtest/gtest.h>

#include "support/TestCurves.h"
#include "surfacecurves/SurfaceCurveFixtures.h"

#include <cmath>

namespace {

using DU = QEL_DistUtils;
using namespace dist_test;
using surface_curve_test::on;
using surface_curve_test::segment2;

QEL_Curve3d_ptr segment3(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_Interval const& domain = QEL_Interval(0, 1))
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, domain));
    return QEL_Curve3d_ptr(c);
}

// The bilinear plane z = 0 over [-1, 3] x [-1, 1] with (u, v) = (x, y): a surface curve on it has
// its parameter-plane trace where it lies.
QEL_Surface3d_ptr carrierPlane()
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-1, -1, 0), QEL_3dPoint(3, -1, 0), QEL_3dPoint(3, 1, 0),
                                    QEL_3dPoint(-1, 1, 0), QEL_Interval(-1, 3), QEL_Interval(-1, 1)));
    return QEL_Surface3d_ptr(s);
}

template <class C, class Points>
void samples(C const& curve, QEL_ListOfDouble& par, Points& pts, size_t n = 30)
{
    QEL_ConstructionUtils::getDiscretization(curve, par, pts, nullptr, n, 0, 0);
}

// A segment [0, 2] against [0, 1] offset by h: h in every pairing, both ways round; the overhang
// is ignored, where the exact maximum distance counts it (its end against the other's end).
TEST(MaxDistFastCurves, OverhangingEndIsIgnored)
{
    for (double h : {0.3, 0.05}) {
        // Planar pair, each on its own domain, so that the global form samples them separately.
        const QEL_Curve2d_ptr a(segment2(QEL_2dPoint(0, 0), QEL_2dPoint(2, 0), QEL_Interval(0, 2)));
        const QEL_Curve2d_ptr b(segment2(QEL_2dPoint(0, h), QEL_2dPoint(1, h)));
        QEL_2dPoint p1, p2;
        double t1 = 0, t2 = 0;
        EXPECT_NEAR(DU::evalMaxDistFast(a, b, false, &p1, &p2, &t1, &t2), h, 1e-12);
        EXPECT_NEAR(p1.Dist(p2), h, 1e-12);
        EXPECT_NEAR(p1[0], p2[0], 1e-9);
        EXPECT_NEAR(DU::evalMaxDistFast(b, a, false, &p1, &p2, &t1, &t2), h, 1e-12);
        EXPECT_NEAR(DU::evalMaxDist(a, b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                    std::sqrt(1 + h * h), 1e-9);
        // Space pair.
        const QEL_Curve3d_ptr a3 = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_Interval(0, 2));
        const QEL_Curve3d_ptr b3 = segment3(QEL_3dPoint(0, 0, h), QEL_3dPoint(1, 0, h));
        QEL_3dPoint q1, q2;
        EXPECT_NEAR(DU::evalMaxDistFast(a3, b3, false, &q1, &q2, &t1, &t2), h, 1e-12);
        EXPECT_NEAR(q1.Dist(q2), h, 1e-12);
        EXPECT_NEAR(a3->getPointAt(t1).Dist(q1), 0.0, 1e-12);
        EXPECT_NEAR(b3->getPointAt(t2).Dist(q2), 0.0, 1e-12);
        // A surface curve whose trace is the longer segment.
        const QEL_SurfaceCurve_ptr sc(on(a, carrierPlane()));
        ASSERT_TRUE(sc->isValid());
        EXPECT_NEAR(DU::evalMaxDistFast(sc, b, false, &p1, &p2, &t1, &t2), h, 1e-12);
    }
}

// Curves end to end: every march ends on an end vertex of the other polygon, so the two-list
// form finds nothing: -1, origin points, unset parameters; so does a polygon of one vertex.
TEST(MaxDistFastCurves, NoQualifyingVertexGivesMinusOne)
{
    const QEL_Curve3d_ptr a = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0));
    const QEL_Curve3d_ptr b = segment3(QEL_3dPoint(1, 0, 0), QEL_3dPoint(2, 0.5, 0));
    QEL_ListOfDouble pa, pb;
    ListOfQEL_3dPoint xa, xb;
    samples(a, pa, xa);
    samples(b, pb, xb);
    ListOfQEL_3dPoint one;
    one.Append(xa[3]);
    QEL_ListOfDouble oneParameter;
    oneParameter.Append(pa[3]);
    struct Case {
        QEL_ListOfDouble const &par1, &par2;
        ListOfQEL_3dPoint const &pts1, &pts2;
    } const cases[] = {{pa, pb, xa, xb}, {pb, pa, xb, xa}, {oneParameter, pb, one, xb}};
    for (Case const& c : cases) {
        QEL_3dPoint p1(7, 7, 7), p2(7, 7, 7);
        double t1 = 0, t2 = 0;
        EXPECT_EQ(DU::evalMaxDistFast(a, b, false, c.par1, c.par2, c.pts1, c.pts2, &p1, &p2, &t1, &t2), -1.0);
        EXPECT_EQ(p1, QEL_3dPoint::Origin);
        EXPECT_EQ(p2, QEL_3dPoint::Origin);
        EXPECT_EQ(t1, QEL_UNSET);
        EXPECT_EQ(t2, QEL_UNSET);
        QEL_ListOfDouble dists;
        EXPECT_EQ(DU::evalMaxDistsFast(a, b, false, c.par1, c.par2, c.pts1, c.pts2, dists, nullptr, nullptr, nullptr,
                                       nullptr),
                  0u);
    }
}

// y = h T4(x) (the Chebyshev polynomial 8x^4 - 8x^2 + 1) over the span between its outer zeros
// against the x axis: |y| has three maxima of h, at x = -1/sqrt(2), 0 and 1/sqrt(2), and the
// ends touch the axis. Every candidate of either polygon refines to one of them, and those that
// meet merge: three entries in the order of the axis parameter, descending when the axis runs
// the other way and the flag says so.
TEST(MaxDistFastCurves, ListsTheThreeMaximaOfAChebyshevWave)
{
    const double h = 0.1, a = std::cos(PI / 8), r = 1 / std::sqrt(2.0);
    auto* wave = new QEL_TestCurve2d;
    wave->setPolynomial({{0, h}, {1, 0}, {0, -8 * h}, {0, 0}, {0, 8 * h}});
    wave->domain = QEL_Interval(-a, a);
    wave->snapTolerance = 1e-9;
    const QEL_Curve2d_ptr c1 = qel_test::adopt<QEL_Curve2d_ptr>(wave);
    QEL_ListOfDouble p1;
    ListOfQEL_2dPoint x1;
    QEL_ConstructionUtils::getDiscretePar(QEL_Interval(-a, a), p1, 41, 0, 0);
    QEL_ConstructionUtils::evalPolygon(c1, p1, x1);
    ASSERT_EQ(x1.size(), 41u);
    struct Case {
        bool reversed;
        bool flag;
        double expected[3];
    } const cases[] = {{false, false, {-r, 0, r}}, {true, true, {r, 0, -r}}, {true, false, {-r, 0, r}}};
    for (Case const& c : cases) {
        // The axis over [-a, a]: parameter x, or -x when reversed.
        const QEL_Curve2d_ptr c2(c.reversed ? segment2(QEL_2dPoint(a, 0), QEL_2dPoint(-a, 0), QEL_Interval(-a, a))
                                            : segment2(QEL_2dPoint(-a, 0), QEL_2dPoint(a, 0), QEL_Interval(-a, a)));
        QEL_ListOfDouble p2;
        ListOfQEL_2dPoint x2;
        samples(c2, p2, x2, 33);
        QEL_ListOfDouble dists(1, 5.0), t1, t2;
        ListOfQEL_2dPoint on1, on2;
        const size_t n = DU::evalMaxDistsFast(c1, c2, c.flag, p1, p2, x1, x2, dists, &on1, &on2, &t1, &t2);
        ASSERT_EQ(n, 3u) << c.reversed << c.flag;
        ASSERT_EQ(dists.size(), 3u);
        const double sign = c.reversed ? -1.0 : 1.0;
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(dists[k], h, 1e-9);
            EXPECT_NEAR(t2[k], c.expected[k], 1e-6);
            EXPECT_NEAR(t1[k], sign * c.expected[k], 1e-6);
            EXPECT_NEAR(on1[k].Dist(on2[k]), dists[k], 1e-12);
            EXPECT_NEAR(on2[k][1], 0.0, 1e-12);
        }
        // The wave against itself: nothing.
        EXPECT_EQ(DU::evalMaxDistsFast(c1, c1, false, p1, p1, x1, x1, dists, &on1, &on2, &t1, &t2), 0u);
        // The single estimate: h.
        EXPECT_NEAR(DU::evalMaxDistFast(c1, c2, c.flag, p1, p2, x1, x2, nullptr, nullptr, nullptr, nullptr), h, 1e-9);
    }
}

// Two NURBS curves on one knot vector share their parameters: the global form then takes the
// common-parameter form on the knot vector's samples; with the flag set, or other knot vectors,
// each curve is sampled on its own. Pinned by a pair for which the two estimates differ: the
// segment [0, 2] against [0, 1] offset by h, both on [0, 1], where the common parameters pair
// points far apart.
TEST(MaxDistFastCurves, GlobalFormTakesCommonParametersOnEqualKnotVectors)
{
    const double h = 0.2;
    const QEL_Curve3d_ptr a = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0));
    const QEL_Curve3d_ptr b = segment3(QEL_3dPoint(0, 0, h), QEL_3dPoint(1, 0, h));
    QEL_ListOfDouble par;
    ListOfQEL_3dPoint pa, pb;
    QEL_ConstructionUtils::getDiscretePar(QEL_NurbsCurve3d_ptr(a)->getKnotVector(), par, nullptr,
                                          QEL_ConstructionUtils::MinSize, 0, 0);
    QEL_ConstructionUtils::evalPolygon(a, par, pa);
    QEL_ConstructionUtils::evalPolygon(b, par, pb);
    const double common = DU::evalMaxDistFast(a, b, par, pa, pb, nullptr, nullptr, nullptr, nullptr);
    EXPECT_GT(common, 2 * h);
    EXPECT_EQ(DU::evalMaxDistFast(a, b, false, nullptr, nullptr, nullptr, nullptr), common);
    EXPECT_NEAR(DU::evalMaxDistFast(a, b, true, nullptr, nullptr, nullptr, nullptr), h, 1e-12);
    const QEL_Curve3d_ptr a2 = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(2, 0, 0), QEL_Interval(0, 2));
    EXPECT_NEAR(DU::evalMaxDistFast(a2, b, false, nullptr, nullptr, nullptr, nullptr), h, 1e-12);

    // A planar cubic and its copy lifted by h share their parameters: every sample's foot is its
    // own parameter's point, h away.
    const QEL_NurbsCurve3d_ptr c = clamped3d(3, {QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 1, 0), QEL_3dPoint(2, -1, 0),
                                                QEL_3dPoint(3, 0, 0)});
    const QEL_NurbsCurve3d_ptr lifted = clamped3d(3, {QEL_3dPoint(0, 0, h), QEL_3dPoint(1, 1, h),
                                                     QEL_3dPoint(2, -1, h), QEL_3dPoint(3, 0, h)});
    QEL_3dPoint q1, q2;
    double t1 = 0, t2 = 0;
    EXPECT_NEAR(DU::evalMaxDistFast(QEL_Curve3d_ptr(c), QEL_Curve3d_ptr(lifted), false, &q1, &q2, &t1, &t2), h, 1e-9);
    EXPECT_NEAR(q1.Dist(q2), h, 1e-9);
    QEL_ListOfDouble dists;
    DU::evalMaxDistsFast(QEL_Curve3d_ptr(c), QEL_Curve3d_ptr(lifted), false, dists, nullptr, nullptr, nullptr,
                         nullptr);
    for (size_t k = 0; k < dists.size(); ++k)
        EXPECT_NEAR(dists[k], h, 1e-9);
}

// The common-parameter form skips the direction whose point list does not match the parameters
// and finds nothing (the unset value, unset outputs) when neither does.
TEST(MaxDistFastCurves, CommonParameterFormSkipsMismatchedLists)
{
    const double h = 0.25;
    const QEL_Curve2d_ptr a(segment2(QEL_2dPoint(0, 0), QEL_2dPoint(1, 0)));
    const QEL_Curve2d_ptr b(segment2(QEL_2dPoint(0, h), QEL_2dPoint(1, h)));
    QEL_ListOfDouble par;
    ListOfQEL_2dPoint pa, pb, none;
    samples(a, par, pa);
    QEL_ConstructionUtils::evalPolygon(b, par, pb);
    QEL_2dPoint p1, p2;
    double t1 = 0, t2 = 0;
    EXPECT_NEAR(DU::evalMaxDistFast(a, b, par, pa, none, &p1, &p2, &t1, &t2), h, 1e-12);
    EXPECT_NEAR(DU::evalMaxDistFast(a, b, par, none, pb, &p1, &p2, &t1, &t2), h, 1e-12);
    EXPECT_EQ(DU::evalMaxDistFast(a, b, par, none, none, &p1, &p2, &t1, &t2), QEL_UNSET);
    EXPECT_EQ(p1, QEL_2dPoint::Unset);
    EXPECT_EQ(t2, QEL_UNSET);
}

// Missing or invalid curves: the unset value and unset outputs; the sampled list forms empty the
// given lists, the global list form leaves them as they were.
TEST(MaxDistFastCurves, InvalidCurvesFail)
{
    const QEL_Curve3d_ptr good = segment3(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0));
    QEL_Curve3d_ptr empty;
    QEL_NurbsCurve3d_ptr blank;
    blank.Create(new QEL_NurbsCurve3d());
    QEL_ListOfDouble par;
    ListOfQEL_3dPoint pts;
    samples(good, par, pts);
    for (QEL_Curve3d_ptr const& bad : {empty, QEL_Curve3d_ptr(blank)}) {
        for (int order = 0; order < 2; ++order) {
            QEL_Curve3d_ptr const& c1 = order == 0 ? bad : good;
            QEL_Curve3d_ptr const& c2 = order == 0 ? good : bad;
            QEL_3dPoint p1, p2;
            double t1 = 0, t2 = 0;
            EXPECT_EQ(DU::evalMaxDistFast(c1, c2, false, &p1, &p2, &t1, &t2), QEL_UNSET);
            EXPECT_TRUE(p1 == QEL_3dPoint::Unset && p2 == QEL_3dPoint::Unset && t1 == QEL_UNSET && t2 == QEL_UNSET);
            p1 = p2 = QEL_3dPoint::Origin;
            EXPECT_EQ(DU::evalMaxDistFast(c1, c2, false, par, par, pts, pts, &p1, &p2, &t1, &t2), QEL_UNSET);
            EXPECT_EQ(p2, QEL_3dPoint::Unset);
            t1 = 0;
            EXPECT_EQ(DU::evalMaxDistFast(c1, c2, par, pts, pts, &p1, &p2, &t1, &t2), QEL_UNSET);
            EXPECT_EQ(t1, QEL_UNSET);
            QEL_ListOfDouble dists(1, 1.0), l1(1, 1.0), l2(1, 1.0);
            ListOfQEL_3dPoint o1, o2;
            o1.Append(QEL_3dPoint::Origin);
            o2.Append(QEL_3dPoint::Origin);
            EXPECT_EQ(DU::evalMaxDistsFast(c1, c2, false, dists, &o1, &o2, &l1, &l2), 0u);
            EXPECT_TRUE(dists.size() == 1 && o1.size() == 1 && o2.size() == 1 && l1.size() == 1 && l2.size() == 1);
            EXPECT_EQ(DU::evalMaxDistsFast(c1, c2, false, par, par, pts, pts, dists, &o1, &o2, &l1, &l2), 0u);
            EXPECT_TRUE(dists.size() == 0 && o1.size() == 0 && o2.size() == 0 && l1.size() == 0 && l2.size() == 0);
            dists.Append(1.0);
            EXPECT_EQ(DU::evalMaxDistsFast(c1, c2, par, pts, pts, dists, nullptr, nullptr, nullptr, nullptr), 0u);
            EXPECT_EQ(dists.size(), 0u);
        }
    }
}

// The mutual projection of two polygons that run alongside each other: each vertex's march ends
// on a segment of the other polygon at its distance to that segment, whichever way the other
// polygon runs when the flag says so. That is the nearest point of the whole polygon (a
// brute-force scan) for straight polygons; for wavy ones a local minimum, which on the concave
// side of the other polygon may lie one corner away, within the sagitta of its segments.
TEST(MaxDistFastCurves, MutualProjectionFindsTheNearestSegments)
{
    auto nearest = [](QEL_3dPoint const& p, ListOfQEL_3dPoint const& poly) {
        double best = 1e300;
        for (size_t s = 0; s + 1 < poly.size(); ++s) {
            QEL_3dPoint foot;
            double d = 0;
            DU::closestPoint(p, poly[s], poly[s + 1], foot, nullptr, &d);
            best = std::min(best, d);
        }
        return best;
    };
    // The march of one polygon's vertices on the other.
    auto check = [&](ListOfQEL_3dPoint const& from, ListOfQEL_3dPoint const& to, QEL_ListOfDouble const& index,
                     QEL_ListOfDouble const& dist, double slack) {
        ASSERT_TRUE(index.size() == from.size() && dist.size() == from.size());
        for (size_t i = 0; i < from.size(); ++i) {
            const double truth = nearest(from[i], to);
            EXPECT_GE(dist[i], truth - 1e-12) << i;
            EXPECT_LE(dist[i], truth + slack) << i;
            const size_t s = std::min(static_cast<size_t>(index[i]), to.size() - 2);
            QEL_3dPoint foot;
            double d = 0;
            DU::closestPoint(from[i], to[s], to[s + 1], foot, nullptr, &d);
            EXPECT_NEAR(d, dist[i], 1e-12) << i;
        }
    };
    for (double wave : {0.0, 0.1}) {
        ListOfQEL_3dPoint a, b, bReversed;
        for (int i = 0; i <= 20; ++i)
            a.Append(QEL_3dPoint(0.1 * i, wave * std::sin(0.3 * i), 0));
        for (int j = 0; j <= 13; ++j) {
            const double x = -0.2 + 0.18 * j;
            b.Append(QEL_3dPoint(x, wave * std::sin(3 * x) + 0.3, 0.05));
        }
        for (size_t j = b.size(); j-- > 0;)
            bReversed.Append(b[j]);
        const double slack = wave == 0.0 ? 1e-12 : 0.005;
        for (bool opposite : {false, true}) {
            ListOfQEL_3dPoint const& other = opposite ? bReversed : b;
            QEL_ListOfDouble aOnB, bOnA, da, db;
            qel_detail::dist::closestPoints(a, other, opposite, aOnB, bOnA, da, db);
            check(a, other, aOnB, da, slack);
            check(other, a, bOnA, db, slack);
        }
    }
    ListOfQEL_3dPoint single;
    ListOfQEL_3dPoint pair;
    single.Append(QEL_3dPoint(1, 1, 1));
    pair.Append(QEL_3dPoint(0, 0, 0));
    pair.Append(QEL_3dPoint(1, 0, 0));
    QEL_ListOfDouble aOnB, bOnA, da, db;
    qel_detail::dist::closestPoints(single, pair, false, aOnB, bOnA, da, db);
    EXPECT_TRUE(aOnB.size() == 1 && aOnB[0] == 0.0 && da[0] == 0.0 && bOnA.size() == 2 && db[1] == 0.0);
}

} // namespace
