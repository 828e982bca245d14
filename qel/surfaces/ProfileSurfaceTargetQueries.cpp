/*
 * Answers questions about where the profile meets its targets along the rail. The range queries
 * read the solutions stored for each rail sample and so depend on the preparation of the targets
 * having run; the touch point queries solve afresh at the given rail parameter, for which they
 * first update the frame profiles. The stored lists run parallel to the rail samples, and where
 * their lengths differ the shorter one sets the limit.
 */
#include <algorithm>

#include "qel/math/Transformation3d.h"
#include "qel/surfaces/ProfileSurface.h"
#include "qel/surfaces/detail/TargetSamples.h"

using qel_detail::TargetSolution;

namespace {
constexpr std::size_t NO_INDEX = qel_detail::TARGET_NO_INDEX;
} // namespace

QEL_Interval QEL_ProfileSurface::getSuitableRailRange() const
{
    QEL_Interval range;
    const bool curves = m_frameMode == ROTATE_CURVE || m_frameMode == SLIDE_CURVE;
    const bool surfaces = m_frameMode == ROTATE_SURFACE || m_frameMode == SLIDE_SURFACE;
    // Modes without a target to meet have no unsolved samples, so the whole rail is suitable, or
    // an empty range if there is no valid rail.
    if (!curves && !surfaces)
        return hasValidRail() ? m_railCurve->getDomain() : range;
    // Samples past the end of a per-sample list count as unsolved.
    const std::size_t n = std::min(m_railSampleParameters.size(),
                                   curves ? m_targetCurveParameters.size() : m_targetSurfaceIndices.size());
    auto solved = [&](std::size_t i) {
        return curves ? m_targetCurveParameters[i] != QEL_UNSET : m_targetSurfaceIndices[i] != NO_INDEX;
    };
    std::size_t k = 0;
    while (k < n && !solved(k))
        ++k;
    if (k == n)
        return range;
    // Only the first unbroken run counts. If samples 1, 2 and 4 are solved but 3 is not, the range
    // ends at sample 2.
    std::size_t e = k;
    while (e + 1 < n && solved(e + 1))
        ++e;
    return QEL_Interval(m_railSampleParameters[k], m_railSampleParameters[e]);
}

void QEL_ProfileSurface::getUsedTargetCurveRange(QEL_Interval& range) const
{
    range.reset();
    const std::size_t n = std::min(m_railSampleParameters.size(), m_targetCurveParameters.size());
    const QEL_ListOfDouble& s = m_railSampleParameters;
    if (n == 0 || m_railDomain.getMin() == QEL_UNSET || m_railDomain.getMax() == QEL_UNSET)
        return;
    double first = QEL_UNSET;
    double last = QEL_UNSET;
    // The first sample inside the rail domain and the last one supply the ends. With a domain of 2
    // to 6 and samples at 0, 2, 4, 6 and 8, these are the samples at 2 and 6. The target may run
    // against the rail, so the range can be decreasing.
    for (std::size_t i = 0; i < n; ++i) {
        if (s[i] >= m_railDomain.getMin()) {
            first = m_targetCurveParameters[i];
            break;
        }
    }
    for (std::size_t i = n; i-- > 0;) {
        if (s[i] <= m_railDomain.getMax()) {
            last = m_targetCurveParameters[i];
            break;
        }
    }
    range = QEL_Interval(first, last);
}

void QEL_ProfileSurface::getTargetRanges(std::size_t targetIndex, ListOfQEL_Interval& ranges) const
{
    ranges.RemoveAll(false);
    const std::size_t n = std::min(m_railSampleParameters.size(), m_targetSurfaceIndices.size());
    // Unsolved samples carry this index, so they would otherwise be reported as ranges.
    if (targetIndex == NO_INDEX)
        return;
    for (std::size_t i = 0; i < n;) {
        if (m_targetSurfaceIndices[i] != targetIndex) {
            ++i;
            continue;
        }
        std::size_t e = i;
        while (e + 1 < n && m_targetSurfaceIndices[e + 1] == targetIndex)
            ++e;
        const QEL_Interval run(m_railSampleParameters[i], m_railSampleParameters[e]);
        // A run of one sample has no length and is dropped. Indices 0, 0, 1, 0, 0 give two ranges
        // for target 0 and none for target 1.
        if (run.isIncreasing())
            ranges.Append(run);
        i = e + 1;
    }
}

QEL_3dPoint QEL_ProfileSurface::getTouchPoint(double t, QEL_LimitSide side, double* profileParameter) const
{
    if (!hasValidRail() || (m_frameMode != ROTATE_SURFACE && m_frameMode != SLIDE_SURFACE) ||
        !getDomain(QEL_PARAM_U).contains(t))
        return QEL_3dPoint::Unset;
    // The solver reads the frame touch profile, so this has to come before the evaluation.
    updateFrameProfiles();
    const QEL_CoordinateSystem3d frame = getFrame(t, side);
    QEL_Transformation3d trafo;
    TargetSolution s;
    if (!evalTransformationSurface(t, frame, trafo, &s.index, &s.uv, &s.data, false, false) ||
        s.index >= m_targetSurfaces.size() || !m_targetSurfaces[s.index].IsValid())
        return QEL_3dPoint::Unset;
    const QEL_3dPoint p = m_targetSurfaces[s.index]->getPointAt(s.uv[0], s.uv[1], QEL_LIMIT_FROM_BELOW,
                                                                 QEL_LIMIT_FROM_BELOW);
    // In each surface mode the second movement value is the profile parameter. The caller's
    // variable is written only on success.
    if (profileParameter)
        *profileParameter = s.data[1];
    return p;
}

QEL_2dPoint QEL_ProfileSurface::getTargetTouchPoint(std::size_t targetIndex, double t, QEL_LimitSide side) const
{
    if (targetIndex >= m_targetSurfaces.size() || !hasValidRail() ||
        (m_frameMode != ROTATE_SURFACE && m_frameMode != SLIDE_SURFACE) || !getDomain(QEL_PARAM_U).contains(t))
        return QEL_2dPoint::Unset;
    updateFrameProfiles();
    const QEL_CoordinateSystem3d frame = getFrame(t, side);
    QEL_Transformation3d trafo;
    std::size_t index = targetIndex;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    // keepStart is set, so the solver does not move on to another target when the starting one is
    // not met.
    if (!evalTransformationSurface(t, frame, trafo, &index, &uv, nullptr, false, true))
        return QEL_2dPoint::Unset;
    return uv;
}
