#pragma once

#include <cstddef>
#include <functional>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/detail/ChainAssembly.h"
#include "qel/surfacecurves/Strip.h"

/// The simultaneous approximation of the blend and duct creators' chains: every chain becomes a
/// NURBS curve on one common knot vector, coupled places on one knot of it, and the knot vector is
/// refined until every chain meets the deviation tolerance.
///
/// How the creators use it (the blend run with its two assembled strips, the duct run with its
/// trimmed rail copies):
///   qel_detail::ChainFitInput in;            // fill from the creator's settings and chains
///   qel_detail::ChainFitOutput out;          // deviation fields, flags, split knots
///   qel_detail::approxChainsSimultaneously(in, out, knotVector, closed, curves);
/// On return knotVector is the common knot vector (on [0, 1], or the leading rail's domain for the
/// duct); closed tells whether the chains were fitted closed; curves[i] is chain i's fitted NURBS
/// curve on knotVector (moved onto the chain's domain), or empty when no fit of chain i succeeded.
/// The call never fails as a whole and reads nothing of its output arguments.
namespace qel_detail {

struct ChainFitInput {
    ChainApproxOptions const* options = nullptr;
    /// The chains as curves. For the blend creator also as strips (same objects): then the
    /// blend's rules apply (NURBS working curves of NURBS-like strips, strip seam tests, coupling
    /// framed by the strips' domains, avoid-multiple-knots on the merge, per-side deviation).
    ///@{
    ListOfQEL_Curve3d_ptr chains;
    ListOfQEL_Strip_ptr const* strips = nullptr;
    ///@}
    std::size_t leading = NO_CHAIN;   ///< the leading chain, NO_CHAIN for none
    std::size_t degree = 0;           ///< the degree along the chains, 0 free
    std::size_t segments = 0;         ///< the segment count, 0 free
    std::size_t maxSegments = 0;      ///< the most segments, 0 none
    double distanceTolerance = 0.01;  ///< the distance tolerance of the chains
    /// Blend only.
    bool forceKnotAtCoupling = false;
    /// Duct only.
    ///@{
    bool splitPosCoupling = false;
    bool splitApproximation = false;
    ///@}
    /// The coupling operations of the creator (see ChainCoupling.h). couplingParameters runs
    /// when the first coupling point list is not empty; autoCoupling when auto coupling is on and
    /// no points are given; splitParameters (duct) on every call, may be empty.
    ///@{
    std::function<void(ListOfQEL_KnotVector const&, ListOfQEL_ListOfDouble&)> couplingParameters;
    std::function<void(ListOfQEL_ListOfDouble&)> autoCoupling;
    std::function<void(ListOfQEL_KnotVector&, ListOfQEL_ListOfDouble&)> splitParameters;
    ///@}
};

struct ChainFitOutput {
    /// The largest deviation and its points. Blend: per side; duct: entry 0 over all chains.
    ///@{
    double maxDeviation[2] = {0.0, 0.0};
    QEL_3dPoint onInput[2] = {QEL_3dPoint::Origin, QEL_3dPoint::Origin};
    QEL_3dPoint onResult[2] = {QEL_3dPoint::Origin, QEL_3dPoint::Origin};
    ///@}
    /// Blend: whether the first chain has a coupling parameter between its ends, and whether the
    /// coupling re-parameterised the chains.
    ///@{
    bool couplingPresent = false;
    bool couplingReparameterised = false;
    ///@}
    /// Blend: per side, whether the chain was re-parameterised.
    bool reparameterised[2] = {false, false};
    /// Duct: the split knots of the common knot vector are appended here.
    QEL_ListOfDouble* splitParametersU = nullptr;
    /// Fits run, for benchmarks and tests.
    std::size_t fits = 0;
};

void approxChainsSimultaneously(ChainFitInput const& in, ChainFitOutput& out, QEL_KnotVector& knotVector,
                                bool& closed, ListOfQEL_Curve3d_ptr& curves);

/// The merge tolerance of the common knot vector (also the smallest share by which refinement
/// moves a knot): min(tolerance, 0.25) with merging, never below 0.001; 0.001 without.
double mergeTolerance(bool merging, double tolerance);

} // namespace qel_detail
