/*
 * Answers queries about a surface spanned by a rail curve in u and profile curves in v, and
 * carries out edits on it. Queries in u go to the rail. Queries in v go to the profile itself when
 * there is just one, and otherwise to a frame surface that is brought up to date first. Stations,
 * samples and the u domain are all rail parameters, so an edit that reparameterizes the rail has
 * to carry them along in the same way. The u domain may cover only a part of the rail. Edits that
 * move or reparameterize the curves end by resetting the frames, which are derived from them.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfaces/ProfileSurface.h"
#include "qel/utils/ConstructionUtils.h"

namespace {
// Returned by getContinuityAt when there is no curve or surface to ask; getSeamContinuity answers
// -1 in that case.
constexpr int NO_CONTINUITY = 2147483646;
// Marks a sample without a surface. The cast gives the second largest std::size_t, far above any
// real list index.
constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-2);

// The strict bound rejects QEL_UNSET and its negative, whatever std::isfinite says of them.
bool isFiniteValue(double v) { return std::isfinite(v) && std::fabs(v) < QEL_UNSET; }

bool usable(QEL_Interval const& i) { return i.isValid() && isFiniteValue(i[0]) && isFiniteValue(i[1]) && i.isIncreasing(); }

// Swaps from both ends towards the middle. With n = 5 the pairs are 0-4 and 1-3 and entry 2 stays;
// an empty list runs no step, so n - 1 - i is never formed from zero.
template <class List>
void reverseList(List& list)
{
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n / 2; ++i)
        std::swap(list[i], list[n - 1 - i]);
}

// Strictly ascending and finite: equal neighbours fail, while an empty list passes.
bool ascending(QEL_ListOfDouble const& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!isFiniteValue(values[i]) || (i > 0 && !(values[i - 1] < values[i])))
            return false;
    }
    return true;
}

// Indices of the first sample that matters for the start of the domain.
std::size_t firstSample(QEL_ListOfDouble const& s, double start)
{
    // The list must not be empty, since s[0] is read at once; isValid calls this only with two
    // samples or more.
    const std::size_t n = s.size();
    if (!(start > s[0]))
        return 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double h = s[i + 1] - s[i];
        // The tolerance is a thousandth of the local spacing. With samples 0, 10, 20 a start of 4
        // gives index 0, because the stretch from 0 to 10 is still entered. A start of 9.995
        // counts as 10 and gives index 1, so sample 0 no longer matters.
        if (std::fabs(start - s[i]) <= 0.001 * h || (start > s[i] && start < s[i + 1] - 0.001 * h))
            return i;
    }
    // Reached when start lies at the last sample, just before it or beyond it.
    return n - 1;
}

// Mirror image of firstSample, walking down from the end. With samples 0, 10, 20 an end of 4 gives
// index 1, since sample 10 closes the stretch that holds 4, and an end of 0.005 counts as 0 and
// gives index 0.
std::size_t lastSample(QEL_ListOfDouble const& s, double end)
{
    const std::size_t n = s.size();
    if (!(end < s[n - 1]))
        return n - 1;
    for (std::size_t i = n - 1; i > 0; --i) {
        const double h = s[i] - s[i - 1];
        if (std::fabs(end - s[i]) <= 0.001 * h || (end < s[i] && end > s[i - 1] + 0.001 * h))
            return i;
    }
    return 0;
}
} // namespace

// Checks counts and null handles first, then the frames, then the data per sample, so that each
// stage can index what the earlier ones have confirmed. Although const, it brings the frames up to
// date.
bool QEL_ProfileSurface::isValid() const
{
    const std::size_t n = m_railSampleParameters.size();
    if (!hasValidRail() || m_profiles.size() == 0 || n < 2 || !hasModeInputs())
        return false;
    if (m_profileParameters.size() != m_profiles.size() || m_railSamplePoints.size() != n)
        return false;
    for (std::size_t i = 0; i < m_profiles.size(); ++i) {
        if (!m_profiles[i].IsValid())
            return false;
    }
    // These lists are optional: empty means not in use, otherwise there is one entry per sample.
    // The loop at the end relies on this when it reads entry i of each list that is not empty.
    auto fits = [n](std::size_t size) { return size == 0 || size == n; };
    if (!fits(m_targetCurveParameters.size()) || !fits(m_targetSurfaceParameters.size()) ||
        !fits(m_targetSurfaceIndices.size()) || !fits(m_baseSurfaceParameters.size()) ||
        !fits(m_baseSurfaceIndices.size()))
        return false;
    if (!usable(m_railDomain))
        return false;
    // Comes after the checks on rail, profiles and domain, and before the frames are read, as the
    // stored ones may be out of date.
    updateFrames();
    if (m_frames.size() != m_profiles.size())
        return false;
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        if (!m_frames[i].isRegular())
            return false;
    }
    // Sizes are unsigned, so the sum is zero only if all five lists are empty; then there is
    // nothing to check per sample.
    if (m_targetCurveParameters.size() + m_targetSurfaceParameters.size() + m_targetSurfaceIndices.size() +
            m_baseSurfaceParameters.size() + m_baseSurfaceIndices.size() ==
        0)
        return true;
    // Only samples that bear on the u domain must have data. With samples 0, 10, 20, 30 and a
    // domain from 12 to 18, entries 1 and 2 are checked, and an unset entry at 0 or 30 does no
    // harm.
    const std::size_t first = firstSample(m_railSampleParameters, m_railDomain.getMin());
    const std::size_t last = lastSample(m_railSampleParameters, m_railDomain.getMax());
    for (std::size_t i = first; i <= last && i < n; ++i) {
        if (m_targetCurveParameters.size() > 0 && m_targetCurveParameters[i] == QEL_UNSET)
            return false;
        if (m_targetSurfaceParameters.size() > 0 && m_targetSurfaceParameters[i] == QEL_2dPoint::Unset)
            return false;
        if (m_baseSurfaceParameters.size() > 0 && m_baseSurfaceParameters[i] == QEL_2dPoint::Unset)
            return false;
        if (m_targetSurfaceIndices.size() > 0 && m_targetSurfaceIndices[i] == NO_INDEX)
            return false;
        if (m_baseSurfaceIndices.size() > 0 && m_baseSurfaceIndices[i] == NO_INDEX)
            return false;
    }
    return true;
}

// Without a valid rail the answer is true, and the test order keeps the null rail from being used.
// Callers that need to tell the cases apart ask hasValidRail first.
bool QEL_ProfileSurface::isTrimmed() const { return !hasValidRail() || m_railDomain != m_railCurve->getDomain(); }

// Joins one box per profile, each widened by the way its station point can travel inside the box
// of the whole rail. Needs a station for each profile. Without profiles the box stays reset and
// the result is that of the rail.
bool QEL_ProfileSurface::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    if (!hasValidRail())
        return false;
    QEL_BoundingBox3d railBox;
    bool result = m_railCurve->getBoundingBox(railBox);
    const QEL_3dPoint lo = railBox.getMinCorner();
    const QEL_3dPoint hi = railBox.getMaxCorner();
    for (std::size_t i = 0; i < m_profiles.size() && result; ++i) {
        if (!m_profiles[i].IsValid())
            return false;
        QEL_BoundingBox3d p;
        result = m_profiles[i]->getBoundingBox(p);
        if (!result)
            break;
        QEL_3dPoint c;
        // Without the station point there is no offset to measure from, so the boxes gathered so
        // far are dropped.
        if (!m_railCurve->evalPointAt(m_profileParameters[i], c, QEL_LIMIT_FROM_BELOW) || c == QEL_3dPoint::Unset) {
            box.reset();
            return false;
        }
        // Along one axis: with a rail box from 0 to 10, a station point at 4 and a profile from 3
        // to 5, the profile can shift by -4 to +6, which gives -1 to 11.
        const QEL_3dPoint pmin = p.getMinCorner() - (c - lo);
        const QEL_3dPoint pmax = p.getMaxCorner() + (hi - c);
        box.expandBy(QEL_BoundingBox3d(pmin, pmax));
    }
    return result;
}

bool QEL_ProfileSurface::transform(QEL_Transformation3d const& trafo)
{
    // One object may be held in several places (a touch profile that is also a profile, one
    // profile at two stations, a surface that is base and target): move each once.
    std::set<void const*> done;
    // An empty handle or an object already moved counts as success, so false means that a
    // transform really failed. Identity is the address of the object, not the handle.
    auto once = [&done, &trafo](auto const& object) {
        if (!object.IsValid() || done.count(object.DataPtr()))
            return true;
        done.insert(object.DataPtr());
        return object->transform(trafo);
    };
    // A curve on a surface moves by moving its surface.
    auto carried = [&done](QEL_Curve3d_ptr const& curve) {
        // Entering the surface in the set makes the surface loops further down pass over it.
        if (curve.IsAKindOf("QEL_CurveOnSurface3d")) {
            const QEL_CurveOnSurface3d_ptr onSurface(curve);
            if (onSurface.IsValid() && onSurface->getSurface().IsValid())
                done.insert(onSurface->getSurface().DataPtr());
        }
    };
    // The curves go before the surface lists: a surface moved by its own loop first would be moved
    // again through the curve that lies on it.
    if (hasValidRail()) {
        if (!once(m_railCurve))
            return false;
        carried(m_railCurve);
    }
    if (m_targetCurve.IsValid() && m_targetCurve->isValid()) {
        if (!once(m_targetCurve))
            return false;
        carried(m_targetCurve);
    }
    for (std::size_t i = 0; i < m_targetSurfaces.size(); ++i) {
        if (!once(m_targetSurfaces[i]))
            return false;
    }
    for (std::size_t i = 0; i < m_baseSurfaces.size(); ++i) {
        if (!once(m_baseSurfaces[i]))
            return false;
    }
    for (std::size_t i = 0; i < m_profiles.size(); ++i) {
        if (!once(m_profiles[i]))
            return false;
    }
    if (!once(m_touchProfile))
        return false;
    // An unset vector is left alone, since transforming the mark could turn it into an ordinary
    // direction that later tests no longer recognize.
    if (m_referenceVector != QEL_3dVector::Unset)
        trafo.applyTrafo(m_referenceVector);
    if (m_fixedDirection != QEL_3dVector::Unset)
        trafo.applyTrafo(m_fixedDirection);
    // Sample points are stored as coordinates, not looked up from the curves, so they must be
    // moved here to stay on the moved geometry.
    for (std::size_t i = 0; i < m_railSamplePoints.size(); ++i)
        trafo.applyTrafo(m_railSamplePoints[i]);
    for (std::size_t i = 0; i < m_targetCurveSamplePoints.size(); ++i)
        trafo.applyTrafo(m_targetCurveSamplePoints[i]);
    for (std::size_t k = 0; k < m_targetSurfaceSamplePoints.size(); ++k) {
        MatrixOfQEL_3dPoint& net = m_targetSurfaceSamplePoints[k];
        for (std::size_t i = 0; i < net.rowCount(); ++i)
            for (std::size_t j = 0; j < net.columnCount(); ++j)
                trafo.applyTrafo(net(i, j));
    }
    resetFrames();
    return true;
}

bool QEL_ProfileSurface::isClosed(QEL_ParamDirection dir, double tol) const
{
    // Written as a negation so that a NaN tolerance is refused along with a negative one.
    if (!(tol >= 0.0))
        return false;
    // A trimmed rail never counts as closed, even if the full curve is.
    if (dir == QEL_PARAM_U)
        return hasValidRail() && !isTrimmed() && m_railCurve->isClosed(tol);
    if (dir != QEL_PARAM_V || m_profiles.size() == 0)
        return false;
    if (m_profiles.size() == 1)
        return m_profiles[0].IsValid() && m_profiles[0]->isClosed(tol);
    // The frame surface must be refreshed before it is read, and it can still be empty afterwards,
    // hence the test that follows.
    updateFrameSurface();
    return m_frameSurface.IsValid() && m_frameSurface->isClosed(QEL_PARAM_V, tol);
}

// Gives -1 where there is no seam to judge, as for a trimmed rail; v is settled in the same way as
// in isClosed.
int QEL_ProfileSurface::getSeamContinuity(QEL_ParamDirection dir, double tol) const
{
    if (dir == QEL_PARAM_U)
        return hasValidRail() && !isTrimmed() ? m_railCurve->getSeamContinuity(tol) : -1;
    if (dir != QEL_PARAM_V || m_profiles.size() == 0)
        return -1;
    if (m_profiles.size() == 1)
        return m_profiles[0].IsValid() ? m_profiles[0]->getSeamContinuity(tol) : -1;
    updateFrameSurface();
    return m_frameSurface.IsValid() ? m_frameSurface->getSeamContinuity(QEL_PARAM_V, tol) : -1;
}

// Here t is passed on unchanged, as a rail parameter in u and as a profile or frame surface
// parameter in v. Trimming plays no part, unlike in getSeamContinuity.
int QEL_ProfileSurface::getContinuityAt(QEL_ParamDirection dir, double t) const
{
    if (dir == QEL_PARAM_U)
        return hasValidRail() ? m_railCurve->getContinuityAt(t) : NO_CONTINUITY;
    if (dir != QEL_PARAM_V || m_profiles.size() == 0)
        return NO_CONTINUITY;
    if (m_profiles.size() == 1)
        return m_profiles[0].IsValid() ? m_profiles[0]->getContinuityAt(t) : NO_CONTINUITY;
    updateFrameSurface();
    return m_frameSurface.IsValid() ? m_frameSurface->getContinuityAt(QEL_PARAM_V, t) : NO_CONTINUITY;
}

bool QEL_ProfileSurface::getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters,
                                                 int continuity, bool candidatesOnly, bool geometric) const
{
    if (dir == QEL_PARAM_U)
        return hasValidRail() && !isTrimmed() &&
               m_railCurve->getInnerDiscontinuities(parameters, continuity, candidatesOnly, geometric);
    if (dir != QEL_PARAM_V || m_profiles.size() == 0)
        return false;
    if (m_profiles.size() == 1)
        return m_profiles[0].IsValid() &&
               m_profiles[0]->getInnerDiscontinuities(parameters, continuity, candidatesOnly, geometric);
    updateFrameSurface();
    return m_frameSurface.IsValid() &&
           m_frameSurface->getInnerDiscontinuities(QEL_PARAM_V, parameters, continuity, candidatesOnly, geometric);
}

QEL_Interval QEL_ProfileSurface::getDomain(QEL_ParamDirection dir) const
{
    if (dir == QEL_PARAM_U)
        return m_railDomain;
    if (dir != QEL_PARAM_V)
        return QEL_Interval();
    // With no profiles v still gets a proper interval, whereas a single empty profile handle gives
    // a default one.
    if (m_profiles.size() == 0)
        return QEL_Interval::Unit;
    if (m_profiles.size() == 1)
        return m_profiles[0].IsValid() ? m_profiles[0]->getDomain() : QEL_Interval();
    updateFrameSurface();
    return m_frameSurface.IsValid() ? m_frameSurface->getDomain(QEL_PARAM_V) : QEL_Interval();
}

// In v each distinct profile takes the new domain. In u the rail is rescaled so that the present u
// domain lands on the requested one, and stations and samples follow by the same map.
bool QEL_ProfileSurface::setDomain(QEL_ParamDirection dir, QEL_Interval const& domain)
{
    if (!usable(domain))
        return false;
    if (dir == QEL_PARAM_V) {
        std::vector<QEL_Interval> before;
        std::vector<QEL_NurbsCurve3d*> seen;
        for (std::size_t i = 0; i < m_profiles.size(); ++i) {
            QEL_NurbsCurve3d* p = m_profiles[i].DataPtr();
            // A profile may stand at two stations. Taking it twice would record the new domain as
            // its old one, and putting things back would then end on the new domain.
            if (p == nullptr || std::find(seen.begin(), seen.end(), p) != seen.end())
                continue;
            const QEL_Interval old = p->getDomain();
            if (!p->setDomain(domain)) {
                // Put back what was changed, so that false means unchanged.
                for (std::size_t k = 0; k < seen.size(); ++k)
                    seen[k]->setDomain(before[k]);
                return false;
            }
            seen.push_back(p);
            before.push_back(old);
        }
        resetFrames();
        return true;
    }
    if (dir != QEL_PARAM_U || !hasValidRail())
        return false;
    if (m_profiles.size() == 0) {
        resetFrames();
        return true;
    }
    if (!usable(m_railDomain))
        return false;
    // Linear map that carries m_railDomain onto domain and continues beyond both ends, which a
    // trimmed rail needs.
    auto map = [&](double t) {
        return domain.getValueAtBarycentricCoordinate(m_railDomain.getBarycentricCoordinateOf(t));
    };
    // With a rail from 0 to 10, a u domain from 2 to 4 and a requested domain from 0 to 1, the
    // rail goes to -1 to 4 and a station at 3 goes to 0.5.
    const QEL_Interval railOld = m_railCurve->getDomain();
    const QEL_Interval railNew(map(railOld[0]), map(railOld[1]));
    // Work on copies, so that a refusal further down leaves the members as they were.
    QEL_ListOfDouble stations = m_profileParameters;
    QEL_ListOfDouble samples = m_railSampleParameters;
    // Rounding must not carry a station or sample out of the rail's new domain.
    for (std::size_t i = 0; i < stations.size(); ++i) {
        stations[i] = map(stations[i]);
        railNew.ropeValue(stations[i]);
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = map(samples[i]);
        railNew.ropeValue(samples[i]);
    }
    // Stations that would meet or leave the numbers make no surface.
    for (std::size_t i = 0; i < stations.size(); ++i) {
        if (!isFiniteValue(stations[i]) || (i > 0 && !(stations[i - 1] < stations[i])))
            return false;
    }
    // The rail is changed last in this chain, once stations, samples and the new interval have
    // passed; no member has been written before that.
    if (!usable(railNew) || !ascending(samples) || !m_railCurve->setDomain(railNew))
        return false;
    // The rail may round its new domain: keep the stations, samples and u domain inside it.
    const QEL_Interval actual = m_railCurve->getDomain();
    for (std::size_t i = 0; i < stations.size(); ++i)
        actual.ropeValue(stations[i]);
    for (std::size_t i = 0; i < samples.size(); ++i)
        actual.ropeValue(samples[i]);
    m_profileParameters = stations;
    m_railSampleParameters = samples;
    m_railDomain = domain;
    double a = m_railDomain[0];
    double b = m_railDomain[1];
    actual.ropeValue(a);
    actual.ropeValue(b);
    // The clamped interval is used only if it still has length; otherwise the requested domain
    // stays.
    if (a < b)
        m_railDomain = QEL_Interval(a, b);
    resetFrames();
    return true;
}

// In v the touch profile comes before the first profile. The setter gives the same value to both,
// so after a set the choice makes no difference.
double QEL_ProfileSurface::getParameterSnapTolerance(QEL_ParamDirection dir) const
{
    if (dir == QEL_PARAM_U)
        return m_railCurve.IsValid() ? m_railCurve->getParameterSnapTolerance() : 0.0;
    if (dir == QEL_PARAM_V) {
        if (m_touchProfile.IsValid())
            return m_touchProfile->getParameterSnapTolerance();
        if (m_profiles.size() > 0 && m_profiles[0].IsValid())
            return m_profiles[0]->getParameterSnapTolerance();
        return 0.0;
    }
    // Both directions together have no single tolerance, so the unset value is returned; the
    // setter does accept this direction.
    if (dir == QEL_PARAM_BOTH)
        return QEL_UNSET;
    return 0.0;
}

void QEL_ProfileSurface::setParameterSnapTolerance(QEL_ParamDirection dir, double tol)
{
    if ((dir == QEL_PARAM_U || dir == QEL_PARAM_BOTH) && m_railCurve.IsValid())
        m_railCurve->setParameterSnapTolerance(tol);
    if (dir != QEL_PARAM_V && dir != QEL_PARAM_BOTH)
        return;
    if (m_touchProfile.IsValid())
        m_touchProfile->setParameterSnapTolerance(tol);
    for (std::size_t i = 0; i < m_profiles.size(); ++i) {
        if (m_profiles[i].IsValid())
            m_profiles[i]->setParameterSnapTolerance(tol);
    }
    // The frame profiles are held apart from the profiles, so they get the value here too.
    for (std::size_t i = 0; i < m_frameProfiles.size(); ++i) {
        if (m_frameProfiles[i].IsValid())
            m_frameProfiles[i]->setParameterSnapTolerance(tol);
    }
}

// In v only the profiles are turned round. In u the rail is turned, which maps a parameter t to
// -t, and the lists ordered along the rail are turned with it.
bool QEL_ProfileSurface::revert(QEL_ParamDirection dir)
{
    if (dir == QEL_PARAM_V) {
        if (m_profiles.size() == 0)
            return false;
        std::vector<QEL_NurbsCurve3d*> done;
        for (std::size_t i = 0; i < m_profiles.size(); ++i) {
            QEL_NurbsCurve3d* object = m_profiles[i].DataPtr();
            // Reverting a shared profile a second time would undo the first.
            if (object == nullptr || std::find(done.begin(), done.end(), object) != done.end())
                continue;
            if (!object->revert()) {
                // Reverting is its own inverse, so a second call puts back the profiles that were
                // already turned.
                for (QEL_NurbsCurve3d* back : done)
                    back->revert();
                return false;
            }
            done.push_back(object);
        }
        resetFrames();
        return true;
    }
    if (dir != QEL_PARAM_U || !hasValidRail() || !m_railCurve->revert())
        return false;
    m_railDomain.revert();
    const std::size_t count = m_profiles.size();
    // Reversing and negating together keep the order: stations 2, 5, 9 become 9, 5, 2 and then -9,
    // -5, -2. The profiles are reversed too, so that each stays with its station.
    reverseList(m_profileParameters);
    for (std::size_t i = 0; i < m_profileParameters.size(); ++i)
        m_profileParameters[i] = -m_profileParameters[i];
    reverseList(m_profiles);
    reverseList(m_profileSpanFlags);
    // Follows the reference profile to its new place: among 4 profiles, index 0 becomes 3. An
    // index out of range is left as it is.
    if (count > 0 && m_referenceProfileIndex < count)
        m_referenceProfileIndex = count - 1 - m_referenceProfileIndex;
    reverseList(m_railSampleParameters);
    for (std::size_t i = 0; i < m_railSampleParameters.size(); ++i)
        m_railSampleParameters[i] = -m_railSampleParameters[i];
    // Entry i of these lists belongs to sample i, so they turn in step with the sample parameters.
    // Lists not in use are empty and pass through.
    reverseList(m_railSamplePoints);
    reverseList(m_baseSurfaceIndices);
    reverseList(m_baseSurfaceParameters);
    reverseList(m_targetSurfaceIndices);
    reverseList(m_targetSurfaceParameters);
    reverseList(m_targetCurveParameters);
    reverseList(m_transformationData);
    resetFrames();
    return true;
}

// Only u is supported. The rail reports its breaks before and after smoothing, and stations,
// samples and u domain are then carried over through that pair of lists.
bool QEL_ProfileSurface::smoothParameterization(QEL_ParamDirection dir, bool keepWeights,
                                                QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks)
{
    if (dir != QEL_PARAM_U || !isValid())
        return false;
    QEL_ListOfDouble localOld;
    QEL_ListOfDouble localNew;
    // The breaks are needed here even if the caller does not ask for them, so local lists stand
    // in.
    QEL_ListOfDouble& from = oldBreaks ? *oldBreaks : localOld;
    QEL_ListOfDouble& to = newBreaks ? *newBreaks : localNew;
    if (!m_railCurve->smoothParameterization(keepWeights, &from, &to))
        return false;
    const QEL_Interval railDomain = m_railCurve->getDomain();
    QEL_ListOfDouble stations;
    if (QEL_ConstructionUtils::applyC0ParameterMapping(from, to, m_profileParameters, stations) &&
        stations.size() == m_profileParameters.size()) {
        // Pulls a station that rounding has pushed past an end of the rail back onto it, before
        // the order is tested.
        for (std::size_t i = 0; i < stations.size(); ++i)
            railDomain.ropeValue(stations[i]);
        if (ascending(stations))
            m_profileParameters = stations;
    }
    QEL_ListOfDouble samples;
    if (QEL_ConstructionUtils::applyC0ParameterMapping(from, to, m_railSampleParameters, samples) &&
        samples.size() == m_railSampleParameters.size() && ascending(samples))
        m_railSampleParameters = samples;
    double a = m_railDomain[0];
    double b = m_railDomain[1];
    double ma = a;
    double mb = b;
    if (QEL_ConstructionUtils::applyC0ParameterMapping(from, to, a, ma) &&
        QEL_ConstructionUtils::applyC0ParameterMapping(from, to, b, mb) && isFiniteValue(ma) && isFiniteValue(mb) && ma < mb)
        m_railDomain = QEL_Interval(ma, mb);
    const QEL_Interval actual = m_railCurve->getDomain();
    a = m_railDomain[0];
    b = m_railDomain[1];
    actual.ropeValue(a);
    actual.ropeValue(b);
    // If clamping leaves no length, the u domain becomes that of the whole rail.
    m_railDomain = a < b ? QEL_Interval(a, b) : actual;
    resetFrames();
    return true;
}

// Stops at the first curve that refuses or is empty; profiles after it are not visited.
bool QEL_ProfileSurface::removeArtificialWeights()
{
    if (!m_railCurve.IsValid() || !m_railCurve->removeArtificialWeights())
        return false;
    for (std::size_t i = 0; i < m_profiles.size(); ++i) {
        if (!m_profiles[i].IsValid() || !m_profiles[i]->removeArtificialWeights())
            return false;
    }
    return true;
}

bool QEL_ProfileSurface::removeArtificialDiscontinuities(QEL_ParamDirection dir)
{
    bool result = true;
    if (dir == QEL_PARAM_U || dir == QEL_PARAM_BOTH)
        result = m_railCurve.IsValid() && m_railCurve->removeArtificialDiscontinuities();
    if (dir == QEL_PARAM_V || dir == QEL_PARAM_BOTH) {
        for (std::size_t i = 0; i < m_profiles.size() && result; ++i)
            result = m_profiles[i].IsValid() && m_profiles[i]->removeArtificialDiscontinuities();
    }
    // The result starts as true, so this test is what makes an unknown direction fail.
    return result && (dir == QEL_PARAM_U || dir == QEL_PARAM_V || dir == QEL_PARAM_BOTH);
}

// Narrows the u domain only. The rail curve keeps its full length, which is what lets extend widen
// the domain again later.
bool QEL_ProfileSurface::trim(QEL_ParamDirection dir, QEL_Interval const& range)
{
    if (dir != QEL_PARAM_U || !usable(range) || !hasValidRail() || !m_railDomain.contains(range, false))
        return false;
    m_railDomain = range;
    return true;
}

bool QEL_ProfileSurface::extend(QEL_ParamDirection dir, QEL_Interval const& range)
{
    // The range must hold the present u domain and lie within the rail. For a rail from 0 to 10
    // trimmed to 2 to 4, a range of 1 to 6 is accepted, while 1 to 3 and 1 to 12 are refused.
    if (dir != QEL_PARAM_U || !usable(range) || !hasValidRail() || !range.contains(m_railDomain, false) ||
        !m_railCurve->getDomain().contains(range, false))
        return false;
    m_railDomain = range;
    return true;
}

// Refused, because u is bound to the rail and v to the profiles.
bool QEL_ProfileSurface::swapUV() { return false; }
