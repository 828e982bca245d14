#include "qel/utils/DistUtils.h"

#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <vector>

// Closest pairs of two curves whose minimum is known in closed form: straight segments, a line
// and a circle, circles nested almost on each other, and polylines whose minimum lies on a
// vertex. Every pair must also be stationary: along a parameter inside its range the gap is
// normal to the curve, on a range end or a vertex the distance grows on both sides.

namespace {

using DU = QEL_DistUtils;

constexpr double PI = 3.141592653589793;

// A degree-1 NURBS curve through the points at the given knots.
template <class Ptr, class Nurbs, class NurbsPtr, class P>
Ptr polyline(std::vector<P> const& points, std::vector<double> const& knots)
{
    QEL_ListOfDouble k;
    for (double x : knots)
        k.Append(x);
    NurbsPtr c;
    c.Create(new Nurbs(QEL_KnotVector(1, k), false));
    for (size_t i = 0; i < points.size(); ++i)
        c->setControlPoint(i, points[i]);
    return Ptr(c);
}

QEL_Curve2d_ptr polyline2d(std::vector<QEL_2dPoint> const& points, std::vector<double> const& knots)
{
    return polyline<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_NurbsCurve2d_ptr>(points, knots);
}

QEL_Curve3d_ptr polyline3d(std::vector<QEL_3dPoint> const& points, std::vector<double> const& knots)
{
    return polyline<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_NurbsCurve3d_ptr>(points, knots);
}

// A planar NURBS curve of the given degree, knots (as getKnotValues lists them), points and
// weights (none for a polynomial curve).
QEL_Curve2d_ptr nurbs2d(int degree, std::vector<double> const& knots, std::vector<QEL_2dPoint> const& points,
                        std::vector<double> const& weights = {})
{
    QEL_ListOfDouble k;
    for (double x : knots)
        k.Append(x);
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(degree, k), !weights.empty()));
    for (size_t i = 0; i < points.size(); ++i) {
        if (!weights.empty()) {
            EXPECT_TRUE(c->setControlWeight(i, weights[i]));
        }
        EXPECT_TRUE(c->setControlPoint(i, points[i]));
    }
    return QEL_Curve2d_ptr(c);
}

QEL_Curve2d_ptr arc(QEL_2dPoint const& center, double radius, double from, double to)
{
    QEL_NurbsCurve2d_ptr c;
    c.Create(new QEL_NurbsCurve2d());
    EXPECT_TRUE(c->createArc(center, radius, from, to, false, 1e-12));
    return QEL_Curve2d_ptr(c);
}

// The caller's samples of a curve at the parameters ts, evaluated from side.
template <class Ptr, class Points>
void samplesAt(Ptr const& curve, std::vector<double> const& ts, QEL_ListOfDouble& parameters, Points& points,
               QEL_LimitSide side = QEL_LIMIT_FROM_BELOW)
{
    for (double t : ts) {
        parameters.Append(t);
        points.Append(curve->getPointAt(t, side));
    }
}

// The one-sided derivatives of half the squared distance along each parameter at (t1, t2) do
// not descend into the ranges, within 1e-10 of the scene's size.
template <class Ptr>
void expectStationaryPair(Ptr const& c1, Ptr const& c2, double t1, double t2, QEL_Interval const& R1,
                          QEL_Interval const& R2, char const* what)
{
    auto p1 = c1->getPointAt(t1);
    auto p2 = c2->getPointAt(t2);
    const double size = std::fabs(p1[0]) + std::fabs(p1[1]) + std::fabs(p2[0]) + std::fabs(p2[1]) + p1.Dist(p2);
    Ptr const* curves[2] = {&c1, &c2};
    const double ts[2] = {t1, t2};
    QEL_Interval const* ranges[2] = {&R1, &R2};
    for (int i = 0; i < 2; ++i) {
        const auto gap = i == 0 ? p1 - p2 : p2 - p1;
        for (QEL_LimitSide side : {QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_ABOVE}) {
            decltype(p1) q;
            std::remove_const_t<decltype(gap)> d;
            ASSERT_TRUE((*curves[i])->evalDeriv1At(ts[i], q, d, side));
            const double f = gap * d, tol = 1e-10 * d.Length() * size;
            if (side == QEL_LIMIT_FROM_BELOW && ts[i] > ranges[i]->getMin()) {
                EXPECT_LE(f, tol) << what << ": parameter " << i << " descends from below";
            }
            if (side == QEL_LIMIT_FROM_ABOVE && ts[i] < ranges[i]->getMax()) {
                EXPECT_GE(f, -tol) << what << ": parameter " << i << " descends from above";
            }
        }
    }
}

// Every form of the pair search on two curves, against the closed-form nearest points q1 and q2:
// global, local from the given starts over the whole domains, and listed (the entry at the
// minimum); the parameters returned must give those points within tp.
template <class Ptr, class P>
void expectEveryForm(Ptr const& c1, Ptr const& c2, P const& q1, P const& q2, double start1, double start2,
                     char const* what, double tp = 1e-12)
{
    const QEL_Interval D1 = c1->getDomain(), D2 = c2->getDomain();
    const double d = q1.Dist(q2);
    P p1, p2;
    double s1 = 0, s2 = 0;
    EXPECT_NEAR(DU::evalMinDist(c1, c2, &p1, &p2, &s1, &s2), d, 1e-12) << what << " global";
    EXPECT_NEAR(c1->getPointAt(s1).Dist(q1), 0.0, tp) << what << " global";
    EXPECT_NEAR(c2->getPointAt(s2).Dist(q2), 0.0, tp) << what << " global";
    expectStationaryPair(c1, c2, s1, s2, D1, D2, what);

    QEL_Interval R1 = D1, R2 = D2;
    EXPECT_NEAR(DU::evalMinDist(c1, c2, start1, start2, R1, R2, &p1, &p2, &s1, &s2), d, 1e-12) << what << " local";
    EXPECT_NEAR(c1->getPointAt(s1).Dist(q1), 0.0, tp) << what << " local";
    EXPECT_NEAR(c2->getPointAt(s2).Dist(q2), 0.0, tp) << what << " local";
    EXPECT_NEAR(p1.Dist(q1), 0.0, tp) << what << " local";
    expectStationaryPair(c1, c2, s1, s2, R1, R2, what);

    QEL_ListOfDouble dists, l1, l2;
    const size_t n = DU::evalMinDists(c1, c2, dists, nullptr, nullptr, &l1, &l2);
    size_t at = n;
    for (size_t k = 0; k < n; ++k) {
        expectStationaryPair(c1, c2, l1[k], l2[k], D1, D2, what);
        if (std::fabs(dists[k] - d) <= 1e-12)
            at = k;
    }
    ASSERT_LT(at, n) << what << " listed";
    EXPECT_NEAR(c1->getPointAt(l1[at]).Dist(q1), 0.0, tp) << what << " listed";
    EXPECT_NEAR(c2->getPointAt(l2[at]).Dist(q2), 0.0, tp) << what << " listed";
}

TEST(DistCurvePairFeet, StraightSegmentsMeetTheirClosedForm)
{
    // Skew lines: the common normal joins their midpoints.
    expectEveryForm(polyline3d({QEL_3dPoint(-1, 0, 0), QEL_3dPoint(1, 0, 0)}, {0, 2}),
                    polyline3d({QEL_3dPoint(0, -1, 1), QEL_3dPoint(0, 1, 1)}, {-1, 3}), QEL_3dPoint(0, 0, 0),
                    QEL_3dPoint(0, 0, 1), 0.2, 2.5, "skew lines");
    struct Case {
        QEL_2dPoint a0, a1, b0, b1, q1, q2;
        char const* what;
    };
    // The domains are [0, 2] and [1, 4]; the starts lie away from the minimum.
    const Case cases[] = {
        // The end of one segment above the middle of the other.
        {QEL_2dPoint(0, 0), QEL_2dPoint(4, 0), QEL_2dPoint(2, 1), QEL_2dPoint(2, 5), QEL_2dPoint(2, 0),
         QEL_2dPoint(2, 1), "end over middle"},
        // The nearest points are an end of each.
        {QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_2dPoint(1.5, 0.5), QEL_2dPoint(1.5, 3), QEL_2dPoint(1, 0),
         QEL_2dPoint(1.5, 0.5), "end to end"},
        // A steep segment whose far end is the nearest, beyond the other's end.
        {QEL_2dPoint(0, 0), QEL_2dPoint(3, 0), QEL_2dPoint(5, 7), QEL_2dPoint(4, 1), QEL_2dPoint(3, 0),
         QEL_2dPoint(4, 1), "end to far end"},
    };
    for (Case const& c : cases)
        expectEveryForm(polyline2d({c.a0, c.a1}, {0, 2}), polyline2d({c.b0, c.b1}, {1, 4}), c.q1, c.q2, 0.3, 3.7,
                        c.what);
}

TEST(DistCurvePairFeet, LineAndCircleMeetAlongTheNormal)
{
    // A line at distance h from the centre of the unit circle, normal to the direction at angle
    // phi: the nearest circle point lies on that normal, at angle phi.
    const QEL_Curve2d_ptr circle = arc(QEL_2dPoint(0, 0), 1.0, -PI, PI);
    for (double phi : {-2.5, -1.0, 0.3, 1.2, 2.9}) {
        for (double h : {1.5, 3.0}) {
            const QEL_2dVector n(std::cos(phi), std::sin(phi)), along(-n[1], n[0]);
            const QEL_2dPoint foot = QEL_2dPoint(0, 0) + n * h;
            const QEL_Curve2d_ptr line = polyline2d({foot - along * 4.0, foot + along * 4.0}, {0, 8});
            expectEveryForm(line, circle, foot, QEL_2dPoint(0, 0) + n, 1.0, phi > 0.0 ? phi - 1.2 : phi + 1.2,
                            "line and circle");
        }
    }
    // A line crossing the circle at distance 0.6 from its centre touches it twice.
    const QEL_Curve2d_ptr chord = polyline2d({QEL_2dPoint(-3, 0.6), QEL_2dPoint(3, 0.6)}, {0, 6});
    QEL_ListOfDouble dists, t1, t2;
    ListOfQEL_2dPoint q1;
    ASSERT_EQ(DU::evalMinDists(chord, circle, dists, &q1, nullptr, &t1, &t2), 2u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(dists[k], 0.0, 1e-12);
        EXPECT_NEAR(std::fabs(q1[k][0]), 0.8, 1e-12);
        EXPECT_NEAR(q1[k][1], 0.6, 1e-12);
    }
}

TEST(DistCurvePairFeet, NestedCirclesMeetWhereTheyAreNearest)
{
    // Two arcs almost on each other (their tangents parallel at the minimum, their radii 1% apart):
    // the gap is narrowest on the line through the centres, at angle 0 of both. Turning both
    // points together changes the squared gap by only 0.01 offset per squared radian, so
    // rounding in the gradient (1e-16) leaves the points up to about 1e-10 along the arcs.
    for (double offset : {0.005, 0.0005}) {
        const QEL_Curve2d_ptr outer = arc(QEL_2dPoint(0, 0), 1.01, -1.0, 1.0);
        const QEL_Curve2d_ptr inner = arc(QEL_2dPoint(offset, 0), 1.0, -1.2, 0.9);
        expectEveryForm(outer, inner, QEL_2dPoint(1.01, 0), QEL_2dPoint(1.0 + offset, 0), 0.6, -0.7,
                        "nested circles", 1e-9);
    }
}

TEST(DistCurvePairFeet, PolylinesMeetOnTheirVertices)
{
    // A polyline bent to a vertex at (0, 1) above a line: the vertex is nearest.
    const QEL_Curve2d_ptr vee = polyline2d({QEL_2dPoint(-1, 3), QEL_2dPoint(0, 1), QEL_2dPoint(1, 3)}, {0, 1, 2});
    const QEL_Curve2d_ptr floor = polyline2d({QEL_2dPoint(-2, 0), QEL_2dPoint(2, 0)}, {0, 4});
    expectEveryForm(vee, floor, QEL_2dPoint(0, 1), QEL_2dPoint(0, 0), 0.3, 3.5, "vertex over a line");
    // Two vertices facing each other: each is nearest to the other.
    const QEL_Curve2d_ptr peak =
        polyline2d({QEL_2dPoint(-0.7, -2), QEL_2dPoint(0.3, 0), QEL_2dPoint(1.3, -2)}, {0, 2, 3});
    expectEveryForm(vee, peak, QEL_2dPoint(0, 1), QEL_2dPoint(0.3, 0), 1.8, 0.4, "vertex to vertex");
    // A local search from one arm with the range of that arm ends on the vertex, exactly.
    for (double start : {0.2, 0.7, 0.999}) {
        QEL_Interval R1(0, 1), R2(0, 4);
        double t1 = 0, t2 = 0;
        EXPECT_NEAR(DU::evalMinDist(vee, floor, start, 3.9, R1, R2, nullptr, nullptr, &t1, &t2), 1.0, 1e-14);
        EXPECT_EQ(t1, 1.0) << start;
        EXPECT_NEAR(t2, 2.0, 1e-12) << start;
    }
    // A step that lands exactly on a vertex, where the leg before it is stationary: the distance
    // still falls along the leg after it, down to the segment's end, which lies on that leg.
    const QEL_Curve2d_ptr ledge = polyline2d({QEL_2dPoint(-3.71875, 3.96875), QEL_2dPoint(3.96875, 3.96875),
                                              QEL_2dPoint(-1.4375, -1.4375), QEL_2dPoint(-1.4375, 3.96875)},
                                             {0, 2.0 / 3.0, 4.0 / 3.0, 2});
    const QEL_Curve2d_ptr shelf =
        polyline2d({QEL_2dPoint(3.96875, -0.71875), QEL_2dPoint(-0.78125, -0.78125)}, {0.5, 3.5});
    {
        QEL_Interval R1(0.5, 3.5), R2(0, 2);
        double t1 = 0, t2 = 0;
        QEL_2dPoint p2;
        EXPECT_NEAR(DU::evalMinDist(shelf, ledge, 0.5, 0.0, R1, R2, nullptr, &p2, &t1, &t2), 0.0, 1e-14);
        EXPECT_NEAR(shelf->getPointAt(t1).Dist(QEL_2dPoint(-0.78125, -0.78125)), 0.0, 1e-14);
        EXPECT_NEAR(p2.Dist(QEL_2dPoint(-0.78125, -0.78125)), 0.0, 1e-14);
    }
    // The end of a segment against a polyline vertex a hair beside it in parameter: both exact.
    const QEL_Curve2d_ptr segment = polyline2d({QEL_2dPoint(3.90625, -7.125), QEL_2dPoint(-0.53125, -2.84375)}, {0, 1});
    const QEL_Curve2d_ptr zigzag = polyline2d({QEL_2dPoint(1.5625, 0.375), QEL_2dPoint(0.375, -1.59375),
                                               QEL_2dPoint(1.5625, -0.375), QEL_2dPoint(-0.875, -0.375)},
                                              {0, 2.0 / 3.0, 4.0 / 3.0, 2});
    double t1 = 0, t2 = 0;
    EXPECT_NEAR(DU::evalMinDist(segment, zigzag, nullptr, nullptr, &t1, &t2), std::hypot(0.90625, 1.25), 1e-14);
    EXPECT_EQ(t1, 1.0);
    EXPECT_EQ(t2, 2.0 / 3.0);
}

TEST(DistCurvePairFeet, CurvesMeetingAtAStillEndReachIt)
{
    // A cubic whose last three control points coincide ends at (0.75, 0.75) with zero speed, on
    // the start of a segment: the curves meet there. The search from the segment's start creeps
    // along the cubic while the segment's parameter sits just beyond the snap tolerance of its
    // start, where every nearer parameter evaluates to the start itself.
    const QEL_Curve2d_ptr segment = polyline2d({QEL_2dPoint(0.75, 0.75), QEL_2dPoint(0.75, -2.5)}, {0, 3});
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.0, 0.0, 3.0, 3.0, 3.0})
        knots.Append(k);
    QEL_NurbsCurve2d_ptr still;
    still.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, knots), false));
    const QEL_2dPoint poles[4] = {QEL_2dPoint(0.8125, 0), QEL_2dPoint(0.75, 0.75), QEL_2dPoint(0.75, 0.75),
                                  QEL_2dPoint(0.75, 0.75)};
    for (size_t i = 0; i < 4; ++i)
        still->setControlPoint(i, poles[i]);
    QEL_Interval R1(0, 3), R2(0, 3);
    double t1 = 1, t2 = 0;
    const double d = DU::evalMinDist(segment, QEL_Curve2d_ptr(still), 0.0, 0.75, R1, R2, nullptr, nullptr, &t1, &t2);
    EXPECT_LT(d, 1e-9);
    EXPECT_EQ(t1, 0.0);
    EXPECT_NEAR(t2, 3.0, 1e-3);
}

TEST(DistCurvePairFeet, PairsAtAJumpTakeTheNearerSide)
{
    // A polyline that jumps at t = 1 from (0, 2) to (1, 1), above the top of a vertical segment:
    // the nearest point is the start of the piece after the jump, where t = 1 from above.
    const QEL_Curve2d_ptr jumping =
        polyline2d({QEL_2dPoint(0, 3), QEL_2dPoint(0, 2), QEL_2dPoint(1, 1), QEL_2dPoint(3, 1)}, {0, 1, 1, 2});
    const QEL_Curve2d_ptr post = polyline2d({QEL_2dPoint(0.5, 0), QEL_2dPoint(0.5, -2)}, {0, 1});
    QEL_2dPoint p1, p2;
    double t1 = 0, t2 = 0;
    EXPECT_NEAR(DU::evalMinDist(jumping, post, &p1, &p2, &t1, &t2), std::sqrt(1.25), 1e-14);
    EXPECT_EQ(t1, 1.0);
    EXPECT_EQ(t2, 0.0);
    EXPECT_NEAR(p1.Dist(QEL_2dPoint(1, 1)), 0.0, 1e-14);
    for (double start : {0.5, 1.5}) {
        QEL_Interval R1(0, 2), R2(0, 1);
        EXPECT_NEAR(DU::evalMinDist(jumping, post, start, 0.7, R1, R2, &p1, &p2, &t1, &t2), std::sqrt(1.25), 1e-14)
            << start;
        EXPECT_EQ(t1, 1.0) << start;
        EXPECT_NEAR(p1.Dist(QEL_2dPoint(1, 1)), 0.0, 1e-14) << start;
    }
    // Beside the piece before the jump its end (0, 2) is nearest; a start within the snap
    // tolerance above the jump evaluates to that end too, and the search stays on that piece.
    const QEL_Curve2d_ptr left = polyline2d({QEL_2dPoint(-0.2, 1.2), QEL_2dPoint(-0.2, -1)}, {0, 1});
    for (double start : {0.5, 1.0 + 5e-7}) {
        QEL_Interval R1(0, 2), R2(0, 1);
        EXPECT_NEAR(DU::evalMinDist(jumping, left, start, 0.7, R1, R2, &p1, &p2, &t1, &t2), std::sqrt(0.68), 1e-14)
            << start;
        EXPECT_EQ(t1, 1.0) << start;
        EXPECT_NEAR(p1.Dist(QEL_2dPoint(0, 2)), 0.0, 1e-14) << start;
        EXPECT_EQ(t2, 0.0) << start;
    }
}

TEST(DistCurvePairFeet, SampledPairsGoOnFromTheSideOfAJumpTheyStartOn)
{
    // The caller samples the polyline above only after its jump (its first sample is the start of
    // the piece after it, (1, 1)) and the bent polyline below only on its first leg, whose end
    // (0.5, 0) is the nearest sample. The nearest pair joins (1, 1) to its foot on the second leg.
    const QEL_Curve2d_ptr jumping =
        polyline2d({QEL_2dPoint(0, 3), QEL_2dPoint(0, 2), QEL_2dPoint(1, 1), QEL_2dPoint(3, 1)}, {0, 1, 1, 2});
    const QEL_Curve2d_ptr bent =
        polyline2d({QEL_2dPoint(-4, 0), QEL_2dPoint(0.5, 0), QEL_2dPoint(4, -0.3)}, {0, 4.5, 8});
    const QEL_2dVector leg(3.5, -0.3);
    const double s = (QEL_2dVector(0.5, 1) * leg) / (leg * leg);
    const QEL_2dPoint foot = QEL_2dPoint(0.5, 0) + leg * s;
    QEL_ListOfDouble par1, par2;
    ListOfQEL_2dPoint pts1, pts2;
    samplesAt(bent, {0.0, 2.25, 4.5}, par1, pts1);
    samplesAt(jumping, {1.0, 1.5, 2.0}, par2, pts2, QEL_LIMIT_FROM_ABOVE);
    QEL_2dPoint p1, p2;
    double t1 = 0, t2 = 0;
    EXPECT_NEAR(DU::evalMinDist(bent, jumping, par1, par2, pts1, pts2, &p1, &p2, &t1, &t2),
                foot.Dist(QEL_2dPoint(1, 1)), 1e-14);
    EXPECT_NEAR(t1, 4.5 + 3.5 * s, 1e-12);
    EXPECT_EQ(t2, 1.0);
    EXPECT_NEAR(p2.Dist(QEL_2dPoint(1, 1)), 0.0, 1e-14);
}

TEST(DistCurvePairFeet, ListedPairsGoOnFromTheSideOfAJumpTheySettledOn)
{
    // A polyline that jumps at t = 3 from (3.09375, -2.65625) to (1.84375, 2.40625), sampled on
    // both sides of the jump, against a zigzag sampled every 1/24: from the sample pair at
    // t2 = 19/24 the search in the sample ranges settles t1 on the start of the piece after the
    // jump and holds t2 on the end of its sample range, short of the foot of that start on the
    // zigzag's last leg; the search over the domains from there went on from the piece before
    // the jump, found it farther and left t2 there, the distance still falling along it.
    const QEL_2dPoint a(3.09375, -2.65625), b(1.84375, 2.40625);
    const QEL_Curve2d_ptr jumping = polyline2d({QEL_2dPoint(-4, -3.25), a, b, QEL_2dPoint(2.28125, 3.96875)},
                                               {2.5, 3, 3, 3.5});
    const QEL_2dPoint c(3.96875, -0.28125), e(-0.5625, 1.71875);
    const QEL_Curve2d_ptr zigzag =
        polyline2d({QEL_2dPoint(-0.8125, 0.8125), QEL_2dPoint(-4, 3.96875), c, e}, {0, 1.0 / 3.0, 2.0 / 3.0, 1});
    QEL_ListOfDouble par1, par2;
    ListOfQEL_2dPoint pts1, pts2;
    samplesAt(jumping, {2.5, 3.0}, par1, pts1);
    samplesAt(jumping, {3.0, 3.5}, par1, pts1, QEL_LIMIT_FROM_ABOVE);
    std::vector<double> ts;
    for (int k = 0; k <= 24; ++k)
        ts.push_back(k / 24.0);
    samplesAt(zigzag, ts, par2, pts2);
    // The foot of the start b of the piece after the jump on the last leg, from c to e.
    const QEL_2dVector leg = e - c;
    const double s = ((b - c) * leg) / (leg * leg);
    const QEL_2dPoint foot = c + leg * s;
    QEL_ListOfDouble dists, l1, l2;
    ListOfQEL_2dPoint q1, q2;
    const size_t n = DU::evalMinDists(jumping, zigzag, par1, par2, pts1, pts2, dists, &q1, &q2, &l1, &l2);
    size_t at = n;
    for (size_t k = 0; k < n; ++k)
        if (l1[k] == 3.0 && q1[k].Dist(b) <= 1e-14)
            at = k;
    ASSERT_LT(at, n) << "no entry at the start of the piece after the jump";
    EXPECT_NEAR(l2[at], (2.0 + s) / 3.0, 1e-12);
    EXPECT_NEAR(q2[at].Dist(foot), 0.0, 1e-13);
    EXPECT_NEAR(dists[at], b.Dist(foot), 1e-13);
}

TEST(DistCurvePairFeet, SampledPairsLeaveTheStartOfTheirSampleRange)
{
    // The caller samples a segment rising from (3, 1) only from its middle on, so that the
    // nearest sample pair starts on the start of that sample range; the nearest pair of the
    // curves lies below it, at the segment's start above the floor.
    const QEL_Curve2d_ptr floor = polyline2d({QEL_2dPoint(0, 0), QEL_2dPoint(10, 0)}, {0, 10});
    const QEL_Curve2d_ptr riser = polyline2d({QEL_2dPoint(3, 1), QEL_2dPoint(9, 3)}, {0, 1});
    QEL_ListOfDouble par1, par2;
    ListOfQEL_2dPoint pts1, pts2;
    samplesAt(floor, {0.0, 1.0, 2.0}, par1, pts1);
    samplesAt(riser, {0.5, 1.0}, par2, pts2);
    double t1 = 0, t2 = 0;
    EXPECT_NEAR(DU::evalMinDist(floor, riser, par1, par2, pts1, pts2, nullptr, nullptr, &t1, &t2), 1.0, 1e-14);
    EXPECT_NEAR(t1, 3.0, 1e-13);
    EXPECT_EQ(t2, 0.0);
}

TEST(DistCurvePairFeet, SampledAndListedPairsGoOnPastTheirSampleRanges)
{
    // A polyline bent at t = 5 and a segment rising from (7.3, 2): the nearest pair joins the
    // segment's start to the polyline's second leg, while the caller's samples of the polyline
    // cover its first leg alone, whose end (the vertex) is the nearest sample.
    const QEL_Curve3d_ptr bent =
        polyline3d({QEL_3dPoint(0, 0, 0), QEL_3dPoint(5, 0, 0), QEL_3dPoint(10, 0.5, 0)}, {0, 5, 10});
    const QEL_Curve3d_ptr riser = polyline3d({QEL_3dPoint(7.3, 2, 0), QEL_3dPoint(7.3, 6, 0.5)}, {0, 1});
    // The foot of (7.3, 2) on the second leg.
    const QEL_3dVector leg(5, 0.5, 0);
    const double s = (QEL_3dVector(2.3, 2, 0) * leg) / (leg * leg);
    const QEL_3dPoint foot = QEL_3dPoint(5, 0, 0) + leg * s;
    const double d = foot.Dist(QEL_3dPoint(7.3, 2, 0));
    QEL_ListOfDouble par1, par2;
    ListOfQEL_3dPoint pts1, pts2;
    samplesAt(bent, {0.0, 2.5, 5.0}, par1, pts1);
    samplesAt(riser, {0.0, 0.5, 1.0}, par2, pts2);
    QEL_3dPoint p1, p2;
    double t1 = 0, t2 = 0;
    EXPECT_NEAR(DU::evalMinDist(bent, riser, par1, par2, pts1, pts2, &p1, &p2, &t1, &t2), d, 1e-13);
    EXPECT_NEAR(t1, 5.0 + 5.0 * s, 1e-12);
    EXPECT_EQ(t2, 0.0);
    EXPECT_NEAR(p1.Dist(foot), 0.0, 1e-13);
    QEL_ListOfDouble dists, l1, l2;
    ASSERT_EQ(DU::evalMinDists(bent, riser, par1, par2, pts1, pts2, dists, nullptr, nullptr, &l1, &l2), 1u);
    EXPECT_NEAR(dists[0], d, 1e-13);
    EXPECT_NEAR(l1[0], 5.0 + 5.0 * s, 1e-12);
    EXPECT_EQ(l2[0], 0.0);
    // A local search keeps to the ranges it is given: on the first leg the vertex is nearest.
    QEL_Interval R1(0, 5), R2(0, 1);
    EXPECT_NEAR(DU::evalMinDist(bent, riser, 2.0, 0.5, R1, R2, &p1, &p2, &t1, &t2), std::hypot(2.3, 2.0), 1e-13);
    EXPECT_EQ(t1, 5.0);
    EXPECT_EQ(t2, 0.0);
}

TEST(DistCurvePairFeet, CurvesTouchingToHighOrderFollowTheirValley)
{
    // Each pair meets at (0.75, 0.75) only, where one curve touches the other's line to third
    // order: the gap shrinks as the cube of the parameter's distance to the meeting point, so the
    // distance lies in a narrow curved valley whose floor is almost flat. A Newton step along the
    // floor leaves the valley sideways; the search must still go on down to a stationary pair.
    struct Case {
        QEL_Curve2d_ptr c1, c2;
        double start1, start2;
        QEL_Interval R1, R2;
        char const* what;
    };
    const Case cases[] = {
        // The vertical line x = 0.75 and a rational cubic whose last three points lie on it.
        {polyline2d({QEL_2dPoint(0.75, 0.75), QEL_2dPoint(0.75, -2.46875)}, {0, 3}),
         nurbs2d(3, {0, 0, 0, 1, 1, 1},
                    {QEL_2dPoint(-0.84375, 0.8125), QEL_2dPoint(0.75, 0.75), QEL_2dPoint(0.75, -4),
                     QEL_2dPoint(0.75, 0.75)},
                    {1, 1, 3, 1}),
         0.75, 0.75, QEL_Interval(0, 3), QEL_Interval(0, 1), "line and cubic"},
        // A rational cubic of two pieces and a cubic along y = 0.75 whose last three points
        // coincide, so that it stands still at its end.
        {nurbs2d(3, {0, 0, 0, 0.5, 1, 1, 1},
                    {QEL_2dPoint(0.75, 0.75), QEL_2dPoint(-2.5, 0.75), QEL_2dPoint(0.75, 0.75),
                     QEL_2dPoint(-0.84375, -2.5), QEL_2dPoint(0.8125, 0.75)},
                    {1, 1, 1, 2.625, 1.828125}),
         nurbs2d(3, {0, 0, 0, 3, 3, 3},
                 {QEL_2dPoint(-2.46875, 0.75), QEL_2dPoint(0.75, 0.75), QEL_2dPoint(0.75, 0.75),
                  QEL_2dPoint(0.75, 0.75)}),
         // Starts outside the domains, with ranges that do not hold them: the searches run over the
         // G1 ranges around the starts, the domains.
         -0.75, -0.78125, QEL_Interval(0, 0.8125), QEL_Interval(0.75, 0.75), "two cubics"},
    };
    for (Case const& c : cases) {
        QEL_Interval R1 = c.R1, R2 = c.R2;
        double t1 = 0, t2 = 0;
        const double d = DU::evalMinDist(c.c1, c.c2, c.start1, c.start2, R1, R2, nullptr, nullptr, &t1, &t2);
        EXPECT_LT(d, 1e-5) << c.what;
        expectStationaryPair(c.c1, c.c2, t1, t2, R1, R2, c.what);
    }
}

// A range given from its greater end down is the same range: the local pair search on it finds
// what it finds on the range increasing, and writes the range back increasing. A polyline whose
// last segment stands still at (-3.1875, -3.1875) against a cubic held at one parameter: the
// nearest point of the polyline's range lies inside its third segment, on the line y = x, so the
// distance is the held point's distance from that line (before, the first end 0.75 was taken for
// the range's start and the search ended on the vertex there, 0.2769 away against 0.1958).
TEST(DistCurvePairFeet, LocalPairInADecreasingRangeIsThePairOfTheRangeIncreasing)
{
    const QEL_Curve3d_ptr polyline = polyline3d({QEL_3dPoint(7.25, 7.25, 0), QEL_3dPoint(0, 2.75, 0),
                                                 QEL_3dPoint(3.96875, 3.96875, 0), QEL_3dPoint(-3.1875, -3.1875, 0),
                                                 QEL_3dPoint(-3.1875, -3.1875, 0)},
                                                {0, 0.25, 0.5, 0.75, 1});
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 3.0, 3.0})
        knots.Append(k);
    QEL_NurbsCurve3d_ptr cubic;
    cubic.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, knots), false));
    const QEL_3dPoint poles[6] = {QEL_3dPoint(-3.1875, -3.1875, 0), QEL_3dPoint(-3.1875, -3.1875, 0),
                                  QEL_3dPoint(-3.1875, -3.1875, 0), QEL_3dPoint(-3.1875, 0.75, 0),
                                  QEL_3dPoint(0.75, 0.75, 0), QEL_3dPoint(0.75, 0.75, 0)};
    for (size_t i = 0; i < 6; ++i)
        ASSERT_TRUE(cubic->setControlPoint(i, poles[i]));
    ASSERT_TRUE(cubic->isValid());
    const QEL_Curve3d_ptr other(cubic);
    const QEL_3dPoint held = other->getPointAt(0.75);
    // The held point projects inside the third segment, which lies on the line y = x.
    const double nearest = std::fabs(held[0] - held[1]) / std::sqrt(2.0);
    for (double start : {0.75, 0.7, 0.6}) {
        QEL_Interval down(0.75, 0.25), up(0.25, 0.75), R2(0.75, 0.75), S2(0.75, 0.75);
        double t1 = 0, t2 = 0, u1 = 0, u2 = 0;
        const double d = DU::evalMinDist(polyline, other, start, 0.75, down, R2, nullptr, nullptr, &t1, &t2);
        const double e = DU::evalMinDist(polyline, other, start, 0.75, up, S2, nullptr, nullptr, &u1, &u2);
        EXPECT_NEAR(d, nearest, 1e-14) << start;
        EXPECT_EQ(d, e) << start;
        EXPECT_EQ(t1, u1) << start;
        EXPECT_EQ(down[0], 0.25);
        EXPECT_EQ(down[1], 0.75);
    }
}

// Pairs where one curve meets the other, seen from the first curve's point, in a kink of the
// second: along the piece before the kink that point's foot is the kink itself, so the pair
// search closes in on it from below and lands inside the knot's snap zone, where the curve is
// evaluated on the kink. Beyond the kink the distance still falls, and the nearest pair lies on
// the piece after it, at the foot of the first curve's point on that straight piece.

// The foot of p on the line through a and b.
QEL_2dPoint footOnLine(QEL_2dPoint const& p, QEL_2dPoint const& a, QEL_2dPoint const& b)
{
    const QEL_2dVector ab = b - a;
    return a + ab * (((p - a) * ab) / (ab * ab));
}

struct KinkCase {
    char const* what;
    QEL_Curve2d_ptr first;
    double start1, start2;
    QEL_Interval range1, range2;
};

TEST(DistCurvePairFeet, PairsGoOnPastAKinkTheyCloseInOnFromBelow)
{
    // A rational polyline down the line x = 0 onto the kink (the foot of A along that line), then
    // on to END.
    const QEL_2dPoint A(-8.5, -8.5), KINK(0.0, -8.5), END(-2.46875, -1.03125);
    const QEL_Curve2d_ptr second =
        nurbs2d(1, {1.5, 2.5, 3.5}, {QEL_2dPoint(0.0, -3.0), KINK, END}, {1.0, 2.625, 1.0});
    // The first curve is A alone (a rational segment on one point), or a segment ending on A.
    const QEL_Curve2d_ptr still = nurbs2d(1, {0.0, 1.0}, {A, A}, {0.25, 1.1875});
    const QEL_Curve2d_ptr segment = nurbs2d(1, {0.0, 1.0}, {QEL_2dPoint(-8.5, -12.0), A});
    const QEL_2dPoint foot = footOnLine(A, KINK, END);
    const double d = A.Dist(foot);
    ASSERT_LT(d, A.Dist(KINK));
    const KinkCase cases[] = {
        {"a point, starts beyond both domains", still, 1.8125, -4.0, QEL_Interval(-16.0, -0.84375),
         QEL_Interval(0.8125, 0.0)},
        {"a point, starts on the domains", still, 0.5, 1.5, QEL_Interval(0.0, 1.0), QEL_Interval(1.5, 3.5)},
        {"a segment ending on the point", segment, 0.5, 1.5, QEL_Interval(0.0, 1.0), QEL_Interval(1.5, 3.5)},
    };
    // The distance is met to rounding; its points, at a minimum, to a little more.
    for (KinkCase const& c : cases) {
        QEL_Interval R1 = c.range1, R2 = c.range2;
        QEL_2dPoint p1, p2;
        double t1 = 0.0, t2 = 0.0;
        EXPECT_NEAR(DU::evalMinDist(c.first, second, c.start1, c.start2, R1, R2, &p1, &p2, &t1, &t2), d, 1e-12)
            << c.what;
        EXPECT_NEAR(p1.Dist(A), 0.0, 1e-12) << c.what;
        EXPECT_NEAR(p2.Dist(foot), 0.0, 1e-10) << c.what;
        EXPECT_NEAR(second->getPointAt(t2).Dist(foot), 0.0, 1e-10) << c.what;
        // The same pair with the curves swapped.
        R1 = c.range2;
        R2 = c.range1;
        EXPECT_NEAR(DU::evalMinDist(second, c.first, c.start2, c.start1, R1, R2, &p1, &p2, &t1, &t2), d, 1e-12)
            << c.what << ", swapped";
        EXPECT_NEAR(p1.Dist(foot), 0.0, 1e-10) << c.what << ", swapped";
    }
    // The global form finds it too.
    QEL_2dPoint p1, p2;
    double t1 = 0.0, t2 = 0.0;
    EXPECT_NEAR(DU::evalMinDist(still, second, &p1, &p2, &t1, &t2), d, 1e-12);
    EXPECT_NEAR(p2.Dist(foot), 0.0, 1e-10);

    // An arc about (-10, -8.5) whose nearest point to the line x = 0 is A, inside the arc: both
    // parameters close in on (A, KINK) from inside their ranges. The nearest pair is the arc's
    // point towards the centre's foot on the piece after the kink, and that foot.
    const QEL_2dPoint centre(-10.0, -8.5);
    const double radius = 1.5;
    const QEL_Curve2d_ptr around = arc(centre, radius, -1.0, 1.0);
    const QEL_2dPoint centreFoot = footOnLine(centre, KINK, END);
    const double e = centre.Dist(centreFoot) - radius;
    const QEL_2dPoint onArc = centre + (centreFoot - centre) * (radius / centre.Dist(centreFoot));
    for (double start1 : {-0.9, -0.3, 0.0, 0.5, 0.9}) {
        for (double start2 : {1.5, 2.0, 2.4}) {
            QEL_Interval R1 = around->getDomain(), R2 = second->getDomain();
            EXPECT_NEAR(DU::evalMinDist(around, second, start1, start2, R1, R2, &p1, &p2, &t1, &t2), e, 1e-12)
                << start1 << " " << start2;
            EXPECT_NEAR(p1.Dist(onArc), 0.0, 1e-10) << start1 << " " << start2;
            EXPECT_NEAR(p2.Dist(centreFoot), 0.0, 1e-10) << start1 << " " << start2;
        }
    }
}

// A polyline that stands still on its first span and leaves it at a knot: a pair search started
// on that knot or within its snap zone above it, where the span below is evaluated and stands
// still, stays there unless it goes on past the zone; the nearest pair is the other curve's
// point (a curve on one point, or a segment's end) and its foot on the second span.
TEST(DistCurvePairFeet, PairsLeaveAKnotWhereTheSpanBelowStandsStill)
{
    const QEL_2dPoint S(8.0, -3.0), E(-0.5, 1.0), A(-0.5, -6.0);
    const QEL_Curve2d_ptr second = nurbs2d(1, {0.0, 0.5, 1.5}, {S, S, E});
    const QEL_Curve2d_ptr still = nurbs2d(1, {0.0, 1.0}, {A, A}, {0.5, 2.0});
    const QEL_Curve2d_ptr segment = nurbs2d(1, {0.0, 1.0}, {A, QEL_2dPoint(-4.0, -9.0)});
    const QEL_2dPoint foot = footOnLine(A, S, E);
    ASSERT_GT((foot - S) * (E - S), 0.0);
    ASSERT_GT((E - foot) * (E - S), 0.0);
    for (QEL_Curve2d_ptr const& first : {still, segment}) {
        for (double start2 : {0.5, 0.5 + 1e-6, 0.5 + 3e-6}) {
            QEL_Interval R1 = first->getDomain(), R2 = second->getDomain();
            QEL_2dPoint p1, p2;
            double t1 = 0.0, t2 = 0.0;
            EXPECT_NEAR(DU::evalMinDist(first, second, 0.0, start2, R1, R2, &p1, &p2, &t1, &t2), A.Dist(foot), 1e-12)
                << start2;
            EXPECT_NEAR(p2.Dist(foot), 0.0, 1e-10) << start2;
        }
    }
}

// A polyline whose kink at 0.5 the pair search closes in on from below while the rational
// quadratic's parameter closes in on its range end, both ending inside their snap zones: the
// quadratic's point is then held as on its end, and the polyline goes on past the kink.
TEST(DistCurvePairFeet, PairsGoOnPastAKinkWhileTheOtherIsHeldInTheSnapZoneOfAnEnd)
{
    const QEL_Curve2d_ptr polyline = nurbs2d(1, {0.0, 0.5, 2.0, 3.5}, {QEL_2dPoint(7.5, 4.5), QEL_2dPoint(1.0, 4.5),
                                                                     QEL_2dPoint(1.5, -8.0), QEL_2dPoint(7.0, 8.0)});
    const QEL_Curve2d_ptr quadratic =
        nurbs2d(2, {0.0, 0.0, 1.5, 3.0, 3.5, 3.5},
                {QEL_2dPoint(-2.5, -3.5), QEL_2dPoint(-4.5, -5.5), QEL_2dPoint(-3.0, -0.5), QEL_2dPoint(4.5, 1.0),
                 QEL_2dPoint(1.0, 1.0)},
                {2.0, 1.0, 1.0, 1.0, 2.0});
    QEL_Interval R1 = polyline->getDomain(), R2 = quadratic->getDomain();
    double t1 = 0.0, t2 = 0.0;
    const double d = DU::evalMinDist(polyline, quadratic, 0.4375, 3.0625, R1, R2, nullptr, nullptr, &t1, &t2);
    EXPECT_LT(d, polyline->getPointAt(0.5).Dist(quadratic->getPointAt(3.5)));
    expectStationaryPair(polyline, quadratic, t1, t2, R1, R2, "kink beside a held end");
}

// A polyline whose first segment runs parallel to a rational segment and whose second crosses
// it: the pair search slides along the parallel segments onto the kink a rounding short of it,
// where its steps move the parameter but no longer the point, and must go on past the kink to
// the crossing, where the distance is nil.
TEST(DistCurvePairFeet, PairsAlongParallelSegmentsGoOnPastTheKinkToACrossing)
{
    const QEL_Curve2d_ptr polyline =
        nurbs2d(1, {0.0, 1.0, 2.5, 3.0, 4.0},
                {QEL_2dPoint(-2.0, 3.0), QEL_2dPoint(-2.5, 3.5), QEL_2dPoint(5.0, -6.5), QEL_2dPoint(-3.0, 2.0),
                 QEL_2dPoint(4.5, 4.5)});
    const QEL_Curve2d_ptr rational = nurbs2d(1, {0.0, 1.5, 2.5},
                                             {QEL_2dPoint(6.5, -6.5), QEL_2dPoint(-5.5, 5.5), QEL_2dPoint(-2.0, -7.0)},
                                             {0.5, 0.5, 0.25});
    QEL_Interval R1 = polyline->getDomain(), R2 = rational->getDomain();
    QEL_2dPoint p1, p2;
    double t1 = 0.0, t2 = 0.0;
    EXPECT_NEAR(DU::evalMinDist(polyline, rational, 0.0, 1.25, R1, R2, &p1, &p2, &t1, &t2), 0.0, 1e-12);
    // The second segment of the polyline crosses the line x + y = 0 at (0.5, -0.5).
    EXPECT_NEAR(p1.Dist(QEL_2dPoint(0.5, -0.5)), 0.0, 1e-12);
}

} // namespace
