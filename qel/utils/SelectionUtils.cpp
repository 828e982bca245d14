/*
 * Finds picked points on surfaces and meshes and drops curves onto them. For a pick, each
 * reference offers one candidate, a ray crossing or else the foot of the pick point, and the
 * candidate nearest to the pick point wins. For a curve, its points are dropped one after another,
 * each search starting from the previous hit while there is one, and the hits are joined to a
 * polyline or fitted with a single smooth span. Surface and mesh take parallel paths that differ
 * in how a location is stored, as (u, v) or as a mesh parameter.
 */
#include "qel/utils/SelectionUtils.h"

#include <cmath>

#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/Line.h"
#include "qel/utils/DistUtils.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/utils/detail/UtilsDistanceServices.h"

namespace {
using Distances = qel_detail::UtilsDistanceServices;

// The crossing with the smallest ray parameter; false when none has one.
bool firstAlong(QEL_Line3d const& ray, ListOfQEL_3dPoint const& points, QEL_3dPoint& candidate)
{
    // Read only once found is set, so the initial 0 does not compete with negative ray parameters.
    // On equal parameters the earlier point stays, and candidate is untouched when nothing is
    // found.
    double best = 0.0;
    bool found = false;
    for (size_t k = 0; k < points.size(); ++k) {
        double t;
        // A point that is not a number gives no parameter to compare.
        if (!ray.getClosestPoint(points[k], t) || !std::isfinite(t))
            continue;
        if (!found || t < best) {
            best = t;
            candidate = points[k];
            found = true;
        }
    }
    return found;
}

// The candidate of one reference: the ray's crossing with the smallest ray parameter, else the
// foot of the pick point.
bool candidateOn(QEL_Geometry3d_ptr const& reference, QEL_3dPoint const& pick, QEL_Line3d const& ray,
                 QEL_3dPoint& candidate)
{
    ListOfQEL_3dPoint points;
    QEL_3dPoint foot;
    if (reference.IsAKindOf("QEL_Surface3d")) {
        const QEL_Surface3d_ptr surface(reference);
        // A reported intersection still needs a crossing with a usable ray parameter. Otherwise
        // the foot of the pick point is tried, as for a miss.
        if (QEL_DistUtils::intersectionPoints(ray, surface, points, nullptr) && firstAlong(ray, points, candidate))
            return true;
        if (Distances::closestOnSurface(pick, surface, foot, nullptr, nullptr, nullptr)) {
            candidate = foot;
            return true;
        }
        return false;
    }
    if (reference.IsAKindOf("QEL_MeshAdapter")) {
        const QEL_MeshAdapter_ptr mesh(reference);
        // Same order as for a surface: crossing first, foot second.
        if (QEL_DistUtils::intersectionPoints(ray, mesh, points, nullptr, false) && firstAlong(ray, points, candidate))
            return true;
        QEL_DistUtils::closestPoint(pick, mesh, foot, nullptr, nullptr);
        // The mesh search is judged by its output: a foot that is Unset means there is none.
        if (foot == QEL_3dPoint::Unset)
            return false;
        candidate = foot;
        return true;
    }
    // Other kinds of geometry give no candidate and are passed over by the caller.
    return false;
}

// The foot of p on the mesh when p projects onto it along the mesh normal there.
bool dropOntoMesh(QEL_3dPoint const& p, QEL_MeshAdapter_ptr const& mesh, bool fromPrevious,
                  QEL_MeshAdapterParameter const& previous, QEL_3dPoint& foot, QEL_MeshAdapterParameter& location)
{
    // Neighbouring curve points mostly land close together, so the search can start from the last
    // location. Without one the whole mesh is searched.
    if (fromPrevious)
        QEL_DistUtils::closestPoint(p, mesh, previous, false, foot, &location, nullptr, nullptr, nullptr);
    else
        QEL_DistUtils::closestPoint(p, mesh, foot, &location, nullptr);
    if (foot == QEL_3dPoint::Unset || !location.isValid())
        return false;
    const QEL_3dVector n = mesh->getNormalAt(location);
    if (n == QEL_3dVector::Unset || !std::isfinite(n * n))
        return false;
    const QEL_3dVector off = p - foot;
    // Takes the part along the normal out of the offset and limits what remains sideways. With
    // normal (0, 0, 1), an offset of (0.0005, 0, 2) leaves 0.0005 and passes, while (0.01, 0, 2)
    // is refused: p then lies beside the mesh, not above it.
    return (off - n * (off * n)).Length() <= 0.001;
}

// The crossing of the ray from p along the direction with the mesh, walking from the previous
// crossing when there was one.
bool dropAlongDirectionOntoMesh(QEL_3dPoint const& p, QEL_3dVector const& direction, QEL_MeshAdapter_ptr const& mesh,
                                bool fromPrevious, QEL_MeshAdapterParameter const& previous, QEL_3dPoint& foot,
                                QEL_MeshAdapterParameter& location)
{
    const QEL_Line3d ray(p, direction);
    // A failed local search is not repeated over the whole mesh here. The point counts as missed,
    // and the next one starts with a full search.
    if (fromPrevious)
        return QEL_DistUtils::intersectionPoint(ray, mesh, previous, foot, &location);
    return QEL_DistUtils::intersectionPoint(ray, mesh, foot, &location, true, false);
}

// The crossing of the ray from p along the direction with the surface, from the previous
// crossing when there was one.
bool dropAlongDirection(QEL_3dPoint const& p, QEL_3dVector const& direction, QEL_Surface3d_ptr const& surface,
                        bool fromPrevious, QEL_2dPoint const& previous, QEL_3dPoint& foot, QEL_2dPoint& uv)
{
    const QEL_Line3d ray(p, direction);
    if (fromPrevious) {
        // The search may range over the whole domain, with the previous crossing only as its
        // starting point.
        QEL_Interval u = surface->getDomain(QEL_PARAM_U);
        QEL_Interval v = surface->getDomain(QEL_PARAM_V);
        return QEL_DistUtils::intersectionPoint(ray, surface, previous, u, v, foot, &uv);
    }
    return QEL_DistUtils::intersectionPoint(ray, surface, foot, &uv);
}

// The foot of p on the surface when p projects orthogonally onto it.
bool dropAlongNormal(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, bool fromPrevious,
                     QEL_2dPoint const& previous, QEL_3dPoint& foot, QEL_2dPoint& uv)
{
    // Filled by the search with the border each coordinate of the foot lies on, if any.
    QEL_CurveSide sides[2] = {QEL_CURVE_NEITHER_END, QEL_CURVE_NEITHER_END};
    bool found = false;
    if (fromPrevious) {
        QEL_Interval u = surface->getDomain(QEL_PARAM_U);
        QEL_Interval v = surface->getDomain(QEL_PARAM_V);
        found = Distances::closestOnSurfaceFrom(p, surface, previous, u, v, foot, &uv, nullptr, sides);
    } else {
        found = Distances::closestOnSurface(p, surface, foot, &uv, nullptr, sides);
    }
    if (!found)
        return false;
    // A foot inside the domain is accepted without a look at the normal.
    if (sides[0] == QEL_CURVE_NEITHER_END && sides[1] == QEL_CURVE_NEITHER_END)
        return true;
    // On the border only a real orthogonal foot counts.
    const QEL_3dVector n = surface->getNormalAt(uv[0], uv[1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    if (n[0] == QEL_UNSET || !std::isfinite(n * n))
        return false;
    const QEL_3dVector off = p - foot;
    // The same sideways limit as in dropOntoMesh. It turns away points beyond the surface's edge,
    // whose closest point is merely the nearest border point.
    return (off - n * (off * n)).Length() <= 0.001;
}
} // namespace

namespace QEL_SelectionUtils {

bool intersectReferences(ListOfQEL_Geometry3d_ptr const& references, QEL_3dPoint const& pick, QEL_Line3d const& ray,
                         QEL_3dPoint& hit)
{
    if (references.size() == 0)
        return false;
    QEL_3dPoint best = pick;
    // The largest finite double, so the first candidate at an ordinary distance replaces the pick
    // point. A distance that is not a number fails the comparison and is ignored.
    double bestDistance = 1.7976931348623157e308;
    for (size_t i = 0; i < references.size(); ++i) {
        QEL_3dPoint candidate;
        if (!candidateOn(references[i], pick, ray, candidate))
            continue;
        // Candidates are compared by distance to the pick point, whether crossing or foot. A
        // crossing 5 away on one reference loses to a foot 2 away on another that the ray misses.
        // On a tie the earlier reference stays.
        const double d = (candidate - pick).Length();
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    hit = best;
    return true;
}

QEL_Curve3d_ptr projectCurveToReference(QEL_Curve3d_ptr const& curve, int degree, QEL_Geometry3d_ptr const& reference,
                                        bool alongNormals, QEL_3dVector const& direction)
{
    QEL_Curve3d_ptr result;
    // The kind of reference is settled here, so the branches below can treat whatever is not a
    // surface as a mesh.
    if (curve.IsNull() || reference.IsNull() || degree < 1 || degree > 32 ||
        (!reference.IsAKindOf("QEL_Surface3d") && !reference.IsAKindOf("QEL_MeshAdapter")))
        return result;
    const bool polylineInput = curve.IsAKindOf("QEL_PolylineCurve3d");
    ListOfQEL_3dPoint points;
    if (polylineInput) {
        // A polyline is dropped by its own vertices alone. Its edges are not sampled, so the
        // result has at most as many vertices as the input.
        static_cast<QEL_PolylineCurve3d*>(curve.DataPtr())->getVertices(points);
    } else {
        QEL_CurveTesselationParameter settings;
        settings.initialEdgesCount = 30;
        settings.refinementVertexCount = -1;
        QEL_PolylineCurve3d tessellation;
        if (curve->tesselate(settings, tessellation))
            tessellation.getVertices(points);
    }
    if (points.size() < 2)
        return result;
    // The limit applies to the squared length, so a direction shorter than about 0.000122 counts
    // as zero: (0.0001, 0, 0) gives 1e-8 and switches to normals. Written as a negation, the test
    // sends a direction that is not a number the same way.
    const bool normals = alongNormals || direction == QEL_3dVector::Unset || !(direction * direction >= 1.490116119385e-8);
    ListOfQEL_3dPoint dropped(points.size());
    bool previousDropped = false;
    if (reference.IsAKindOf("QEL_Surface3d")) {
        const QEL_Surface3d_ptr surface(reference);
        QEL_2dPoint previous;
        for (size_t i = 0; i < points.size(); ++i) {
            QEL_3dPoint foot;
            QEL_2dPoint uv;
            // previousDropped goes in as the state of the last point and comes out as that of this
            // one. If point 4 misses, point 5 searches from scratch, as the older hit may be far
            // away. Missed points are left out, so the polyline bridges the gap with a straight
            // edge.
            previousDropped = normals ? dropAlongNormal(points[i], surface, previousDropped, previous, foot, uv)
                                      : dropAlongDirection(points[i], direction, surface, previousDropped, previous,
                                                           foot, uv);
            if (previousDropped) {
                dropped.Append(foot);
                previous = uv;
            }
        }
    } else {
        const QEL_MeshAdapter_ptr mesh(reference);
        QEL_MeshAdapterParameter previous;
        for (size_t i = 0; i < points.size(); ++i) {
            QEL_3dPoint foot;
            QEL_MeshAdapterParameter location;
            // The same chain as for a surface, carrying a mesh location instead of (u, v).
            previousDropped =
                normals ? dropOntoMesh(points[i], mesh, previousDropped, previous, foot, location)
                        : dropAlongDirectionOntoMesh(points[i], direction, mesh, previousDropped, previous, foot,
                                                     location);
            if (previousDropped) {
                dropped.Append(foot);
                previous = location;
            }
        }
    }
    // A single hit makes no curve, so the result stays empty.
    if (dropped.size() < 2)
        return result;
    QEL_PolylineCurve3d_ptr polyline;
    polyline.Create(new QEL_PolylineCurve3d(dropped));
    if (polylineInput)
        return QEL_Curve3d_ptr(polyline);
    // One smoothed Bezier span of the degree, fitted over the dropped points by arc length.
    QEL_Curve3dApproxOperator approximation;
    approximation.setInputCurve(QEL_Curve3d_ptr(polyline));
    approximation.setSmoothingWeights(QEL_ApproxUtils::Weight(0.1, 0.1, 0.0));
    approximation.setForceApproximation(true);
    // The ends are to be kept and the tangents there left free, so the curve begins and ends where
    // the dropped points do.
    approximation.setPreserveBorder(QEL_CURVE_BOTH_ENDS, true);
    approximation.setPreserveBorderTangent(QEL_CURVE_BOTH_ENDS, false);
    approximation.setDiscMethod(QEL_ApproxUtils::RelativeArcLength, QEL_UNSET);
    // Degree + 1 control points over the unit interval leave room for just one span: degree 3 has
    // 4.
    approximation.setKnotVector(
        QEL_KnotVector(static_cast<size_t>(degree), static_cast<size_t>(degree) + 1, QEL_Interval::Unit, true));
    // If the fit fails, the empty result is returned and not the polyline.
    if (approximation.run())
        result = approximation.getResult();
    return result;
}

} // namespace QEL_SelectionUtils
