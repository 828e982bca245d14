/*
 * Answers the queries on a strip by forwarding them to the surface curve it holds, and gives a
 * neutral value when there is no usable curve. The real work is in evalBaseSurfacePointAt, which
 * takes the surface point from evalSurfacePointAt and turns its two parameter directions into one
 * across and one along the curve. The file-local finiteness checks guard that turn, so a failure
 * there ends with an emptied point and false. Copies clone the curve, which the trial runs in
 * SurfaceCurveStripEdit.cpp depend on.
 */
#include "qel/surfacecurves/SurfaceCurveStrip.h"

#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"

QEL_IMPLEMENT_CLASS(QEL_SurfaceCurveStrip)

namespace {

bool finiteVector(QEL_3dVector const& v)
{
    return v != QEL_3dVector::Unset && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool finiteVector(QEL_2dVector const& v)
{
    return v != QEL_2dVector::Unset && std::isfinite(v[0]) && std::isfinite(v[1]);
}

// Whether every entry of the record up to its depth is finite.
bool finiteRecord(QEL_Surface3dPoint const& p)
{
    const int depth = p.getDerivativeDepth();
    const QEL_3dPoint x = p.Position();
    if (depth < 0 || x == QEL_3dPoint::Unset || !std::isfinite(x[0]) || !std::isfinite(x[1]) || !std::isfinite(x[2]))
        return false;
    // k is the total order and i the share of the first parameter, so depth 2 checks (0,1), (1,0),
    // (0,2), (1,1) and (2,0), while depth 0 checks the position alone.
    for (int k = 1; k <= depth; ++k)
        for (int i = 0; i <= k; ++i)
            if (!finiteVector(p.Derivative(static_cast<std::size_t>(i), static_cast<std::size_t>(k - i))))
                return false;
    return true;
}

} // namespace

QEL_SurfaceCurveStrip::QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr const& curve) : QEL_Strip(4, 4), m_curve(curve) {}

// The copy must not share the curve: allOrNothing edits a copy to find out whether an edit works,
// and with a shared curve that attempt would already change the original. An empty curve pointer
// stays empty.
QEL_SurfaceCurveStrip::QEL_SurfaceCurveStrip(const QEL_SurfaceCurveStrip& other)
    : QEL_Strip(other), m_curve(other.m_curve.IsValid() ? QEL_SurfaceCurve_ptr(other.m_curve->clone()) : QEL_SurfaceCurve_ptr()), m_forceOrthogonalBase(other.m_forceOrthogonalBase)
{
}

QEL_SurfaceCurveStrip& QEL_SurfaceCurveStrip::operator=(const QEL_SurfaceCurveStrip& other)
{
    // Without this test a self-assignment would swap the shared curve for a clone, and later edits
    // of the strip would no longer reach the curve its maker holds.
    if (this == &other)
        return *this;
    QEL_Strip::operator=(other);
    m_curve = other.m_curve.IsValid() ? QEL_SurfaceCurve_ptr(other.m_curve->clone()) : QEL_SurfaceCurve_ptr();
    m_forceOrthogonalBase = other.m_forceOrthogonalBase;
    return *this;
}

QEL_SurfaceCurveStrip::~QEL_SurfaceCurveStrip() = default;

// Evaluation needs both the base and the curve to be valid. The flow getters further down ask for
// a valid curve alone, and the snap tolerance for no more than a curve pointer.
bool QEL_SurfaceCurveStrip::isValid() const { return QEL_Strip::isValid() && hasValidCurve(); }

QEL_Geometry_ptr QEL_SurfaceCurveStrip::clone() const
{
    QEL_Geometry_ptr p;
    p.Create(new QEL_SurfaceCurveStrip(*this));
    return p;
}

bool QEL_SurfaceCurveStrip::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    return isValid() && m_curve->getBoundingBox(box);
}

int QEL_SurfaceCurveStrip::getSeamContinuity(double tol) const
{
    return isValid() ? m_curve->getSeamContinuity(tol) : -1;
}

// An invalid strip gives INT_MAX - 1, which SurfaceIntersectionCurve.cpp names NO_CONTINUITY.
// Unlike the -1 of getSeamContinuity, a test for a negative result does not catch it.
int QEL_SurfaceCurveStrip::getContinuityAt(double t) const
{
    return isValid() ? m_curve->getContinuityAt(t) : 2147483646;
}

QEL_Interval QEL_SurfaceCurveStrip::getDomain() const { return isValid() ? m_curve->getDomain() : QEL_Interval(); }

QEL_KnotVector QEL_SurfaceCurveStrip::getFitKnotVector() const
{
    return isValid() ? m_curve->getFitKnotVector() : QEL_KnotVector();
}

QEL_NurbsCurve3d_ptr QEL_SurfaceCurveStrip::getNurbsCurve(bool copy) const
{
    return isValid() ? m_curve->getNurbsCurve(copy) : QEL_NurbsCurve3d_ptr();
}

bool QEL_SurfaceCurveStrip::createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const
{
    return isValid() && m_curve->createNurbsCurve(result);
}

bool QEL_SurfaceCurveStrip::isNurbsLike() const { return isValid() && m_curve->isNurbsLike(); }

bool QEL_SurfaceCurveStrip::isNurbsConvertible() const { return isValid() && m_curve->isNurbsConvertible(); }

bool QEL_SurfaceCurveStrip::isSeamShiftable(double tol) const { return isValid() && m_curve->isSeamShiftable(tol); }

QEL_3dPoint QEL_SurfaceCurveStrip::getPointAt(double t, QEL_LimitSide side) const
{
    return isValid() ? m_curve->getPointAt(t, side) : QEL_3dPoint();
}

bool QEL_SurfaceCurveStrip::evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const
{
    return isValid() && m_curve->evaluate3d(t, out, nDeriv, side);
}

double QEL_SurfaceCurveStrip::getParameterSnapTolerance() const
{
    return m_curve.IsValid() ? m_curve->getParameterSnapTolerance() : 0.0;
}

void QEL_SurfaceCurveStrip::setParameterSnapTolerance(double tol)
{
    if (m_curve.IsValid())
        m_curve->setParameterSnapTolerance(tol);
}

bool QEL_SurfaceCurveStrip::removeArtificialWeights() { return m_curve.IsValid() && m_curve->removeArtificialWeights(); }

QEL_Surface3d_ptr QEL_SurfaceCurveStrip::getSurface() const
{
    return hasValidCurve() ? m_curve->getSurface() : QEL_Surface3d_ptr();
}

QEL_SurfaceSide QEL_SurfaceCurveStrip::getSurfaceSide() const
{
    return hasValidCurve() ? m_curve->getSurfaceSide() : QEL_SIDE_NONE;
}

QEL_ParamDirection QEL_SurfaceCurveStrip::getMatchParamDirection() const
{
    return hasValidCurve() ? m_curve->getMatchParamDirection() : QEL_PARAM_BOTH;
}

QEL_ParamDirection QEL_SurfaceCurveStrip::getCrossParamDirection() const
{
    return hasValidCurve() ? m_curve->getCrossParamDirection() : QEL_PARAM_BOTH;
}

QEL_ParamDirection QEL_SurfaceCurveStrip::getParamDirection() const
{
    return hasValidCurve() ? m_curve->getParamDirection() : QEL_PARAM_BOTH;
}

bool QEL_SurfaceCurveStrip::getParamDirectionReverse() const
{
    return hasValidCurve() && m_curve->getParamDirectionReverse();
}

QEL_NurbsSurface3d_ptr QEL_SurfaceCurveStrip::getNurbsSurface(bool copy) const
{
    return isValid() ? m_curve->getNurbsSurface(copy) : QEL_NurbsSurface3d_ptr();
}

QEL_2dPoint QEL_SurfaceCurveStrip::getSurfaceParameterAt(double t) const
{
    return isValid() ? m_curve->getSurfaceParameterAt(t, QEL_LIMIT_FROM_BELOW) : QEL_2dPoint::Unset;
}

bool QEL_SurfaceCurveStrip::evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                               QEL_LimitSide side) const
{
    if (!isValid()) {
        point.reset();
        return false;
    }
    return m_curve->evalSurfacePointAt(t, point, depth, side);
}

bool QEL_SurfaceCurveStrip::evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                                   QEL_LimitSide side) const
{
    if (!isValid()) {
        point.reset();
        return false;
    }
    const QEL_ParamDirection m = m_curve->getMatchParamDirection();
    if (depth == 0)
        return evalSurfacePointAt(t, point, 0, side);
    if (!evalSurfacePointAt(t, point, depth, side))
        return false;
    // The steps below change point in place, so a failure clears it instead of leaving a
    // half-turned record with the caller.
    const auto fail = [&point]() {
        point.reset();
        return false;
    };
    if (m != QEL_PARAM_BOTH && !m_forceOrthogonalBase) {
        // Sign changes and a swap only: the first parameter across, the second along towards
        // increasing t, the surface's normal kept.
        bool r = m_curve->getParamDirectionReverse();
        if (r)
            point.revert(m);
        // A forward curve along u comes here with r false. The swap turns (Su, Sv) into (Sv, Su),
        // which flips the normal, so r becomes true and the first direction is reversed: (-Sv, Su)
        // has the cross product Su x Sv again. For a backward curve the revert gives (-Su, Sv) and
        // the swap (Sv, -Su), which already keeps the normal, so r ends false.
        if (m == QEL_PARAM_U) {
            point.swapUV();
            r = !r;
        }
        if (r)
            point.revert(QEL_PARAM_U);
        return finiteRecord(point) || fail();
    }
    QEL_3dVector T = getTangentAt(t, side);
    QEL_3dVector N = point.getNormal();
    if (!finiteVector(T) || !finiteVector(N) || !(T.Length() > 0.0) || !(N.Length() > 0.0))
        return fail();
    T.normalize();
    N.normalize();
    QEL_3dVector D = CrossProduct(T, N);
    if (!(D.Length() > 0.0))
        return fail();
    D.normalize();
    QEL_2dVector a = point.getImage(D);
    if (!finiteVector(a))
        return fail();
    // Here the surface's cross parameter gives the line of the across direction, and T x N merely
    // decides the sign. With a speed of 4 along that parameter the entry is 0.25 or -0.25, so the
    // new derivative has length 4 * 0.25 = 1. The subscript a[c] relies on QEL_PARAM_U and
    // QEL_PARAM_V being the component indices.
    const QEL_ParamDirection c = m_curve->getCrossParamDirection();
    if (c == QEL_PARAM_U || c == QEL_PARAM_V) {
        const double speed = point.Derivative(c == QEL_PARAM_U ? 1 : 0, c == QEL_PARAM_U ? 0 : 1).Length();
        if (!(speed > 0.0) || !std::isfinite(speed))
            return fail();
        const bool positive = a[c] > 0.0;
        a = QEL_2dVector(0.0, 0.0);
        a[c] = positive ? 1.0 / speed : -1.0 / speed;
    }
    const QEL_2dVector b = point.getImage(T);
    // a is tested again because 1 / speed overflows to infinity for an extremely small speed.
    if (!finiteVector(a) || !finiteVector(b))
        return fail();
    point.applyTrafo(a, b);
    return finiteRecord(point) || fail();
}
