/*
 * Exercises edits of a NURBS surface that work along one parameter direction: knot insertion,
 * degree changes, Bezier conversion, trimming, extending, splitting, row removal and seam changes.
 * The shape tests copy an original surface, edit the copy and hand both to a grid comparison, so a
 * changed net or knot vector passes as long as the evaluated points stay put. Argument tests run
 * refused calls on one shared copy and check at the end that it still equals the original exactly.
 * The periodic test first builds a net that wraps around, because the seam edits need a closed
 * direction.
 */
#include "NurbsSurfaceTestHelpers.h"

#include "qel/fitting/ApproxUtils.h"
#include "qel/math/Unset.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace surface_test;

namespace {

// The surfaces agree on a grid over the domain of `of` (by default a's).
void expectSameShape(QEL_NurbsSurfaceBase const& a, QEL_NurbsSurfaceBase const& b, double tol = 1e-11,
                     QEL_NurbsSurfaceBase const* of = nullptr)
{
    // The grid must lie where both surfaces can be evaluated. After a trim or split the edited
    // surface has the smaller domain, so the caller passes it as `of`; otherwise a's domain would
    // reach past it.
    QEL_NurbsSurfaceBase const& range = of ? *of : a;
    const QEL_Interval du = range.getDomain(QEL_PARAM_U);
    const QEL_Interval dv = range.getDomain(QEL_PARAM_V);
    const size_t n = a.getDimension();
    std::vector<double> pa(n), pb(n);
    // Nine by seven samples with both ends included, since i / 8.0 runs from 0 to 1, so the domain
    // boundaries are compared too.
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 6; ++j) {
            const double u = du.getValueAtBarycentricCoordinate(i / 8.0);
            const double v = dv.getValueAtBarycentricCoordinate(j / 6.0);
            // A failed ASSERT here leaves only this helper; the calling test goes on with its next
            // statement.
            ASSERT_TRUE(a.evaluate(u, v, pa.data(), 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)) << u << "," << v;
            ASSERT_TRUE(b.evaluate(u, v, pb.data(), 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)) << u << "," << v;
            for (size_t c = 0; c < n; ++c)
                EXPECT_NEAR(pa[c], pb[c], tol) << u << "," << v;
        }
}

QEL_NurbsSurfaceBase saddle()
{
    // The fields are dimension, the two degrees, the two knot lists, points and weights. The
    // points run fastest in v: (0,0,0), (0,1,0), (1,0,0), (1,1,1), which gives S(u, v) = (u, v,
    // uv).
    SurfaceData s{3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1}, {}};
    return makeSurface(s);
}

} // namespace

TEST(NurbsSurfaceDirectionEdit, ExactEditsKeepTheShapeOfRationalAndPolynomialSurfaces)
{
    // Each edit returns whether it succeeded, and some fold their own check of the result into
    // that value, so one loop can run them all.
    struct Edit {
        const char* name;
        std::function<bool(QEL_NurbsSurfaceBase&, QEL_ParamDirection)> run;
    };
    const Edit edits[] = {
        {"insert knot",
         [](QEL_NurbsSurfaceBase& s, QEL_ParamDirection d) {
             double t = s.getDomain(d).getValueAtBarycentricCoordinate(0.37);
             // The surfaces below have degree 3 in u and 2 in v, so a double knot is full
             // multiplicity in v but not in u.
             return s.insertKnot(d, t, 2, 1e-9, false) && s.getKnotVector(d).getKnotValueMultiplicity(t) == 2;
         }},
        {"insert knots",
         [](QEL_NurbsSurfaceBase& s, QEL_ParamDirection d) {
             QEL_ListOfDouble values;
             values.Append(s.getDomain(d).getValueAtBarycentricCoordinate(0.2));
             values.Append(s.getDomain(d).getValueAtBarycentricCoordinate(0.9));
             return s.insertKnots(d, values, 1e-9, false);
         }},
        {"raise multiplicity", [](QEL_NurbsSurfaceBase& s,
                                  QEL_ParamDirection d) { return s.raiseKnotMultiplicity(d, s.getDegree(d), 1); }},
        {"increment degree", [](QEL_NurbsSurfaceBase& s, QEL_ParamDirection d) { return s.incrementDegree(d); }},
        {"raise degree",
         [](QEL_NurbsSurfaceBase& s, QEL_ParamDirection d) {
             // Degree 5 lies above both starting degrees, so this raises u by two and v by three
             // steps in one call.
             return s.raiseDegree(d, 5) && s.getDegree(d) == 5;
         }},
        {"Bezier span", [](QEL_NurbsSurfaceBase& s, QEL_ParamDirection d) { return s.convertToBezierSpan(d, 1); }},
        {"Bezier patch", [](QEL_NurbsSurfaceBase& s, QEL_ParamDirection) { return s.convertToBezierPatch(0, 1); }},
        {"piecewise Bezier",
         [](QEL_NurbsSurfaceBase& s, QEL_ParamDirection) {
             // The direction is ignored because the conversion covers both; the loop over
             // directions simply runs the same case twice.
             return s.convertToPiecewiseBezierSurface() && s.isPiecewiseBezierSurface();
         }},
        {"clamped", [](QEL_NurbsSurfaceBase& s, QEL_ParamDirection d) { return s.convertToClamped(d, QEL_CURVE_BOTH_ENDS); }},
        {"clamped both",
         [](QEL_NurbsSurfaceBase& s, QEL_ParamDirection) {
             // Clamping accepts both directions in one call, unlike knot insertion or trimming,
             // which refuse QEL_PARAM_BOTH.
             return s.convertToClamped(QEL_PARAM_BOTH, QEL_CURVE_BOTH_ENDS);
         }},
        {"artificial discontinuities",
         [](QEL_NurbsSurfaceBase& s, QEL_ParamDirection d) {
             const size_t n = s.getControlPointCount(d);
             double t = s.getDomain(d).getValueAtBarycentricCoordinate(0.61);
             // Knot insertion leaves the shape smooth at t, so the added knots are removable.
             // Getting back to n points proves that they were really taken out, which a shape
             // comparison alone would not show.
             return s.insertKnot(d, t, 2, 1e-9, false) && s.removeArtificialDiscontinuities(d) &&
                    s.getControlPointCount(d) == n;
         }},
    };
    for (bool rational : {false, true}) {
        const QEL_NurbsSurfaceBase original = makeSurface(randomSurface(201, 3, 3, 2, 6, 5, rational));
        for (Edit const& edit : edits)
            for (QEL_ParamDirection dir : {QEL_PARAM_U, QEL_PARAM_V}) {
                // A fresh copy for each run keeps one edit's knots and degrees from leaking into
                // the next.
                QEL_NurbsSurfaceBase s(original);
                ASSERT_TRUE(edit.run(s, dir)) << edit.name << " dir " << dir << " rational " << rational;
                EXPECT_TRUE(s.isValid()) << edit.name;
                // An edit must neither drop the weights of a rational surface nor turn a
                // polynomial one rational.
                EXPECT_EQ(s.isRational(), rational);
                expectSameShape(original, s);
            }
    }
}

TEST(NurbsSurfaceDirectionEdit, TheSaddleKeepsItsValuesAfterKnotInsertionAndDegreeRaise)
{
    const QEL_NurbsSurfaceBase original = saddle();
    QEL_NurbsSurfaceBase s(original);
    double t = 0.3;
    // In degree 1 two points become three with one inserted knot; the new point lies on the
    // straight line between its neighbours.
    ASSERT_TRUE(s.insertKnot(QEL_PARAM_U, t, 1, 1e-9, false));
    EXPECT_EQ(s.getControlPointCount(QEL_PARAM_U), 3u);
    ASSERT_TRUE(s.raiseDegree(QEL_PARAM_V, 3));
    EXPECT_EQ(s.getDegree(QEL_PARAM_V), 3u);
    EXPECT_EQ(s.getDegree(QEL_PARAM_U), 1u);
    std::vector<double> out(tupleCount(2) * 3);
    ASSERT_TRUE(s.evaluate(0.5, 0.25, out.data(), 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    // Rows are ordered S, Su, Sv, Suu, Suv, Svv. For (u, v, uv) at (0.5, 0.25) this gives S =
    // (0.5, 0.25, 0.125), Su = (1, 0, v) and Sv = (0, 1, u); only the mixed second partial is not
    // zero.
    const double expected[6][3] = {{0.5, 0.25, 0.125}, {1, 0, 0.25}, {0, 1, 0.5}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    for (size_t k = 0; k < 6; ++k)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(out[k * 3 + c], expected[k][c], 1e-14) << k;
}

TEST(NurbsSurfaceDirectionEdit, TrimExtendAndSplit)
{
    const QEL_NurbsSurfaceBase original = makeSurface(randomSurface(202, 3, 3, 3, 6, 6, true));
    const QEL_Interval du = original.getDomain(QEL_PARAM_U);
    QEL_NurbsSurfaceBase s(original);
    // Refused in turn: a range that leaves the domain, an empty range, and a call without a single
    // direction.
    EXPECT_FALSE(s.trim(QEL_PARAM_U, QEL_Interval(-0.1, 0.5)));
    EXPECT_FALSE(s.trim(QEL_PARAM_U, QEL_Interval(0.5, 0.5)));
    EXPECT_FALSE(s.trim(QEL_PARAM_BOTH, QEL_Interval(0.1, 0.5)));
    EXPECT_TRUE(s.trim(QEL_PARAM_U, du));
    // Trimming to the whole domain succeeds without change, and the zero tolerance also shows that
    // the three refused trims left nothing behind.
    EXPECT_TRUE(s.isEqual(original, 0.0));
    ASSERT_TRUE(s.trim(QEL_PARAM_U, QEL_Interval(0.2, 0.7)));
    EXPECT_EQ(s.getDomain(QEL_PARAM_U), QEL_Interval(0.2, 0.7));
    expectSameShape(original, s, 1e-11, &s);

    QEL_NurbsSurfaceBase e(original);
    // Extending must cover the current domain; [0, 1] would cut off part of v, so it is refused
    // rather than treated as a trim.
    EXPECT_FALSE(e.extend(QEL_PARAM_V, QEL_Interval(0.0, 1.0)));
    EXPECT_TRUE(e.extend(QEL_PARAM_V, original.getDomain(QEL_PARAM_V)));
    ASSERT_TRUE(e.extend(QEL_PARAM_V, QEL_Interval(-1.5, 2.0)));
    EXPECT_EQ(e.getDomain(QEL_PARAM_V), QEL_Interval(-1.5, 2.0));
    expectSameShape(original, e, 1e-9);

    QEL_NurbsSurfaceBase lower(3), upper(3);
    // A split at the domain end would leave an empty upper half.
    EXPECT_FALSE(original.split(QEL_PARAM_U, du[1], lower, upper, 1e-9));
    EXPECT_FALSE(original.split(QEL_PARAM_BOTH, 0.5, lower, upper, 1e-9));
    // The target surfaces must have the dimension of the source, here 3.
    QEL_NurbsSurfaceBase planar(2);
    EXPECT_FALSE(original.split(QEL_PARAM_U, 0.5, planar, upper, 1e-9));
    ASSERT_TRUE(original.split(QEL_PARAM_U, 0.45, lower, upper, 1e-9));
    EXPECT_EQ(lower.getDomain(QEL_PARAM_U), QEL_Interval(du[0], 0.45));
    EXPECT_EQ(upper.getDomain(QEL_PARAM_U), QEL_Interval(0.45, du[1]));
    // Splitting in u must leave the v knots of both halves exactly as they were.
    EXPECT_TRUE(lower.getKnotVector(QEL_PARAM_V) == original.getKnotVector(QEL_PARAM_V));
    EXPECT_TRUE(upper.getKnotVector(QEL_PARAM_V) == original.getKnotVector(QEL_PARAM_V));
    EXPECT_TRUE(lower.isRational());
    expectSameShape(original, lower, 1e-11, &lower);
    expectSameShape(original, upper, 1e-11, &upper);
}

TEST(NurbsSurfaceDirectionEdit, ChecksBeforeTheCurveOperation)
{
    const QEL_NurbsSurfaceBase original = makeSurface(randomSurface(203, 3, 3, 2, 5, 4, false));
    QEL_NurbsSurfaceBase s(original);
    double t = 0.5;
    // Multiplicity 4 exceeds the degree 3 in u.
    EXPECT_FALSE(s.insertKnot(QEL_PARAM_U, t, 4, 1e-9, false));
    EXPECT_FALSE(s.raiseDegree(QEL_PARAM_V, 33));
    // Asking for the degree a direction already has succeeds and changes nothing, here and in the
    // reduction to 3 below.
    EXPECT_TRUE(s.raiseDegree(QEL_PARAM_V, 2));
    EXPECT_TRUE(s.reduceDegree(QEL_PARAM_U, 3, false, QEL_ApproxUtils::Weight()));
    EXPECT_FALSE(s.reduceDegree(QEL_PARAM_U, 0, false, QEL_ApproxUtils::Weight()));
    EXPECT_FALSE(s.reduceDegree(QEL_PARAM_U, 4, false, QEL_ApproxUtils::Weight()));
    EXPECT_FALSE(s.raiseKnotMultiplicity(QEL_PARAM_U, 0, 3));
    EXPECT_FALSE(s.convertToBezierSpan(QEL_PARAM_U, 99));
    // There are five rows in u, so index 5 is the first one past the end; a refused removal
    // reports zero rows.
    EXPECT_EQ(s.removeControlPointRow(QEL_PARAM_U, 5), 0u);
    EXPECT_EQ(s.removeControlPointRow(QEL_PARAM_BOTH, 0), 0u);
    // An open direction has no seam to lower; a shift of 0 is always fine, another needs a seam.
    EXPECT_FALSE(s.reduceSeamContinuity(QEL_PARAM_U, 1));
    EXPECT_TRUE(s.shiftSeam(QEL_PARAM_U, 0, 1e-9));
    EXPECT_FALSE(s.shiftSeam(QEL_PARAM_U, 2, 1e-9));
    EXPECT_FALSE(s.shiftSeam(QEL_PARAM_U, 0.5, false, 0.01, 1e-9));
    // The cast value 7 matches no direction, so the checks must reject unknown values as well as
    // QEL_PARAM_BOTH.
    for (QEL_ParamDirection bad : {QEL_PARAM_BOTH, static_cast<QEL_ParamDirection>(7)}) {
        EXPECT_FALSE(s.insertKnot(bad, t, 1, 1e-9, false));
        EXPECT_FALSE(s.incrementDegree(bad));
        EXPECT_FALSE(s.raiseDegree(bad, 4));
        EXPECT_FALSE(s.convertToBezierSpan(bad, 0));
        EXPECT_FALSE(s.removeArtificialDiscontinuities(bad));
        EXPECT_FALSE(s.trim(bad, QEL_Interval(0.1, 0.2)));
        EXPECT_FALSE(s.extend(bad, QEL_Interval(-5, 5)));
        EXPECT_FALSE(s.shiftSeam(bad, 1, 1e-9));
    }
    // Covers both the refused calls and the accepted ones that had nothing to do.
    EXPECT_TRUE(s.isEqual(original, 0.0));

    // Removing a row takes one knot with it and reports the rows removed.
    QEL_NurbsSurfaceBase r(original);
    EXPECT_EQ(r.removeControlPointRow(QEL_PARAM_V, 2), 1u);
    EXPECT_EQ(r.getControlPointCount(QEL_PARAM_V), 3u);
    EXPECT_TRUE(r.isValid());
    // Unsorted and with 3 listed twice: rows 1 and 3 go once each, so the count is 2 and five rows
    // become three.
    QEL_ListOfSizeType rows;
    rows.Append(3);
    rows.Append(1);
    rows.Append(3);
    QEL_NurbsSurfaceBase r2(original);
    EXPECT_EQ(r2.removeControlPointRows(QEL_PARAM_U, rows), 2u);
    EXPECT_EQ(r2.getControlPointCount(QEL_PARAM_U), 3u);
}

TEST(NurbsSurfaceDirectionEdit, SeamsOfAPeriodicDirection)
{
    // Uniform unclamped knots in u with the last three columns repeating the first three.
    const size_t n = 8;
    SurfaceData data = randomSurface(204, 3, 3, 2, n, 4, true);
    data.ku = knot_test::storedKnots(QEL_KnotVector(3, n, QEL_Interval(0, 1), false));
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 4; ++j) {
            // With n = 8, columns 5, 6 and 7 take the points of 0, 1 and 2. One step in u skips
            // four points because v runs fastest.
            for (size_t c = 0; c < 3; ++c)
                data.points[((n - 3 + i) * 4 + j) * 3 + c] = data.points[(i * 4 + j) * 3 + c];
            // The weights have to repeat as well, or the rational surface would not join up at the
            // seam.
            data.weights[(n - 3 + i) * 4 + j] = data.weights[i * 4 + j];
        }
    const QEL_NurbsSurfaceBase original = makeSurface(data);
    ASSERT_EQ(original.getSeamContinuity(QEL_PARAM_U, 1e-9), 2);

    QEL_NurbsSurfaceBase lowered(original);
    ASSERT_TRUE(lowered.reduceSeamContinuity(QEL_PARAM_U, 1));
    EXPECT_EQ(lowered.getSeamContinuity(QEL_PARAM_U, 1e-9), 1);
    expectSameShape(original, lowered);
    // The seam is now at continuity 1, and this call only lowers it, so asking for 2 fails.
    EXPECT_FALSE(lowered.reduceSeamContinuity(QEL_PARAM_U, 2));

    QEL_NurbsSurfaceBase shifted(original);
    ASSERT_TRUE(shifted.shiftSeam(QEL_PARAM_U, 2, 1e-9));
    EXPECT_TRUE(shifted.isClosed(QEL_PARAM_U, 1e-9));
    EXPECT_EQ(shifted.getControlPointCount(QEL_PARAM_U), n);
    // The net turned by two columns: the same points, another start.
    std::vector<double> a(3), b(3);
    const QEL_Interval d0 = original.getDomain(QEL_PARAM_U);
    const QEL_Interval d1 = shifted.getDomain(QEL_PARAM_U);
    ASSERT_TRUE(shifted.evaluate(d1[0], 0.3, b.data(), 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    // Eight points in degree 3 give n - 3 = 5 equal spans. On a domain of length 1 a span is 0.2,
    // so the shifted surface starts where the original has u = 0.4.
    const double span = (d0[1] - d0[0]) / static_cast<double>(n - 3);
    ASSERT_TRUE(original.evaluate(d0[0] + 2 * span, 0.3, a.data(), 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(a[c], b[c], 1e-12);
}
