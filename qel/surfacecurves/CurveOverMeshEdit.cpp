#include <cmath>
#include <utility>

#include "qel/math/Unset.h"
#include "qel/surfacecurves/CurveOverMesh.h"
#include "qel/utils/ConstructionUtils.h"

void QEL_CurveOverMesh::removeSample(std::size_t i)
{
    m_t.RemovePosition(i);
    m_locations.RemovePosition(i);
    m_points.RemovePosition(i);
    m_located.RemovePosition(i);
    m_boundaryIndex.RemovePosition(i);
}

void QEL_CurveOverMesh::insertSample(std::size_t i, double t, QEL_MeshAdapterParameter const& location,
                                     QEL_3dPoint const& point, bool located, std::size_t boundary)
{
    m_t.InsertAt(i, t);
    m_locations.InsertAt(i, location);
    m_points.InsertAt(i, point);
    m_located.InsertAt(i, located);
    m_boundaryIndex.InsertAt(i, boundary);
}

void QEL_CurveOverMesh::endSample(double t, QEL_MeshAdapterParameter& location, QEL_3dPoint& point,
                                  bool& located) const
{
    location = getAuxMeshParameter(t, point, located);
    if (located)
        return;
    const QEL_3dPoint c = m_base->getPointAt(t, QEL_LIMIT_FROM_BELOW);
    if (!location.isValid())
        point = c;
    else if (c != QEL_3dPoint::Unset)
        point = extensionPoint(c, point, location, NO_BOUNDARY, true);
}

bool QEL_CurveOverMesh::trim(QEL_Interval const& range)
{
    if (!isValid() || !m_base->trim(range))
        return false;
    const QEL_Interval domain = m_base->getDomain();
    QEL_MeshAdapterParameter location;
    QEL_3dPoint point;
    bool located = false;
    if (domain.getMin() > m_t.Start()) {
        endSample(domain.getMin(), location, point, located);
        while (m_t.size() > 0 && m_t.Start() < domain.getMin())
            removeSample(0);
        if (m_t.size() == 0 || m_t.Start() > domain.getMin())
            insertSample(0, domain.getMin(), location, point, located, NO_BOUNDARY);
    }
    if (domain.getMax() < m_t.End()) {
        endSample(domain.getMax(), location, point, located);
        while (m_t.size() > 0 && m_t.End() > domain.getMax())
            removeSample(m_t.size() - 1);
        if (m_t.size() == 0 || m_t.End() < domain.getMax())
            insertSample(m_t.size(), domain.getMax(), location, point, located, NO_BOUNDARY);
    }
    return true;
}

bool QEL_CurveOverMesh::extend(QEL_Interval const& range)
{
    if (!isValid())
        return false;
    // A trial on a clone first: an extension that no longer prepares changes nothing.
    QEL_CurveOverMesh trial(*this, false);
    const QEL_Curve3d_ptr extended = trial.m_base;
    if (!extended->extend(range))
        return false;
    trial.prepareCurve(false);
    if (!trial.isValid() || !m_base->extend(range))
        return false;
    const bool trimmed = trial.m_base.DataPtr() != extended.DataPtr();
    if (trimmed)
        m_base = trial.m_base;
    m_prepared = true;
    m_t = trial.m_t;
    m_locations = trial.m_locations;
    m_points = trial.m_points;
    m_located = trial.m_located;
    m_boundaryIndex = trial.m_boundaryIndex;
    m_boundaryNormals = trial.m_boundaryNormals;
    m_boundaries = trial.m_boundaries;
    return true;
}

bool QEL_CurveOverMesh::revert()
{
    if (!isValid())
        return false;
    const QEL_Interval before = m_base->getDomain();
    if (!m_base->revert())
        return false;
    const QEL_Interval after = m_base->getDomain();
    const std::size_t n = m_t.size();
    for (std::size_t i = 0; i < n / 2; ++i) {
        const std::size_t j = n - 1 - i;
        std::swap(m_t[i], m_t[j]);
        std::swap(m_locations[i], m_locations[j]);
        std::swap(m_points[i], m_points[j]);
        std::swap(m_located[i], m_located[j]);
        std::swap(m_boundaryIndex[i], m_boundaryIndex[j]);
    }
    // t goes to -t when the base negates its domain, to a + b - t when it keeps it.
    for (std::size_t i = 0; i < n; ++i)
        m_t[i] = after.getMax() - (m_t[i] - before.getMin());
    return true;
}

bool QEL_CurveOverMesh::setDomain(QEL_Interval const& domain)
{
    if (!isValid())
        return false;
    const QEL_Interval before = m_base->getDomain();
    if (!m_base->setDomain(domain))
        return false;
    const QEL_Interval after = m_base->getDomain();
    for (std::size_t i = 0; i < m_t.size(); ++i)
        m_t[i] = after.getValueAtBarycentricCoordinate(before.getBarycentricCoordinateOf(m_t[i]));
    m_t.Start() = after.getMin();
    m_t.End() = after.getMax();
    return true;
}

bool QEL_CurveOverMesh::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                               QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    QEL_ListOfDouble oldLocal;
    QEL_ListOfDouble newLocal;
    QEL_ListOfDouble* from = oldBreaks ? oldBreaks : &oldLocal;
    QEL_ListOfDouble* to = newBreaks ? newBreaks : &newLocal;
    if (!m_base->smoothParameterization(keepWeights, from, to))
        return false;
    QEL_ConstructionUtils::applyC0ParameterMapping(*from, *to, m_t, m_t);
    return true;
}

bool QEL_CurveOverMesh::shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance)
{
    if (!isValid() || !m_base->shiftSeam(t, noInsertion, relativeTolerance, tolerance))
        return false;
    const QEL_Interval domain = m_base->getDomain();
    const double period = domain.getLength();
    if (!std::isfinite(period) || !(period > 0.0))
        return true;
    const std::size_t n = m_t.size();
    // Whole periods first, by floor division, so the rotations below stay within one turn.
    const double turns = std::floor((m_t.Start() - domain.getMin()) / period);
    if (std::isfinite(turns) && turns != 0.0)
        for (std::size_t i = 0; i < n; ++i)
            m_t[i] -= turns * period;
    for (std::size_t k = 0; k < n && m_t.Start() < domain.getMin(); ++k) {
        const double u = m_t.Start() + period;
        const QEL_MeshAdapterParameter location = m_locations.Start();
        const QEL_3dPoint point = m_points.Start();
        const bool located = m_located.Start();
        const std::size_t boundary = m_boundaryIndex.Start();
        removeSample(0);
        insertSample(m_t.size(), u, location, point, located, boundary);
    }
    for (std::size_t k = 0; k < n && m_t.End() > domain.getMax(); ++k) {
        const double u = m_t.End() - period;
        const QEL_MeshAdapterParameter location = m_locations.End();
        const QEL_3dPoint point = m_points.End();
        const bool located = m_located.End();
        const std::size_t boundary = m_boundaryIndex.End();
        removeSample(m_t.size() - 1);
        insertSample(0, u, location, point, located, boundary);
    }
    return true;
}
