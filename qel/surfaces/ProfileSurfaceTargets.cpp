#include "qel/surfaces/ProfileSurface.h"
#include "qel/utils/ConstructionUtils.h"

void QEL_ProfileSurface::prepareTargetCurve()
{
    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint points;
    if (m_targetCurve.IsValid() && m_targetCurve->isValid())
        QEL_ConstructionUtils::getDiscretization(m_targetCurve, parameters, points, nullptr,
                                                 QEL_ConstructionUtils::MinSize, 0, 0);
    if (parameters.size() != points.size()) {
        parameters.RemoveAll(false);
        points.RemoveAll(false);
    }
    m_targetCurveSampleParameters = parameters;
    m_targetCurveSamplePoints = points;
    m_targetCurveLocalPoints.RemoveAll(false);
    m_targetCurveLocalPoints.resize(points.size());
    if (m_frameMode == CURVE)
        return;
    // Not built yet: the rotate- and slide-curve preparation (the solution at every rail sample
    // from the middle outwards and the bisection at the ends of the first solved run) waits for
    // the profile transformation towards a target curve. Until then no sample is solved.
    m_targetCurveParameters.RemoveAll(false);
    m_transformationData.RemoveAll(false);
}

void QEL_ProfileSurface::prepareTargetSurfaces()
{
    // Not built yet: the target-surface preparation (sample nets of the target surfaces and the
    // solution at every rail sample) waits for the profile transformation towards target
    // surfaces. Until then the target data stay empty.
    m_targetSurfaceSampleParameters[0].RemoveAll(false);
    m_targetSurfaceSampleParameters[1].RemoveAll(false);
    m_targetSurfaceSamplePoints.RemoveAll(false);
    m_targetSurfaceIndices.RemoveAll(false);
    m_targetSurfaceParameters.RemoveAll(false);
    m_transformationData.RemoveAll(false);
}

bool QEL_ProfileSurface::evalTransformationCurve(double u, QEL_CoordinateSystem3d const& frame,
                                                 QEL_Transformation3d& trafo, double* targetParameter,
                                                 QEL_2dPoint* touchParameters, bool approximate) const
{
    // Not built yet: the placement of the profile towards the target curve (rotation about the
    // frame axis or slide across it until the touch profile meets the curve). Until it exists no
    // placement is found and the rotate- and slide-curve modes do not evaluate.
    (void)u;
    (void)frame;
    (void)trafo;
    (void)approximate;
    if (targetParameter)
        *targetParameter = QEL_UNSET;
    if (touchParameters)
        *touchParameters = QEL_2dPoint::Unset;
    return false;
}

bool QEL_ProfileSurface::evalTransformationSurface(double u, QEL_CoordinateSystem3d const& frame,
                                                   QEL_Transformation3d& trafo, std::size_t* targetIndex,
                                                   QEL_2dPoint* targetParameters, QEL_2dPoint* touchParameters,
                                                   bool approximate, bool keepStart) const
{
    // Not built yet: the placement of the profile towards the target surfaces. Until it exists no
    // placement is found and the rotate- and slide-surface modes do not evaluate.
    (void)u;
    (void)frame;
    (void)trafo;
    (void)approximate;
    (void)keepStart;
    if (targetIndex)
        *targetIndex = static_cast<std::size_t>(-2);
    if (targetParameters)
        *targetParameters = QEL_2dPoint::Unset;
    if (touchParameters)
        *touchParameters = QEL_2dPoint::Unset;
    return false;
}

QEL_Interval QEL_ProfileSurface::getSuitableRailRange() const
{
    if (m_frameMode < ROTATE_CURVE || m_frameMode > SLIDE_SURFACE)
        return m_railCurve.IsValid() ? m_railCurve->getDomain() : QEL_Interval();
    const bool curveMode = m_frameMode == ROTATE_CURVE || m_frameMode == SLIDE_CURVE;
    const std::size_t n = m_railSampleParameters.size();
    auto solved = [&](std::size_t i) {
        if (curveMode)
            return i < m_targetCurveParameters.size() && m_targetCurveParameters[i] != QEL_UNSET;
        return i < m_targetSurfaceIndices.size() && m_targetSurfaceIndices[i] != static_cast<std::size_t>(-2);
    };
    std::size_t k = 0;
    while (k < n && !solved(k))
        ++k;
    if (k == n)
        return QEL_Interval();
    std::size_t last = k;
    while (last + 1 < n && solved(last + 1))
        ++last;
    return QEL_Interval(m_railSampleParameters[k], m_railSampleParameters[last]);
}
