/*
 * Changes a surface-curve strip so that the data of its base, such as the cross directions and the
 * cross function, stays in step with the curve. Most edits hand a lambda to allOrNothing, and many
 * of those lambdas use withCurve to combine the base's half with the curve's half. append changes
 * two strips at once, so it runs a trial of its own on copies of both before it touches either.
 */
#include "qel/surfacecurves/SurfaceCurveStrip.h"

#include "qel/math/Transformation3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"

// The edits of a surface-curve strip: the strip's own part first, then the curve's, each tried
// on a deep copy before it touches the strip and the objects it shares.

template <class Edit>
bool QEL_SurfaceCurveStrip::allOrNothing(Edit const& edit)
{
    if (!isValid())
        return false;
    // On success edit runs twice, first on trial and then on this strip, so it must work through
    // the strip it is given and not through this.
    QEL_SurfaceCurveStrip trial(*this);
    if (!edit(trial))
        return false;
    const State before = saveState();
    if (edit(*this))
        return true;
    restoreState(before);
    return false;
}

template <class CurveEdit>
bool QEL_SurfaceCurveStrip::withCurve(bool basePart, CurveEdit const& curveEdit, QEL_Interval const* range)
{
    // basePart is an argument, so the base edit has already run when this body starts, while the
    // curve edit still waits as a callable. The base therefore works against the unchanged curve,
    // and a refusal by the base leaves the curve untouched.
    if (!basePart || !curveEdit())
        return false;
    if (range)
        followCurveDomain(*range);
    return true;
}

bool QEL_SurfaceCurveStrip::trim(QEL_Interval const& range)
{
    return allOrNothing([&range](QEL_SurfaceCurveStrip& s) {
        // The qualified QEL_Strip::trim matters: a plain s.trim would dispatch to this override
        // again and recurse without end. Passing &range makes withCurve call followCurveDomain
        // once the curve is cut.
        return s.withCurve(s.QEL_Strip::trim(range), [&] { return s.m_curve->trim(range); }, &range);
    });
}

bool QEL_SurfaceCurveStrip::extend(QEL_Interval const& range)
{
    return allOrNothing([&range](QEL_SurfaceCurveStrip& s) {
        return s.withCurve(s.QEL_Strip::extend(range), [&] { return s.m_curve->extend(range); }, &range);
    });
}

bool QEL_SurfaceCurveStrip::setDomain(QEL_Interval const& domain)
{
    return allOrNothing([&domain](QEL_SurfaceCurveStrip& s) {
        return s.withCurve(s.QEL_Strip::setDomain(domain), [&] { return s.m_curve->setDomain(domain); });
    });
}

bool QEL_SurfaceCurveStrip::revert()
{
    return allOrNothing([](QEL_SurfaceCurveStrip& s) {
        return s.withCurve(s.QEL_Strip::revert(), [&] { return s.m_curve->revert(); });
    });
}

bool QEL_SurfaceCurveStrip::transform(QEL_Transformation3d const& trafo)
{
    return allOrNothing([&trafo](QEL_SurfaceCurveStrip& s) {
        return s.withCurve(s.QEL_Strip::transform(trafo), [&] { return s.m_curve->transform(trafo); });
    });
}

bool QEL_SurfaceCurveStrip::removeArtificialDiscontinuities()
{
    return allOrNothing([](QEL_SurfaceCurveStrip& s) {
        return s.withCurve(s.QEL_Strip::removeArtificialDiscontinuities(),
                           [&] { return s.m_curve->removeArtificialDiscontinuities(); });
    });
}

bool QEL_SurfaceCurveStrip::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                                   QEL_ListOfDouble* newBreaks)
{
    // The breaks are needed below even if the caller does not ask for them, so local lists stand
    // in for null pointers.
    QEL_ListOfDouble localOld, localNew;
    QEL_ListOfDouble& o = oldBreaks ? *oldBreaks : localOld;
    QEL_ListOfDouble& n = newBreaks ? *newBreaks : localNew;
    return allOrNothing([&](QEL_SurfaceCurveStrip& s) {
        // The curve goes first here, unlike in withCurve, since the breaks by which the cross
        // directions move come out of its reparameterization.
        if (!s.m_curve->smoothParameterization(keepWeights, &o, &n))
            return false;
        s.resetCrossFunction();
        s.changeCrossDirectionParameters(o, n);
        return true;
    });
}

bool QEL_SurfaceCurveStrip::shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance)
{
    // The curve's shift rolls the domain by a period; the directions roll with their parameters
    // (those before the new start move to the end) and keep ascending.
    return allOrNothing([&](QEL_SurfaceCurveStrip& s) {
        // The && keeps the strip's own roll from running when the curve refuses the shift.
        return s.m_curve->shiftSeam(t, noInsertion, relativeTolerance, tolerance) &&
               s.shiftSeamPost(t, noInsertion, relativeTolerance);
    });
}

bool QEL_SurfaceCurveStrip::reduceSeamContinuity(int continuity)
{
    if (!isValid())
        return false;
    // m_curve is a base class pointer, so its kind is tested before the static_cast. Through ||
    // the base class is asked when the curve's own reduction returns false.
    if (m_curve->IsAKindOf(QEL_CurveOnSurface3d::ClassName()))
        return static_cast<QEL_CurveOnSurface3d*>(m_curve.DataPtr())->reduceSeamContinuity(continuity) ||
               QEL_Strip::reduceSeamContinuity(continuity);
    if (m_curve->IsAKindOf(QEL_CurveOverSurface3d::ClassName()))
        return static_cast<QEL_CurveOverSurface3d*>(m_curve.DataPtr())->reduceSeamContinuity(continuity) ||
               QEL_Strip::reduceSeamContinuity(continuity);
    return false;
}

void QEL_SurfaceCurveStrip::convertToNurbs()
{
    if (!isValid() || !m_curve->IsAKindOf(QEL_CurveOnSurface3d::ClassName()))
        return;
    static_cast<QEL_CurveOnSurface3d*>(m_curve.DataPtr())->convertToNurbs();
    // A converted parallel runs with the arc's rational parameter: the germ along it changed.
    resetCrossFunction();
}

bool QEL_SurfaceCurveStrip::joinCurve(QEL_SurfaceCurve_ptr const& other, bool atStart, double tol)
{
    if (m_curve->IsAKindOf(QEL_CurveOnSurface3d::ClassName()) && other->IsAKindOf(QEL_CurveOnSurface3d::ClassName()))
        return static_cast<QEL_CurveOnSurface3d*>(m_curve.DataPtr())
            ->append(QEL_CurveOnSurface3d_ptr(other), atStart, tol);
    if (m_curve->IsAKindOf(QEL_CurveOverSurface3d::ClassName()) &&
        other->IsAKindOf(QEL_CurveOverSurface3d::ClassName()))
        return static_cast<QEL_CurveOverSurface3d*>(m_curve.DataPtr())
            ->append(QEL_CurveOverSurface3d_ptr(other), atStart, tol);
    return false;
}

bool QEL_SurfaceCurveStrip::append(QEL_SurfaceCurveStrip_ptr const& other, bool atStart, double tol)
{
    // A strip joined to itself, or to one sharing its curve, would re-domain what it joins.
    if (!isValid() || other.IsNull() || !other->isValid() || other.DataPtr() == this ||
        other->m_curve.DataPtr() == m_curve.DataPtr())
        return false;
    const QEL_Interval old = getDomain();

    // The join and other's new domain are tried on copies first.
    QEL_SurfaceCurveStrip trial(*this);
    QEL_SurfaceCurveStrip otherTrial(*other);
    if (!trial.joinCurve(other->m_curve, atStart, tol))
        return false;
    const QEL_Interval joined = trial.getDomain();
    if (!joined.isIncreasing())
        return false;
    // The old ends were saved before the join so that the new piece can be told apart. A domain
    // [0, 2] that grows to [0, 5] at the end gives the stretch [2, 5]; one that grows to [-3, 2]
    // at the start gives [-3, 0].
    const QEL_Interval stretch = atStart ? QEL_Interval(joined.getMin(), old.getMin())
                                       : QEL_Interval(old.getMax(), joined.getMax());
    if (!stretch.isIncreasing() || !otherTrial.setDomain(stretch))
        return false;

    if (!joinCurve(other->m_curve, atStart, tol))
        return false;
    m_forceOrthogonalBase = m_forceOrthogonalBase || other->m_forceOrthogonalBase;
    resetCrossFunction();
    // The joined strip takes the smaller depth of the two: 4 joined with 2 gives 2, and 2 joined
    // with 4 stays at 2.
    if (other->getMaxCrossDerivativeDepth() < getMaxCrossDerivativeDepth())
        setMaxCrossDerivativeDepth(other->getMaxCrossDerivativeDepth());
    // The curves are already joined at this point, so a failure still returns true, without
    // other's directions. Otherwise other is re-domained before its directions are taken over,
    // because their parameters have to lie in the joined domain.
    if (!other->setDomain(stretch))
        return true;
    if (atStart)
        prependCrossDirections(*other);
    else
        appendCrossDirections(*other);
    return true;
}
