#pragma once

#include <cstddef>

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"

class QEL_Transformation3d;

/// The translational surface S(u, v) = Cu(u) + Cv(v) - R of two space curves and an offset point.
/// When both curves pass through R (Cu(a) = Cv(b) = R) they are its iso curves S(u, b) and S(a, v);
/// built from one curve and a vector it is the extrusion of the curve along the vector. Every query
/// goes to the curves, so the surface is as good as they are; mixed partials are zero.
///
/// The curves are shared with whoever handed them over: edits in one direction change that curve
/// for every holder. Copies own clones of them.
class QEL_SumSurface : public QEL_Surface3d {
    QEL_DECLARE_CLASS(QEL_SumSurface, QEL_Surface3d)

    /// No curves, R unset: invalid.
    QEL_SumSurface();
    /// The curves are shared; an empty pointer leaves its direction empty.
    QEL_SumSurface(QEL_Curve3d_ptr const& cu, QEL_Curve3d_ptr const& cv, QEL_3dPoint const& r);
    /// The extrusion of c along d: R is the origin and the v curve the line from the origin to d
    /// over [0, |d|]; no v curve (invalid) for |d| <= 0.001.
    QEL_SumSurface(QEL_Curve3d_ptr const& c, QEL_3dVector const& d);
    /// The copy owns clones of the curves (one clone when one curve serves both directions).
    ///@{
    QEL_SumSurface(const QEL_SumSurface& other);
    QEL_SumSurface& operator=(const QEL_SumSurface& other);
    ///@}
    /// Releases the curves.
    ~QEL_SumSurface() override;

    /// Both curves present and valid, R set and finite.
    bool isValid() const override;
    /// A copy owning clones of the curves; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// The sum of the two curve boxes less R, which holds the inside of the surface too; reset and
    /// false when invalid or a curve has no box.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// The curves in place and R; a curve given for both directions is moved once. Nothing moves
    /// when either curve refuses the map.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// Only sum surfaces can be equal: false for any other kind.
    bool isEqual(QEL_Surface3d const& other, double tol) const override;
    using QEL_Surface3d::getDomain;
    using QEL_Surface3d::setDomain;
    using QEL_Surface3d::trim;
    using QEL_Surface3d::extend;
    using QEL_Surface3d::createIsoCurve;
    /// The answers of the curve of direction u or v; for any other direction not closed, seam
    /// continuity -1, continuity 2147483646, no discontinuities (false), the unset domain and the
    /// unset snap tolerance (0 without the curve).
    ///@{
    bool isClosed(QEL_ParamDirection dir, double tol) const override;
    int getSeamContinuity(QEL_ParamDirection dir, double tol) const override;
    int getContinuityAt(QEL_ParamDirection dir, double t) const override;
    bool getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int continuity,
                                 bool candidatesOnly, bool geometric) const override;
    QEL_Interval getDomain(QEL_ParamDirection dir) const override;
    double getParameterSnapTolerance(QEL_ParamDirection dir) const override;
    ///@}
    /// Direction u or v: that curve; any other value: both.
    void setParameterSnapTolerance(QEL_ParamDirection dir, double tol) override;
    /// One evaluation of each curve; false when invalid or when a curve cannot be evaluated.
    bool evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override;
    /// The outside-evaluation flag and NURBS likeness of the curve of u or v, or of both for
    /// QEL_PARAM_BOTH; false when invalid.
    ///@{
    bool enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const override;
    bool isOutsideEvaluable(QEL_ParamDirection dir) const override;
    bool isNurbsLike(QEL_ParamDirection dir) const override;
    ///@}
    /// The edit done on the curve of direction u or v, which is shared: every holder of it sees
    /// the change, and so does the other direction when one curve serves both. False for any
    /// other direction, a refusal, an unset or collapsed range (setDomain, trim) and, for the
    /// smoothing, an invalid surface.
    ///@{
    bool setDomain(QEL_ParamDirection dir, QEL_Interval const& domain) override;
    bool revert(QEL_ParamDirection dir) override;
    bool smoothParameterization(QEL_ParamDirection dir, bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                QEL_ListOfDouble* newBreaks) override;
    bool trim(QEL_ParamDirection dir, QEL_Interval const& range) override;
    bool extend(QEL_ParamDirection dir, QEL_Interval const& range) override;
    ///@}
    /// Both curves' artificial weights removed; false when a curve is missing or refuses (the u
    /// curve first).
    bool removeArtificialWeights() override;
    /// The curve of u, of v, or of both for QEL_PARAM_BOTH (u first); false when a curve is
    /// missing or refuses and for any other direction.
    bool removeArtificialDiscontinuities(QEL_ParamDirection dir) override;
    /// The fit knot vector of the curve of u or v; empty when invalid or for any other direction.
    QEL_KnotVector getFitKnotVector(QEL_ParamDirection dir) const override;
    /// The curves change places; R stays. False when invalid.
    bool swapUV() override;
    /// The other direction's curve moved by the point of this direction's curve at t, less R.
    bool createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const override;
    /// The exact tensor product of the two NURBS forms: points P0_i + P1_j - R, weights w0_i w1_j.
    bool createNurbsSurface(QEL_NurbsSurface3d_ptr& surface) const override;

    /// Tolerance clamped to [1e-6, 0.1] (1e-5 for a negative one): R and both curves within it.
    bool isEqual(QEL_SumSurface const& other, double tol) const;

    /// The curve of direction u or v; an empty pointer for any other value.
    QEL_Curve3d_ptr const& getCurve(QEL_ParamDirection dir) const;
    /// Shares the curve; ignores an empty curve and a direction other than u or v.
    void setCurve(QEL_ParamDirection dir, QEL_Curve3d_ptr const& curve);
    /// The point R subtracted from the sum, unset by default; the setter stores it unchecked.
    ///@{
    QEL_3dPoint const& getOffsetPoint() const { return m_offsetPoint; }
    void setOffsetPoint(QEL_3dPoint const& r) { m_offsetPoint = r; }
    ///@}

private:
    /// The curve of dir when present, else null.
    QEL_Curve3d* curveOf(QEL_ParamDirection dir) const;

    QEL_Curve3d_ptr m_curves[2];
    QEL_3dPoint m_offsetPoint;
};
QEL_DECLARE_SMART_POINTER(QEL_SumSurface)
QEL_DECLARE_LIST(QEL_SumSurface_ptr)
