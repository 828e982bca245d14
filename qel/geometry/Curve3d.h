#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"

class QEL_CurveTesselationParameter;
class QEL_KnotVector;
class QEL_NurbsCurve3d_ptr;
class QEL_PolylineCurve3d;

/// A parameterised space curve: the interface through which the whole system evaluates NURBS,
/// analytic, composite, polyline, offset and on-surface curves without knowing their kind.
/// A kind supplies the core evaluator evaluate3d, its domain and snap tolerance and the editing
/// operations left pure; every point, derivative, speed, tangent, curvature and record query
/// derives from evaluate3d, and the queries built on other queries go through the virtual
/// members, so overriding one is seen by the rest.
///
/// Evaluation layout: nDeriv + 1 blocks of x, y, z; block 0 the position, block k the k-th
/// derivative with respect to the curve parameter. Where the curve or a derivative jumps at t,
/// the limit side picks the piece ending (0) or starting (1) there. Failed queries give
/// QEL_3dPoint::Unset, QEL_3dVector::Unset, the unset value or a reset record.
class QEL_Curve3d : public QEL_Geometry3d {
    QEL_DECLARE_CLASS(QEL_Curve3d, QEL_Geometry3d)

    QEL_Curve3d() = default;
    ~QEL_Curve3d() override;

    // The declaration order continues the virtual table of QEL_Geometry3d: keep it.

    /// Identity of the two objects; the tolerance plays no part.
    virtual bool isEqual(QEL_Curve3d const& other, double tol) const;
    /// The start (from above) and end (from below) points lie within |tol|. False when either
    /// end cannot be evaluated.
    virtual bool isClosed(double tol) const;
    /// Whether shiftSeam can move the seam of the closed curve; default false.
    virtual bool isSeamShiftable(double tol) const;
    /// The order of continuity with which the curve joins itself at its seam; default 0 when
    /// closed within tol, else -1.
    virtual int getSeamContinuity(double tol) const;
    /// The order of continuity of the curve at parameter t.
    virtual int getContinuityAt(double t) const = 0;
    /// Whether the curve is a straight segment within the distance and angle tolerances; default
    /// false.
    virtual bool isLinear(double distTol, double angleTol) const;
    /// The parameters inside the domain, increasing, where the curve is not continuous up to the
    /// given order (candidate knots only / geometric continuity on the flags). Default: none,
    /// and whether the curve is valid.
    virtual bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                         bool geometric) const;
    /// The nearest inner discontinuity strictly before (after) t, else the domain's first (second)
    /// stored bound; the unset value when the discontinuities cannot be listed.
    ///@{
    virtual double getPrevDiscontinuity(double t, int continuity, bool candidatesOnly, bool geometric) const;
    virtual double getNextDiscontinuity(double t, int continuity, bool candidatesOnly, bool geometric) const;
    ///@}
    /// The parameter domain: its getMin and getMax are the start and the end of the curve.
    virtual QEL_Interval getDomain() const = 0;
    /// Gives the curve the new parameter interval (how is the kind's); whether it did.
    virtual bool setDomain(QEL_Interval const& domain) = 0;
    /// Maps the parameter piecewise linearly from oldParameters onto newParameters, keeping the
    /// shape; whether it did. Default false, nothing changed.
    virtual bool reparameterize(QEL_ListOfDouble const& oldParameters, QEL_ListOfDouble const& newParameters);
    /// Within this distance in parameter a parameter counts as equal to a domain bound or knot.
    ///@{
    virtual double getParameterSnapTolerance() const = 0;
    virtual void setParameterSnapTolerance(double tol) = 0;
    ///@}

    /// Position, first derivative and second derivative at t, the limit from the given side at a
    /// discontinuity; false when the curve cannot be evaluated there, the outputs then unset.
    ///@{
    virtual bool evalPointAt(double t, QEL_3dPoint& p, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual bool evalDeriv1At(double t, QEL_3dPoint& p, QEL_3dVector& d1,
                              QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual bool evalDeriv2At(double t, QEL_3dPoint& p, QEL_3dVector& d1, QEL_3dVector& d2,
                              QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    ///@}
    /// The position and depth derivatives at t into record; false, the record reset, when the
    /// curve cannot be evaluated there. Any depth is evaluated; the record keeps at most four
    /// derivatives. At a domain end the record keeps the side inside the domain, whichever side
    /// is passed.
    virtual bool evalCurvePointAt(double t, QEL_Curve3dPoint& record, std::size_t depth,
                                  QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The point at t; QEL_3dPoint::Unset when the curve cannot be evaluated there.
    virtual QEL_3dPoint getPointAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The start and the end point: at the domain minimum from above and at the maximum from
    /// below; QEL_3dPoint::Unset when the curve cannot be evaluated there.
    ///@{
    virtual QEL_3dPoint getPointAtStart() const;
    virtual QEL_3dPoint getPointAtEnd() const;
    ///@}
    /// The length of the first derivative at t; the unset value when the curve cannot be evaluated.
    virtual double getSpeedAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The first derivative at t; QEL_3dVector::Unset when the curve cannot be evaluated.
    virtual QEL_3dVector getVelocityAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The unit tangent; at a singular point the direction of the first non-vanishing higher
    /// derivative for the side (at a domain end the side inside the domain), and (1, 0, 0) when
    /// that cannot be evaluated. QEL_3dVector::Unset when the curve cannot be evaluated at t, or at
    /// a singular point without a higher derivative long enough.
    virtual QEL_3dVector getTangentAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The curvature vector and the curvature at t, from a record of depth 2; QEL_3dVector::Unset
    /// and the unset value when the curve cannot be evaluated or d1 is singular.
    ///@{
    virtual QEL_3dVector getCurvatureVectorAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual double getCurvatureAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    ///@}
    /// The record of evalCurvePointAt: the reset record when the curve cannot be evaluated at t.
    virtual QEL_Curve3dPoint getCurvePointAt(double t, std::size_t depth,
                                             QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The core evaluator: position and the first nDeriv derivatives at t into out
    /// (3 * (nDeriv + 1) doubles); false when the curve cannot be evaluated at t, the content of
    /// out then undefined.
    virtual bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const = 0;
    /// Allows or forbids evaluation outside the domain, and whether it is allowed. Kinds keep
    /// their outside-evaluation flag as mutable state; the default has none and answers false.
    ///@{
    virtual bool enableOutsideEvaluation(bool enable) const;
    virtual bool isOutsideEvaluable() const;
    ///@}
    /// Whether the curve is a NURBS curve itself; default false.
    virtual bool isNurbsLike() const;
    /// Whether the curve can be converted into a NURBS curve; default isNurbsLike().
    virtual bool isNurbsConvertible() const;
    /// An exact or approximating NURBS form of the curve; whether one was made.
    virtual bool createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const = 0;
    /// The NURBS form from createNurbsCurve, or an empty pointer; the NURBS curves themselves
    /// return this very object unless a copy is asked for.
    virtual QEL_NurbsCurve3d_ptr getNurbsCurve(bool copy) const;
    /// Reverses the direction of the parameterisation in place; whether it did.
    virtual bool revert() = 0;
    /// Makes the speed continuous across the inner joints without changing shape or domain (how
    /// is the kind's; keepWeights keeps the weights of a rational curve). Given both lists, they
    /// receive the break parameters before and after. Whether it did.
    virtual bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                        QEL_ListOfDouble* newBreaks) = 0;
    /// Turns a rational curve whose weights are all (nearly) equal into a non-rational one;
    /// default: nothing changed, isValid().
    virtual bool removeArtificialWeights();
    /// Removes discontinuities of the representation that the shape does not have (surplus knot
    /// copies); default: nothing changed, isValid().
    virtual bool removeArtificialDiscontinuities();
    /// Restricts the curve in place to range; whether it did.
    virtual bool trim(QEL_Interval const& range) = 0;
    /// Enlarges the curve in place to range; whether it did.
    virtual bool extend(QEL_Interval const& range) = 0;
    /// Moves the seam of a closed curve to parameter t (NURBS curves: to the knot at t, inserted
    /// there unless noInsertion); whether it did. Default false, nothing changed.
    virtual bool shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance);
    /// The knot vector offered to approximations of the curve.
    virtual QEL_KnotVector getFitKnotVector() const = 0;
    /// The curve, or the part of it over the range, as a polyline whose vertices carry their
    /// parameters: uniform samples, thinned by the minimum edge length, then segments split
    /// until they meet the length, distance and angle bounds. False for unusable settings,
    /// curve or range (polyline untouched) and when a sample cannot be evaluated.
    virtual bool tesselate(QEL_CurveTesselationParameter const& settings, QEL_PolylineCurve3d& polyline,
                           QEL_Interval const* range = nullptr) const;

protected:
    /// Copying is for the clone of a concrete class; there is no content to copy here.
    ///@{
    QEL_Curve3d(const QEL_Curve3d& other) : QEL_Geometry3d() { *this = other; }
    QEL_Curve3d& operator=(const QEL_Curve3d&) { return *this; }
    ///@}

private:
    /// One refinement step of segment s of tesselate; whether it inserted a vertex.
    virtual bool refineTesselation(int segment, QEL_CurveTesselationParameter const& settings,
                                   QEL_PolylineCurve3d& polyline, ListOfQEL_3dVector& tangents) const;
};
QEL_DECLARE_SMART_POINTER(QEL_Curve3d)
QEL_DECLARE_LIST(QEL_Curve3d_ptr)
