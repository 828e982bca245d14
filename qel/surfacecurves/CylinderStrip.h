#pragma once

#include "qel/surfacecurves/Strip.h"

/// A curve with one constant cross vector V: its germ is the ruled surface S(u, v) = C(v) + u V,
/// first parameter across (along V), second the curve's own. The curve is shared with the maker;
/// edits of the strip change it in place. With the orthogonal base forced, the base surface point
/// runs across perpendicular to the curve within the tangent plane, both directions of unit speed.
class QEL_CylinderStrip : public QEL_Strip {
    QEL_DECLARE_CLASS(QEL_CylinderStrip, QEL_Strip)

    /// A strip along the curve (shared) with the given vector, offering 4 cross derivatives.
    QEL_CylinderStrip(QEL_Curve3d_ptr const& curve, QEL_3dVector const& vector);
    /// The copy owns a clone of the curve.
    ///@{
    QEL_CylinderStrip(const QEL_CylinderStrip& other);
    QEL_CylinderStrip& operator=(const QEL_CylinderStrip& other);
    ///@}
    /// Releases the curve.
    ~QEL_CylinderStrip() override;

    bool isValid() const override;
    QEL_Geometry_ptr clone() const override;
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Transforms V, then the strip base and the curve; V is transformed even when the strip is
    /// invalid or the curve refuses.
    bool transform(QEL_Transformation3d const& trafo) override;
    int getSeamContinuity(double tol) const override;
    int getContinuityAt(double t) const override;
    QEL_Interval getDomain() const override;
    bool setDomain(QEL_Interval const& domain) override;
    double getParameterSnapTolerance() const override;
    void setParameterSnapTolerance(double tol) override;
    QEL_3dPoint getPointAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override;
    bool enableOutsideEvaluation(bool enable) const override;
    bool isOutsideEvaluable() const override;
    bool isNurbsLike() const override;
    bool isNurbsConvertible() const override;
    bool isSeamShiftable(double tol) const override;
    bool createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const override;
    QEL_NurbsCurve3d_ptr getNurbsCurve(bool copy) const override;
    bool revert() override;
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities() override;
    bool trim(QEL_Interval const& range) override;
    bool extend(QEL_Interval const& range) override;
    bool shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance) override;
    QEL_KnotVector getFitKnotVector() const override;

    /// A NURBS curve's own reduction; any other curve answers as the strip; false when invalid.
    bool reduceSeamContinuity(int continuity) override;
    bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                            QEL_LimitSide side) const override;
    bool evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                QEL_LimitSide side) const override;

    /// The curve the strip runs along.
    virtual QEL_Curve3d_ptr getCurve() const { return m_curve; }

    /// The vector given at construction.
    QEL_3dVector getVector() const { return m_vector; }
    /// Whether the base surface point is forced onto the orthogonal base (default false). Setting
    /// changes only the flag: a built cross function stays as it is until the next emptying change.
    ///@{
    void setForceOrthogonalBase(bool force) { m_forceOrthogonalBase = force; }
    bool getForceOrthogonalBase() const { return m_forceOrthogonalBase; }
    ///@}

private:
    /// Runs the base part of an edit, then the curve's; the base part is undone when the curve's
    /// fails. With a range (trim, extend) the directions then follow where the curve's ends went.
    template <class CurveEdit>
    bool editWithCurve(bool basePart, CurveEdit&& curveEdit, State const& before, QEL_Interval const* range = nullptr);

    QEL_Curve3d_ptr m_curve;
    QEL_3dVector m_vector;
    bool m_forceOrthogonalBase = false;
};
QEL_DECLARE_SMART_POINTER(QEL_CylinderStrip)
