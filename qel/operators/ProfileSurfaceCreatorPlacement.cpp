/*
 * Checks the collected input and works out where each profile sits on the rail, with init() as the
 * entry point. Results gather in a Placement that is handed from step to step, but the steps also
 * rewrite members: the rail's seam, links and pieces, the order of the profile chains and their
 * direction. The order is therefore fixed: the rail range comes first, then chain matching, then
 * placing, and turning last, since it needs the touch data found by placing. Failures are reported
 * through addProgress codes and a false result.
 */
#include "qel/operators/ProfileSurfaceCreator.h"

#include <cmath>
#include <limits>
#include <utility>

#include "qel/math/Plane.h"
#include "qel/math/Unset.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace {

// Marks "no chain found"; it is compared with list positions, which never come near this value.
constexpr std::size_t kNoIndex = static_cast<std::size_t>(-2);

bool isUnsetPoint(QEL_3dPoint const& p)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (!std::isfinite(p[i]) || p[i] == QEL_UNSET)
            return true;
    return false;
}

// The number of unit stretches of a joined profile curve; -1 for a domain that counts none.
long long stretchKey(QEL_Curve3d_ptr const& curve)
{
    if (curve.IsNull())
        return -1;
    // Rounds to the nearest whole number, so lengths 2.9999 and 3.0001 both give 3. The negated
    // range test also catches NaN and keeps the cast from overflowing.
    const double length = curve->getDomain().getLength();
    if (!(length >= 0.0 && length < 1e15))
        return -1;
    return static_cast<long long>(length + 0.5);
}

template <class List>
void swapEntries(List& list, std::size_t a, std::size_t b)
{
    // Out-of-range positions are ignored on purpose: parallel lists may be shorter than the curve
    // list, and callers swap in all of them without checking sizes.
    if (a == b || a >= list.size() || b >= list.size())
        return;
    auto keep = list[a];
    list[a] = list[b];
    list[b] = keep;
}

template <class List>
void reverseFirst(List& list, std::size_t m)
{
    // j is one past the last entry still to be swapped. With m = 3 the only swap is 0 with 2; with
    // m = 4 it is 0 with 3, then 1 with 2. Entries from m on keep their place.
    for (std::size_t i = 0, j = std::min(m, list.size()); i + 1 < j; ++i, --j)
        swapEntries(list, i, j - 1);
}

bool isRotateOrSlide(int travel) { return travel >= 8 && travel <= 23; }

} // namespace

// Returns the progress code of the first missing input, or 0. Between 8 and 23 an even type needs
// the target curve and an odd one the target surfaces, and from 16 on base surfaces are needed
// too. Type 17 with neither base nor target surfaces thus reports 4, not 6.
int QEL_ProfileSurfaceCreator::missingInput() const
{
    const int t = m_travelType;
    const bool needsBase = t == Normal || t == NormalAxis || (t >= 16 && t <= 23);
    const bool needsCurve = t == Curve || t == CurveAxis || (t >= 8 && t <= 23 && t % 2 == 0);
    const bool needsSurfaces = t >= 8 && t <= 23 && t % 2 == 1;
    if (needsBase && m_baseSurfaces.size() == 0)
        return 4;
    if (needsCurve && (m_targetCurve.IsNull() || !m_targetCurve->isValid()))
        return 5;
    if (needsSurfaces && m_targetSurfaces.size() == 0)
        return 6;
    return 0;
}

// Placement holds copies of the rail's ends, so this must run again whenever the rail's domain or
// seam changes, as turnRailSeam does.
void QEL_ProfileSurfaceCreator::takeRailEnds(Placement& p) const
{
    p.domain = m_railCurve->getDomain();
    p.start = m_railCurve->getPointAtStart();
    p.end = m_railCurve->getPointAtEnd();
}

bool QEL_ProfileSurfaceCreator::init()
{
    m_progress.RemoveAll(false);
    m_pieces.RemoveAll(false);
    if (m_railCurve.IsNull() || !m_railCurve->isValid()) {
        addProgress(2);
        return false;
    }
    if (m_profileCurves.size() == 0 || m_profileCurves.size() != m_profileRailPoints.size()) {
        addProgress(3);
        return false;
    }
    if (const int code = missingInput()) {
        addProgress(code);
        return false;
    }
    Placement p;
    takeRailEnds(p);
    if (!p.domain.isIncreasing()) {
        addProgress(2);
        return false;
    }
    // May move the rail's seam and refresh the ends in p, so it has to run before any rail
    // parameter is computed.
    findRailRange(p);
    // Rotating and sliding types work with profile 0 alone; further profiles are neither matched
    // nor placed.
    p.used = isRotateOrSlide(m_travelType) ? 1 : m_profileCurves.size();
    matchProfiles(p);
    // Also guards the access to m_profileCurves[0][0] below, because a profile entry can hold no
    // chains.
    if (p.shared == 0) {
        addProgress(8);
        return false;
    }
    p.railParameter.resize(p.used, QEL_UNSET);
    p.touchSide.resize(p.used, -1);
    p.touchIndex.resize(p.used, kNoIndex);
    for (std::size_t i = 0; i < p.used; ++i)
        placeProfile(p, i);
    turnProfiles(p);
    findVectors(p);
    // Taken only after matching and turning, since both can bring a different chain to position 0.
    // preparePiece later compares pointers with this curve.
    m_referenceProfile = m_profileCurves[0][0];
    m_referenceParameter = QEL_UNSET;
    if (isRotateOrSlide(m_travelType) && !findReferencePoint(p))
        return false;
    buildPieces(p);
    setFrameModes(p);
    fitRailRange(p);
    return true;
}

// Turns the two limit points into a parameter range on the rail. A limit that is unset, or a range
// that is invalid or shorter than ten parameter snap tolerances, gives the whole domain.
void QEL_ProfileSurfaceCreator::findRailRange(Placement& p)
{
    QEL_Interval const& d = p.domain;
    if (isUnsetPoint(m_limits[0]) || isUnsetPoint(m_limits[1])) {
        m_railRange = d;
        return;
    }
    const double snap = m_pointSnapTolerance;
    for (std::size_t i = 0; i < 2; ++i) {
        QEL_3dPoint foot;
        double t = QEL_UNSET;
        QEL_DistUtils::closestPoint(m_limits[i], m_railCurve, foot, &t, nullptr, nullptr);
        m_railRange[i] = t;
        // On a closed rail both ends are the same point. Testing the limit's own end first sends
        // limit 0 to the domain's start and limit 1 to its end, so such a pair yields the full
        // domain rather than an empty range.
        QEL_3dPoint const& same = i == 0 ? p.start : p.end;
        QEL_3dPoint const& other = i == 0 ? p.end : p.start;
        if (isUnsetPoint(foot))
            continue;
        if (foot.Dist(same) <= snap) {
            m_railRange[i] = d[i];
        } else if (foot.Dist(other) <= snap) {
            m_railRange[i] = d[1 - i];
        } else {
            // Near a joint between rail curves the stored link parameter replaces the projected
            // one, so that the range ends exactly on the link.
            for (std::size_t k = 0; k < m_railLinks.size() && k < m_railLinkParameters.size(); ++k)
                if (foot.Dist(m_railLinks[k]) <= snap) {
                    m_railRange[i] = m_railLinkParameters[k];
                    break;
                }
        }
    }
    if (!m_railRange.isValid() || !std::isfinite(m_railRange[0]) || !std::isfinite(m_railRange[1]) ||
        !(m_railRange.getLength() >= 10.0 * m_railCurve->getParameterSnapTolerance())) {
        m_railRange = d;
        return;
    }
    // Decreasing limits on a closed rail mean a range that runs across the seam. On [0, 10] with
    // limits at 8 and 2, the swap gives [2, 8], and its middle, 5, lies in the part that is not
    // wanted, which makes it the place for the new seam. On an open rail the swap is all that
    // happens.
    if (m_railRange.isDecreasing()) {
        m_railRange.swapLimits();
        if (m_railCurve->isClosed(m_railMaxDist))
            turnRailSeam(p);
    }
}

// Moves the seam of a closed rail to the middle of m_railRange, then brings everything that
// depends on the rail's parameters into line: the ends in p, the range, the links and the pieces.
// If the shift fails, none of these is touched.
void QEL_ProfileSurfaceCreator::turnRailSeam(Placement& p)
{
    const double mid = m_railRange.getMid();
    const QEL_KnotVector knots = m_railCurve->getFitKnotVector();
    const bool spansDiffer = knots.getSpanIndex(m_railRange[0]) != knots.getSpanIndex(m_railRange[1]);
    if (!m_railCurve->shiftSeam(mid, spansDiffer, 0.001, m_railMaxDist))
        return;
    takeRailEnds(p);
    // The old parameters no longer fit the shifted rail, so both limits are projected again. Each
    // is compared only with its own end this time.
    for (std::size_t i = 0; i < 2; ++i) {
        QEL_3dPoint foot;
        double t = QEL_UNSET;
        QEL_DistUtils::closestPoint(m_limits[i], m_railCurve, foot, &t, nullptr, nullptr);
        m_railRange[i] = t;
        if (!isUnsetPoint(foot) && foot.Dist(i == 0 ? p.start : p.end) <= m_pointSnapTolerance)
            m_railRange[i] = p.domain[i];
    }
    const double length = p.domain.getLength();
    // Each entry moves at most once, so a list that never reaches the new start cannot loop.
    for (std::size_t n = m_railLinkParameters.size(); n > 0 && m_railLinkParameters[0] < p.domain[0]; --n) {
        // With a new domain of [5, 15] the links 2, 4, 7 become 7, 12, 14: those before the new
        // start move on by one domain length and go to the back, which keeps an ascending list
        // ascending. The link points rotate along as long as both lists have the same size.
        const double moved = m_railLinkParameters[0] + length;
        m_railLinkParameters.RemoveStart();
        m_railLinkParameters.Append(moved);
        if (m_railLinks.size() == m_railLinkParameters.size()) {
            const QEL_3dPoint link = m_railLinks[0];
            m_railLinks.RemoveStart();
            m_railLinks.Append(link);
        }
    }
    // Pieces lying wholly before the new start follow the same rule as the links. The count n
    // limits the loop to one pass, and a null piece ends it.
    for (std::size_t n = m_railPieces.size(); n > 0; --n) {
        QEL_Curve3d_ptr first = m_railPieces[0];
        if (first.IsNull())
            break;
        const QEL_Interval pd = first->getDomain();
        if (!(pd[1] <= p.domain[0]))
            break;
        first->setDomain(QEL_Interval(pd[0] + length, pd[1] + length));
        m_railPieces.RemoveStart();
        m_railPieces.Append(first);
    }
    // The piece that holds the new start is needed at both ends of the domain. On [5, 15] a piece
    // on [4, 6] stays in front, and a clone on [14, 16] is added at the back.
    if (m_railPieces.size() > 0 && m_railPieces[0].IsValid()) {
        QEL_Curve3d_ptr const& first = m_railPieces[0];
        const QEL_Interval pd = first->getDomain();
        if (pd[0] < p.domain[0]) {
            QEL_Curve3d_ptr copy(first->clone());
            if (copy.IsValid() && copy->setDomain(QEL_Interval(pd[0] + length, pd[1] + length)))
                m_railPieces.Append(copy);
        }
    }
}

// Reorders the chains so that position k has the same stretch count in all used profiles, and sets
// p.shared to the number of such positions. With lengths 1, 2, 3 in profile 0 and 3, 1 in profile
// 1, the chains become 1, 3, 2 and 1, 3, and p.shared is 2. Later loops may use only positions
// below p.shared.
void QEL_ProfileSurfaceCreator::matchProfiles(Placement& p)
{
    std::size_t m = m_profileCurves[0].size();
    if (p.used > 1) {
        for (std::size_t k = 0; k < m;) {
            const long long key = stretchKey(m_profileCurves[0][k]);
            bool matched = true;
            for (std::size_t j = 1; j < p.used && matched; ++j) {
                ListOfQEL_Curve3d_ptr& curves = m_profileCurves[j];
                std::size_t found = kNoIndex;
                // The search starts at k because earlier positions are already settled. Pieces are
                // swapped with their curves, since both are read with the same index.
                for (std::size_t l = k; l < curves.size() && found == kNoIndex; ++l)
                    if (stretchKey(curves[l]) == key)
                        found = l;
                if (found == kNoIndex) {
                    matched = false;
                    break;
                }
                swapEntries(curves, k, found);
                swapEntries(m_profilePieces[j], k, found);
            }
            if (matched) {
                ++k;
                continue;
            }
            if (m_progress.size() == 0 || m_progress[m_progress.size() - 1] != 7)
                addProgress(7);
            // The unmatched chain goes behind the shared ones and k stays, so the chain swapped in
            // is tested next. Link parameters move too, as they belong to profile 0.
            --m;
            swapEntries(m_profileCurves[0], k, m);
            swapEntries(m_profilePieces[0], k, m);
            swapEntries(m_profileLinkParameters, k, m);
        }
    }
    p.shared = m;
}

// Finds the rail parameter of profile i. A given rail point decides by itself; otherwise the
// closest approach between rail and chains is used, and if they do not touch within the snap
// tolerance, the rail's crossing with the profile's regression plane. Only the closest approach
// can record a touched chain end, so one profile with a given point is enough to make turnProfiles
// do nothing.
void QEL_ProfileSurfaceCreator::placeProfile(Placement& p, std::size_t i)
{
    const double snap = m_pointSnapTolerance;
    QEL_Interval const& d = p.domain;
    ListOfQEL_Curve3d_ptr const& curves = m_profileCurves[i];
    if (!isUnsetPoint(m_profileRailPoints[i])) {
        QEL_3dPoint const& point = m_profileRailPoints[i];
        if (point.Dist(p.start) < snap) {
            p.railParameter[i] = d[0];
        } else if (point.Dist(p.end) < snap) {
            p.railParameter[i] = d[1];
        } else {
            QEL_3dPoint foot;
            double t = QEL_UNSET;
            QEL_DistUtils::closestPoint(point, m_railCurve, foot, &t, nullptr, nullptr);
            p.railParameter[i] = t;
        }
        return;
    }
    double best = std::numeric_limits<double>::max();
    QEL_3dPoint found = QEL_3dPoint::Unset;
    for (std::size_t k = 0; k < p.shared && k < curves.size(); ++k) {
        QEL_3dPoint railPoint;
        QEL_3dPoint curvePoint;
        double tRail = QEL_UNSET;
        double tCurve = QEL_UNSET;
        const double dist =
            QEL_DistUtils::evalMinDist(m_railCurve, curves[k], &railPoint, &curvePoint, &tRail, &tCurve);
        if (dist == QEL_UNSET || !std::isfinite(dist))
            continue;
        if (k > 0 && !(dist < best))
            continue;
        best = dist;
        found = railPoint;
        p.railParameter[i] = tRail;
        p.touchIndex[i] = k;
        const QEL_Interval cd = curves[k]->getDomain();
        const double tol = curves[k]->getParameterSnapTolerance();
        // 0 or 1 says that the chain touches the rail with its start or its end; -1 stands for a
        // touch somewhere between, from which no direction can be read.
        p.touchSide[i] = std::fabs(tCurve - cd[0]) <= tol ? 0 : (std::fabs(tCurve - cd[1]) <= tol ? 1 : -1);
    }
    if (best > snap) {
        ListOfQEL_3dPoint samples;
        for (std::size_t k = 0; k < p.shared && k < curves.size(); ++k) {
            QEL_ListOfDouble parameters;
            ListOfQEL_3dPoint points;
            QEL_ConstructionUtils::getDiscretization(curves[k], parameters, points, nullptr, 0, 0, 50);
            for (std::size_t j = 0; j < points.size(); ++j)
                samples.Append(points[j]);
        }
        QEL_3dPoint origin;
        QEL_3dVector normal;
        ListOfQEL_3dPoint cuts;
        QEL_ListOfDouble cutParameters;
        if (QEL_ConstructionUtils::evalRegressionPlane(samples, origin, normal) &&
            QEL_DistUtils::intersectionPoints(QEL_Plane(origin, normal), m_railCurve, cuts, &cutParameters) &&
            cuts.size() > 0 && cuts.size() == cutParameters.size()) {
            // The plane can cut the rail several times; the crossing nearest to the plane's origin
            // wins. The side is reset to -1 because the chain does not reach the rail there. If
            // plane or crossing fails, the closest approach found above stays.
            std::size_t nearest = 0;
            for (std::size_t j = 1; j < cuts.size(); ++j)
                if (cuts[j].DistSqr(origin) < cuts[nearest].DistSqr(origin))
                    nearest = j;
            p.railParameter[i] = cutParameters[nearest];
            found = cuts[nearest];
            p.touchSide[i] = -1;
        }
    }
    if (isUnsetPoint(found))
        return;
    // Near a rail end or a limit of the range the exact parameter is taken, so that later
    // comparisons with these bounds are not upset by small projection errors.
    if (found.Dist(p.start) < snap)
        p.railParameter[i] = d[0];
    else if (found.Dist(p.end) < snap)
        p.railParameter[i] = d[1];
    else {
        if (m_railRange[0] > d[0] && found.Dist(m_railCurve->getPointAt(m_railRange[0])) < snap)
            p.railParameter[i] = m_railRange[0];
        if (m_railRange[1] < d[1] && found.Dist(m_railCurve->getPointAt(m_railRange[1])) < snap)
            p.railParameter[i] = m_railRange[1];
    }
    m_profileRailPoints[i] = found;
}

// Makes the profiles leave the rail in the same direction. It acts only if every used profile
// touches the rail with a chain end and both kinds of end occur.
void QEL_ProfileSurfaceCreator::turnProfiles(Placement& p)
{
    std::size_t c0 = 0;
    std::size_t c1 = 0;
    for (std::size_t i = 0; i < p.used; ++i) {
        c0 += p.touchSide[i] == 0 ? 1 : 0;
        c1 += p.touchSide[i] == 1 ? 1 : 0;
    }
    if (c0 + c1 != p.used || c0 == 0 || c1 == 0)
        return;
    const std::size_t m = p.shared;
    if (m > 1) {
        const int s0 = p.touchSide[0];
        const std::size_t k0 = p.touchIndex[0];
        for (std::size_t i = 0; i < p.used; ++i) {
            // With several chains, the touched ones must agree as well: same side, same position;
            // other side, mirrored position. If m is 3 and profile 0 touches with the start of
            // chain 0, a profile touching with an end must do so in chain 2.
            const std::size_t expected = p.touchSide[i] == s0 ? k0 : m - 1 - k0;
            if (p.touchIndex[i] != expected)
                return;
        }
    }
    // The smaller group is turned: two starts and one end turn the single profile touching with
    // its end. On a tie the end group is turned.
    const int turned = c0 >= c1 ? 1 : 0;
    for (std::size_t i = 0; i < p.used; ++i)
        if (p.touchSide[i] == turned)
            turnProfile(i, m);
}

// Reverts the first m chains of profile i and then their order, so that the row as a whole runs
// backwards. Input pieces, and for profile 0 the link parameters, are mirrored along with them.
void QEL_ProfileSurfaceCreator::turnProfile(std::size_t i, std::size_t m)
{
    ListOfQEL_Curve3d_ptr& curves = m_profileCurves[i];
    ListOfListOfQEL_Curve3d_ptr& pieces = m_profilePieces[i];
    m = std::min(m, curves.size());
    for (std::size_t k = 0; k < m; ++k) {
        if (curves[k].IsNull())
            continue;
        const QEL_Interval before = curves[k]->getDomain();
        if (!curves[k]->revert())
            continue;
        const QEL_Interval after = curves[k]->getDomain();
        // The input curves follow their joined curve: reverted clones on the mirrored domain,
        // in reverse order, so that their knots stay where the joined curve has them.
        if (k < pieces.size()) {
            ListOfQEL_Curve3d_ptr const& members = pieces[k];
            ListOfQEL_Curve3d_ptr mirrored(members.size());
            for (std::size_t j = members.size(); j > 0; --j) {
                QEL_Curve3d_ptr const& member = members[j - 1];
                QEL_Curve3d_ptr copy(member.IsValid() ? member->clone() : QEL_Geometry_ptr());
                if (copy.IsValid()) {
                    const QEL_Interval md = member->getDomain();
                    copy->revert();
                    // A parameter t goes to after[0] + (before[1] - t). If both domains are [0,
                    // 5], a member on [0, 2] lands on [3, 5]; if the reverted domain is [-5, 0],
                    // it lands on [-2, 0]. A null member stays as a null entry.
                    copy->setDomain(QEL_Interval(after[0] + (before[1] - md[1]), after[0] + (before[1] - md[0])));
                }
                mirrored.Append(copy);
            }
            pieces[k] = mirrored;
        }
        if (i == 0 && k < m_profileLinkParameters.size()) {
            QEL_ListOfDouble& links = m_profileLinkParameters[k];
            QEL_ListOfDouble turnedLinks(links.size());
            for (std::size_t j = links.size(); j > 0; --j)
                turnedLinks.Append(after[0] + (before[1] - links[j - 1]));
            links = turnedLinks;
        }
    }
    reverseFirst(curves, m);
    reverseFirst(pieces, m);
    if (i == 0)
        reverseFirst(m_profileLinkParameters, m);
}
