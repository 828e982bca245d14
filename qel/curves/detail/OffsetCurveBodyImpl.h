/*
 * Evaluates a curve that runs beside a base curve by adding an offset vector to the base curve's
 * point and derivatives. Point evaluation passes through evaluateCore, which asks the derived
 * class, reached by a static cast, for validity and normals. Most other queries and edits go
 * straight to the base curve. Since setCurve shares that curve while copying clones it, an edit
 * reaches the other holders of the pointer but not copies of this object.
 */
#pragma once

#include <cmath>

#include "qel/curves/detail/OffsetCurveBody.h"
#include "qel/curves/detail/OffsetCurveCore.h"
#include "qel/nurbs/KnotVector.h"

namespace qel_detail {

// Starts with no curve and offset 0 and leaves the work to the assignment, so the cloning is
// written in one place.
template <class T>
OffsetCurveBody<T>::OffsetCurveBody(OffsetCurveBody const& other) : Interface()
{
    *this = other;
}

template <class T>
OffsetCurveBody<T>& OffsetCurveBody<T>::operator=(OffsetCurveBody const& other)
{
    if (this == &other)
        return *this;
    Interface::operator=(other);
    // The clone keeps the two objects independent: setDomain, trim and revert edit the base curve
    // in place and would otherwise change the source as well.
    m_curve = other.m_curve.IsNull() ? CurvePtr() : CurvePtr(other.m_curve->clone());
    m_offset = other.m_offset;
    return *this;
}

template <class T>
void OffsetCurveBody<T>::setCurve(CurvePtr const& curve)
{
    // The dot call asks the pointer whether it holds a curve, the arrow call asks the curve
    // itself. After a refusal the previous curve stays in use.
    if (curve.IsValid() && curve->isValid())
        m_curve = curve;
}

template <class T>
bool OffsetCurveBody<T>::hasValidParts() const
{
    return m_curve.IsValid() && m_curve->isValid() && isOffsetDistance(m_offset);
}

template <class T>
bool OffsetCurveBody<T>::evaluateCore(double t, double* out, Point* basePoint, std::size_t depth,
                                      QEL_LimitSide side) const
{
    if (!out || !self().isValid())
        return false;
    OffsetScratch scratch;
    // The normal is built from the first derivative, so its derivatives up to depth need one more
    // order of the base curve: depth 0 takes point and tangent, depth 2 the third derivative.
    if (!scratch.reserve(D, depth) || !T::evaluate(*m_curve, t, scratch.base, depth + 1, side))
        return false;
    // Written before the normals are examined, so the base point can be set even though the call
    // then returns false.
    if (basePoint)
        for (std::size_t j = 0; j < D; ++j)
            (*basePoint)[j] = scratch.base[j];
    // Skipping D entries passes over the position, so the normals are built from the first
    // derivative onwards.
    self().normals(scratch.base + D, scratch.normals, depth);
    double lengthSqr = 0.0;
    for (std::size_t j = 0; j < D; ++j)
        lengthSqr += scratch.normals[j] * scratch.normals[j];
    // The first D entries hold the normal itself. The negated comparison also sends a NaN length
    // to singularNormals, which receives the normals array to work on; its refusal means there is
    // no offset direction at t.
    if (!(std::sqrt(lengthSqr) >= OFFSET_NORMAL_TOLERANCE) &&
        !self().singularNormals(t, scratch.base, scratch.normals, depth, side))
        return false;
    return offsetDerivatives(D, depth, m_offset, scratch.base, scratch.normals, scratch.lengths, out);
}

template <class T>
bool OffsetCurveBody<T>::evalPointPairAt(double t, Point& basePoint, Point& offsetPoint, QEL_LimitSide side) const
{
    // With depth 0 only the position is written, so D numbers are enough.
    double out[D];
    if (!evaluateCore(t, out, &basePoint, 0, side))
        return false;
    for (std::size_t j = 0; j < D; ++j)
        offsetPoint[j] = out[j];
    return true;
}

template <class T>
bool OffsetCurveBody<T>::isEqual(Interface const& other, double tol) const
{
    if (&other == this)
        return true;
    if (!self().isValid() || !other.isValid())
        return false;
    // The kind test makes the cast valid, and the cast selects the typed comparison of Self; an
    // argument of type Interface could lead back into this method.
    if (other.IsAKindOf(Self::ClassName()))
        return self().isEqual(static_cast<Self const&>(other), tol);
    return std::fabs(m_offset) <= tol && m_curve->isEqual(other, tol);
}

template <class T>
int OffsetCurveBody<T>::getSeamContinuity(double tol) const
{
    return self().isValid() ? m_curve->getSeamContinuity(tol) : -1;
}

template <class T>
int OffsetCurveBody<T>::getContinuityAt(double t) const
{
    return self().isValid() ? m_curve->getContinuityAt(t) : QEL_KnotVector::INVALID_CONTINUITY;
}

template <class T>
bool OffsetCurveBody<T>::getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                                 bool geometric) const
{
    if (m_curve.IsNull())
        return false;
    // The offset point depends on the tangent direction, so a kink in the base curve tears the
    // offset curve apart. With offset 2 a request for order 0 becomes 1 and a request for order 2
    // stays; with offset 0 the request passes unchanged.
    const int asked = m_offset == 0.0 || continuity > 0 ? continuity : 1;
    return m_curve->getInnerDiscontinuities(parameters, asked, candidatesOnly, geometric);
}

template <class T>
QEL_Interval OffsetCurveBody<T>::getDomain() const
{
    return m_curve.IsNull() ? QEL_Interval() : m_curve->getDomain();
}

template <class T>
bool OffsetCurveBody<T>::setDomain(QEL_Interval const& domain)
{
    return m_curve.IsValid() && m_curve->setDomain(domain);
}

template <class T>
double OffsetCurveBody<T>::getParameterSnapTolerance() const
{
    return m_curve.IsNull() ? 0.0 : m_curve->getParameterSnapTolerance();
}

template <class T>
void OffsetCurveBody<T>::setParameterSnapTolerance(double tol)
{
    if (m_curve.IsValid())
        m_curve->setParameterSnapTolerance(tol);
}

template <class T>
bool OffsetCurveBody<T>::isNurbsLike() const
{
    // The comparison is exact because the offset of a NURBS curve is in general not a NURBS curve,
    // however small the distance. The -0.0 that revert makes of a zero offset still compares
    // equal.
    return m_curve.IsValid() && m_offset == 0.0 && m_curve->isNurbsLike();
}

template <class T>
bool OffsetCurveBody<T>::createNurbsCurve(NurbsPtr& result) const
{
    return m_curve.IsValid() && m_offset == 0.0 && m_curve->createNurbsCurve(result);
}

template <class T>
bool OffsetCurveBody<T>::getBoundingBox(Box& box) const
{
    box.reset();
    const bool found = self().isValid() && m_curve->getBoundingBox(box);
    if (!found) {
        // The base curve may have written to the box before it failed, so it is cleared again.
        box.reset();
        return false;
    }
    // An empty box has no corners to move; it is returned as it is, with true.
    if (!box.isEmpty()) {
        Point low = box.getMinCorner(), high = box.getMaxCorner();
        // No coordinate moves by more than the offset distance, on whichever side the curve runs,
        // so the grown box contains the curve but need not be tight. Offset -0.5 turns [0, 4] x
        // [0, 1] into [-0.5, 4.5] x [-0.5, 1.5].
        const double grow = std::fabs(m_offset);
        for (std::size_t j = 0; j < D; ++j) {
            low[j] -= grow;
            high[j] += grow;
        }
        box.setMinCorner(low);
        box.setMaxCorner(high);
    }
    return true;
}

template <class T>
bool OffsetCurveBody<T>::revert()
{
    // The base curve goes first, so a refusal leaves the offset alone. Reversal turns the tangent
    // round and the normal with it; the changed sign keeps the curve on the same side.
    if (m_curve.IsNull() || !m_curve->revert())
        return false;
    m_offset = -m_offset;
    return true;
}

template <class T>
bool OffsetCurveBody<T>::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                                QEL_ListOfDouble* newBreaks)
{
    return m_curve.IsValid() && m_curve->smoothParameterization(keepWeights, oldBreaks, newBreaks);
}

template <class T>
bool OffsetCurveBody<T>::removeArtificialWeights()
{
    return m_curve.IsValid() && m_curve->removeArtificialWeights();
}

template <class T>
bool OffsetCurveBody<T>::removeArtificialDiscontinuities()
{
    return m_curve.IsValid() && m_curve->removeArtificialDiscontinuities();
}

// Both curves share one parameter, so cutting the base curve to the range cuts this one at the
// same places and the offset needs no change.
template <class T>
bool OffsetCurveBody<T>::trim(QEL_Interval const& range)
{
    return m_curve.IsValid() && m_curve->trim(range);
}

template <class T>
bool OffsetCurveBody<T>::extend(QEL_Interval const& range)
{
    return m_curve.IsValid() && m_curve->extend(range);
}

template <class T>
QEL_KnotVector OffsetCurveBody<T>::getFitKnotVector() const
{
    return self().isValid() ? m_curve->getFitKnotVector() : QEL_KnotVector();
}

template <class T>
bool OffsetCurveBody<T>::tangentsMeet(double angle) const
{
    // The base curve is used without a test, so callers must make sure that there is one.
    const QEL_Interval domain = m_curve->getDomain();
    const auto end = m_curve->getTangentAt(domain.getMax(), QEL_LIMIT_FROM_BELOW);
    const auto start = m_curve->getTangentAt(domain.getMin(), QEL_LIMIT_FROM_BELOW);
    // The comparison is strict, so an angle equal to the limit or NaN does not count as meeting.
    return end.Angle(start) < angle;
}

template <class T>
template <class Nurbs>
bool OffsetCurveBody<T>::polygonMeets(Nurbs const& nurbs, double angle)
{
    const std::size_t n = nurbs.getControlPointCount();
    // Also keeps the unsigned n - 2 below from wrapping round.
    if (n < 2)
        return false;
    Point first, second, beforeLast;
    if (!nurbs.getControlPoint(0, first) || !nurbs.getControlPoint(1, second) ||
        !nurbs.getControlPoint(n - 2, beforeLast))
        return false;
    // The first control point stands in for the last one, so the polygon is taken to be closed.
    // For the square (0, 0), (1, 0), (1, 1), (0, 1), (0, 0) the legs at the seam are (0, -1) and
    // (1, 0), which turn by pi/2 and meet only under a larger limit.
    return (first - beforeLast).Angle(second - first) < angle;
}

} // namespace qel_detail
