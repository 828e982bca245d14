// Knot vectors and curve cores when no memory can be had, reached through the library's
// allocation-failure switch: each object ends as its contract says (unchanged, or invalid where
// it must be), and an edit that fails for want of memory leaves the curve as it was.
#include "NurbsCurveTestHelpers.h"

#include "qel/foundation/detail/AllocationFailure.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

using qel_detail::AllocationFailureScope;

QEL_KnotVector cubicKnots(size_t count)
{
    return QEL_KnotVector(3, count, QEL_Interval(0.0, 1.0), true);
}

// A planar cubic with seven points, rational or not.
QEL_NurbsCurveBase sampleCurve(bool rational)
{
    const std::vector<double> stored = {0, 0, 0, 0.2, 0.5, 0.7, 1, 1, 1};
    const std::vector<double> points = {0, 0, 1, 2, 2, 3, 4, 1, 5, -1, 6, 0, 7, 2};
    const std::vector<double> weights = {1, 0.5, 2, 1, 1.5, 0.75, 1};
    return curve_test::makeCurve(2, 3, stored, points, rational ? weights : std::vector<double>{});
}

// Bit for bit: degree, count, stride, knots and stored points.
bool identical(QEL_NurbsCurveBase const& a, QEL_NurbsCurveBase const& b)
{
    if (a.getDegree() != b.getDegree() || a.getControlPointCount() != b.getControlPointCount() ||
        a.getStride() != b.getStride() || a.isRational() != b.isRational() || a.getKnotCount() != b.getKnotCount())
        return false;
    for (size_t i = 0; i < a.getKnotCount(); ++i)
        if (std::memcmp(a.getKnotVector().getKnot(i), b.getKnotVector().getKnot(i), sizeof(double)))
            return false;
    const size_t doubles = a.getControlPointCount() * a.getStride();
    return doubles == 0 || std::memcmp(a.getCP(0), b.getCP(0), doubles * sizeof(double)) == 0;
}

void expectSameShape(QEL_NurbsCurveBase const& a, QEL_NurbsCurveBase const& b, QEL_Interval range)
{
    for (int k = 0; k <= 16; ++k) {
        const double t = range[0] + (range[1] - range[0]) * k / 16.0;
        double pa[2], pb[2];
        ASSERT_TRUE(a.evaluate(t, pa, 0, QEL_LIMIT_FROM_BELOW));
        ASSERT_TRUE(b.evaluate(t, pb, 0, QEL_LIMIT_FROM_BELOW));
        EXPECT_NEAR(pa[0], pb[0], 1e-12) << t;
        EXPECT_NEAR(pa[1], pb[1], 1e-12) << t;
    }
}

TEST(AllocationFailure, SwitchCountsPerThreadAndDisarms)
{
    {
        AllocationFailureScope scope(1);
        const QEL_KnotVector first = cubicKnots(6);   // the one allocation allowed
        const QEL_KnotVector second = cubicKnots(8);  // refused
        EXPECT_TRUE(first.isValid(false));
        EXPECT_FALSE(second.isValid(false));
    }
    EXPECT_TRUE(cubicKnots(8).isValid(false));
    // Another thread is not affected.
    AllocationFailureScope scope(0);
    bool otherValid = false;
    std::thread([&] { otherValid = cubicKnots(8).isValid(false); }).join();
    EXPECT_TRUE(otherValid);
    EXPECT_FALSE(cubicKnots(8).isValid(false));
}

TEST(AllocationFailure, KnotVectorCopyAssignment)
{
    const QEL_KnotVector source = cubicKnots(9);

    // Growth refused: degree and count are copied, the knots are not and the room is 0.
    QEL_KnotVector small = cubicKnots(4);
    {
        AllocationFailureScope scope(0);
        small = source;
    }
    EXPECT_EQ(small.getDegree(), 3u);
    EXPECT_EQ(small.getControlPointCount(), 9u);
    EXPECT_EQ(small.getKnotCount(), 0u);
    EXPECT_EQ(small.getKnot(0), nullptr);
    EXPECT_FALSE(small.isValid(false));
    EXPECT_EQ(small.getKnotValue(0), QEL_UNSET);
    EXPECT_EQ(small.getSpanIndex(0.5), QEL_KnotVector::NO_INDEX);
    std::vector<double> table(16);
    size_t span = 0;
    EXPECT_FALSE(small.evaluateNurbsBasis(0.5, span, table.data(), QEL_LIMIT_FROM_BELOW));
    // The copy works again once memory is there.
    small = source;
    EXPECT_TRUE(small == source);

    // A target with room enough needs no memory.
    QEL_KnotVector large = cubicKnots(12);
    {
        AllocationFailureScope scope(0);
        large = source;
    }
    EXPECT_TRUE(large == source);

    // So does the copy of an empty knot vector.
    QEL_KnotVector emptied = cubicKnots(5);
    {
        AllocationFailureScope scope(0);
        emptied = QEL_KnotVector();
    }
    EXPECT_EQ(emptied.getKnotCount(), 0u);
}

TEST(AllocationFailure, KnotVectorInitialisationAndGrowth)
{
    // A constructor whose room is refused gives a knot vector that is not valid.
    QEL_ListOfDouble knots;
    for (double k : {0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 1.0})
        knots.Append(k);
    {
        AllocationFailureScope scope(0);
        const QEL_KnotVector refused(3, knots);
        EXPECT_FALSE(refused.isValid(false));
        EXPECT_EQ(refused.getKnotCount(), 0u);
        EXPECT_FALSE(refused.getDomain().isValid());
    }

    // Edits that need more room fail and leave the knot vector as it was.
    const QEL_KnotVector original = cubicKnots(6);
    const std::function<bool(QEL_KnotVector&)> edits[] = {
        [](QEL_KnotVector& kv) { return kv.changeCharacteristics(3, 20); },
        [](QEL_KnotVector& kv) { return kv.insertKnot(0.3, 2); },
        [](QEL_KnotVector& kv) { return kv.raiseDegree(6); },
    };
    for (size_t e = 0; e < sizeof edits / sizeof edits[0]; ++e) {
        QEL_KnotVector kv(original);
        {
            AllocationFailureScope scope(0);
            EXPECT_FALSE(edits[e](kv)) << e;
        }
        EXPECT_TRUE(kv == original) << e;
        EXPECT_TRUE(edits[e](kv)) << e;
    }
}

TEST(AllocationFailure, KnotVectorScratchForBasisDerivatives)
{
    const QEL_KnotVector kv = cubicKnots(7);
    std::vector<double> table(16), again(16);
    size_t span = 0;
    ASSERT_TRUE(kv.evaluateNurbsBasis(0.4, span, table.data(), QEL_LIMIT_FROM_BELOW));
    again = table;
    {
        AllocationFailureScope scope(0);
        EXPECT_FALSE(kv.evaluateNurbsBasisDerivatives(2, span, table.data()));
    }
    // The scratch buffer grows on the next call: the derivatives sum to zero.
    ASSERT_TRUE(kv.evaluateNurbsBasisDerivatives(2, span, again.data()));
    for (size_t r = 1; r <= 2; ++r) {
        double sum = 0;
        for (size_t c = 0; c < 4; ++c)
            sum += again[r * 4 + c];
        EXPECT_NEAR(sum, 0.0, 1e-12);
    }
}

TEST(AllocationFailure, CurveStorageGrowthKeepsThePoints)
{
    for (bool rational : {false, true}) {
        const QEL_NurbsCurveBase original = sampleCurve(rational);
        QEL_NurbsCurveBase curve(original);
        const double* scratch = curve.getScratch(1);
        {
            AllocationFailureScope scope(0);
            EXPECT_FALSE(curve.ensureControlPointCapacity(1000));
            EXPECT_FALSE(curve.ensureScratch(1, 1000));
            // Room that is there needs no memory.
            EXPECT_TRUE(curve.ensureControlPointCapacity(curve.getControlPointCount() * curve.getStride()));
        }
        EXPECT_EQ(curve.getScratch(1), scratch);
        EXPECT_TRUE(curve.isValid());
        EXPECT_TRUE(identical(curve, original));
        expectSameShape(curve, original, curve.getDomain());
        EXPECT_TRUE(curve.ensureControlPointCapacity(1000));
        EXPECT_TRUE(curve.ensureScratch(1, 1000));
        EXPECT_TRUE(identical(curve, original));
    }
}

TEST(AllocationFailure, CurveCopyWithoutMemoryIsInvalid)
{
    const QEL_NurbsCurveBase original = sampleCurve(true);
    for (long allowed = 0; allowed < 2; ++allowed) {
        AllocationFailureScope scope(allowed);
        const QEL_NurbsCurveBase copy(original);
        EXPECT_FALSE(copy.isValid()) << allowed;
        double out[4] = {5, 5, 5, 5};
        EXPECT_FALSE(copy.evaluate(0.5, out, 1, QEL_LIMIT_FROM_BELOW)) << allowed;
    }
}

// Every edit, with the memory running out after each possible number of allocations: until it
// has what it needs it fails and leaves the curve as it was; then it succeeds and keeps the shape.
TEST(AllocationFailure, FailedCurveEditsLeaveTheCurveAsItWas)
{
    struct Edit {
        const char* what;
        std::function<bool(QEL_NurbsCurveBase&)> run;
        bool keepsShape;
    };
    const Edit edits[] = {
        {"insertKnot", [](QEL_NurbsCurveBase& c) { double t = 0.35; return c.insertKnot(t, 2, 1e-9, false); }, true},
        {"insertKnots", [](QEL_NurbsCurveBase& c) {
             QEL_ListOfDouble v;
             v.Append(0.1);
             v.Append(0.6);
             v.Append(0.6);
             return c.insertKnots(v, 1e-9, true);
         }, true},
        {"raiseKnotMultiplicity", [](QEL_NurbsCurveBase& c) { return c.raiseKnotMultiplicity(3, 2); }, true},
        {"raiseDegree", [](QEL_NurbsCurveBase& c) { return c.raiseDegree(5); }, true},
        {"convertToPiecewiseBezierCurve", [](QEL_NurbsCurveBase& c) { return c.convertToPiecewiseBezierCurve(); }, true},
        {"setRational", [](QEL_NurbsCurveBase& c) { return c.isRational() || c.setRational(true); }, true},
        {"extend", [](QEL_NurbsCurveBase& c) { return c.extend(QEL_Interval(-0.5, 1.5)); }, true},
        {"trim", [](QEL_NurbsCurveBase& c) { return c.trim(QEL_Interval(0.25, 0.8)); }, true},
        {"append", [](QEL_NurbsCurveBase& c) {
             QEL_NurbsCurveBase other(c);
             other.setDomain(QEL_Interval(1.0, 2.0));
             double first[2];
             c.evaluate(1.0, first, 0, QEL_LIMIT_FROM_BELOW);
             // Move the copy so that it starts where the curve ends.
             double start[2];
             other.evaluate(1.0, start, 0, QEL_LIMIT_FROM_ABOVE);
             for (size_t i = 0; i < other.getControlPointCount(); ++i) {
                 double p[2];
                 other.getControlPoint(i, p);
                 p[0] += first[0] - start[0];
                 p[1] += first[1] - start[1];
                 other.setControlPoint(i, p);
             }
             return c.append(other, false, 1e-9);
         }, false},
        {"revert", [](QEL_NurbsCurveBase& c) { return c.revert(); }, false},
    };
    for (bool rational : {false, true}) {
        const QEL_NurbsCurveBase original = sampleCurve(rational);
        for (const Edit& edit : edits) {
            bool succeeded = false;
            bool failedOnce = false;
            for (long allowed = 0; allowed < 64 && !succeeded; ++allowed) {
                QEL_NurbsCurveBase curve(original);
                {
                    AllocationFailureScope scope(allowed);
                    succeeded = edit.run(curve);
                }
                if (!succeeded) {
                    failedOnce = true;
                    EXPECT_TRUE(identical(curve, original)) << edit.what << " after " << allowed;
                    expectSameShape(curve, original, original.getDomain());
                } else if (edit.keepsShape) {
                    const QEL_Interval d = original.getDomain();
                    const QEL_Interval r = curve.getDomain();
                    expectSameShape(curve, original, QEL_Interval(std::max(d[0], r[0]), std::min(d[1], r[1])));
                }
            }
            EXPECT_TRUE(succeeded) << edit.what;
            // Reversal works in place; a curve that is rational already stays as it is.
            const bool needsMemory = std::strcmp(edit.what, "revert") != 0 &&
                                     !(rational && std::strcmp(edit.what, "setRational") == 0);
            EXPECT_TRUE(failedOnce || !needsMemory) << edit.what << " never needed memory";
        }
    }
}

// Evaluation with derivatives needs the derivative cache and scratch room: without memory it
// fails or gives the same numbers as with memory.
TEST(AllocationFailure, EvaluationWithoutMemory)
{
    for (bool rational : {false, true}) {
        const QEL_NurbsCurveBase original = sampleCurve(rational);
        for (long allowed = 0; allowed < 8; ++allowed) {
            const QEL_NurbsCurveBase curve(original);
            for (double t : {0.0, 0.3, 0.5, 1.0}) {
                double expected[6], out[6] = {7, 7, 7, 7, 7, 7};
                ASSERT_TRUE(original.evaluate(t, expected, 2, QEL_LIMIT_FROM_BELOW));
                bool ok;
                {
                    AllocationFailureScope scope(allowed);
                    ok = curve.evaluate(t, out, 2, QEL_LIMIT_FROM_BELOW);
                }
                if (ok) {
                    for (int k = 0; k < 6; ++k)
                        EXPECT_NEAR(out[k], expected[k], 1e-9 * (1 + std::fabs(expected[k])));
                } else {
                    for (int k = 0; k < 6; ++k)
                        EXPECT_TRUE(out[k] == 7 || out[k] == QEL_UNSET) << k;
                }
            }
        }
    }
}

// A closed curve evaluated outside its domain wraps; when memory runs out before closedness can
// be told, the evaluation fails rather than extending the end span instead.
TEST(AllocationFailure, OutsideEvaluationOfAClosedCurveWithoutMemory)
{
    const std::vector<double> stored = {0, 0, 0, 0.2, 0.5, 0.7, 1, 1, 1};
    const std::vector<double> points = {0, 0, 1, 2, 2, 3, 4, 1, 5, -1, 6, 0, 0, 0};
    const std::vector<double> weights = {1, 0.5, 2, 1, 1.5, 0.75, 1};
    const QEL_NurbsCurveBase original = curve_test::makeCurve(2, 3, stored, points, weights);
    original.enableOutsideEvaluation(true);
    ASSERT_TRUE(original.isClosed(1e-9));
    for (long allowed = 0; allowed < 8; ++allowed) {
        for (double t : {-0.125, 1.375}) {
            const QEL_NurbsCurveBase curve(original);
            curve.enableOutsideEvaluation(true);
            double wrapped[2], out[2] = {7, 7};
            ASSERT_TRUE(original.evaluate(t < 0 ? t + 1 : t - 1, wrapped, 0, QEL_LIMIT_FROM_BELOW));
            bool ok;
            {
                AllocationFailureScope scope(allowed);
                ok = curve.evaluate(t, out, 0, QEL_LIMIT_FROM_BELOW);
            }
            if (ok) {
                EXPECT_NEAR(out[0], wrapped[0], 1e-12) << allowed << " " << t;
                EXPECT_NEAR(out[1], wrapped[1], 1e-12) << allowed << " " << t;
            }
        }
    }
}

}  // namespace
