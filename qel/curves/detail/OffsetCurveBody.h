#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"

namespace qel_detail {

/// The planar and the spatial offset curve, written once: the base curve, shared, and the
/// signed distance at which the curve runs beside it. Every evaluation evaluates the base curve
/// and adds the offset vector with its derivatives. T names the dimension:
///   Interface, Self, CurvePtr, Point, Vector, Box, Trafo, NurbsPtr, dimension,
///   evaluate(curve, t, out, nDeriv, side)  (the base curve's core evaluator).
/// Self supplies isValid, the normal derivatives (normals) and the case of a vanishing normal
/// (singularNormals), and is a friend of this body.
template <class T>
class OffsetCurveBody : public T::Interface {
public:
    using Interface = typename T::Interface;
    using Self = typename T::Self;
    using CurvePtr = typename T::CurvePtr;
    using Point = typename T::Point;
    using Box = typename T::Box;
    using NurbsPtr = typename T::NurbsPtr;
    /// The point dimension.
    static constexpr std::size_t D = T::dimension;

    /// The base curve (shared).
    CurvePtr const& getCurve() const { return m_curve; }
    /// Only a valid curve is taken; any other is ignored.
    void setCurve(CurvePtr const& curve);
    /// The signed offset distance, 0 by default; the setter stores it unchecked (a non-finite
    /// offset leaves the curve invalid).
    ///@{
    double getOffset() const { return m_offset; }
    void setOffset(double offset) { m_offset = offset; }
    ///@}

    /// The base point and the offset point at t, from one evaluation; false, the points
    /// undefined, when the curve is invalid or cannot be evaluated at t.
    bool evalPointPairAt(double t, Point& basePoint, Point& offsetPoint,
                         QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const;

    /// An offset curve of the same dimension by its typed comparison; another curve equals this
    /// one when the offset lies within tol and it equals the base curve.
    bool isEqual(Interface const& other, double tol) const override;
    /// -1 when invalid, else the base curve's.
    int getSeamContinuity(double tol) const override;
    /// 2147483646 when invalid, else the base curve's.
    int getContinuityAt(double t) const override;
    /// The base curve's; a non-zero offset turns tangent kinks into jumps of the point, so then
    /// the base curve's discontinuities of order 1 are asked for at least. False without a base
    /// curve.
    bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                 bool geometric) const override;
    /// The base curve's domain; the unset interval without a base curve.
    QEL_Interval getDomain() const override;
    /// Sets the base curve's domain (shared: for every holder of it); false without a base curve
    /// or when it refuses.
    bool setDomain(QEL_Interval const& domain) override;
    /// The base curve's snap tolerance, 0 without a base curve; the setter sets the base curve's
    /// and does nothing without one.
    ///@{
    double getParameterSnapTolerance() const override;
    void setParameterSnapTolerance(double tol) override;
    ///@}
    /// Only at offset exactly 0: the base curve's; false otherwise and without a base curve.
    ///@{
    bool isNurbsLike() const override;
    bool createNurbsCurve(NurbsPtr& result) const override;
    ///@}
    /// The base curve's box grown by |offset| on all sides; false, the box reset, when invalid.
    bool getBoundingBox(Box& box) const override;
    /// Reverts the base curve and negates the offset: the same points, traversed backwards.
    /// False, nothing changed, without a base curve or when it refuses.
    bool revert() override;
    /// The edit done on the base curve, which is shared: every holder of it sees the change.
    /// False without a base curve or when the base curve refuses.
    ///@{
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities() override;
    bool trim(QEL_Interval const& range) override;
    bool extend(QEL_Interval const& range) override;
    ///@}
    /// The base curve's fit knot vector; the empty knot vector when invalid.
    QEL_KnotVector getFitKnotVector() const override;

protected:
    OffsetCurveBody() = default;
    OffsetCurveBody(CurvePtr const& curve, double offset) : m_curve(curve), m_offset(offset) {}
    /// Deep: the base curve is cloned.
    ///@{
    OffsetCurveBody(OffsetCurveBody const& other);
    OffsetCurveBody& operator=(OffsetCurveBody const& other);
    ///@}
    /// Releases the base curve.
    ~OffsetCurveBody() override = default;

    /// The common evaluator: position and depth derivatives into out, the base point into
    /// basePoint when asked for (written before the offset direction is sought).
    bool evaluateCore(double t, double* out, Point* basePoint, std::size_t depth, QEL_LimitSide side) const;
    /// The base curve valid and the offset a finite distance.
    bool hasValidParts() const;
    /// Whether the angle between the base curve's tangents at the end and at the start (both
    /// from below) is below angle.
    bool tangentsMeet(double angle) const;
    /// Whether the control polygon of a NURBS base curve turns by less than angle at the seam.
    template <class Nurbs>
    static bool polygonMeets(Nurbs const& nurbs, double angle);

    CurvePtr m_curve;
    double m_offset = 0.0;

private:
    Self const& self() const { return static_cast<Self const&>(*this); }
};

} // namespace qel_detail
