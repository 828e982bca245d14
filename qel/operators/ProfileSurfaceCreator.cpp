#include "qel/operators/ProfileSurfaceCreator.h"

#include "qel/math/Unset.h"

QEL_IMPLEMENT_LIST(ListOfListOfQEL_Curve3d_ptr)

namespace {
constexpr std::size_t kRoom = 10;
}

QEL_ProfileSurfaceCreator::QEL_ProfileSurfaceCreator()
    : m_referenceParameter(QEL_UNSET), m_railLinks(kRoom), m_railLinkParameters(kRoom), m_railPieces(kRoom),
      m_profileCurves(kRoom), m_profileFlags(kRoom), m_profilePieces(kRoom), m_profileLinkParameters(kRoom),
      m_profileLinks(kRoom), m_profileRailPoints(kRoom), m_baseSurfaces(kRoom), m_targetSurfaces(kRoom),
      m_pieces(kRoom), m_resultSurfaces(kRoom), m_resultTouchCurves(kRoom), m_resultTargetTouchCurves(kRoom)
{
}

QEL_ProfileSurfaceCreator::~QEL_ProfileSurfaceCreator() = default;

bool QEL_ProfileSurfaceCreator::run()
{
    // Not built yet: the approximation of the pieces comes with the creator's run; until then
    // run builds the pieces and reports no surfaces.
    init();
    return false;
}

void QEL_ProfileSurfaceCreator::reset()
{
    m_progress.RemoveAll(false);
    m_profileRailPoints.RemoveAll(false);
    m_profileCurves.RemoveAll(false);
    m_profileFlags.RemoveAll(false);
    m_profilePieces.RemoveAll(false);
    m_profileLinks.RemoveAll(false);
    m_profileLinkParameters.RemoveAll(false);
    m_pieces.RemoveAll(false);
}

void QEL_ProfileSurfaceCreator::setRailCurveTolerances(double maxDist, double maxAngle)
{
    m_railMaxDist = maxDist;
    m_railMaxAngle = maxAngle;
}

void QEL_ProfileSurfaceCreator::setProfileCurveTolerances(double maxDist, double maxAngle)
{
    m_profileMaxDist = maxDist;
    m_profileMaxAngle = maxAngle;
}

void QEL_ProfileSurfaceCreator::setParameterization(std::size_t degreeU, std::size_t degreeV, std::size_t segmentsU,
                                                    std::size_t segmentsV)
{
    m_degree[0] = degreeU;
    m_degree[1] = degreeV;
    m_segmentCount[0] = segmentsU;
    m_segmentCount[1] = segmentsV;
}

namespace {
template <class T>
void setPair(T (&pair)[2], T u, T v)
{
    pair[0] = u;
    pair[1] = v;
}
} // namespace

void QEL_ProfileSurfaceCreator::setMaxNSegments(std::size_t u, std::size_t v) { setPair(m_maxNSegments, u, v); }
void QEL_ProfileSurfaceCreator::setLimitNSegments(std::size_t u, std::size_t v) { setPair(m_limitNSegments, u, v); }
void QEL_ProfileSurfaceCreator::setAvoidMultipleKnots(bool u, bool v) { setPair(m_avoidMultipleKnots, u, v); }
void QEL_ProfileSurfaceCreator::setOriginalParameterization(bool u, bool v)
{
    setPair(m_originalParameterization, u, v);
}
void QEL_ProfileSurfaceCreator::setSplitAtLinks(bool u, bool v) { setPair(m_splitAtLinks, u, v); }
void QEL_ProfileSurfaceCreator::setForceSplitting(bool u, bool v) { setPair(m_forceSplitting, u, v); }
void QEL_ProfileSurfaceCreator::setEndLimits(bool atStart, bool atEnd) { setPair(m_endLimits, atStart, atEnd); }

void QEL_ProfileSurfaceCreator::setKnotMerging(bool on, double tolerance)
{
    m_knotMerging = on;
    if (tolerance >= 0.0)
        m_knotMergingTolerance = tolerance;
}

void QEL_ProfileSurfaceCreator::setLimits(QEL_3dPoint const* limits)
{
    if (limits == nullptr)
        return;
    m_limits[0] = limits[0];
    m_limits[1] = limits[1];
}

bool QEL_ProfileSurfaceCreator::getKnotMerging(double* tolerance) const
{
    if (tolerance != nullptr)
        *tolerance = m_knotMergingTolerance;
    return m_knotMerging;
}

void QEL_ProfileSurfaceCreator::getLimitNSegments(std::size_t& u, std::size_t& v) const
{
    u = m_limitNSegments[0];
    v = m_limitNSegments[1];
}

double QEL_ProfileSurfaceCreator::getResultDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onInput) const
{
    if (onResult != nullptr)
        *onResult = m_deviationPointOnResult;
    if (onInput != nullptr)
        *onInput = m_deviationPointOnInput;
    return m_resultDeviation;
}
