/*
 * Evaluates the projection of a 3D base curve onto a surface, along a fixed direction or along the
 * surface normal, both as a 3D curve and as a (u, v) curve. The constructors run prepareCurve, and
 * evaluation relies on the samples m_t and m_uv: a start (u, v) is interpolated from them,
 * footPoint refines it to the foot, and the derivatives follow from those of base and surface.
 * evaluateCore works on plain arrays, evalCurvePointAt and evalSurfacePointAt on point records.
 * With m_usePosition the 3D results report the base curve's position in place of the foot.
 */
#include "qel/surfacecurves/CurveOverSurface3d.h"

#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/math/Line.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/surfacecurves/detail/CurveOverSurfaceServices.h"
#include "qel/surfacecurves/detail/SurfaceComposition.h"
#include "qel/utils/ConstructionUtils.h"

QEL_IMPLEMENT_CLASS(QEL_CurveOverSurface3d)
QEL_IMPLEMENT_LIST(QEL_CurveOverSurface3d_ptr)

using qel_detail::CurveOverSurfaceServices;

namespace {

constexpr double TINY = 1.490116119385e-08;
// Tolerance for taking the projection direction as orthogonal to the surface normal, where
// dividing by their product would blow up.
constexpr double GRAZING = 0.001745329252;
constexpr double GRAZING_HEIGHT = 1e66;
constexpr std::size_t MAX_DEPTH = qel_detail::MAX_SURFACE_CURVE_DEPTH;
// Work space of one evaluation: the surface to order MAX_DEPTH + 1.
constexpr std::size_t SURFACE_BUFFER = 3 * (MAX_DEPTH + 2) * (MAX_DEPTH + 3) / 2;
constexpr std::size_t CURVE_BUFFER = 3 * (MAX_DEPTH + 1);

// A null handle gives a null copy, so optional members such as the boundary need no test by the
// caller.
template <class P>
P cloneOf(P const& object)
{
    return object.IsNull() ? P() : P(object->clone());
}

QEL_3dVector vectorAt(double const* a) { return QEL_3dVector(a[0], a[1], a[2]); }

void add(double* a, QEL_3dVector const& v)
{
    a[0] += v.x;
    a[1] += v.y;
    a[2] += v.z;
}

bool allFinite(double const* a, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(a[i]))
            return false;
    return true;
}

bool finitePoint(QEL_3dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool isSet(QEL_2dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && p != QEL_2dPoint::Unset; }

} // namespace

QEL_CurveOverSurface3d::QEL_CurveOverSurface3d() = default;

QEL_CurveOverSurface3d::~QEL_CurveOverSurface3d() = default;

// maxDistance is raised to at least 0.001, and a NaN ends up there too because its comparison is
// false. Invalid inputs return with empty sample lists, so isValid stays false.
QEL_CurveOverSurface3d::QEL_CurveOverSurface3d(QEL_Curve3d_ptr const& baseCurve, QEL_Surface3d_ptr const& surface,
                                               bool extensionPermission, QEL_3dVector const& projectionDirection,
                                               QEL_2dPoint const* const endUV, bool const* const enlarge,
                                               double enlargeDistance, double maxDistance, bool nurbsSampling)
    : m_base(baseCurve), m_surface(surface), m_extension(extensionPermission), m_direction(projectionDirection),
      m_maxDistance(maxDistance > 0.001 ? maxDistance : 0.001)
{
    if (m_base.IsNull() || !m_base->isValid() || m_surface.IsNull() || !m_surface->isValid())
        return;
    m_uRange = m_surface->getDomain(QEL_PARAM_U);
    m_vRange = m_surface->getDomain(QEL_PARAM_V);
    // A non-null enlarge rules out NURBS sampling even when both of its flags are false, since the
    // test is on the pointer.
    construct(endUV, enlarge, enlargeDistance, nurbsSampling && enlarge == nullptr);
}

QEL_CurveOverSurface3d::QEL_CurveOverSurface3d(QEL_Curve3d_ptr const& baseCurve, QEL_Surface3d_ptr const& surface,
                                               QEL_Curve2d_ptr const& boundaryCurve,
                                               QEL_PolylineCurve2d_ptr const& boundaryPolyline,
                                               QEL_3dVector const& projectionDirection, QEL_2dPoint const* const endUV,
                                               bool const* const enlarge, double enlargeDistance, double maxDistance)
    : m_base(baseCurve), m_surface(surface), m_boundary(boundaryCurve), m_boundaryPolyline(boundaryPolyline),
      m_direction(projectionDirection), m_maxDistance(maxDistance > 0.001 ? maxDistance : 0.001)
{
    if (m_base.IsNull() || !m_base->isValid() || m_surface.IsNull() || !m_surface->isValid())
        return;
    m_uRange = m_surface->getDomain(QEL_PARAM_U);
    m_vRange = m_surface->getDomain(QEL_PARAM_V);
    // The boundary narrows the projection: its box replaces the surface domain as the range in
    // which feet are searched. The box comes from the boundary curve itself; a polyline is made
    // only when none was given.
    if (m_boundary.IsValid() && m_boundary->isValid()) {
        if (m_boundaryPolyline.IsNull()) {
            QEL_ListOfDouble parameters;
            ListOfQEL_2dPoint points;
            QEL_ConstructionUtils::getDiscretization(m_boundary, parameters, points, nullptr, 30, 0, 0);
            if (points.size() >= 2)
                m_boundaryPolyline.Create(new QEL_PolylineCurve2d(points, parameters));
        }
        QEL_BoundingBox2d box;
        if (m_boundary->getBoundingBox(box) && box.isValid()) {
            m_uRange = QEL_Interval(box.getMinCorner().x, box.getMaxCorner().x);
            m_vRange = QEL_Interval(box.getMinCorner().y, box.getMaxCorner().y);
        }
    }
    construct(endUV, enlarge, enlargeDistance, false);
}

// The second prepareCurve is needed because the samples of the first belong to the shorter curve.
// If the enlargement fails, the first preparation stays in force.
void QEL_CurveOverSurface3d::construct(QEL_2dPoint const* endUV, bool const* enlarge, double enlargeDistance,
                                       bool nurbsSampling)
{
    prepareCurve(nurbsSampling, endUV);
    if (m_prepared && enlarge && (enlarge[0] || enlarge[1]) && enlargeCurve(enlarge, enlargeDistance))
        prepareCurve(false, endUV);
}

// The base is cloned in both modes, since calls such as setParameterSnapTolerance change it;
// surface and boundary are shared unless deepCopy is set. A new member has to be added here and in
// operator= as well.
QEL_CurveOverSurface3d::QEL_CurveOverSurface3d(QEL_CurveOverSurface3d const& other, bool deepCopy)
    : QEL_SurfaceCurve(other), m_base(cloneOf(other.m_base)),
      m_surface(deepCopy ? cloneOf(other.m_surface) : other.m_surface), m_uRange(other.m_uRange),
      m_vRange(other.m_vRange), m_extension(other.m_extension),
      m_boundary(deepCopy ? cloneOf(other.m_boundary) : other.m_boundary),
      m_boundaryPolyline(deepCopy ? cloneOf(other.m_boundaryPolyline) : other.m_boundaryPolyline),
      m_direction(other.m_direction), m_maxDistance(other.m_maxDistance), m_prepared(other.m_prepared),
      m_startOnBoundary(other.m_startOnBoundary), m_endOnBoundary(other.m_endOnBoundary),
      m_flowValid(other.m_flowValid), m_match(other.m_match), m_cross(other.m_cross), m_reverse(other.m_reverse),
      m_mode(other.m_mode), m_requested(other.m_requested), m_t(other.m_t), m_uv(other.m_uv),
      m_foot(other.m_foot), m_usePosition(other.m_usePosition)
{
    m_monotonic[0] = other.m_monotonic[0];
    m_monotonic[1] = other.m_monotonic[1];
}

// The deep copy is built first, so a clone that throws leaves this object unchanged. Its handles
// are then taken over.
QEL_CurveOverSurface3d& QEL_CurveOverSurface3d::operator=(QEL_CurveOverSurface3d const& other)
{
    if (this != &other) {
        QEL_CurveOverSurface3d copy(other, true);
        QEL_SurfaceCurve::operator=(other);
        m_base = copy.m_base;
        m_surface = copy.m_surface;
        m_uRange = copy.m_uRange;
        m_vRange = copy.m_vRange;
        m_extension = copy.m_extension;
        m_boundary = copy.m_boundary;
        m_boundaryPolyline = copy.m_boundaryPolyline;
        m_direction = copy.m_direction;
        m_maxDistance = copy.m_maxDistance;
        m_prepared = copy.m_prepared;
        m_startOnBoundary = copy.m_startOnBoundary;
        m_endOnBoundary = copy.m_endOnBoundary;
        m_flowValid = copy.m_flowValid;
        m_monotonic[0] = copy.m_monotonic[0];
        m_monotonic[1] = copy.m_monotonic[1];
        m_match = copy.m_match;
        m_cross = copy.m_cross;
        m_reverse = copy.m_reverse;
        m_mode = copy.m_mode;
        m_requested = copy.m_requested;
        m_t = copy.m_t;
        m_uv = copy.m_uv;
        m_foot = copy.m_foot;
        m_usePosition = copy.m_usePosition;
    }
    return *this;
}

QEL_Geometry_ptr QEL_CurveOverSurface3d::clone() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new QEL_CurveOverSurface3d(*this, true));
    return copy;
}

QEL_Geometry_ptr QEL_CurveOverSurface3d::cloneSmart() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new QEL_CurveOverSurface3d(*this, false));
    return copy;
}

bool QEL_CurveOverSurface3d::isValid() const
{
    return m_prepared && m_base.IsValid() && m_base->isValid() && m_surface.IsValid() && m_surface->isValid() &&
           m_t.size() != 0;
}

// The test is on the squared length: a direction 0.0001 long gives 1e-8, which is below TINY, and
// the curve falls back to projection along the surface normal.
bool QEL_CurveOverSurface3d::isParallelProjection() const
{
    return m_direction != QEL_3dVector::Unset && std::isfinite(m_direction * m_direction) &&
           m_direction * m_direction > TINY;
}

bool QEL_CurveOverSurface3d::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    if (!isValid())
        return false;
    // Positions come from the base in this mode, so its box is the one to report. Otherwise the
    // stored feet are enclosed without evaluating the surface.
    if (m_usePosition)
        return m_base->getBoundingBox(box);
    for (std::size_t i = 0; i < m_foot.size(); ++i)
        box.expandBy(m_foot[i]);
    return true;
}

bool QEL_CurveOverSurface3d::getBoundingBox(QEL_BoundingBox2d& box) const
{
    box.reset();
    if (!isValid())
        return false;
    for (std::size_t i = 0; i < m_uv.size(); ++i)
        box.expandBy(m_uv[i]);
    return true;
}

bool QEL_CurveOverSurface3d::isSeamShiftable(double tol) const { return isValid() && m_base->isSeamShiftable(tol); }

int QEL_CurveOverSurface3d::getSeamContinuity(double tol) const
{
    return isValid() ? m_base->getSeamContinuity(tol) : -1;
}

bool QEL_CurveOverSurface3d::getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity,
                                                     bool candidatesOnly, bool geometric) const
{
    return isValid() && m_base->getInnerDiscontinuities(parameters, continuity, candidatesOnly, geometric);
}

QEL_Interval QEL_CurveOverSurface3d::getDomain() const
{
    return isValid() ? m_base->getDomain() : QEL_Interval();
}

double QEL_CurveOverSurface3d::getParameterSnapTolerance() const
{
    return m_base.IsNull() ? 0.0 : m_base->getParameterSnapTolerance();
}

void QEL_CurveOverSurface3d::setParameterSnapTolerance(double tol)
{
    if (m_base.IsValid())
        m_base->setParameterSnapTolerance(tol);
}

QEL_KnotVector QEL_CurveOverSurface3d::getFitKnotVector() const
{
    return isValid() ? m_base->getFitKnotVector() : QEL_KnotVector();
}

// Gives a start for footPoint, not the exact foot. Unset means that t lies outside the samples or
// that no sample has a (u, v), and evaluation then fails.
QEL_2dPoint QEL_CurveOverSurface3d::getAuxSurfaceParameter(double t) const
{
    const std::size_t n = m_t.size();
    if (n == 0 || m_uv.size() != n)
        return QEL_2dPoint::Unset;
    const double tol = m_base.IsNull() ? 0.0 : m_base->getParameterSnapTolerance();
    // A sample index with a fraction: 1.5 is between samples 1 and 2, with weight 0.5 for each.
    // Ends are matched within the snap tolerance, so a t slightly outside still gets a value.
    double p;
    if (std::fabs(t - m_t[0]) <= tol)
        p = 0;
    else if (std::fabs(t - m_t[n - 1]) <= tol)
        p = static_cast<double>(n - 1);
    else
        p = CurveOverSurfaceServices::polyParameter(m_t, t);
    // Written with negations so that a NaN is refused too.
    if (!(p >= 0) || !(p <= static_cast<double>(n - 1)))
        return QEL_2dPoint::Unset;
    std::size_t i = static_cast<std::size_t>(p);
    if (i > n - 1)
        i = n - 1;
    const double f = p - static_cast<double>(i);
    if (f == 0 && isSet(m_uv[i]))
        return m_uv[i];
    // Skipped samples (kept with extension permission) hold no (u, v): interpolate between the
    // nearest samples that do.
    std::size_t lo = i + 1, hi = i + 1;
    // lo ends one past the nearest set sample at or below i, hi at the nearest one from i + 1 on.
    // If only samples 0 and 3 are set and i is 1, lo becomes 1 and hi 3, so the mix is between
    // samples 0 and 3.
    while (lo > 0 && !isSet(m_uv[lo - 1]))
        --lo;
    while (hi < n && !isSet(m_uv[hi]))
        ++hi;
    const bool hasLo = lo > 0, hasHi = hi < n;
    if (!hasLo && !hasHi)
        return QEL_2dPoint::Unset;
    // With set samples on one side only, the nearest one serves as the start, without
    // extrapolation.
    if (!hasLo)
        return m_uv[hi];
    if (!hasHi)
        return m_uv[lo - 1];
    if (lo - 1 == i && hi == i + 1)
        return (1 - f) * m_uv[i] + f * m_uv[i + 1];
    // Across a gap f does not apply, as it measures only the step from i to i + 1. The weight
    // comes from t over the whole gap.
    const QEL_Interval span(m_t[lo - 1], m_t[hi]);
    const double b = span.getBarycentricCoordinateOf(t);
    if (!std::isfinite(b))
        return m_uv[lo - 1];
    return (1 - b) * m_uv[lo - 1] + b * m_uv[hi];
}

// Refines start to the surface point that p projects to, by a line intersection for a fixed
// direction and by a normal foot otherwise. An unusable p or start returns false with foot and uv
// untouched.
bool QEL_CurveOverSurface3d::footPoint(QEL_3dPoint const& p, QEL_2dPoint const& start, QEL_3dPoint& foot,
                                       QEL_2dPoint& uv) const
{
    if (!isSet(start) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
        p == QEL_3dPoint::Unset)
        return false;
    if (isParallelProjection()) {
        const QEL_Line3d line(p, m_direction);
        if (CurveOverSurfaceServices::lineHit(line, m_surface, start, &m_uRange, &m_vRange, false, foot, uv))
            return isSet(uv);
        // A domain end refined onto a loop may lie a rounding beyond the loop's box: the hit is
        // searched once more in the box grown by ten snap tolerances, within the surface's domain.
        QEL_Interval ranges[2] = {m_uRange, m_vRange};
        for (int k = 0; k < 2; ++k) {
            const QEL_ParamDirection dir = k == 0 ? QEL_PARAM_U : QEL_PARAM_V;
            const QEL_Interval domain = m_surface->getDomain(dir);
            const double grow = 10.0 * m_surface->getParameterSnapTolerance(dir);
            // For a range of [0.2, 0.5] and a snap tolerance of 1e-6 the search runs in [0.19999,
            // 0.50001], cut off at the surface's own domain.
            ranges[k] = QEL_Interval(std::fmax(domain.getMin(), ranges[k].getMin() - grow),
                                     std::fmin(domain.getMax(), ranges[k].getMax() + grow));
        }
        CurveOverSurfaceServices::lineHit(line, m_surface, start, &ranges[0], &ranges[1], false, foot, uv);
    } else {
        CurveOverSurfaceServices::surfaceFoot(p, m_surface, start, &m_uRange, &m_vRange, false, foot, uv, nullptr,
                                              nullptr);
    }
    return isSet(uv);
}

QEL_Curve2dPoint QEL_CurveOverSurface3d::projectRecord(QEL_Surface3dPoint const& surface,
                                                      QEL_Curve3dPoint const& base) const
{
    return isParallelProjection() ? surface.getParallelProjection(base, m_direction)
                                  : surface.getOrthogonalProjection(base);
}

// depth is the order of the surface record, k the order of the curve derivatives wanted from it.
// Where the surface has less than continuity k at uv, its derivatives can differ by side, so the
// curve's direction in (u, v) decides from which side the record is evaluated again.
bool QEL_CurveOverSurface3d::surfaceRecordAt(QEL_2dPoint const& uv, QEL_Curve3dPoint const& base,
                                             std::size_t depth, std::size_t k, QEL_LimitSide side,
                                             QEL_Surface3dPoint& record) const
{
    if (!m_surface->evalSurfacePointAt(uv.x, uv.y, record, depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
        return false;
    const int order = static_cast<int>(k);
    if (k == 0 || (m_surface->getContinuityAt(QEL_PARAM_U, uv.x) >= order &&
                   m_surface->getContinuityAt(QEL_PARAM_V, uv.y) >= order))
        return true;
    const QEL_Curve2dPoint c = projectRecord(record, base);
    const QEL_2dVector d = c.getDerivativeDepth() >= 1 ? c.Derivative(1) : QEL_2dVector(1, 0);
    QEL_LimitSide sideU, sideV;
    QEL_Geometry::evalLimits(side, d, sideU, sideV);
    // The first evaluation was already from below in both directions and stands.
    if (sideU == QEL_LIMIT_FROM_BELOW && sideV == QEL_LIMIT_FROM_BELOW)
        return true;
    return m_surface->evalSurfacePointAt(uv.x, uv.y, record, depth, sideU, sideV);
}

// Solves C = S(u, v) + h * N order by order, where C is the base curve, S the surface, h the
// height and N the unit normal or the projection direction. out2d receives k + 1 pairs and out3d k
// + 1 triples, position first. After a failure both may be partly written.
bool QEL_CurveOverSurface3d::evaluateCore(double t, double* out2d, double* out3d, std::size_t k,
                                          QEL_LimitSide side) const
{
    if (!isValid() || k > MAX_DEPTH)
        return false;
    const bool parallel = isParallelProjection();
    // Derivatives of the normal to order k need surface derivatives to order k + 1, so normal
    // projection asks for one order more.
    const std::size_t m = parallel ? k : k + 1;
    double c[CURVE_BUFFER];
    if (!m_base->evaluate3d(t, c, k, side) || !allFinite(c, 3 * (k + 1)))
        return false;
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    if (!footPoint(QEL_3dPoint(c[0], c[1], c[2]), getAuxSurfaceParameter(t), foot, uv))
        return false;
    double s[SURFACE_BUFFER];
    if (!m_surface->evaluate3d(uv.x, uv.y, s, m, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
        return false;
    if (k > 0) {
        const int order = static_cast<int>(k);
        if (m_surface->getContinuityAt(QEL_PARAM_U, uv.x) < order ||
            m_surface->getContinuityAt(QEL_PARAM_V, uv.y) < order) {
            // The records of depth 1 decide the sides, as they always have.
            const QEL_Curve3dPoint base(1, c, side);
            const QEL_Surface3dPoint record(1, s, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            const QEL_Curve2dPoint p = projectRecord(record, base);
            const QEL_2dVector d = p.getDerivativeDepth() >= 1 ? p.Derivative(1) : QEL_2dVector(1, 0);
            QEL_LimitSide sideU, sideV;
            QEL_Geometry::evalLimits(side, d, sideU, sideV);
            if ((sideU != QEL_LIMIT_FROM_BELOW || sideV != QEL_LIMIT_FROM_BELOW) &&
                !m_surface->evaluate3d(uv.x, uv.y, s, m, sideU, sideV))
                return false;
        }
    }
    out2d[0] = uv.x;
    out2d[1] = uv.y;
    out3d[0] = s[0];
    out3d[1] = s[1];
    out3d[2] = s[2];
    // The position needs no tangent plane, so it is available even where the derivative code below
    // gives up.
    if (k == 0)
        return allFinite(out2d, 2) && allFinite(out3d, 3);

    const QEL_3dVector su = vectorAt(s + 3), sv = vectorAt(s + 6);
    // det is the squared length of the cross product of su and sv. Where the tangents collapse, as
    // at the pole of a sphere, it is zero and the system for du and dv has no unique solution.
    const double e = su * su, f = su * sv, g = sv * sv, det = e * g - f * f;
    if (!(det > TINY))
        return false;
    QEL_3dVector normal = CrossProduct(su, sv);
    normal.normalize();
    const QEL_3dVector r0 = QEL_3dVector(c[0] - s[0], c[1] - s[1], c[2] - s[2]);
    double h[MAX_DEPTH + 1];
    QEL_3dVector dualU, dualV;
    double n[SURFACE_BUFFER];
    // The normal along the curve, order by order (normal projection only).
    double nAlong[CURVE_BUFFER];
    bool grazing = false;
    if (!parallel) {
        h[0] = r0 * normal;
        if (!QEL_Surface3d::evaluateNormal(s, n, k))
            return false;
        // Moving the foot turns the normal as well, so the matrix gains h times the normal's
        // derivatives. For a base point at the centre of a sphere h * nu cancels su, det1 is zero
        // and evaluation fails, as each point of the sphere is then a foot.
        const QEL_3dVector nu = vectorAt(n + 3), nv = vectorAt(n + 6);
        const double e1 = e + h[0] * (nu * su), f1 = f + h[0] * (nu * sv), g1 = g + h[0] * (nv * sv);
        const double det1 = e1 * g1 - f1 * f1;
        if (!(std::fabs(det1) > TINY))
            return false;
        // The duals turn a remainder into du and dv by two dot products, so the 2 by 2 system is
        // solved once for all orders.
        dualU = (g1 * su - f1 * sv) / det1;
        dualV = (e1 * sv - f1 * su) / det1;
        nAlong[0] = n[0];
        nAlong[1] = n[1];
        nAlong[2] = n[2];
    } else {
        // The direction need not have unit length; h counts in multiples of it.
        h[0] = (r0 * m_direction) / (m_direction * m_direction);
        grazing = m_direction.isOrthogonal(normal, GRAZING);
        dualU = (g * su - f * sv) / det;
        dualV = (e * sv - f * su) / det;
    }

    // The known part of an order is the chain rule with that order's own parameter derivatives
    // still zero; the remainder is linear in them.
    double known[CURVE_BUFFER];
    double knownNormal[CURVE_BUFFER];
    // Orders must rise, because each one uses the derivatives found for those below it. For j = 2
    // the known part is Suu u'u' + 2 Suv u'v' + Svv v'v', and the remainder starts as C'' minus
    // that.
    for (std::size_t j = 1; j <= k; ++j) {
        out2d[2 * j] = out2d[2 * j + 1] = 0;
        if (!qel_detail::composeSurfaceCurve(j, out2d, s, known))
            return false;
        QEL_3dVector rest = vectorAt(c + 3 * j) - vectorAt(known + 3 * j);
        double du, dv;
        if (!parallel) {
            if (!qel_detail::composeSurfaceCurve(j, out2d, n, knownNormal))
                return false;
            // Product rule for h * N: the term without a derivative of h is taken here, and the
            // loop takes orders 1 to j - 1 of h. The last term, h[j] times the normal, is split
            // off below. For j = 2 the loop subtracts 2 h' N'.
            rest = rest - h[0] * vectorAt(knownNormal + 3 * j);
            for (std::size_t i = 1; i < j; ++i)
                rest = rest - static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(j, i)) * h[i] *
                                  vectorAt(nAlong + 3 * (j - i));
            h[j] = rest * normal;
            rest = rest - h[j] * normal;
            du = rest * dualU;
            dv = rest * dualV;
            // Completes the normal's derivative now that du and dv are known; the next orders read
            // it from nAlong.
            const QEL_3dVector nj = vectorAt(knownNormal + 3 * j) + du * vectorAt(n + 3) + dv * vectorAt(n + 6);
            nAlong[3 * j] = nj.x;
            nAlong[3 * j + 1] = nj.y;
            nAlong[3 * j + 2] = nj.z;
        } else {
            // On the plane S = (u, v, 0) with direction (0, 0, 1) and C' = (1, 0, 2), h' is 2, the
            // remainder becomes (1, 0, 0), and du = 1, dv = 0. When the direction nearly lies in
            // the tangent plane the divisor approaches zero, and the fixed height replaces the
            // quotient.
            h[j] = grazing ? GRAZING_HEIGHT : (rest * normal) / (m_direction * normal);
            rest = rest - h[j] * m_direction;
            du = rest * dualU;
            dv = rest * dualV;
        }
        out2d[2 * j] = du;
        out2d[2 * j + 1] = dv;
        // The full derivative is the known part plus the two terms that were held at zero in it.
        out3d[3 * j] = known[3 * j];
        out3d[3 * j + 1] = known[3 * j + 1];
        out3d[3 * j + 2] = known[3 * j + 2];
        add(out3d + 3 * j, du * su + dv * sv);
    }
    // Overflow of huge inputs is a failure, not a result (the grazing heights stay finite).
    return allFinite(out2d, 2 * (k + 1)) && allFinite(out3d, 3 * (k + 1));
}

bool QEL_CurveOverSurface3d::evaluate3d(double t, double* out, std::size_t depth, QEL_LimitSide side) const
{
    if (out == nullptr || depth > MAX_DEPTH)
        return false;
    double uv[2 * (MAX_DEPTH + 1)];
    if (!evaluateCore(t, uv, out, depth, side))
        return false;
    // Only the position is exchanged; the derivatives stay those of the projected curve.
    if (!m_usePosition)
        return true;
    double p[3];
    if (!m_base->evaluate3d(t, p, 0, side))
        return false;
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    return true;
}

bool QEL_CurveOverSurface3d::evaluate2d(double t, double* out, std::size_t depth, QEL_LimitSide side) const
{
    if (out == nullptr || depth > MAX_DEPTH)
        return false;
    double xyz[CURVE_BUFFER];
    return evaluateCore(t, out, xyz, depth, side);
}

// The record form goes through surfaceRecordAt and projectRecord instead of evaluateCore. A
// failure resets the record, so a caller cannot read old values from it.
bool QEL_CurveOverSurface3d::evalCurvePointAt(double t, QEL_Curve3dPoint& record, std::size_t depth,
                                              QEL_LimitSide side) const
{
    if (!isValid() || depth > MAX_DEPTH) {
        record.reset();
        return false;
    }
    // The record composes at most three parameter-plane derivatives.
    const std::size_t k = depth > 3 ? 3 : depth;
    const QEL_Curve3dPoint base = m_base->getCurvePointAt(t, k, side);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    QEL_Surface3dPoint surface;
    // The first test catches a base that delivered fewer derivatives than asked for. As in
    // evaluateCore, normal projection needs the surface one order higher.
    if (base.getDerivativeDepth() < static_cast<int>(k) || !footPoint(base.Position(), getAuxSurfaceParameter(t), foot, uv) ||
        !surfaceRecordAt(uv, base, isParallelProjection() ? k : k + 1, k, side, surface)) {
        record.reset();
        return false;
    }
    record = surface.getCurvePoint(projectRecord(surface, base));
    if (m_usePosition)
        record.Position() = base.Position();
    if (!finitePoint(record.Position())) {
        record.reset();
        return false;
    }
    return true;
}

bool QEL_CurveOverSurface3d::evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                                QEL_LimitSide side) const
{
    if (!isValid()) {
        point.reset();
        return false;
    }
    // One base derivative is enough for any depth, as it serves only to find the curve's direction
    // in (u, v) for the choice of side.
    const QEL_Curve3dPoint base = m_base->getCurvePointAt(t, depth > 0 ? 1 : 0, side);
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    if (base.getDerivativeDepth() < 0 || !footPoint(base.Position(), getAuxSurfaceParameter(t), foot, uv)) {
        point.reset();
        return false;
    }
    if (!surfaceRecordAt(uv, base, depth, depth > 0 ? depth : 0, side, point))
        return false;
    if (m_usePosition)
        point.Position() = base.Position();
    if (!finitePoint(point.Position())) {
        point.reset();
        return false;
    }
    return true;
}

QEL_3dPoint QEL_CurveOverSurface3d::getPointAt(double t, QEL_LimitSide side) const
{
    // An invalid curve gives the origin. A valid one with no usable start for the projection gives
    // Unset, because foot is then not written.
    if (!isValid())
        return QEL_3dPoint(0, 0, 0);
    if (m_usePosition)
        return m_base->getPointAt(t, side);
    QEL_3dPoint foot = QEL_3dPoint::Unset;
    QEL_2dPoint uv;
    footPoint(m_base->getPointAt(t, side), getAuxSurfaceParameter(t), foot, uv);
    return foot;
}

// Stored samples are returned as they are, which saves the projection; other parameters are
// refined by footPoint. The side has no influence.
QEL_2dPoint QEL_CurveOverSurface3d::getSurfaceParameterAt(double t, QEL_LimitSide) const
{
    if (!isValid() || !m_base->getDomain().contains(t, m_base->getParameterSnapTolerance()))
        return QEL_2dPoint::Unset;
    const std::size_t n = m_t.size();
    const double tol = m_base->getParameterSnapTolerance();
    std::size_t exact = n;
    if (std::fabs(t - m_t[0]) <= tol)
        exact = 0;
    else if (std::fabs(t - m_t[n - 1]) <= tol)
        exact = n - 1;
    else {
        const double p = CurveOverSurfaceServices::polyParameter(m_t, t);
        if (!(p >= 0) || !(p <= static_cast<double>(n - 1)))
            return QEL_2dPoint::Unset;
        // A whole number means that t falls on a sample.
        if (p == std::floor(p))
            exact = static_cast<std::size_t>(p);
    }
    // A sample without a (u, v) is projected like any other t, from the interpolated start.
    if (exact < n && isSet(m_uv[exact]))
        return m_uv[exact];
    QEL_3dPoint foot;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    if (!footPoint(m_base->getPointAt(t, QEL_LIMIT_FROM_BELOW), getAuxSurfaceParameter(t), foot, uv))
        return QEL_2dPoint::Unset;
    return uv;
}
