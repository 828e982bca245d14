#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Geometry2d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"

class QEL_CurveTesselationParameter;
class QEL_KnotVector;
class QEL_NurbsCurve2d_ptr;
class QEL_PolylineCurve2d;
class QEL_Surface3d_ptr;

/// A parameterised planar curve: a curve in a plane or, above all, a curve in the parameter
/// domain of a surface (trim curves, curves on surfaces). The design of QEL_Curve3d with two
/// coordinates: a kind supplies the core evaluator evaluate2d, its domain and snap tolerance and
/// the editing operations left pure; every other query derives from evaluate2d and reaches the
/// queries it builds on through the virtual members, so overriding one is seen by the rest.
/// For the second use it answers whether it is an iso-parametric line of a surface domain and
/// on which side of the domain it lies.
///
/// Evaluation layout: nDeriv + 1 blocks of x, y; block 0 the position, block k the k-th
/// derivative. Failed queries give QEL_2dPoint::Unset, QEL_2dVector::Unset, the unset value or a
/// reset record.
class QEL_Curve2d : public QEL_Geometry2d {
    QEL_DECLARE_CLASS(QEL_Curve2d, QEL_Geometry2d)

    QEL_Curve2d() = default;
    ~QEL_Curve2d() override;

    // The declaration order continues the virtual table of QEL_Geometry2d: keep it.

    /// Identity of the two objects; the tolerance plays no part.
    virtual bool isEqual(QEL_Curve2d const& other, double tol) const;
    /// Both ends, taken from below, lie within |tol|. False when either end cannot be evaluated.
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
    /// How the curve lies in the surface's domain: QEL_ISO_NONE, or constant u (v) and whether
    /// at the first or second stored bound of the u (v) domain. Only kinds answering isLinear
    /// can be iso-parametric. Without a surface only the direction is told.
    virtual QEL_IsoparametricType getIsoType(QEL_Surface3d_ptr const& surface) const;
    /// The domain side named by getIsoType, else QEL_SIDE_NONE.
    virtual QEL_SurfaceSide getSurfaceSide(QEL_Surface3d_ptr const& surface) const;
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
    virtual bool evalPointAt(double t, QEL_2dPoint& p, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual bool evalDeriv1At(double t, QEL_2dPoint& p, QEL_2dVector& d1,
                              QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual bool evalDeriv2At(double t, QEL_2dPoint& p, QEL_2dVector& d1, QEL_2dVector& d2,
                              QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    ///@}
    /// The position and depth derivatives at t into record; false, the record reset, when the
    /// curve cannot be evaluated there. Any depth is evaluated; the record keeps at most four
    /// derivatives. At a domain end the record keeps the side inside the domain, whichever side
    /// is passed.
    virtual bool evalCurvePointAt(double t, QEL_Curve2dPoint& record, std::size_t depth,
                                  QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The point at t; QEL_2dPoint::Unset when the curve cannot be evaluated there.
    virtual QEL_2dPoint getPointAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The start and the end point: at the domain minimum from above and at the maximum from
    /// below; QEL_2dPoint::Unset when the curve cannot be evaluated there.
    ///@{
    virtual QEL_2dPoint getPointAtStart() const;
    virtual QEL_2dPoint getPointAtEnd() const;
    ///@}
    /// The length of the first derivative at t; the unset value when the curve cannot be evaluated.
    virtual double getSpeedAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The first derivative at t; QEL_2dVector::Unset when the curve cannot be evaluated.
    virtual QEL_2dVector getVelocityAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The unit tangent; at a singular point the direction of the first non-vanishing higher
    /// derivative for the side (at a domain end the side inside the domain), and (1, 0) when that
    /// cannot be evaluated. QEL_2dVector::Unset when the curve cannot be evaluated at t, or at a
    /// singular point without a higher derivative long enough.
    virtual QEL_2dVector getTangentAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The curvature vector and the curvature at t, from a record of depth 2; QEL_2dVector::Unset
    /// and the unset value when the curve cannot be evaluated or d1 is singular.
    ///@{
    virtual QEL_2dVector getCurvatureVectorAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual double getCurvatureAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    ///@}
    /// The record of evalCurvePointAt: the reset record when the curve cannot be evaluated at t.
    virtual QEL_Curve2dPoint getCurvePointAt(double t, std::size_t depth,
                                             QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    /// The core evaluator: position and the first nDeriv derivatives at t into out
    /// (2 * (nDeriv + 1) doubles); false when the curve cannot be evaluated at t, the content of
    /// out then undefined.
    virtual bool evaluate2d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const = 0;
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
    virtual bool createNurbsCurve(QEL_NurbsCurve2d_ptr& result) const = 0;
    /// The NURBS form from createNurbsCurve, or an empty pointer; the NURBS curves themselves
    /// return this very object unless a copy is asked for.
    virtual QEL_NurbsCurve2d_ptr getNurbsCurve(bool copy) const;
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
    virtual bool tesselate(QEL_CurveTesselationParameter const& settings, QEL_PolylineCurve2d& polyline,
                           QEL_Interval const* range = nullptr) const;

protected:
    /// Copying is for the clone of a concrete class; there is no content to copy here.
    ///@{
    QEL_Curve2d(const QEL_Curve2d& other) : QEL_Geometry2d() { *this = other; }
    QEL_Curve2d& operator=(const QEL_Curve2d&) { return *this; }
    ///@}

private:
    /// One refinement step of segment s of tesselate; whether it inserted a vertex.
    bool refineTesselation(int segment, QEL_CurveTesselationParameter const& settings,
                                   QEL_PolylineCurve2d& polyline, ListOfQEL_2dVector& tangents) const;
};
QEL_DECLARE_SMART_POINTER(QEL_Curve2d)
QEL_DECLARE_LIST(QEL_Curve2d_ptr)
