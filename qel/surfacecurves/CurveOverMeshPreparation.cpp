/*
 * Projects a sampled base curve onto a mesh, along a fixed direction or to the closest point, and
 * keeps the part that lies over the mesh. prepareCurve discretizes the base, calls projectSample
 * for each sample with a neighbour as starting guess and, without extension permission, narrows
 * the result to one run of located samples. findCrossing refines the ends of that run, and the
 * base is replaced by a clone trimmed to it. Working data travels in Preparation, while results go
 * straight into the member lists.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CurveOverMesh.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace {

constexpr double TINY = 1.490116119385e-08;
constexpr double CLOSE = 0.001;
constexpr int MAX_CROSSING_ROUNDS = 50;

bool finite(QEL_3dPoint const& p)
{
    return p != QEL_3dPoint::Unset && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// An unusable point yields DBL_MAX, so it compares as far away and not as near.
double distance(QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    return finite(a) && finite(b) ? a.Dist(b) : DBL_MAX;
}

bool usableDirection(QEL_3dVector const& v)
{
    return v != QEL_3dVector::Unset && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
           v.LengthSqr() > 0.0;
}

} // namespace

struct QEL_CurveOverMesh::Preparation {
    bool parallel = false;
    QEL_Interval domain;
    double s = 0.0;
    // Indexed like m_t before the run is cut out; afterwards kept sample k has its base point at
    // first + k.
    ListOfQEL_3dPoint base;
    // The raw answer of the projection, before the distance rules in projectSample. findCrossing
    // reads it to tell a sample that left the mesh from one that hit it too far away.
    std::vector<bool> missed;
    std::vector<double> d;
    bool anyLocated = false;
    bool anyMissed = false;
    QEL_Line3d line;
    bool boundariesFetched = false;
};

void QEL_CurveOverMesh::prepareCurve(bool nurbsSampling)
{
    m_prepared = false;
    m_t.RemoveAll(true);
    m_locations.RemoveAll(true);
    m_points.RemoveAll(true);
    m_located.RemoveAll(true);
    m_boundaryIndex.RemoveAll(true);
    m_boundaryNormals.RemoveAll(true);
    m_boundaries.RemoveAll(true);
    if (m_base.IsNull() || m_mesh.IsNull() || !m_base->isValid() || !m_mesh->isValid())
        return;

    Preparation prep;
    prep.parallel = isParallelProjection();
    prep.domain = m_base->getDomain();
    prep.s = m_base->getParameterSnapTolerance();
    if (!prep.domain.isIncreasing() || !std::isfinite(prep.domain.getLength()))
        return;
    if (!std::isfinite(prep.s) || prep.s < 0.0)
        prep.s = 0.0;
    if (prep.parallel)
        prep.line = QEL_Line3d(QEL_3dPoint::Origin, m_direction);
    if (nurbsSampling && m_base->IsAKindOf(QEL_NurbsCurve3d::ClassName())) {
        const QEL_NurbsCurve3d_ptr nurbs(m_base);
        QEL_ApproxUtils::getDiscretePar(nurbs->getKnotVector(), m_t, nurbs->getSeamContinuity(TINY), 2);
        QEL_ConstructionUtils::evalPolygon(m_base, m_t, prep.base);
    }
    // The general discretization also takes over when the base is no NURBS curve or NURBS sampling
    // gave too few points.
    if (m_t.size() < 2 || prep.base.size() != m_t.size()) {
        m_t.RemoveAll(true);
        prep.base.RemoveAll(true);
        QEL_ConstructionUtils::getDiscretization(m_base, m_t, prep.base, nullptr, 30, 0, 0);
    }
    const std::size_t n = m_t.size();
    if (n < 2 || prep.base.size() != n) {
        m_t.RemoveAll(true);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (!finite(prep.base[i]) || !std::isfinite(m_t[i]) || (i > 0 && !(m_t[i] > m_t[i - 1]))) {
            m_t.RemoveAll(true);
            return;
        }
    m_locations.resize(n, QEL_MeshAdapterParameter());
    m_points.resize(n, QEL_3dPoint::Unset);
    m_located.resize(n, false);
    m_boundaryIndex.resize(n, NO_BOUNDARY);
    prep.missed.assign(n, false);
    prep.d.assign(n, DBL_MAX);

    // Each sample starts from its predecessor. Sample 0 has none, so it comes last and starts from
    // sample 1.
    for (std::size_t c = 1; c < n; ++c)
        projectSample(prep, c, c - 1);
    projectSample(prep, 0, 1);

    std::size_t first = 0;
    std::size_t last = n - 1;
    // With extension permission the whole curve is kept, and one located sample is enough.
    if (m_extension) {
        m_prepared = prep.anyLocated || !prep.anyMissed;
    } else if (!prep.anyMissed) {
        m_prepared = true;
    } else if (!prep.anyLocated) {
        m_prepared = false;
    } else {
        std::size_t i = 0;
        while (i < n && !m_located[i])
            ++i;
        // Sample j, just before the run, moves to the crossing if that lies beyond j by more than
        // the snap tolerance and not past i. If j and i are then within the tolerance of each
        // other, i takes over j's values and j is dropped, so the run does not begin with two
        // nearly equal parameters.
        if (i > 0) {
            const std::size_t j = i - 1;
            double t = m_t[j];
            QEL_3dPoint point = m_points[j];
            QEL_MeshAdapterParameter location = m_locations[j];
            findCrossing(prep, j, i, t, point, location);
            if (std::fabs(m_t[j] - t) > prep.s && t > m_t[j] && t <= m_t[i]) {
                m_t[j] = t;
                m_locations[j] = location;
                m_points[j] = point;
            }
            if (std::fabs(m_t[i] - m_t[j]) <= prep.s) {
                m_t[i] = m_t[j];
                m_locations[i] = m_locations[j];
                m_points[i] = m_points[j];
                first = i;
            } else {
                first = j;
            }
        }
        std::size_t e = i + 1;
        while (e < n && m_located[e])
            ++e;
        // Holds when the run is a single sample with no crossing sample kept before it. There is
        // no span then, and the test last > first below fails.
        if (e == first + 1) {
            last = first;
        } else if (e == n) {
            last = n - 1;
        } else {
            double t = m_t[e];
            QEL_3dPoint point = m_points[e];
            QEL_MeshAdapterParameter location = m_locations[e];
            findCrossing(prep, e, e - 1, t, point, location);
            if (std::fabs(m_t[e] - t) > prep.s && t < m_t[e] && t >= m_t[e - 1]) {
                m_t[e] = t;
                m_locations[e] = location;
                m_points[e] = point;
            }
            if (std::fabs(m_t[e - 1] - m_t[e]) <= prep.s) {
                m_t[e - 1] = m_t[e];
                m_locations[e - 1] = m_locations[e];
                m_points[e - 1] = m_points[e];
                last = e - 1;
            } else {
                last = e;
            }
        }
        // The kept part has to cover at least a hundredth of the base domain: for a length of 10,
        // a run of 0.05 is refused.
        m_prepared = last > first && (m_t[last] - m_t[first]) >= 0.01 * prep.domain.getLength();
    }
    m_boundaryNormals.RemoveAll(true);
    m_boundaryNormals.resize(m_boundaries.size(), QEL_3dVector::Unset);
    if (!m_prepared)
        return;

    const std::size_t kept = last - first + 1;
    if (first > 0 || kept < n) {
        // Copying in place is possible because the source index first + k is never below k.
        for (std::size_t k = 0; k < kept; ++k) {
            m_t[k] = m_t[first + k];
            m_locations[k] = m_locations[first + k];
            m_points[k] = m_points[first + k];
            m_located[k] = m_located[first + k];
            m_boundaryIndex[k] = m_boundaryIndex[first + k];
        }
        m_t.resize(kept);
        m_locations.resize(kept);
        m_points.resize(kept);
        m_located.resize(kept);
        m_boundaryIndex.resize(kept);
    }
    // Samples still unlocated here are extension samples or refined run ends. They get their point
    // from the base curve and their mesh location.
    for (std::size_t k = 0; k < kept; ++k) {
        if (m_located[k])
            continue;
        const QEL_3dPoint c = m_base->getPointAt(m_t[k], QEL_LIMIT_FROM_BELOW);
        // A sample the mesh gave no location at all keeps its base point.
        if (!m_locations[k].isValid() || !finite(m_points[k])) {
            m_points[k] = finite(c) ? c : prep.base[std::min(first + k, n - 1)];
            continue;
        }
        if (!prep.parallel && !m_boundaryPlaneUsage)
            m_boundaryIndex[k] = getBoundaryIndex(m_locations[k]);
        if (finite(c))
            m_points[k] = extensionPoint(c, m_points[k], m_locations[k], m_boundaryIndex[k], m_boundaryPlaneUsage);
    }
    const QEL_Interval range(m_t[0], m_t[kept - 1]);
    if (range.getMin() != prep.domain.getMin() || range.getMax() != prep.domain.getMax()) {
        // A clone is trimmed, so the object m_base pointed to keeps its domain. extend recognizes
        // the trim by the changed pointer.
        QEL_Curve3d_ptr trimmed(m_base->clone());
        if (trimmed.IsValid()) {
            trimmed->trim(range);
            m_base = trimmed;
        }
    }
}

// Projects sample c, with p as the neighbour already handled. If p is located, the search starts
// from its mesh location; otherwise there is no such start, and the closest-point variant first
// asks the mesh for one.
void QEL_CurveOverMesh::projectSample(Preparation& prep, std::size_t c, std::size_t p)
{
    m_boundaryIndex[c] = NO_BOUNDARY;
    // Without extension permission only the first located run counts. Once it has ended, later
    // samples are skipped, even where the curve returns to the mesh.
    if (!m_extension && prep.anyLocated && !m_located[p]) {
        m_located[c] = false;
        m_points[c] = QEL_3dPoint::Unset;
        m_locations[c] = QEL_MeshAdapterParameter();
        return;
    }
    QEL_3dPoint const& base = prep.base[c];
    if (prep.parallel)
        prep.line.setOrigin(base);
    bool located = false;
    double d = DBL_MAX;
    if (!m_located[p]) {
        if (prep.parallel) {
            located = QEL_DistUtils::intersectionPoint(prep.line, m_mesh, m_points[c], &m_locations[c], true, false);
        } else {
            QEL_MeshAdapterParameter start;
            if (m_mesh->getClosestPoint(base, start) && start.isValid()) {
                QEL_DistUtils::closestPoint(base, m_mesh, start, true, m_points[c], &m_locations[c], &d, &located,
                                            nullptr);
            } else {
                m_points[c] = QEL_3dPoint::Unset;
                m_locations[c] = QEL_MeshAdapterParameter();
            }
        }
    } else if (prep.parallel) {
        located = QEL_DistUtils::intersectionPoint(prep.line, m_mesh, m_locations[p], m_points[c], &m_locations[c]);
    } else {
        QEL_DistUtils::closestPoint(base, m_mesh, m_locations[p], true, m_points[c], &m_locations[c], &d, &located,
                                    nullptr);
    }
    prep.missed[c] = !located;
    if (prep.parallel) {
        if (!located && !m_locations[c].isValid()) {
            if (!prep.boundariesFetched) {
                prep.boundariesFetched = true;
                m_mesh->getBoundaries(m_boundaries, false);
            }
            // A line that misses the mesh gets the nearest point on a mesh boundary instead, so
            // the sample still has a location to extend from.
            double edge = DBL_MAX;
            std::size_t index = NO_BOUNDARY;
            QEL_DistUtils::closestEdgePoint(prep.line, m_mesh, m_boundaries, m_points[c], &m_locations[c], &edge,
                                            &index);
            m_boundaryIndex[c] = index < m_boundaries.size() ? index : NO_BOUNDARY;
        }
        d = distance(base, m_points[c]);
    }
    if (!std::isfinite(d) || d == QEL_UNSET || !finite(m_points[c]))
        d = DBL_MAX;
    prep.d[c] = d;
    // Too great a distance overrules a hit, but missed keeps the projection's answer, so
    // findCrossing takes its interpolating branch for such a sample.
    if (d > m_maxDistance) {
        located = false;
    } else if (prep.missed[c]) {
        // A miss still counts as located when its foot is within CLOSE of the base point, or when
        // the projection line through the foot passes that near. A foot 5 away whose line passes
        // 0.0005 from the base point is located, provided 5 is within m_maxDistance.
        located = d <= CLOSE;
        if (!located && m_locations[c].isValid()) {
            QEL_3dVector direction = m_direction;
            if (!prep.parallel)
                direction = m_mesh->getNormalAt(m_locations[c]);
            if (usableDirection(direction)) {
                const QEL_Line3d line(m_points[c], direction);
                const double off = line.getDistanceTo(base);
                located = off != QEL_UNSET && off <= CLOSE;
            }
        }
    }
    m_located[c] = located;
    if (located)
        prep.anyLocated = true;
    else
        prep.anyMissed = true;
}

// Estimates where the curve leaves the mesh or exceeds m_maxDistance between two neighbouring
// samples, given in either order. prepareCurve checks the returned t against both samples before
// using it.
void QEL_CurveOverMesh::findCrossing(Preparation& prep, std::size_t outside, std::size_t inside, double& t,
                                     QEL_3dPoint& point, QEL_MeshAdapterParameter& location) const
{
    const std::size_t lower = std::min(outside, inside);
    const std::size_t upper = std::max(outside, inside);
    QEL_Interval range(m_t[lower], m_t[upper]);
    QEL_Line3d line = prep.line;
    auto project = [&](QEL_3dPoint const& c, QEL_MeshAdapterParameter const& start) {
        QEL_3dPoint foot;
        QEL_MeshAdapterParameter where;
        if (prep.parallel) {
            line.setOrigin(c);
            QEL_DistUtils::intersectionPoint(line, m_mesh, start, foot, &where);
        } else {
            double dist = 0.0;
            QEL_DistUtils::closestPoint(c, m_mesh, start, true, foot, &where, &dist, nullptr, nullptr);
        }
        // A failed projection leaves the last good point and location in place.
        if (where.isValid() && finite(foot)) {
            point = foot;
            location = where;
        }
    };
    if (!prep.missed[outside]) {
        const QEL_Interval distances(distance(prep.base[lower], m_points[lower]),
                                     distance(prep.base[upper], m_points[upper]));
        // The outside sample hit the mesh but too far away, so the limit is found by linear
        // interpolation: distances of 2 at lower and 6 at upper with a limit of 3 give b = 0.25, a
        // quarter of the way along range.
        double b = distances.getBarycentricCoordinateOf(m_maxDistance);
        if (b == QEL_UNSET || !std::isfinite(b))
            b = 0.5;
        b = std::min(1.0, std::max(0.0, b));
        t = range.getValueAtBarycentricCoordinate(b);
        const QEL_3dPoint c = m_base->getPointAt(t, QEL_LIMIT_FROM_BELOW);
        std::size_t start = b < 0.5 ? lower : upper;
        if (!m_locations[start].isValid())
            start = inside;
        if (finite(c))
            project(c, m_locations[start]);
        return;
    }
    t = m_t[outside];
    point = m_points[outside];
    location = m_locations[outside];
    if (!location.isValid() || !finite(point)) {
        point = m_points[inside];
        location = m_locations[inside];
    }
    double lineDistance = DBL_MAX;
    bool retried = false;
    // Alternates between mesh and curve: a projection line through the mesh point, the curve point
    // nearest to that line, then its projection as the next mesh point. The search ends once line
    // and curve are within CLOSE, and the round limit stops one that improves too slowly.
    for (int round = 0; round < MAX_CROSSING_ROUNDS; ++round) {
        const double previous = lineDistance;
        line.setOrigin(point);
        if (!prep.parallel) {
            const QEL_3dVector normal = m_mesh->getNormalAt(location);
            if (!usableDirection(normal))
                break;
            line.setDirection(normal);
        }
        QEL_3dPoint c;
        double at = t;
        double dist = DBL_MAX;
        QEL_Interval searchRange = range;
        QEL_DistUtils::closestPoint(line, m_base, t, searchRange, c, &at, &dist, nullptr);
        // A parameter outside the bracketing range counts as no result, so t cannot leave the two
        // samples.
        if (!std::isfinite(dist) || dist == QEL_UNSET || !std::isfinite(at) || !range.contains(at, 0.0) ||
            !finite(c))
            dist = DBL_MAX;
        if (dist < previous) {
            lineDistance = dist;
            t = at;
            if (lineDistance <= CLOSE)
                break;
            project(c, location);
        } else if (!retried) {
            // The first stalled round restarts from the inside sample's location, the second ends
            // the search. t keeps its best value, as it changes only when the distance shrinks.
            retried = true;
            location = m_locations[inside];
        } else {
            break;
        }
    }
}
