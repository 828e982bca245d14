#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve1dPoint.h"
#include "qel/geometry/Geometry1d.h"
#include "qel/math/Interval.h"

class QEL_KnotVector;
class QEL_NurbsCurve1d_ptr;

/// A parameterised scalar function f(t): parameter functions of curves on curves, laws along
/// curves, scalar NURBS curves. A kind supplies the core evaluator evaluate1d, its domain and
/// snap tolerance and the editing operations left pure; every value, derivative and record
/// query derives from evaluate1d, and the queries built on other queries go through the virtual
/// members, so overriding one is seen by the rest.
///
/// Evaluation layout: nDeriv + 1 doubles, f(t) then the derivatives f^(k)(t). Failed queries
/// give the unset value (a reset record for record queries).
class QEL_Curve1d : public QEL_Geometry1d {
    QEL_DECLARE_CLASS(QEL_Curve1d, QEL_Geometry1d)

    QEL_Curve1d() = default;
    ~QEL_Curve1d() override;

    // The declaration order continues the virtual table of QEL_Geometry1d: keep it.

    /// Identity of the two objects; the tolerance plays no part.
    virtual bool isEqual(QEL_Curve1d const& other, double tol) const;
    /// The values at both ends (both from below) differ by at most tol. False when either end
    /// cannot be evaluated.
    virtual bool isClosed(double tol) const;
    /// Whether shiftSeam can move the seam of the closed function; default false.
    virtual bool isSeamShiftable(double tol) const;
    /// The order of continuity with which the function joins itself at its seam; default 0 when
    /// closed within tol, else -1.
    virtual int getSeamContinuity(double tol) const;
    /// The order of continuity of the function at parameter t.
    virtual int getContinuityAt(double t) const = 0;
    /// The parameters inside the domain, increasing, where the function is not continuous up to
    /// the given order (candidate knots only / geometric continuity on the flags). Default: none,
    /// and whether the curve is valid.
    virtual bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                         bool geometric) const;
    /// The nearest inner discontinuity strictly before (after) t, else the domain's first (second)
    /// stored bound; the unset value when the discontinuities cannot be listed.
    ///@{
    virtual double getPrevDiscontinuity(double t, int continuity, bool candidatesOnly, bool geometric) const;
    virtual double getNextDiscontinuity(double t, int continuity, bool candidatesOnly, bool geometric) const;
    ///@}
    /// Whether the function is linear in t; default false.
    virtual bool isLine() const;
    /// The parameter domain: its getMin and getMax are the start and the end of the function.
    virtual QEL_Interval getDomain() const = 0;
    /// Gives the function the new parameter interval (how is the kind's); whether it did.
    virtual bool setDomain(QEL_Interval const& domain) = 0;
    /// Maps the parameter piecewise linearly from oldParameters onto newParameters, keeping the
    /// values; whether it did. Default false, nothing changed.
    virtual bool reparameterize(QEL_ListOfDouble const& oldParameters, QEL_ListOfDouble const& newParameters);
    /// Changes the values piece by piece: on each parameter piece [a[j], a[j + 1]] the value range
    /// [b[j], b[j + 1]] is mapped affinely onto [c[j], c[j + 1]]; whether it did (false for fewer
    /// than two parameters in a).
    virtual bool rescale(QEL_ListOfDouble const& a, QEL_ListOfDouble const& b, QEL_ListOfDouble const& c) = 0;
    /// Within this distance in parameter a parameter counts as equal to a domain bound or knot.
    ///@{
    virtual double getParameterSnapTolerance() const = 0;
    virtual void setParameterSnapTolerance(double tol) = 0;
    ///@}

    /// Value, first derivative and second derivative at t, the limit from the given side at a
    /// discontinuity; false when the curve cannot be evaluated there, the outputs then unset.
    ///@{
    virtual bool evalPointAt(double t, double& value, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual bool evalDeriv1At(double t, double& value, double& d1, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual bool evalDeriv2At(double t, double& value, double& d1, double& d2,
                              QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    ///@}
    /// The value and depth derivatives at t into record; false, the record reset, when the
    /// function cannot be evaluated there. Any depth is evaluated; the record keeps at most four
    /// derivatives. At a domain end the record keeps the side inside the domain, whichever side
    /// is passed.
    virtual bool evalCurvePointAt(double t, QEL_Curve1dPoint& record, std::size_t depth,
                                  QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// f(t); the unset value when the function cannot be evaluated there.
    virtual double getPointAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The values at the start and the end: at the domain minimum from above and at the maximum
    /// from below; the unset value when the function cannot be evaluated there.
    ///@{
    virtual double getPointAtStart() const;
    virtual double getPointAtEnd() const;
    ///@}
    /// |f'(t)|; the unset value when the function cannot be evaluated.
    virtual double getSpeedAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// f'(t); the unset value when the function cannot be evaluated.
    virtual double getVelocityAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The direction of travel, 1.0 or -1.0; where f' vanishes the sign of the first
    /// non-vanishing higher derivative for the side. The unset value when the function cannot be
    /// evaluated at t, or where no derivative up to the fourth gives a direction.
    virtual double getTangentAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The record of evalCurvePointAt: the reset record when the function cannot be evaluated at t.
    virtual QEL_Curve1dPoint getCurvePointAt(double t, std::size_t depth,
                                             QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The core evaluator: f(t) and its first nDeriv derivatives into out (nDeriv + 1 doubles);
    /// false when the curve cannot be evaluated at t, the content of out then undefined.
    virtual bool evaluate1d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const = 0;
    /// Allows or forbids evaluation outside the domain, and whether it is allowed. Kinds keep
    /// their outside-evaluation flag as mutable state; the default has none and answers false.
    ///@{
    virtual bool enableOutsideEvaluation(bool enable) const;
    virtual bool isOutsideEvaluable() const;
    ///@}
    /// Whether the function is a scalar NURBS curve itself; default false.
    virtual bool isNurbsLike() const;
    /// Whether the function can be converted into a scalar NURBS curve; default isNurbsLike().
    virtual bool isNurbsConvertible() const;
    /// An exact or approximating NURBS form of the curve; whether one was made.
    virtual bool createNurbsCurve(QEL_NurbsCurve1d_ptr& result) const = 0;
    /// The NURBS form from createNurbsCurve, or an empty pointer; the NURBS curves themselves
    /// return this very object unless a copy is asked for.
    virtual QEL_NurbsCurve1d_ptr getNurbsCurve(bool copy) const;
    /// Reverses the direction of the parameterisation in place; whether it did.
    virtual bool revert() = 0;
    /// Makes the speed continuous across the inner joints without changing the values or the
    /// domain (how is the kind's; keepWeights keeps the weights of a rational function). Given
    /// both lists, they receive the break parameters before and after. Whether it did.
    virtual bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                        QEL_ListOfDouble* newBreaks) = 0;
    /// Turns a rational function whose weights are all (nearly) equal into a non-rational one;
    /// false for an invalid function.
    virtual bool removeArtificialWeights() = 0;
    /// Removes discontinuities of the representation that the values do not have (surplus knot
    /// copies); false for an invalid function.
    virtual bool removeArtificialDiscontinuities() = 0;
    /// Restricts the function in place to range; whether it did.
    virtual bool trim(QEL_Interval const& range) = 0;
    /// Enlarges the function in place to range; whether it did.
    virtual bool extend(QEL_Interval const& range) = 0;
    /// Moves the seam of a closed function to parameter t (NURBS: to the knot at t, inserted
    /// there unless noInsertion); whether it did. Default false, nothing changed.
    virtual bool shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance);
    /// The knot vector offered to approximations of the curve.
    virtual QEL_KnotVector getFitKnotVector() const = 0;

protected:
    /// Copying is for the clone of a concrete class; there is no content to copy here.
    ///@{
    QEL_Curve1d(const QEL_Curve1d& other) : QEL_Geometry1d() { *this = other; }
    QEL_Curve1d& operator=(const QEL_Curve1d&) { return *this; }
    ///@}
};
QEL_DECLARE_SMART_POINTER(QEL_Curve1d)
