/*
 * Builds space curves from planar ones: the arc is made in 2D around the origin and handed to
 * createPlanarCurve, which copies degree, weights and knots and maps the control points into the
 * plane. The constructor does the same copy without checks, so only createPlanarCurve reports a
 * failed step.
 */
#include "qel/nurbs/NurbsCurve3d.h"

#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/detail/NurbsCurveShellImpl.h"

template class qel_detail::NurbsCurveShell<qel_detail::NurbsCurve3dTraits>;
template class qel_detail::FrameNurbsCurveShell<qel_detail::NurbsCurve3dTraits>;

QEL_IMPLEMENT_CLASS(QEL_NurbsCurve3d)
QEL_IMPLEMENT_LIST(QEL_NurbsCurve3d_ptr)
QEL_IMPLEMENT_MATRIX(QEL_NurbsCurve3d_ptr, ListOfQEL_NurbsCurve3d_ptr);

QEL_NurbsCurve3d::~QEL_NurbsCurve3d() = default;

QEL_NurbsCurve3d::QEL_NurbsCurve3d(QEL_Plane const& plane, QEL_NurbsCurve2d_ptr const& curve)
{
    if (curve.IsNull())
        return;
    QEL_NurbsCurve2d const& planar = *curve;
    changeCharacteristics(planar.getDegree(), planar.getControlPointCount());
    setRational(planar.isRational());
    QEL_ListOfDouble knots(10);
    planar.getKnotValues(knots);
    setKnotValues(knots);
    const size_t n = getControlPointCount();
    for (size_t i = 0; i < n; ++i) {
        QEL_2dPoint q;
        planar.getControlPoint(i, q);
        setControlPoint(i, plane.getPointAt(q.x, q.y));
        if (planar.isRational())
            setControlWeight(i, planar.getControlWeight(i));
    }
}

bool QEL_NurbsCurve3d::createArc(QEL_Plane const& plane, double radius, double startAngle, double endAngle,
                                 bool complement, double tol)
{
    if (!plane.isValid())
        return false;
    QEL_NurbsCurve2d arc;
    if (!arc.createArc(QEL_2dPoint::Origin, radius, startAngle, endAngle, complement, tol))
        return false;
    return createPlanarCurve(plane, arc);
}

bool QEL_NurbsCurve3d::createPlanarCurve(QEL_Plane const& plane, QEL_NurbsCurve2d const& curve)
{
    if (!plane.isValid() || !curve.isValid())
        return false;
    // The curve is rebuilt in place, not on a copy: after a later failure it may already have the
    // new degree and count.
    if (!changeCharacteristics(curve.getDegree(), curve.getControlPointCount()) || !setRational(curve.isRational()))
        return false;
    QEL_ListOfDouble knots(10);
    if (!curve.getKnotValues(knots) || !setKnotValues(knots))
        return false;
    const size_t n = getControlPointCount();
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i) {
        QEL_2dPoint q;
        // The core's setters take the plain point and keep it when the weight changes, so a 2D
        // point (2, 3) of weight 0.5 lands at origin + 2 first + 3 second axis, with weight 0.5.
        ok = curve.getControlPoint(i, q) && setControlPoint(i, plane.getPointAt(q.x, q.y));
        if (ok && curve.isRational())
            ok = setControlWeight(i, curve.getControlWeight(i));
    }
    return ok && isValid();
}
