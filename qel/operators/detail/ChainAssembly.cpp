/*
 * Stores options of the chain creators, and keeps the leading index and the link lists in step
 * with the chains while these are joined, dropped and reversed. assembleChains calls dropChain for
 * each chain that fails and limitLeading once after its loop. Link parameters and link points are
 * parallel lists, so whatever reverses one has to reverse the other.
 */
#include "qel/operators/detail/ChainAssembly.h"

#include "qel/utils/DistUtils.h"

namespace qel_detail {

void ChainApproxSetters::setCorrelationType(QEL_ApproxUtils::DiscretisationMethod method, double parameter)
{
    switch (method) {
    case QEL_ApproxUtils::KeepParameters:
    case QEL_ApproxUtils::RelativeArcLength:
    case QEL_ApproxUtils::RelativeFlexure:
    case QEL_ApproxUtils::ConstantULines:
    case QEL_ApproxUtils::ConstantVLines:
    case QEL_ApproxUtils::ArcLengthFlexureMixture:
        m_shared.correlationType = method;
        m_shared.correlationParameter = parameter;
        break;
    default:
        break;
    }
}

void ChainApproxSetters::setCouplingPoints(ListOfListOfQEL_3dPoint const& points)
{
    m_shared.couplingPoints.RemoveAll(true);
    for (std::size_t k = 0; k < points.size() && k < m_couplingLists; ++k)
        m_shared.couplingPoints.Append(points[k]);
}

void ChainApproxSetters::setKnotMerging(bool on, double tolerance)
{
    m_shared.knotMerging = on;
    if (tolerance >= 0.0)
        m_shared.knotMergingTolerance = tolerance;
}

void dropChain(std::size_t i, std::size_t& leading)
{
    // NO_CHAIN is a very large index, so without this test the last branch would count it down to
    // another value.
    if (leading == NO_CHAIN)
        return;
    // With leading 3, dropping chain 1 gives 2, dropping 3 gives NO_CHAIN and dropping 5 leaves 3.
    if (leading == i)
        leading = NO_CHAIN;
    else if (leading > i)
        --leading;
}

void limitLeading(std::size_t& leading, std::size_t n)
{
    if (leading >= n)
        leading = NO_CHAIN;
}

void reverseLinks(bool closed, double domainEnd, QEL_ListOfDouble& parameters, ListOfQEL_3dPoint& points)
{
    const std::size_t n = parameters.size();
    // The closure of a closed curve stays last: parameters 1, 2, 5 with domainEnd 0 become -2, -1,
    // 0, while an open curve turns them into -5, -2, -1.
    const std::size_t inner = closed && n > 0 ? n - 1 : n;
    std::vector<double>& values = parameters.Vector();
    std::reverse(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(inner));
    for (std::size_t k = 0; k < inner; ++k)
        values[k] = -values[k];
    if (inner < n)
        values[inner] = domainEnd;
    if (closed)
        reverseAllButLast(points);
    else
        points.reverse();
}

void reverseAllButLast(ListOfQEL_3dPoint& points)
{
    // With two points or fewer, at most one precedes the closure and there is nothing to swap.
    if (points.size() > 2)
        std::reverse(points.Vector().begin(), points.Vector().end() - 1);
}

std::size_t linkNear(ListOfQEL_3dPoint const& points, QEL_3dPoint const& p, double tol)
{
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (points[k].Dist(p) <= tol)
            return k;
    }
    return points.size();
}

void repairLinkParameters(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble& parameters, ListOfQEL_3dPoint const& points,
                          double tol)
{
    const std::size_t n = std::min(parameters.size(), points.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (curve->getPointAt(parameters[k]).Dist(points[k]) <= tol)
            continue;
        QEL_3dPoint foot;
        // If closestPoint leaves t unset, the old parameter is kept.
        double t = QEL_UNSET;
        QEL_DistUtils::closestPoint(points[k], curve, foot, &t, nullptr, nullptr);
        if (t != QEL_UNSET)
            parameters[k] = t;
    }
}

} // namespace qel_detail
