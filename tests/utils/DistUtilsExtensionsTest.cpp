/*
 * Checks that closestPointOnExtension finds feet of points and lines on curves and surfaces
 * continued past their domains, comparing them with values worked out by hand on straight segments
 * and a plane. For space curves, allForms pushes one target through the global, sampled and local
 * overloads, so a single loop can hold them to the same answer. The tests also check that the
 * caller's geometry comes back with its domain and outside evaluation setting unchanged. Bad
 * targets and null geometry must yield the unset values.
 */
#include "DistFixtures.h"
#include "support/TestCurves.h"

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/Line.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DU = QEL_DistUtils;

// The straight test curve (t, 0, 0), which evaluates anywhere but reports no outside evaluation,
// so that the extension forms search a clone; extend sets the domain and counts the calls.
class ExtendableLine : public QEL_TestCurve3d {
public:
    // The implicit copy constructor copies this pointer, so a clone counts into the same integer
    // as the curve it came from. That is how a test sees calls made on a clone it never holds.
    int* extends = nullptr;
    // Copied by value into each clone, so it has to be set before the search takes its clone.
    bool refuse = false;
    ExtendableLine() { setPolynomial({{0, 0, 0}, {1, 0, 0}}); }
    bool extend(QEL_Interval const& range) override
    {
        if (extends)
            ++*extends;
        if (refuse)
            return false;
        // Widening the domain is enough, because the polynomial already gives (t, 0, 0) for any t.
        domain = range;
        return true;
    }
    QEL_Geometry_ptr clone() const override
    {
        QEL_Geometry_ptr copy;
        copy.Create(new ExtendableLine(*this));
        return copy;
    }
};

// With end points 0 and 1 on the x axis and domain [0, 1], the parameter equals x, so an expected
// t can be read straight off the target: (2, 1, 0) gives t = 2.
QEL_Curve3d_ptr unitSegment()
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_Interval(0, 1)));
    return c;
}

struct Foot3 {
    QEL_3dPoint foot;
    double t = 0.0, dist = 0.0;
};

// The three forms of a point (or line) target on a space curve: global, sampled on the given
// samples, local from start with an unset range (range receives what was searched).
template <class Target>
std::vector<Foot3> allForms(Target const& target, QEL_Curve3d_ptr const& c, QEL_ListOfDouble const& parameters,
                            double start, QEL_Interval* range = nullptr)
{
    ListOfQEL_3dPoint points;
    // The sampled form takes parameters and points as a pair, so both must come from the same
    // curve in the same order.
    QEL_ConstructionUtils::evalPolygon(c, parameters, points);
    std::vector<Foot3> out(3);
    DU::closestPointOnExtension(target, c, out[0].foot, &out[0].t, &out[0].dist);
    DU::closestPointOnExtension(target, c, parameters, points, out[1].foot, &out[1].t, &out[1].dist);
    QEL_Interval r;
    DU::closestPointOnExtension(target, c, start, r, out[2].foot, &out[2].t, &out[2].dist);
    if (range)
        *range = r;
    return out;
}

QEL_ListOfDouble tenths()
{
    QEL_ListOfDouble p;
    // Multiplying instead of adding up 0.1 keeps rounding from accumulating, and the last sample
    // lands on the domain end 1.
    for (int i = 0; i <= 10; ++i)
        p.Append(0.1 * i);
    return p;
}

} // namespace

TEST(DistExtension, SegmentBeyondItsEndInEveryForm)
{
    // Segment [0, 1] on the x axis and the point (2, 1, 0): t = 2 and dist 1 on the extension.
    const QEL_Curve3d_ptr s = unitSegment();
    // Both settings must give the same feet, and the setting itself must survive the calls. The
    // last pass leaves it on for the call after the loop.
    for (bool outside : {false, true}) {
        s->enableOutsideEvaluation(outside);
        QEL_Interval range;
        const std::vector<Foot3> feet = allForms(QEL_3dPoint(2, 1, 0), s, tenths(), 2.0, &range);
        for (Foot3 const& f : feet) {
            EXPECT_NEAR(f.t, 2.0, 1e-9);
            EXPECT_NEAR(f.dist, 1.0, 1e-9);
            EXPECT_LT(f.foot.Dist(QEL_3dPoint(2, 0, 0)), 1e-9);
        }
        // The extension range reaches a fifth beyond the start's distance from the end.
        EXPECT_EQ(range[0], 1.0);
        EXPECT_NEAR(range[1], 2.2, 1e-15);
        EXPECT_EQ(s->isOutsideEvaluable(), outside);
        EXPECT_TRUE(s->getDomain() == QEL_Interval(0, 1));
    }
    // Before the start, the range is [e - 1.2 (e - start), e].
    QEL_Interval range;
    QEL_3dPoint foot;
    double t = 0.0;
    // Here e = 0 and start = -1, so the lower bound is 0 - 1.2 * (0 + 1) = -1.2.
    DU::closestPointOnExtension(QEL_3dPoint(-1, 3, 0), s, -1.0, range, foot, &t, nullptr);
    EXPECT_NEAR(range[0], -1.2, 1e-15);
    EXPECT_EQ(range[1], 0.0);
    EXPECT_NEAR(t, -1.0, 1e-9);
}

TEST(DistExtension, LineAndPlanarForms)
{
    // A vertical line through (3, 0, 5) meets the segment's extension at t = 3.
    const QEL_Line3d line(QEL_3dPoint(3, 0, 5), QEL_3dVector(0, 0, 1));
    for (Foot3 const& f : allForms(line, unitSegment(), tenths(), 3.0)) {
        EXPECT_NEAR(f.t, 3.0, 1e-9);
        EXPECT_NEAR(f.dist, 0.0, 1e-9);
    }
    QEL_Curve2d_ptr s2;
    s2.Create(new QEL_NurbsCurve2d(QEL_2dPoint(0, 0), QEL_2dPoint(1, 0), QEL_Interval(0, 1)));
    QEL_2dPoint foot;
    double t = 0.0, d = 0.0;
    DU::closestPointOnExtension(QEL_2dPoint(2, 1), s2, foot, &t, &d);
    EXPECT_NEAR(t, 2.0, 1e-9);
    EXPECT_NEAR(d, 1.0, 1e-9);
    EXPECT_FALSE(s2->isOutsideEvaluable());
}

TEST(DistExtension, InsideFootIsTheOrdinaryOne)
{
    const QEL_Curve3d_ptr circle(dist_test::unitCircle3d());
    const QEL_3dPoint p(2, 0.3, 0.5);
    QEL_3dPoint a, b;
    double ta = 0.0, tb = 0.0, da = 0.0, db = 0.0;
    DU::closestPoint(p, circle, a, &ta, &da, nullptr);
    DU::closestPointOnExtension(p, circle, b, &tb, &db);
    // Exact equality is intended: a foot inside the domain must match closestPoint to the last
    // bit, not just within a tolerance.
    EXPECT_EQ(a, b);
    EXPECT_EQ(ta, tb);
    EXPECT_EQ(da, db);
}

TEST(DistExtension, KindsWithoutOutsideEvaluationUseAnExtendedClone)
{
    int extends = 0;
    // The raw pointer is kept beside the smart one so that refuse can be switched on later in the
    // test.
    ExtendableLine* raw = new ExtendableLine();
    raw->extends = &extends;
    const QEL_Curve3d_ptr c = qel_test::adopt<QEL_Curve3d_ptr>(raw);
    ListOfQEL_3dPoint points;
    const QEL_ListOfDouble parameters = tenths();
    for (size_t i = 0; i < parameters.size(); ++i)
        points.Append(QEL_3dPoint(parameters[i], 0, 0));
    QEL_3dPoint foot;
    double t = 0.0, d = 0.0;
    DU::closestPointOnExtension(QEL_3dPoint(2, 1, 0), c, parameters, points, foot, &t, &d);
    EXPECT_NEAR(t, 2.0, 1e-9);
    EXPECT_NEAR(d, 1.0, 1e-9);
    // The clone was extended, the caller's curve keeps its domain and setting.
    EXPECT_EQ(extends, 1);
    EXPECT_TRUE(c->getDomain() == QEL_Interval(0, 1));
    EXPECT_FALSE(c->isOutsideEvaluable());
    // A clone that cannot be extended leaves the ordinary foot at the end.
    raw->refuse = true;
    DU::closestPointOnExtension(QEL_3dPoint(2, 1, 0), c, parameters, points, foot, &t, &d);
    // The foot stays at (1, 0, 0), which is sqrt(1 + 1) away from (2, 1, 0).
    EXPECT_EQ(t, 1.0);
    EXPECT_NEAR(d, std::sqrt(2.0), 1e-12);
    QEL_Interval range;
    // The local form must fall back to the end as well, although its start value 2 lies outside
    // the domain.
    DU::closestPointOnExtension(QEL_3dPoint(2, 1, 0), c, 2.0, range, foot, &t, &d);
    EXPECT_EQ(t, 1.0);
    EXPECT_TRUE(c->getDomain() == QEL_Interval(0, 1));
}

TEST(DistExtension, SurfaceBeyondOneBorder)
{
    // The plane x = 2u, y = v over [0, 1]^2 and a point beyond the u border only.
    const QEL_Surface3d_ptr s(dist_test::plane());
    // Solving 2u = 3 gives u = 1.5, while v = 0.5 stays inside; the foot is (3, 0.5, 0) at
    // distance 1.
    const QEL_3dPoint p(3, 0.5, 1);
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(s, u, v, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
    QEL_3dPoint f[3];
    QEL_2dPoint uv[3];
    double d[3];
    DU::closestPointOnExtension(p, s, f[0], &uv[0], &d[0]);
    DU::closestPointOnExtension(p, s, u, v, net, f[1], &uv[1], &d[1]);
    QEL_Interval U, V;
    DU::closestPointOnExtension(p, s, QEL_2dPoint(1.5, 0.5), U, V, f[2], &uv[2], &d[2]);
    for (int k = 0; k < 3; ++k) {
        EXPECT_LT(uv[k].Dist(QEL_2dPoint(1.5, 0.5)), 1e-9) << k;
        EXPECT_NEAR(d[k], 1.0, 1e-9) << k;
        EXPECT_LT(f[k].Dist(QEL_3dPoint(3, 0.5, 0)), 1e-9) << k;
    }
    // The u range follows the curve rule, 1 + 1.2 * (1.5 - 1) = 1.6. The start's v lies within the
    // domain, so V is the full [0, 1].
    EXPECT_EQ(U[0], 1.0);
    EXPECT_NEAR(U[1], 1.6, 1e-15);
    EXPECT_TRUE(V == QEL_Interval(0, 1));
    EXPECT_FALSE(s->isOutsideEvaluable(QEL_PARAM_U));
    EXPECT_FALSE(s->isOutsideEvaluable(QEL_PARAM_V));
    // With the two directions set differently, restoring one value to both would show up here.
    s->enableOutsideEvaluation(QEL_PARAM_V, true);
    DU::closestPointOnExtension(p, s, f[0], &uv[0], &d[0]);
    EXPECT_FALSE(s->isOutsideEvaluable(QEL_PARAM_U));
    EXPECT_TRUE(s->isOutsideEvaluable(QEL_PARAM_V));
}

TEST(DistExtension, BadInputGivesTheFailureValues)
{
    const double nan = std::nan("");
    QEL_Line3d flat(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1));
    flat.setDirection(QEL_3dVector(0, 0, 0));
    const QEL_Curve3d_ptr s = unitSegment();
    // Foot3 starts t and dist at 0, so finding them unset proves that the failing call wrote them.
    auto failed = [](Foot3 const& f) { return f.foot == QEL_3dPoint::Unset && f.t == QEL_UNSET && f.dist == QEL_UNSET; };
    for (Foot3 const& f : allForms(QEL_3dPoint(nan, 0, 0), s, tenths(), 2.0))
        EXPECT_TRUE(failed(f));
    for (Foot3 const& f : allForms(flat, s, tenths(), 2.0))
        EXPECT_TRUE(failed(f));
    // A recognisable range goes in, so the check below can tell that a null curve leaves it
    // untouched.
    QEL_Interval range(0.2, 0.3);
    Foot3 f;
    DU::closestPointOnExtension(QEL_3dPoint(2, 1, 0), QEL_Curve3d_ptr(), 2.0, range, f.foot, &f.t, &f.dist);
    EXPECT_TRUE(failed(f));
    EXPECT_TRUE(range == QEL_Interval(0.2, 0.3));
    QEL_2dPoint uv;
    double d = 0.0;
    QEL_Interval U(0, 1), V(0, 1);
    DU::closestPointOnExtension(QEL_3dPoint(0, 0, 1), QEL_Surface3d_ptr(), QEL_2dPoint(2, 2), U, V, f.foot, &uv, &d);
    EXPECT_EQ(f.foot, QEL_3dPoint::Unset);
    EXPECT_EQ(uv, QEL_2dPoint::Unset);
    EXPECT_EQ(d, QEL_UNSET);
    EXPECT_TRUE(U == QEL_Interval(0, 1));
}
