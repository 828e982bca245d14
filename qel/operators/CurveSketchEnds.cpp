// The shared end points of the sketched curves: listing them, snapping to them and dragging
// the curves' ends after the host moved them.

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/CurveSketchOperator.h"
#include "qel/utils/CVModellingUtils.h"

namespace {

// End points closer than this are one shared point.
constexpr double SHARED_END_TOLERANCE = 1e-05;

// The index of the first point closer than the tolerance, the point appended when there is none.
int sharedIndex(QEL_3dPoint const& p, ListOfQEL_3dPoint& points)
{
    for (size_t k = 0; k < points.size(); ++k) {
        // The search takes the first match against stored points, never against points merged
        // earlier, so closeness does not chain. With ends at x = 0, 0.8e-5 and 1.6e-5, the second
        // shares index 0, while the third is 1.6e-5 away from point 0 and gets an index of its
        // own.
        if (points[k].Dist(p) < SHARED_END_TOLERANCE)
            return static_cast<int>(k);
    }
    points.Append(p);
    return static_cast<int>(points.size() - 1);
}

bool contains(QEL_ListOfSizeType const& list, size_t value)
{
    for (size_t k = 0; k < list.size(); ++k) {
        if (list[k] == value)
            return true;
    }
    return false;
}

bool contains(QEL_ListOfInt const& list, size_t value)
{
    for (size_t k = 0; k < list.size(); ++k) {
        // The sign is tested before the cast, because -1 (no point) would otherwise turn into a
        // huge unsigned index.
        if (list[k] >= 0 && static_cast<size_t>(list[k]) == value)
            return true;
    }
    return false;
}

} // namespace

bool QEL_CurveSketchOperator::dragControlPoint(QEL_NurbsCurve3d_ptr& curve, size_t control,
                                               QEL_3dPoint const& target) const
{
    // The blend changes the curve object in place, and that object may be the host's own, so the
    // control points are copied first and put back when the drag leaves an unusable one.
    ListOfQEL_3dPoint before;
    if (curve.IsNull() || !curve->getControlPoints(before))
        return false;
    QEL_CVModellingUtils::blendCrvCtrlpts(curve, control, target, m_law);
    if (usableCurve(curve))
        return true;
    curve->setControlPoints(before);
    return false;
}

void QEL_CurveSketchOperator::getCurveEndPoints(bool allCurves, ListOfQEL_3dPoint& points, QEL_ListOfInt& starts,
                                                QEL_ListOfInt& ends) const
{
    points.RemoveAll(true);
    starts.RemoveAll(true);
    ends.RemoveAll(true);
    size_t count = m_curves.size();
    if (!allCurves && count > 0)
        --count;
    // One entry per curve goes into both lists, even for a null curve, so that position i always
    // means curve i. Curves (0,0,0)-(1,0,0) and (1,0,0)-(1,1,0) give three points, starts {0, 1}
    // and ends {1, 2}; a closed curve has the same index in both lists.
    for (size_t i = 0; i < count; ++i) {
        QEL_Curve3d_ptr const& curve = m_curves[i];
        const QEL_3dPoint start = curve.IsNull() ? QEL_3dPoint::Unset : curve->getPointAtStart();
        const QEL_3dPoint end = curve.IsNull() ? QEL_3dPoint::Unset : curve->getPointAtEnd();
        starts.Append(usablePoint(start) ? sharedIndex(start, points) : -1);
        ends.Append(usablePoint(end) ? sharedIndex(end, points) : -1);
    }
}

bool QEL_CurveSketchOperator::SnapCurve(QEL_NurbsCurve3d_ptr& sketch) const
{
    if (!m_snap || sketch.IsNull() || sketch->getControlPointCount() == 0)
        return false;
    ListOfQEL_3dPoint ends;
    QEL_ListOfInt starts, finishes;
    // When the stroke is to replace the last curve, that curve's ends are left out, so the stroke
    // cannot snap to what it replaces.
    getCurveEndPoints(m_newCurve, ends, starts, finishes);
    if (ends.size() == 0)
        return false;
    QEL_3dPoint control;
    double distance = 0.0;
    size_t first = NO_INDEX;
    if (sketch->getControlPoint(0, control)) {
        const size_t k = closestPoint(control, ends, distance);
        if (k != NO_INDEX && distance < m_snapDistance) {
            if (dragControlPoint(sketch, 0, ends[k]))
                first = k;
        }
    }
    bool last = false;
    // The last control point is read only after the first drag, since the blend law may have moved
    // it.
    const size_t lastIndex = sketch->getControlPointCount() - 1;
    if (sketch->getControlPoint(lastIndex, control)) {
        const size_t k = closestPoint(control, ends, distance);
        // An end point already taken by the start is refused here, which keeps a short stroke from
        // collapsing both ends onto one point. If the start did not snap, first is still NO_INDEX
        // and excludes nothing.
        if (k != NO_INDEX && distance < m_snapDistance && k != first) {
            last = dragControlPoint(sketch, lastIndex, ends[k]);
        }
    }
    return first != NO_INDEX || last;
}

bool QEL_CurveSketchOperator::SnapPoint(QEL_ListOfSizeType const& affected, QEL_3dPoint& point) const
{
    if (!m_snap)
        return false;
    ListOfQEL_3dPoint ends;
    for (size_t i = 0; i < m_curves.size(); ++i) {
        // The affected curves are being moved themselves; with their old ends in the list, a
        // dragged point could snap straight back to where it came from.
        if (m_curves[i].IsNull() || contains(affected, i))
            continue;
        const QEL_3dPoint a = m_curves[i]->getPointAtStart(), b = m_curves[i]->getPointAtEnd();
        if (usablePoint(a))
            ends.Append(a);
        if (usablePoint(b))
            ends.Append(b);
    }
    double distance = 0.0;
    const size_t k = closestPoint(point, ends, distance);
    // Written as a negated comparison, so a NaN distance counts as too far.
    if (k == NO_INDEX || !(distance <= m_snapDistance))
        return false;
    point = ends[k];
    return true;
}

void QEL_CurveSketchOperator::getAffectedCurves(QEL_ListOfInt const& tools, QEL_ListOfInt const& starts,
                                                QEL_ListOfInt const& ends, size_t count,
                                                QEL_ListOfSizeType& affected)
{
    affected.RemoveAll(true);
    for (size_t t = 0; t < tools.size(); ++t) {
        if (tools[t] < 0)
            continue;
        for (QEL_ListOfInt const* indices : {&starts, &ends}) {
            for (size_t i = 0; i < count && i < indices->size(); ++i) {
                // A curve is appended once per matching end and tool, without removing duplicates:
                // tools {0, 2} with starts {0} and ends {2} give {0, 0}, and the caller then
                // handles curve 0 twice.
                if ((*indices)[i] == tools[t])
                    affected.Append(i);
            }
        }
    }
}

size_t QEL_CurveSketchOperator::pointIndex(QEL_ListOfInt const& indices, size_t curve, size_t pointCount)
{
    // The order matters: the list bound comes before the element access, and the sign before the
    // cast.
    if (curve >= indices.size() || indices[curve] < 0 || static_cast<size_t>(indices[curve]) >= pointCount)
        return NO_INDEX;
    return static_cast<size_t>(indices[curve]);
}

void QEL_CurveSketchOperator::moveEnd(QEL_NurbsCurve3d_ptr& curve, size_t control, size_t index,
                                      ListOfQEL_3dPoint const& points, QEL_ListOfInt const& tools,
                                      QEL_ListOfSizeType const& affected) const
{
    if (index == NO_INDEX || !usablePoint(points[index]))
        return;
    // Snapping and projection work on a copy, so the host's shared point keeps its position even
    // when the curve's end lands elsewhere.
    QEL_3dPoint target = points[index];
    // Both ends of an affected curve pass through here, but only an end whose point the host moved
    // may snap; the other is dragged to its shared point as given.
    if (m_snap && contains(tools, index))
        SnapPoint(affected, target);
    // Projection follows the snap so that the final target lies on the reference object, even if
    // that takes it off the snapped end.
    ProjectPoint(target);
    dragControlPoint(curve, control, target);
}

void QEL_CurveSketchOperator::setCurvesFromTools(QEL_ListOfInt const& tools, ListOfQEL_3dPoint& points,
                                                 QEL_ListOfInt& starts, QEL_ListOfInt& ends)
{
    // Set before the early return below, so even a call that moves nothing makes the next run
    // leave the curves alone until new points arrive.
    m_fromTools = true;
    // Tools that name no point move nothing.
    QEL_ListOfInt moved(tools.size());
    for (size_t t = 0; t < tools.size(); ++t) {
        if (tools[t] >= 0 && static_cast<size_t>(tools[t]) < points.size())
            moved.Append(tools[t]);
    }
    if (moved.size() == 0)
        return;
    QEL_ListOfSizeType affected;
    getAffectedCurves(moved, starts, ends, m_curves.size(), affected);
    for (size_t a = 0; a < affected.size(); ++a) {
        const size_t i = affected[a];
        QEL_NurbsCurve3d_ptr curve(m_curves[i]);
        if (curve.IsNull() || curve->getControlPointCount() == 0)
            continue;
        // The index lists still describe the layout before the drag, so they are only read here;
        // the points supply the new positions.
        moveEnd(curve, 0, pointIndex(starts, i, points.size()), points, moved, affected);
        moveEnd(curve, curve->getControlPointCount() - 1, pointIndex(ends, i, points.size()), points, moved,
                affected);
        ProjectCurve(curve);
        // ProjectCurve may have put a different curve object into the local pointer, so the list
        // entry has to be written back; without a projection it is the object already edited in
        // place.
        m_curves[i] = QEL_Curve3d_ptr(curve);
    }
}
