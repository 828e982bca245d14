#pragma once

// Steps shared by the offset surface's refinement and the refinement of its mapped trim pieces:
// sample placement along a knot vector, parameters stretched by how far the mapped samples move,
// the fitting knot vector on them and the placement of one new knot.

#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"

namespace qel_detail {

/// Largest finite double: the deviation before any fit.
constexpr double OFFSET_NO_DEVIATION = 1.7976931348623157e308;
/// The closeness of two knot values.
constexpr double OFFSET_KNOT_TOL = 1.1920928955078125e-7;

/// Spans of a working knot vector with their arc lengths, for the short-edge rule.
struct SpanLengths {
    std::vector<double> start, end, length;
    bool empty() const { return length.empty(); }
    void add(double a, double b, double h)
    {
        start.push_back(a);
        end.push_back(b);
        length.push_back(h);
    }
};

/// Each distinct knot followed by perSpan - 1 inner samples of its span, then the last knot.
void sampleParameters(QEL_ListOfDouble const& knots, size_t perSpan, QEL_ListOfDouble& t);

/// Stretched parameters from t: each step is the distance of the mapped samples over the distance
/// of the original ones times the parameter step (the original distance itself where that is at
/// most 1e-12). False when a point is not finite or the smallest step is at most 1e-12.
template <class P>
bool stretchParameters(QEL_ListOfDouble const& t, std::vector<P> const& before, std::vector<P> const& after,
                       QEL_ListOfDouble& out)
{
    const size_t n = t.size();
    if (n < 2 || before.size() != n || after.size() != n)
        return false;
    out.resize(n);
    out[0] = t[0];
    double smallest = OFFSET_NO_DEVIATION;
    for (size_t j = 1; j < n; ++j) {
        const double delta = (before[j] - before[j - 1]).Length();
        const double step = delta > 1e-12 ? (after[j] - after[j - 1]).Length() / delta * (t[j] - t[j - 1]) : delta;
        if (!std::isfinite(step))
            return false;
        smallest = step < smallest ? step : smallest;
        out[j] = out[j - 1] + step;
    }
    return smallest > 1e-12 && std::isfinite(out[n - 1]);
}

/// The knot vector on the stretched values at the distinct knots (every perSpan-th value), with
/// the multiplicities given and the first of them as degree, cycled when seam > 0; empty when
/// that is not a valid knot vector.
QEL_KnotVector fittingKnots(QEL_ListOfDouble const& stretched, size_t perSpan, QEL_ListOfSizeType const& multiplicities,
                            int seam);

/// The span lengths of knots measured by the arc lengths at its distinct knots.
void spanLengths(QEL_ListOfDouble const& knots, QEL_ListOfDouble const& arcLengths, SpanLengths& spans);

/// The knot whose insertion puts a Greville abscissa at x, or x itself when there is none inside
/// domain or it sits near either of its neighbouring abscissae.
double knotForAbscissa(QEL_KnotVector const& knots, double x, QEL_Interval const& domain);

enum class KnotInsertion { Inserted, Refused };

/// Moves y away from the knots beside it (by the fraction 0.001, or by the short edge over the
/// length of the span it splits) and inserts it once. Refused when that span is shorter than twice
/// the short edge or the insertion fails; the span lengths are split in the parameter ratio.
KnotInsertion insertNear(QEL_KnotVector& knots, double& y, double shortEdge, SpanLengths& spans);

} // namespace qel_detail
