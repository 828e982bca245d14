#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve1d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"

class QEL_Geometry_ptr;

namespace qel_detail {

/// The planar and the space curve on a curve, written once: a carrier curve C run along at the
/// carrier parameter s = g(t) of a scalar parameter curve g, with an optional inverse h from s
/// back to t. T names the dimension:
///   Interface, Self, CurvePtr, NurbsPtr, Box, Trafo, dimension,
///   evaluate(carrier, s, out, nDeriv, side)  (the carrier's core evaluator).
/// The core evaluator (evaluate2d / evaluate3d) is the concrete class's, calling evaluate.
template <class T>
class CurveOnCurveBody : public T::Interface {
public:
    using Interface = typename T::Interface;
    using Self = typename T::Self;
    using CurvePtr = typename T::CurvePtr;
    using NurbsPtr = typename T::NurbsPtr;
    using Box = typename T::Box;
    using Trafo = typename T::Trafo;

    /// Invalid: no curves.
    CurveOnCurveBody() = default;
    /// Shares the curves.
    ///@{
    CurveOnCurveBody(QEL_Curve1d_ptr const& parameterCurve, CurvePtr const& curve)
        : m_parameterCurve(parameterCurve), m_curve(curve)
    {
    }
    CurveOnCurveBody(QEL_Curve1d_ptr const& parameterCurve, QEL_Curve1d_ptr const& inverseParameterCurve,
                     CurvePtr const& curve)
        : m_parameterCurve(parameterCurve), m_inverseParameterCurve(inverseParameterCurve), m_curve(curve)
    {
    }
    ///@}
    /// g and h cloned; the carrier cloned when deep, else shared.
    CurveOnCurveBody(CurveOnCurveBody const& other, bool deep);
    /// All three cloned.
    CurveOnCurveBody& operator=(CurveOnCurveBody const& other);
    /// Releases the curves.
    ~CurveOnCurveBody() override = default;

    /// The parameter curve g; empty when none was given.
    QEL_Curve1d_ptr const& getParameterCurve() const { return m_parameterCurve; }
    /// The carrier, shared; empty when none was given.
    CurvePtr const& getCurve() const { return m_curve; }

    /// g and the carrier valid, and the image [g(start), g(end)] inside the carrier's domain
    /// widened by its snap tolerance.
    bool isValid() const override;
    /// A deep copy.
    QEL_Geometry_ptr clone() const override;
    /// A copy sharing the carrier.
    QEL_Geometry_ptr cloneSmart() const;
    /// The carrier's box over the image.
    bool getBoundingBox(Box& box) const override;
    /// Moves the carrier, for every curve sharing it.
    bool transform(Trafo const& trafo) override;
    /// The smaller of g's continuity at t and the carrier's at g(t); 2147483646 when invalid.
    int getContinuityAt(double t) const override;
    /// Whether the whole carrier is linear.
    bool isLinear(double distTol, double angleTol) const override;
    /// The carrier's discontinuities mapped into the curve's parameter, increasing.
    bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                 bool geometric) const override;
    /// g's domain; the unset interval without g.
    QEL_Interval getDomain() const override;
    /// Sets g's domain; a NURBS h follows the change, any other h is dropped. False, nothing
    /// changed, when invalid or when g refuses.
    bool setDomain(QEL_Interval const& domain) override;
    /// g's snap tolerance, 0 without g; the setter does nothing without g.
    ///@{
    double getParameterSnapTolerance() const override;
    void setParameterSnapTolerance(double tol) override;
    ///@}
    /// Valid, g a line and the carrier NURBS-like.
    bool isNurbsLike() const override;
    /// Valid and the carrier NURBS-convertible.
    bool isNurbsConvertible() const override;
    /// The carrier's NURBS form over the image, in the curve's direction and over its domain:
    /// the same points, parameterised linearly. False, result untouched, when a step of it fails.
    bool createNurbsCurve(NurbsPtr& result) const override;
    /// Reverts g, so that the carrier is traversed backwards; a NURBS h follows, any other h is
    /// dropped. False, nothing changed, when invalid or when g refuses.
    bool revert() override;
    /// Smooths g's parameterisation; once the parameters moved, h is rescaled along when the
    /// weights are kept (dropped when it cannot be) and dropped otherwise. The breaks before and
    /// after are written to the lists that are given. False when invalid or when g refuses.
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    /// Removes g's artificial weights: g's answer, false without g.
    bool removeArtificialWeights() override;
    /// Removes g's artificial discontinuities: g's answer, false without g.
    bool removeArtificialDiscontinuities() override;
    /// Trims g; the carrier stays.
    bool trim(QEL_Interval const& range) override;
    /// Extends g, and the carrier (with h) where the new image leaves its domain; a refusal of
    /// g or of the carrier leaves the curve as it was, an h that cannot follow is dropped.
    bool extend(QEL_Interval const& range) override;
    /// The carrier's fit knot vector over the image, its knots mapped into the curve's
    /// parameter; the empty knot vector when invalid or when the knots cannot be mapped.
    QEL_KnotVector getFitKnotVector() const override;

protected:
    /// The chain rule: the carrier's derivatives at g(t) composed with g's, the carrier taken
    /// from the other side where g decreases.
    bool evaluateComposed(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const;

private:
    QEL_Curve1d_ptr m_parameterCurve;
    QEL_Curve1d_ptr m_inverseParameterCurve;
    CurvePtr m_curve;
};

} // namespace qel_detail
