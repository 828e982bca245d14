#pragma once

#include "qel/math/Interval.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/detail/KnotSearch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace qel_detail {

/// The snap tolerance of knot insertion: NaN gives the default, zero is allowed.
inline double knotSnapTolerance(double tol)
{
    constexpr double standard = 1.1920928955078125e-7;
    if (std::isnan(tol))
        tol = standard;
    return QEL_SimpleFunctions::validateTolerance(tol, true, standard, 2.220446049250313e-16, 0.01);
}

/// The knot queries of knot insertion, on a knot vector that passes isValid(true). Each answers as
/// the knot vector's own query of the same role, but by binary search and local walks instead of
/// the scans over all knots those make, so that one insertion costs no pass over the curve.
struct KnotLookup {
    const double* K;
    size_t p;
    size_t n;
    size_t count;

    explicit KnotLookup(QEL_KnotVector const& kv)
        : K(kv.getKnot(0)), p(kv.getDegree()), n(kv.getControlPointCount()), count(kv.getKnotCount())
    {
    }

    size_t firstAbove(double t, size_t lo, size_t hi) const
    {
        return firstNotBefore(K, lo, hi, [t](double knot) { return knot <= t; });
    }
    size_t firstNotBelow(double t, size_t lo, size_t hi) const
    {
        return firstNotBefore(K, lo, hi, [t](double knot) { return knot < t; });
    }
    QEL_Interval domain() const { return QEL_Interval(K[p - 1], K[n - 1]); }
    /// isValid(false): what isValid(true) leaves out are the two end spans.
    bool strict() const { return K[p - 1] < K[p] && K[n - 2] < K[n - 1]; }
    /// getKnotMultiplicity(i), i < count.
    size_t multiplicity(size_t i) const
    {
        size_t first = i;
        while (first > 0 && K[first - 1] == K[i])
            --first;
        size_t last = i;
        while (last + 1 < count && K[last + 1] == K[i])
            ++last;
        return last - first + 1;
    }
    /// The number of stored knots equal to t.
    size_t countOf(double t) const
    {
        const size_t last = count - 1;
        if (!(t >= K[0] && t <= K[last]))
            return 0;
        size_t i = firstNotBelow(t, 0, last);
        size_t m = 0;
        while (i <= last && K[i] == t) {
            ++m;
            ++i;
        }
        return m;
    }
    /// getKnotValueMultiplicity(t).
    size_t valueMultiplicity(double t) const { return strict() ? countOf(t) : QEL_KnotVector::NO_INDEX; }
    /// getSpan(getSpanIndex(t)) for t in the closed domain: the span holding t, the last one with
    /// length for the domain end, an invalid interval when there is none.
    QEL_Interval spanOf(double t) const
    {
        if (t < K[n - 1]) {
            const size_t s = firstAbove(t, p, n - 1);
            return QEL_Interval(K[s - 1], K[s]);
        }
        for (size_t s = n - 1; s >= p; --s)
            if (K[s] > K[s - 1])
                return QEL_Interval(K[s - 1], K[s]);
        return QEL_Interval();
    }
    /// The value to insert for t: t snapped to an end of its span within tol (the start first),
    /// with the multiplicity e it already has. False when t lies outside the domain or the
    /// multiplicity of a snapped value cannot be told. above receives getNextKnotIndex(t, false) of
    /// the value when it lies below the domain end.
    bool locate(double& t, double tol, size_t& e, size_t& above) const
    {
        if (!(t >= K[p - 1] && t <= K[n - 1]))
            return false;
        QEL_Interval span;
        above = n - 1;
        if (t < K[n - 1]) {
            above = firstAbove(t, p, n - 1);
            span = QEL_Interval(K[above - 1], K[above]);
        } else {
            span = spanOf(t);
        }
        // A piece shorter than the smallest normal double has basis functions of NaN: a value that
        // close to a knot is that knot, whatever the tolerance.
        const double snap = std::max(tol, std::numeric_limits<double>::min());
        e = 0;
        if (std::fabs(span[0] - t) <= snap) {
            t = span[0];
        } else if (std::fabs(span[1] - t) <= snap) {
            t = span[1];
            while (above < n - 1 && K[above] <= t)
                ++above;
        } else {
            return true;
        }
        if (!domain().contains(t, false))
            return false;
        e = valueMultiplicity(t);
        return e != QEL_KnotVector::NO_INDEX;
    }
};

/// What an insertion of value (existing multiplicity e) to multiplicity m, or of m more copies,
/// asks for: at most p copies at a domain end, p + 1 inside.
struct InsertionRequest {
    bool atStart;
    bool atEnd;
    size_t multiplicity;
    bool acceptable;
    size_t copies;
    size_t boehmCopies;

    InsertionRequest(KnotLookup const& kv, double value, size_t e, size_t m, bool additive)
        : atStart(value == kv.K[kv.p - 1]), atEnd(value == kv.K[kv.n - 1]), multiplicity(additive ? m + e : m),
          acceptable(multiplicity <= (atStart || atEnd ? kv.p : kv.p + 1)),
          copies(multiplicity > e ? multiplicity - e : 0), boehmCopies(copies < kv.p ? copies : kv.p)
    {
    }
};

} // namespace qel_detail
