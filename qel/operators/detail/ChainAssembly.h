#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/operators/Curve3dConnectOperator.h"

namespace qel_detail {

/// The leading-chain index that names no chain.
constexpr std::size_t NO_CHAIN = static_cast<std::size_t>(-2);

inline bool isChainSide(int side) { return side == 0 || side == 1; }

/// The approximation options that the blend and duct creators share; only the knot merging
/// default differs between them.
struct ChainApproxOptions {
    explicit ChainApproxOptions(bool merging) : knotMerging(merging) {}

    double deviationTolerance = 0.001;
    double relativeLengthTolerance = 0.02;
    bool discreteSeamShift = true;
    std::size_t limitNSegments = 100;
    QEL_ApproxUtils::Weight smoothingWeightsU{0.02, 0.02, 0.0};
    bool avoidMultipleKnots = false;
    bool ignoreInputKnots = false;
    bool addEquallySpacedKnots = false;
    QEL_ApproxUtils::DiscretisationMethod correlationType = QEL_ApproxUtils::KeepParameters;
    double correlationParameter = QEL_UNSET;
    bool forceReparameterization = false;
    std::size_t divisions = 0;
    std::size_t iterations = 0;
    bool compensation = false;
    bool forceC1Approximation = false;
    ListOfListOfQEL_3dPoint couplingPoints;
    bool knotMerging;
    double knotMergingTolerance = 0.1;
    double shortEdgeTolerance = -QEL_UNSET;
    bool skipPettySegments = false;
    bool keepLinkKnots = false;
    bool forceCubicCouplingMapping = false;
    bool forceLinkCoupling = false;
    bool autoCoupling = false;
    bool tangencyMatching = false;
};

/// The setters of the shared options, written once for both creators. The blend creator keeps
/// the first two coupling point lists (one per side), the duct creator all of them.
class ChainApproxSetters {
public:
    /// Refinement fills the least dense segment with equally spaced knots instead of putting one
    /// knot at the largest deviation; default false.
    void setAddEquallySpacedKnots(bool on) { m_shared.addEquallySpacedKnots = on; }
    /// Without coupling points, compute coupling parameters of the chains; default false.
    void setAutoCoupling(bool on) { m_shared.autoCoupling = on; }
    /// Inner knots of the common knot vector stay simple, also when refined; default false.
    void setAvoidMultipleKnots(bool on) { m_shared.avoidMultipleKnots = on; }
    /// Deviation compensation in every chain fit; default false.
    void setCompensation(bool on) { m_shared.compensation = on; }
    /// The measure by which the chains are re-parameterised and fitted, and its parameter (default
    /// KeepParameters and the unset value). Only the methods the re-parameterisation knows are
    /// stored; any other call changes nothing.
    void setCorrelationType(QEL_ApproxUtils::DiscretisationMethod method, double parameter);
    /// Points that correspond on the chains, one list per coupling (default none); the blend
    /// creator keeps the first two lists, the duct creator all of them.
    void setCouplingPoints(ListOfListOfQEL_3dPoint const& points);
    /// The largest accepted distance between a chain and its fitted curve (default 0.001); 0 or
    /// less switches refinement off.
    void setDeviationTolerance(double tolerance) { m_shared.deviationTolerance = tolerance; }
    /// When the chains are oriented, the seams of closed ones move without knot insertion; default
    /// true.
    void setDiscreteSeamShift(bool on) { m_shared.discreteSeamShift = on; }
    /// The divisions of every chain fit (see QEL_Curve3dApproxOperator); default 0.
    void setDivisions(std::size_t divisions) { m_shared.divisions = divisions; }
    /// Make the common knot vector C1 at every inner knot; default false.
    void setForceC1Approximation(bool on) { m_shared.forceC1Approximation = on; }
    /// Build the coupling mappings cubic, never quadratic; default false.
    void setForceCubicCouplingMapping(bool on) { m_shared.forceCubicCouplingMapping = on; }
    /// Couple at the links without comparing arc lengths; default false.
    void setForceLinkCoupling(bool on) { m_shared.forceLinkCoupling = on; }
    /// Re-parameterise the chains even where their knot vectors or parameter flows agree; default
    /// false.
    void setForceReparameterization(bool on) { m_shared.forceReparameterization = on; }
    /// Start every chain from one span instead of its own fit knot vector; default false.
    void setIgnoreInputKnots(bool on) { m_shared.ignoreInputKnots = on; }
    /// The iterations of every chain fit (see QEL_Curve3dApproxOperator); default 0.
    void setIterations(std::size_t iterations) { m_shared.iterations = iterations; }
    /// Keep the knots at links when petty segments are removed; default false.
    void setKeepLinkKnots(bool on) { m_shared.keepLinkKnots = on; }
    /// Merging of nearby knots of different chains and its tolerance (default 0.1; the flag's
    /// default is false for the blend creator, true for the duct creator). The flag is always
    /// stored, the tolerance only when it is 0 or more.
    void setKnotMerging(bool on, double tolerance);
    /// The most segments of the common knot vector; default 100.
    void setLimitNSegments(std::size_t limit) { m_shared.limitNSegments = limit; }
    /// The relative length difference the automatic coupling accepts; default 0.02.
    void setRelativeLengthTolerance(double tolerance) { m_shared.relativeLengthTolerance = tolerance; }
    /// The smallest arc length of a segment of the common knot vector, active only when positive;
    /// default off.
    void setShortEdgeTolerance(double tolerance) { m_shared.shortEdgeTolerance = tolerance; }
    /// Remove petty segments of each chain's knot vector before merging; default false.
    void setSkipPettySegments(bool on) { m_shared.skipPettySegments = on; }
    /// The smoothing weights of every chain fit, relaxed while refining; default (0.02, 0.02, 0).
    void setSmoothingWeightsU(QEL_ApproxUtils::Weight const& weights) { m_shared.smoothingWeightsU = weights; }
    /// Join neighbouring surfaces of the result tangent-continuously where their shape allows;
    /// default false.
    void setTangencyMatching(bool on) { m_shared.tangencyMatching = on; }

    /// The shared options as stored.
    ChainApproxOptions const& getSharedOptions() const { return m_shared; }

protected:
    /// The options with the creator's knot merging default and the number of coupling lists kept.
    ChainApproxSetters(bool merging, std::size_t couplingLists) : m_shared(merging), m_couplingLists(couplingLists) {}

    /// The shared options.
    ChainApproxOptions m_shared;

private:
    std::size_t m_couplingLists;
};

/// Keeps the leading index on the same chain when the chain that would have become assembled
/// chain i is dropped (the index has followed earlier drops already).
void dropChain(std::size_t i, std::size_t& leading);
/// The leading index, or NO_CHAIN when it names none of the n assembled chains.
void limitLeading(std::size_t& leading, std::size_t n);

/// The link lists of a curve that orientation reversed without moving its seam: the parameters
/// run over the negated range; a closed curve keeps its closure last, at the end of the domain.
void reverseLinks(bool closed, double domainEnd, QEL_ListOfDouble& parameters, ListOfQEL_3dPoint& points);
/// Reverses all link points but the closure.
void reverseAllButLast(ListOfQEL_3dPoint& points);
/// The first link point within tol of p, or the point count.
std::size_t linkNear(ListOfQEL_3dPoint const& points, QEL_3dPoint const& p, double tol);

/// Moves the last entry to the front, times times.
template <class List>
void rotateLastToFront(List& list, std::size_t times)
{
    for (std::size_t k = 0; k < times && list.size() > 1; ++k) {
        const auto last = list.End();
        list.RemoveEnd();
        list.Prepend(last);
    }
}

/// The how many entries lie behind index m (none when m is past the end).
inline std::size_t behind(std::size_t m, std::size_t count) { return m < count ? count - 1 - m : 0; }

/// Clones of the non-empty entries (empty ones stay empty), so that the connect operator, which
/// works in place, never changes the host's curves.
template <class Ptr, class List>
List clonedList(List const& input)
{
    List out(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        out.Append(input[i].IsValid() ? Ptr(input[i]->clone()) : Ptr());
    return out;
}

/// Whether the domain is a finite interval of positive length; a connected curve without one is
/// no usable rail.
inline bool hasProperDomain(QEL_Curve3d const& curve)
{
    const QEL_Interval d = curve.getDomain();
    return std::isfinite(d.getMin()) && std::isfinite(d.getMax()) && d.getMin() != QEL_UNSET &&
           d.getMax() != QEL_UNSET && d.getMin() < d.getMax();
}

/// Gives every link point that its parameter misses by more than tol the parameter of its closest
/// point: the connect operator's parameters of some composite strips do not name their links.
void repairLinkParameters(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble& parameters, ListOfQEL_3dPoint const& points,
                          double tol);

/// Joins each chain into one curve of the assembled kind with the configured connect operator,
/// drops the chains that fail (the leading index follows), appends the link lists (and the pieces
/// when asked for) and orients the assembled curves alike, reporting the reversed and shifted ones.
template <class Ptr, class List, class Chains, class MakeList>
void assembleChains(QEL_Curve3dConnectOperator& connect, Chains const& chains, MakeList makeList,
                    std::size_t& leading, List& assembled, ListOfQEL_ListOfDouble& parameters,
                    ListOfListOfQEL_3dPoint& points, ListOfListOfQEL_Curve3d_ptr* pieces, bool seamShift,
                    double seamValue, QEL_ListOfBool& reversed, QEL_ListOfBool& shifted)
{
    for (std::size_t i = 0; i < chains.size(); ++i) {
        connect.setInputList(makeList(chains[i]));
        const Ptr curve = connect.run() ? Ptr(connect.getResult(0)) : Ptr();
        if (curve.IsNull() || !hasProperDomain(*curve)) {
            dropChain(assembled.size(), leading);
            continue;
        }
        QEL_ListOfDouble linkParameters;
        ListOfQEL_3dPoint linkPoints;
        connect.getResultLinkParameters(linkParameters, 0);
        connect.getResultLinks(linkPoints, 0);
        assembled.Append(curve);
        parameters.Append(linkParameters);
        points.Append(linkPoints);
        if (pieces == nullptr)
            continue;
        ListOfQEL_Curve3d_ptr members;
        connect.getResultList(members, 0);
        // A single curve comes back as the assembled curve itself; its piece must not turn twice.
        for (std::size_t k = 0; k < members.size(); ++k) {
            if (members[k].DataPtr() == curve.DataPtr())
                members[k] = QEL_Curve3d_ptr(curve->clone());
        }
        pieces->Append(members);
    }
    limitLeading(leading, assembled.size());
    QEL_Curve3dConnectOperator::orientCurves(assembled, reversed, shifted, seamShift, seamValue, false, QEL_UNSET,
                                             QEL_3dPoint::Unset);
}

} // namespace qel_detail
