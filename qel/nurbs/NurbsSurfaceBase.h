#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class QEL_NurbsCurveBase;
struct QEL_BezierPatches;
class QEL_MatrixOfDouble;
class QEL_BoundingBox2d;
class QEL_BoundingBox3d;
class QEL_Transformation1d;
class QEL_Transformation2d;
class QEL_Transformation3d;
class QEL_String;
namespace QEL_ApproxUtils {
class Weight;
}

/// The dimension-generic tensor-product NURBS surface: two knot vectors and a rectangular net of
/// homogeneous control points. The public 1D, 2D and 3D surfaces each own one.
///
/// Storage: point (i, j), i along u and j along v, occupies the stride doubles from
/// (i * countV + j) * stride; a rational point x with weight w is (w x, w), a polynomial one x.
/// Free slots hold the unset value, free weight slots 1.0. The counts and degrees live in the knot
/// vectors only.
///
/// Either direction's net can be handed to the curve core as one polynomial curve whose points are
/// whole rows of the net (homogeneous coordinates included), so that every curve algorithm that
/// combines points with knot-given coefficients works on all rows at once, exactly also for
/// rational surfaces.
///
/// Const queries write the scratch buffers, the span and closedness caches and the
/// outside-evaluation flags: one core is used by one thread at a time, also for reading. Writing
/// through the non-const getCP forgets the caches.
class QEL_NurbsSurfaceBase {
public:
    /// Parameter snap tolerance per direction relative to its domain length (absolute when the domain
    /// is unusable).
    static constexpr double DEFAULT_SNAP_TOLERANCE = 1e-6;
    /// The number of scratch buffers the algorithms can borrow.
    static constexpr size_t SCRATCH_BUFFERS = 3;
    /// Deepest rational evaluation: the quotient rule walks 2^depth index pairs per partial.
    static constexpr size_t MAX_RATIONAL_DEPTH = 12;

    /// The empty core of the given point dimension: no knots, no net, not rational.
    explicit QEL_NurbsSurfaceBase(size_t dimension);
    /// Room for a countU by countV net of the degrees, knots and points left unset for the caller to
    /// fill; an empty core when a degree is 0 or above QEL_KnotVector::MAX_DEGREE, or a count is not
    /// above its degree.
    QEL_NurbsSurfaceBase(size_t dimension, size_t degreeU, size_t degreeV, size_t countU, size_t countV,
                         bool rational);
    /// The knots and room for their net, left unset; the snap tolerances scale with the domain
    /// lengths. An empty core when a knot vector is not usable.
    QEL_NurbsSurfaceBase(size_t dimension, QEL_KnotVector const& knotsU, QEL_KnotVector const& knotsV, bool rational);
    /// Deep copies: knots, net, weights, snap tolerances and outside-evaluation flags.
    /// Without memory for the net, the assignment copies the knots but keeps the old net.
    ///@{
    QEL_NurbsSurfaceBase(const QEL_NurbsSurfaceBase& other);
    QEL_NurbsSurfaceBase& operator=(const QEL_NurbsSurfaceBase& other);
    ///@}
    /// Frees the net, the scratch buffers and the caches.
    virtual ~QEL_NurbsSurfaceBase();
    /// The readable report: properties per direction and the net row by row.
    virtual void toString(QEL_String& text, bool append) const;

    /// Sizing. Resizing keeps the stored doubles where they are; false, nothing changed, for a
    /// degree of 0 or above QEL_KnotVector::MAX_DEGREE, a count not above its degree, knot vectors
    /// of other sizes or without memory.
    ///@{
    bool changeCharacteristics(size_t degreeU, size_t degreeV, size_t countU, size_t countV);
    bool setKnotVectors(QEL_KnotVector const& knotsU, QEL_KnotVector const& knotsV);
    bool ensureControlPointCapacity(size_t doubles);
    ///@}
    /// Scratch buffer `buffer` of at least doubles; false for an index of SCRATCH_BUFFERS or more
    /// or without memory.
    bool ensureScratch(size_t buffer, size_t doubles) const;

    /// The net seen as a polynomial curve along dir whose point i is the concatenation of the
    /// stored points with index i along dir; and its write-back, which may change the degree and
    /// count of dir. A failed write-back leaves the surface as it was.
    ///@{
    bool getDirectionCurve(QEL_ParamDirection dir, QEL_NurbsCurveBase& curve) const;
    bool setDirectionCurve(QEL_ParamDirection dir, QEL_NurbsCurveBase const& curve);
    ///@}

    /// A point dimension of at least 1, a stride that fits the rational flag, storage for the
    /// whole net, knot vectors that pass isValid(false) and finite stored doubles.
    bool isValid() const;
    /// The point dimension, as constructed.
    size_t getDimension() const { return m_dimension; }
    /// The doubles per stored point: the dimension, one more when rational.
    size_t getStride() const { return m_stride; }
    /// Whether the points carry weights; false by default.
    bool isRational() const { return m_rational; }
    /// Stored point (i, j); null without storage or out of range. Writing through the non-const
    /// form is allowed: it forgets the caches.
    ///@{
    double* getCP(size_t i, size_t j);
    double const* getCP(size_t i, size_t j) const;
    ///@}
    /// Point (i, j) in Cartesian coordinates into out (dimension doubles); false out of range,
    /// for a null out or a zero weight.
    bool getControlPoint(size_t i, size_t j, double* out) const;
    /// Point (i, j) from Cartesian coordinates, its weight kept; false, nothing changed, out of
    /// range, for a null point or coordinates that are not finite once weighted.
    bool setControlPoint(size_t i, size_t j, double const* point);
    /// The weight of point (i, j): 1 for a polynomial surface, the unset value out of range.
    double getControlWeight(size_t i, size_t j) const;
    /// Every weight in a countU by countV matrix, all 1 for a polynomial surface.
    void getControlWeights(QEL_MatrixOfDouble& weights) const;
    /// The weight of point (i, j), its Cartesian point kept; false, nothing changed, for a weight
    /// that is not positive and finite, a polynomial surface, out of range or on overflow.
    bool setControlWeight(size_t i, size_t j, double w);
    /// Every weight from a countU by countV matrix; false for a polynomial surface or a matrix
    /// of other sizes or when any weight would be refused; then no weight is changed.
    bool setControlWeights(QEL_MatrixOfDouble const& weights);
    /// The control point count along dir (u for any value but QEL_PARAM_V).
    size_t getControlPointCount(QEL_ParamDirection dir) const { return knots(dir).getControlPointCount(); }
    /// The number of control points of the net, countU * countV.
    size_t getControlPointCount() const { return m_knots[0].getControlPointCount() * m_knots[1].getControlPointCount(); }
    /// The degree, knot vector and domain of dir (u for any value but QEL_PARAM_V).
    ///@{
    size_t getDegree(QEL_ParamDirection dir) const { return knots(dir).getDegree(); }
    QEL_KnotVector const& getKnotVector(QEL_ParamDirection dir) const { return knots(dir); }
    QEL_Interval getDomain(QEL_ParamDirection dir) const { return knots(dir).getDomain(); }
    ///@}

    /// The knot-vector queries of direction dir (u for any value but QEL_PARAM_V), answered as
    /// its QEL_KnotVector answers them.
    ///@{
    size_t getKnotCount(QEL_ParamDirection dir) const { return knots(dir).getKnotCount(); }
    size_t getKnotMultiplicity(QEL_ParamDirection dir, size_t i) const { return knots(dir).getKnotMultiplicity(i); }
    double getKnotValue(QEL_ParamDirection dir, size_t i) const { return knots(dir).getKnotValue(i); }
    bool getKnotValues(QEL_ParamDirection dir, QEL_ListOfDouble& values) const
    {
        return knots(dir).getKnotValues(values);
    }
    ///@}
    /// Knot edits of direction dir, which leave the net alone; false, nothing changed, for a
    /// direction other than u and v or values the knot vector refuses.
    ///@{
    bool setKnotValue(QEL_ParamDirection dir, size_t i, double value);
    bool setKnotValues(QEL_ParamDirection dir, QEL_ListOfDouble const& values);
    ///@}
    /// More knot-vector queries of direction dir (u for any value but QEL_PARAM_V), answered as
    /// its QEL_KnotVector answers them.
    ///@{
    QEL_Interval getSpan(QEL_ParamDirection dir, size_t j) const { return knots(dir).getSpan(j); }
    size_t getSpanCount(QEL_ParamDirection dir) const { return knots(dir).getSpanCount(); }
    size_t getSpanIndex(QEL_ParamDirection dir, double t) const { return knots(dir).getSpanIndex(t); }
    bool getSpanVector(QEL_ParamDirection dir, QEL_ListOfDouble& breaks) const
    {
        return knots(dir).getSpanVector(breaks);
    }
    double getGrevilleAbscissa(QEL_ParamDirection dir, size_t i) const { return knots(dir).getGrevilleAbscissa(i); }
    bool getGrevilleAbscissae(QEL_ParamDirection dir, QEL_ListOfDouble& abscissae) const
    {
        return knots(dir).getGrevilleAbscissae(abscissae);
    }
    bool isBezierSpan(QEL_ParamDirection dir, size_t j) const { return knots(dir).isBezierSpan(j); }
    ///@}
    /// The knots' continuity at t within the snap tolerance; 2147483646 for a direction other
    /// than u and v.
    int getContinuityAt(QEL_ParamDirection dir, double t) const;
    /// Whether span spanU of u and span spanV of v are both Bezier spans.
    bool isBezierPatch(size_t spanU, size_t spanV) const;
    /// One span in each direction, clamped at both ends.
    bool isBezierSurface() const;
    /// Both knot vectors piecewise Bezier.
    bool isPiecewiseBezierSurface() const;
    /// Whether the knots of dir (of both for QEL_PARAM_BOTH) are clamped at side.
    bool isClamped(QEL_ParamDirection dir, QEL_CurveSide side) const;
    /// Clamps the knots of dir (both for QEL_PARAM_BOTH) at side, the net left alone, so the
    /// shape changes (convertToClamped keeps it). For both directions a refusal in v leaves u
    /// as it was too.
    bool setClamped(QEL_ParamDirection dir, QEL_CurveSide side);
    /// Uniform, or clamped uniform, knots of dir over domain, the net left alone; false, nothing
    /// changed, for a direction other than u and v or when the knot vector refuses.
    ///@{
    bool makeUniform(QEL_ParamDirection dir, QEL_Interval const& domain);
    bool makeClampedUniform(QEL_ParamDirection dir, QEL_Interval const& domain);
    ///@}
    /// The knots of dir mapped onto domain, the snap tolerance scaled with the length; false,
    /// nothing changed, for a direction other than u and v or an unset or collapsed domain.
    bool setDomain(QEL_ParamDirection dir, QEL_Interval const& domain);
    /// The snap tolerance of dir (u for any value but QEL_PARAM_V), 1e-6 relative to the domain
    /// length by default. The setter takes u or v only and ignores NaN; a negative tol restores
    /// 1e-6, a positive one is held between 2.2e-16 and the knots' largest snap tolerance.
    ///@{
    double getParameterSnapTolerance(QEL_ParamDirection dir) const;
    void setParameterSnapTolerance(QEL_ParamDirection dir, double tol);
    ///@}
    /// The outside-evaluation flag of dir, or of both for QEL_PARAM_BOTH; off by default.
    /// Enabling always answers true; any other direction is ignored (and reads false).
    ///@{
    bool enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const;
    bool isOutsideEvaluable(QEL_ParamDirection dir) const;
    ///@}

    /// The same dimension, rational flag and knot vectors (countsOnly: the same counts).
    bool isCompatible(QEL_NurbsSurfaceBase const& other, bool countsOnly) const;
    /// Compatible, and every stored coordinate (weighted) and weight within tol.
    bool isEqual(QEL_NurbsSurfaceBase const& other, double tol) const;
    /// The box of the Cartesian control points (it holds the surface when the weights are
    /// positive); false unless the dimension matches, the surface is valid and every point finite.
    ///@{
    bool getBoundingBox(QEL_Interval& box) const;
    bool getBoundingBox(QEL_BoundingBox2d& box) const;
    bool getBoundingBox(QEL_BoundingBox3d& box) const;
    ///@}
    /// Every stored point mapped by the full homogeneous matrix, so rational surfaces map
    /// exactly; false, nothing changed, unless the dimension matches and the surface is valid,
    /// without memory or when a point would overflow.
    ///@{
    bool transform(QEL_Transformation1d const& trafo);
    bool transform(QEL_Transformation2d const& trafo);
    bool transform(QEL_Transformation3d const& trafo);
    ///@}
    /// Direction dir runs backwards: knots mirrored, net rows reversed; false, nothing changed,
    /// for a direction other than u and v or an invalid surface.
    bool revert(QEL_ParamDirection dir);
    /// Exchanges u and v: the net transposed, the knot vectors swapped; false, nothing changed,
    /// when invalid or without memory.
    bool swapUV();

    /// Evaluation of depth d: (d + 1)(d + 2) / 2 tuples of dimension doubles, the position and then
    /// the partials by total order and, within one order, by decreasing order in u; the partial of
    /// order i in u and j in v is tuple (i + j)(i + j + 1) / 2 + j. One-sided at knots. Nothing is
    /// written on failure.
    bool evaluate(double u, double v, double* out, size_t depth, QEL_LimitSide sideU, QEL_LimitSide sideV) const;
    /// The tensor-product sum on the stored coordinates (tuples of stride doubles); no domain test.
    bool evaluateBSpline(double u, double v, double* out, size_t depth, QEL_LimitSide sideU,
                         QEL_LimitSide sideV) const;
    /// The quotient rule on top of the homogeneous sum (tuples of dimension doubles).
    bool evaluateRational(double u, double v, double* out, size_t depth, QEL_LimitSide sideU,
                          QEL_LimitSide sideV) const;
    /// The weight function at (u, v), parameters snapped to the domain ends; 1 for a polynomial
    /// surface, the unset value for parameters that are not usable or a failed evaluation.
    double getWeightAt(double u, double v, QEL_LimitSide sideU, QEL_LimitSide sideV) const;

    /// Curves from the net: the exact iso curve where dir is constant t, and one control row
    /// counted from a side (it keeps the surface's parameter direction).
    ///@{
    bool createNurbsIsoCurve(QEL_ParamDirection dir, double t, QEL_NurbsCurveBase& curve) const;
    bool getRowCurve(QEL_SurfaceSide side, size_t index, QEL_NurbsCurveBase& curve) const;
    bool setRowCurve(QEL_SurfaceSide side, size_t index, QEL_NurbsCurveBase const& curve);
    ///@}

    /// The continuity of a periodic seam of dir (the knots' periodic order with matching
    /// boundary rows within tol); -1 for any other direction or surface and when invalid.
    int getSeamContinuity(QEL_ParamDirection dir, double tol) const;
    /// A periodic seam, or the boundary rows of dir meeting within tol; false when invalid.
    bool isClosed(QEL_ParamDirection dir, double tol) const;
    /// The knots of dir where the continuity drops below continuity (with knotsOnly, every such
    /// knot; else only where the knot line really differs across). False when invalid, for a
    /// continuity below -1 or another direction; the neighbours: the unset value then, the
    /// domain end when there is none.
    ///@{
    bool getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& out, int continuity, bool knotsOnly,
                                 bool geometric) const;
    double getNextDiscontinuity(QEL_ParamDirection dir, double t, int continuity, bool knotsOnly,
                                bool geometric) const;
    double getPrevDiscontinuity(QEL_ParamDirection dir, double t, int continuity, bool knotsOnly,
                                bool geometric) const;
    ///@}

    /// Makes the surface rational (weights 1, the shape kept) or polynomial (the weights
    /// dropped, the shape changes unless they were all equal); false only without memory.
    bool setRational(bool rational);
    /// Valid, rational and with weights that differ by more than a relative 1e-6.
    bool isTrueRational() const;
    /// Weights that are all equal dropped; true also when there is nothing to drop, false when
    /// invalid.
    bool removeArtificialWeights();
    /// The weights at the two ends of the other direction along the iso line dir = t, or at the
    /// two corners of the side's boundary row, set to w0 and w1 by a rational reparameterisation
    /// of the other direction that keeps the shape; *factor (when given) receives its factor, 1
    /// on failure. False, nothing changed, for a surface that is not valid and rational, an
    /// other direction not clamped at both ends or weights that are not positive and finite.
    ///@{
    bool setLimitWeights(QEL_ParamDirection dir, double t, double w0, double w1, double* factor);
    bool setLimitWeights(QEL_SurfaceSide side, double w0, double w1, double* factor);
    ///@}
    /// A smoother parameterisation of dir with the shape kept, the old and new parameters written
    /// to the lists when both are given; false for another direction, an invalid surface or a
    /// periodic seam of dir.
    bool smoothParameterization(QEL_ParamDirection dir, bool keepWeights, QEL_ListOfDouble* oldParameters,
                                QEL_ListOfDouble* newParameters);

    /// Edits of one direction through its direction curve; each keeps the shape where it is exact
    /// and leaves the surface as it was when it fails. Direction -1 is refused except by
    /// convertToClamped, which treats both.
    ///@{
    bool insertKnot(QEL_ParamDirection dir, double& t, size_t multiplicity, double tolerance, bool additive);
    bool insertKnots(QEL_ParamDirection dir, QEL_ListOfDouble& values, double tolerance, bool additive);
    bool raiseKnotMultiplicity(QEL_ParamDirection dir, size_t knotIndex, size_t count);
    bool incrementDegree(QEL_ParamDirection dir);
    bool raiseDegree(QEL_ParamDirection dir, size_t degree);
    bool reduceDegree(QEL_ParamDirection dir, size_t degree, bool keepKnots, QEL_ApproxUtils::Weight const& weight);
    bool convertToBezierSpan(QEL_ParamDirection dir, size_t span);
    bool convertToBezierPatch(size_t spanU, size_t spanV);
    bool convertToPiecewiseBezierSurface();
    ///@}
    /// The net of the piecewise Bezier form of a surface clamped at all four ends whose knot vectors
    /// pass isValid(false), in a fresh block the caller frees with std::free; knots receive its knot
    /// vectors. This surface stays as it is. Null for other surfaces or without memory.
    double* getPiecewiseBezierNet(QEL_KnotVector (&knots)[2]) const;
    /// Becomes the surface on two knot vectors whose net is read row by row along u from rows,
    /// rowStride doubles from one row to the next. All storage is made aside first: a refusal (a null
    /// block, a short row stride, knot vectors that fail isValid(true), no memory) changes nothing.
    bool setPatch(QEL_KnotVector const& knotsU, QEL_KnotVector const& knotsV, bool rational, double const* rows,
                  size_t rowStride);
    /// The knots of dir (both for QEL_PARAM_BOTH) clamped at side with the shape kept; false,
    /// nothing changed, when invalid or when the edit fails.
    bool convertToClamped(QEL_ParamDirection dir, QEL_CurveSide side);
    /// Knots of dir whose removal keeps the shape removed; false, nothing changed, when the edit
    /// fails.
    bool removeArtificialDiscontinuities(QEL_ParamDirection dir);
    /// The number of rows removed, 0 when the surface did not change.
    ///@{
    size_t removeControlPointRow(QEL_ParamDirection dir, size_t index);
    size_t removeControlPointRows(QEL_ParamDirection dir, QEL_ListOfSizeType const& indices);
    ///@}
    /// The seam of dir brought down to the continuity; true when it is there already or 0,
    /// false, nothing changed, when it is lower or the edit fails.
    bool reduceSeamContinuity(QEL_ParamDirection dir, int continuity);
    /// The part of dir over range, inside the domain (true, unchanged, for the domain itself);
    /// false, nothing changed, when invalid, for an unset or collapsed range or one reaching out.
    bool trim(QEL_ParamDirection dir, QEL_Interval const& range);
    /// dir extended to range, which contains the domain (true, unchanged, for the domain
    /// itself); false, nothing changed, when invalid, for an unset or collapsed range or one
    /// that does not contain the domain.
    bool extend(QEL_ParamDirection dir, QEL_Interval const& range);
    /// The pieces below and above t; lower and upper keep their snap tolerances and flags. False
    /// when invalid, for t outside the domain, pieces of another dimension or pieces that are
    /// this surface or one another.
    bool split(QEL_ParamDirection dir, double t, QEL_NurbsSurfaceBase& lower, QEL_NurbsSurfaceBase& upper,
               double tolerance) const;
    /// The seam of a closed direction moved by shift spans, or to parameter t (true, unchanged,
    /// at a domain end); false, nothing changed, for an open direction or when the edit fails.
    ///@{
    bool shiftSeam(QEL_ParamDirection dir, int shift, double tolerance);
    bool shiftSeam(QEL_ParamDirection dir, double t, bool noInsertion, double relativeTolerance, double tolerance);
    ///@}

    /// The surface's patches in Bezier form with their boxes, built at the first call and kept
    /// until the surface changes. Null for an invalid surface, a point that is not finite, a
    /// weight that is not positive, or without memory.
    QEL_BezierPatches const* getBezierPatches() const;

protected:
    /// Sizes the knot vectors and the net; bad arguments leave both knot vectors empty, a failed
    /// allocation leaves the surface as it was.
    bool init(size_t degreeU, size_t degreeV, size_t countU, size_t countV);

private:
    /// Cached per direction and forgotten on every change: the knot data the evaluation reads, the
    /// reciprocal knot differences of the basis recursion for every span, and whether the
    /// direction closes (for outside evaluation).
    struct DirectionCache {
        double* reciprocals = nullptr;
        size_t capacity = 0;
        bool ready = false;
        std::int8_t closed = -1;
        size_t spanHint = 0;
        const double* K = nullptr;
        size_t p = 0;
        size_t n = 0;
        double a = 0.0;
        double b = 0.0;
        /// Spans per unit of parameter, for a first guess of the span on near-uniform knots.
        double spansPerUnit = 0.0;
    };

    /// The v half of the last tensor sum of a fixed kernel: for its v parameter (by its bits),
    /// spans and v order, the sums of the span's u rows against the v basis. Along a row of
    /// constant v the next evaluation in the same spans starts from them.
    struct RowMemory {
        static constexpr size_t SIZE = 64;
        bool valid = false;
        std::uint64_t vBits = 0;
        size_t spanU = 0;
        size_t spanV = 0;
        size_t orderV = 0;
        double sums[SIZE];
    };

    QEL_KnotVector const& knots(QEL_ParamDirection dir) const { return m_knots[dir == QEL_PARAM_V ? 1 : 0]; }
    static bool isDirection(QEL_ParamDirection dir) { return dir == QEL_PARAM_U || dir == QEL_PARAM_V; }
    bool hasNetStorage() const;
    size_t netSize() const { return getControlPointCount() * m_stride; }
    void fillFreeSlots(size_t from);
    void clear();
    /// Called by every member that changes the knots or the net.
    void touch() const;

    /// Evaluation helpers (NurbsSurfaceEvaluation.cpp).
    DirectionCache const* directionCache(size_t d) const;
    /// Domain test, wrap and snap of t as evaluate does them, and the span the limit side picks.
    bool locate(size_t d, double& t, QEL_LimitSide side, size_t& span) const;
    /// The span of the B-spline sum at t (directionCache(d) must be ready).
    ///@{
    size_t findSpan(size_t d, double t, QEL_LimitSide side) const;
    bool sumAtSpans(double u, double v, size_t spanU, size_t spanV, double* out, size_t depth) const;
    bool quotientAtSpans(double u, double v, size_t spanU, size_t spanV, double* out, size_t depth) const;
    bool isClosedCached(size_t d) const;
    ///@}
    /// Wraps t of a closed direction into its domain (for outside evaluation).
    void wrapParameter(size_t d, double& t) const;

    /// Two-sided derivatives along dir at the knot line x through the abscissa g of the other
    /// direction (NurbsSurfaceContinuity.cpp): A from below, B from above, depth + 1 tuples each.
    ///@{
    bool evaluateAcross(size_t dir, double x, double g, size_t depth, double* work, double* A, double* B) const;
    bool knotLineDiffers(size_t dir, double x, int continuity, bool geometric, double tol, bool dotRule,
                         QEL_ListOfDouble const& abscissae) const;
    ///@}

    /// The per-direction pattern: direction curve, the curve operation, write-back.
    ///@{
    template <class Operation>
    bool editDirection(QEL_ParamDirection dir, Operation const& operation);
    template <class First, class Second>
    bool editBothDirections(First const& first, Second const& second);
    ///@}
    /// Takes net, stride, rational flag and knots of work, which gets ours.
    void takeContents(QEL_NurbsSurfaceBase& work);

    /// Knot refinement of the net itself, without a direction curve (NurbsSurfaceKnotRefinement.cpp).
    /// The net of the given counts refined along direction d to knots, which refine m_knots[d]
    /// inside its domain; a fresh block, null without memory.
    double* refinedNet(size_t d, QEL_KnotVector const& knots, double const* net, size_t countU, size_t countV) const;
    /// Takes the net (the surface then owns it) and the knots of the directions given (swapped in).
    void takeRefinement(double* net, QEL_KnotVector* knotsU, QEL_KnotVector* knotsV);
    /// The piecewise Bezier net of a surface clamped at all four ends: false for other surfaces or
    /// without memory; net null when no knot is to be added (added then both 0).
    bool bezierNet(QEL_KnotVector (&refined)[2], size_t (&added)[2], double*& net) const;

    /// Moebius reparameterisation of direction o by factor q with common weight factor s.
    bool applyMoebius(size_t o, double s, double q);

    template <class Box>
    bool boxOfPoints(size_t dimension, Box& box) const;
    template <class Map>
    bool mapStoredPoints(size_t dimension, Map const& map);

    double m_snapTolerance[2];
    size_t m_dimension;
    bool m_rational;
    mutable bool m_outside[2];
    size_t m_stride;
    size_t m_capacity;
    double* m_net;
    QEL_KnotVector m_knots[2];
    mutable size_t m_scratchSize[SCRATCH_BUFFERS];
    mutable double* m_scratch[SCRATCH_BUFFERS];
    mutable DirectionCache m_cache[2];
    /// Made at the first evaluation: most surfaces made in bulk (Bezier patches, pieces) are
    /// never evaluated row by row, and it is half the object's size.
    mutable RowMemory* m_row;
    /// The Bezier form for repeated searches, forgotten on every change.
    mutable QEL_BezierPatches* m_patches;
    /// Whether every stored double is finite: -1 not known since the last change, else 0 or 1.
    /// Validity tests run on every search call, and scanning the net each time cost a quarter of
    /// a local surface intersection.
    mutable std::atomic<signed char> m_finite{-1};
    /// Partial sums of the tensor product for degrees without a fixed kernel.
    ///@{
    mutable size_t m_workSize;
    mutable double* m_work;
    ///@}
};
