#pragma once

#include <cstddef>

#include "qel/geometry/Curve1d.h"
#include "qel/geometry/Curve2d.h"

class QEL_BoundingBox2d;
class QEL_KnotVector;
class QEL_NurbsCurve2d_ptr;
class QEL_Transformation2d;

// A planar curve running along a base curve with a parameterisation of its own: its point at
// u is the base curve's point at g(u), g the scalar parameter curve, whose domain is the
// curve's domain. It traverses a base curve, or a piece of it, forwards or backwards,
// reparameterised or smoothed, without converting it. The optional inverse parameter curve h
// maps base parameters back to u (knots and discontinuities of the base curve); where it is
// missing a closest-point search on g takes its place. Edits of the parameterisation update h
// when it is a NURBS function and drop it otherwise.
//
// The curve holds references: the constructors share the curves they are given, copies clone
// g and h and, when deep, the base curve. The image of g, [g(start), g(end)], must lie in the
// base curve's domain widened by the base curve's snap tolerance.
class QEL_CurveOnCurve2d : public QEL_Curve2d {
    QEL_DECLARE_CLASS(QEL_CurveOnCurve2d, QEL_Curve2d)

    // Invalid: no curves.
    QEL_CurveOnCurve2d();
    QEL_CurveOnCurve2d(QEL_Curve1d_ptr const& parameterCurve, QEL_Curve2d_ptr const& curve);
    QEL_CurveOnCurve2d(QEL_Curve1d_ptr const& parameterCurve, QEL_Curve1d_ptr const& inverseParameterCurve,
                       QEL_Curve2d_ptr const& curve);
    // g and h cloned; the base curve cloned when deep, else shared.
    QEL_CurveOnCurve2d(QEL_CurveOnCurve2d const& other, bool deep = true);
    // All three cloned.
    QEL_CurveOnCurve2d& operator=(QEL_CurveOnCurve2d const& other);
    ~QEL_CurveOnCurve2d() override;

    QEL_Curve1d_ptr const& getParameterCurve() const { return m_parameterCurve; }
    QEL_Curve2d_ptr const& getCurve() const { return m_curve; }

    // g and the base curve valid, and the image inside the base domain widened by the base
    // curve's snap tolerance.
    bool isValid() const override;
    // A deep copy.
    QEL_Geometry_ptr clone() const override;
    // A copy sharing the base curve.
    QEL_Geometry_ptr cloneSmart() const;
    // The base curve's box over the image.
    bool getBoundingBox(QEL_BoundingBox2d& box) const override;
    // Moves the base curve, for every curve sharing it.
    bool transform(QEL_Transformation2d const& trafo) override;
    // The smaller of g's continuity at t and the base curve's at g(t); 2147483646 when invalid.
    int getContinuityAt(double t) const override;
    // Whether the whole base curve is linear.
    bool isLinear(double distTol, double angleTol) const override;
    // The base curve's discontinuities mapped into the curve's parameter, increasing.
    bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                 bool geometric) const override;
    // g's domain; the unset interval without g.
    QEL_Interval getDomain() const override;
    bool setDomain(QEL_Interval const& domain) override;
    double getParameterSnapTolerance() const override;
    void setParameterSnapTolerance(double tol) override;
    // The chain rule: the base curve's derivatives at g(t) composed with g's, the base curve
    // taken from the other side where g decreases.
    bool evaluate2d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override;
    // Valid, g a line and the base curve NURBS-like.
    bool isNurbsLike() const override;
    bool isNurbsConvertible() const override;
    // The base curve's NURBS form over the image, in the curve's direction and over its domain:
    // the same points, parameterised linearly.
    bool createNurbsCurve(QEL_NurbsCurve2d_ptr& result) const override;
    bool revert() override;
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                QEL_ListOfDouble* newBreaks) override;
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities() override;
    // Trims g; the base curve stays.
    bool trim(QEL_Interval const& range) override;
    // Extends g, and the base curve (with h) where the new image leaves its domain.
    bool extend(QEL_Interval const& range) override;
    // The base curve's fit knot vector over the image, its knots mapped into the curve's
    // parameter; the empty knot vector when invalid or when the knots cannot be mapped.
    QEL_KnotVector getFitKnotVector() const override;

private:
    // [g(start), g(end)] in the order g runs; unset ends when g cannot be evaluated.
    QEL_Interval getImage() const;
    // The curve parameter at a base parameter, by h or by the closest point on g.
    bool mapBaseParameter(double value, double& parameter) const;
    // Carries a NURBS h along the affine change of the curve's parameter from the old domain
    // onto the new one (whose ends may be exchanged); any other h is dropped.
    void followDomainChange(QEL_Interval const& oldDomain, QEL_Interval const& newDomain);

    QEL_Curve1d_ptr m_parameterCurve;
    QEL_Curve1d_ptr m_inverseParameterCurve;
    QEL_Curve2d_ptr m_curve;
};
QEL_DECLARE_SMART_POINTER(QEL_CurveOnCurve2d)
QEL_DECLARE_LIST(QEL_CurveOnCurve2d_ptr)
