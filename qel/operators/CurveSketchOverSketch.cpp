/*
 * Merges a freshly drawn stroke into the nearest of the operator's curves. OverSketch picks that
 * curve by its deviation along m_ray, turns both into polylines and moves the stroke along the ray
 * to the curve's depth. The stroke then replaces the stretch of curve between the vertices nearest
 * its ends, and the spliced points are approximated and projected. The caller's handle is
 * overwritten only after the last step, so a failed call keeps the old sketch.
 */
#include <cmath>
#include <limits>
#include <utility>

#include "qel/analysis/DeviationOperator.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/math/Line.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/CurveSketchOperator.h"

namespace {

// Vertices closer than this are one vertex of a combined stroke.
constexpr double COMBINED_CLEANUP_TOLERANCE = 1e-05;

bool tessellate(QEL_Curve3d const& curve, int edges, QEL_PolylineCurve3d& polyline)
{
    QEL_CurveTesselationParameter settings;
    settings.initialEdgesCount = edges;
    settings.refinementVertexCount = -1;
    return curve.tesselate(settings, polyline, nullptr) && polyline.getVertexCount() >= 2;
}

// A distance beyond the tolerance; NaN on either side counts as beyond.
bool beyond(double distance, double tolerance) { return !(distance <= tolerance); }

} // namespace

size_t QEL_CurveSketchOperator::OverSketch(QEL_NurbsCurve3d_ptr& sketch) const
{
    // An unset ray never combines, so the curves need not be measured.
    if (!m_overSketch || sketch.IsNull() || m_ray == QEL_3dVector::Unset)
        return NO_INDEX;
    const size_t index = getClosestCurve(sketch);
    if (index >= m_curves.size())
        return NO_INDEX;
    QEL_PolylineCurve3d curvePolyline, sketchPolyline, combined;
    if (!tessellate(*m_curves[index], QEL_SKETCH_POINT_TESS, curvePolyline) ||
        !tessellate(*sketch, QEL_SKETCH_POINT_TESS, sketchPolyline) ||
        !combinePolylines(curvePolyline, sketchPolyline, m_ray, m_snapDistance, combined))
        return NO_INDEX;
    ListOfQEL_3dPoint vertices;
    if (!combined.getVertices(vertices))
        return NO_INDEX;
    // Cleaning up can leave only two vertices, which carry no more than a straight line, so degree
    // 1 is used; from three on the operator's degree applies.
    QEL_NurbsCurve3d_ptr merged = ApproxCurveFromPointList(vertices.size() < 3 ? 1 : m_maxDegree, vertices);
    if (merged.IsNull())
        return NO_INDEX;
    ProjectCurve(merged);
    sketch = merged;
    return index;
}

// Ranks curves by their smallest deviation, so a nearest approach of 0.1 beats one of 0.2 however
// far the curves part elsewhere. A curve whose run fails or gives a non-finite value is passed
// over, and on a tie the lower index stays.
size_t QEL_CurveSketchOperator::getClosestCurve(QEL_NurbsCurve3d_ptr const& sketch) const
{
    if (m_curves.size() == 0)
        return NO_CURVES;
    QEL_DeviationOperator deviation;
    deviation.setProjectable(true);
    deviation.setProjDirection(true, m_ray);
    deviation.setInputObject(QEL_Geometry3d_ptr(sketch));
    size_t best = NO_INDEX;
    double bestDeviation = 0.0;
    for (size_t i = 0; i < m_curves.size(); ++i) {
        if (m_curves[i].IsNull())
            continue;
        ListOfQEL_Geometry3d_ptr reference(1);
        reference.Append(QEL_Geometry3d_ptr(m_curves[i]));
        deviation.setReferences(reference);
        double smallest = 0.0, largest = 0.0;
        QEL_3dPoint atSmallest, atLargest;
        if (!deviation.run() || !deviation.getMinMax(smallest, largest, atSmallest, atLargest) ||
            !std::isfinite(smallest))
            continue;
        if (best == NO_INDEX || smallest < bestDeviation) {
            best = i;
            bestDeviation = smallest;
        }
    }
    return best;
}

size_t QEL_CurveSketchOperator::closestPoint(QEL_3dPoint const& point, ListOfQEL_3dPoint const& points,
                                             double& distance)
{
    size_t best = NO_INDEX;
    double bestSqr = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double d = point.DistSqr(points[i]);
        // The first candidate only has to be a number, since d == d fails for NaN; later a NaN
        // loses the comparison by itself. Squared distances NaN, 4, 1 give index 2 and distance 1.
        if (best == NO_INDEX ? d == d : d < bestSqr) {
            best = i;
            bestSqr = d;
        }
    }
    distance = best == NO_INDEX ? std::numeric_limits<double>::max() : std::sqrt(bestSqr);
    return best;
}

size_t QEL_CurveSketchOperator::closestLinePoint(QEL_Line3d const& line, QEL_PolylineCurve3d const& polyline,
                                                 QEL_3dPoint& foot)
{
    size_t best = NO_INDEX;
    double bestSqr = 0.0;
    if (!line.isValid())
        return best;
    // The line's own foot search, unrolled: its validity test once, not per vertex.
    QEL_3dPoint const& origin = line.getOrigin();
    QEL_3dVector const& direction = line.getDirection();
    QEL_Polyline3d const& vertices = *polyline.getPolyline();
    const size_t n = vertices.getVertexCount();
    for (size_t i = 0; i < n; ++i) {
        QEL_3dPoint const& v = vertices.getVertex(i);
        // This is the foot on the line only for a direction of unit length. With origin (0,0,0),
        // direction (0,0,1) and v (3,4,5), p is (0,0,5) and d is 25.
        const QEL_3dPoint p = origin + ((v - origin) * direction) * direction;
        const double d = v.DistSqr(p);
        if (best == NO_INDEX ? d == d : d < bestSqr) {
            best = i;
            bestSqr = d;
            foot = p;
        }
    }
    return best;
}

// Shifts each stroke vertex along the view direction to the foot of the nearest curve vertex, so
// the stroke looks the same from that direction but lies at the curve's depth. One vertex without
// a foot gives up the whole stroke.
bool QEL_CurveSketchOperator::combinePolylines(QEL_PolylineCurve3d const& curve, QEL_PolylineCurve3d const& sketch,
                                               QEL_3dVector const& view, double tolerance,
                                               QEL_PolylineCurve3d& result)
{
    if (curve.getVertexCount() < 2 || sketch.getVertexCount() < 2 || view == QEL_3dVector::Unset)
        return false;
    QEL_Line3d line(QEL_3dPoint::Origin, view);
    if (!line.isValid())
        return false;
    QEL_Polyline3d const& strokeVertices = *sketch.getPolyline();
    ListOfQEL_3dPoint moved(strokeVertices.getVertexCount());
    for (size_t i = 0; i < strokeVertices.getVertexCount(); ++i) {
        line.setOrigin(strokeVertices.getVertex(i));
        QEL_3dPoint foot;
        if (closestLinePoint(line, curve, foot) == NO_INDEX)
            return false;
        moved.Append(foot);
    }
    QEL_PolylineCurve3d movedSketch;
    return movedSketch.setVertices(moved, false) && combinePolylines(curve, movedSketch, tolerance, result);
}

bool QEL_CurveSketchOperator::combinePolylines(QEL_PolylineCurve3d const& curve, QEL_PolylineCurve3d const& sketch,
                                               double tolerance, QEL_PolylineCurve3d& result)
{
    const size_t n = curve.getVertexCount();
    const size_t m = sketch.getVertexCount();
    if (n < 2 || m < 2)
        return false;
    ListOfQEL_3dPoint curveVertices, stroke;
    if (!curve.getVertices(curveVertices) || !sketch.getVertices(stroke))
        return false;
    double dFirst = 0.0, dMiddle = 0.0, dLast = 0.0;
    size_t i = closestPoint(stroke[0], curveVertices, dFirst);
    closestPoint(stroke[m / 2], curveVertices, dMiddle);
    size_t j = closestPoint(stroke[m - 1], curveVertices, dLast);
    // One of the three probes may be far away, so a stroke can run off the curve: with tolerance
    // 1, distances 0.2, 0.5 and 7 pass, while 0.2, 3 and 7 do not. With two stroke vertices the
    // middle probe is also the last one, so a far end counts twice.
    const int far = beyond(dFirst, tolerance) + beyond(dMiddle, tolerance) + beyond(dLast, tolerance);
    if (far >= 2 || i == NO_INDEX || j == NO_INDEX)
        return false;
    // A stroke drawn against the curve is taken backwards.
    const bool reversed = j < i;
    // From here on i <= j, which keeps the two kept ranges from overlapping and n + m large enough
    // for the list.
    if (reversed)
        std::swap(i, j);
    ListOfQEL_3dPoint spliced(n + m);
    // For n = 10, i = 3 and j = 6 keep vertices 0 to 2 and 6 to 9 around the stroke; i = 0 and j =
    // 4 keep 4 to 9 after it; i = 5 and j = 9 keep 0 to 5 before it.
    const size_t keptBefore = i == 0 ? 0 : (j == n - 1 ? i + 1 : i);
    const size_t keptFrom = i != 0 && j == n - 1 ? n : j;
    for (size_t k = 0; k < keptBefore; ++k)
        spliced.Append(curveVertices[k]);
    for (size_t k = 0; k < m; ++k)
        spliced.Append(stroke[reversed ? m - 1 - k : k]);
    for (size_t k = keptFrom; k < n; ++k)
        spliced.Append(curveVertices[k]);
    if (!result.setVertices(spliced, false))
        return false;
    result.cleanUp(COMBINED_CLEANUP_TOLERANCE);
    return true;
}
