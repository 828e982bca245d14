#include "qel/utils/MeasureUtils.h"

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/detail/Measures.h"

// The polygon road of the measures: which curves are polygons and their points, cut to a range.

namespace {

namespace m = qel_detail::measures;

// The polygon of the curve cut to the range; see QEL_MeasureUtils::getPolygon.
template <class CurvePtr>
void polygonInRange(CurvePtr const& curve, typename m::MeasuredCurve<CurvePtr>::Points& points,
                    QEL_Interval const* range)
{
    using Points = typename m::MeasuredCurve<CurvePtr>::Points;
    if (curve.IsNull() || !m::usableRange(range))
        return;
    const bool counting = range && *range != curve->getDomain();
    Points vertices;
    QEL_ListOfDouble parameters;
    const bool polygon = m::polygonOf(curve, vertices, counting ? &parameters : nullptr);
    if (!counting) {
        if (polygon)
            points.Vector().swap(vertices.Vector());
        return;
    }
    if (!polygon) {
        // The caller's points stay, between the limit points.
        vertices = points;
        parameters.RemoveAll(true);
    }
    // Every step below pairs a parameter with a point, so there are never fewer points than
    // parameters.
    auto& p = vertices.Vector();
    auto& t = parameters.Vector();
    const double lo = range->getMin();
    const double hi = range->getMax();
    while (!t.empty() && t.back() > hi) {
        t.pop_back();
        p.pop_back();
    }
    if (t.empty() || hi > t.back()) {
        p.push_back(curve->getPointAt(hi, QEL_LIMIT_FROM_BELOW));
        t.push_back(hi);
    }
    std::size_t below = 0;
    while (below < t.size() && t[below] < lo)
        ++below;
    t.erase(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(below));
    p.erase(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(below));
    if (t.empty() || t.front() > lo)
        p.insert(p.begin(), curve->getPointAt(lo, QEL_LIMIT_FROM_BELOW));
    points.Vector().swap(p);
}

} // namespace

bool QEL_MeasureUtils::isPolygon(QEL_Curve2d_ptr const& curve) { return m::isPolygonCurve(curve); }

bool QEL_MeasureUtils::isPolygon(QEL_Curve3d_ptr const& curve) { return m::isPolygonCurve(curve); }

bool QEL_MeasureUtils::isPolygon(QEL_SurfaceCurve_ptr const& curve)
{
    // A curve on a surface is one when its parameter curve is; other surface curves never are.
    const QEL_CurveOnSurface3d_ptr onSurface(curve);
    return onSurface.IsValid() && isPolygon(onSurface->getParameterCurve());
}

void QEL_MeasureUtils::getPolygon(QEL_Curve2d_ptr const& curve, ListOfQEL_2dPoint& points, QEL_Interval const* range)
{
    polygonInRange(curve, points, range);
}

void QEL_MeasureUtils::getPolygon(QEL_Curve3d_ptr const& curve, ListOfQEL_3dPoint& points, QEL_Interval const* range)
{
    polygonInRange(curve, points, range);
}

void QEL_MeasureUtils::getPolygon(QEL_SurfaceCurve_ptr const& curve, ListOfQEL_2dPoint& points,
                                  QEL_Interval const* range)
{
    // The polygon of a curve on a surface in surface parameters; other kinds leave points alone.
    const QEL_CurveOnSurface3d_ptr onSurface(curve);
    if (onSurface.IsValid())
        getPolygon(onSurface->getParameterCurve(), points, range);
}
