/*
 * Holds the settings of an operator that binds geometry objects to reference objects, and decides
 * how much of the binding a changed setting renews. Settings that shape the binding are stored
 * first and then rebind through reinit, where an empty list stands for all objects; others are
 * just stored for later use. init has to follow a change of the object lists, since the per-object
 * records are indexed in step with them. run and project share apply and differ only in its flag.
 */
#include "qel/operators/ImpactOperator.h"

#include <cmath>
#include <limits>

#include "qel/math/Unset.h"

QEL_IMPLEMENT_LIST(QEL_Vertex3d_ptr)
QEL_IMPLEMENT_LIST(QEL_MeshAdapter_ptr)
QEL_IMPLEMENT_LIST(QEL_BoundingCuboid)
QEL_IMPLEMENT_LIST(ListOfQEL_MeshAdapterParameter)

namespace {

constexpr double PARALLEL_TOLERANCE = 0.001745329252;
// Compared with a squared length, so directions shorter than about 1.22e-4 count as too short.
constexpr double SHORT_DIRECTION = 1.490116119385e-8;
constexpr int MAX_DEGREE = 32;

bool isFinite(const QEL_3dVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The unit vector along v; scaled down first so that huge components do not overflow.
QEL_3dVector unitOf(const QEL_3dVector& v)
{
    // The largest component is the divisor, so v must be finite and not zero;
    // setProjectionDirection rules both out before it calls this.
    const double big = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
    QEL_3dVector u(v.x / big, v.y / big, v.z / big);
    return u.normalize();
}

// Stores the value; whether it changed.
bool changes(bool& field, bool value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

QEL_ImpactOperator::QEL_ImpactOperator()
    : m_impactRadius(std::numeric_limits<double>::max()), m_projectionDirection(QEL_3dVector::Unset),
      m_smoothingWeights{QEL_ApproxUtils::Weight(0, 0, 0), QEL_ApproxUtils::Weight(0, 0, 0)},
      m_referenceExtents{QEL_UNSET, QEL_UNSET}
{
}

QEL_ImpactOperator::~QEL_ImpactOperator() = default;

bool QEL_ImpactOperator::isInitialized() const
{
    // init gives m_pointReference one entry per geometry object; only that count is compared here,
    // not what the entries hold.
    return m_referenceObjects.size() != 0 && m_geometryObjects.size() != 0 &&
           m_pointReference.size() == m_geometryObjects.size();
}

void QEL_ImpactOperator::init()
{
    const size_t m = m_geometryObjects.size();
    m_affectedObjects.resize(m);
    for (int d = 0; d < 2; ++d) {
        m_workingKnotVectors[d].resize(m);
        m_sampleParameters[d].resize(m);
    }
    m_trimSamples.resize(m);
    m_trimSampleWeights.resize(m);
    m_pointReference.resize(m);
    m_pointDistance.resize(m);
    m_pointLateralOffset.resize(m);
    m_minDistance.resize(m);
    m_maxDistance.resize(m);
    m_pointParamU.resize(m);
    m_pointParamV.resize(m);
    m_pointMeshLocation.resize(m);
    m_pointLocalCoordinates.resize(m);
    m_usedReferences.resize(m);
    // The lists changed: no object keeps the record of whatever stood at its index before.
    for (size_t i = 0; i < m; ++i) {
        m_pointReference[i].RemoveAll(true);
        m_pointDistance[i].RemoveAll(true);
        m_pointLateralOffset[i].RemoveAll(true);
        m_pointParamU[i].RemoveAll(true);
        m_pointParamV[i].RemoveAll(true);
        m_pointMeshLocation[i].RemoveAll(true);
        m_pointLocalCoordinates[i].RemoveAll(true);
        m_usedReferences[i].RemoveAll(true);
        m_minDistance[i] = std::numeric_limits<double>::max();
        m_maxDistance[i] = std::numeric_limits<double>::min();
    }
    reinit(QEL_ListOfSizeType());
}

void QEL_ImpactOperator::rebindAll() { reinit(QEL_ListOfSizeType()); }

bool QEL_ImpactOperator::run() { return apply(false); }

bool QEL_ImpactOperator::project() { return apply(true); }

void QEL_ImpactOperator::setCropping(bool on)
{
    // Switching off merely stores the flag: surfaces that were cropped stay cropped.
    if (!changes(m_cropping, on) || !on)
        return;
    QEL_ListOfSizeType cropped;
    for (size_t i = 0; i < m_geometryObjects.size(); ++i) {
        if (m_geometryNurbsSurfaces[i].IsNull())
            continue;
        if (!m_geometryFaces[i].IsNull()) {
            if (m_geometryFaces[i]->crop())
                cropped.Append(i);
        } else if (!m_geometryMultiFaces[i].IsNull() && m_geometryMultiFaces[i]->crop()) {
            cropped.Append(i);
        }
    }
    reinit(cropped);
}

void QEL_ImpactOperator::setControlPointMode(bool on)
{
    if (changes(m_controlPointMode, on))
        rebindAll();
}

void QEL_ImpactOperator::setExtensionUsage(bool on)
{
    if (!changes(m_extensionUsage, on))
        return;
    // The references have to take on the new evaluation before the rebinding, which evaluates
    // them.
    updateOutsideEvaluation(QEL_ListOfSizeType());
    rebindAll();
}

void QEL_ImpactOperator::setKeepRatio(bool on)
{
    if (changes(m_keepRatio, on))
        rebindAll();
}

void QEL_ImpactOperator::setMinDegree(int degree)
{
    if (degree == m_minDegree)
        return;
    m_minDegree = degree;
    if (degree < 1 || degree > MAX_DEGREE)
        return;
    // The cast comes after the range check, so a negative degree never turns into a huge unsigned
    // one.
    const size_t d = static_cast<size_t>(degree);
    QEL_ListOfSizeType raised;
    for (size_t i = 0; i < m_geometryObjects.size(); ++i) {
        if (!m_geometryNurbsCurves[i].IsNull()) {
            if (m_inputKnotVectors[0][i].getDegree() <= d)
                raised.Append(i);
        } else if (!m_geometryNurbsSurfaces[i].IsNull() &&
                   (m_inputKnotVectors[0][i].getDegree() <= d || m_inputKnotVectors[1][i].getDegree() <= d)) {
            raised.Append(i);
        }
    }
    reinit(raised);
}

void QEL_ImpactOperator::setImpactRadius(double radius)
{
    if (radius > QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE)
        m_impactRadius = radius;
}

void QEL_ImpactOperator::setParameterScale(const double* scale)
{
    if (!scale)
        return;
    m_parameterScale[0] = scale[0];
    m_parameterScale[1] = scale[1];
}

void QEL_ImpactOperator::setParameterShift(const double* shift)
{
    if (!shift)
        return;
    m_parameterShift[0] = shift[0];
    m_parameterShift[1] = shift[1];
}

void QEL_ImpactOperator::setOrientation(int quarterTurns, bool flip)
{
    m_orientation = quarterTurns;
    m_orientationFlip = flip;
}

void QEL_ImpactOperator::setProjectionDirection(const QEL_3dVector& direction)
{
    // A vector such as (1e-5, 0, 0) has squared length 1e-10 and is refused. One of (1e200, 0, 0)
    // overflows to an infinite squared length, which is not below the limit, so it passes and
    // unitOf scales it down.
    const bool unusable = direction == QEL_3dVector::Zero || direction == QEL_3dVector::Unset ||
                          !isFinite(direction) || direction.LengthSqr() < SHORT_DIRECTION;
    const bool stored = !(m_projectionDirection == QEL_3dVector::Unset);
    // An unusable direction clears the stored one, and rebinds only if there was one to clear.
    if (unusable) {
        if (!stored)
            return;
        m_projectionDirection = QEL_3dVector::Unset;
        rebindAll();
        return;
    }
    const QEL_3dVector unit = unitOf(direction);
    // The stored direction is kept, not replaced by the nearly parallel one, so a series of tiny
    // changes is measured against the last direction bound with and rebinds once their sum exceeds
    // the tolerance.
    if (stored && unit.isParallel(m_projectionDirection, PARALLEL_TOLERANCE))
        return;
    m_projectionDirection = unit;
    rebindAll();
}

void QEL_ImpactOperator::setSmoothingWeights(QEL_ParamDirection dir, const QEL_ApproxUtils::Weight& weight)
{
    if (dir == QEL_PARAM_BOTH) {
        m_smoothingWeights[0] = weight;
        m_smoothingWeights[1] = weight;
    } else if (dir == QEL_PARAM_U || dir == QEL_PARAM_V) {
        // dir serves as the array index here, which the test above limits to 0 and 1.
        m_smoothingWeights[dir] = weight;
    }
}

void QEL_ImpactOperator::setTopology(bool on)
{
    if (changes(m_topology, on) && on)
        evaluateTopologies();
}

void QEL_ImpactOperator::evaluateTopologies()
{
    // The junctions have to be found before the continuity at them can be evaluated, so both
    // topologies are evaluated first.
    m_curveTopology.evaluateTopology();
    m_surfaceTopology.evaluateTopology();
    m_curveTopology.evaluateAutoConti();
    m_surfaceTopology.evaluateAutoConti();
}

void QEL_ImpactOperator::setTolerances(double t0, double t1, double t2, double t3, double t4)
{
    // setTolerances stands left of the && so that the limits reach the topology even while
    // m_topology is off; they then take effect when setTopology switches it on. While it is on,
    // only the continuity is evaluated again, not the junctions.
    if (m_curveTopology.setTolerances(t0, t1, t2, t3, t4) && m_topology)
        m_curveTopology.evaluateAutoConti();
    if (m_surfaceTopology.setTolerances(t0, t1, t2, t3, t4) && m_topology)
        m_surfaceTopology.evaluateAutoConti();
}
