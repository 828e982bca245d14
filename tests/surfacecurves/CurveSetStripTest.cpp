/*
 * Exercises curve-set strips as editable objects: a base curve C0 with up to four further rows
 * whose differences give the cross derivatives. Helpers build strips from a bare curve, from a
 * surface border or from two cylinder strips, and the tests then trim, reverse, append, smooth or
 * reweight them. After an edit, crossAt reads the cross derivative, which stays right only if the
 * rows were changed together with C0. Other tests pin down what refused edits and an empty strip
 * return, and which curves are shared or copied.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CurveSetStripFixtures.h"
#include "SurfaceCurveFixtures.h"
#include "qel/math/Transformation3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"

namespace {
using namespace strip_test;

// The strip holds the given curve itself, not a copy, so an edit of the strip can alter the
// caller's curve.
QEL_CurveSetStrip_ptr fromCurve(QEL_Curve3d_ptr const& c)
{
    return adopt<QEL_CurveSetStrip_ptr>(new QEL_CurveSetStrip(c));
}

// The strip along the v-minimal border of S(u, v) = L(u) + v w' (degree 1 in v): C1 = C0 + w'/4.
QEL_CurveSetStrip_ptr translated(QEL_Curve3d_ptr const& base, QEL_3dVector const& w)
{
    // The control points are read directly and no weights are handed on, so the base has to be a
    // non-rational NURBS curve for the border to reproduce it.
    QEL_NurbsCurve3d_ptr c(base);
    const std::size_t n = c->getControlPointCount();
    MatrixOfQEL_3dPoint net(n, 2);
    for (std::size_t i = 0; i < n; ++i) {
        QEL_3dPoint p;
        c->getControlPoint(i, p);
        net(i, 0) = p;
        // The second net row is moved by 4w so that the v derivative is 4w and the strip's first
        // row, a quarter of that away, is C0 + w.
        net(i, 1) = p + w * 4.0;
    }
    const QEL_Surface3d_ptr s = adopt<QEL_Surface3d_ptr>(
        new QEL_NurbsSurface3d(c->getKnotVector(), QEL_KnotVector(1, QEL_Interval(0, 1)), &net, nullptr));
    return adopt<QEL_CurveSetStrip_ptr>(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, s));
}

// Between two identical cylinder strips over the curve: rows C0 + k V / 4 up to the depth.
QEL_CurveSetStrip_ptr cylinderRows(QEL_Curve3d_ptr const& c, QEL_3dVector const& V, int depth)
{
    // One strip serves as both inputs, so blending changes nothing and the cross derivative is V
    // all along. For V = (0, 0.5, 1) row 1 is C0 + (0, 0.125, 0.25). The last constructor argument
    // sets how many rows are kept.
    const QEL_Strip_ptr a = adopt<QEL_Strip_ptr>(new QEL_CylinderStrip(c, V));
    return adopt<QEL_CurveSetStrip_ptr>(new QEL_CurveSetStrip(a, a, QEL_Interval(), QEL_Interval(), nullptr, nullptr,
                                                              false, true, 0.5, 1, 1, false,
                                                              QEL_MeasureUtils::ParamDistance, 0.0, depth));
}

TEST(CurveSetStrip, FromOneLine)
{
    const QEL_Curve3d_ptr L = line(QEL_3dPoint(1, 2, 3), QEL_3dPoint(4, 0, -1), QEL_Interval(-1, 2));
    const QEL_CurveSetStrip_ptr strip = fromCurve(L);
    ASSERT_TRUE(strip->isValid());
    EXPECT_EQ(strip->getMaxCrossDerivativeDepth(), 0);
    EXPECT_EQ(strip->getCrossDerivativeDepth(), 0);
    EXPECT_EQ(strip->getCurve().DataPtr(), L.DataPtr());
    EXPECT_TRUE(strip->IsAKindOf("QEL_CurveSetStrip") && strip->IsAKindOf("QEL_Strip"));
    for (double t : {-1.0, 0.25, 2.0}) {
        // Nine doubles hold three coordinates for each of the orders 0, 1 and 2. The comparison is
        // exact because the strip must give the line's own values.
        double a[9], b[9];
        ASSERT_TRUE(strip->evaluate3d(t, a, 2, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(L->evaluate3d(t, b, 2, QEL_LIMIT_FROM_BELOW));
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(a[i], b[i]);
        // No rows: the cross partials are zero.
        QEL_Surface3dPoint p;
        ASSERT_TRUE(strip->evalSurfacePointAt(t, p, 2, QEL_LIMIT_FROM_BELOW));
        EXPECT_EQ(p.Derivative(1, 0), QEL_3dVector::Zero);
        EXPECT_EQ(p.Derivative(0, 1), L->getVelocityAt(t));
    }
    // Edits change the shared line itself; a trim replaces it as a whole.
    ASSERT_TRUE(strip->setDomain(QEL_Interval(0, 3)));
    // Reversal negates the parameter, turning [0, 3] into [-3, 0]. The line's old start, at 0,
    // stays at 0 but is now its end, as the last check confirms.
    ASSERT_TRUE(strip->revert());
    EXPECT_EQ(strip->getCurve().DataPtr(), L.DataPtr());
    EXPECT_EQ(L->getDomain(), QEL_Interval(-3, 0));
    EXPECT_LT(L->getPointAt(0.0).Dist(QEL_3dPoint(1, 2, 3)), 1e-14);
}

// A strip without a curve must answer queries with fixed values and refuse edits, without needing
// a validity check by the caller first.
TEST(CurveSetStrip, EmptyCurveGivesTheInvalidAnswers)
{
    const QEL_CurveSetStrip_ptr strip = fromCurve(QEL_Curve3d_ptr());
    EXPECT_FALSE(strip->isValid());
    EXPECT_EQ(strip->getMaxCrossDerivativeDepth(), 4);
    EXPECT_EQ(strip->getContinuityAt(0.5), 2147483646);
    EXPECT_EQ(strip->getSeamContinuity(1e-6), -1);
    EXPECT_EQ(strip->getPointAt(0.5, QEL_LIMIT_FROM_BELOW), QEL_3dPoint(0, 0, 0));
    EXPECT_FALSE(strip->getDomain().isValid());
    EXPECT_EQ(strip->getParameterSnapTolerance(), 0.0);
    // The sentinel 7 shows that a failed evaluate3d leaves the output buffer untouched, while
    // evalSurfacePointAt below resets its point to depth -1.
    double out[3] = {7, 7, 7};
    EXPECT_FALSE(strip->evaluate3d(0.5, out, 0, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(out[0], 7.0);
    QEL_Surface3dPoint p(1);
    EXPECT_FALSE(strip->evalSurfacePointAt(0.5, p, 1, QEL_LIMIT_FROM_BELOW));
    EXPECT_EQ(p.getDerivativeDepth(), -1);
    EXPECT_FALSE(strip->trim(QEL_Interval(0, 1)));
    EXPECT_FALSE(strip->setDomain(QEL_Interval(0, 1)));
    EXPECT_FALSE(strip->revert());
    EXPECT_FALSE(strip->smoothParameterization(true, nullptr, nullptr));
    EXPECT_FALSE(strip->setLimitWeights(1, 2, nullptr));
    // The appended strip is valid, so the refusal is due to the empty receiver.
    EXPECT_FALSE(strip->append(fromCurve(line(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0))), false, 1e-6));
    EXPECT_FALSE(strip->getFitKnotVector().isValid(false));
    EXPECT_TRUE(strip->getNurbsCurve(false).IsNull());
    strip->convertToNurbs();
    EXPECT_FALSE(strip->isValid());
}

// With w = (0.1, -0.2, 0.3) the cross derivative must be 4w = (0.4, -0.8, 1.2) at any t, and both
// its change along the curve and the second order across must vanish. The parameter 0.2 is an
// inner knot of the wavy curve.
TEST(CurveSetStrip, TranslatedRowGivesAConstantCrossDerivative)
{
    const QEL_3dVector w(0.1, -0.2, 0.3);
    const QEL_CurveSetStrip_ptr strip = translated(wavyCurve(), w);
    ASSERT_TRUE(strip->isValid());
    for (double t : {0.0, 0.2, 0.45, 1.0}) {
        EXPECT_LT(strip->getCurve(1)->getPointAt(t).Dist(strip->getCurve(0)->getPointAt(t) + w), 1e-14);
        QEL_Surface3dPoint p, q;
        ASSERT_TRUE(strip->evalSurfacePointAt(t, p, 4, QEL_LIMIT_FROM_BELOW));
        EXPECT_LT(distance(p.Derivative(1, 0), w * 4.0), 1e-13);
        EXPECT_LT(p.Derivative(1, 1).Length(), 1e-12);
        EXPECT_LT(p.Derivative(2, 0).Length(), 1e-12);
        // With nothing altering the strip, the base evaluation must agree exactly, not just within
        // a tolerance.
        ASSERT_TRUE(strip->evalBaseSurfacePointAt(t, q, 4, QEL_LIMIT_FROM_BELOW));
        EXPECT_TRUE(p == q);
        EXPECT_EQ(p.Position(), q.Position());
    }
}

// The cross derivative of a cylinder-row strip at t; unset when it cannot be evaluated.
QEL_3dVector crossAt(QEL_CurveSetStrip_ptr const& strip, double t, std::size_t i = 1, std::size_t j = 0)
{
    QEL_Surface3dPoint p;
    // Evaluates just deep enough for the requested partial, and from below, so at an inner knot
    // the value belongs to the span on the left.
    if (!strip->evalSurfacePointAt(t, p, i + j, QEL_LIMIT_FROM_BELOW))
        return QEL_3dVector::Unset;
    return p.Derivative(i, j);
}

// Each edit is a lambda without captures, which converts to the plain function pointer in the
// table. The table also holds the domain and the first cross derivative expected afterwards.
// Scaling by 2 doubles that derivative; trimming, reversing, extending and changing the domain
// leave it at V, since none of them touches the direction across.
TEST(CurveSetStrip, EditsKeepTheRowsInStep)
{
    const QEL_3dVector V(0.0, 0.5, 1.0);
    struct Edit {
        const char* name;
        bool (*run)(QEL_CurveSetStrip&);
        QEL_Interval domain;
        QEL_3dVector cross;
    } const edits[] = {
        {"trim", [](QEL_CurveSetStrip& s) { return s.trim(QEL_Interval(0.1, 0.8)); }, QEL_Interval(0.1, 0.8), V},
        {"setDomain", [](QEL_CurveSetStrip& s) { return s.setDomain(QEL_Interval(2, 4)); }, QEL_Interval(2, 4), V},
        {"revert", [](QEL_CurveSetStrip& s) { return s.revert(); }, QEL_Interval(-1, 0), V},
        {"extend", [](QEL_CurveSetStrip& s) { return s.extend(QEL_Interval(-0.5, 1.5)); }, QEL_Interval(-0.5, 1.5), V},
        {"transform",
         [](QEL_CurveSetStrip& s) {
             return s.transform(QEL_Transformation3d(QEL_3dPoint(0, 0, 0), 2.0));
         },
         QEL_Interval(0, 1), V * 2.0},
    };
    for (Edit const& e : edits) {
        // A fresh strip per edit keeps the expected domains independent of the table's order.
        const QEL_CurveSetStrip_ptr strip = cylinderRows(wavyCurve(), V, 4);
        ASSERT_TRUE(strip->isValid());
        ASSERT_EQ(strip->getMaxCrossDerivativeDepth(), 4);
        ASSERT_TRUE(e.run(*strip)) << e.name;
        EXPECT_TRUE(strip->getDomain().isEqual(e.domain, 1e-12)) << e.name;
        for (double b : {0.0, 0.3, 0.7, 1.0}) {
            // The samples are fractions of the new domain: for [2, 4] and b = 0.3, t is 2.6.
            const double t = e.domain.getValueAtBarycentricCoordinate(b);
            EXPECT_LT(distance(crossAt(strip, t), e.cross), 1e-9) << e.name << " " << t;
            // The second order and the mixed partial vanish only while the rows keep equal steps
            // and share C0's parameter. A row left behind by an edit would show up here.
            EXPECT_LT(crossAt(strip, t, 2, 0).Length(), 1e-8) << e.name;
            EXPECT_LT(crossAt(strip, t, 1, 1).Length(), 1e-8) << e.name;
        }
    }
}

TEST(CurveSetStrip, RefusedEditsChangeNothing)
{
    const QEL_CurveSetStrip_ptr strip = cylinderRows(wavyCurve(), QEL_3dVector(0, 0, 1), 2);
    // The snapshot needs the copy constructor; copying the smart pointer would refer to the same
    // strip and make the comparison below meaningless.
    const QEL_CurveSetStrip_ptr before = adopt<QEL_CurveSetStrip_ptr>(new QEL_CurveSetStrip(*strip));
    // On the domain [0, 1] the refused intervals reach past the end, decrease, have zero length,
    // hold an unset bound, or, for extend, lie inside the domain. A zero end weight is refused
    // too.
    EXPECT_FALSE(strip->trim(QEL_Interval(0.5, 2.0)));
    EXPECT_FALSE(strip->trim(QEL_Interval(0.5, 0.2)));
    EXPECT_FALSE(strip->setDomain(QEL_Interval(1, 1)));
    EXPECT_FALSE(strip->setDomain(QEL_Interval(0, QEL_UNSET)));
    EXPECT_FALSE(strip->extend(QEL_Interval(0.2, 0.5)));
    // Open: no seam to shift.
    EXPECT_FALSE(strip->shiftSeam(0.5, false, 1e-6, 1e-6));
    EXPECT_FALSE(strip->setLimitWeights(0.0, 1.0, nullptr));
    // Depth 2 means rows 0 to 2 exist. They are compared with zero tolerance, and row 3 is null.
    for (std::size_t k = 0; k <= 2; ++k) {
        QEL_NurbsCurve3d_ptr a(strip->getCurve(k)), b(before->getCurve(k));
        ASSERT_TRUE(a.IsValid() && b.IsValid());
        EXPECT_TRUE(a->isEqual(*b, 0.0)) << k;
    }
    EXPECT_TRUE(strip->getCurve(3).IsNull());
}

TEST(CurveSetStrip, CopiesAreDeep)
{
    const QEL_CurveSetStrip_ptr strip = cylinderRows(wavyCurve(), QEL_3dVector(0, 0, 1), 1);
    const QEL_CurveSetStrip_ptr copy(strip->clone());
    ASSERT_TRUE(copy.IsValid());
    EXPECT_NE(copy->getCurve(0).DataPtr(), strip->getCurve(0).DataPtr());
    EXPECT_NE(copy->getCurve(1).DataPtr(), strip->getCurve(1).DataPtr());
    ASSERT_TRUE(copy->trim(QEL_Interval(0.2, 0.4)));
    EXPECT_EQ(strip->getDomain(), QEL_Interval(0, 1));
    // The braces matter: with parentheses, QEL_Curve3d_ptr() would make this line declare a
    // function. The object starts without a curve, so assignment must bring over both C0 and the
    // rows.
    QEL_CurveSetStrip assigned(QEL_Curve3d_ptr{});
    assigned = *strip;
    EXPECT_TRUE(assigned.isValid());
    EXPECT_EQ(assigned.getMaxCrossDerivativeDepth(), 1);
    EXPECT_NE(assigned.getCurve(1).DataPtr(), strip->getCurve(1).DataPtr());
}

TEST(CurveSetStrip, AppendKeepsTheCommonRows)
{
    const QEL_3dVector V(0, 0, 1);
    // Two pieces of one cubic, the second with rows 1 and 2, the first with row 1 only.
    const QEL_Curve3d_ptr whole = wavyCurve();
    // Clones are trimmed so that whole stays intact as the reference for the joined strip.
    QEL_Curve3d_ptr a(whole->clone()), b(whole->clone());
    ASSERT_TRUE(a->trim(QEL_Interval(0, 0.5)) && b->trim(QEL_Interval(0.5, 1)));
    // Moves the second piece to an unrelated start but keeps its length of 0.5, so after joining
    // the parameter still runs at the original rate.
    ASSERT_TRUE(b->setDomain(QEL_Interval(7, 7.5)));
    const QEL_CurveSetStrip_ptr first = cylinderRows(a, V, 1), second = cylinderRows(b, V, 2);
    ASSERT_EQ(first->getMaxCrossDerivativeDepth(), 1);
    ASSERT_EQ(second->getMaxCrossDerivativeDepth(), 2);
    // Appending also edits the argument: second ends up on [0.5, 1], directly after the first
    // piece. The result keeps the smaller depth, 1, and drops row 2.
    ASSERT_TRUE(first->append(second, false, 1e-9));
    EXPECT_EQ(first->getMaxCrossDerivativeDepth(), 1);
    EXPECT_TRUE(first->getCurve(1).IsValid());
    EXPECT_TRUE(first->getCurve(2).IsNull());
    EXPECT_TRUE(first->getDomain().isEqual(QEL_Interval(0, 1), 1e-12));
    EXPECT_TRUE(second->getDomain().isEqual(QEL_Interval(0.5, 1), 1e-12));
    for (double t : {0.1, 0.5, 0.8})
        EXPECT_LT(first->getPointAt(t).Dist(whole->getPointAt(t)), 1e-9);
    EXPECT_LT(distance(crossAt(first, 0.8), V), 1e-9);
    // A closed strip cannot be joined: nothing changes on either side.
    const QEL_CurveSetStrip_ptr ring = adopt<QEL_CurveSetStrip_ptr>(
        new QEL_CurveSetStrip(QEL_SIDE_V_MIN, QEL_Surface3d_ptr(surface_curve_test::cylinder())));
    // The domain is moved off [0, 1] so that a refused append which had already shifted the ring
    // would be noticed.
    ASSERT_TRUE(ring->setDomain(QEL_Interval(3, 4)));
    EXPECT_FALSE(first->append(ring, false, 1e-9));
    EXPECT_TRUE(first->getDomain().isEqual(QEL_Interval(0, 1), 1e-12));
    EXPECT_EQ(ring->getDomain(), QEL_Interval(3, 4));
    EXPECT_EQ(ring->getMaxCrossDerivativeDepth(), 4);
    // Appending a strip to itself, or a null strip, is refused as well.
    EXPECT_FALSE(first->append(first, false, 1e-9));
    EXPECT_FALSE(first->append(QEL_CurveSetStrip_ptr(), true, 1e-9));
}

TEST(CurveSetStrip, SmoothingMovesTheRowsWithTheCurve)
{
    // Along two cubic pieces meeting with a kink at 0.3, the first much slower than the second;
    // the second row is the first moved by offsets that differ point by point, so it has speeds of
    // its own and only C0's mapping keeps it on C0's parameter.
    const QEL_KnotVector k(3, values({0, 0.3, 1}), counts({3, 3, 3}));
    const QEL_3dPoint P[7] = {QEL_3dPoint(0, 0, 0),  QEL_3dPoint(0.1, 0.1, 0), QEL_3dPoint(0.2, 0.1, 0),
                              QEL_3dPoint(0.3, 0, 0), QEL_3dPoint(2, 1, 0),     QEL_3dPoint(4, -1, 0),
                              QEL_3dPoint(6, 0, 1)};
    MatrixOfQEL_3dPoint net(7, 2);
    for (std::size_t i = 0; i < 7; ++i) {
        net(i, 0) = P[i];
        net(i, 1) = P[i] + QEL_3dVector(0.3 * static_cast<double>(i * i), 0.1, 1.0);
    }
    const QEL_Surface3d_ptr s =
        adopt<QEL_Surface3d_ptr>(new QEL_NurbsSurface3d(k, QEL_KnotVector(1, QEL_Interval(0, 1)), &net, nullptr));
    const QEL_CurveSetStrip_ptr strip = adopt<QEL_CurveSetStrip_ptr>(new QEL_CurveSetStrip(QEL_SIDE_V_MIN, s));
    const QEL_CurveSetStrip_ptr original(strip->clone());
    ASSERT_TRUE(strip->isValid());
    QEL_ListOfDouble before, after;
    ASSERT_TRUE(strip->smoothParameterization(false, &before, &after));
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 3u);
    // If the inner break hardly moved, the map would be close to the identity and the checks below
    // would pass without proving anything.
    ASSERT_GT(std::fabs(after[1] - before[1]), 0.01);
    for (double t : {0.05, 0.2, 0.3, 0.6, 0.95}) {
        // The piecewise-linear map between the break lists.
        const std::size_t piece = t <= before[1] ? 0 : 1;
        const double b = (t - before[piece]) / (before[piece + 1] - before[piece]);
        const double mapped = after[piece] + b * (after[piece + 1] - after[piece]);
        EXPECT_LT(strip->getPointAt(mapped).Dist(original->getPointAt(t)), 1e-12) << t;
        // Compares the rows as well as C0: had row 1 been smoothed by its own speeds, its point at
        // mapped would no longer face the original point at t.
        EXPECT_LT(distance(crossAt(strip, mapped), crossAt(original, t)), 1e-12) << t;
        EXPECT_LT(distance(crossAt(strip, mapped, 2, 0), crossAt(original, t, 2, 0)), 1e-12) << t;
    }
}

// New end weights may slide the point for a given t along the circle, so its radius is checked and
// not its place. The cross derivative stays (0, 0, 1) only if row 1 slides by the same amount;
// otherwise it would gain a horizontal part.
TEST(CurveSetStrip, LimitWeightsKeepTheCommonParameterisation)
{
    // Along the v-minimal side of the rational cylinder: C0 the unit circle, the rows above it.
    const QEL_CurveSetStrip_ptr strip = adopt<QEL_CurveSetStrip_ptr>(
        new QEL_CurveSetStrip(QEL_SIDE_V_MIN, QEL_Surface3d_ptr(surface_curve_test::cylinder())));
    ASSERT_TRUE(strip->isNurbsLike());
    double ratio = 0.0;
    ASSERT_TRUE(strip->setLimitWeights(2.0, 3.0, &ratio));
    QEL_NurbsCurve3d_ptr c0(strip->getCurve(0));
    EXPECT_EQ(c0->getControlWeight(0), 2.0);
    EXPECT_NEAR(c0->getControlWeight(c0->getControlPointCount() - 1), 3.0, 1e-12);
    for (double t : {0.0, 0.1, 0.37, 0.8, 1.0}) {
        const QEL_3dPoint p = strip->getPointAt(t);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-12);
        EXPECT_LT(distance(crossAt(strip, t), QEL_3dVector(0, 0, 1)), 1e-12) << t;
    }
}

TEST(CurveSetStrip, SeamShiftNeedsEveryRow)
{
    // A closed strip from one closed curve has no rows: the shift is refused.
    const QEL_CurveSetStrip_ptr strip = adopt<QEL_CurveSetStrip_ptr>(
        new QEL_CurveSetStrip(QEL_SIDE_V_MIN, QEL_Surface3d_ptr(surface_curve_test::cylinder())));
    ASSERT_TRUE(strip->isClosed(1e-9));
    // The bare strip takes over the ring's C0 but not its rows, so it is closed and yet has depth
    // 0. The refusal must leave its domain alone.
    const QEL_CurveSetStrip_ptr bare = fromCurve(strip->getCurve(0));
    EXPECT_FALSE(bare->shiftSeam(0.5, false, 1e-6, 1e-6));
    EXPECT_EQ(bare->getDomain(), QEL_Interval(0, 1));
}

} // namespace
