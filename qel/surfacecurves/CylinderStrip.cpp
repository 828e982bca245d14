/*
 * Implements a strip whose geometry is a curve plus one constant cross vector. Queries go to the
 * curve once isValid has accepted both, and give a default answer otherwise. Edits have two parts
 * that must stay in step, the state of the strip base and the curve: editWithCurve runs them as a
 * pair and puts the base state back when either fails. Surface points are composed from the
 * curve's derivatives and the vector, and evalBaseSurfacePointAt can then turn them onto
 * orthogonal directions.
 */
#include "qel/surfacecurves/CylinderStrip.h"

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"

QEL_IMPLEMENT_CLASS(QEL_CylinderStrip)

namespace {
// A null curve gives a null copy, so invalid strips can be copied too.
QEL_Curve3d_ptr cloneOf(QEL_Curve3d_ptr const& curve)
{
    QEL_Curve3d_ptr copy;
    if (curve.IsValid()) {
        copy = QEL_Curve3d_ptr(curve->clone());
    }
    return copy;
}
} // namespace

QEL_CylinderStrip::QEL_CylinderStrip(QEL_Curve3d_ptr const& curve, QEL_3dVector const& vector)
    : QEL_Strip(4, 4), m_curve(curve), m_vector(vector)
{
}

QEL_CylinderStrip::QEL_CylinderStrip(const QEL_CylinderStrip& other)
    : QEL_Strip(other), m_curve(cloneOf(other.m_curve)), m_vector(other.m_vector),
      m_forceOrthogonalBase(other.m_forceOrthogonalBase)
{
}

QEL_CylinderStrip& QEL_CylinderStrip::operator=(const QEL_CylinderStrip& other)
{
    // Without this test a self-assignment would replace the curve by its clone and cut the link to
    // whoever shares it.
    if (this == &other)
        return *this;
    QEL_Strip::operator=(other);
    m_curve = cloneOf(other.m_curve);
    m_vector = other.m_vector;
    m_forceOrthogonalBase = other.m_forceOrthogonalBase;
    return *this;
}

QEL_CylinderStrip::~QEL_CylinderStrip() = default;

bool QEL_CylinderStrip::isValid() const
{
    // The last test compares the squared length, so the vector must be longer than about 1.5e-8: a
    // length of 1e-8 gives 1e-16 and fails, 2e-8 gives 4e-16 and passes.
    return QEL_Strip::isValid() && m_curve.IsValid() && m_curve->isValid() &&
           m_vector * m_vector > 2.220446049250313e-16;
}

QEL_Geometry_ptr QEL_CylinderStrip::clone() const
{
    QEL_Geometry_ptr p;
    p.Create(new QEL_CylinderStrip(*this));
    return p;
}

bool QEL_CylinderStrip::getBoundingBox(QEL_BoundingBox3d& box) const
{
    // The box covers the curve alone; the cross vector does not widen it.
    return isValid() && m_curve->getBoundingBox(box);
}

int QEL_CylinderStrip::getSeamContinuity(double tol) const
{
    return isValid() ? m_curve->getSeamContinuity(tol) : -1;
}

int QEL_CylinderStrip::getContinuityAt(double t) const
{
    // An invalid strip answers with a huge number, which passes a test for a minimum continuity,
    // so callers should check isValid first.
    return isValid() ? m_curve->getContinuityAt(t) : 2147483646;
}

QEL_Interval QEL_CylinderStrip::getDomain() const
{
    // A vector that is too short empties the domain even when the curve itself is fine.
    return isValid() ? m_curve->getDomain() : QEL_Interval();
}

QEL_KnotVector QEL_CylinderStrip::getFitKnotVector() const
{
    return isValid() ? m_curve->getFitKnotVector() : QEL_KnotVector();
}

QEL_NurbsCurve3d_ptr QEL_CylinderStrip::getNurbsCurve(bool copy) const
{
    return isValid() ? m_curve->getNurbsCurve(copy) : QEL_NurbsCurve3d_ptr();
}

bool QEL_CylinderStrip::createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const
{
    return isValid() && m_curve->createNurbsCurve(result);
}

QEL_3dPoint QEL_CylinderStrip::getPointAt(double t, QEL_LimitSide side) const
{
    return isValid() ? m_curve->getPointAt(t, side) : QEL_3dPoint();
}

bool QEL_CylinderStrip::evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const
{
    return isValid() && m_curve->evaluate3d(t, out, nDeriv, side);
}

bool QEL_CylinderStrip::enableOutsideEvaluation(bool enable) const
{
    // Const for the strip, yet the switch is set on the curve and so reaches everyone who shares
    // it.
    return isValid() && m_curve->enableOutsideEvaluation(enable);
}

bool QEL_CylinderStrip::isOutsideEvaluable() const
{
    return isValid() && m_curve->isOutsideEvaluable();
}

bool QEL_CylinderStrip::isNurbsLike() const
{
    return isValid() && m_curve->isNurbsLike();
}

bool QEL_CylinderStrip::isNurbsConvertible() const
{
    return isValid() && m_curve->isNurbsConvertible();
}

bool QEL_CylinderStrip::isSeamShiftable(double tol) const
{
    return isValid() && m_curve->isSeamShiftable(tol);
}

double QEL_CylinderStrip::getParameterSnapTolerance() const
{
    // The snap tolerance needs only a curve, so it can be read and set while the vector is still
    // invalid.
    return m_curve.IsValid() ? m_curve->getParameterSnapTolerance() : 0.0;
}

void QEL_CylinderStrip::setParameterSnapTolerance(double tol)
{
    if (m_curve.IsValid())
        m_curve->setParameterSnapTolerance(tol);
}

bool QEL_CylinderStrip::removeArtificialWeights()
{
    return m_curve.IsValid() && m_curve->removeArtificialWeights();
}

template <class CurveEdit>
bool QEL_CylinderStrip::editWithCurve(bool basePart, CurveEdit&& curveEdit, State const& before,
                                      QEL_Interval const* range)
{
    // The base part has already run when this is entered, since it is evaluated as an argument;
    // callers must therefore save the state in an earlier statement. The curve is edited only if
    // the base part succeeded, and restoreState takes back the strip's state, not the curve's.
    if (!basePart || !curveEdit()) {
        restoreState(before);
        return false;
    }
    if (range)
        followCurveDomain(*range);
    return true;
}

bool QEL_CylinderStrip::trim(QEL_Interval const& range)
{
    const State before = saveState();
    // The base part runs while getDomain still gives the curve's old domain, because the curve is
    // cut afterwards.
    return editWithCurve(QEL_Strip::trim(range), [&] { return m_curve->trim(range); }, before, &range);
}

bool QEL_CylinderStrip::extend(QEL_Interval const& range)
{
    const State before = saveState();
    return editWithCurve(QEL_Strip::extend(range), [&] { return m_curve->extend(range); }, before, &range);
}

bool QEL_CylinderStrip::setDomain(QEL_Interval const& domain)
{
    if (!isValid())
        return false;
    const State before = saveState();
    return editWithCurve(QEL_Strip::setDomain(domain), [&] { return m_curve->setDomain(domain); }, before);
}

bool QEL_CylinderStrip::revert()
{
    if (!isValid())
        return false;
    const State before = saveState();
    return editWithCurve(QEL_Strip::revert(), [&] { return m_curve->revert(); }, before);
}

bool QEL_CylinderStrip::removeArtificialDiscontinuities()
{
    const State before = saveState();
    return editWithCurve(QEL_Strip::removeArtificialDiscontinuities(),
                         [&] { return m_curve->removeArtificialDiscontinuities(); }, before);
}

bool QEL_CylinderStrip::transform(QEL_Transformation3d const& trafo)
{
    // Comes before the validity test, so isValid judges the new vector: a transformation that
    // shrinks it to nothing returns false before the curve is touched.
    trafo.applyTrafo(m_vector);
    if (!isValid())
        return false;
    const State before = saveState();
    return editWithCurve(QEL_Strip::transform(trafo), [&] { return m_curve->transform(trafo); }, before);
}

bool QEL_CylinderStrip::shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance)
{
    if (!isValid())
        return false;
    // Here the curve goes first, so shiftSeamPost works on a curve whose seam has already moved,
    // and a refusal by the curve leaves the base as it was.
    if (!m_curve->shiftSeam(t, noInsertion, relativeTolerance, tolerance))
        return false;
    return shiftSeamPost(t, noInsertion, relativeTolerance);
}

bool QEL_CylinderStrip::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                               QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    QEL_ListOfDouble localOld, localNew;
    // The break lists are needed below even if the caller does not ask for them, so local lists
    // stand in for null pointers.
    QEL_ListOfDouble& o = oldBreaks ? *oldBreaks : localOld;
    QEL_ListOfDouble& n = newBreaks ? *newBreaks : localNew;
    const bool ok = m_curve->smoothParameterization(keepWeights, &o, &n);
    // A refused smoothing keeps the cross function as it was built.
    if (ok) {
        // The old cross function is dropped first, then the parameters of the cross directions are
        // carried from the old breaks to the new ones.
        resetCrossFunction();
        changeCrossDirectionParameters(o, n);
    }
    return ok;
}

bool QEL_CylinderStrip::reduceSeamContinuity(int continuity)
{
    if (!isValid())
        return false;
    if (m_curve->IsAKindOf("QEL_NurbsCurve3d"))
        return static_cast<QEL_NurbsCurve3d*>(m_curve.DataPtr())->reduceSeamContinuity(continuity);
    return QEL_Strip::reduceSeamContinuity(continuity);
}

bool QEL_CylinderStrip::evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                           QEL_LimitSide side) const
{
    if (!isValid()) {
        point.reset();
        return false;
    }
    if (depth > 4)
        depth = 4;
    QEL_Curve3dPoint c;
    // A curve that delivers fewer derivatives than asked counts as a failure, so a true result
    // means the point is complete to the (capped) depth.
    if (!m_curve->evalCurvePointAt(t, c, depth, side) || c.getDerivativeDepth() < static_cast<int>(depth)) {
        point.reset();
        return false;
    }
    point = QEL_Surface3dPoint(depth);
    point.Position() = c.Position();
    if (depth >= 1) {
        for (std::size_t k = 1; k <= depth; ++k)
            point.Derivative(0, k) = c.Derivative(k);
        point.Derivative(1, 0) = m_vector;
    }
    // In S = C(v) + u V each derivative of order two or more that involves u vanishes. For depth 2
    // this sets (1, 1) and (2, 0) to zero, while (0, 2) keeps the curve's second derivative.
    for (std::size_t k = 2; k <= depth; ++k)
        for (std::size_t i = 1; i <= k; ++i)
            point.Derivative(i, k - i) = QEL_3dVector::Zero;
    return true;
}

bool QEL_CylinderStrip::evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                               QEL_LimitSide side) const
{
    if (!isValid()) {
        point.reset();
        return false;
    }
    if (!evalSurfacePointAt(t, point, depth, side))
        return false;
    if (depth >= 1 && m_forceOrthogonalBase) {
        QEL_3dVector T = point.Derivative(0, 1);
        // T x normal lies in the tangent plane at right angles to the curve. With T = (2, 0, 0), V
        // = (1, 1, 0) and the normal (0, 0, -1) it is (0, 2, 0), the part of V that does not run
        // along the curve.
        QEL_3dVector D = CrossProduct(T, point.getNormal());
        // If either direction has no length, the point stays as evaluated and the call still
        // succeeds.
        if (T.Length() > 0.0 && D.Length() > 0.0) {
            T.normalize();
            D.normalize();
            point.applyTrafo(point.getImage(D), point.getImage(T));
        }
    }
    return true;
}
