#include "qel/fitting/detail/SurfaceAlignment.h"

#include "qel/fitting/detail/AlignCoefficients.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

// The surface on the other side of a strip side, for the exact routes that copy its rows
// instead of sampling the strip's germ and fitting.

bool qel_detail::neighbourSurface(SurfaceAlignment const& frame, int side, std::size_t k, NeighbourSurface& out)
{
    QEL_Strip const* strip = frame.strip(side);
    const int depth = static_cast<int>(k);
    if (!strip || k == 0 || k >= SurfaceAlignment::MAX_ROWS || frame.plane(side) || frame.formulaDepth(side) < depth ||
        frame.exactDepth(side) < depth || !strip->isNurbsLike() || !strip->IsAKindOf(QEL_SurfaceCurveStrip::ClassName()))
        return false;
    QEL_SurfaceCurveStrip const& s = static_cast<QEL_SurfaceCurveStrip const&>(*strip);
    const QEL_SurfaceSide side2 = s.getSurfaceSide();
    if (side2 == QEL_SIDE_NONE)
        return false;
    out.reversed = s.getParamDirectionReverse() == (side2 == QEL_SIDE_V_MAX || side2 == QEL_SIDE_U_MIN);
    const QEL_ParamDirection cross2 = static_cast<QEL_ParamDirection>(SurfaceAlignment::crossDirection(side2));
    const QEL_ParamDirection along2 = static_cast<QEL_ParamDirection>(SurfaceAlignment::alongDirection(side2));
    const QEL_NurbsSurface3d_ptr N = s.getNurbsSurface(true);
    QEL_ListOfDouble const& u = frame.stripParameters(side);
    if (N.IsNull() || !N->isValid() || u.size() < 2)
        return false;
    QEL_Interval S(u.Start(), u.End());
    out.alongSign = u.Start() > u.End() ? -1.0 : 1.0;
    if (u.Start() > u.End()) {
        if (!N->revert(along2))
            return false;
        S = QEL_Interval(-u.Start(), -u.End());
    }
    if (!S.isIncreasing() || (!(N->getDomain(along2) == S) && !N->trim(along2, S)))
        return false;
    QEL_KnotVector kv = N->getKnotVector(along2);
    QEL_KnotVector const& along = frame.alongKnots(side);
    if (!(kv.getDomain() == along.getDomain()) && !kv.setDomain(along.getDomain()))
        return false;
    if (!kv.isEqual(along, N->getParameterSnapTolerance(along2)))
        return false;
    if (N->getDegree(cross2) < k && !N->raiseDegree(cross2, k))
        return false;
    out.degree = N->getDegree(cross2);
    if (out.degree < k)
        return false;
    const std::size_t n = frame.rowLength(side);
    for (std::size_t r = 0; r <= k; ++r)
        if (!N->getRowCurve(side2, r, out.rows[r]) || out.rows[r].IsNull() || out.rows[r]->getControlPointCount() != n)
            return false;
    QEL_AlignUtils::getEndSpanFactors(SurfaceAlignment::sideEnd(side2), &N->getKnotVector(cross2), k, out.factors);
    out.bezier = !N->isRational() && along.isClampedKnotVector(QEL_CURVE_BOTH_ENDS) && along.getSpanCount() == 1;
    return true;
}
