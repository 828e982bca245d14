/*
 * Turns a stroke's sample points into one NURBS curve and stores it in the shared curve list. A
 * run checks and projects the samples, fits the curve, projects it, lets it merge with a curve it
 * over-sketches, snaps its ends and only then touches the list, so a refused stroke leaves the
 * list as it was. Two mode flags, set when curves are supplied or dragged, make a run skip all of
 * this; only a non-empty setInputPoints clears them, so points must be set after curves.
 */
#include "qel/operators/CurveSketchOperator.h"

#include <cmath>

#include "qel/curves/PolylineCurve3d.h"
#include "qel/fitting/ApproxUtils.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/Curve3dProjectionOperator.h"
#include "qel/utils/DistUtils.h"

namespace {

constexpr int MAX_SKETCH_DEGREE = 32;

} // namespace

QEL_CurveSketchOperator::QEL_CurveSketchOperator() : m_points(10), m_curves(10), m_references(10)
{
    m_law.setBlendLawType(QEL_CVBlendLaw::Linear);
}

QEL_CurveSketchOperator::~QEL_CurveSketchOperator() = default;

bool QEL_CurveSketchOperator::usablePoint(QEL_3dPoint const& p)
{
    // One NaN or infinite coordinate is enough to refuse the point.
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p != QEL_3dPoint::Unset;
}

void QEL_CurveSketchOperator::setInputPoints(ListOfQEL_3dPoint const& points)
{
    // Returning here also keeps the mode flags, so an empty stroke after setInputCurves does not
    // start a fit.
    if (points.size() == 0)
        return;
    m_points = points;
    m_fromTools = false;
    m_curvesGiven = false;
}

void QEL_CurveSketchOperator::setInputCurves(ListOfQEL_Curve3d_ptr const& curves)
{
    m_curves = curves;
    m_curvesGiven = true;
    m_fromTools = false;
}

void QEL_CurveSketchOperator::setMaxDegree(int degree)
{
    if (degree >= 1 && degree <= MAX_SKETCH_DEGREE)
        m_maxDegree = degree;
}

bool QEL_CurveSketchOperator::usableCurve(QEL_NurbsCurve3d_ptr const& curve)
{
    ListOfQEL_3dPoint control;
    // A curve without control points is refused too, so callers may rely on at least one.
    if (curve.IsNull() || !curve->getControlPoints(control) || control.size() == 0)
        return false;
    for (size_t i = 0; i < control.size(); ++i) {
        if (!usablePoint(control[i]))
            return false;
    }
    return true;
}

bool QEL_CurveSketchOperator::run()
{
    if (m_fromTools || m_curvesGiven) {
        m_points.RemoveAll(true);
        return true;
    }
    // The samples are projected in a copy; m_points keeps the stroke as given, and a repeated run
    // starts from the same input.
    ListOfQEL_3dPoint points(m_points);
    for (size_t i = 0; i < points.size(); ++i) {
        // A stroke with a bad sample is refused rather than fitted through a guess.
        if (!usablePoint(points[i]))
            return false;
        ProjectPoint(points[i]);
    }
    QEL_NurbsCurve3d_ptr sketch = ApproxCurveFromPointList(points.size() < 3 ? 1 : m_maxDegree, points);
    if (sketch.IsNull())
        return false;
    ProjectCurve(sketch);
    // Merging comes before snapping because it can replace the sketch, and it is the ends of the
    // merged curve that must meet the other curves.
    const size_t replaced = OverSketch(sketch);
    SnapCurve(sketch);
    if (!m_newCurve) {
        if (m_curves.size() > 0)
            m_curves[m_curves.size() - 1] = QEL_Curve3d_ptr(sketch);
    } else if (replaced < m_curves.size()) {
        // NO_INDEX is close to the largest size_t, so this one comparison also sorts out "nothing
        // over-sketched". With three curves, index 1 replaces the second, while NO_INDEX appends a
        // fourth.
        m_curves[replaced] = QEL_Curve3d_ptr(sketch);
    } else {
        m_curves.Append(QEL_Curve3d_ptr(sketch));
    }
    return true;
}

QEL_NurbsCurve3d_ptr QEL_CurveSketchOperator::ApproxCurveFromPointList(int degree, ListOfQEL_3dPoint const& points) const
{
    if (degree < 1 || degree > MAX_SKETCH_DEGREE)
        return QEL_NurbsCurve3d_ptr();
    // The samples become a degree 1 NURBS curve first, which then serves as the approximation's
    // input.
    QEL_PolylineCurve3d polyline;
    QEL_NurbsCurve3d_ptr linear;
    if (!polyline.setVertices(points, false) || !polyline.createNurbsCurve(linear) || linear.IsNull())
        return QEL_NurbsCurve3d_ptr();
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(QEL_Curve3d_ptr(linear));
    op.setSmoothingWeights(QEL_ApproxUtils::Weight(0.1, 0.1, 0.0));
    op.setForceApproximation(true);
    // The stroke's end points are held, but its end directions are left free, so a jittery first
    // or last segment does not dictate the tangent.
    op.setPreserveBorder(QEL_CURVE_BOTH_ENDS, true);
    op.setPreserveBorderTangent(QEL_CURVE_BOTH_ENDS, false);
    op.setDiscMethod(QEL_ApproxUtils::RelativeArcLength, QEL_UNSET);
    // A single span on the unit interval means degree + 1 control points, four for degree 3,
    // however many samples the stroke has.
    op.setKnotVector(QEL_KnotVector(static_cast<size_t>(degree), QEL_Interval::Unit));
    if (!op.run())
        return QEL_NurbsCurve3d_ptr();
    const QEL_NurbsCurve3d_ptr result(op.getResult());
    return usableCurve(result) ? result : QEL_NurbsCurve3d_ptr();
}

void QEL_CurveSketchOperator::ProjectCurve(QEL_NurbsCurve3d_ptr& curve) const
{
    if (!m_project || m_references.size() == 0 || curve.IsNull())
        return;
    QEL_Curve3dProjectionOperator op;
    op.setInputCurve(QEL_Curve3d_ptr(curve));
    op.setProjectionBase(m_references);
    op.setDeviationTolerance(0.0);
    op.setCurveTolerances(0.03, 0.2);
    op.setExtensionPermission(false);
    op.setDeviationEvaluation(false);
    op.setSmoothingWeights(QEL_ApproxUtils::Weight(0.02, 0.0, 0.0));
    if (!op.run())
        return;
    const ListOfQEL_Curve3d_ptr results = op.getResult3d();
    if (results.size() == 0)
        return;
    // Only the first projected piece is considered, and it replaces the curve only if all its
    // control points are usable.
    const QEL_NurbsCurve3d_ptr projected(results[0]);
    if (usableCurve(projected))
        curve = projected;
}

void QEL_CurveSketchOperator::ProjectPoint(QEL_3dPoint& point) const
{
    if (!m_project || m_references.size() == 0 || !usablePoint(point))
        return;
    // Starting from Unset makes the last check cover the cases where no foot is written: a
    // reference that is neither surface nor mesh leaves the point where it was.
    QEL_3dPoint foot = QEL_3dPoint::Unset;
    const QEL_Surface3d_ptr surface(m_references[0]);
    const QEL_MeshAdapter_ptr mesh(m_references[0]);
    if (surface.IsValid())
        QEL_DistUtils::closestPoint(point, surface, foot, nullptr, nullptr, nullptr);
    else if (mesh.IsValid() && !mesh->getClosestPoint(point, foot))
        return;
    if (usablePoint(foot))
        point = foot;
}
