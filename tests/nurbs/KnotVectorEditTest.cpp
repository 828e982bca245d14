/*
 * Tests QEL_KnotVector through its edits: clamping, cycling, inserting, removing, changing degree,
 * rescaling, trimming and resizing. The first test is table-driven: it applies one edit per row
 * and compares return value, degree and stored knots. The shorter tests that follow look at seam
 * continuity, tiny spans, unset knots and resizing. The last test applies a list of edits to
 * random knot vectors. Running through them are two rules: a refused edit leaves the object as it
 * was, and the knot count equals control-point count plus degree minus 1.
 */
#include "KnotTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

using namespace knot_test;

namespace {

// NaN compares unequal even to itself, so it serves here as input to edits that must be refused
// and stays out of the expected lists. An expected list holding NaN could never match in
// EXPECT_EQ.
const double NaN = std::numeric_limits<double>::quiet_NaN();

using V = std::vector<double>;

// One row of the edit table. A fresh knot vector is built from degree and before, edit runs on it
// once, and the remaining fields are compared with what it returns and leaves behind.
struct EditCase {
    std::string name;
    size_t degree;
    V before;
    // removeKnot takes either a knot value or an index, so rows that mean an index write
    // size_t(4). A bare int literal converts equally well to double and to size_t, which makes the
    // call ambiguous.
    std::function<bool(QEL_KnotVector&)> edit;
    bool result;
    // Differs from degree in the rows where raiseDegree or reduceDegree succeeds; elsewhere it
    // repeats the input degree, including the rows where a degree change is refused.
    size_t degreeAfter;
    V after; // the stored knots the edit must produce; the input again when it fails
};

// Every edit against the knot list it must produce. A failing edit must leave the knots, degree
// and count as they were.
TEST(KnotVectorEdit, ProducesTheExpectedKnots)
{
    // A clamped end stores p equal knots, not p + 1. Here p = 3 gives three copies at each end, 8
    // knots for 6 control points, and the domain runs from index p - 1 = 2 to index 8 - p = 5,
    // that is [0, 3].
    const V clampedCubic = {0, 0, 0, 1, 2, 3, 3, 3};
    // The same layout for p = 2: 5 knots, 4 control points, domain [0, 2].
    const V clampedQuadratic = {0, 0, 1, 2, 2};
    // Some expected lists need working out. Inner continuity c caps inner multiplicity at p - c,
    // so c = 1 with p = 3 keeps two of four copies of 1. Inserting 0.5 into the periodic {-1, 0,
    // 1, 2, 3, 4} also moves the last outer knot to 0.5 + 3 = 3.5, since the period is 3.
    // "uniform" spreads two spans over [0, 6], so the step is 3 and the outer knots land at -3 and
    // 9. In "trim to nothing" both interval ends lie within the tolerance of knot 1, which leaves
    // no domain.
    const EditCase cases[] = {
        {"clamp both", 2, {-1, 0, 1, 2, 3, 4}, [](QEL_KnotVector& k) { return k.clampKnotVector(QEL_CURVE_BOTH_ENDS); }, true, 2, {0, 0, 1, 2, 3, 3}},
        {"clamp start", 2, {-1, 0, 1, 2, 3, 4}, [](QEL_KnotVector& k) { return k.clampKnotVector(QEL_CURVE_START); }, true, 2, {0, 0, 1, 2, 3, 4}},
        {"clamp end", 2, {-1, 0, 1, 2, 3, 4}, [](QEL_KnotVector& k) { return k.clampKnotVector(QEL_CURVE_END); }, true, 2, {-1, 0, 1, 2, 3, 3}},
        {"cycle 0 is clamp", 2, {-1, 0, 1, 2, 3, 4}, [](QEL_KnotVector& k) { return k.cycleKnotVector(0); }, true, 2, {0, 0, 1, 2, 3, 3}},
        {"cycle -1 clamps", 2, {-1, 0, 1, 2, 3, 4}, [](QEL_KnotVector& k) { return k.cycleKnotVector(-1); }, true, 2, {0, 0, 1, 2, 3, 3}},
        {"cycle 2", 3, clampedCubic, [](QEL_KnotVector& k) { return k.cycleKnotVector(2); }, true, 3, {-2, -1, 0, 1, 2, 3, 4, 5}},
        {"cycle limited to p-1", 3, clampedCubic, [](QEL_KnotVector& k) { return k.cycleKnotVector(7); }, true, 3, {-2, -1, 0, 1, 2, 3, 4, 5}},
        {"cycle 1", 3, {0, 0, 0, 1, 3, 4, 4, 4}, [](QEL_KnotVector& k) { return k.cycleKnotVector(1); }, true, 3, {-1, 0, 0, 1, 3, 4, 4, 5}},
        {"insert", 3, clampedCubic, [](QEL_KnotVector& k) { return k.insertKnot(1.5, 1); }, true, 3, {0, 0, 0, 1, 1.5, 2, 3, 3, 3}},
        {"insert twice", 3, clampedCubic, [](QEL_KnotVector& k) { return k.insertKnot(0.5, 2); }, true, 3, {0, 0, 0, 0.5, 0.5, 1, 2, 3, 3, 3}},
        {"insert keeps periodic", 2, {-1, 0, 1, 2, 3, 4}, [](QEL_KnotVector& k) { return k.insertKnot(0.5, 1); }, true, 2, {-1, 0, 0.5, 1, 2, 3, 3.5}},
        {"insert at a knot", 3, clampedCubic, [](QEL_KnotVector& k) { return k.insertKnot(1.0, 1); }, false, 3, clampedCubic},
        {"insert at the start", 3, clampedCubic, [](QEL_KnotVector& k) { return k.insertKnot(0.0, 1); }, false, 3, clampedCubic},
        {"insert too often", 3, clampedCubic, [](QEL_KnotVector& k) { return k.insertKnot(0.5, 5); }, false, 3, clampedCubic},
        {"insert NaN", 3, clampedCubic, [](QEL_KnotVector& k) { return k.insertKnot(NaN, 1); }, false, 3, clampedCubic},
        {"remove value", 3, {0, 0, 0, 1, 1, 2, 3, 3, 3}, [](QEL_KnotVector& k) { return k.removeKnot(1.0); }, true, 3, {0, 0, 0, 2, 3, 3, 3}},
        {"remove non-knot", 3, clampedCubic, [](QEL_KnotVector& k) { return k.removeKnot(1.5); }, false, 3, clampedCubic},
        {"remove end value", 3, clampedCubic, [](QEL_KnotVector& k) { return k.removeKnot(3.0); }, false, 3, clampedCubic},
        {"remove index", 3, {0, 0, 0, 1, 1, 2, 3, 3, 3}, [](QEL_KnotVector& k) { return k.removeKnot(size_t(4)); }, true, 3, {0, 0, 0, 1, 2, 3, 3, 3}},
        {"remove index too far", 3, clampedCubic, [](QEL_KnotVector& k) { return k.removeKnot(size_t(8)); }, false, 3, clampedCubic},
        // Clamping again would pile five knots on the new start: refused, not reported as done.
        {"remove an outer knot", 3, {0, 0, 0, 1, 1, 1, 2, 3, 3, 3}, [](QEL_KnotVector& k) { return k.removeKnot(size_t(0)); }, false, 3, {0, 0, 0, 1, 1, 1, 2, 3, 3, 3}},
        {"remove last inner of Bezier", 2, {0, 0, 1, 1}, [](QEL_KnotVector& k) { return k.removeKnot(size_t(1)); }, false, 2, {0, 0, 1, 1}},
        {"drop from start", 2, {-1, 0, 1, 2, 3, 4}, [](QEL_KnotVector& k) { return k.removeKnots(2, QEL_CURVE_START); }, true, 2, {1, 2, 3, 4}},
        {"drop from end", 2, {-1, 0, 1, 2, 3, 4}, [](QEL_KnotVector& k) { return k.removeKnots(1, QEL_CURVE_END); }, true, 2, {-1, 0, 1, 2, 3}},
        {"drop too many", 2, {-1, 0, 1, 2, 3, 4}, [](QEL_KnotVector& k) { return k.removeKnots(3, QEL_CURVE_END); }, false, 2, {-1, 0, 1, 2, 3, 4}},
        {"drop more than all", 2, {0, 0, 1, 1}, [](QEL_KnotVector& k) { return k.removeKnots(7, QEL_CURVE_END); }, false, 2, {0, 0, 1, 1}},
        {"drop both ends", 2, {-1, 0, 1, 2, 3, 4}, [](QEL_KnotVector& k) { return k.removeKnots(1, QEL_CURVE_BOTH_ENDS); }, false, 2, {-1, 0, 1, 2, 3, 4}},
        {"multiplicity up", 3, clampedCubic, [](QEL_KnotVector& k) { return k.setKnotValueMultiplicity(2.0, 3); }, true, 3, {0, 0, 0, 1, 2, 2, 2, 3, 3, 3}},
        {"multiplicity down", 3, {0, 0, 0, 1, 1, 1, 3, 3, 3}, [](QEL_KnotVector& k) { return k.setKnotValueMultiplicity(1.0, 1); }, true, 3, {0, 0, 0, 1, 3, 3, 3}},
        {"multiplicity of no knot", 3, clampedCubic, [](QEL_KnotVector& k) { return k.setKnotValueMultiplicity(1.5, 2); }, false, 3, clampedCubic},
        {"inner continuity", 3, {0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 3}, [](QEL_KnotVector& k) { return k.setInnerContinuity(2); }, true, 3, {0, 0, 0, 1, 2, 3, 3, 3}},
        {"inner continuity 1", 3, {0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3}, [](QEL_KnotVector& k) { return k.setInnerContinuity(1); }, true, 3, {0, 0, 0, 1, 1, 2, 2, 3, 3, 3}},
        {"inner continuity out of range", 3, clampedCubic, [](QEL_KnotVector& k) { return k.setInnerContinuity(3); }, false, 3, clampedCubic},
        // The capped sequence is not ordered: reported as a failure, nothing changes.
        {"inner continuity of disordered knots", 2, {0, 0, 3, 1, 2, 4, 4}, [](QEL_KnotVector& k) { return k.setInnerContinuity(1); }, false, 2, {0, 0, 3, 1, 2, 4, 4}},
        {"raise", 2, clampedQuadratic, [](QEL_KnotVector& k) { return k.raiseDegree(3); }, true, 3, {0, 0, 0, 1, 1, 2, 2, 2}},
        {"raise unclamped", 2, {-1, 0, 1, 2, 3}, [](QEL_KnotVector& k) { return k.raiseDegree(3); }, true, 3, {-1, 0, 0, 1, 1, 2, 2, 3}},
        {"raise to same", 2, clampedQuadratic, [](QEL_KnotVector& k) { return k.raiseDegree(2); }, false, 2, clampedQuadratic},
        {"reduce keeps double knot once", 3, {0, 0, 0, 1, 1, 2, 2, 2}, [](QEL_KnotVector& k) { return k.reduceDegree(2, false); }, true, 2, {0, 0, 1, 2, 2}},
        {"reduce drops single knot", 3, {0, 0, 0, 1, 2, 2, 2}, [](QEL_KnotVector& k) { return k.reduceDegree(2, false); }, true, 2, {0, 0, 2, 2}},
        {"reduce keeps knots", 3, {0, 0, 0, 1, 2, 2, 2}, [](QEL_KnotVector& k) { return k.reduceDegree(2, true); }, true, 2, {0, 0, 1, 2, 2}},
        {"reduce periodic", 3, {-2, -1, 0, 1, 2, 3, 4, 5}, [](QEL_KnotVector& k) { return k.reduceDegree(2, true); }, true, 2, {-1, 0, 1, 2, 3, 4}},
        {"reduce to zero", 3, clampedCubic, [](QEL_KnotVector& k) { return k.reduceDegree(0, true); }, false, 3, clampedCubic},
        {"revert", 2, {0, 0, 1, 3, 3}, [](QEL_KnotVector& k) { return k.revertKnotVector(); }, true, 2, {-3, -3, -1, 0, 0}},
        {"set domain", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.setDomain(QEL_Interval(2, -6)); }, true, 2, {-6, -6, -4, 2, 2}},
        {"set empty domain", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.setDomain(1.0, 1.0); }, false, 2, {0, 0, 1, 4, 4}},
        {"set NaN domain", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.setDomain(NaN, 1.0); }, false, 2, {0, 0, 1, 4, 4}},
        {"set infinite domain", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.setDomain(-std::numeric_limits<double>::infinity(), 3.0); }, false, 2, {0, 0, 1, 4, 4}},
        {"set overflowing domain", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.setDomain(-1e308, 1e308); }, false, 2, {0, 0, 1, 4, 4}},
        {"set unset domain", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.setDomain(QEL_Interval()); }, false, 2, {0, 0, 1, 4, 4}},
        {"uniform", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.makeUniform(QEL_Interval(0, 6)); }, true, 2, {-3, 0, 3, 6, 9}},
        {"clamped uniform", 2, {-7, 0, 1, 4, 9}, [](QEL_KnotVector& k) { return k.makeClampedUniform(QEL_Interval(0, 6)); }, true, 2, {0, 0, 3, 6, 6}},
        {"set one knot", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.setKnotValue(2, 3.5); }, true, 2, {0, 0, 3.5, 4, 4}},
        {"set one knot out of order", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.setKnotValue(2, 4.5); }, false, 2, {0, 0, 1, 4, 4}},
        {"set one knot NaN", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.setKnotValue(2, NaN); }, false, 2, {0, 0, 1, 4, 4}},
        {"set all knots", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.setKnotValues(listOf({0, 1, 2, 3, 4})); }, true, 2, {0, 1, 2, 3, 4}},
        {"set all knots wrong size", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.setKnotValues(listOf({0, 1, 2, 3})); }, false, 2, {0, 0, 1, 4, 4}},
        {"set all knots p+1 at an end", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.setKnotValues(listOf({0, 0, 0, 4, 4})); }, false, 2, {0, 0, 1, 4, 4}},
        {"set all knots p+1 inside", 2, {0, 1, 2, 3, 4, 5, 6}, [](QEL_KnotVector& k) { return k.setKnotValues(listOf({0, 1, 3, 3, 3, 5, 6})); }, true, 2, {0, 1, 3, 3, 3, 5, 6}},
        {"set all knots p+2 inside", 2, {0, 1, 2, 3, 4, 5, 6, 7}, [](QEL_KnotVector& k) { return k.setKnotValues(listOf({0, 1, 3, 3, 3, 3, 6, 7})); }, false, 2, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"set all knots disordered degree 1", 1, {0, 1, 2, 3}, [](QEL_KnotVector& k) { return k.setKnotValues(listOf({0, 2, 1, 3})); }, false, 1, {0, 1, 2, 3}},
        {"set all knots NaN", 2, {0, 0, 1, 4, 4}, [](QEL_KnotVector& k) { return k.setKnotValues(listOf({0, 0, NaN, 4, 4})); }, false, 2, {0, 0, 1, 4, 4}},
        {"trim", 3, {0, 0, 0, 1, 2, 3, 3, 3}, [](QEL_KnotVector& k) { return k.trimDomain(QEL_Interval(0.5, 2.5), 0.0); }, true, 3, {0.5, 0.5, 0.5, 1, 2, 2.5, 2.5, 2.5}},
        {"trim snaps to knots", 3, {0, 0, 0, 1, 2, 3, 3, 3}, [](QEL_KnotVector& k) { return k.trimDomain(QEL_Interval(1 + 1e-9, 2 - 1e-9), 1e-6); }, true, 3, {1, 1, 1, 2, 2, 2}},
        {"trim snaps from below", 3, {0, 0, 0, 1, 2, 3, 3, 3}, [](QEL_KnotVector& k) { return k.trimDomain(QEL_Interval(1 - 1e-9, 3), 1e-6); }, true, 3, {1, 1, 1, 2, 3, 3, 3}},
        {"trim keeps unclamped end", 2, {-1, 0, 1, 2, 3, 4}, [](QEL_KnotVector& k) { return k.trimDomain(QEL_Interval(0, 1.5), 0.0); }, true, 2, {-1, 0, 1, 1.5, 1.5}},
        {"trim to nothing", 3, {0, 0, 0, 1, 2, 3, 3, 3}, [](QEL_KnotVector& k) { return k.trimDomain(QEL_Interval(1 - 1e-7, 1 + 1e-7), 1e-6); }, false, 3, {0, 0, 0, 1, 2, 3, 3, 3}},
        {"trim outside", 3, {0, 0, 0, 1, 2, 3, 3, 3}, [](QEL_KnotVector& k) { return k.trimDomain(QEL_Interval(-1, 2), 1e-6); }, false, 3, {0, 0, 0, 1, 2, 3, 3, 3}},
        {"trim decreasing", 3, {0, 0, 0, 1, 2, 3, 3, 3}, [](QEL_KnotVector& k) { return k.trimDomain(QEL_Interval(2, 1), 1e-6); }, false, 3, {0, 0, 0, 1, 2, 3, 3, 3}},
        {"trim whole", 3, {0, 0, 0, 1, 2, 3, 3, 3}, [](QEL_KnotVector& k) { return k.trimDomain(QEL_Interval(0, 3), 1e-6); }, true, 3, {0, 0, 0, 1, 2, 3, 3, 3}},
    };
    for (const EditCase& c : cases) {
        // The vector is rebuilt for each row, so no row sees the result of another.
        QEL_KnotVector kv(c.degree, listOf(c.before));
        // Confirms that the constructor took the whole list before anything is edited; otherwise a
        // refused edit could not be told from a list that never arrived. Validity is not asserted,
        // because one row starts from disordered knots on purpose.
        ASSERT_EQ(kv.getKnotCount(), c.before.size()) << c.name;
        // This line performs the edit. The macro evaluates its argument once, and the checks below
        // read the state it leaves, so they have to come after it.
        EXPECT_EQ(c.edit(kv), c.result) << c.name;
        EXPECT_EQ(kv.getDegree(), c.degreeAfter) << c.name;
        // Compares doubles exactly, without a tolerance. That is what proves snapping: a trim from
        // 1 + 1e-9 must store exactly 1, the existing knot.
        EXPECT_EQ(storedKnots(kv), c.after) << c.name;
        // Checked for refused edits as well. For the cubic input this reads 8 = 6 + 3 - 1; an edit
        // that changed the knots but not the control-point count would be caught here.
        EXPECT_EQ(kv.getKnotCount(), kv.getControlPointCount() + kv.getDegree() - 1) << c.name;
    }
}

TEST(KnotVectorEdit, SeamContinuity)
{
    struct Case {
        size_t degree;
        V stored;
        // The expected continuity at the seam: 0 for clamped ends, up to p - 1 for fully periodic
        // ones, and -1 when the ends are neither or the vector is not valid. {-1, 0, 1, 2, 3, 5}
        // with p = 2 has domain [0, 3] and period 3, so the last knot would have to be 1 + 3 = 4;
        // it is 5, hence -1.
        int seam;
    } cases[] = {
        {3, {0, 0, 0, 1, 2, 3, 3, 3}, 0},
        {3, {-2, -1, 0, 1, 2, 3, 4, 5}, 2},
        {3, {-1, 0, 0, 1, 3, 4, 4, 5}, 1},
        {2, {-1, 0, 1, 2, 3, 4}, 1},
        {2, {-1, 0, 1, 2, 3, 5}, -1},
        {1, {0, 1, 2}, 0},
        {3, {0, 0, 0, 0, 1, 2, 2, 2}, -1}, // not valid
    };
    for (const Case& c : cases)
        EXPECT_EQ(QEL_KnotVector(c.degree, listOf(c.stored)).getSupportedSeamContinuity(), c.seam)
            << ::testing::PrintToString(c.stored);

    // Cycling an unclamped knot vector whose outer knots are irregular keeps its domain knots.
    QEL_KnotVector kv = knots(3, {-5, -4, 0, 1, 2, 3, 7, 9});
    ASSERT_TRUE(kv.cycleKnotVector());
    // The domain is [0, 3], so the period is 3. The outer knots are rebuilt from the inner ones: 1
    // - 3 = -2 and 2 - 3 = -1 on the left, 1 + 3 = 4 and 2 + 3 = 5 on the right.
    EXPECT_EQ(storedKnots(kv), (V{-2, -1, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(kv.getSupportedSeamContinuity(), 2);
}

TEST(KnotVectorEdit, InsertKeepsClampedAndCounts)
{
    // Degree 3 with 5 control points gives 5 + 3 - 1 = 7 knots. Inserting one value twice adds two
    // knots and two control points, which leads to the 9 and 7 expected below.
    QEL_KnotVector kv(3, 5, QEL_Interval(0, 2), true);
    ASSERT_TRUE(kv.insertKnot(0.25, 2));
    EXPECT_EQ(kv.getControlPointCount(), 7u);
    EXPECT_EQ(kv.getKnotCount(), 9u);
    EXPECT_TRUE(kv.isClampedKnotVector(QEL_CURVE_BOTH_ENDS));
    EXPECT_TRUE(kv.isValid(false));
    EXPECT_EQ(kv.getKnotValueMultiplicity(0.25), 2u);
}

TEST(KnotVectorEdit, RemoveTinySpans)
{
    struct Case {
        size_t degree;
        V before;
        double tol;
        // Counts removed knots and is also the return value of removeTinySpans, so 0 means that
        // nothing changed. The unclamped row expects 0 although its span from 0 to 0.01 is shorter
        // than the tolerance.
        size_t removed;
        // The domain ends survive whatever the tolerance: with 0.5 the whole domain [0, 0.04] is
        // shorter than the tolerance, yet 0 and 0.04 both stay and just the three inner knots go.
        V after;
    } cases[] = {
        // Next to the start the inner knot goes, never the start.
        {2, {0, 0, 0.01, 1, 2, 2}, 0.1, 1, {0, 0, 1, 2, 2}},
        // Next to the end the inner knot goes.
        {2, {0, 0, 1, 1.99, 2, 2}, 0.1, 1, {0, 0, 1, 2, 2}},
        // Inside, the value of smaller multiplicity goes, the first one on a tie.
        {2, {0, 0, 1, 1.05, 1.05, 2, 2}, 0.1, 1, {0, 0, 1.05, 1.05, 2, 2}},
        {2, {0, 0, 1, 1.05, 2, 2}, 0.1, 1, {0, 0, 1.05, 2, 2}},
        // Several in a row; two distinct values always remain.
        {2, {0, 0, 0.01, 0.02, 0.03, 1, 1}, 0.1, 3, {0, 0, 1, 1}},
        {2, {0, 0, 0.01, 0.02, 0.03, 0.04, 0.04}, 0.5, 3, {0, 0, 0.04, 0.04}},
        {2, {0, 0, 1, 2, 2}, 0.1, 0, {0, 0, 1, 2, 2}},
        {2, {-1, 0, 0.01, 2, 3}, 0.1, 0, {-1, 0, 0.01, 2, 3}}, // not clamped
    };
    for (const Case& c : cases) {
        QEL_KnotVector kv(c.degree, listOf(c.before));
        EXPECT_EQ(kv.removeTinySpans(c.tol), c.removed) << ::testing::PrintToString(c.before);
        EXPECT_EQ(storedKnots(kv), c.after) << ::testing::PrintToString(c.before);
        // Removing a knot has to take a control point with it: {0, 0, 0.01, 1, 2, 2} goes from 6
        // knots and 5 control points to 5 and 4.
        EXPECT_EQ(kv.getKnotCount(), kv.getControlPointCount() + kv.getDegree() - 1);
    }
}

TEST(KnotVectorEdit, DomainOfUnsetKnots)
{
    QEL_KnotVector kv;
    // Degree 2 with 4 control points makes room for 4 + 2 - 1 = 5 knots. The steps below write to
    // that storage, so a failure here ends the test.
    ASSERT_TRUE(kv.changeCharacteristics(2, 4));
    // The parentheses matter: V(5, QEL_UNSET) is five copies of the unset value, while braces
    // would make a list of two elements.
    EXPECT_EQ(storedKnots(kv), (V(5, QEL_UNSET)));
    // Unset neighbours do not restrict a single knot.
    EXPECT_TRUE(kv.setKnotValue(2, 7.0));
    // With unset ends only the ends are written.
    ASSERT_TRUE(kv.setDomain(0.0, 1.0));
    // The domain ends sit at indices p - 1 = 1 and 5 - p = 3. With no old domain to scale from,
    // the 7.0 at index 2 stays although it lies outside [0, 1], and the outer knots at indices 0
    // and 4 remain unset.
    EXPECT_EQ(storedKnots(kv), (V{QEL_UNSET, 0.0, 7.0, 1.0, QEL_UNSET}));
}

TEST(KnotVectorEdit, FailedClampChangesNothing)
{
    // The end value is unset: clamping both ends fails and leaves the start as it was.
    QEL_KnotVector kv = knots(3, {-2, -1, 0, 1, 2, QEL_UNSET, 7, 9});
    // With 8 knots and p = 3 the end value is at index 5, which is unset here. An implementation
    // that wrote the start before testing the end would leave {0, 0, 0, ...} and fail the next
    // check.
    ASSERT_FALSE(kv.clampKnotVector(QEL_CURVE_BOTH_ENDS));
    EXPECT_EQ(storedKnots(kv), (V{-2, -1, 0, 1, 2, QEL_UNSET, 7, 9}));
    // Clamping the start alone depends on index 2, which holds 0, so the unset end does not stand
    // in its way. The value is copied to indices 0 and 1 and the rest keeps its place.
    EXPECT_TRUE(kv.clampKnotVector(QEL_CURVE_START));
    EXPECT_EQ(storedKnots(kv), (V{0, 0, 0, 1, 2, QEL_UNSET, 7, 9}));
}

TEST(KnotVectorEdit, ResizingKeepsIndices)
{
    QEL_KnotVector kv = knots(2, {0, 0, 1, 2, 2});
    ASSERT_TRUE(kv.changeCharacteristics(2, 6));
    // Six control points of degree 2 need 7 knots. The five old ones keep their indices and the
    // two new places at the end are unset, so the caller still has to fill them.
    EXPECT_EQ(storedKnots(kv), (V{0, 0, 1, 2, 2, QEL_UNSET, QEL_UNSET}));
    // Degree 0 is refused, and so is degree 3 with 3 control points, since a degree p needs at
    // least p + 1 of them. The count of 6 checked afterwards shows that neither call resized
    // anything.
    EXPECT_FALSE(kv.changeCharacteristics(0, 6));
    EXPECT_FALSE(kv.changeCharacteristics(3, 3));
    EXPECT_EQ(kv.getControlPointCount(), 6u);
}

} // namespace

namespace {

// Random edits on random knot vectors: a failed edit changes nothing, a successful one leaves an
// ordered knot vector whose knot count matches its degree and control-point count.
TEST(KnotVectorEdit, FailedEditsChangeNothing)
{
    // The fixed seed lets a rerun of the same build repeat the same rounds, so a reported failure
    // can be reproduced.
    std::mt19937 rng(5);
    // The range reaches past [0, 1] on both sides so that parameters derived from it sometimes
    // fall outside the domain, and tolerances are sometimes negative.
    std::uniform_real_distribution<double> unit(-0.2, 1.2);
    for (int round = 0; round < 400; ++round) {
        const size_t p = 1 + rng() % 4;
        std::vector<double> k;
        double v = 0.0;
        const bool clamped = rng() % 2 == 0;
        // Writes the p knots up to the domain start. Clamped vectors get p zeros and v stays 0;
        // otherwise v climbs by 0.1 each time, so p = 3 gives roughly 0.1, 0.2, 0.3.
        for (size_t i = 0; i < p; ++i)
            k.push_back(clamped ? 0.0 : (v += 0.1));
        // Has to be read before inner knots are appended: at this point the last knot is the one
        // at index p - 1, where the domain begins.
        const double start = k.back();
        for (size_t i = 0, inner = rng() % 5; i < inner; ++i)
            k.insert(k.end(), 1 + rng() % p, v += 0.05 + 0.2 * std::fabs(unit(rng)));
        // Keeps the domain end strictly above the last inner knot, and above the start when there
        // are no inner knots.
        v += 0.1;
        // The first knot written here is the domain end in both variants, because (i > 0) is 0 for
        // i = 0. An unclamped p = 3 vector with v = 0.8 ends in about 0.8, 0.9, 1.0, a clamped one
        // in three copies of 0.8.
        for (size_t i = 0; i < p; ++i)
            k.push_back(clamped ? v : (v += 0.1 * (i > 0)));
        const QEL_KnotVector original(p, listOf(k));
        // A premise of the test: the success branch below expects a valid result, which says
        // something about the edit only if the input was valid.
        ASSERT_TRUE(original.isValid(false));
        const double end = original.getDomain().getMax();
        const double t = start + (end - start) * unit(rng);
        // Picks from all stored knots, so it can also be an end value or an outer knot, which some
        // edits must refuse.
        const double knot = k[rng() % k.size()];
        // Runs from 0 to p + 2 and is reused as multiplicity, degree and continuity, so it covers
        // values below, within and above the accepted ranges. Where it is lowered by 1 it is cast
        // to int first, since 0 - 1 would wrap around in size_t.
        const size_t count = rng() % (p + 3);
        // Some of these draw from rng when they are called, not when the array is built, so adding
        // or reordering them changes the random vectors of all later rounds. removeTinySpans
        // returns a count; comparing it with 0 makes "nothing removed" count as a failed edit,
        // which must then leave the vector unchanged.
        const std::function<bool(QEL_KnotVector&)> edits[] = {
            [&](QEL_KnotVector& kv) { return kv.insertKnot(t, count); },
            [&](QEL_KnotVector& kv) { return kv.insertKnot(knot, 1); },
            [&](QEL_KnotVector& kv) { return kv.removeKnot(knot); },
            [&](QEL_KnotVector& kv) { return kv.removeKnot(rng() % (k.size() + 1)); },
            [&](QEL_KnotVector& kv) { return kv.setKnotValueMultiplicity(knot, count); },
            [&](QEL_KnotVector& kv) { return kv.setInnerContinuity(static_cast<int>(count) - 1); },
            [&](QEL_KnotVector& kv) { return kv.raiseDegree(p + count); },
            [&](QEL_KnotVector& kv) { return kv.reduceDegree(count, rng() % 2 == 0); },
            [&](QEL_KnotVector& kv) { return kv.trimDomain(QEL_Interval(t, t + 0.3 * unit(rng)), 0.01 * unit(rng)); },
            [&](QEL_KnotVector& kv) { return kv.removeTinySpans(0.2 * unit(rng)) > 0; },
            [&](QEL_KnotVector& kv) { return kv.cycleKnotVector(static_cast<int>(count) - 1); },
        };
        for (size_t e = 0; e < sizeof(edits) / sizeof(edits[0]); ++e) {
            // Each edit starts from its own copy, so edits do not build on each other and original
            // stays available for comparison.
            QEL_KnotVector kv = original;
            if (edits[e](kv)) {
                EXPECT_TRUE(kv.isValid(true)) << "edit " << e << " of " << ::testing::PrintToString(k);
                EXPECT_EQ(kv.getKnotCount(), kv.getControlPointCount() + kv.getDegree() - 1);
            } else {
                // e is the position in the edits array; together with the printed knots it
                // identifies the failing combination.
                EXPECT_EQ(kv, original) << "edit " << e << " of " << ::testing::PrintToString(k);
                EXPECT_EQ(kv.getControlPointCount(), original.getControlPointCount());
            }
        }
    }
}

} // namespace
