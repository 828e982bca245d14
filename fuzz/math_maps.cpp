// Polynomial roots, transformations, oriented boxes and the one-dimensional and initial-value
// solvers on numbers biased towards NaN, infinities, the unset value and extreme magnitudes:
// nothing may crash, roots are never NaN and never more than the degree, failures are reported
// through the documented outputs.
#include "FuzzInput.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/AlgebraUtils.h"
#include "qel/math/BoundingCuboid.h"
#include "qel/math/BoundingRectangle.h"
#include "qel/math/IVPSolvers.h"
#include "qel/math/IVPSystem.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"
#include "qel/math/NLEBoundedNewtonSolver.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"

#include <cmath>
#include <vector>

namespace {

// Picks one of four independent routines by the first byte and runs it once, feeding it numbers
// read from the rest of the input. The routines share nothing but the reader, so the order of the
// draws decides which value each argument gets. Roots and solver results are checked against
// bounds, and failed inversions must yield the identity. The box predicates and the transformed
// point and line have their results ignored, so there only a crash or a hang would show.
// Polynomial and Linear are the small equations handed to the solvers.
QEL_3dPoint point(FuzzInput& in) { return QEL_3dPoint(in.number(), in.number(), in.number()); }
QEL_3dVector vector(FuzzInput& in) { return QEL_3dVector(in.number(), in.number(), in.number()); }

void roots(FuzzInput& in)
{
    // All five are drawn whatever the degree; degree 3, for example, uses the first four.
    double c[5];
    for (double& x : c)
        x = in.number();
    const bool unique = in.byte() % 2;
    QEL_ListOfDouble found;
    const size_t degree = 1 + in.index(4);
    switch (degree) {
    case 1: QEL_AlgebraUtils::findRoots(c[0], c[1], found); break;
    case 2: QEL_AlgebraUtils::findRoots(c[0], c[1], c[2], found, unique); break;
    case 3: QEL_AlgebraUtils::findRoots(c[0], c[1], c[2], c[3], found, unique); break;
    default: QEL_AlgebraUtils::findRoots(c[0], c[1], c[2], c[3], c[4], found, unique); break;
    }
    // The bound must hold for zero, infinite or NaN coefficients too, and whether or not unique is
    // set.
    FUZZ_CHECK(found.size() <= degree);
    for (size_t i = 0; i < found.size(); ++i)
        FUZZ_CHECK(!std::isnan(found[i]));
}

// Builds t from one to four random parts, so that inversion and application also meet products of
// degenerate transformations.
void transformations(FuzzInput& in)
{
    QEL_Transformation3d t;
    const int steps = in.smallInt(1, 4);
    for (int k = 0; k < steps; ++k) {
        switch (in.byte() % 5) {
        case 0: t.appendTrafo(QEL_Transformation3d(point(in), in.number())); break;
        case 1: t.appendTrafo(QEL_Transformation3d(point(in), vector(in), in.number(), in.number(), in.number())); break;
        case 2: t.appendTrafo(QEL_Transformation3d(point(in), point(in), point(in), point(in), in.byte() % 2)); break;
        case 3: t.prependTrafo(QEL_Transformation3d(QEL_Plane(point(in), vector(in)), in.number())); break;
        default: t.appendTrafo(QEL_Transformation3d(vector(in))); break;
        }
    }
    QEL_Transformation3d inverse;
    // A failed inversion must still leave a defined output, the identity.
    if (!t.getReverseTrafo(inverse))
        FUZZ_CHECK(inverse.isIdentity());
    (void)t.getScalingFactor();
    QEL_3dPoint p = point(in);
    t.applyTrafo(p);
    QEL_Line3d line(point(in), vector(in));
    line.transform(t);

    const QEL_Transformation2d flat(QEL_2dPoint(in.number(), in.number()), in.byte() % 2, in.number(), in.number());
    (void)flat.getScalingFactor();
    // Constructed from (1, 1) instead of by default, so that on failure the identity has to be
    // written by getReverseTrafo.
    QEL_Transformation2d inverse2(QEL_2dVector(1, 1));
    if (!flat.getReverseTrafo(inverse2))
        FUZZ_CHECK(inverse2.isIdentity());
}

// The axis vectors are drawn independently: nothing makes them perpendicular, finite or different
// from zero.
void boxes(FuzzInput& in)
{
    const QEL_BoundingCuboid a(point(in), vector(in), vector(in), vector(in));
    const QEL_BoundingCuboid b(point(in), vector(in), vector(in), vector(in));
    (void)a.isDisjunctTo(b);
    (void)a.isHitBy(QEL_Line3d(point(in), vector(in)));
    (void)a.includes(b, in.byte() % 2);
    (void)a.isEqual(b, in.number());
    const QEL_BoundingRectangle r(QEL_2dPoint(in.number(), in.number()), QEL_2dVector(in.number(), in.number()),
                                  QEL_2dVector(in.number(), in.number()));
    const QEL_BoundingRectangle s(QEL_2dPoint(in.number(), in.number()), QEL_2dVector(in.number(), in.number()),
                                  QEL_2dVector(in.number(), in.number()));
    (void)r.isDisjunctTo(s);
    (void)r.isHitBy(QEL_Line2d(QEL_2dPoint(in.number(), in.number()), QEL_2dVector(in.number(), in.number())));
}

class Polynomial : public QEL_NLEBoundedDifferentiableEquation {
public:
    // Copies three coefficients, so the caller's array need not outlive the object. The bounds are
    // passed on as drawn, possibly reversed or NaN.
    Polynomial(double lower, double upper, const double* c)
        : QEL_NLEBoundedDifferentiableEquation(lower, upper), m_c{c[0], c[1], c[2]}
    {
    }
    // Horner's scheme: coefficients 1, 2, 3 at t = 2 give 1 + 2 * (2 + 2 * 3) = 17, and the
    // derivative below gives 2 + 2 * 2 * 3 = 14.
    double getValue(double t, int) const override { return m_c[0] + t * (m_c[1] + t * m_c[2]); }
    double getDerivative(double t, int) const override { return m_c[1] + 2 * t * m_c[2]; }

private:
    double m_c[3];
};

class Linear : public QEL_IVPSystem {
public:
    Linear(double a, double b) : QEL_IVPSystem(2), m_a(a), m_b(b) {}
    bool computeDerivative(double t, const double* y, double* d) const override
    {
        d[0] = m_a * y[1] + t;
        d[1] = m_b * y[0];
        // Reports failure only when d[0] is not finite and m_a is exactly 0.5. With any other m_a
        // the non-finite derivative is passed on as a success, so the integrators meet both cases.
        return std::isfinite(d[0]) || m_a != 0.5;
    }

private:
    double m_a, m_b;
};

void solvers(FuzzInput& in)
{
    double c[3] = {in.number(), in.number(), in.number()};
    const Polynomial equation(in.number(), in.number(), c);
    QEL_NLEBoundedNewtonSolver newton(equation);
    newton.setCyclic(in.byte() % 2);
    newton.setTolerance(in.number());
    // The range includes zero and negative limits.
    newton.setMaxIerations(in.smallInt(-2, 40));
    double t = 0, value = 0;
    // The limit is read back from the solver instead of reusing the number drawn for it. A NaN
    // value fails the comparison, so it cannot pass as a solution.
    if (newton.solve(in.number(), &t, &value))
        FUZZ_CHECK(std::fabs(value) < newton.getTolerance());

    const Linear system(in.number(), in.number());
    const double start[2] = {in.number(), in.number()};
    const QEL_Interval bounds[2] = {QEL_Interval(in.number(), in.number()), QEL_Interval(-10, 10)};
    const double t0 = in.number(), t1 = in.number(), h = in.number();
    QEL_IVPRungeKuttaSolver rk(system);
    QEL_IVPHeunSolver heun(system);
    double y[2];
    // The integrators take every step they are asked for (up to about 2^31): keep runs short so
    // that an input is a test of the code, not of patience.
    if (!(std::fabs(t1 - t0) > 1e5 * std::fabs(h))) {
        // The negated condition lets NaN through, since a comparison with NaN is false; the solver
        // has to end such runs by itself. A zero h gets here only if t1 - t0 is zero or NaN.
        const QEL_IVPSolverStatistics s = rk.solve(t0, start, in.byte() % 2 ? bounds : nullptr, t1, h, y, in.number());
        FUZZ_CHECK(s.getErrorCode() >= 0 && s.getErrorCode() <= 3);
        FUZZ_CHECK(s.getStepCount() >= 0);
    }
    // Rows only for short runs.
    if (std::fabs(t1 - t0) <= 64 * std::fabs(h)) {
        // Two doubles per row and 70 rows, more than the 64 steps the condition admits. Unlike the
        // test above, this one turns NaN away.
        std::vector<double> rows(2 * 70);
        const QEL_IVPSolverStatistics r = heun.solveIntermediate(t0, start, t1, h, rows.data(), in.number());
        FUZZ_CHECK(r.getErrorCode() >= 0 && r.getErrorCode() <= 3);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 4) {
    case 0: roots(in); break;
    case 1: transformations(in); break;
    case 2: boxes(in); break;
    default: solvers(in); break;
    }
    return 0;
}
