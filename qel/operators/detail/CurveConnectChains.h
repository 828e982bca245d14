/*
 * Sorts curves into chains whose ends meet within a distance and an angle, and turns each chain
 * into one connected curve. A run clears the old results and then either treats a lone curve
 * directly or takes chains off the input until none is left; each chain is merged into one curve
 * of its members' kind or, failing that, put together as segments of a container. The joint
 * parameters follow the connected curve through its reparameterisations, and at the end the
 * chain's members get domains that match their pieces of it. Catenas are built last, from the
 * connected curves, so they need connecting to be switched on. The work is done on the input
 * curves themselves, which may come back reversed, reparameterised or with a new domain; the
 * getters read what the latest run stored.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/detail/CurveConnectShell.h"
#include "qel/utils/ConstructionUtils.h"

namespace qel_detail {

// Two directions count as opposite when their angle is at least this value less the allowed angle,
// so angles here are in radians.
constexpr double CONNECT_PI = 3.141592653589793;

/// The joint parameters mapped through a reparameterisation and snapped onto the curve's knots.
template <class CurvePtr>
void mapJointParameters(CurvePtr const& curve, QEL_ListOfDouble const& oldParams, QEL_ListOfDouble const& newParams,
                        QEL_ListOfDouble& joints)
{
    if (joints.size() == 0)
        return;
    QEL_ConstructionUtils::applyC0ParameterMapping(oldParams, newParams, joints, joints);
    // Callers reparameterise the curve first, so its knots are already in the new parameters.
    // Snapping before the mapping would compare old joint values with new knots.
    QEL_ConstructionUtils::correctParameters(curve->getFitKnotVector(), joints);
}

/// Rules 3 to 5: the members as segments of a new container (or its only segment when every piece
/// merged into the first). joints receives the end of every member taken; added flags which were.
/// finish runs on the container before its reparameterisation.
namespace connect {
/// The curve is valid over a finite domain and the joints rise inside it (within its snap
/// tolerance).
template <class CurvePtr>
bool holdsJoints(CurvePtr const& curve, QEL_ListOfDouble const& joints)
{
    if (curve.IsNull() || !curve->isValid())
        return false;
    const QEL_Interval domain = curve->getDomain();
    // A NaN passes both range comparisons below, since each of them is false for it, so it has to
    // be caught here. The unset value is refused with either sign.
    const auto usable = [](double v) { return std::isfinite(v) && std::fabs(v) != QEL_UNSET; };
    if (!domain.isValid() || !usable(domain[0]) || !usable(domain[1]))
        return false;
    // Within the snap tolerance: mapped joints may round past a knot.
    const double tol = std::fmax(curve->getParameterSnapTolerance(), 0.0);
    // The lower bound moves up with each joint, which forces them to rise. On the domain 0 to 3
    // the joints 1, 2 pass, while 2, 1 fail because 1 lies below 2 less the tolerance. Equal
    // joints pass, and an empty list leaves only the curve and its domain to be checked.
    double lower = domain[0];
    for (std::size_t k = 0; k < joints.size(); ++k) {
        if (!usable(joints[k]) || joints[k] < lower - tol || joints[k] > domain[1] + tol)
            return false;
        lower = joints[k];
    }
    return true;
}
} // namespace connect

template <class ContainerPtr, class Container, class SegmentPtr, class CurvePtr, class CurveList, class Finish>
CurvePtr connectInContainer(CurveList const& chain, bool merging, bool linearPT, double gap,
                            QEL_ListOfDouble& joints, QEL_ListOfBool& added, Finish finish)
{
    // Without merging, smoothing acts on the member itself before it is cloned, so member and
    // segment share one parameterisation, while the clean-up touches only the clone. With merging
    // both wait until the container is complete.
    const auto piece = [&](CurvePtr const& curve) {
        if (!merging)
            curve->smoothParameterization(linearPT, nullptr, nullptr);
        CurvePtr copy(curve->clone());
        if (!merging && copy.IsValid()) {
            copy->removeArtificialWeights();
            copy->removeArtificialDiscontinuities();
        }
        return SegmentPtr(copy);
    };
    CurvePtr result;
    added.resize(chain.size(), false);
    ContainerPtr container;
    container.Create(new Container(piece(chain[0])));
    if (!container->isValid())
        return result;
    added[0] = true;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        // The end of the container before the append is where the next member will start, so it
        // must be read first and is taken back when the member is refused. Three members taken
        // leave two joints; connectChain adds the end of the last one.
        joints.Append(container->getDomain().getMax());
        if (container->append(piece(chain[i]), merging, false, gap))
            added[i] = true;
        else
            joints.RemoveEnd();
    }
    finish(container);
    QEL_ListOfDouble oldParams;
    QEL_ListOfDouble newParams;
    // Breakpoints of a refused smoothing map nothing.
    if (container->smoothParameterization(linearPT, &oldParams, &newParams))
        mapJointParameters(CurvePtr(container), oldParams, newParams, joints);
    if (merging) {
        container->removeArtificialWeights();
        container->removeArtificialDiscontinuities();
    }
    // The result is still null here, so a container that fails the check is dropped and the caller
    // sees no curve.
    if (!connect::holdsJoints(CurvePtr(container), joints))
        return result;
    // A single remaining segment is handed out by itself, without the container around it.
    if (container->getSegmentCount() == 1)
        result = CurvePtr(container->getSegment(0));
    else
        result = CurvePtr(container);
    return result;
}

template <class T>
CurveConnectShell<T>::CurveConnectShell()
    : m_maxDist(0.01), m_maxAngle(0.08726646259971647), m_uniAngle(0.017453292519943295), m_linearPT(false),
      m_connectResult(true), m_merging(true), m_concatenateChains(false), m_unifyDomains(false),
      m_cylinderStripCreation(false), m_inputCurves(10), m_resultCurves(10), m_resultChains(10), m_resultCatenas(10)
{
}

template <class T>
CurveConnectShell<T>::~CurveConnectShell() = default;

// The squared distance lets callers compare with DistSqr directly. A negative or NaN distance
// gives -1, which no squared distance can meet, so nothing connects; plain squaring would turn
// -0.1 into a tolerance of 0.1. Zero accepts only ends that coincide.
template <class T>
double CurveConnectShell<T>::gapSquared() const
{
    return m_maxDist >= 0.0 ? m_maxDist * m_maxDist : -1.0;
}

// Null entries in the input are passed over. The return value says that at least one chain was
// found, not that it could be connected: the curve stored for a chain may be null.
template <class T>
bool CurveConnectShell<T>::run()
{
    m_resultCurves.RemoveAll(true);
    m_resultChains.RemoveAll(true);
    m_resultCatenas.RemoveAll(true);
    std::size_t count = 0;
    std::size_t single = 0;
    for (std::size_t i = 0; i < m_inputCurves.size(); ++i) {
        if (m_inputCurves[i].IsValid()) {
            ++count;
            single = i;
        }
    }
    if (count == 1) {
        CurvePtr const& curve = m_inputCurves[single];
        CurvePtr result;
        if (m_connectResult) {
            // Smoothing is applied to the input curve before cloning, so the chain member and the
            // result agree in their parameters.
            curve->smoothParameterization(m_linearPT, nullptr, nullptr);
            if (m_unifyDomains && curve->IsAKindOf(T::nurbsName))
                typename T::NurbsPtr(curve)->setUnitDomains(m_uniAngle, nullptr, nullptr);
            result = CurvePtr(curve->clone());
            if (result.IsValid()) {
                result->removeArtificialWeights();
                result->removeArtificialDiscontinuities();
            }
        } else {
            result = CurvePtr(curve->clone());
        }
        // A curve that is not valid (degenerate, or without a domain) connects to nothing.
        if (!connect::holdsJoints(result, QEL_ListOfDouble()))
            result = CurvePtr();
        // A null result is stored as well, which keeps the index of the curve equal to that of its
        // chain.
        m_resultCurves.Append(result);
        CurveList chain(1);
        chain.Append(curve);
        m_resultChains.Append(chain);
        if (m_concatenateChains && result.IsValid()) {
            m_resultCatenas.Append(m_resultCurves);
            splitCurves(m_resultCatenas[0]);
        }
    } else if (count > 1) {
        create_curve_chains();
        // With m_connectResult off no result curves are stored on this path, and the catenas stay
        // empty.
        if (m_concatenateChains && m_resultCurves.size() > 0)
            concatenate_curve_chains();
    }
    return m_resultChains.size() > 0;
}

// Null stands both for an index past the end and for a chain that could not be connected.
template <class T>
typename T::CurvePtr CurveConnectShell<T>::getResult(std::size_t i)
{
    return i < m_resultCurves.size() ? m_resultCurves[i] : CurvePtr();
}

// The output is cleared before the index is checked, so a bad index leaves it empty. NO_INDEX
// tells that case apart from a list without members, which gives 0.
template <class T>
template <class Element, class List>
std::size_t CurveConnectShell<T>::copyMembers(CurveLists const& lists, std::size_t i, List& out)
{
    out.RemoveAll(true);
    if (i >= lists.size())
        return NO_INDEX;
    CurveList const& members = lists[i];
    out.resize(members.size());
    for (std::size_t k = 0; k < members.size(); ++k)
        out[k] = Element(members[k]);
    return out.size();
}

template <class T>
std::size_t CurveConnectShell<T>::getResultList(CurveList& out, std::size_t i) const
{
    return copyMembers<CurvePtr>(m_resultChains, i, out);
}

template <class T>
std::size_t CurveConnectShell<T>::getResultCatenaList(CurveList& out, std::size_t i) const
{
    return copyMembers<CurvePtr>(m_resultCatenas, i, out);
}

// Empty chains are turned into null too, because isClosedChain reads the first and last member and
// eachLink subtracts 1 from the unsigned size.
template <class T>
typename T::CurveList const* CurveConnectShell<T>::chainAt(std::size_t i) const
{
    return i < m_resultChains.size() && m_resultChains[i].size() > 0 ? &m_resultChains[i] : nullptr;
}

template <class T>
bool CurveConnectShell<T>::isClosedChain(CurveList const& chain) const
{
    // The unset points of a curve that cannot be evaluated would meet each other.
    const Point end = chain.End()->getPointAtEnd();
    const Point start = chain.Start()->getPointAtStart();
    return !(end == Point::Unset) && !(start == Point::Unset) && end.DistSqr(start) <= gapSquared();
}

template <class T>
template <class List, class Value>
std::size_t CurveConnectShell<T>::eachLink(List& out, CurveList const* chain, Value value) const
{
    out.RemoveAll(true);
    if (!chain)
        return NO_INDEX;
    const std::size_t m = chain->size();
    // A closed chain has one more link, from its last member back to its first, which the modulo
    // below supplies. Three members give links 0-1 and 1-2 when open, and 2-0 as well when closed.
    // A single member has no link when open and one with itself when closed.
    const std::size_t n = isClosedChain(*chain) ? m : m - 1;
    out.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        out[k] = value((*chain)[k], (*chain)[(k + 1) % m]);
    return n;
}

template <class T>
std::size_t CurveConnectShell<T>::getResultLinks(PointList& out, std::size_t i) const
{
    return eachLink(out, chainAt(i), [](CurvePtr const& a, CurvePtr const&) { return a->getPointAtEnd(); });
}

template <class T>
std::size_t CurveConnectShell<T>::getResultLinkParameters(QEL_ListOfDouble& out, std::size_t i) const
{
    // The end of a member's domain is a position on the connected curve only because connectChain
    // has set the domains. An index without an entry among the result curves therefore gives
    // NO_INDEX.
    return eachLink(out, i < m_resultCurves.size() ? chainAt(i) : nullptr,
                    [](CurvePtr const& a, CurvePtr const&) { return a->getDomain().getMax(); });
}

template <class T>
std::size_t CurveConnectShell<T>::getResultLinkAngles(QEL_ListOfDouble& out, std::size_t i) const
{
    // Members were already turned to run along the chain, so a smooth joint gives an angle near 0
    // and a right-angled corner about 1.57.
    return eachLink(out, chainAt(i), [](CurvePtr const& a, CurvePtr const& b) {
        return a->getTangentAt(a->getDomain().getMax(), QEL_LIMIT_FROM_BELOW)
            .Angle(b->getTangentAt(b->getDomain().getMin(), QEL_LIMIT_FROM_BELOW));
    });
}

namespace connect {
/// The entries that hold a curve, in order.
template <class CurveList>
CurveList nonEmpty(CurveList const& curves)
{
    CurveList out(curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i)
        if (curves[i].IsValid())
            out.Append(curves[i]);
    return out;
}

/// End points and first derivatives of a curve; not-a-number points, which meet nothing, where
/// the curve cannot be evaluated.
template <class CurvePtr, class Point, class Vector>
void endData(CurvePtr const& curve, Point& start, Vector& startDeriv, Point& end, Vector& endDeriv)
{
    const QEL_Interval domain = curve->isValid() ? curve->getDomain() : QEL_Interval();
    // Comparing a point with itself filters out NaN coordinates, which are unequal even to
    // themselves.
    const bool ok = domain.isValid() &&
                    curve->evalDeriv1At(domain.getMin(), start, startDeriv, QEL_LIMIT_FROM_ABOVE) &&
                    curve->evalDeriv1At(domain.getMax(), end, endDeriv, QEL_LIMIT_FROM_BELOW) &&
                    start == start && end == end && !(start == Point::Unset) && !(end == Point::Unset);
    // Unset points would not do as a marker, since two of them are at distance 0 and would join.
    // With NaN every distance test is false, so such a curve ends up in a chain of its own.
    if (!ok) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        start = Point::Unset;
        end = Point::Unset;
        // The count relies on Point consisting of doubles only; it then covers points of any
        // dimension.
        for (std::size_t k = 0; k < sizeof(Point) / sizeof(double); ++k) {
            start[k] = nan;
            end[k] = nan;
        }
    }
}
} // namespace connect

// Takes one chain off the five lists, which are parallel: entry i of each belongs to the same
// curve. The chain grows greedily, each round adding the closest fitting curve at either end,
// until it closes or nothing fits. At least one curve is removed from a non-empty list, so the
// caller's loop ends.
template <class T>
void CurveConnectShell<T>::get_chain_curves(CurveList& curves, PointList& starts, PointList& ends,
                                            VectorList& startDerivs, VectorList& endDerivs, CurveList& chain)
{
    chain.RemoveAll(true);
    std::size_t n = curves.size();
    if (n == 0)
        return;
    const double d2 = gapSquared();
    const double a = m_maxAngle;
    // The seed is the last curve; it keeps its direction.
    std::size_t k = n - 1;
    chain.Append(curves[k]);
    Point chainStart = starts[k];
    Vector startDir = startDerivs[k];
    Point chainEnd = ends[k];
    Vector endDir = endDerivs[k];
    std::size_t prepended = 0;
    bool closed = false;
    for (;;) {
        // Position k is the seed in the first round and the curve just joined in later ones. It is
        // removed only now because the joining code below still reads its entries, and all five
        // lists must drop the same position to stay parallel.
        curves.RemovePosition(k);
        starts.RemovePosition(k);
        ends.RemovePosition(k);
        startDerivs.RemovePosition(k);
        endDerivs.RemovePosition(k);
        // Tested before the search, so a loop takes no further curves even if others touch it. A
        // seed that is closed by itself becomes a chain of one.
        if (chainStart.DistSqr(chainEnd) <= d2) {
            closed = true;
            break;
        }
        n = curves.size();
        if (n == 0)
            break;
        // The limit starts at the full tolerance in every round and shrinks to the best distance
        // found, so the nearest candidate wins over all curves and both chain ends.
        double best = d2;
        int join = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Ties go to the join tried later.
            const auto accept = [&](double dist, bool angleOk, int which) {
                if (dist <= best && angleOk) {
                    best = dist;
                    join = which;
                    k = i;
                }
            };
            // Joins 1 and 2 extend the chain at its start, 3 and 4 at its end. In 1 and 3 the
            // candidate already runs along the chain, so the two directions must nearly agree.
            accept(chainStart.DistSqr(ends[i]), startDir.Angle(endDerivs[i]) <= a, 1);
            // Start meets start, so the candidate has to be turned round and its direction must be
            // nearly opposite. With a chain start direction of (1, 0) and a candidate starting
            // along (-1, 0) the angle is pi, which passes.
            accept(chainStart.DistSqr(starts[i]), startDir.Angle(startDerivs[i]) >= CONNECT_PI - a, 2);
            accept(chainEnd.DistSqr(starts[i]), endDir.Angle(startDerivs[i]) <= a, 3);
            accept(chainEnd.DistSqr(ends[i]), endDir.Angle(endDerivs[i]) >= CONNECT_PI - a, 4);
        }
        if (join == 0)
            break;
        CurvePtr const& curve = curves[k];
        if (join == 1) {
            chainStart = starts[k];
            startDir = startDerivs[k];
        } else if (join == 2) {
            // Once reverted, the candidate's old end is the outer end of the chain and its
            // derivative there changes sign. The list entries still describe the curve before the
            // reversal, which does no harm as they are removed in the next round.
            chainStart = ends[k];
            startDir = -endDerivs[k];
            curve->revert();
        } else if (join == 3) {
            chainEnd = ends[k];
            endDir = endDerivs[k];
        } else {
            chainEnd = starts[k];
            endDir = -startDerivs[k];
            curve->revert();
        }
        if (join <= 2) {
            chain.Prepend(curve);
            ++prepended;
        } else {
            chain.Append(curve);
        }
    }
    // The number of prepended curves is also the index of the seed. Moving the last curve to the
    // front keeps the cyclic order: with one curve prepended, P S A B becomes B P S A and then A B
    // P S, where the seed S is last and the loop stops.
    if (closed && T::rotateClosedChains) {
        // A closed chain ends with its seed.
        while (prepended + 1 < chain.size()) {
            const CurvePtr last = chain.End();
            chain.RemoveEnd();
            chain.Prepend(last);
            ++prepended;
        }
    }
}

// Requires every member to be of the given kind, which connectChain checks beforehand. Null means
// that a member was refused; the joints are then empty again, so the container route can start
// afresh with the same list.
template <class T>
template <class Kind, class KindPtr>
typename T::CurvePtr CurveConnectShell<T>::mergeChain(CurveList const& chain, QEL_ListOfDouble& joints)
{
    constexpr bool polyline = std::is_same<Kind, typename T::Polyline>::value;
    KindPtr joined;
    // The joined curve grows from a copy of the first member, so the member itself stays a
    // separate curve in the chain.
    joined.Create(new Kind(*KindPtr(chain[0])));
    for (std::size_t i = 1; i < chain.size(); ++i) {
        joints.Append(joined->getDomain().getMax());
        const KindPtr next(chain[i]);
        bool joinedOk;
        // For a polyline, success means that all vertices but one were added: for a member of 4
        // vertices append must return 3. A smaller number means part of the member is missing and
        // counts as a refusal.
        if constexpr (polyline)
            joinedOk = joined->append(next, 1) + 1 == next->getVertexCount();
        else
            joinedOk = joined->append(next, false, m_maxDist);
        if (!joinedOk) {
            // A refused member would be lost: the caller connects the chain as a composite.
            joints.RemoveAll(true);
            return CurvePtr();
        }
    }
    QEL_ListOfDouble oldParams;
    QEL_ListOfDouble newParams;
    joined->smoothParameterization(m_linearPT, &oldParams, &newParams);
    mapJointParameters(CurvePtr(joined), oldParams, newParams, joints);
    if constexpr (!polyline) {
        // This second reparameterisation starts from the smoothed curve, so the joints are mapped
        // again from their already mapped values. The lists are emptied first to keep the pairs of
        // the two steps apart.
        if (m_unifyDomains) {
            oldParams.RemoveAll(true);
            newParams.RemoveAll(true);
            joined->setUnitDomains(m_uniAngle, &oldParams, &newParams);
            mapJointParameters(CurvePtr(joined), oldParams, newParams, joints);
        }
        joined->removeArtificialWeights();
    }
    joined->removeArtificialDiscontinuities();
    return CurvePtr(joined);
}

// Tries the direct merge first and falls back to the container. The members' domains are changed
// to match only after the result has passed its checks, and a null return means the chain has no
// connected curve.
template <class T>
typename T::CurvePtr CurveConnectShell<T>::connectChain(CurveList const& chain, QEL_ListOfDouble& joints)
{
    bool allNurbs = true;
    bool allPolylines = true;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        allNurbs = allNurbs && chain[i]->IsAKindOf(T::nurbsName);
        allPolylines = allPolylines && chain[i]->IsAKindOf(T::polylineName);
    }
    if (chain.size() == 1) {
        CurvePtr const& curve = chain[0];
        curve->smoothParameterization(m_linearPT, nullptr, nullptr);
        if (allNurbs && m_merging && m_unifyDomains)
            typename T::NurbsPtr(curve)->setUnitDomains(m_uniAngle, nullptr, nullptr);
        CurvePtr result(curve->clone());
        if (result.IsValid()) {
            if (!(allPolylines && m_merging))
                result->removeArtificialWeights();
            result->removeArtificialDiscontinuities();
        }
        if (!connect::holdsJoints(result, QEL_ListOfDouble()))
            return CurvePtr();
        return result;
    }
    // mergeChain takes every member or returns null, so the flags start as true for it; leaving
    // out single members is possible only on the container route.
    QEL_ListOfBool added(chain.size(), true);
    CurvePtr result;
    if (m_merging && allNurbs)
        result = mergeChain<typename T::Nurbs, typename T::NurbsPtr>(chain, joints);
    else if (m_merging && allPolylines)
        result = mergeChain<typename T::Polyline, typename T::PolylinePtr>(chain, joints);
    // Reached with null when merging is off, when the kinds are mixed or when mergeChain met a
    // refusal.
    if (result.IsNull())
        result = T::connectContainer(chain, m_merging, m_linearPT, m_maxDist, m_cylinderStripCreation, joints, added);
    if (result.IsNull() || !result->isValid())
        return result;
    // A connected curve without a usable domain, or with joints off it, is no result: the members
    // keep their domains.
    if (!connect::holdsJoints(result, joints))
        return CurvePtr();
    // Every member takes its piece of the connected curve's domain.
    const QEL_Interval domain = result->getDomain();
    // With the end of the domain added there is one entry for each member taken. For the domain 0
    // to 5 and a joint at 2, the list becomes 2, 5 and the members get 0 to 2 and 2 to 5.
    joints.Append(domain.getMax());
    double lower = domain.getMin();
    std::size_t k = 0;
    for (std::size_t i = 0; i < chain.size() && k < joints.size(); ++i) {
        // A member left out has no entry in joints, so k must not advance for it; it keeps its own
        // domain.
        if (!added[i])
            continue;
        const QEL_Interval piece(lower, joints[k++]);
        if (chain[i]->getDomain() != piece)
            chain[i]->setDomain(piece);
        lower = piece[1];
    }
    return result;
}

template <class T>
void CurveConnectShell<T>::create_curve_chains()
{
    CurveList curves = connect::nonEmpty(m_inputCurves);
    const std::size_t n = curves.size();
    PointList starts(n);
    PointList ends(n);
    VectorList startDerivs(n);
    VectorList endDerivs(n);
    starts.resize(n);
    ends.resize(n);
    startDerivs.resize(n);
    endDerivs.resize(n);
    // End data is computed once, before any curve is reversed. That suffices because
    // get_chain_curves removes the entries of each curve it uses.
    for (std::size_t i = 0; i < n; ++i)
        connect::endData(curves[i], starts[i], startDerivs[i], ends[i], endDerivs[i]);
    CurveList chain(n);
    QEL_ListOfDouble joints;
    while (curves.size() > 0) {
        joints.RemoveAll(true);
        get_chain_curves(curves, starts, ends, startDerivs, endDerivs, chain);
        // A null curve is appended too, so that entry i of the result curves belongs to chain i.
        if (m_connectResult && chain.size() > 0)
            m_resultCurves.Append(connectChain(chain, joints));
        m_resultChains.Append(chain);
    }
}

template <class T>
void CurveConnectShell<T>::concatenate_curve_chains()
{
    // Chains without a connected curve are skipped here, so the index of a catena does not
    // correspond to that of a chain.
    const CurveList curves = connect::nonEmpty(m_resultCurves);
    CurveLists groups;
    get_catena_curves(curves, groups);
    m_resultCatenas.resize(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
        m_resultCatenas[g] = groups[g];
    for (std::size_t g = 0; g < m_resultCatenas.size(); ++g)
        splitCurves(m_resultCatenas[g]);
}

// Converts the pointers to the general curve type so that one implementation serves other list
// types. Reversals and seam shifts act on the curves themselves and reach the caller, and null
// entries are kept so the flags match the caller's indices.
template <class T>
template <class List>
void CurveConnectShell<T>::orientList(List& curves, QEL_ListOfBool& reversed, QEL_ListOfBool& seams,
                                      bool seamOption, double seamValue, bool unify, double unifyAngle,
                                      Point const& reference)
{
    CurveList copy(curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i)
        copy.Append(CurvePtr(curves[i]));
    orientCurves(copy, reversed, seams, seamOption, seamValue, unify, unifyAngle, reference);
}

template <class T>
void CurveConnectShell<T>::orientCurves(NurbsList& curves, QEL_ListOfBool& reversed, QEL_ListOfBool& seams,
                                        bool seamOption, double seamValue, bool unify, double unifyAngle,
                                        Point const& reference)
{
    // orientList builds a CurveList, so its call goes to the other overload and does not come back
    // here.
    orientList(curves, reversed, seams, seamOption, seamValue, unify, unifyAngle, reference);
}

} // namespace qel_detail
