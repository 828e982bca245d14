#pragma once

#include "qel/nurbs/KnotVector.h"

#include <cstddef>
#include <vector>

namespace qel_detail {

/// The control points of a B-spline on a refinement of its knots, in one pass from the top down
/// (the textbook refinement recurrence): each old point is moved once and each added knot costs one
/// sweep over the degree points it changes. Knots are stored as QEL_KnotVector stores them: knots
/// holds count + degree - 1 values, refined those and `added` more, each added knot strictly inside
/// the domain [knots[degree-1], knots[count-1]]. Points are blocks of stride doubles (homogeneous
/// coordinates for rational curves); out receives count + added of them and must not overlap points.
void refineControlPoints(size_t degree, size_t stride, const double* knots, size_t count, const double* points,
                         const double* refined, size_t added, double* out);

/// The same for every line of a net along one direction: direction 0 refines the rows (each
/// `lines` of the other direction's points long) as the points of one curve, direction 1 each of
/// the `lines` rows as a curve of its own. out holds the refined net.
void refineNet(size_t direction, size_t degree, size_t stride, size_t lines, const double* knots, size_t count,
               const double* net, const double* refined, size_t added, double* out);

/// The knots of the piecewise Bezier form of a knot vector clamped at both ends that passes
/// isValid(false): every inner knot raised to multiplicity p (higher ones kept). False when no
/// memory can be had; added receives the number of new knots (0: refined is left alone).
bool piecewiseBezierKnots(QEL_KnotVector const& knots, QEL_KnotVector& refined, size_t& added);

/// A list of values inserted as knots run by run (equal neighbours form a run), each run decided
/// on the knots alone exactly as a single insertion decides it on the curve refined so far:
/// snapping, the multiplicity limits, the split at p+1. Runs that need the control points (clamping
/// at a domain end, the periodic copies of a closed curve) are left to the caller, one at a time.
class KnotListRefinement {
public:
    enum Outcome { DONE, REFUSED, SINGLE };

    /// tol as the single insertion normalises it.
    KnotListRefinement(std::vector<double> const& values, double tol, bool additive);

    /// Room for the knots of every run: knotCount now and at most degree + 1 per run.
    size_t bound(size_t knotCount, size_t degree) const;
    /// Splices the knots of the runs from the current one on into plan, which must pass
    /// isValid(true), up to the end, a refused run or one for the single road (the current one then).
    Outcome plan(QEL_KnotVector& plan);
    /// The value and the number of entries of the current run.
    ///@{
    double runValue() const { return m_values[m_start]; }
    size_t runLength() const { return m_end - m_start; }
    ///@}
    /// The current run went the single road and took the value t.
    void take(double t);
    /// The list as inserted; empty when it is the list given.
    std::vector<double>& used() { return m_used; }

private:
    /// The whole list at once when no run snaps, meets a knot or another run, asks for more than p
    /// copies or needs the points: sorted and merged into the knots, with nothing else to decide.
    bool planAtOnce(QEL_KnotVector& plan);
    /// The end of the run of equal values from the current start.
    void findRunEnd();
    /// The current run took the value t (written back into the used list when it differs in
    /// its bits); the next run becomes current.
    void record(double t);

    std::vector<double> const& m_values;
    double m_tol;
    bool m_additive;
    size_t m_start = 0;
    size_t m_end = 0;
    std::vector<double> m_used;
};

} // namespace qel_detail
