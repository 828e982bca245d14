/*
 * Answers questions about one parameter direction of the tube and edits that direction. Nearly
 * every method compares dir with getCurveDirection() and getRotationDirection(), then passes the
 * work to the spine or to the angle parameter, so a swap of u and v needs no other bookkeeping.
 * Edits along the curve act on the spine object itself and are seen by everyone who shares it,
 * while edits of the rotation stay within this tube. Combined directions match neither comparison
 * and are refused unless a method handles them explicitly.
 */
#include <cmath>
#include <new>

#include "qel/curves/Ellipse3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/detail/NurbsCurveShellImpl.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfaces/TubularSurface.h"
#include "qel/surfaces/detail/WrappedGeometry.h"

namespace {
// Differs by one from the smooth value 2147483647, so the two must be told apart by exact
// comparison.
constexpr int NO_CONTINUITY = 2147483646;
constexpr double PI = 3.141592653589793;
constexpr double SMALL_LENGTH = qel_detail::AngleParameter::SMALL_LENGTH;

// Ranges must pass this before a setter, trim or extension touches the spine or the angles.
bool isRange(QEL_Interval const& range) { return range.isValid() && !range.isCollapsed(); }
} // namespace

// Each tube point lies |r| away from its spine point, so the grown box encloses the tube but need
// not be tight. A straight spine along x from 0 to 10 with r = 1 gives -1 to 11 in x, although the
// tube itself stays within 0 to 10.
bool QEL_TubularSurface::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    if (!isValid() || !m_spine->getBoundingBox(box)) {
        // The spine may have written to the box before it refused, hence the second reset.
        box.reset();
        return false;
    }
    return qel_detail::growBox(box, m_radius);
}

bool QEL_TubularSurface::transform(QEL_Transformation3d const& trafo)
{
    // The range check comes before the spine's own transform because that one edits the shared
    // object in place.
    if (!isValid() || !qel_detail::transformsFinitely(m_spine, trafo) || !m_spine->transform(trafo))
        return false;
    // With N reversed, T x N keeps its mirrored direction, so only the cosine term has to change
    // sign: cos(pi - theta) = -cos(theta) and sin(pi - theta) = sin(theta). Limits [0, pi/2]
    // become [pi, pi/2] and run backwards over the same points.
    if (trafo.isInflection()) {
        QEL_Interval const& limits = m_angles.getLimits();
        // Read before the angle parameter is rebuilt, since the constructor below is not given the
        // tolerance.
        const double snap = m_angles.getSnapTolerance();
        m_angles = qel_detail::AngleParameter(QEL_Interval(PI - limits[0], PI - limits[1]), m_angles.getDomain());
        m_angles.setSnapTolerance(snap);
    }
    return true;
}

bool QEL_TubularSurface::isEqual(QEL_Surface3d const& other, double tol) const
{
    return qel_detail::nurbs_shell::isEqualKind(*this, other, tol);
}

bool QEL_TubularSurface::isEqual(QEL_TubularSurface const& other, double tol) const
{
    // The same object is equal to itself even when invalid and whatever tol is.
    if (&other == this)
        return true;
    // Fields are compared, not points: radius 1 over [0, 2 pi] and radius -1 over [pi, 3 pi]
    // describe the same circles but count as different.
    return isValid() && other.isValid() && std::fabs(m_radius - other.m_radius) <= tol &&
           m_angles.isEqual(other.m_angles, tol) && m_swapped == other.m_swapped &&
           m_spine->isEqual(*other.m_spine, tol);
}

bool QEL_TubularSurface::isClosed(QEL_ParamDirection dir, double tol) const
{
    // Written as a negation so that NaN is refused together with negative values.
    if (!(tol >= 0.0))
        return false;
    if (dir == getCurveDirection())
        return hasValidSpine() && m_spine->isClosed(tol);
    // Closure around the circles depends on the angle limits alone, so it can be true for a tube
    // without a spine.
    return dir == getRotationDirection() && m_angles.isFullTurn(tol);
}

bool QEL_TubularSurface::isSeamShiftable(QEL_ParamDirection dir, double tol) const
{
    if (!isValid())
        return false;
    if (dir == getCurveDirection())
        return m_spine->isSeamShiftable(tol);
    return dir == getRotationDirection() && isClosed(dir, tol);
}

int QEL_TubularSurface::getSeamContinuity(QEL_ParamDirection dir, double tol) const
{
    if (dir == getCurveDirection())
        return hasValidSpine() ? m_spine->getSeamContinuity(tol) : -1;
    if (dir == getRotationDirection())
        return isClosed(dir, tol) ? QEL_KnotVector::SMOOTH : -1;
    return -1;
}

int QEL_TubularSurface::getContinuityAt(QEL_ParamDirection dir, double t) const
{
    if (dir == getCurveDirection())
        return hasValidSpine() ? m_spine->getContinuityAt(t) : NO_CONTINUITY;
    // t is not checked against the domain here, as the answer is the same for every angle.
    return dir == getRotationDirection() ? QEL_KnotVector::SMOOTH : NO_CONTINUITY;
}

bool QEL_TubularSurface::getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters,
                                                 int continuity, bool candidatesOnly, bool geometric) const
{
    if (dir == getCurveDirection())
        return hasValidSpine() && m_spine->getInnerDiscontinuities(parameters, continuity, candidatesOnly, geometric);
    if (dir != getRotationDirection())
        return false;
    // The list is emptied before validity is tested, so an invalid tube also leaves it empty;
    // without a valid spine the curve direction leaves it untouched.
    parameters.RemoveAll(true);
    return isValid();
}

QEL_Interval QEL_TubularSurface::getDomain(QEL_ParamDirection dir) const
{
    if (dir == getCurveDirection())
        return hasValidSpine() ? m_spine->getDomain() : QEL_Interval();
    return dir == getRotationDirection() ? m_angles.getDomain() : QEL_Interval();
}

bool QEL_TubularSurface::setDomain(QEL_ParamDirection dir, QEL_Interval const& domain)
{
    if (!isRange(domain))
        return false;
    // An existing spine is enough here; it need not be valid, unlike in trim.
    if (dir == getCurveDirection())
        return m_spine.IsValid() && m_spine->setDomain(domain);
    return dir == getRotationDirection() && m_angles.setDomain(domain);
}

double QEL_TubularSurface::getParameterSnapTolerance(QEL_ParamDirection dir) const
{
    if (dir == getCurveDirection())
        return m_spine.IsValid() ? m_spine->getParameterSnapTolerance() : 0.0;
    return dir == getRotationDirection() ? m_angles.getSnapTolerance() : QEL_UNSET;
}

void QEL_TubularSurface::setParameterSnapTolerance(QEL_ParamDirection dir, double tol)
{
    const bool both = dir == QEL_PARAM_BOTH;
    // A missing spine is skipped silently, and for both directions the angle tolerance is still
    // set.
    if ((both || dir == getCurveDirection()) && m_spine.IsValid())
        m_spine->setParameterSnapTolerance(tol);
    if (both || dir == getRotationDirection())
        m_angles.setSnapTolerance(tol);
}

bool QEL_TubularSurface::enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const
{
    if (!isValid())
        return false;
    if (dir == getCurveDirection())
        return m_spine->enableOutsideEvaluation(enable);
    if (dir != getRotationDirection() && dir != QEL_PARAM_BOTH)
        return false;
    // For both directions the tube's flag is set before the spine is asked, so it stays changed
    // even when the spine's answer is false.
    m_outside = enable;
    return dir == QEL_PARAM_BOTH ? m_spine->enableOutsideEvaluation(enable) : true;
}

bool QEL_TubularSurface::isOutsideEvaluable(QEL_ParamDirection dir) const
{
    if (!isValid())
        return false;
    if (dir == getCurveDirection())
        return m_spine->isOutsideEvaluable();
    if (dir == getRotationDirection())
        return m_outside;
    return dir == QEL_PARAM_BOTH && m_outside && m_spine->isOutsideEvaluable();
}

bool QEL_TubularSurface::revert(QEL_ParamDirection dir)
{
    // Reversing the spine turns T and hence T x N around but leaves N alone. The angle limits are
    // not adjusted, so limits [0, pi/2] afterwards cover the arc that was [-pi/2, 0]; a full turn
    // keeps its circles.
    if (dir == getCurveDirection())
        return hasValidSpine() && m_spine->revert();
    return dir == getRotationDirection() && m_angles.revert();
}

bool QEL_TubularSurface::smoothParameterization(QEL_ParamDirection dir, bool keepWeights,
                                                QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    if (dir == getCurveDirection())
        return m_spine->smoothParameterization(keepWeights, oldBreaks, newBreaks);
    if (dir != getRotationDirection())
        return false;
    // Radius and angle factor are constant, so the circles already run at constant speed.
    m_angles.getIdentityMapping(oldBreaks, newBreaks);
    return true;
}

bool QEL_TubularSurface::removeArtificialWeights() { return m_spine.IsValid() && m_spine->removeArtificialWeights(); }

bool QEL_TubularSurface::removeArtificialDiscontinuities(QEL_ParamDirection dir)
{
    if (dir == getRotationDirection())
        return true;
    return (dir == getCurveDirection() || dir == QEL_PARAM_BOTH) && m_spine.IsValid() &&
           m_spine->removeArtificialDiscontinuities();
}

bool QEL_TubularSurface::trim(QEL_ParamDirection dir, QEL_Interval const& range)
{
    if (!isRange(range))
        return false;
    // The range is checked before the shared spine is edited: with a spine domain of [0, 10], [2,
    // 5] goes on to the spine and [5, 12] is refused.
    if (dir == getCurveDirection())
        return hasValidSpine() && m_spine->getDomain().contains(range) && m_spine->trim(range);
    return dir == getRotationDirection() && m_angles.trim(range);
}

bool QEL_TubularSurface::extend(QEL_ParamDirection dir, QEL_Interval const& range)
{
    if (!isRange(range))
        return false;
    // A spine may keep part of a refused extension (a curve on a surface keeps the surface
    // extended in u when v is refused), so the extension is tried on a copy first.
    if (dir == getCurveDirection())
        return qel_detail::editsOnCopy(m_spine, [&](QEL_SurfaceCurve& probe) { return probe.extend(range); }) &&
               m_spine->extend(range);
    return dir == getRotationDirection() && m_angles.extend(range, false);
}

bool QEL_TubularSurface::shiftSeam(QEL_ParamDirection dir, double t, bool noInsertion, double relativeTolerance,
                                   double tolerance)
{
    // This also refuses a negative or NaN tolerance and a combined direction, so only the rotation
    // direction reaches the last line, where noInsertion and relativeTolerance play no part.
    if (!isValid() || !isClosed(dir, tolerance))
        return false;
    if (dir == getCurveDirection())
        return m_spine->shiftSeam(t, noInsertion, relativeTolerance, tolerance);
    return m_angles.shiftSeam(t);
}

QEL_KnotVector QEL_TubularSurface::getFitKnotVector(QEL_ParamDirection dir) const
{
    if (!isValid())
        return QEL_KnotVector();
    if (dir == getCurveDirection())
        return m_spine->getFitKnotVector();
    // The caller passes no tolerance, so a fixed small one decides whether the knots are cyclic.
    if (dir == getRotationDirection())
        return m_angles.getFitKnotVector(isClosed(dir, SMALL_LENGTH));
    return QEL_KnotVector();
}

bool QEL_TubularSurface::swapUV()
{
    if (!isValid())
        return false;
    // No geometry moves; evaluate3d and the two direction getters read the flag. A second call
    // restores the first state, while each call reverses the sense of the u and v partials' cross
    // product.
    m_swapped = !m_swapped;
    return true;
}

bool QEL_TubularSurface::isNurbsLike(QEL_ParamDirection dir) const
{
    return isValid() && dir == getCurveDirection() && m_spine->isNurbsLike();
}

bool QEL_TubularSurface::isNurbsConvertible(QEL_ParamDirection dir) const
{
    if (!isValid())
        return false;
    if (dir == getRotationDirection())
        return true;
    return (dir == getCurveDirection() || dir == QEL_PARAM_BOTH) && m_spine->isNurbsConvertible();
}

bool QEL_TubularSurface::createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const
{
    // t must lie in the domain even when outside evaluation is enabled. On every failure path the
    // caller's curve is left as it was.
    if (!isValid() || (dir != QEL_PARAM_U && dir != QEL_PARAM_V) || !getDomain(dir).contains(t))
        return false;
    if (dir == getRotationDirection()) {
        // The curve along the spine at a fixed angle is evaluated through the surface, so it gets
        // its own copy; later edits of this tube or its spine do not reach it.
        QEL_Surface3d_ptr copy;
        copy.Create(new (std::nothrow) QEL_TubularSurface(*this));
        if (copy.IsNull())
            return false;
        QEL_CurveOnSurface3d* iso = new (std::nothrow) QEL_CurveOnSurface3d(dir, t, copy);
        if (!iso)
            return false;
        curve.Create(iso);
        return true;
    }
    // Both axes of the circle have length |r| and would collapse with it.
    if (std::fabs(m_radius) <= SMALL_LENGTH)
        return false;
    // Normal and tangent are taken from the same side, so that at a kink of the spine they belong
    // to one frame.
    const QEL_3dVector normal = m_spine->getSurfacePointAt(t, 1, QEL_LIMIT_FROM_BELOW).getNormal();
    QEL_3dPoint p;
    QEL_3dVector tangent;
    // The negated comparison stops a zero tangent before the division below.
    if (!m_spine->evalDeriv1At(t, p, tangent, QEL_LIMIT_FROM_BELOW) || !qel_detail::isFinitePoint(normal, 3) ||
        !qel_detail::isFinitePoint(tangent, 3) || !(tangent.LengthSqr() > 0.0))
        return false;
    tangent /= tangent.Length();
    // The axes match angle 0 and angle pi/2 of evaluate3d, and the limits and domain are passed
    // on, so the circle has the tube's parameters. For T = (1, 0, 0), N = (0, 0, 1) and r = 2 they
    // are x = (0, 0, 2) and y = (0, -2, 0). A negative r turns both by half a turn.
    const QEL_3dVector x = m_radius * normal;
    const QEL_3dVector y = CrossProduct(tangent, x);
    QEL_Ellipse3d* circle = new (std::nothrow) QEL_Ellipse3d(p, x, y, m_angles.getLimits(), m_angles.getDomain());
    if (!circle)
        return false;
    curve.Create(circle);
    return true;
}

bool QEL_TubularSurface::createNurbsSurface(QEL_NurbsSurface3d_ptr&) const { return false; }
