/*
 * Supplies the tool-dependent steps of the curve cut for 2d and 3d and instantiates the shared
 * shell for both. A cut yields the point and curve parameter where the tool meets the curve, and a
 * projection yields the parameter nearest to a given point.
 */
#include "qel/operators/CurveTrimOperator.h"

#include "qel/utils/DistUtils.h"

template class qel_detail::CurveTrimShell<qel_detail::CurveTrim2dTraits>;
template class qel_detail::CurveTrimShell<qel_detail::CurveTrim3dTraits>;

namespace qel_detail {

namespace {
template <class Point, class CurvePtr>
double closestParameter(Point const& p, CurvePtr const& curve)
{
    Point foot;
    double t = QEL_UNSET;
    QEL_DistUtils::closestPoint(p, curve, foot, &t, nullptr, nullptr);
    return t;
}
} // namespace

bool CurveTrim2dTraits::cut(CurvePtr const& curve, ToolGeometryPtr const& trimCurve, Tool const& line, Point& p,
                            double& t)
{
    if (trimCurve.IsValid() && trimCurve->isValid()) {
        // The nearest approach counts as a cut, so a gap of 0.0008 cuts and one of 0.002 does not;
        // a NaN, infinite or unset distance is a miss. A miss is final, with no second try using
        // the line.
        const double dist = QEL_DistUtils::evalMinDist(curve, trimCurve, &p, nullptr, &t, nullptr);
        return std::isfinite(dist) && dist != QEL_UNSET && dist <= 0.001;
    }
    return QEL_DistUtils::intersectionPoint(line, curve, p, &t);
}

double CurveTrim2dTraits::project(Point const& p, CurvePtr const& curve) { return closestParameter(p, curve); }

CurveTrim2dTraits::Tool CurveTrim2dTraits::defaultTool() { return QEL_Line2d(QEL_2dPoint::Origin, QEL_2dVector::YAxis); }

bool CurveTrim3dTraits::cut(CurvePtr const& curve, ToolGeometryPtr const& surface, Tool const& plane, Point& p,
                            double& t)
{
    if (surface.IsValid() && surface->isValid())
        return QEL_DistUtils::intersectionPoint(curve, surface, p, &t, nullptr);
    return QEL_DistUtils::intersectionPoint(plane, curve, p, &t);
}

double CurveTrim3dTraits::project(Point const& p, CurvePtr const& curve) { return closestParameter(p, curve); }

// The y axis is the plane's normal here, whereas in 2d it is the line's direction.
CurveTrim3dTraits::Tool CurveTrim3dTraits::defaultTool() { return QEL_Plane(QEL_3dPoint::Origin, QEL_3dVector::YAxis); }

} // namespace qel_detail

QEL_Curve2dTrimOperator::~QEL_Curve2dTrimOperator() = default;
QEL_Curve3dTrimOperator::~QEL_Curve3dTrimOperator() = default;
