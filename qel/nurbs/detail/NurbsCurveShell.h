#pragma once

#include <cmath>
#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/String.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurveBase.h"

class QEL_Geometry_ptr;

namespace qel_detail {

/// The point side of the shell traits for planar and space points (P converts to its coordinates).
template <class P, class V, size_t N>
struct NurbsFramePointTraits {
    using Point = P;
    using Vector = V;
    static constexpr size_t dimension = N;
    static double* coordinates(P& p) { return p; }
    static double const* coordinates(P const& p) { return p; }
    static P loadPoint(double const* data) { return P(data); }
    static P unsetPoint() { return P::Unset; }
    static bool isFinite(P const& p)
    {
        for (size_t c = 0; c < N; ++c)
            if (!std::isfinite(p[c]) || p[c] == QEL_UNSET)
                return false;
        return true;
    }
    static bool separated(P const& a, P const& b, double tol) { return a.DistSqr(b) >= tol * tol; }
};

/// The same for scalar curves, whose points are plain doubles.
struct NurbsScalarPointTraits {
    using Point = double;
    static constexpr size_t dimension = 1;
    static double* coordinates(double& p) { return &p; }
    static double const* coordinates(double const& p) { return &p; }
    static double loadPoint(double const* data) { return *data; }
    static double unsetPoint() { return QEL_UNSET; }
    static bool isFinite(double p) { return std::isfinite(p) && p != QEL_UNSET; }
    static bool separated(double a, double b, double tol) { return std::fabs(b - a) >= tol; }
};

/// The public NURBS curve of one dimension, written once: a shell around the dimension-generic
/// core held by value that answers the curve interface T::Interface and forwards nearly every
/// member to the core member of the same name. T names the dimension:
///   Interface, Self, SelfPtr, Point, PointList, Box, Trafo, dimension,
///   coordinates(Point&) -> double*, coordinates(Point const&) -> double const*, unsetPoint().
/// The only virtual member it adds to the interface is toString; the core evaluator
/// (evaluate1d/2d/3d) is the concrete class's, since its name differs by dimension.
template <class T>
class NurbsCurveShell : public T::Interface {
public:
    using Interface = typename T::Interface;
    using Self = typename T::Self;
    using SelfPtr = typename T::SelfPtr;
    using Point = typename T::Point;
    using PointList = typename T::PointList;
    using Box = typename T::Box;
    using Trafo = typename T::Trafo;

    /// Invalid until a factory or changeCharacteristics gives it a shape.
    NurbsCurveShell() : m_core(T::dimension) {}
    /// Degree 1 to 32 and count > degree, else the curve stays empty; coordinates unset.
    NurbsCurveShell(size_t degree, size_t count, bool rational) : m_core(T::dimension, degree, count, rational) {}
    /// The knot vector copied; coordinates unset, weights 1.
    NurbsCurveShell(QEL_KnotVector const& knots, bool rational) : m_core(T::dimension, knots, rational) {}
    /// Rational when weights are given; the points and weights set in order as far as the lists
    /// reach. A point or weight refused for not being finite leaves the curve empty (invalid); a
    /// weight of 0 or below ends the weights, the rest keeping 1.
    NurbsCurveShell(QEL_KnotVector const& knots, PointList const* points, QEL_ListOfDouble const* weights);
    /// The straight segment from a to b over the domain.
    NurbsCurveShell(Point const& a, Point const& b, QEL_Interval const& domain);
    /// Deep copies: knots, points, weights, snap tolerance and outside-evaluation flag.
    ///@{
    NurbsCurveShell(const NurbsCurveShell& other) : Interface(other), m_core(other.m_core) {}
    NurbsCurveShell& operator=(const NurbsCurveShell& other)
    {
        if (this != &other) {
            Interface::operator=(other);
            m_core = other.m_core;
        }
        return *this;
    }
    ///@}
    /// Frees the points and knots.
    ~NurbsCurveShell() override = default;

    /// A shape was given: a point dimension, a stride that fits the rational flag, storage for
    /// every point, usable knots and finite stored coordinates.
    bool isValid() const override { return m_core.isValid(); }
    /// A deep copy; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// The box of the control polygon (it holds the curve when the weights are positive); false
    /// when invalid.
    bool getBoundingBox(Box& box) const override { return m_core.getBoundingBox(box); }
    /// Every stored point mapped by the full homogeneous matrix, so rational curves map exactly.
    bool transform(Trafo const& trafo) override { return m_core.transform(trafo); }
    /// Only NURBS curves of this dimension can be equal; the same object is without comparing.
    bool isEqual(Interface const& other, double tol) const override;
    /// A periodic seam, or the end points within tol; false when invalid.
    bool isClosed(double tol) const override { return m_core.isClosed(tol); }
    /// A periodic seam, or a closed curve clamped at both ends.
    bool isSeamShiftable(double tol) const override;
    /// The continuity of a periodic seam (the knots' periodic order with matching control
    /// points); -1 for any other curve and when invalid.
    int getSeamContinuity(double tol) const override { return m_core.getSeamContinuity(tol); }
    /// The knots' continuity at t, within the snap tolerance.
    int getContinuityAt(double t) const override { return m_core.getContinuityAt(t); }
    /// The knots where the continuity drops below continuity (with knotsOnly, every such knot;
    /// else only where the one-sided derivatives really differ). False when invalid or for a
    /// continuity below -1; the neighbours: the unset value then, the domain end when there is none.
    ///@{
    bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool knotsOnly,
                                 bool geometric) const override
    {
        return m_core.getInnerDiscontinuities(parameters, continuity, knotsOnly, geometric);
    }
    double getPrevDiscontinuity(double t, int continuity, bool knotsOnly, bool geometric) const override
    {
        return m_core.getPrevDiscontinuity(t, continuity, knotsOnly, geometric);
    }
    double getNextDiscontinuity(double t, int continuity, bool knotsOnly, bool geometric) const override
    {
        return m_core.getNextDiscontinuity(t, continuity, knotsOnly, geometric);
    }
    ///@}
    /// The knots' domain; the unset interval without knots.
    QEL_Interval getDomain() const override { return m_core.getDomain(); }
    /// The knots mapped affinely onto the domain; false, nothing changed, when they refuse it.
    bool setDomain(QEL_Interval const& domain) override { return m_core.setDomain(domain); }
    /// The breaks oldParameters (from domain start to end) moved onto newParameters, both
    /// ascending, the shape kept; false, nothing changed, otherwise or when invalid.
    bool reparameterize(QEL_ListOfDouble const& oldParameters, QEL_ListOfDouble const& newParameters) override
    {
        return m_core.reparameterize(oldParameters, newParameters);
    }
    /// The parameter snap tolerance, 1e-6 relative to the domain length by default. The setter
    /// ignores NaN; a negative tol restores 1e-6, a positive one is held between 2.2e-16 and the
    /// knots' largest snap tolerance.
    ///@{
    double getParameterSnapTolerance() const override { return m_core.getParameterSnapTolerance(); }
    void setParameterSnapTolerance(double tol) override { m_core.setParameterSnapTolerance(tol); }
    ///@}
    /// A clamped end is its control point; otherwise the curve is evaluated there. The unset
    /// point when there is none.
    ///@{
    Point getPointAtStart() const override;
    Point getPointAtEnd() const override;
    ///@}
    /// The outside-evaluation flag, off by default; enabling always answers true.
    ///@{
    bool enableOutsideEvaluation(bool enable) const override { return m_core.enableOutsideEvaluation(enable); }
    bool isOutsideEvaluable() const override { return m_core.isOutsideEvaluable(); }
    ///@}
    /// Always true.
    bool isNurbsLike() const override { return true; }
    /// A deep copy; false for an invalid curve, the output then untouched.
    bool createNurbsCurve(SelfPtr& result) const override;
    /// This very object, or a deep copy; never fails.
    SelfPtr getNurbsCurve(bool copy) const override;
    /// The edits of QEL_NurbsCurveBase: each keeps the shape where it is exact and leaves the
    /// curve as it was when it fails.
    ///@{
    bool revert() override { return m_core.revert(); }
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override
    {
        return m_core.smoothParameterization(keepWeights, oldBreaks, newBreaks);
    }
    bool removeArtificialWeights() override { return m_core.removeArtificialWeights(); }
    bool removeArtificialDiscontinuities() override { return m_core.removeArtificialDiscontinuities(); }
    bool trim(QEL_Interval const& range) override { return m_core.trim(range); }
    bool extend(QEL_Interval const& range) override { return m_core.extend(range); }
    bool shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance) override
    {
        return m_core.shiftSeam(t, noInsertion, relativeTolerance, tolerance);
    }
    ///@}
    /// The curve's own knot vector.
    QEL_KnotVector getFitKnotVector() const override { return m_core.getKnotVector(); }
    /// The text report.
    virtual void toString(QEL_String& text, bool append) const { m_core.toString(text, append); }

    /// Resizes to count points of the degree, the stored doubles kept where they are; false,
    /// nothing changed, for a degree of 0 or above 32, a count not above the degree or without memory.
    bool changeCharacteristics(size_t degree, size_t count) { return m_core.changeCharacteristics(degree, count); }
    /// The number of control points; 0 without a shape.
    size_t getControlPointCount() const { return m_core.getControlPointCount(); }
    /// Control point i; false without it or for a zero weight.
    bool getControlPoint(size_t i, Point& p) const { return m_core.getControlPoint(i, T::coordinates(p)); }
    /// Control point i, its weight kept; false, nothing changed, without it or for coordinates
    /// that are not finite once weighted.
    bool setControlPoint(size_t i, Point const& p) { return m_core.setControlPoint(i, T::coordinates(p)); }
    /// Resized to the count, read in order up to the first failure; the last read's result.
    bool getControlPoints(PointList& points) const;
    /// False unless the list has the control-point count; written in order up to the first
    /// failure. Never changes the count.
    bool setControlPoints(PointList const& points);
    /// Weights, degree, knots and spans, as QEL_NurbsCurveBase and QEL_KnotVector answer them:
    /// weight 1 on a polynomial curve, the unset weight without point i; a weight to set must be
    /// positive and finite, on a rational curve.
    ///@{
    double getControlWeight(size_t i) const { return m_core.getControlWeight(i); }
    void getControlWeights(QEL_ListOfDouble& weights) const { m_core.getControlWeights(weights); }
    bool setControlWeight(size_t i, double w) { return m_core.setControlWeight(i, w); }
    size_t getDegree() const { return m_core.getDegree(); }
    bool isRational() const { return m_core.isRational(); }
    QEL_KnotVector const& getKnotVector() const { return m_core.getKnotVector(); }
    size_t getKnotCount() const { return m_core.getKnotCount(); }
    double getKnotValue(size_t i) const { return m_core.getKnotValue(i); }
    bool getKnotValues(QEL_ListOfDouble& knots) const { return m_core.getKnotValues(knots); }
    bool setKnotValue(size_t i, double value) { return m_core.setKnotValue(i, value); }
    bool setKnotValues(QEL_ListOfDouble const& knots) { return m_core.setKnotValues(knots); }
    size_t getKnotMultiplicity(size_t i) const { return m_core.getKnotMultiplicity(i); }
    size_t getKnotValueMultiplicity(double t, bool insideDomainOnly) const
    {
        return m_core.getKnotValueMultiplicity(t, insideDomainOnly);
    }
    double getGrevilleAbscissa(size_t i) const { return m_core.getGrevilleAbscissa(i); }
    bool getGrevilleAbscissae(QEL_ListOfDouble& abscissae) const { return m_core.getGrevilleAbscissae(abscissae); }
    QEL_Interval getSpan(size_t j) const { return m_core.getSpan(j); }
    size_t getSpanCount() const { return m_core.getSpanCount(); }
    size_t getSpanIndex(double t) const { return m_core.getSpanIndex(t); }
    bool getSpanVector(QEL_ListOfDouble& breakpoints) const { return m_core.getSpanVector(breakpoints); }
    bool isBezierSpan(size_t j) const { return m_core.isBezierSpan(j); }
    bool isPiecewiseBezierCurve() const { return m_core.isPiecewiseBezierCurve(); }
    bool isClamped(QEL_CurveSide side) const { return m_core.isClamped(side); }
    double getWeightAt(double t, QEL_LimitSide side) const { return m_core.getWeightAt(t, side); }
    ///@}

    /// The same rational flag and the same knots (countOnly: the same control-point count).
    bool isCompatible(Self const& other, bool countOnly) const
    {
        return m_core.isCompatible(other.base(), countOnly);
    }
    /// Compatible, and every stored coordinate (weighted) and weight within tol.
    bool isEqual(Self const& other, double tol) const { return m_core.isEqual(other.base(), tol); }
    /// Valid, rational and with weights that differ by more than a relative 1e-6.
    bool isTrueRational() const { return m_core.isTrueRational(); }
    /// One span, clamped at both ends.
    bool isBezierCurve() const { return m_core.isBezierCurve(); }

    /// Span `span`'s knots raised to multiplicity p, or every span's: the same shape in Bezier
    /// segments. False, nothing changed, for a span that does not exist or a failed insertion.
    ///@{
    bool convertToBezierSpan(size_t span) { return m_core.convertToBezierSpan(span); }
    bool convertToPiecewiseBezierCurve() { return m_core.convertToPiecewiseBezierCurve(); }
    ///@}
    /// other joined before the start (atStart) or after the end; false for an empty pointer.
    bool append(SelfPtr const& other, bool atStart, double tol);

    /// Knot insertion, the shape kept; false, nothing changed, when it is refused. t is in/out:
    /// it receives the value used after snapping to a span end. Without additive, multiplicity
    /// is the one the knot is to have; with it, the copies to add.
    bool insertKnot(double& t, size_t multiplicity, double tolerance, bool additive)
    {
        return m_core.insertKnot(t, multiplicity, tolerance, additive);
    }
    /// Every value of the list inserted as insertKnot inserts one, the shape kept; true for an
    /// empty list, false, nothing changed, when one is refused.
    bool insertKnots(QEL_ListOfDouble& values, double tolerance, bool additive)
    {
        return m_core.insertKnots(values, tolerance, additive);
    }
    /// multiplicity more copies of stored knot index, the shape kept; false, nothing changed,
    /// when refused.
    bool raiseKnotMultiplicity(size_t index, size_t multiplicity)
    {
        return m_core.raiseKnotMultiplicity(index, multiplicity, false);
    }
    /// The degree raised by one, or to degree (true when it is there already), the shape kept;
    /// false, nothing changed, when invalid or beyond degree 32.
    ///@{
    bool incrementDegree() { return m_core.incrementDegree(); }
    bool raiseDegree(size_t degree) { return m_core.raiseDegree(degree); }
    ///@}
    /// The degree lowered to degree by approximation with the weight (keepKnots: on the same
    /// breaks), so the shape may move; true when it is there already, false, nothing changed,
    /// for degree 0, a higher degree or a failed approximation.
    bool reduceDegree(size_t degree, bool keepKnots, QEL_ApproxUtils::Weight const& weight)
    {
        return m_core.reduceDegree(degree, keepKnots, weight);
    }
    /// The number of control points removed, 0 when the curve did not change (an invalid curve,
    /// an index out of range, too few points left).
    ///@{
    size_t removeControlPoint(size_t index) { return m_core.removeControlPoint(index); }
    size_t removeControlPoints(QEL_ListOfSizeType const& indices) { return m_core.removeControlPoints(indices); }
    ///@}

    /// Makes the curve rational (weights 1, the shape kept) or polynomial (the weights dropped,
    /// the shape changes unless they were all equal); false only without memory.
    bool setRational(bool rational) { return m_core.setRational(rational); }
    /// The end weights set by a rational reparameterisation that keeps the shape; *factor (when
    /// given) receives its factor, 1 on failure. False, nothing changed, for a curve that is not
    /// valid, rational and clamped at both ends, or weights that are not positive and finite.
    bool setLimitWeights(double startWeight, double endWeight, double* factor)
    {
        return m_core.setLimitWeights(startWeight, endWeight, factor);
    }

    /// Reparameterisation: unit spans between the inner C0 discontinuities.
    bool setUnitDomains(QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks);
    /// New clamped uniform, or uniform, knots over the domain, the points left alone (the shape
    /// changes); false, nothing changed, when the knots refuse the domain.
    ///@{
    bool makeClampedUniform(QEL_Interval domain) { return m_core.makeClampedUniform(domain); }
    bool makeUniform(QEL_Interval domain) { return m_core.makeUniform(domain); }
    ///@}

    /// The pieces below and above t, t inside the domain. The split outputs are new curves, left
    /// empty when the split fails (an invalid curve, t outside, no memory).
    bool split(double t, SelfPtr& first, SelfPtr& second, double tol) const;
    /// The seam of a periodic, or closed and clamped, curve moved by shift spans; true for 0,
    /// false, nothing changed, for an open curve or a failed edit.
    bool shiftSeam(int shift, double tolerance) { return m_core.shiftSeam(shift, tolerance); }
    /// A periodic seam brought down to the continuity; true when it is there already or 0,
    /// false, nothing changed, when it is lower or the edit fails.
    bool reduceSeamContinuity(int continuity) { return m_core.reduceSeamContinuity(continuity); }

    /// Factories: each gives this curve a new shape and stops at the first failing step.
    ///@{
    bool createLine(Point const& a, Point const& b, QEL_Interval const& domain, double tol);
    bool createBezierCurve(PointList const& points, QEL_Interval const& domain);
    bool createClampedUniformCurve(size_t degree, PointList const& points, QEL_Interval const& domain);
    ///@}
    /// Segments over [0, m], one per degree points after the first.
    bool createPiecewiseBezierCurve(size_t degree, PointList const& points);
    /// The same segments over the domain in equal parts.
    bool createPiecewiseBezierCurve(size_t degree, PointList const& points, QEL_Interval const& domain);

    /// The core, for the library's algorithms that work on it directly.
    ///@{
    QEL_NurbsCurveBase& base() { return m_core; }
    QEL_NurbsCurveBase const& base() const { return m_core; }
    ///@}

protected:
    /// Stored (homogeneous) coordinates of control point i; null when there is none.
    ///@{
    double* getCP(size_t i) { return m_core.getCP(i); }
    double const* getCP(size_t i) const { return m_core.getCP(i); }
    ///@}
    /// The B-spline sum on the stored coordinates: no domain test, no rational quotient.
    bool evaluateIntegral(double t, double* out, size_t order, QEL_LimitSide side) const
    {
        return m_core.evaluateIntegral(t, out, order, side);
    }
    /// The piecewise Bezier factories' work: m = (n - 1) / degree segments over the domain.
    bool piecewiseBezier(size_t degree, PointList const& points, QEL_Interval const& domain);

private:
    Point endPoint(bool start) const;

    QEL_NurbsCurveBase m_core;
};

/// What the planar and space NURBS curves add: clamping, cyclic knots, straightness and
/// collapse tests, closed and cyclic factories, and unit domains that keep tangent-continuous
/// joints. T adds Vector, angle(Vector, Vector) (the turning angle the straightness test sums)
/// and collapsed(PointList, tol).
template <class T>
class FrameNurbsCurveShell : public NurbsCurveShell<T> {
    using Shell = NurbsCurveShell<T>;

public:
    using typename Shell::Point;
    using typename Shell::PointList;
    using Shell::Shell;
    using Shell::setUnitDomains;

    /// Clamps the given end or both ends by raising the end knot to full multiplicity, the curve
    /// keeping its shape; true also when already clamped or for a side that names no end. False for
    /// an unusable curve or a failed insertion, the curve then as it was.
    bool convertToClamped(QEL_CurveSide side) { return this->base().convertToClamped(side); }
    /// As the other form, but joints whose two tangents lie within angleTolerance stay.
    bool setUnitDomains(double angleTolerance, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks);

    /// The control polygon runs along one direction.
    bool isLinear(double distTol, double angleTol) const override;
    /// The control points fit into a ball of diameter tol.
    bool isCollapsed(double tol) const;

    /// A clamped uniform curve whose polygon is closed (the first point appended when needed).
    bool createClosedUniformCurve(size_t degree, PointList const& points, QEL_Interval const& domain, double tol);
    /// A periodic uniform curve (the first degree points appended when they do not wrap).
    bool createCyclicUniformCurve(size_t degree, PointList const& points, QEL_Interval const& domain, double tol);

protected:
    bool makeCyclicUniform(QEL_Interval domain) { return this->base().makeCyclicUniform(domain); }
};

} // namespace qel_detail
