#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

class QEL_NurbsCurveBase;
struct QEL_BezierPieces;
class QEL_BoundingBox2d;
class QEL_BoundingBox3d;
class QEL_Transformation1d;
class QEL_Transformation2d;
class QEL_Transformation3d;
class QEL_String;
namespace QEL_ApproxUtils {
class Weight;
}

/// The hodograph control points of one curve, built on demand up to the order asked for and kept
/// until the curve changes. Block k (k = 1 .. p) holds the n - k points of the k-th derivative in
/// the curve's homogeneous stride, without the factor p! / (p-k)! (the evaluator applies it):
/// D(k)[i] = (D(k-1)[i+1] - D(k-1)[i]) / (K[i+p] - K[i+k-1]), a zero knot difference giving zero.
///
/// The cache also remembers the reciprocal knot differences of recently used spans, which makes a
/// repeated evaluation in one span free of divisions, and the span of the last evaluation that lay
/// clear of every knot, so that the next one in the same span skips the search. reset() forgets
/// all of it.
class QEL_DerivativeCache {
public:
    /// An empty cache of the owner's derivative points (the owner is not owned).
    explicit QEL_DerivativeCache(QEL_NurbsCurveBase const* owner);
    /// Frees the blocks and the span table.
    ~QEL_DerivativeCache();
    /// Not copied: a cache belongs to its owner.
    ///@{
    QEL_DerivativeCache(const QEL_DerivativeCache&) = delete;
    QEL_DerivativeCache& operator=(const QEL_DerivativeCache&) = delete;
    ///@}

    /// Builds the blocks up to min(order, degree); false without control points or memory.
    bool update(size_t order);
    /// Point i of block k; null when k > degree, i >= n - k or the build fails.
    double const* getDerivativePoint(size_t k, size_t i);
    /// Forgets everything built; the memory stays.
    void reset();

    /// The number of derivative blocks built.
    size_t getOrder() const { return m_order; }
    /// Block k (1 <= k <= getOrder()) of a curve with n points of stride doubles.
    double const* getBlock(size_t n, size_t k, size_t stride) const
    {
        return m_buffer + getBlockOffset(n, k) * stride;
    }

    /// The last span evaluate located strictly inside the inner zone, clear of its knots by more
    /// than the snap tolerance: a parameter meeting the same tests lands there without snapping,
    /// from either side. Its start knot is -infinity for the first span.
    struct LastSpan {
        /// The domain start plus the snap tolerance: parameters above it pass; none by default.
        double start = 1.0;
        /// The domain end minus the snap tolerance: parameters below it pass.
        double end = -1.0;
        /// The span's start knot, -infinity for the first span: t minus the tolerance above it.
        double low = 0.0;
        /// The span's end knot: t minus the tolerance may reach it, t itself stays farther off.
        double high = 0.0;
        /// The index of the span's end knot in the stored knots.
        size_t span = 0;
        /// Whether both knots of the span have full multiplicity (a Bezier span).
        bool bezier = false;
    };
    /// The span remembered, read-only or writable; forgetLastSpan empties it.
    ///@{
    LastSpan const& getLastSpan() const { return m_lastSpan; }
    LastSpan& getLastSpan() { return m_lastSpan; }
    void forgetLastSpan() { m_lastSpan = LastSpan(); }
    ///@}
    /// Offset in points of block k (k >= 1) for n control points: (2n - k)(k - 1) / 2.
    static size_t getBlockOffset(size_t n, size_t k) { return (2 * n - k) * (k - 1) / 2; }

    /// The (p+1)p/2 reciprocal knot differences of the basis recursion on span s of the stored
    /// knots K of degree p (the owner's); null when no memory can be had or s is no span.
    double const* getSpanReciprocals(const double* K, size_t p, size_t s)
    {
        if (p == m_spanDegree && m_spanTags) {
            const size_t slot = s & (m_spanEntries - 1);
            if (m_spanTags[slot] == s + 1)
                return m_spanData + slot * (p * (p + 1) / 2);
        }
        return buildSpanReciprocals(K, p, s);
    }

private:
    double const* buildSpanReciprocals(const double* K, size_t p, size_t s);

    QEL_NurbsCurveBase const* m_owner;
    size_t m_order;
    size_t m_capacity;
    double* m_buffer;
    /// Direct-mapped span table: per entry a tag (span index + 1, 0 = empty) and the reciprocals.
    ///@{
    size_t m_spanEntries;
    size_t m_spanDegree;
    size_t m_spanCapacity;
    size_t* m_spanTags;
    double* m_spanData;
    ///@}
    LastSpan m_lastSpan;
};

/// The dimension-generic NURBS curve: homogeneous control points of any dimension with their knot
/// vector. The public 1D, 2D and 3D classes each own one; the surface core runs curve algorithms
/// on cores whose points are whole rows of its net.
///
/// Storage: point i occupies the stride doubles from i * stride; a rational point x with weight w
/// is (w x, w), a polynomial one x. Free slots hold the unset value, free weight slots 1.0.
/// Const queries write the scratch buffers, the derivative cache and the outside-evaluation flag:
/// one core is used by one thread at a time, also for reading.
class QEL_NurbsCurveBase {
public:
    /// Parameter snap tolerance relative to the domain length (absolute when the domain is unusable).
    static constexpr double DEFAULT_SNAP_TOLERANCE = 1e-6;
    /// The number of scratch buffers the algorithms can borrow.
    static constexpr size_t SCRATCH_BUFFERS = 4;

    /// The empty core of the given point dimension: no knots, no control points, not rational.
    explicit QEL_NurbsCurveBase(size_t dimension);
    /// Room for count control points of the degree, knots and points left unset for the caller to
    /// fill; an empty core when degree is 0 or above QEL_KnotVector::MAX_DEGREE, or count <= degree.
    QEL_NurbsCurveBase(size_t dimension, size_t degree, size_t count, bool rational);
    /// The knots and room for their control points, left unset; the snap tolerance scales with the
    /// domain length. An empty core when the knot vector is not usable.
    QEL_NurbsCurveBase(size_t dimension, QEL_KnotVector const& knots, bool rational);
    /// Deep copies: knots, points, weights, snap tolerance and outside-evaluation flag. Without
    /// memory for the points, the assignment copies the knots but keeps the old points.
    ///@{
    QEL_NurbsCurveBase(const QEL_NurbsCurveBase& other);
    QEL_NurbsCurveBase& operator=(const QEL_NurbsCurveBase& other);
    ///@}
    /// Frees the points, the scratch buffers and the caches.
    virtual ~QEL_NurbsCurveBase();

    /// Sizing; false for a degree of 0 or above QEL_KnotVector::MAX_DEGREE, a count not above the
    /// degree, or without memory.
    ///@{
    bool init(size_t degree, size_t count);
    bool changeCharacteristics(size_t degree, size_t count);
    bool setKnotVector(QEL_KnotVector const& knots);
    bool ensureControlPointCapacity(size_t doubles);
    ///@}
    /// Scratch buffer `buffer` of at least doubles; false for an index of SCRATCH_BUFFERS or more
    /// or without memory.
    bool ensureScratch(size_t buffer, size_t doubles) const
    {
        return buffer < SCRATCH_BUFFERS && m_scratch[buffer] && m_scratchCapacity[buffer] >= doubles
                   ? true
                   : growScratch(buffer, doubles);
    }
    /// Scratch buffer `buffer`; null for an index of SCRATCH_BUFFERS or more or before
    /// ensureScratch gave it room.
    double* getScratch(size_t buffer) const { return buffer < SCRATCH_BUFFERS ? m_scratch[buffer] : nullptr; }

    /// Accessors; the knot queries are those of the knot vector.
    ///@{
    size_t getDimension() const { return m_dimension; }
    size_t getStride() const { return m_stride; }
    size_t getDegree() const { return m_knots.getDegree(); }
    size_t getControlPointCount() const { return m_knots.getControlPointCount(); }
    size_t getKnotCount() const { return m_knots.getKnotCount(); }
    double getKnotValue(size_t i) const { return m_knots.getKnotValue(i); }
    bool getKnotValues(QEL_ListOfDouble& knots) const { return m_knots.getKnotValues(knots); }
    size_t getKnotMultiplicity(size_t i) const { return m_knots.getKnotMultiplicity(i); }
    QEL_Interval getDomain() const { return m_knots.getDomain(); }
    QEL_Interval getSpan(size_t j) const { return m_knots.getSpan(j); }
    size_t getSpanCount() const { return m_knots.getSpanCount(); }
    size_t getSpanIndex(double t) const { return m_knots.getSpanIndex(t); }
    bool getSpanVector(QEL_ListOfDouble& breakpoints) const { return m_knots.getSpanVector(breakpoints); }
    double getGrevilleAbscissa(size_t i) const { return m_knots.getGrevilleAbscissa(i); }
    bool getGrevilleAbscissae(QEL_ListOfDouble& abscissae) const { return m_knots.getGrevilleAbscissae(abscissae); }
    bool isBezierSpan(size_t j) const { return m_knots.isBezierSpan(j); }
    bool isClamped(QEL_CurveSide side) const { return m_knots.isClampedKnotVector(side); }
    bool isPiecewiseBezierCurve() const { return m_knots.isPiecewiseBezierKnotVector(); }
    QEL_KnotVector const& getKnotVector() const { return m_knots; }
    ///@}
    /// The multiplicity of the knot value t in the knots; (size_t)-2 when insideDomainOnly and t
    /// lies outside the closed domain.
    size_t getKnotValueMultiplicity(double t, bool insideDomainOnly) const;
    /// Whether [a, b] lies strictly inside the knots' range with no stored knot in it, so that the
    /// curve is analytic there (the span of the last evaluation is tried first); false when a or b
    /// is NaN, a > b, or the knot vector is not usable.
    bool isKnotFree(double a, double b) const;
    /// The knots' continuity at t, within the snap tolerance.
    int getContinuityAt(double t) const { return m_knots.getContinuityAt(t, m_snapTolerance); }
    /// The parameter snap tolerance.
    double getParameterSnapTolerance() const { return m_snapTolerance; }
    /// Whether the points carry weights.
    bool isRational() const { return m_rational; }
    /// The outside-evaluation flag, off by default; enabling always answers true.
    ///@{
    bool isOutsideEvaluable() const { return m_outside; }
    bool enableOutsideEvaluation(bool enable) const
    {
        m_outside = enable;
        return true;
    }
    ///@}

    /// Point i's stored (homogeneous) coordinates; null without storage or for i >= n.
    ///@{
    double* getCP(size_t i);
    double const* getCP(size_t i) const;
    ///@}
    /// Cartesian point i; false without it, for a null out or for a zero weight.
    bool getControlPoint(size_t i, double* out) const;
    /// The weight of point i: 1 for a polynomial curve, the unset value without point i.
    double getControlWeight(size_t i) const;
    /// The weights of all points, all 1 for a polynomial curve.
    void getControlWeights(QEL_ListOfDouble& weights) const;
    /// A point dimension of at least 1, a stride that fits the rational flag, storage for every
    /// point, knots that pass isValid(false) and finite stored doubles.
    bool isValid() const;

    // Setters; each forgets the derivative cache when it changes something.

    /// Cartesian point i, its weight kept; false, nothing changed, without point i, for a null
    /// point or coordinates that are not finite once weighted.
    bool setControlPoint(size_t i, double const* point);
    /// The weight of point i, its Cartesian point kept; false, nothing changed, for a weight that
    /// is not positive and finite, a polynomial curve, no point i or on overflow.
    bool setControlWeight(size_t i, double w);
    /// The knots mapped onto the domain, the snap tolerance scaled with the length; false,
    /// nothing changed, for an unset or collapsed domain or one the knots refuse.
    bool setDomain(QEL_Interval const& domain);
    /// Stored knots set as QEL_KnotVector::setKnotValue and setKnotValues set them, the points
    /// left alone; false, nothing changed, when refused.
    ///@{
    bool setKnotValue(size_t i, double value);
    bool setKnotValues(QEL_ListOfDouble const& knots);
    ///@}
    /// Ignores NaN; a negative tol restores 1e-6, a positive one is held between 2.2e-16 and the
    /// knots' largest snap tolerance.
    void setParameterSnapTolerance(double tol);

    /// The box of the control polygon (it holds the curve when the weights are positive); false
    /// unless the dimension matches and the curve is valid.
    ///@{
    bool getBoundingBox(QEL_BoundingBox3d& box) const;
    bool getBoundingBox(QEL_BoundingBox2d& box) const;
    bool getBoundingBox(QEL_Interval& box) const;
    ///@}
    /// Every stored point mapped by the full homogeneous matrix, so rational curves map exactly.
    ///@{
    bool transform(QEL_Transformation3d const& trafo);
    bool transform(QEL_Transformation2d const& trafo);
    bool transform(QEL_Transformation1d const& trafo);
    ///@}

    /// The derivative cache, created on demand (null when out of memory).
    QEL_DerivativeCache* getDerivativeCache() const { return m_cache ? m_cache : createDerivativeCache(); }
    /// Forgets the derivative cache and the Bezier pieces, to be built again when asked for.
    void resetDerivativeCache() const;
    /// The curve's spans as Bezier pieces with their boxes, built at the first call and kept until
    /// the curve changes (as the derivative cache). Null for an invalid curve, a point that is not
    /// finite, a weight that is not positive, or without memory.
    QEL_BezierPieces const* getBezierPieces() const;

    /// Evaluation: for order d, d + 1 blocks of dimension doubles (position, then derivatives),
    /// one-sided at knots. The output is left alone on failure.
    bool evaluate(double t, double* out, size_t order, QEL_LimitSide side) const;
    /// The B-spline sum on the stored coordinates (blocks of stride doubles), no domain test, no
    /// snapping, no Bezier short cut.
    bool evaluateIntegral(double t, double* out, size_t order, QEL_LimitSide side) const;
    /// The same sum made Cartesian by the quotient rule (blocks of dimension doubles); false for a
    /// polynomial curve, a null out or without memory.
    bool evaluateRational(double t, double* out, size_t order, QEL_LimitSide side) const;
    /// The weight function at t, snapped to the domain ends; 1 for a polynomial curve, the unset
    /// value for a t that is not finite, a failed evaluation or an overflow.
    double getWeightAt(double t, QEL_LimitSide side) const;

    /// de Casteljau on one Bezier segment with the derivatives taken from its intermediate points.
    /// work: 2 (p+1) stride doubles, or null for a block of the call's own.
    ///@{
    static bool evaluateBezierSpan(double const* points, size_t stride, size_t degree, QEL_Interval const& span,
                                   double t, size_t order, double* out, double tol, double* work);
    static bool evaluateRationalBezierSpan(double const* points, size_t dimension, size_t degree,
                                           QEL_Interval const& span, double t, size_t order, double* out, double tol,
                                           double* homogeneousWork, double* bezierWork);
    ///@}
    /// Cartesian derivatives from homogeneous ones by the quotient rule.
    static bool projectHomogeneous(size_t dimension, size_t order, double const* homogeneous, double* out);

    /// The knots where the continuity drops below continuity (with knotsOnly, every such knot;
    /// else only where the one-sided derivatives really differ). False when invalid or for a
    /// continuity below -1; the neighbours: the unset value then, the domain end when there is none.
    ///@{
    bool getInnerDiscontinuities(QEL_ListOfDouble& out, int continuity, bool knotsOnly, bool geometric) const;
    double getNextDiscontinuity(double t, int continuity, bool knotsOnly, bool geometric) const;
    double getPrevDiscontinuity(double t, int continuity, bool knotsOnly, bool geometric) const;
    ///@}
    /// The continuity of a periodic seam (the knots' periodic order with matching control
    /// points within tol); -1 for any other curve and when invalid.
    int getSeamContinuity(double tol) const;
    /// A periodic seam, or the end points within tol; false when invalid.
    bool isClosed(double tol) const;
    /// The same dimension, rational flag and knots (countOnly: the same control-point count).
    bool isCompatible(QEL_NurbsCurveBase const& other, bool countOnly) const;
    /// Compatible, and every stored coordinate (weighted) and weight within tol.
    bool isEqual(QEL_NurbsCurveBase const& other, double tol) const;
    /// Valid, rational and with weights that differ by more than a relative 1e-6.
    bool isTrueRational() const;
    /// One span, clamped at both ends.
    bool isBezierCurve() const;
    /// An open polygon whose inner points lie in order along the chord between its ends, within
    /// tol times the chord's length of it; true for two points, false for fewer or a closed one.
    bool isStraightPolygon(double tol) const;

    /// Makes the curve rational (weights 1, the shape kept) or polynomial (the weights dropped,
    /// the shape changes unless they were all equal); false only without memory.
    bool setRational(bool rational);
    /// Weights that are all equal dropped; true also when there is nothing to drop, false when
    /// invalid.
    bool removeArtificialWeights();
    /// The end weights set by a rational reparameterisation that keeps the shape; *factor (when
    /// given) receives its factor, 1 on failure. False, nothing changed, for a curve that is not
    /// valid, rational and clamped at both ends, or weights that are not positive and finite.
    bool setLimitWeights(double startWeight, double endWeight, double* factor);

    /// The degree lowered by approximation with the weight (keepKnots: on the same breaks), so
    /// the shape may move; true when it is there already, false, nothing changed, for degree 0,
    /// a higher degree or a failed approximation.
    bool reduceDegree(size_t degree, bool keepKnots, QEL_ApproxUtils::Weight const& weight);
    /// The number of control points removed, 0 when the curve did not change (an invalid curve,
    /// an index out of range, too few points left).
    ///@{
    size_t removeControlPoint(size_t index);
    size_t removeControlPoints(QEL_ListOfSizeType const& indices);
    ///@}
    /// Inner knots whose removal keeps the shape removed; true also when there are none, false
    /// when invalid or a knot update fails.
    bool removeArtificialDiscontinuities();
    /// A smoother parameterisation with the shape kept, the old and new breaks written to the
    /// lists given; false, nothing changed, when invalid, for a periodic seam or a failed step.
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks);
    /// The readable report: properties, knots and control points; appended to text or in its
    /// place.
    void toString(QEL_String& text, bool append) const;

    // Exact edits. Each keeps the shape on the domain (unless it says otherwise) and leaves the
    // curve as it was when it fails.

    /// Knot insertion. t is in/out: it receives the value used after snapping to a span end.
    /// Without additive, multiplicity is the one the knot is to have; with it, the copies to add.
    bool insertKnot(double& t, size_t multiplicity, double tolerance, bool additive);
    /// Every value of the list inserted, multiplicities counted as insertKnot counts them; true
    /// for an empty list.
    bool insertKnots(QEL_ListOfDouble& values, double tolerance, bool additive);
    /// count more copies of stored knot knotIndex; false when the knots do not pass
    /// isValid(allowDegenerateEnds), false by default.
    ///@{
    bool raiseKnotMultiplicity(size_t knotIndex, size_t count, bool allowDegenerateEnds);
    bool raiseKnotMultiplicity(size_t knotIndex, size_t count) { return raiseKnotMultiplicity(knotIndex, count, false); }
    ///@}
    /// knotIndex is a stored-knot index or NO_INDEX, meaning the knot is given by *t.
    bool increaseKnotMultiplicity(size_t knotIndex, double* t, size_t multiplicity, double tolerance, bool additive);
    /// Boehm's step without changing the curve: the p - 1 + r points that replace P[k-p+1] to
    /// P[k-1] for r insertions of t; buffer holds getInsertionBufferSize(r) doubles. Returns the
    /// insertions made (limited by the existing multiplicity), -2 without buffer, -1 when the curve
    /// has no points.
    int computeInsertedPoints(double t, int r, size_t& knotIndex, double* buffer) const;
    /// The doubles computeInsertedPoints needs for r insertions: (2p + r) strides.
    size_t getInsertionBufferSize(size_t r) const { return (2 * getDegree() + r) * m_stride; }
    /// Splices count points over P[first] .. P[last]; when they are more, t is inserted into the
    /// knots at knotIndex as often as there are extra points.
    bool replaceControlPoints(size_t first, size_t last, size_t count, const double* points, size_t knotIndex, double t);

    /// Degree elevation by blossoming: by one, or to degree (true when it is there already);
    /// false, nothing changed, when invalid or beyond MAX_DEGREE.
    ///@{
    bool incrementDegree();
    bool raiseDegree(size_t degree);
    ///@}
    /// The blossom of the piece on span `span` at the p values knots[first] ..; stride doubles.
    ///@{
    bool evaluateBlossom(QEL_ListOfDouble const& knots, size_t first, size_t span, double* out) const;
    bool evaluateBlossom(const double* args, size_t span, double* out) const;
    ///@}

    /// The breaks oldParameters (from domain start to end) moved onto newParameters, both
    /// ascending, the shape kept; false, nothing changed, otherwise or when invalid.
    bool reparameterize(QEL_ListOfDouble const& oldParameters, QEL_ListOfDouble const& newParameters);
    /// Unit parameter length between the breaks given, the old and new breaks written to the
    /// lists given; false when invalid or for a periodic seam.
    bool setUnitDomains(QEL_ListOfDouble& breaks, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks);
    /// New knots over the domain, the points left alone, so the shape changes: clamped uniform,
    /// periodic uniform or uniform. False, nothing changed, when the knots refuse the domain.
    ///@{
    bool makeClampedUniform(QEL_Interval const& domain);
    bool makeCyclicUniform(QEL_Interval const& domain);
    bool makeUniform(QEL_Interval const& domain);
    ///@}
    /// The same points traversed backwards, the domain [a, b] becoming [-b, -a]; false when invalid.
    bool revert();
    /// The order of the control points alone reversed; false without point storage.
    bool revertControlPoints();
    /// The outer knots at side set to the domain end, the points left alone (the shape changes;
    /// convertToClamped keeps it); false when the knots refuse.
    bool clampKnotVector(QEL_CurveSide side);

    /// Span `span`'s knots raised to multiplicity p, or every span's; false for a span that does
    /// not exist or a failed insertion.
    ///@{
    bool convertToBezierSpan(size_t span);
    bool convertToPiecewiseBezierCurve();
    ///@}
    /// The end knot at side (both for QEL_CURVE_BOTH_ENDS) raised to multiplicity p, the shape
    /// kept; true for a side that names no end, false, nothing changed, when invalid or refused.
    bool convertToClamped(QEL_CurveSide side);
    /// other joined before the start (atStart) or after the end: the meeting end points shared
    /// when they lie within tol (or tol is negative), else both kept with a jump between them.
    /// False, nothing changed, for an invalid or closed curve, another dimension or a failed step.
    bool append(QEL_NurbsCurveBase const& other, bool atStart, double tol);
    /// The curve continued over a range containing the domain (true, unchanged, for the domain
    /// itself); false when invalid or for an unset, collapsed, infinite or smaller range.
    bool extend(QEL_Interval const& range);

    /// The pieces below and above t, t inside the domain, into left and right (of this
    /// dimension, distinct from this curve and each other); false when invalid or t is outside.
    bool split(double t, QEL_NurbsCurveBase& left, QEL_NurbsCurveBase& right, double tolerance) const;
    /// The part over a range within the domain widened by the snap tolerance (true, unchanged,
    /// for the domain itself); false when invalid or the range is unset, collapsed or reaches out.
    bool trim(QEL_Interval const& range);

    /// The seam of a periodic, or closed and clamped, curve moved by shift spans or to
    /// parameter t (true, unchanged, for 0 or a domain end); false, nothing changed, for an open
    /// curve or a failed edit.
    ///@{
    bool shiftSeam(int shift, double tolerance);
    bool shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance);
    ///@}
    /// A periodic seam brought down to the continuity; true when it is there already or 0,
    /// false, nothing changed, when it is lower or negative or the edit fails.
    bool reduceSeamContinuity(int continuity);

private:
    /// Rewrites every stored point through map(stride, in, out) into a fresh block.
    template <class Map>
    bool mapStoredPoints(size_t dimension, Map const& map);
    /// The box of the Cartesian control points; false unless the dimension matches and the curve
    /// is valid.
    template <class Box>
    bool boxOfPoints(size_t dimension, Box& box) const;

    QEL_DerivativeCache* createDerivativeCache() const;
    bool growScratch(size_t buffer, size_t doubles) const;
    void clear();
    void fillFreeSlots(size_t from);
    bool hasPointStorage() const;
    /// Span of the zone logic for an evaluation inside the snap-widened domain (t may be snapped);
    /// bezier tells whether the span is a Bezier segment.
    void locateSpan(const double* K, double& t, QEL_LimitSide side, size_t& span, bool& bezier) const;
    /// Span whose basis functions the B-spline sum uses at t.
    size_t findSpan(const double* K, double t, QEL_LimitSide side) const;
    /// The B-spline sum on span `span` (stored coordinates).
    bool sumAtSpan(const double* K, double t, size_t span, double* out, size_t order) const;
    /// The evaluation on span `span`: de Casteljau on a Bezier span, else the sum, Cartesian.
    bool evaluateAtSpan(const double* K, double t, size_t span, bool bezier, double* out, size_t order) const;
    /// Whether the ends meet within tol; false when that cannot be told (no memory to evaluate).
    bool testClosedEnds(double tol, bool& closed) const;
    /// t outside the domain of a closed curve wrapped into it; false when closedness cannot be told.
    bool wrapIntoDomain(double& t) const;
    /// Whether the one-sided evaluations at knot v differ in an order up to continuity; true
    /// when either fails.
    bool knotEvaluationsDiffer(double v, int continuity, bool geometric, double tol, bool relative) const;
    /// The stored points made Cartesian and packed to the polynomial stride.
    void dropWeights();
    /// Takes the points, stride, rational flag and knots of work (which gets ours): an edit built
    /// on a copy commits with it. Settings and scratch stay.
    void takeContents(QEL_NurbsCurveBase& work);
    /// A full copy of the points and knots into work; false when memory runs out.
    bool copyInto(QEL_NurbsCurveBase& work) const;
    /// The knot list with copies of t inserted at index; the points stay (used by replaceControlPoints).
    /// knotsValid: the knots pass isValid(true), so that the splice can check around the copies only.
    bool spliceKnots(size_t index, size_t copies, double t, bool knotsValid);
    /// The public replaceControlPoints, with knotsValid as for spliceKnots.
    bool replaceControlPoints(size_t first, size_t last, size_t count, const double* points, size_t knotIndex,
                              double t, bool knotsValid);

    /// Knot insertion and refinement.
    /// What every insertion needs first: points of the right stride and knots that pass isValid(true).
    bool isInsertable();
    /// Room for the points, with half again as much to spare when the block must grow.
    bool reserveControlPoints(size_t doubles);
    /// Takes the points of source (this curve or another of its dimension and degree) on the knots
    /// refined, which hold source's knots and more, each added one strictly inside the domain;
    /// refined receives this curve's old knots. False, with nothing changed, without memory.
    bool installRefinement(QEL_NurbsCurveBase const& source, QEL_KnotVector& refined);

    double m_snapTolerance;
    size_t m_dimension;
    bool m_rational;
    mutable bool m_outside;
    size_t m_stride;
    size_t m_cpCapacity;
    double* m_cp;
    mutable QEL_DerivativeCache* m_cache;
    /// The Bezier form for repeated searches, forgotten with the derivative cache.
    mutable QEL_BezierPieces* m_pieces;
    /// Whether every stored double is finite: -1 not known since the last change, else 0 or 1.
    /// Validity tests run on every search call, and scanning the points each time cost more than
    /// the search on small curves.
    mutable std::atomic<signed char> m_finite{-1};
    QEL_KnotVector m_knots;
    /// The scratch buffers and their sizes in doubles.
    ///@{
    mutable size_t m_scratchCapacity[SCRATCH_BUFFERS];
    mutable double* m_scratch[SCRATCH_BUFFERS];
    ///@}
    /// Last span index the searches found: consecutive parameters usually stay in it.
    mutable size_t m_spanHint;
};

template <class Map>
bool QEL_NurbsCurveBase::mapStoredPoints(size_t dimension, Map const& map)
{
    if (m_dimension != dimension || !isValid())
        return false;
    const size_t size = getControlPointCount() * m_stride;
    double* fresh = static_cast<double*>(std::malloc(size * sizeof(double)));
    if (!fresh)
        return false;
    for (size_t i = 0; i < size; i += m_stride)
        map(m_stride, m_cp + i, fresh + i);
    std::free(m_cp);
    m_cp = fresh;
    m_cpCapacity = size;
    resetDerivativeCache();
    return true;
}
