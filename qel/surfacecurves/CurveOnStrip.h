#pragma once

#include <cstddef>

#include "qel/geometry/Curve1d.h"
#include "qel/surfacecurves/Strip.h"

/// A strip run along another strip through a scalar parameter curve g: at its own parameter t it
/// is the other strip at s = g(t). Its curve is the composition S(g(t)) with every derivative by
/// the chain rule, its surface points are the other strip's own at g(t) (their along derivatives
/// are taken in s). The optional inverse h maps strip parameters back to t; where it is missing
/// the value of g closest to s takes its place. Edits of the parameterisation carry a NURBS h
/// along and drop any other.
///
/// The constructors, the copy constructor and assignment share g, h and the strip, so edits change
/// them for every holder; clone deep-copies all three. g is taken as monotonic and its image must
/// lie in the strip's domain.
class QEL_CurveOnStrip : public QEL_Strip {
    QEL_DECLARE_CLASS(QEL_CurveOnStrip, QEL_Strip)

    /// The strip taken along g (shared), with the inverse h of g when it is given.
    ///@{
    QEL_CurveOnStrip(QEL_Curve1d_ptr const& parameterCurve, QEL_Strip_ptr const& strip);
    QEL_CurveOnStrip(QEL_Curve1d_ptr const& parameterCurve, QEL_Curve1d_ptr const& inverseParameterCurve,
                     QEL_Strip_ptr const& strip);
    ///@}
    /// Copies share g, h and the strip (see above).
    ///@{
    QEL_CurveOnStrip(QEL_CurveOnStrip const& other);
    QEL_CurveOnStrip& operator=(QEL_CurveOnStrip const& other);
    ///@}
    /// Releases g, h and the strip.
    ~QEL_CurveOnStrip() override;

    /// g and the strip valid, and g's image inside the strip's domain widened by its snap tolerance.
    bool isValid() const override;
    /// A copy owning clones of g, h and the strip.
    QEL_Geometry_ptr clone() const override;
    /// The box of the strip's part over g's image.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Moves the shared strip itself; false, the strip base put back, when invalid or the strip refuses.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// The continuity of the composition S(g(t)); 2147483646 when invalid.
    int getContinuityAt(double t) const override;
    /// The strip's breaks mapped back to t, ascending; false when invalid or a break cannot be mapped.
    bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                 bool geometric) const override;
    /// g's domain; an unset interval when invalid.
    QEL_Interval getDomain() const override;
    /// Re-domains g (and h with it); false, the strip base put back, when invalid or g refuses.
    bool setDomain(QEL_Interval const& domain) override;
    /// g's snap tolerance (0 without g), and setting g's.
    ///@{
    double getParameterSnapTolerance() const override;
    void setParameterSnapTolerance(double tol) override;
    ///@}
    /// Depths above 16 are refused.
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override;
    /// Valid, g a line and the strip NURBS-like.
    bool isNurbsLike() const override;
    /// Valid and the strip NURBS-convertible.
    bool isNurbsConvertible() const override;
    /// The strip's NURBS form over g's image, linearly onto the domain: exact for a linear g.
    bool createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const override;
    /// Reverts g (and h with it); false, the strip base put back, when invalid or g refuses.
    bool revert() override;
    /// Smooths g's parameterisation (h following); the cross directions move with it. False when
    /// invalid or g refuses.
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    /// g's own removal; false without g.
    bool removeArtificialWeights() override;
    /// The strip base's, then g's.
    bool removeArtificialDiscontinuities() override;
    /// Trims g; the strip and h stay.
    bool trim(QEL_Interval const& range) override;
    /// Extends g, and the shared strip (with h) where g's image leaves its domain.
    bool extend(QEL_Interval const& range) override;
    /// The strip's fit knot vector over g's image, its knots mapped back to t; empty when invalid
    /// or when the knots cannot be mapped.
    QEL_KnotVector getFitKnotVector() const override;

    /// A NURBS g's own reduction; otherwise whether the seam continuity is at most max(c, 0).
    /// False when invalid.
    bool reduceSeamContinuity(int continuity) override;
    /// The strip's records at g(t), along derivatives in the strip's parameter.
    ///@{
    bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                            QEL_LimitSide side) const override;
    bool evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                QEL_LimitSide side) const override;
    ///@}

    /// g, its inverse h (empty when not given) and the strip, all shared.
    ///@{
    QEL_Curve1d_ptr const& getParameterCurve() const { return m_parameterCurve; }
    QEL_Curve1d_ptr const& getInverseParameterCurve() const { return m_inverseParameterCurve; }
    QEL_Strip_ptr const& getStrip() const { return m_strip; }
    ///@}

private:
    bool evalStripRecord(bool base, double t, QEL_Surface3dPoint& point, std::size_t depth, QEL_LimitSide side) const;

    QEL_Curve1d_ptr m_parameterCurve;
    QEL_Curve1d_ptr m_inverseParameterCurve;
    QEL_Strip_ptr m_strip;
};
QEL_DECLARE_SMART_POINTER(QEL_CurveOnStrip)
