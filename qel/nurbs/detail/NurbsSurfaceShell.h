#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/String.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurfaceBase.h"
#include "qel/nurbs/detail/NurbsCurveShell.h"

class QEL_Geometry_ptr;

namespace qel_detail {

/// The public NURBS surface of one dimension, written once: a shell around the dimension-generic
/// core held by value that answers the surface interface T::Interface and forwards nearly every
/// member to the core member of the same name. T names the dimension:
///   Interface, Self, SelfPtr, SelfMatrix, Point, PointList, PointNet, Box, Trafo, CurvePtr,
///   NurbsCurve, NurbsCurvePtr, dimension, coordinates(Point&), coordinates(Point const&),
///   collapsed(PointList, tol).
/// The virtual members it adds to the interface are createNurbsRowCurve and toString, in this
/// order; the core evaluator (evaluate1d/2d/3d) is the concrete class's, since its name differs by
/// dimension.
template <class T>
class NurbsSurfaceShell : public T::Interface {
public:
    using Interface = typename T::Interface;
    using Self = typename T::Self;
    using SelfPtr = typename T::SelfPtr;
    using SelfMatrix = typename T::SelfMatrix;
    using Point = typename T::Point;
    using PointList = typename T::PointList;
    using PointNet = typename T::PointNet;
    using Box = typename T::Box;
    using Trafo = typename T::Trafo;
    using CurvePtr = typename T::CurvePtr;
    using NurbsCurvePtr = typename T::NurbsCurvePtr;

    /// Invalid until a factory or changeCharacteristics gives it a shape.
    NurbsSurfaceShell() : m_core(T::dimension) {}
    /// Degrees 1 to 32 and counts above them, else the surface stays empty; coordinates unset.
    NurbsSurfaceShell(size_t degreeU, size_t degreeV, size_t countU, size_t countV, bool rational)
        : m_core(T::dimension, degreeU, degreeV, countU, countV, rational)
    {
    }
    /// The knot vectors copied; coordinates unset, weights 1.
    NurbsSurfaceShell(QEL_KnotVector const& knotsU, QEL_KnotVector const& knotsV, bool rational)
        : m_core(T::dimension, knotsU, knotsV, rational)
    {
    }
    /// Rational when weights are given; the points, then the weights set row by row as far as the
    /// matrices reach. A net smaller than the knot vectors need, or a point or weight refused for
    /// not being finite, leaves the surface empty (invalid); a weight of 0 or below ends the
    /// weights, the rest keeping 1.
    NurbsSurfaceShell(QEL_KnotVector const& knotsU, QEL_KnotVector const& knotsV, PointNet const* points,
                      QEL_MatrixOfDouble const* weights);
    /// The bilinear patch with the corners (umin, vmin), (umax, vmin), (umax, vmax), (umin, vmax).
    NurbsSurfaceShell(Point const& p00, Point const& p10, Point const& p11, Point const& p01,
                      QEL_Interval const& domainU, QEL_Interval const& domainV);
    /// Deep copies: knots, net, weights, snap tolerances and outside-evaluation flags.
    ///@{
    NurbsSurfaceShell(const NurbsSurfaceShell& other) : Interface(other), m_core(other.m_core) {}
    NurbsSurfaceShell& operator=(const NurbsSurfaceShell& other)
    {
        if (this != &other) {
            Interface::operator=(other);
            m_core = other.m_core;
        }
        return *this;
    }
    ///@}
    /// Frees the net and the knots.
    ~NurbsSurfaceShell() override = default;

    /// A shape was given: storage for the whole net, usable knot vectors and finite stored
    /// coordinates.
    bool isValid() const override { return m_core.isValid(); }
    /// A deep copy; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// The box of the control net (it holds the surface when the weights are positive); false
    /// when invalid.
    bool getBoundingBox(Box& box) const override { return m_core.getBoundingBox(box); }
    /// Every stored point mapped by the full homogeneous matrix, so rational surfaces map exactly.
    bool transform(Trafo const& trafo) override { return m_core.transform(trafo); }
    /// Only NURBS surfaces of this dimension can be equal; the same object is without comparing.
    bool isEqual(Interface const& other, double tol) const override;
    /// Whether the boundary rows of dir meet within tol; false when invalid.
    bool isClosed(QEL_ParamDirection dir, double tol) const override { return m_core.isClosed(dir, tol); }
    /// A periodic seam, or a closed direction clamped at both ends.
    bool isSeamShiftable(QEL_ParamDirection dir, double tol) const override;
    /// The continuity, discontinuity, domain, snap-tolerance, outside-evaluation and edit members
    /// of direction dir, as QEL_NurbsSurfaceBase answers them: an edit keeps the shape where it
    /// is exact and leaves the surface as it was when it fails; a direction other than u and v
    /// is refused (false, the unset value, -1 or 2147483646).
    ///@{
    int getSeamContinuity(QEL_ParamDirection dir, double tol) const override
    {
        return m_core.getSeamContinuity(dir, tol);
    }
    int getContinuityAt(QEL_ParamDirection dir, double t) const override { return m_core.getContinuityAt(dir, t); }
    bool getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int continuity,
                                 bool candidatesOnly, bool geometric) const override
    {
        return m_core.getInnerDiscontinuities(dir, parameters, continuity, candidatesOnly, geometric);
    }
    double getPrevDiscontinuity(QEL_ParamDirection dir, double t, int continuity, bool candidatesOnly,
                                bool geometric) const override
    {
        return m_core.getPrevDiscontinuity(dir, t, continuity, candidatesOnly, geometric);
    }
    double getNextDiscontinuity(QEL_ParamDirection dir, double t, int continuity, bool candidatesOnly,
                                bool geometric) const override
    {
        return m_core.getNextDiscontinuity(dir, t, continuity, candidatesOnly, geometric);
    }
    using Interface::getDomain;
    QEL_Interval getDomain(QEL_ParamDirection dir) const override { return m_core.getDomain(dir); }
    using Interface::setDomain;
    bool setDomain(QEL_ParamDirection dir, QEL_Interval const& domain) override
    {
        return m_core.setDomain(dir, domain);
    }
    double getParameterSnapTolerance(QEL_ParamDirection dir) const override
    {
        return m_core.getParameterSnapTolerance(dir);
    }
    void setParameterSnapTolerance(QEL_ParamDirection dir, double tol) override
    {
        m_core.setParameterSnapTolerance(dir, tol);
    }
    bool enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const override
    {
        return m_core.enableOutsideEvaluation(dir, enable);
    }
    bool isOutsideEvaluable(QEL_ParamDirection dir) const override { return m_core.isOutsideEvaluable(dir); }
    bool revert(QEL_ParamDirection dir) override { return m_core.revert(dir); }
    bool smoothParameterization(QEL_ParamDirection dir, bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                QEL_ListOfDouble* newBreaks) override
    {
        return m_core.smoothParameterization(dir, keepWeights, oldBreaks, newBreaks);
    }
    bool removeArtificialWeights() override { return m_core.removeArtificialWeights(); }
    bool removeArtificialDiscontinuities(QEL_ParamDirection dir) override
    {
        return m_core.removeArtificialDiscontinuities(dir);
    }
    using Interface::trim;
    bool trim(QEL_ParamDirection dir, QEL_Interval const& range) override { return m_core.trim(dir, range); }
    using Interface::extend;
    bool extend(QEL_ParamDirection dir, QEL_Interval const& range) override { return m_core.extend(dir, range); }
    bool shiftSeam(QEL_ParamDirection dir, double t, bool noInsertion, double relativeTolerance,
                   double tolerance) override
    {
        return m_core.shiftSeam(dir, t, noInsertion, relativeTolerance, tolerance);
    }
    ///@}
    /// A copy of the knot vector of dir; empty for QEL_PARAM_BOTH.
    QEL_KnotVector getFitKnotVector(QEL_ParamDirection dir) const override;
    /// Exchanges u and v: the net transposed, the knot vectors swapped; false when invalid.
    bool swapUV() override { return m_core.swapUV(); }
    /// Always true.
    bool isNurbsLike(QEL_ParamDirection) const override { return true; }
    /// The NURBS iso curves of createNurbsIsoCurve; the output changes only on success.
    ///@{
    bool createIsoCurve(QEL_SurfaceSide side, CurvePtr& curve) const override;
    bool createIsoCurve(QEL_ParamDirection dir, double t, CurvePtr& curve) const override;
    ///@}
    /// A clamped side is its boundary row; otherwise the iso curve at the domain bound.
    bool createNurbsIsoCurve(QEL_SurfaceSide side, NurbsCurvePtr& curve) const override;
    /// The output holds a new curve also when the result is false.
    bool createNurbsIsoCurve(QEL_ParamDirection dir, double t, NurbsCurvePtr& curve) const override;
    /// A deep copy; false for an invalid surface, the output then untouched.
    bool createNurbsSurface(SelfPtr& surface) const override;
    /// The control row with index `index` along dir, as a curve along the other direction.
    virtual bool createNurbsRowCurve(QEL_ParamDirection dir, size_t index, NurbsCurvePtr& curve) const;
    /// The text report.
    virtual void toString(QEL_String& text, bool append) const { m_core.toString(text, append); }

    /// Resizes to a countU by countV net of the degrees, the stored doubles kept where they are;
    /// false, nothing changed, for a degree of 0 or above 32, a count not above its degree or
    /// without memory.
    bool changeCharacteristics(size_t degreeU, size_t degreeV, size_t countU, size_t countV)
    {
        return m_core.changeCharacteristics(degreeU, degreeV, countU, countV);
    }
    /// The control point count along dir (u for any value but QEL_PARAM_V).
    size_t getControlPointCount(QEL_ParamDirection dir) const { return m_core.getControlPointCount(dir); }
    /// The number of control points of the net, countU * countV.
    size_t getControlPointCount() const { return m_core.getControlPointCount(); }
    /// Control point (i, j); false outside the net or for a zero weight.
    bool getControlPoint(size_t i, size_t j, Point& p) const
    {
        return m_core.getControlPoint(i, j, T::coordinates(p));
    }
    /// Control point (i, j), its weight kept; false, nothing changed, outside the net or for
    /// coordinates that are not finite once weighted.
    bool setControlPoint(size_t i, size_t j, Point const& p) { return m_core.setControlPoint(i, j, T::coordinates(p)); }
    /// The points whose index along dir is `index`, running along the other direction.
    bool getControlPointRow(QEL_ParamDirection dir, size_t index, PointList& row) const;
    /// False unless the row has the other direction's count; written in order up to the first
    /// failure.
    bool setControlPointRow(QEL_ParamDirection dir, size_t index, PointList const& row);
    /// Resized to countU x countV, read row by row up to the first failure.
    bool getControlPoints(PointNet& net) const;
    /// False, changing nothing, unless the net has countU rows and countV columns; a refused
    /// point stops the writing, the points before it set.
    bool setControlPoints(PointNet const& net);
    /// Weights, degrees, knots, spans and Bezier tests, as QEL_NurbsSurfaceBase answers them:
    /// weight 1 on a polynomial surface, the unset weight outside the net; a weight to set must be
    /// positive and finite, on a rational surface; knot edits leave the net alone.
    ///@{
    double getControlWeight(size_t i, size_t j) const { return m_core.getControlWeight(i, j); }
    void getControlWeights(QEL_MatrixOfDouble& weights) const { m_core.getControlWeights(weights); }
    bool setControlWeight(size_t i, size_t j, double w) { return m_core.setControlWeight(i, j, w); }
    bool setControlWeights(QEL_MatrixOfDouble const& weights) { return m_core.setControlWeights(weights); }
    size_t getDegree(QEL_ParamDirection dir) const { return m_core.getDegree(dir); }
    bool isRational() const { return m_core.isRational(); }
    QEL_KnotVector const& getKnotVector(QEL_ParamDirection dir) const { return m_core.getKnotVector(dir); }
    size_t getKnotCount(QEL_ParamDirection dir) const { return m_core.getKnotCount(dir); }
    size_t getKnotMultiplicity(QEL_ParamDirection dir, size_t i) const { return m_core.getKnotMultiplicity(dir, i); }
    double getKnotValue(QEL_ParamDirection dir, size_t i) const { return m_core.getKnotValue(dir, i); }
    bool getKnotValues(QEL_ParamDirection dir, QEL_ListOfDouble& values) const
    {
        return m_core.getKnotValues(dir, values);
    }
    bool setKnotValue(QEL_ParamDirection dir, size_t i, double value) { return m_core.setKnotValue(dir, i, value); }
    bool setKnotValues(QEL_ParamDirection dir, QEL_ListOfDouble const& values)
    {
        return m_core.setKnotValues(dir, values);
    }
    double getGrevilleAbscissa(QEL_ParamDirection dir, size_t i) const { return m_core.getGrevilleAbscissa(dir, i); }
    bool getGrevilleAbscissae(QEL_ParamDirection dir, QEL_ListOfDouble& abscissae) const
    {
        return m_core.getGrevilleAbscissae(dir, abscissae);
    }
    QEL_Interval getSpan(QEL_ParamDirection dir, size_t j) const { return m_core.getSpan(dir, j); }
    size_t getSpanCount(QEL_ParamDirection dir) const { return m_core.getSpanCount(dir); }
    size_t getSpanIndex(QEL_ParamDirection dir, double t) const { return m_core.getSpanIndex(dir, t); }
    bool getSpanVector(QEL_ParamDirection dir, QEL_ListOfDouble& breaks) const
    {
        return m_core.getSpanVector(dir, breaks);
    }
    double getWeightAt(double u, double v, QEL_LimitSide sideU, QEL_LimitSide sideV) const
    {
        return m_core.getWeightAt(u, v, sideU, sideV);
    }
    bool isBezierPatch(size_t spanU, size_t spanV) const { return m_core.isBezierPatch(spanU, spanV); }
    bool isBezierSpan(QEL_ParamDirection dir, size_t span) const { return m_core.isBezierSpan(dir, span); }
    bool isBezierSurface() const { return m_core.isBezierSurface(); }
    bool isPiecewiseBezierSurface() const { return m_core.isPiecewiseBezierSurface(); }
    bool isClamped(QEL_ParamDirection dir, QEL_CurveSide side) const { return m_core.isClamped(dir, side); }
    bool setClamped(QEL_ParamDirection dir, QEL_CurveSide side) { return m_core.setClamped(dir, side); }
    bool isCompatible(Self const& other, bool countsOnly) const
    {
        return m_core.isCompatible(other.base(), countsOnly);
    }
    bool isEqual(Self const& other, double tol) const { return m_core.isEqual(other.base(), tol); }
    bool isTrueRational() const { return m_core.isTrueRational(); }
    bool makeClampedUniform(QEL_ParamDirection dir, QEL_Interval const& domain)
    {
        return m_core.makeClampedUniform(dir, domain);
    }
    bool makeUniform(QEL_ParamDirection dir, QEL_Interval const& domain) { return m_core.makeUniform(dir, domain); }
    ///@}

    // Per-direction edits, run on the rows of the net: each keeps the shape where it is exact
    // and leaves the surface as it was when it fails.

    /// Knot insertion along dir, as QEL_NurbsCurveBase::insertKnot inserts: t is in/out, the
    /// value used after snapping; multiplicity at most the degree. False, nothing changed, for a
    /// direction other than u and v or a refusal.
    bool insertKnot(QEL_ParamDirection dir, double& t, size_t multiplicity, double tolerance, bool additive)
    {
        return m_core.insertKnot(dir, t, multiplicity, tolerance, additive);
    }
    /// Every value of the list inserted along dir (the list receives the values used); true for
    /// an empty list, false, nothing changed, for another direction or a refusal.
    bool insertKnots(QEL_ParamDirection dir, QEL_ListOfDouble& values, double tolerance, bool additive)
    {
        return m_core.insertKnots(dir, values, tolerance, additive);
    }
    /// count more copies of stored knot index of dir, the multiplicity staying at most the degree;
    /// false, nothing changed, otherwise.
    bool raiseKnotMultiplicity(QEL_ParamDirection dir, size_t index, size_t count)
    {
        return m_core.raiseKnotMultiplicity(dir, index, count);
    }
    /// The degree of dir raised by one, or to degree (true when it is there already), the shape
    /// kept; false, nothing changed, when invalid, for another direction or beyond degree 32.
    ///@{
    bool incrementDegree(QEL_ParamDirection dir) { return m_core.incrementDegree(dir); }
    bool raiseDegree(QEL_ParamDirection dir, size_t degree) { return m_core.raiseDegree(dir, degree); }
    ///@}
    /// The degree of dir lowered by approximation with the weight (keepKnots: on the same
    /// breaks), so the shape may move; true when it is there already, false, nothing changed,
    /// when invalid, for another direction, degree 0, a higher degree or a failed approximation.
    bool reduceDegree(QEL_ParamDirection dir, size_t degree, bool keepKnots, QEL_ApproxUtils::Weight const& weight)
    {
        return m_core.reduceDegree(dir, degree, keepKnots, weight);
    }
    /// The knots of span `span` of dir, of the patch (spanU, spanV) or of every span raised to
    /// the degree: the same shape in Bezier pieces. False, nothing changed, for a span that does
    /// not exist or a failed insertion.
    ///@{
    bool convertToBezierSpan(QEL_ParamDirection dir, size_t span) { return m_core.convertToBezierSpan(dir, span); }
    bool convertToBezierPatch(size_t spanU, size_t spanV) { return m_core.convertToBezierPatch(spanU, spanV); }
    bool convertToPiecewiseBezierSurface() { return m_core.convertToPiecewiseBezierSurface(); }
    ///@}
    /// The knots of dir (both for QEL_PARAM_BOTH) clamped at side with the shape kept; false,
    /// nothing changed, when invalid or when the edit fails.
    bool convertToClamped(QEL_ParamDirection dir, QEL_CurveSide side) { return m_core.convertToClamped(dir, side); }
    /// The number of control rows of dir removed, 0 when the surface did not change.
    ///@{
    size_t removeControlPointRow(QEL_ParamDirection dir, size_t index)
    {
        return m_core.removeControlPointRow(dir, index);
    }
    size_t removeControlPointRows(QEL_ParamDirection dir, QEL_ListOfSizeType const& indices)
    {
        return m_core.removeControlPointRows(dir, indices);
    }
    ///@}
    /// The seam of dir brought down to the continuity; true when it is there already or 0,
    /// false, nothing changed, when it is lower or the edit fails.
    bool reduceSeamContinuity(QEL_ParamDirection dir, int continuity)
    {
        return m_core.reduceSeamContinuity(dir, continuity);
    }
    /// The seam of a closed direction moved by shift spans; true for 0, false, nothing changed,
    /// for an open direction or a failed edit.
    bool shiftSeam(QEL_ParamDirection dir, int shift, double tolerance) { return m_core.shiftSeam(dir, shift, tolerance); }
    /// The pieces below and above t go into the cores of lower and upper.
    bool split(QEL_ParamDirection dir, double t, Self& lower, Self& upper, double tolerance) const
    {
        return m_core.split(dir, t, lower.base(), upper.base(), tolerance);
    }

    /// Makes the surface rational (weights 1, the shape kept) or polynomial (the weights dropped,
    /// the shape changes unless they were all equal); false only without memory.
    bool setRational(bool rational) { return m_core.setRational(rational); }
    /// The end weights of the other direction set by a reparameterisation that keeps the shape
    /// (see QEL_NurbsSurfaceBase::setLimitWeights); false, nothing changed, when refused.
    ///@{
    bool setLimitWeights(QEL_ParamDirection dir, double t, double w0, double w1, double* factor)
    {
        return m_core.setLimitWeights(dir, t, w0, w1, factor);
    }
    bool setLimitWeights(QEL_SurfaceSide side, double w0, double w1, double* factor)
    {
        return m_core.setLimitWeights(side, w0, w1, factor);
    }
    ///@}

    /// Row curves: a new curve is left in out also when the read fails; false for an empty curve
    /// pointer on writing.
    ///@{
    bool getRowCurve(QEL_SurfaceSide side, size_t index, NurbsCurvePtr& out) const;
    bool setRowCurve(QEL_SurfaceSide side, size_t index, NurbsCurvePtr const& curve);
    ///@}

    /// Factories: each gives this surface a new shape and stops at the first failing step.
    ///@{
    bool createPlane(Point const& p0, Point const& p1, Point const& p2, QEL_Interval const& domainU,
                     QEL_Interval const& domainV, double tol);
    bool createBezierSurface(PointNet const& net, QEL_Interval const& domainU, QEL_Interval const& domainV);
    ///@}

    /// The boundary row of the side fits into a ball of diameter tol.
    bool isCollapsed(QEL_SurfaceSide side, double tol) const;
    /// One Bezier patch per pair of spans, clamped over its span rectangle. On failure the
    /// matrix keeps the patches made so far and empty pointers elsewhere.
    bool getBezierPatches(SelfMatrix& patches) const;

    /// The core, for the library's algorithms that work on it directly.
    ///@{
    QEL_NurbsSurfaceBase& base() { return m_core; }
    QEL_NurbsSurfaceBase const& base() const { return m_core; }
    ///@}

protected:
    /// Stored (homogeneous) coordinates of control point (i, j); null outside the net.
    ///@{
    double* getCP(size_t i, size_t j) { return m_core.getCP(i, j); }
    double const* getCP(size_t i, size_t j) const { return m_core.getCP(i, j); }
    ///@}

private:
    /// out := a new empty curve, then fill(its core) decides; the curve stays also on failure.
    template <class Fill>
    static bool intoNewCurve(NurbsCurvePtr& out, Fill const& fill);

    QEL_NurbsSurfaceBase m_core;
};

} // namespace qel_detail
