#pragma once

// The per-rail-sample solutions of the profile surface's target modes and the bookkeeping on them:
// solving outward from the middle, bisecting to where a solution starts or stops, and start values
// between samples. The solver itself is the caller's, so these steps hold for every target kind.

#include <cstddef>
#include <functional>
#include <vector>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/2dPoint.h"

namespace qel_detail {

constexpr std::size_t TARGET_NO_INDEX = static_cast<std::size_t>(-2);

/// One sample's solution: the target index (surfaces) or parameter (curve), the touch parameters on
/// a target surface and the two numbers of the transformation.
struct TargetSolution {
    std::size_t index = TARGET_NO_INDEX;
    double parameter = QEL_UNSET;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    QEL_2dPoint data = QEL_2dPoint::Unset;
};

/// What a target kind decides about solutions.
struct TargetKind {
    /// Target surfaces rather than a target curve.
    bool surfaces = false;
    /// Whether the solution is complete: surfaces need an index and touch parameters, a curve a
    /// target parameter.
    bool isSolved(TargetSolution const& s) const;
    /// The failure outputs of the solver.
    TargetSolution unsolved() const { return TargetSolution(); }
};

/// Solves the rail parameter from the start values in the solution (refining: while bisecting, when
/// the solver keeps to the start target); on failure the solution becomes unsolved.
using TargetSolver = std::function<bool(double t, TargetSolution& solution, bool refining)>;
/// Inserts a rail sample at the position with the parameter into the caller's own per-sample lists
/// (the solutions are inserted by the bookkeeping).
using SampleInserter = std::function<void(std::size_t position, double t)>;

/// Solves sample floor(n/2) blind, then the later samples in order and the earlier ones backwards,
/// each from the neighbour solved just before.
void solveOutward(QEL_ListOfDouble const& samples, std::vector<TargetSolution>& solutions,
                  TargetSolver const& solve);

/// Bisects [a, b] down to stop length; success moves b when movesUpper, else a. good holds the
/// values to start from and ends with those of the last success.
void bisect(double& a, double& b, double stop, bool movesUpper, TargetSolution& good, TargetSolver const& solve);

/// Refines both ends of the first run of solved samples (strictInsert: no sample repeating an
/// existing parameter) and, with surfaces, every change of target between neighbours. Inserted
/// samples go into samples, solutions and, through insert, the caller's lists.
void refineSamples(TargetKind const& kind, QEL_ListOfDouble& samples, std::vector<TargetSolution>& solutions,
                   TargetSolver const& solve, SampleInserter const& insert, bool strictInsert);

/// Start values at t from the per-sample solutions (a list shorter than the samples counts as unsolved
/// beyond its end); false with fewer than two samples, else true whether or not values were found
/// (out untouched when none).
bool initialSolution(TargetKind const& kind, QEL_ListOfDouble const& samples,
                     std::vector<TargetSolution> const& solutions, double t, TargetSolution& out);

/// The angle brought into (-pi, pi].
double principalAngle(double angle);
/// The point is not the unset point.
inline bool isSetPoint(QEL_2dPoint const& p) { return p != QEL_2dPoint::Unset; }

/// Angles closer than a quarter turn on the circle (either unset counts as close).
bool withinQuarterTurn(double angle, double previous);

} // namespace qel_detail
