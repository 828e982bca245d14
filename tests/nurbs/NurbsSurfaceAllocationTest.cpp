// Surface cores when no memory can be had, reached through the library's allocation-failure
// switch: every edit either succeeds with the shape kept or fails leaving the surface bit for bit
// as it was, and evaluation reports false instead of reading missing caches.
#include "NurbsSurfaceTestHelpers.h"

#include "qel/foundation/detail/AllocationFailure.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurveBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace surface_test;
using qel_detail::AllocationFailureScope;

namespace {

// Exact comparison for the failure cases: no tolerance is allowed, so a rounding change in one
// knot or stored coordinate counts as damage.
bool identical(QEL_NurbsSurfaceBase const& a, QEL_NurbsSurfaceBase const& b)
{
    // Counts and degrees are compared before the knot values, so the index loop below stays within
    // the knots of both surfaces.
    for (QEL_ParamDirection d : {QEL_PARAM_U, QEL_PARAM_V}) {
        if (a.getKnotCount(d) != b.getKnotCount(d) || a.getDegree(d) != b.getDegree(d))
            return false;
        for (size_t i = 0; i < a.getKnotCount(d); ++i)
            if (a.getKnotValue(d, i) != b.getKnotValue(d, i))
                return false;
    }
    return a.isRational() == b.isRational() && a.getStride() == b.getStride() && a.isEqual(b, 0.0);
}

// Compares positions on a fixed grid of 4 x 3 parameters. With swapped set, b is evaluated at (v,
// u), as an exchange of its directions requires. The buffers hold three doubles, so both surfaces
// must have dimension 3.
void expectSameShape(QEL_NurbsSurfaceBase const& a, QEL_NurbsSurfaceBase const& b, bool swapped = false)
{
    std::vector<double> pa(3), pb(3);
    for (double u : {0.0, 0.3, 0.8, 1.0})
        for (double v : {-1.0, 0.1, 1.7}) {
            ASSERT_TRUE(a.evaluate(u, v, pa.data(), 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
            ASSERT_TRUE(b.evaluate(swapped ? v : u, swapped ? u : v, pb.data(), 0, QEL_LIMIT_FROM_BELOW,
                                   QEL_LIMIT_FROM_BELOW));
            for (size_t c = 0; c < 3; ++c)
                EXPECT_NEAR(pa[c], pb[c], 1e-12);
        }
}

} // namespace

TEST(NurbsSurfaceAllocation, FailedEditsLeaveTheSurfaceAsItWas)
{
    const QEL_NurbsSurfaceBase rational = makeSurface(randomSurface(91, 3, 3, 2, 5, 4, true));
    // Same seed and sizes as above without weights, because the "rational" edit needs a surface
    // that is not rational yet.
    const QEL_NurbsSurfaceBase polynomial = makeSurface(randomSurface(91, 3, 3, 2, 5, 4, false));
    QEL_NurbsCurveBase refined(0);
    // The refined curve is prepared here, outside the failure scope, so its allocations do not use
    // up the budget of the edit under test.
    ASSERT_TRUE(rational.getDirectionCurve(QEL_PARAM_V, refined));
    double t = 0.4;
    ASSERT_TRUE(refined.insertKnot(t, 2, 1e-12, true));
    // Angle 0 and scale 1 map each point to itself, so a successful transform can be checked with
    // the same shape comparison as the other edits.
    const QEL_Transformation3d identity(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1), 0.0, 1.0, 0.0);

    struct Edit {
        const char* name;
        QEL_NurbsSurfaceBase const* original;
        std::function<bool(QEL_NurbsSurfaceBase&)> run;
        bool swapped;
    };
    const Edit edits[] = {
        {"direction curve", &rational, [&](QEL_NurbsSurfaceBase& s) { return s.setDirectionCurve(QEL_PARAM_V, refined); }, false},
        {"rational", &polynomial, [](QEL_NurbsSurfaceBase& s) { return s.setRational(true); }, false},
        {"transform", &rational, [&](QEL_NurbsSurfaceBase& s) { return s.transform(identity); }, false},
        {"piecewise Bezier", &rational, [](QEL_NurbsSurfaceBase& s) { return s.convertToPiecewiseBezierSurface(); },
         false},
        {"swap", &rational, [](QEL_NurbsSurfaceBase& s) { return s.swapUV(); }, true},
        {"limit weights", &rational, [](QEL_NurbsSurfaceBase& s) { return s.setLimitWeights(QEL_SIDE_V_MIN, 1.0, 2.0, nullptr); },
         false},
    };
    for (Edit const& edit : edits) {
        bool succeeded = false;
        // The budget of allocations that still succeed grows from 0 to 59, so the failure moves
        // step by step through the edit until it has enough memory to finish.
        for (long successes = 0; successes < 60; ++successes) {
            QEL_NurbsSurfaceBase const& original = *edit.original;
            QEL_NurbsSurfaceBase s(original);
            bool ok;
            {
                // The scope covers the edit alone. The copy above and the comparisons below need
                // memory of their own and must not fail.
                AllocationFailureScope scope(successes);
                ok = edit.run(s);
            }
            if (ok) {
                succeeded = true;
                // New limit weights may move the point found at a given (u, v), so this edit is
                // checked only for success.
                if (std::strcmp(edit.name, "limit weights") != 0)
                    expectSameShape(original, s, edit.swapped);
            } else {
                EXPECT_TRUE(identical(s, original)) << edit.name << " after " << successes;
            }
        }
        // Without this check an edit that fails on each budget would pass, since only its failure
        // path would have been tested.
        EXPECT_TRUE(succeeded) << edit.name;
    }
}

TEST(NurbsSurfaceAllocation, EvaluationWithoutMemoryFailsAndRecovers)
{
    const SurfaceData data = randomSurface(92, 3, 4, 5, 6, 7, true);
    const QEL_NurbsSurfaceBase s = makeSurface(data);
    // The value 42 marks the buffer, so a write by the failing evaluation shows up in the
    // comparison with untouched.
    std::vector<double> out(tupleCount(2) * 3, 42.0);
    const std::vector<double> untouched(out);
    {
        // With a budget of 0 the first allocation fails, and s has not been evaluated before, so
        // it has no cache to fall back on.
        AllocationFailureScope scope(0);
        EXPECT_FALSE(s.evaluate(0.3, 0.4, out.data(), 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    }
    EXPECT_EQ(out, untouched);
    EXPECT_TRUE(s.evaluate(0.3, 0.4, out.data(), 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    // Warm: the same depth needs no further memory.
    {
        AllocationFailureScope scope(0);
        // The parameters differ from the previous call, so success cannot come from a stored
        // result, only from storage that is reused.
        EXPECT_TRUE(s.evaluate(0.7, 0.1, out.data(), 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
    }
}
