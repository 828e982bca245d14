#pragma once

#include <cstddef>

#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/operators/GeoBaseOperator.h"

namespace qel_detail {

/// The curve connect operator of one dimension, written once: settings, results, chains
/// (CurveConnectChains.h), catenas (CurveConnectCatenas.h), orientation and splitting
/// (CurveConnectOrientation.h) over the traits T, which name the dimension's types and the few
/// steps that differ between the plane and space:
///   Curve, CurvePtr, CurveList, CurveLists, Point, Vector, PointList, VectorList, Nurbs,
///   NurbsPtr, NurbsList, Polyline, PolylinePtr, Normal (a mean-plane normal or a sense),
///   nurbsName, polylineName, rotateClosedChains, closeness(),
///   connectContainer(chain, merging, linearPT, gap, cylinders, joints): rules 3 to 5 (a composite),
///   joinClosure(list, gap): the closure joins of kinds other than NURBS curves (index or NO_INDEX),
///   meanPlane(curve, centre, start, normal), needsReversal(prev, cur), flip(normal),
///   frames(prev, cur, U', W', U, W) of the closed-section sweep.
template <class T>
class CurveConnectShell : public QEL_GeoBaseOperator {
public:
    using CurvePtr = typename T::CurvePtr;
    using CurveList = typename T::CurveList;
    using CurveLists = typename T::CurveLists;
    using NurbsList = typename T::NurbsList;
    using Point = typename T::Point;
    using Vector = typename T::Vector;
    using PointList = typename T::PointList;
    using VectorList = typename T::VectorList;

    /// The answer of the list getters for an index that names no chain or catena.
    static constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-2);

    CurveConnectShell();
    ~CurveConnectShell() override;

    /// The largest gap between two ends that still chains them; default 0.01.
    void setMaxDist(double distance) { m_maxDist = distance; }
    /// The largest tangent angle (radians) that is not a kink, for splitting at kinks and joining
    /// closures; default 0.08726646259971647 (5 degrees).
    void setMaxAngle(double angle) { m_maxAngle = angle; }
    /// With unified domains: joints whose two tangents lie within this angle (radians) are left as
    /// they are; default 0.017453292519943295 (1 degree).
    void setUniAngle(double angle) { m_uniAngle = angle; }
    /// Whether the curves are reparameterised keeping their weights (a linear parameter change);
    /// default false.
    void setLinearPT(bool linear) { m_linearPT = linear; }
    /// Whether each chain is connected into one curve (default true), and whether chains of only
    /// NURBS curves or only polylines merge into one curve of their kind rather than a composite
    /// (default true).
    ///@{
    void setConnectResult(bool connect) { m_connectResult = connect; }
    void setMerging(bool merging) { m_merging = merging; }
    ///@}
    /// Concatenation needs the connected curves, so turning it on turns connecting on too.
    void setConcatenateChains(bool concatenate)
    {
        m_concatenateChains = concatenate;
        if (concatenate)
            m_connectResult = true;
    }
    /// Whether connected NURBS curves get unit domains per piece (see setUniAngle); default false.
    void setUnifyDomains(bool unify) { m_unifyDomains = unify; }
    /// The curves are shared, not copied: a run reverts and reparameterises them in place.
    void setInputList(CurveList const& curves) { m_inputCurves = curves; }

    /// Chains of the input, their connected curves and (on request) catenas; whether any chain was
    /// found. Empty entries of the input are skipped.
    bool run() override;

    /// The connected curve of chain i (shared), or an empty pointer.
    CurvePtr getResult(std::size_t i);
    /// The number of chains of the last run.
    std::size_t getResultCount() const { return m_resultChains.size(); }
    /// The members of chain i (shared) and their count, or NO_INDEX with out empty.
    std::size_t getResultList(CurveList& out, std::size_t i) const;
    /// The number of catenas of the last run.
    std::size_t getResultCatenaCount() const { return m_resultCatenas.size(); }
    /// The members of catena i (shared) and their count, or NO_INDEX with out empty.
    std::size_t getResultCatenaList(CurveList& out, std::size_t i) const;
    /// The links of chain i (its member ends, a closed chain's closure last), their parameters on
    /// the connected curve and the tangent angles there; the count, or NO_INDEX with out empty.
    /// Closure is judged with the current maximum distance.
    ///@{
    std::size_t getResultLinks(PointList& out, std::size_t i) const;
    std::size_t getResultLinkParameters(QEL_ListOfDouble& out, std::size_t i) const;
    std::size_t getResultLinkAngles(QEL_ListOfDouble& out, std::size_t i) const;
    ///@}

    /// Turns every section to run as its predecessor and moves the seams of closed sections to
    /// corresponding places (near the reference point when it is set); the list keeps its length
    /// and order, curve 0 (the first non-empty one) is never reversed. reversed and seams get one
    /// flag per curve. Empty entries get false flags and are passed over.
    ///@{
    static void orientCurves(CurveList& curves, QEL_ListOfBool& reversed, QEL_ListOfBool& seams, bool seamOption,
                             double seamValue, bool unify, double unifyAngle, Point const& reference);
    static void orientCurves(NurbsList& curves, QEL_ListOfBool& reversed, QEL_ListOfBool& seams, bool seamOption,
                             double seamValue, bool unify, double unifyAngle, Point const& reference);
    ///@}

protected:
    /// Chains (CurveConnectChains.h).
    ///@{
    void create_curve_chains();
    void get_chain_curves(CurveList& curves, PointList& starts, PointList& ends, VectorList& startDerivs,
                          VectorList& endDerivs, CurveList& chain);
    void concatenate_curve_chains();
    ///@}
    /// Catenas (CurveConnectCatenas.h).
    void get_catena_curves(CurveList const& curves, CurveLists& catenas);
    /// Splits every curve at its kinks and joins a tangent-continuous closure (CurveConnectOrientation.h).
    void splitCurves(CurveList& curves);

    /// The list copy of the other orientCurves overloads.
    template <class List>
    static void orientList(List& curves, QEL_ListOfBool& reversed, QEL_ListOfBool& seams, bool seamOption,
                           double seamValue, bool unify, double unifyAngle, Point const& reference);
    /// out gets the members of list i as Element pointers; their count, or NO_INDEX with out empty.
    template <class Element, class List>
    static std::size_t copyMembers(CurveLists const& lists, std::size_t i, List& out);

    double m_maxDist;
    double m_maxAngle;
    double m_uniAngle;
    bool m_linearPT;
    bool m_connectResult;
    bool m_merging;
    bool m_concatenateChains;
    bool m_unifyDomains;
    bool m_cylinderStripCreation;
    CurveList m_inputCurves;
    CurveList m_resultCurves;
    CurveLists m_resultChains;
    CurveLists m_resultCatenas;

private:
    /// The squared gap below which two ends meet; negative (nothing meets) for a maximum distance
    /// that is negative or not a number.
    double gapSquared() const;
    /// The connected curve of a chain of two or more curves; joints receives the member ends.
    CurvePtr connectChain(CurveList const& chain, QEL_ListOfDouble& joints);
    /// Rules 1 and 2: one curve of the members' kind, or empty when a member is refused.
    template <class Kind, class KindPtr>
    CurvePtr mergeChain(CurveList const& chain, QEL_ListOfDouble& joints);
    /// Whether chain i is closed under the current maximum distance (the chain is non-empty).
    bool isClosedChain(CurveList const& chain) const;
    /// The members of chain i, or null for an index that names no chain.
    CurveList const* chainAt(std::size_t i) const;
    /// out gets value(member k, member k + 1) for every link of the chain; the count, or NO_INDEX
    /// (out empty) without a chain.
    template <class List, class Value>
    std::size_t eachLink(List& out, CurveList const* chain, Value value) const;
};

} // namespace qel_detail
