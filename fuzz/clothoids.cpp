// Clothoids and the clothoid fit on arguments from the fuzzer's bytes: evaluations are finite or
// refused, a refused edit leaves the clothoid as it was, the box holds the evaluated points, and
// the fit always returns (with a valid clothoid when it succeeds).
#include "FuzzInput.h"
#include "qel/curves/Clothoid.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"

#include <cmath>

namespace {

// Every field, for bitwise "left as it was" checks.
template <class C>
struct Snapshot {
    // Copies the fields out through the getters, so the snapshot stays as taken while the clothoid
    // is edited in place.
    explicit Snapshot(C const& c)
        : center(c.getCenter()),
          x(c.getXAxis()),
          y(c.getYAxis()),
          limits(c.getLimits()),
          domain(c.getDomain()),
          tol(c.getParameterSnapTolerance())
    {
    }
    // Goes through sameBits because a clothoid built from raw numbers may hold NaN, and NaN
    // compared with == would look like a change that never happened.
    bool operator==(Snapshot const& o) const
    {
        return sameBits(center, o.center) && sameBits(x, o.x) && sameBits(y, o.y) && sameBits(limits, o.limits) &&
               sameBits(domain, o.domain) && sameBits(tol, o.tol);
    }
    typename C::Point center;
    typename C::Vector x;
    typename C::Vector y;
    QEL_Interval limits;
    QEL_Interval domain;
    double tol;
};

QEL_2dPoint point2(FuzzInput& in) { return QEL_2dPoint(in.number(), in.number()); }
QEL_3dPoint point3(FuzzInput& in) { return QEL_3dPoint(in.number(), in.number(), in.number()); }
QEL_Interval interval(FuzzInput& in) { return QEL_Interval(in.number(), in.number()); }

// A parameter in or near the domain more often than not.
double parameter(FuzzInput& in, QEL_Interval const& domain)
{
    // One byte value in four asks for a raw number. A domain of infinite or NaN length takes the
    // same way, since a fraction of it would give no useful parameter.
    if (in.byte() % 4 == 0 || !std::isfinite(domain.getLength()))
        return in.number();
    // Fractions in 64ths are exact in binary, so 0/64 and 64/64 ask for the domain ends
    // themselves. The range -8 to 72 overshoots each end by an eighth: on the domain [2, 4], 72
    // gives 2 + 2 * 1.125 = 4.25.
    return domain.getValueAtBarycentricCoordinate(in.smallInt(-8, 72) / 64.0);
}

// Evaluates at one drawn parameter and derivative order. A refusal is a proper answer and ends the
// check; an accepted evaluation must come from a valid clothoid, be finite in each value written,
// and lie in the box the caller holds for the current curve.
template <class C, class Box>
void checkEvaluation(C const& c, FuzzInput& in, Box& box)
{
    constexpr size_t dim = C::dimension;
    // Room for the point and seven derivatives, the most that the order n drawn below can ask for:
    // 16 doubles in 2D, 24 in 3D. Raising the bound of n needs a larger array.
    double out[dim * 8];
    const double u = parameter(in, c.getDomain());
    const size_t n = in.index(8);
    bool ok;
    // Chosen at compile time, so each clothoid class needs only the evaluator of its own
    // dimension.
    if constexpr (dim == 2)
        ok = c.evaluate2d(u, out, n, QEL_LIMIT_FROM_BELOW);
    else
        ok = c.evaluate3d(u, out, n, QEL_LIMIT_FROM_BELOW);
    if (!ok)
        return;
    FUZZ_CHECK(c.isValid());
    for (size_t k = 0; k < dim * (n + 1); ++k)
        FUZZ_CHECK(std::isfinite(out[k]));
    // The box holds every point of the curve, up to rounding of the evaluation.
    if (box.isValid() && !box.isEmpty()) {
        // Starts at 1 so that a tiny box near the origin still gets an absolute tolerance of 1e-9.
        // With corners up to 1000 and two axes of length 1, the whole tolerance below is 1e-9 *
        // 1000 + 1e-6 * 2 = 3e-6.
        double size = 1.0;
        for (size_t k = 0; k < dim; ++k)
            size = std::fmax(size, std::fmax(std::fabs(box.getMinCorner()[k]), std::fabs(box.getMaxCorner()[k])));
        const double reach = std::fmax(std::fabs(c.getLimits()[0]), std::fabs(c.getLimits()[1]));
        // The box takes at most four extremes per side, and beyond |t| = 4 the position is the
        // asymptotic form whose extremes differ: below |t| = 2.4 there are at most four.
        if (reach < 2.4)
            FUZZ_CHECK(box.contains(typename C::Point(out), 1e-9 * size + 1e-6 * (c.getXAxis().Length() + c.getYAxis().Length())));
    }
}

// Runs up to eight drawn steps on one clothoid. Each step takes a snapshot first, and the checks
// after the switch apply to whichever edit was chosen. The box is carried from step to step so
// that evaluations can be held against it.
template <class C, class Box, class Trafo>
void exercise(C& c, FuzzInput& in, Trafo const& trafo)
{
    Box box;
    // A box is given exactly when the clothoid is valid, and a refusal must leave the box empty.
    const bool boxed = c.getBoundingBox(box);
    FUZZ_CHECK(boxed == c.isValid());
    if (!boxed)
        FUZZ_CHECK(box.isEmpty());
    (void)c.getFitKnotVector();
    for (int step = 0; step < 8 && !in.empty(); ++step) {
        const Snapshot<C> before(c);
        const bool valid = c.isValid();
        // Steps that give no verdict leave this true. They skip the comparison with the snapshot
        // but must still keep a valid clothoid valid.
        bool ok = true;
        switch (in.byte() % 9) {
        case 0: checkEvaluation(c, in, box); break;
        case 1: ok = c.trim(interval(in)); break;
        case 2: ok = c.extend(interval(in)); break;
        case 3: ok = c.setDomain(interval(in)); break;
        case 4: {
            ok = c.revert();
            if (ok) {
                // Reverting a second time must restore every field bit for bit. Swapping and
                // negating undo exactly; a revert that rounds would fail here. The copy takes the
                // second revert, so c stays reverted for the next steps.
                C twice(c);
                FUZZ_CHECK(twice.revert());
                FUZZ_CHECK(Snapshot<C>(twice) == before);
            }
            break;
        }
        case 5: ok = c.transform(trafo); break;
        case 6: {
            QEL_ListOfDouble a;
            QEL_ListOfDouble b;
            // Only a query on a clothoid: nothing may change even when it succeeds, and success
            // must fill both lists with two values each.
            ok = c.smoothParameterization(in.byte() % 2, &a, &b);
            FUZZ_CHECK(Snapshot<C>(c) == before);
            FUZZ_CHECK(!ok || (a.size() == 2 && b.size() == 2));
            break;
        }
        case 7: c.setParameterSnapTolerance(in.number()); break;
        default: {
            C copy(c);
            // Axes whose squared length overflows have no angle to compare.
            const bool moderate = c.getXAxis().Length() < 1e100 && c.getYAxis().Length() < 1e100;
            // A valid clothoid equals its copy at zero tolerance. The lengths are tested with <,
            // so a NaN length also counts as not moderate and skips the check.
            FUZZ_CHECK(!valid || !moderate || copy.isEqual(c, 0.0));
            // No tolerance, however odd, may make a clothoid count as closed.
            FUZZ_CHECK(!c.isClosed(in.number()));
            break;
        }
        }
        if (!ok)
            FUZZ_CHECK(Snapshot<C>(c) == before);
        // Edits keep a valid curve valid (an overflowing one is refused).
        if (ok && valid)
            FUZZ_CHECK(c.isValid());
        // Without this refresh, an evaluation after a trim, extension or transformation would be
        // held against the box of the old curve. A refused edit needs none, because the curve is
        // unchanged.
        if (ok)
            c.getBoundingBox(box);
    }
}

void fit(FuzzInput& in)
{
    QEL_Curve2dPoint first;
    QEL_Curve2dPoint second;
    double a[4];
    double b[4];
    for (double& v : a)
        v = in.number();
    for (double& v : b)
        v = in.number();
    // Four doubles cover a 2D point and one 2D derivative, the most that a drawn order of 0 or 1
    // can need.
    first.setData(in.index(2), a, QEL_LIMIT_FROM_BELOW);
    second.setData(in.index(2), b, QEL_LIMIT_FROM_BELOW);
    QEL_2dPoint center;
    double A = 0.0;
    double angle = 0.0;
    bool clockwise = false;
    QEL_Interval limits;
    // The fit may refuse freely, and its outputs are then not used. On success they must build a
    // valid clothoid as they stand.
    if (QEL_Clothoid2d::evalParameter(first, second, center, A, angle, clockwise, limits)) {
        const QEL_Clothoid2d c(center, A, angle, clockwise, limits, QEL_Interval::Unit);
        FUZZ_CHECK(c.isValid());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The first byte picks how the clothoid is made: from two axis vectors, from A and an angle,
    // in space from a plane and a planar clothoid, or by the fit.
    switch (in.byte() % 4) {
    case 0: {
        QEL_Clothoid2d c(point2(in), QEL_2dVector(in.number(), in.number()), QEL_2dVector(in.number(), in.number()),
                         interval(in), interval(in));
        exercise<QEL_Clothoid2d, QEL_BoundingBox2d>(c, in,
                                                    QEL_Transformation2d(point2(in), in.byte() % 2, in.number(), in.number()));
        break;
    }
    case 1: {
        const QEL_2dPoint center = point2(in);
        const double A = in.number();
        const double angle = in.number();
        QEL_Clothoid2d c(center, A, angle, in.byte() % 2, interval(in), interval(in));
        exercise<QEL_Clothoid2d, QEL_BoundingBox2d>(c, in, QEL_Transformation2d(QEL_2dVector(in.number(), in.number())));
        break;
    }
    case 2: {
        QEL_Plane plane;
        plane.defineByFrame(point3(in), QEL_3dVector(in.number(), in.number(), in.number()),
                            QEL_3dVector(in.number(), in.number(), in.number()));
        QEL_Clothoid2d_ptr planar;
        // One byte value in four leaves the planar clothoid null. The 3D clothoid must then report
        // itself invalid, and it still goes through all the steps below.
        if (in.byte() % 4 != 0) {
            const QEL_2dPoint center = point2(in);
            const double A = in.number();
            const double angle = in.number();
            planar.Create(new QEL_Clothoid2d(center, A, angle, in.byte() % 2, interval(in), interval(in)));
        }
        QEL_Clothoid3d c(plane, planar);
        FUZZ_CHECK(!planar.IsNull() || !c.isValid());
        exercise<QEL_Clothoid3d, QEL_BoundingBox3d>(c, in, QEL_Transformation3d(QEL_3dVector(in.number(), in.number(), in.number())));
        break;
    }
    default: fit(in); break;
    }
    return 0;
}
