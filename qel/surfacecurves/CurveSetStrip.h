#pragma once

#include <cstddef>

#include "qel/geometry/Curve1dPoint.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/utils/MeasureUtils.h"

class QEL_CurveSetStrip_ptr;

/// A strip whose cross derivatives are stored as curves: the position curve C0 and up to four
/// row curves C1 .. C4 on one parameterisation, the rows of a Bezier expansion of degree 4 across:
/// the strip is the germ at u = 0 of S(t, u) = sum_k B_k(u) C_k(t), with B_k the Bernstein
/// polynomials of degree 4 in the cross parameter u. So Derivative(1, j) = 4 (C1 - C0)^(j),
/// Derivative(2, j) = 12 (C2 - 2 C1 + C0)^(j), and so on. The rows present are 1 to the maximum
/// cross-derivative depth.
///
/// A strip made from one curve shares it and carries no cross derivatives (depth 0). The strips
/// between two strips and along a NURBS surface border build their own NURBS rows. Copies clone
/// the curves; edits change the held curves for every holder, or, when refused, nothing.
class QEL_CurveSetStrip : public QEL_Strip {
    QEL_DECLARE_CLASS(QEL_CurveSetStrip, QEL_Strip)

    /// The number of curve slots: the position curve C0 and the rows C1 .. C4.
    static constexpr std::size_t CURVE_COUNT = 5;

    /// Shares the curve; an empty curve leaves the strip invalid with both depths 4.
    explicit QEL_CurveSetStrip(QEL_Curve3d_ptr const& curve);

    /// Between two strips: at every parameter the weighted average (weight w on the second) of
    /// the two strips' germs, the strips matched by parameter or by the measure quantity, each
    /// first corrected near its ends onto the end records where they are given (two records, the
    /// start and the end of its range; a record of negative depth is a free end). Ranges are used
    /// when valid, increasing, inside and not equal to the strip's domain. knotSource 1 or 2 takes
    /// the first or second strip's fit knot vector, any other value a knot vector common to both.
    /// Fails into an invalid strip.
    ///@{
    QEL_CurveSetStrip(QEL_Strip_ptr const& first, QEL_Strip_ptr const& second, QEL_Interval const& firstRange,
                      QEL_Interval const& secondRange, QEL_Surface3dPoint const* const firstEnds,
                      QEL_Surface3dPoint const* const secondEnds, bool reverseSecond, bool averageCurvePoints,
                      double averageWeight, int averageMode, int knotSource, bool mergeKnots,
                      QEL_MeasureUtils::Quantity quantity, double quantityWeight, int depth);
    QEL_CurveSetStrip(QEL_Strip_ptr const& first, QEL_Strip_ptr const& second, bool averageCurvePoints,
                      double averageWeight, int averageMode, int knotSource, bool mergeKnots,
                      QEL_MeasureUtils::Quantity quantity, double quantityWeight);
    ///@}

    /// Along the border of a NURBS surface: C0 the side's control row, the rows made from the
    /// next four control rows so that the cross derivatives into the surface (exact for a
    /// non-rational surface) are the surface's. Any other surface, or side -1, gives an invalid
    /// strip.
    QEL_CurveSetStrip(QEL_SurfaceSide side, QEL_Surface3d_ptr const& surface);
    /// Then trimmed to the range when both its ends lie in the domain, reverted when it decreases.
    QEL_CurveSetStrip(QEL_SurfaceSide side, QEL_Surface3d_ptr const& surface, QEL_Interval const& range);
    /// Then, after a trim, bent at its two ends so that its germ there is ends[0] and ends[1]
    /// (records of negative depth leave that end free).
    QEL_CurveSetStrip(QEL_SurfaceSide side, QEL_Surface3d_ptr const& surface, QEL_Interval const& range,
                      QEL_Surface3dPoint const* const ends);

    /// Copies clone the curves.
    ///@{
    QEL_CurveSetStrip(QEL_CurveSetStrip const& other);
    QEL_CurveSetStrip& operator=(QEL_CurveSetStrip const& other);
    ///@}
    /// Releases the curves.
    ~QEL_CurveSetStrip() override;

    bool isValid() const override;
    QEL_Geometry_ptr clone() const override;
    /// C0's box; the rows are not included.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Every curve and the strip base, or, when one refuses, nothing.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// C0's answers; false, -1, 2147483646 or an unset interval when invalid.
    ///@{
    bool isSeamShiftable(double tol) const override;
    int getSeamContinuity(double tol) const override;
    int getContinuityAt(double t) const override;
    QEL_Interval getDomain() const override;
    ///@}
    /// Every curve and the strip base, or, when one refuses, nothing.
    bool setDomain(QEL_Interval const& domain) override;
    /// C0's snap tolerance (0 without C0); setting it sets every curve's.
    ///@{
    double getParameterSnapTolerance() const override;
    void setParameterSnapTolerance(double tol) override;
    ///@}
    /// (0, 0, 0) when invalid.
    QEL_3dPoint getPointAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    /// C0's; the rows play no part.
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override;
    /// Every curve's; false when invalid.
    ///@{
    bool enableOutsideEvaluation(bool enable) const override;
    bool isOutsideEvaluable() const override;
    ///@}
    /// C0's; the rows play no part. False or empty when invalid.
    ///@{
    bool isNurbsLike() const override;
    bool isNurbsConvertible() const override;
    bool createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const override;
    QEL_NurbsCurve3d_ptr getNurbsCurve(bool copy) const override;
    ///@}
    /// Every curve and the strip base, or, when one refuses, nothing.
    bool revert() override;
    /// The rows follow C0's parameter mapping.
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    /// The same edit on every curve (and the strip base), or, when one refuses, nothing.
    ///@{
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities() override;
    bool trim(QEL_Interval const& range) override;
    bool extend(QEL_Interval const& range) override;
    ///@}
    /// Every curve's seam shift, the cross directions rolled along; false, nothing changed, for a
    /// strip that is not closed or lacks any of the five curves.
    bool shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance) override;
    /// C0's fit knot vector; empty when invalid.
    QEL_KnotVector getFitKnotVector() const override;

    bool reduceSeamContinuity(int continuity) override;
    /// Every curve becomes its NURBS form, or, when one cannot, none does.
    void convertToNurbs() override;
    /// NURBS-like strips only; every row's end weights scale as C0's, so the rows keep C0's
    /// parameterisation. ratio receives C0's factor.
    bool setLimitWeights(double w0, double w1, double* ratio) override;
    /// Partials by the row differences; those needing a row the strip does not have are zero.
    /// Reset and false for an invalid strip, a failed curve or an overflowing combination.
    bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                            QEL_LimitSide side) const override;
    /// The same record: the base germ is the surface point.
    bool evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                QEL_LimitSide side) const override;

    /// Joins other behind (or before) this strip; rows only one strip has are dropped, and the
    /// depth becomes the smaller one. other is given the part of the new domain it occupies.
    /// False, neither strip changed, when a curve cannot be joined.
    virtual bool append(QEL_CurveSetStrip_ptr const& other, bool atFront, double tolerance);
    /// C0, shared.
    virtual QEL_Curve3d_ptr getCurve() const { return m_curves[0]; }
    /// Curve k (0 = C0), shared; empty for a row the strip does not have.
    QEL_Curve3d_ptr getCurve(std::size_t k) const { return k < CURVE_COUNT ? m_curves[k] : QEL_Curve3d_ptr(); }

    /// Moves the end control points of every curve so that the germ at the start and the end is
    /// ends[0] and ends[1] (a record of negative depth keeps that end). NURBS rows on C0's knot
    /// vector only; false, nothing changed, otherwise or when an alignment refuses.
    bool align(QEL_Surface3dPoint const* const ends);
    /// Re-parameterises across: the cross parameter u becomes g(u'), g's derivatives those of
    /// the change at 0. Control point by control point, so NURBS rows on C0's knot vector only.
    bool applyTrafoAcross(QEL_Curve1dPoint const& g);

private:
    QEL_CurveSetStrip() : QEL_Strip(4, 4) {}

    /// Replace installs the edited clones; InPlace edits the held curves once every clone took it.
    enum class EditMode { Replace, InPlace };
    /// Runs the edit on clones of every present curve; only when every one succeeded the curves
    /// change, by the mode.
    template <class Edit>
    bool editCurves(Edit&& edit, EditMode mode);
    /// The base part, then the curves; the base state comes back when either fails.
    template <class BaseEdit, class Edit>
    bool editWithBase(BaseEdit&& baseEdit, Edit&& edit, EditMode mode);

    void createCurves(QEL_Strip_ptr const& first, QEL_Strip_ptr const& second, QEL_Interval const& firstRange,
                      QEL_Interval const& secondRange, QEL_Surface3dPoint const* const firstEnds,
                      QEL_Surface3dPoint const* const secondEnds, bool reverseSecond, bool averageCurvePoints,
                      double averageWeight, int averageMode, int knotSource, bool mergeKnots,
                      QEL_MeasureUtils::Quantity quantity, double quantityWeight, int depth);
    void createCurves(QEL_SurfaceSide side, QEL_Surface3d_ptr const& surface);
    void trimBorder(QEL_Interval const& range, QEL_Surface3dPoint const* const ends);
    void alignBorderEnds(QEL_Interval range, QEL_Surface3dPoint const* const ends);
    bool evaluable() const;

    QEL_Curve3d_ptr m_curves[CURVE_COUNT];
};
QEL_DECLARE_SMART_POINTER(QEL_CurveSetStrip)
QEL_DECLARE_LIST(QEL_CurveSetStrip_ptr)
