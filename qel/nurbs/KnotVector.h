#pragma once

#include "qel/foundation/List.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Interval.h"

#include <cstddef>
#include <vector>

class ListOfQEL_KnotVector;

/// The degree, control-point count and knots of one parameter direction of a B-spline.
///
/// Stored knots: of the n + p + 1 knots u(0) .. u(n+p) of a spline of degree p with n control
/// points, the outermost pair never influences the spline on its domain and is not stored. The
/// stored knots are k[i] = u(i+1), i = 0 .. n+p-2; the domain is [k[p-1], k[n-1]] and span s
/// (p <= s <= n-1) is [k[s-1], k[s]], on which the basis functions of the control points s-p .. s
/// can be non-zero. Multiplicities are counted in the stored array, so a clamped end has p equal
/// knots. Every knot index of the NURBS code refers to this storage; (size_t)-2 means "no index".
///
/// Example: a clamped cubic with 7 control points has the textbook knots
/// 0 0 0 0 1/4 1/2 3/4 1 1 1 1 (n + p + 1 = 11) and stores these 9: 0 0 0 1/4 1/2 3/4 1 1 1.
/// A textbook knot vector handed over whole (here 11 knots for 7 points) is refused: drop its
/// first and last knot.
///
/// A knot vector is "usable" when 1 <= p, n > p and it owns room for its knots; queries on any
/// other answer with their failure value. Const queries may grow the scratch buffer, so one knot
/// vector is used by one thread at a time, also for reading.
class QEL_KnotVector {
public:
    /// Largest degree that ever gets knot storage.
    static constexpr size_t MAX_DEGREE = 32;
    /// The "no index" value of the searches.
    static constexpr size_t NO_INDEX = static_cast<size_t>(-2);
    /// Continuity reported away from knots and at or beyond the domain ends.
    static constexpr int SMOOTH = 2147483647;
    /// Continuity reported for a knot vector that is not usable.
    static constexpr int INVALID_CONTINUITY = 2147483646;

    /// The empty knot vector: degree and count 0, no storage.
    QEL_KnotVector();
    /// A deep copy; when room for the knots cannot be had the copy is empty (not usable).
    QEL_KnotVector(const QEL_KnotVector& other);
    /// Uniform knots over the domain, clamped at both ends or not.
    QEL_KnotVector(size_t degree, size_t count, QEL_Interval const& domain, bool clamped);
    /// One Bezier span over the domain.
    QEL_KnotVector(size_t degree, QEL_Interval const& domain);
    /// All stored knots, taken as they are.
    QEL_KnotVector(size_t degree, QEL_ListOfDouble const& knots);
    /// Distinct values and their multiplicities.
    QEL_KnotVector(size_t degree, QEL_ListOfDouble const& values, QEL_ListOfSizeType const& multiplicities);
    /// The knots of the domain, ends included; the outer knots are made periodic (cyclic) or clamped.
    QEL_KnotVector(size_t degree, QEL_ListOfDouble const& domainKnots, bool cyclic);
    /// Consecutive pieces merged into one knot vector of their highest degree; empty for no pieces.
    explicit QEL_KnotVector(ListOfQEL_KnotVector const& pieces);
    /// Frees the knots.
    ~QEL_KnotVector();

    /// A deep copy; when room for the knots cannot be had the result is empty (not usable).
    QEL_KnotVector& operator=(const QEL_KnotVector& other);

    /// The same degree and the same stored knots, exactly.
    ///@{
    bool operator==(QEL_KnotVector const& other) const;
    bool operator!=(QEL_KnotVector const& other) const { return !(*this == other); }
    ///@}
    /// The same degree and knot count, every stored knot within tol.
    bool isEqual(QEL_KnotVector const& other, double tol) const;
    /// True when this knot vector refines other; extraKnots receives the knots it has in addition.
    bool includes(QEL_KnotVector const& other, QEL_ListOfDouble& extraKnots, double tol) const;

    /// The degree p and the control-point count n, as set (0 for the empty knot vector).
    ///@{
    size_t getDegree() const { return m_degree; }
    size_t getControlPointCount() const { return m_count; }
    ///@}
    /// The number of stored knots, n + p - 1; 0 when the vector is not usable.
    size_t getKnotCount() const { return isUsable() ? m_count + m_degree - 1 : 0; }
    /// Stored knot i; null (getKnot) or the unset value (getKnotValue) for i at or above the
    /// knot count.
    ///@{
    double const* getKnot(size_t i) const;
    double getKnotValue(size_t i) const;
    ///@}
    /// Every stored knot in order; false, the list emptied, when the vector is not usable.
    bool getKnotValues(QEL_ListOfDouble& knots) const;
    /// [knot p - 1, knot n - 1]; the unset interval when the vector is not usable.
    QEL_Interval getDomain() const;
    /// The number of spans of positive length in the domain; 0 when not usable.
    size_t getSpanCount() const;
    /// Span j of positive length; the unset interval for j at or above the span count.
    QEL_Interval getSpan(size_t j) const;
    /// The number of the span holding t (the domain end in the last); NO_INDEX outside the
    /// closed domain or when not usable.
    size_t getSpanIndex(double t) const;
    /// The domain start and every span end; false, the list emptied, when not usable.
    bool getSpanVector(QEL_ListOfDouble& breakpoints) const;
    /// The distinct stored knots and their multiplicities; false, both emptied, when not usable.
    bool getCompressedKnotVector(QEL_ListOfDouble& values, QEL_ListOfSizeType& multiplicities) const;
    /// The multiplicity of stored knot i; NO_INDEX for i at or above the knot count.
    size_t getKnotMultiplicity(size_t i) const;
    /// How often the value t is stored (0 when it is no knot); NO_INDEX when the vector fails
    /// isValid(false).
    size_t getKnotValueMultiplicity(double t) const;
    /// The index of the knot nearest t among the domain ends and the last knot of each inner run
    /// (the lower on a tie); NO_INDEX outside the closed domain or when not usable.
    size_t getKnotIndex(double t) const;
    /// The index of the first knot above t, or of the last knot below t, among the domain knots
    /// (all stored knots with allKnots); NO_INDEX when there is none or when not usable.
    ///@{
    size_t getNextKnotIndex(double t, bool allKnots) const;
    size_t getPrevKnotIndex(double t, bool allKnots) const;
    ///@}
    /// p minus the multiplicity of the knot within tol of t inside the domain; smooth
    /// (2147483647) elsewhere, 2147483646 when not usable.
    int getContinuityAt(double t, double tol) const;
    /// The inner knot values where the continuity p - multiplicity is below continuity (every
    /// inner knot for a negative continuity); false, the list emptied, when not usable.
    bool getInnerDiscontinuities(QEL_ListOfDouble& values, int continuity) const;
    /// The first indices of the inner runs of multiplicity p; false, the list emptied, when not
    /// usable.
    bool getInnerPivotIndices(QEL_ListOfSizeType& indices) const;
    /// Just under half the shortest span: the largest snap tolerance that cannot merge two
    /// knots; 0.001 when not usable.
    double getMaxKnotSnapTolerance() const;
    /// Usable, finite and set knots in order whose steps have finite reciprocals, every knot
    /// below the one p + 1 places on; unless relaxed, also the first and the last span of
    /// positive length.
    bool isValid(bool relaxed) const;
    /// Whether the outer knots equal the domain end at side (QEL_CURVE_BOTH_ENDS: at both);
    /// true for a side that names no end, false when not usable.
    bool isClampedKnotVector(QEL_CurveSide side) const;
    /// Whether both knots of span j have multiplicity p or p + 1; false for j at or above the
    /// span count.
    bool isBezierSpan(size_t j) const;
    /// Whether every knot run has multiplicity p (the ends p or p + 1); true also for a vector
    /// that is not usable.
    bool isPiecewiseBezierKnotVector() const;
    /// Whether the p knots from index i are equal; false for i at or above n.
    bool isPivot(size_t i) const;
    /// Whether the stored knots mirror about the middle of their range within tol; false for
    /// fewer than two knots.
    bool isSymmetric(double tol) const;
    /// Whether every step over the domain (and outside it, where not clamped) is the domain
    /// length over n - p within a relative 1e-6; false when not usable.
    bool isUniform() const;

    /// Basis functions of degree p and every lower degree at t into the caller's (p+1) x (p+1)
    /// table: row r holds the degree p-r functions of span `span`, right-aligned.
    bool evaluateNurbsBasis(double t, size_t& span, double* table, QEL_LimitSide side) const;
    /// Turns rows 1 .. order of a table from evaluateNurbsBasis into the derivatives of the degree p
    /// basis functions.
    bool evaluateNurbsBasisDerivatives(size_t order, size_t span, double* table) const;

    // Editing. An edit that fails leaves the knot vector as it was.

    /// Room for the knots of the degree and count, the stored knots kept where they are and the
    /// new ones unset; false, nothing changed, for a degree of 0 or above MAX_DEGREE, a count not
    /// above the degree or without memory.
    bool changeCharacteristics(size_t degree, size_t count);
    /// The outer knots at side (QEL_CURVE_BOTH_ENDS: at both) set to the domain end; true for a
    /// side that names no end, false when not usable or the domain end is unset.
    bool clampKnotVector(QEL_CurveSide side);
    /// The outer knots made periodic: they repeat the inner ones a domain length apart, the seam
    /// continuity held to [0, min(p - 1, n - 4)] (p - 1 by default); false when not usable.
    ///@{
    bool cycleKnotVector(int seamContinuity);
    bool cycleKnotVector() { return cycleKnotVector(static_cast<int>(m_degree) - 1); }
    ///@}
    /// The seam continuity the outer knots allow: p minus the multiplicity of the ends when the
    /// outer knots repeat the inner ones a period apart; -1 otherwise or when invalid.
    int getSupportedSeamContinuity() const;
    /// Uniform knots over the domain, the outer ones continuing the step, or clamped at both ends;
    /// false when not usable or the domain is unset or collapsed.
    ///@{
    bool makeUniform(QEL_Interval domain);
    bool makeClampedUniform(QEL_Interval domain);
    ///@}
    /// t inserted multiplicity times (at most p + 1), strictly inside the domain and on no knot;
    /// a periodic seam stays periodic. The control-point count grows with it. False, nothing
    /// changed, when invalid or t is refused.
    bool insertKnot(double t, size_t multiplicity);
    /// Every copy of the inner knot value t, or stored knot index, removed (the control-point count
    /// shrinks with it); false, nothing changed, when invalid, for no such knot or when the rest
    /// is not a valid knot vector.
    ///@{
    bool removeKnot(double t);
    bool removeKnot(size_t index);
    ///@}
    /// count stored knots dropped at the start (QEL_CURVE_START) or the end, the control-point
    /// count shrinking with them, unchecked; false for both ends, 0 or too few knots.
    bool removeKnots(size_t count, QEL_CurveSide side);
    /// Of knot values closer than tol the one of lower multiplicity (never a domain end) removed;
    /// the number removed, 0 when the vector is not clamped at both ends or nothing changed.
    size_t removeTinySpans(double tol);
    /// The knot value t given multiplicity copies (at most p + 1); true when it has them, false,
    /// nothing changed, when invalid, t is no knot or the result is not a valid knot vector.
    bool setKnotValueMultiplicity(double t, size_t multiplicity);
    /// Every inner knot's multiplicity cut to p - continuity; false for a continuity outside
    /// [0, p - 1], when not usable or refused.
    bool setInnerContinuity(int continuity);
    /// The knots of the same breaks for a higher degree (every multiplicity raised by the
    /// difference), or a lower one (every multiplicity lowered, keepKnots keeping each inner
    /// value at least once); false, nothing changed, when invalid or for a degree that is not
    /// higher (up to MAX_DEGREE), or not lower and above 0.
    ///@{
    bool raiseDegree(size_t degree);
    bool reduceDegree(size_t degree, bool keepKnots);
    ///@}
    /// Mirrored: knot i becomes -knot (count - 1 - i), the domain [a, b] becomes [-b, -a];
    /// false for fewer than two knots.
    bool revertKnotVector();
    /// Every knot mapped affinely onto the domain [a, b], or the domain ends set when they were
    /// unset; false, nothing changed, when not usable, for unset, collapsed, decreasing or
    /// overflowing bounds.
    ///@{
    bool setDomain(QEL_Interval const& domain);
    bool setDomain(double a, double b);
    ///@}
    /// Stored knot index set; false, nothing changed, for an index at or above the knot count, a
    /// NaN or a value out of order with its set neighbours.
    bool setKnotValue(size_t index, double value);
    /// All stored knots (the knot count of them) set at once; false, nothing changed, when they
    /// are refused by the checks of the knot vector.
    bool setKnotValues(QEL_ListOfDouble const& knots);
    /// The knots of the part over the range, inside the domain widened by tol (its ends within
    /// tol of the domain's kept); false, nothing changed, when invalid or the range is refused.
    bool trimDomain(QEL_Interval const& range, double tol);
    /// Exchanges the contents with other without allocating.
    void swap(QEL_KnotVector& other) { swapContents(other); }

    /// In-place growth, for knot insertion and refinement.
    /// Room for at least `capacity` stored knots; the knots stay. False when no memory can be had.
    bool reserveKnots(size_t capacity);
    /// Inserts `copies` copies of t before stored index `index` (the knot count appends), in place;
    /// the control-point count grows by copies and the storage by half again when it is full. The
    /// result must keep the order around the copies and pass the checks of setKnotValues on every
    /// stretch of p + 2 knots that holds a copy and at both ends; the other knots are taken as they
    /// are. A refusal changes nothing.
    bool spliceKnots(size_t index, size_t copies, double t);
    /// Inserts `count` values in one pass: ascending, each strictly inside the domain and on no
    /// stored knot, no value more than p times. The control-point count grows by count. A refusal
    /// changes nothing.
    bool mergeKnots(const double* values, size_t count);
    /// isValid(true), remembered until the knots change (splices and merges that keep the vector
    /// valid keep it): a run of insertions checks the whole vector once.
    bool isValidKept();
    /// isValid(true), answered at once when isValidKept found it and nothing changed since.
    bool isValidRemembered() const { return m_validKept || isValid(true); }
    /// Write access to the stored knots, for edits that keep their own order; forgets isValidKept.
    double* editKnots();

    /// The Greville abscissa of control point i, the mean of knots i .. i + p - 1; the unset value
    /// when not usable or for i at or above n.
    double getGrevilleAbscissa(size_t i) const;
    /// All n Greville abscissae; false, the list emptied, when not usable.
    bool getGrevilleAbscissae(QEL_ListOfDouble& abscissae) const;
    /// The knot whose insertion moves a Greville abscissa to g strictly between two of them, with
    /// g's place between those two in *localParameter when given; the unset value when invalid
    /// or g lies outside.
    double getKnotOfGrevilleAbscissa(double g, double* localParameter) const;
    /// That knot inserted, moved off its neighbours by ratio (held to [0.001, 0.25]) of the span
    /// when within tol of one (1e-4 by default); its index, or NO_INDEX when nothing was inserted.
    size_t insertGrevilleAbscissa(double g, double tol, double ratio);
    /// The pieces between the inner knots of multiplicity p (linked) or p + 1 (disjunct); false,
    /// the list emptied, when not usable.
    ///@{
    bool getLinkedKnotVectors(ListOfQEL_KnotVector& pieces) const;
    bool getDisjunctKnotVectors(ListOfQEL_KnotVector& pieces) const;
    ///@}

private:
    bool init();
    void clear();
    bool allocateKnotCapacity(size_t capacity);
    /// Frees the knot block unless it is the inline one.
    void releaseKnots();
    /// Room for capacity doubles in the scratch block; false without memory.
    bool allocateTempCapacity(size_t capacity) const;

    bool isUsable() const
    {
        return m_degree >= 1 && m_count > m_degree && m_knots && m_knotCapacity >= m_count + m_degree - 1;
    }
    size_t lastIndex() const { return m_count + m_degree - 2; }
    /// First index in [lo, hi] whose knot is greater than t (strictly: above) or not less than t;
    /// hi when there is none. Binary search, also safe on unordered knots.
    ///@{
    size_t firstAbove(double t, size_t lo, size_t hi) const;
    size_t firstNotBelow(double t, size_t lo, size_t hi) const;
    ///@}
    /// The first index above t, or the last below t, in [lo, hi]; NO_INDEX when t is not inside.
    ///@{
    size_t nextKnotIndexIn(double t, size_t lo, size_t hi) const;
    size_t prevKnotIndexIn(double t, size_t lo, size_t hi) const;
    ///@}

    /// Checks a knot sequence of this degree and knot count the way setKnotValues does.
    bool acceptsKnots(const double* knots, size_t size) const;
    /// changeCharacteristics, then setKnotValues (check) or a plain copy of the knots, then
    /// cycleKnotVector(seamContinuity) when cycle is true, as one step: they run on a copy, so a
    /// failure changes nothing. With check, the cycled result is checked again.
    bool replaceKnots(size_t degree, std::vector<double> const& knots, bool check, bool cycle, int seamContinuity);
    /// Exchanges everything with other, inline knots included.
    void swapContents(QEL_KnotVector& other);
    /// The distinct stored knots and their multiplicities.
    void compress(std::vector<double>& values, std::vector<size_t>& multiplicities) const;
    /// The pieces between the inner knots of at least splitMultiplicity.
    bool splitIntoPieces(ListOfQEL_KnotVector& pieces, size_t splitMultiplicity) const;
    /// Takes the degree and the stored knots as they are.
    void initFromKnots(size_t degree, std::vector<double> const& knots);

    /// Knots of short vectors (a Bezier span up to degree 4) live here, which spares the patches
    /// and spans of a conversion to Bezier form an allocation each.
    static constexpr size_t INLINE_KNOTS = 8;

    size_t m_degree;
    size_t m_count;
    size_t m_knotCapacity;
    double* m_knots;
    double m_inline[INLINE_KNOTS];
    /// The last isValidKept found the knots valid and nothing has changed them since.
    bool m_validKept;
    /// Scratch block of the derivative evaluation.
    ///@{
    mutable size_t m_tempCapacity;
    mutable double* m_temp;
    ///@}
};

QEL_DECLARE_LIST(QEL_KnotVector)
