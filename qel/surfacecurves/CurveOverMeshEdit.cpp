/*
 * Changes a curve over a mesh after its projection: trims, extends, reverses, rescales,
 * reparameterizes it or shifts its seam. Apart from extend, these edits go through applyEdit,
 * which tries the change on a copy and takes it over only if the base curve accepts it and the
 * samples stay ascending. A sample is spread over five parallel lists (m_t, m_locations, m_points,
 * m_located, m_boundaryIndex), so an index has to mean the same sample in each. Extend needs
 * samples beyond the old ends and therefore prepares its copy afresh.
 */
#include <cmath>
#include <utility>

#include "qel/math/Unset.h"
#include "qel/surfacecurves/CurveOverMesh.h"
#include "qel/utils/ConstructionUtils.h"

namespace {

// Equal neighbours pass, since a seam shift can bring two samples to the same parameter. Fewer
// than two samples span no range and are refused.
bool ascending(QEL_ListOfDouble const& t)
{
    if (t.size() < 2)
        return false;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!std::isfinite(t[i]) || (i > 0 && t[i] < t[i - 1]))
            return false;
    return true;
}

} // namespace

// On success baseEdit runs twice, first on the trial's base and then on m_base, so it must give
// the same result both times. sampleEdit sees the trial with its base already edited. A false from
// any step leaves the sample lists of this object as they were.
template <class BaseEdit, class SampleEdit>
bool QEL_CurveOverMesh::applyEdit(BaseEdit const& baseEdit, SampleEdit const& sampleEdit)
{
    if (!isValid())
        return false;
    QEL_CurveOverMesh trial(*this, false);
    if (trial.m_base.IsNull() || !baseEdit(*trial.m_base) || !sampleEdit(trial) || !ascending(trial.m_t) ||
        trial.m_t.size() != trial.m_points.size())
        return false;
    if (!baseEdit(*m_base))
        return false;
    m_t = trial.m_t;
    m_locations = trial.m_locations;
    m_points = trial.m_points;
    m_located = trial.m_located;
    m_boundaryIndex = trial.m_boundaryIndex;
    m_boundaryNormals = trial.m_boundaryNormals;
    m_boundaries = trial.m_boundaries;
    return true;
}

// m_boundaries and m_boundaryNormals are left alone, because they are indexed by boundary and not
// by sample.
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

// Builds the sample for a new curve end. Without a mesh location the base point c serves as the
// point; with a location but no hit, the point is extended from it, unless c is Unset.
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
    return applyEdit([&](QEL_Curve3d& base) { return base.trim(range); },
                     [](QEL_CurveOverMesh& c) {
                         // With samples at 0, 1, 2, 3 and a trimmed domain of [0.5, 2], sample 0
                         // is dropped and 0.5 inserted before 1. At the other end 3 is dropped and
                         // nothing inserted, since a sample already sits at 2.
                         const QEL_Interval domain = c.m_base->getDomain();
                         QEL_MeshAdapterParameter location;
                         QEL_3dPoint point;
                         bool located = false;
                         if (domain.getMin() > c.m_t.Start()) {
                             // Computed before the loop removes samples, while the lists still
                             // reach past the cut.
                             c.endSample(domain.getMin(), location, point, located);
                             while (c.m_t.size() > 0 && c.m_t.Start() < domain.getMin())
                                 c.removeSample(0);
                             if (c.m_t.size() == 0 || c.m_t.Start() > domain.getMin())
                                 c.insertSample(0, domain.getMin(), location, point, located, NO_BOUNDARY);
                         }
                         if (domain.getMax() < c.m_t.End()) {
                             c.endSample(domain.getMax(), location, point, located);
                             while (c.m_t.size() > 0 && c.m_t.End() > domain.getMax())
                                 c.removeSample(c.m_t.size() - 1);
                             if (c.m_t.size() == 0 || c.m_t.End() < domain.getMax())
                                 c.insertSample(c.m_t.size(), domain.getMax(), location, point, located, NO_BOUNDARY);
                         }
                         return true;
                     });
}

bool QEL_CurveOverMesh::extend(QEL_Interval const& range)
{
    if (!isValid())
        return false;
    // A trial on a clone first: an extension that no longer prepares changes nothing.
    QEL_CurveOverMesh trial(*this, false);
    // Kept for comparison after prepareCurve, which replaces m_base by a trimmed clone when only
    // part of the extended curve can stay.
    const QEL_Curve3d_ptr extended = trial.m_base;
    if (!extended->extend(range))
        return false;
    trial.prepareCurve(false);
    if (!trial.isValid() || !m_base->extend(range))
        return false;
    // With an unchanged pointer the extension was kept whole and m_base keeps its own object.
    // Otherwise the samples fit only the trimmed clone, which has to replace m_base.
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
    // Read before the edit, because in the sample step c.m_base already has its new domain.
    const QEL_Interval before = isValid() ? m_base->getDomain() : QEL_Interval();
    return applyEdit([](QEL_Curve3d& base) { return base.revert(); },
                     [&](QEL_CurveOverMesh& c) {
                         const QEL_Interval after = c.m_base->getDomain();
                         const std::size_t n = c.m_t.size();
                         for (std::size_t i = 0; i < n / 2; ++i) {
                             const std::size_t j = n - 1 - i;
                             std::swap(c.m_t[i], c.m_t[j]);
                             std::swap(c.m_locations[i], c.m_locations[j]);
                             std::swap(c.m_points[i], c.m_points[j]);
                             std::swap(c.m_located[i], c.m_located[j]);
                             std::swap(c.m_boundaryIndex[i], c.m_boundaryIndex[j]);
                         }
                         // t goes to -t when the base negates its domain, to a + b - t when it
                         // keeps it.
                         const bool atStart = c.m_t.Start() == before.getMax();
                         const bool atEnd = c.m_t.End() == before.getMin();
                         // A domain of [0, 2] that becomes [-2, 0] takes t = 0.5 to 0 - (0.5 - 0)
                         // = -0.5. A domain of [1, 3] that stays takes 1.5 to 3 - (1.5 - 1) = 2.5.
                         for (std::size_t i = 0; i < n; ++i)
                             c.m_t[i] = after.getMax() - (c.m_t[i] - before.getMin());
                         if (atStart)
                             c.m_t.Start() = after.getMin();
                         if (atEnd)
                             c.m_t.End() = after.getMax();
                         return true;
                     });
}

bool QEL_CurveOverMesh::setDomain(QEL_Interval const& domain)
{
    const QEL_Interval before = isValid() ? m_base->getDomain() : QEL_Interval();
    return applyEdit([&](QEL_Curve3d& base) { return base.setDomain(domain); },
                     [&](QEL_CurveOverMesh& c) {
                         const QEL_Interval after = c.m_base->getDomain();
                         const bool atStart = c.m_t.Start() == before.getMin();
                         const bool atEnd = c.m_t.End() == before.getMax();
                         // Keeps the relative place of each sample: from [0, 2] to [10, 20], t =
                         // 0.5 has the coordinate 0.25 and becomes 12.5.
                         for (std::size_t i = 0; i < c.m_t.size(); ++i)
                             c.m_t[i] = after.getValueAtBarycentricCoordinate(
                                 before.getBarycentricCoordinateOf(c.m_t[i]));
                         // The ends exactly, whatever the rounding of the map.
                         if (atStart)
                             c.m_t.Start() = after.getMin();
                         if (atEnd)
                             c.m_t.End() = after.getMax();
                         return true;
                     });
}

bool QEL_CurveOverMesh::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                               QEL_ListOfDouble* newBreaks)
{
    QEL_ListOfDouble from;
    QEL_ListOfDouble to;
    const bool done = applyEdit(
        [&](QEL_Curve3d& base) {
            // applyEdit calls this twice, so both lists are emptied first and hold the breaks of
            // one run.
            from.RemoveAll(true);
            to.RemoveAll(true);
            return base.smoothParameterization(keepWeights, &from, &to);
        },
        [&](QEL_CurveOverMesh& c) {
            QEL_ConstructionUtils::applyC0ParameterMapping(from, to, c.m_t, c.m_t);
            return true;
        });
    if (done && oldBreaks)
        *oldBreaks = from;
    if (done && newBreaks)
        *newBreaks = to;
    return done;
}

bool QEL_CurveOverMesh::shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance)
{
    return applyEdit(
        [&](QEL_Curve3d& base) { return base.shiftSeam(t, noInsertion, relativeTolerance, tolerance); },
        [](QEL_CurveOverMesh& c) {
            const QEL_Interval domain = c.m_base->getDomain();
            const double period = domain.getLength();
            if (!std::isfinite(period) || !(period > 0.0))
                return true;
            const std::size_t n = c.m_t.size();
            // Whole periods first, by floor division, so the rotations below stay within one turn.
            const double turns = std::floor((c.m_t.Start() - domain.getMin()) / period);
            // With a shifted domain of [1, 5] and samples 0, 1, 2, 3, 4, turns is floor(-1 / 4) =
            // -1, so the samples move up by 4 and run from 4 to 8.
            if (std::isfinite(turns) && turns != 0.0)
                for (std::size_t i = 0; i < n; ++i)
                    c.m_t[i] -= turns * period;
            // Moves samples below the domain to the back, one period later, with all five entries.
            // The bound n keeps a sample from going round twice.
            for (std::size_t k = 0; k < n && c.m_t.Start() < domain.getMin(); ++k) {
                const double u = c.m_t.Start() + period;
                const QEL_MeshAdapterParameter location = c.m_locations.Start();
                const QEL_3dPoint point = c.m_points.Start();
                const bool located = c.m_located.Start();
                const std::size_t boundary = c.m_boundaryIndex.Start();
                c.removeSample(0);
                c.insertSample(c.m_t.size(), u, location, point, located, boundary);
            }
            // In the example above 8, 7 and 6 come to the front as 4, 3 and 2. The samples that
            // were 0 and 4 then both stand at 4, which ascending accepts.
            for (std::size_t k = 0; k < n && c.m_t.End() > domain.getMax(); ++k) {
                const double u = c.m_t.End() - period;
                const QEL_MeshAdapterParameter location = c.m_locations.End();
                const QEL_3dPoint point = c.m_points.End();
                const bool located = c.m_located.End();
                const std::size_t boundary = c.m_boundaryIndex.End();
                c.removeSample(c.m_t.size() - 1);
                c.insertSample(0, u, location, point, located, boundary);
            }
            return true;
        });
}
