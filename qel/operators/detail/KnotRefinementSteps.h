#pragma once

// Steps of the knot-vector searches of the approximation operators: relaxing a smoothing weight
// and placing a new knot near the parameter of the worst deviation.

#include <cmath>
#include <cstddef>

#include "qel/fitting/ApproxUtils.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"

namespace qel_detail {

/// One relaxation of a smoothing weight: halved above the threshold, set to 0 when the
/// threshold is 0; a weight that is not finite goes to 0 at once (halving would never end).
inline bool relax(double& w, double threshold)
{
    if (!std::isfinite(w)) {
        w = 0.0;
        return true;
    }
    if (!(w > threshold))
        return false;
    w = threshold > 0.0 ? 0.5 * w : 0.0;
    return true;
}

/// The knot placed for a new Greville abscissa at the parameter of the worst deviation, kept away
/// from the knots beside it; multiplicity and whether a new knot value is needed.
struct Candidate {
    double knot = QEL_UNSET;
    size_t multiplicity = 1;
    bool isNew = true;
};

inline Candidate candidate(QEL_KnotVector const& knots, QEL_Interval const& startDomain, double par, double shift,
                    size_t multiplicityLimit)
{
    Candidate c;
    double local = QEL_UNSET;
    double k = knots.getKnotOfGrevilleAbscissa(par, &local);
    if (isUnset(k) || !std::isfinite(k) || !startDomain.contains(k) || isUnset(local) || local < 0.02 || local > 0.98)
        k = par;
    const double s = std::isfinite(shift) ? shift : 0.0;
    const size_t p = knots.getPrevKnotIndex(k, false), n = knots.getNextKnotIndex(k, false);
    const bool hasPrev = p != QEL_KnotVector::NO_INDEX, hasNext = n != QEL_KnotVector::NO_INDEX;
    const double a = hasPrev ? knots.getKnotValue(p) : QEL_UNSET, b = hasNext ? knots.getKnotValue(n) : QEL_UNSET;
    if (!hasPrev && hasNext) {
        k = k + (b - k) * s;
    } else if (!hasNext && hasPrev) {
        k = k - (k - a) * s;
    } else if (hasPrev && hasNext && n == p + 1) {
        const double h = (b - a) * s;
        if (k - a < 0.5 * h) {
            c.multiplicity = knots.getKnotMultiplicity(p) + 1;
            if (c.multiplicity <= multiplicityLimit) {
                k = a;
                c.isNew = false;
            } else {
                k = a + h;
            }
        } else if (b - k < 0.5 * h) {
            c.multiplicity = knots.getKnotMultiplicity(n) + 1;
            if (c.multiplicity <= multiplicityLimit) {
                k = b;
                c.isNew = false;
            } else {
                k = b - h;
            }
        } else if (k - a < h) {
            k = a + h;
        } else if (b - k < h) {
            k = b - h;
        }
    } else if (hasPrev && hasNext) {
        c.multiplicity = knots.getKnotValueMultiplicity(k) + 1;
        if (c.multiplicity < multiplicityLimit)
            c.isNew = false;
        else if (k - a <= b - k)
            k = k + (b - k) * s;
        else
            k = k - (k - a) * s;
    }
    c.knot = k;
    return c;
}

inline bool applyCandidate(QEL_KnotVector& knots, Candidate const& c)
{
    if (!std::isfinite(c.knot))
        return false;
    QEL_KnotVector copy(knots);
    const bool ok = c.isNew ? copy.insertKnot(c.knot, 1) : copy.setKnotValueMultiplicity(c.knot, c.multiplicity);
    if (ok && copy.isValid(false))
        knots = copy;
    return ok && knots.isValid(false);
}

/// The first applicable smoothing relaxation over the directions (the first before the second, w3
/// before w2 before w1, halving above 0.01 before setting to 0).
inline bool relaxSmoothing(QEL_ApproxUtils::Weight* const smoothing, QEL_KnotVector const* knots, bool const* cyclic,
                           int directions = 2)
{
    for (double threshold : {0.01, 0.0}) {
        for (int d = 0; d < directions; ++d)
            if (cyclic[d] && relax(smoothing[d].w3, threshold))
                return true;
        for (int d = 0; d < directions; ++d)
            if (knots[d].getControlPointCount() > 3 && knots[d].getDegree() > 2 && relax(smoothing[d].w2, threshold))
                return true;
        for (int d = 0; d < directions; ++d)
            if (knots[d].getControlPointCount() > 2 && knots[d].getDegree() > 1 && relax(smoothing[d].w1, threshold))
                return true;
    }
    return false;
}

} // namespace qel_detail
