/*
 * Implements a curve whose point at t is the carrier taken at g(t), holding three pointers and
 * handing the main algorithms to the static functions of CurveOnCurveParts<T>. Changes of
 * parameter act on g and pass h along where it has to follow, while transform touches the carrier
 * alone and extend may touch all three. Evaluation enters through the concrete class, which calls
 * evaluateComposed. Cloning needs Self to offer a constructor taking the source and a deep flag.
 */
#pragma once

#include <new>

#include "qel/curves/detail/CurveOnCurveBody.h"
#include "qel/curves/detail/CurveOnCurveParts.h"
#include "qel/foundation/detail/CloneOf.h"

namespace qel_detail {

// g and h are cloned even for a shallow copy because setDomain, revert and the like change them in
// place; sharing them would let one curve reparameterise the other.
template <class T>
CurveOnCurveBody<T>::CurveOnCurveBody(CurveOnCurveBody const& other, bool deep)
    : Interface(other), m_parameterCurve(cloneOf(other.m_parameterCurve)),
      m_inverseParameterCurve(cloneOf(other.m_inverseParameterCurve)),
      m_curve(deep ? cloneOf(other.m_curve) : other.m_curve)
{
}

template <class T>
CurveOnCurveBody<T>& CurveOnCurveBody<T>::operator=(CurveOnCurveBody const& other)
{
    // Self-assignment would otherwise replace the carrier by a clone and so detach this curve from
    // others sharing it.
    if (this == &other)
        return *this;
    Interface::operator=(other);
    m_parameterCurve = cloneOf(other.m_parameterCurve);
    m_inverseParameterCurve = cloneOf(other.m_inverseParameterCurve);
    m_curve = cloneOf(other.m_curve);
    return *this;
}

template <class T>
bool CurveOnCurveBody<T>::isValid() const
{
    return CurveOnCurveParts<T>::isValid(m_parameterCurve, m_curve);
}

template <class T>
QEL_Geometry_ptr CurveOnCurveBody<T>::clone() const
{
    QEL_Geometry_ptr copy;
    // The cast requires that this object really is a Self, so the template may only be
    // instantiated as a base of that class. When memory for the object is lacking, nothrow new
    // passes null to Create.
    copy.Create(new (std::nothrow) Self(static_cast<Self const&>(*this), true));
    return copy;
}

template <class T>
QEL_Geometry_ptr CurveOnCurveBody<T>::cloneSmart() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new (std::nothrow) Self(static_cast<Self const&>(*this), false));
    return copy;
}

template <class T>
bool CurveOnCurveBody<T>::getBoundingBox(Box& box) const
{
    return CurveOnCurveParts<T>::boundingBox(m_parameterCurve, m_curve, box);
}

template <class T>
bool CurveOnCurveBody<T>::transform(Trafo const& trafo)
{
    // Moving the carrier moves the points; g and h map between parameters only and need no change.
    // A missing g therefore does not prevent the transformation.
    return m_curve.IsValid() && m_curve->transform(trafo);
}

template <class T>
int CurveOnCurveBody<T>::getContinuityAt(double t) const
{
    return CurveOnCurveParts<T>::continuityAt(m_parameterCurve, m_curve, t);
}

template <class T>
bool CurveOnCurveBody<T>::isLinear(double distTol, double angleTol) const
{
    return isValid() && m_curve->isLinear(distTol, angleTol);
}

template <class T>
bool CurveOnCurveBody<T>::getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                                 bool geometric) const
{
    // With g(t) = 10 - 2t, carrier breaks at 4 and 8 map back to 3 and 1, and the list is then
    // reversed to 1, 3.
    return CurveOnCurveParts<T>::innerDiscontinuities(m_parameterCurve, m_inverseParameterCurve, m_curve, parameters, continuity,
                                       candidatesOnly, geometric);
}

template <class T>
QEL_Interval CurveOnCurveBody<T>::getDomain() const
{
    return m_parameterCurve.IsNull() ? QEL_Interval() : m_parameterCurve->getDomain();
}

template <class T>
bool CurveOnCurveBody<T>::setDomain(QEL_Interval const& domain)
{
    // The validity test must come first, since the helper dereferences g without a null check;
    // revert and smoothParameterization rely on the same order.
    return isValid() && CurveOnCurveParts<T>::setDomain(m_parameterCurve, m_inverseParameterCurve, domain);
}

template <class T>
double CurveOnCurveBody<T>::getParameterSnapTolerance() const
{
    return m_parameterCurve.IsNull() ? 0.0 : m_parameterCurve->getParameterSnapTolerance();
}

template <class T>
void CurveOnCurveBody<T>::setParameterSnapTolerance(double tol)
{
    if (m_parameterCurve.IsValid())
        m_parameterCurve->setParameterSnapTolerance(tol);
}

template <class T>
bool CurveOnCurveBody<T>::evaluateComposed(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const
{
    // For example, g' = 2 and g'' = 3 give the second derivative 3 C' + 4 C''.
    return CurveOnCurveParts<T>::evaluate(m_parameterCurve, m_curve, t, out, nDeriv, side);
}

template <class T>
bool CurveOnCurveBody<T>::isNurbsLike() const
{
    // A linear g merely shifts and scales the carrier's knots, whereas a curved g would not keep
    // the NURBS parameterisation.
    return isValid() && m_parameterCurve->isLine() && m_curve->isNurbsLike();
}

template <class T>
bool CurveOnCurveBody<T>::isNurbsConvertible() const
{
    return isValid() && m_curve->isNurbsConvertible();
}

template <class T>
bool CurveOnCurveBody<T>::createNurbsCurve(NurbsPtr& result) const
{
    // Parameters agree with this curve only for a linear g: with g(t) = t * t on [0, 2], t = 1
    // gives C(1) here but C(2) on the NURBS curve.
    return CurveOnCurveParts<T>::createNurbsCurve(m_parameterCurve, m_curve, result);
}

template <class T>
bool CurveOnCurveBody<T>::revert()
{
    return isValid() && CurveOnCurveParts<T>::revert(m_parameterCurve, m_inverseParameterCurve);
}

template <class T>
bool CurveOnCurveBody<T>::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                                QEL_ListOfDouble* newBreaks)
{
    return isValid() &&
           CurveOnCurveParts<T>::smoothParameterization(m_parameterCurve, m_inverseParameterCurve, keepWeights, oldBreaks, newBreaks);
}

template <class T>
bool CurveOnCurveBody<T>::removeArtificialWeights()
{
    return m_parameterCurve.IsValid() && m_parameterCurve->removeArtificialWeights();
}

template <class T>
bool CurveOnCurveBody<T>::removeArtificialDiscontinuities()
{
    return m_parameterCurve.IsValid() && m_parameterCurve->removeArtificialDiscontinuities();
}

template <class T>
bool CurveOnCurveBody<T>::trim(QEL_Interval const& range)
{
    return CurveOnCurveParts<T>::trim(m_parameterCurve, range);
}

template <class T>
bool CurveOnCurveBody<T>::extend(QEL_Interval const& range)
{
    // The carrier is extended in place, so other curves sharing it see the wider domain too.
    return CurveOnCurveParts<T>::extend(m_parameterCurve, m_inverseParameterCurve, m_curve, range);
}

template <class T>
QEL_KnotVector CurveOnCurveBody<T>::getFitKnotVector() const
{
    return CurveOnCurveParts<T>::fitKnotVector(m_parameterCurve, m_inverseParameterCurve, m_curve);
}

} // namespace qel_detail
