#pragma once

// The working state of the simultaneous approximation, shared by its two halves: the common
// knot vector and re-parameterised working curves (ChainApproximation.cpp) and the fit with its
// refinement (ChainSimultaneousFit.cpp).

#include <cstddef>
#include <limits>
#include <vector>

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/detail/ChainApproximation.h"

namespace qel_detail {

constexpr double CHAIN_KNOT_TOL = 1.1920928955078125e-07;
constexpr double CHAIN_BIG = std::numeric_limits<double>::max();

/// The curve as a NURBS curve when it is one, else empty.
QEL_NurbsCurve3d_ptr asNurbs(QEL_Curve3d_ptr const& c);
/// The segment of the ascending values that holds x (the first or last one beyond them).
std::size_t segmentOf(QEL_ListOfDouble const& values, double x);
/// Whether every value is above the one before it.
bool strictlyIncreasing(QEL_ListOfDouble const& v);

/// The state of one call; letters as in the steps of the approximation.
struct Run {
    ChainFitInput const& in;
    ChainFitOutput& out;
    ChainApproxOptions const& o;
    std::size_t n;
    int s = -1;
    ListOfQEL_KnotVector K;
    ListOfQEL_ListOfDouble C;
    ListOfQEL_ListOfDouble S;
    ListOfQEL_Curve3d_ptr W;
    ListOfQEL_ListOfDouble Q;
    std::vector<bool> reparameterised;
    bool mergeReparameterised = false;
    QEL_KnotVector common;
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    ListOfQEL_ListOfDouble P;
    double shift = 0.0;
    double tm = 0.001;
    std::vector<double> L;
    std::vector<bool> splitKnot;

    Run(ChainFitInput const& input, ChainFitOutput& output)
        : in(input), out(output), o(*input.options), n(input.chains.size()), reparameterised(n, false)
    {
    }
    bool blend() const { return in.strips != nullptr; }

    void chainKnotVectors();
    void coupling();
    void couplingReparameterisation();
    void measureReparameterisation();
    bool merge();
    void leadingChain();
    void multiplicitiesAndSegments();
    void mergeReparameterisation();
};

/// Fits every chain on the common knot vector, refining it until each meets the tolerance; the
/// fitted curves go to curves, the deviations to run.out.
void fitChains(Run& run, bool& closed, ListOfQEL_Curve3d_ptr& curves);

} // namespace qel_detail
