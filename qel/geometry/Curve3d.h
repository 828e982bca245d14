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
    ///@{
    virtual bool isClosed(double tol) const;
    virtual bool isSeamShiftable(double tol) const;
    ///@}
    /// 0 when closed within tol, else -1.
    ///@{
    virtual int getSeamContinuity(double tol) const;
    virtual int getContinuityAt(double t) const = 0;
    virtual bool isLinear(double distTol, double angleTol) const;
    ///@}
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
    virtual QEL_Interval getDomain() const = 0;
    virtual bool setDomain(QEL_Interval const& domain) = 0;
    virtual bool reparameterize(QEL_ListOfDouble const& oldParameters, QEL_ListOfDouble const& newParameters);
    ///@}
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
    /// Any depth is evaluated; the record keeps at most four derivatives. At a domain end the
    /// record keeps the side inside the domain, whichever side is passed.
    ///@{
    virtual bool evalCurvePointAt(double t, QEL_Curve3dPoint& record, std::size_t depth,
                                  QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual QEL_3dPoint getPointAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    ///@}
    /// At the domain minimum from above and at the maximum from below.
    ///@{
    virtual QEL_3dPoint getPointAtStart() const;
    virtual QEL_3dPoint getPointAtEnd() const;
    virtual double getSpeedAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual QEL_3dVector getVelocityAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    ///@}
    /// The unit tangent; at a singular point the direction of the first non-vanishing higher
    /// derivative for the side (at a domain end the side inside the domain), and (1, 0, 0) when
    /// that cannot be evaluated.
    ///@{
    virtual QEL_3dVector getTangentAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual QEL_3dVector getCurvatureVectorAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual double getCurvatureAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    virtual QEL_Curve3dPoint getCurvePointAt(double t, std::size_t depth,
                                             QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;
    ///@}
    /// The core evaluator: position and the first nDeriv derivatives at t into out
    /// (3 * (nDeriv + 1) doubles); false when the curve cannot be evaluated at t, the content of
    /// out then undefined.
    virtual bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const = 0;
    /// Kinds keep their outside-evaluation flag as mutable state; the default has none.
    ///@{
    virtual bool enableOutsideEvaluation(bool enable) const;
    virtual bool isOutsideEvaluable() const;
    virtual bool isNurbsLike() const;
    virtual bool isNurbsConvertible() const;
    ///@}
    /// An exact or approximating NURBS form of the curve; whether one was made.
    virtual bool createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const = 0;
    /// The NURBS form from createNurbsCurve, or an empty pointer; the NURBS curves themselves
    /// return this very object unless a copy is asked for.
    ///@{
    virtual QEL_NurbsCurve3d_ptr getNurbsCurve(bool copy) const;
    virtual bool revert() = 0;
    virtual bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                        QEL_ListOfDouble* newBreaks) = 0;
    virtual bool removeArtificialWeights();
    virtual bool removeArtificialDiscontinuities();
    virtual bool trim(QEL_Interval const& range) = 0;
    virtual bool extend(QEL_Interval const& range) = 0;
    virtual bool shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance);
    ///@}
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
