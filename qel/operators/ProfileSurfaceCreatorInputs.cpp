/*
 * Stores the caller's rail, profile and target geometry in the members that init() checks and
 * places later. Curves first pass through a QEL_Curve3dConnectOperator, which joins them into
 * chains: the rail and the target keep only the first chain, while a profile keeps every chain
 * that is not null. Profile calls add up, one entry per call, whereas a successful rail or target
 * call replaces the previous one. get_orig_data stands apart from the setters and extracts knots
 * and weights from input curves for findInputKnotsV.
 */
#include "qel/operators/ProfileSurfaceCreator.h"
#include "qel/operators/detail/ChainAssembly.h"

#include <algorithm>

// All early returns come before the first assignment, so a failed join leaves the previous rail in
// place together with its links, link parameters and pieces. These four members describe the same
// chain and must change together.
void QEL_ProfileSurfaceCreator::applyJoinedRail(QEL_Curve3dConnectOperator& connect)
{
    connect.setMaxDist(m_railMaxDist);
    connect.setMaxAngle(m_railMaxAngle);
    connect.setLinearPT(m_originalParameterization[0]);
    if (!connect.run() || connect.getResultCount() == 0)
        return;
    QEL_Curve3d_ptr rail = connect.getResult(0);
    if (rail.IsNull())
        return;
    m_railCurve = rail;
    connect.getResultLinks(m_railLinks, 0);
    connect.getResultLinkParameters(m_railLinkParameters, 0);
    connect.getResultList(m_railPieces, 0);
}

void QEL_ProfileSurfaceCreator::setRailCurve(ListOfQEL_Curve3d_ptr const& curves)
{
    QEL_Curve3dConnectOperator connect;
    connect.setInputList(qel_detail::clonedList<QEL_Curve3d_ptr>(curves));
    applyJoinedRail(connect);
}

void QEL_ProfileSurfaceCreator::setRailCurve(ListOfQEL_Strip_ptr const& strips)
{
    QEL_Curve3dConnectOperator connect;
    connect.setInputList(qel_detail::clonedList<QEL_Strip_ptr>(strips));
    applyJoinedRail(connect);
}

void QEL_ProfileSurfaceCreator::setProfileCurve(ListOfQEL_Curve3d_ptr const& curves, bool flag,
                                                QEL_3dPoint const& railPoint)
{
    QEL_Curve3dConnectOperator connect;
    connect.setInputList(qel_detail::clonedList<QEL_Curve3d_ptr>(curves));
    connect.setMaxDist(m_profileMaxDist);
    connect.setMaxAngle(m_profileMaxAngle);
    connect.setUnifyDomains(true);
    connect.setUniAngle(m_profileUniAngle);
    connect.setLinearPT(m_originalParameterization[1]);
    if (!connect.run())
        return;
    // Has to be read before the appends below. Link parameters are kept for the first profile
    // alone, and findLinksV and turnProfile rely on them belonging to profile 0.
    const bool first = m_profileCurves.size() == 0;
    const std::size_t n = connect.getResultCount();
    ListOfQEL_Curve3d_ptr joined(n);
    ListOfListOfQEL_Curve3d_ptr inputs(n);
    ListOfQEL_ListOfDouble linkParameters(n);
    ListOfQEL_3dPoint links;
    // A null chain is skipped in every list, so that the lists stay index-aligned.
    for (std::size_t k = 0; k < n; ++k) {
        QEL_Curve3d_ptr curve = connect.getResult(k);
        if (curve.IsNull())
            continue;
        joined.Append(curve);
        ListOfQEL_Curve3d_ptr members;
        connect.getResultList(members, k);
        inputs.Append(members);
        QEL_ListOfDouble parameters;
        connect.getResultLinkParameters(parameters, k);
        linkParameters.Append(parameters);
        ListOfQEL_3dPoint chainLinks;
        connect.getResultLinks(chainLinks, k);
        for (std::size_t j = 0; j < chainLinks.size(); ++j)
            links.Append(chainLinks[j]);
    }
    // These four lists share one index per call, and init() refuses to run if rail points and
    // curves differ in number. The entry is added even when joined is empty.
    m_profileRailPoints.Append(railPoint);
    m_profileCurves.Append(joined);
    m_profileFlags.Append(flag);
    m_profilePieces.Append(inputs);
    if (first)
        m_profileLinkParameters = linkParameters;
    for (std::size_t j = 0; j < links.size(); ++j)
        m_profileLinks.Append(links[j]);
}

void QEL_ProfileSurfaceCreator::setTargetCurve(ListOfQEL_Curve3d_ptr const& curves)
{
    // The surfaces are dropped before the join is tried, so they are gone even if it fails, while
    // an earlier target curve stays until a valid new one replaces it.
    m_targetSurfaces.RemoveAll(false);
    QEL_Curve3dConnectOperator connect;
    connect.setInputList(qel_detail::clonedList<QEL_Curve3d_ptr>(curves));
    connect.setMaxDist(m_railMaxDist);
    connect.setMaxAngle(m_railMaxAngle);
    if (!connect.run() || connect.getResultCount() == 0)
        return;
    QEL_Curve3d_ptr target = connect.getResult(0);
    if (target.IsValid())
        m_targetCurve = target;
}

void QEL_ProfileSurfaceCreator::setTargetSurface(ListOfQEL_Surface3d_ptr const& surfaces)
{
    m_targetSurfaces = surfaces;
    m_targetCurve.Clear();
}

// Fills three index-aligned lists, one entry per usable curve. Null curves, curves outside the
// range and curves that cannot be cut leave no entry, so an index here need not match the one in
// inputCurves. An invalid range means that curves are taken whole.
void QEL_ProfileSurfaceCreator::get_orig_data(QEL_Interval const& range, ListOfQEL_Curve3d_ptr const& inputCurves,
                                              ListOfQEL_KnotVector& knotVectors, QEL_ListOfBool& rational,
                                              ListOfQEL_ListOfDouble& weights)
{
    knotVectors.RemoveAll(false);
    rational.RemoveAll(false);
    weights.RemoveAll(false);
    for (std::size_t i = 0; i < inputCurves.size(); ++i) {
        QEL_Curve3d_ptr const& c = inputCurves[i];
        if (c.IsNull())
            continue;
        const QEL_Interval d = c->getDomain();
        QEL_Interval r = d;
        // A curve on [0, 4] with range [1, 3] is cut to [1, 3]; one on [5, 6] with range [0, 4]
        // gives [5, 4], which is not increasing, and is skipped.
        if (range.isValid())
            r = QEL_Interval(std::max(d[0], range[0]), std::min(d[1], range[1]));
        if (!r.isIncreasing())
            continue;
        const bool cut = r != d;
        QEL_NurbsCurve3d_ptr nurbs;
        QEL_Strip_ptr strip(c);
        if (strip.IsValid()) {
            if (strip->isNurbsLike())
                nurbs = strip->getNurbsCurve(false);
        } else {
            nurbs = QEL_NurbsCurve3d_ptr(c);
        }
        QEL_KnotVector knots;
        QEL_ListOfDouble w;
        bool isRational = false;
        // Without a NURBS form the fit knot vector stands in for the curve's own knots, the entry
        // counts as not rational and its weight list stays empty.
        if (nurbs.IsNull()) {
            knots = c->getFitKnotVector();
            if (cut && !(knots.trimDomain(r, 0) && knots.clampKnotVector(QEL_CURVE_BOTH_ENDS)))
                continue;
        } else {
            if (cut) {
                // Trimming works on a clone because nurbs may share its geometry with the stored
                // input curve.
                QEL_NurbsCurve3d_ptr copy(nurbs->clone());
                if (copy.IsNull() || !copy->trim(r) || !copy->convertToClamped(QEL_CURVE_BOTH_ENDS))
                    continue;
                nurbs = copy;
            }
            knots = nurbs->getKnotVector();
            isRational = nurbs->isRational();
            nurbs->getControlWeights(w);
        }
        knotVectors.Append(knots);
        rational.Append(isRational);
        weights.Append(w);
    }
}
