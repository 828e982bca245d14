#pragma once

#include <cstddef>

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"

class QEL_BoundingBox2d;
class QEL_BoundingBox3d;
class QEL_CompositeCurve2d;
class QEL_CompositeCurve2d_ptr;
class QEL_CompositeCurve3d;
class QEL_CompositeCurve3d_ptr;
class QEL_Geometry_ptr;
class QEL_NurbsCurve2d;
class QEL_NurbsCurve2d_ptr;
class QEL_NurbsCurve3d;
class QEL_NurbsCurve3d_ptr;
class QEL_PolylineCurve2d;
class QEL_PolylineCurve2d_ptr;
class QEL_PolylineCurve3d;
class QEL_PolylineCurve3d_ptr;
class QEL_Surface3d;
class QEL_Transformation2d;
class QEL_Transformation3d;

namespace qel_detail {

/// A chain of curve segments that behaves as one curve, written once for both dimensions. The
/// chain has no geometry of its own: segment i + 1's domain starts where segment i's ends, a chain
/// parameter is handed unchanged to the segment that owns it, and whole-curve answers are built
/// from the segments' answers. Segments are shared, not copied: a curve handed to the chain
/// becomes a segment, and moving its domain moves the caller's object. Nothing is cached, so every
/// evaluation looks up its segment anew.
///
/// T names the dimension: Interface, Self, CurvePtr, CurveList, NurbsPtr, Box, Trafo, Point,
///   Vector, DIM (the number of coordinates), and
///   Nurbs, Polyline, PolylinePtr, evaluate(curve, t, out, nDeriv, side) (the segment's core
///   evaluator), and absorbOther(neighbour, curve, atStart, gap): the merge of two segments of
///   one kind other than NURBS and polyline curves into the neighbour; false when no pair matches
///   or the neighbour refuses.
/// The core evaluator itself is the concrete class's, since its name differs by dimension.
template <class T>
class CompositeCurveShell : public T::Interface {
public:
    using Interface = typename T::Interface;
    using Self = typename T::Self;
    using CurvePtr = typename T::CurvePtr;
    using CurveList = typename T::CurveList;
    using NurbsPtr = typename T::NurbsPtr;
    using Box = typename T::Box;
    using Trafo = typename T::Trafo;

    /// The gap tolerance of a new composite.
    static constexpr double DEFAULT_GAP_TOLERANCE = 0.001;
    /// Junction parameters of a valid chain differ by less than this.
    static constexpr double JUNCTION_TOLERANCE = 1e-12;
    /// The "no segment" answer of getSegmentIndexForParameter.
    static constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-2);

    CompositeCurveShell();
    /// A null or invalid curve leaves the chain empty; a chain gives its gap tolerance and shares
    /// its segments; any other curve becomes the only segment, its domain untouched.
    explicit CompositeCurveShell(CurvePtr const& curve);
    /// Every curve appended in order at the end with the gap, up to the first refusal.
    CompositeCurveShell(CurveList const& curves, bool merge, double gap);
    /// Clones of the other chain's segments.
    ///@{
    CompositeCurveShell(const CompositeCurveShell& other);
    CompositeCurveShell& operator=(const CompositeCurveShell& other);
    ///@}
    /// Releases the segments.
    ~CompositeCurveShell() override;

    /// At least one segment, all of them valid, and consecutive junction parameters.
    bool isValid() const override;
    /// A copy with clones of the segments.
    QEL_Geometry_ptr clone() const override;
    using Interface::getBoundingBox;
    /// The union of the segments' boxes; false for an invalid chain or a segment without a box
    /// (the box then holds the segments before it).
    bool getBoundingBox(Box& box) const override;
    /// Every segment transformed in order up to the first refusal (those before it stay
    /// transformed); the gap tolerance is scaled by the largest magnitude of the linear part
    /// applied to (1, 1[, 1]).
    bool transform(Trafo const& trafo) override;

    /// Junction analysis. The index of the first segment after start whose start point lies
    /// farther than the tolerance (default 1e-5, within [1e-6, 0.1], 0 counting any distance)
    /// from its predecessor's end point; NO_INDEX when every later junction meets.
    std::size_t findJunctionIndexWithGap(std::size_t start, double tolerance) const;
    /// A single segment answers itself; a longer chain is closed when it has no gap and its end
    /// meets its start (tolerance default 1.490116119385e-8, within [1e-6, 0.1]). False for an
    /// invalid chain.
    bool isClosed(double tol) const override;
    /// A single segment answers itself; a longer chain's seam can be shifted when it is closed.
    /// False for an invalid chain.
    bool isSeamShiftable(double tol) const override;
    /// A closed chain of several segments reports position continuity (0) at its seam.
    int getSeamContinuity(double tol) const override;
    /// 0 at a junction however smoothly the segments meet, the owning segment's answer inside
    /// one, INVALID_CONTINUITY for an invalid chain or a parameter outside the domain.
    int getContinuityAt(double t) const override;
    /// No gap at all, every segment linear and the tangents at every junction within the angle
    /// tolerance (radians, default 0.0001, within [1e-6, 0.1]).
    bool isLinear(double distTol, double angleTol) const override;
    /// The segments' own discontinuities in chain order with the junctions between them where
    /// the chain is not continuous to the order (every junction with candidatesOnly): positions
    /// must agree within 1e-12, derivatives relatively within 1e-12, geometrically after
    /// adapting the later segment's parameter. False when a segment refuses (the list then holds
    /// what was gathered before it); an invalid chain leaves the list untouched.
    bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                 bool geometric) const override;
    /// [start of the first segment, end of the last one]; unset for an empty chain or one whose
    /// end segments are missing.
    QEL_Interval getDomain() const override;
    /// Maps the chain's parameter affinely onto an increasing finite interval; false, every
    /// domain put back, when a segment refuses its new domain.
    bool setDomain(QEL_Interval const& domain) override;
    /// Piecewise linear change of parameter from the old breakpoints to the new ones, segments
    /// split where a breakpoint falls inside one; done on clones, so a refusal changes nothing.
    bool reparameterize(QEL_ListOfDouble const& oldParameters, QEL_ListOfDouble const& newParameters) override;
    /// The largest snap tolerance among the segments; 0 for an empty chain.
    double getParameterSnapTolerance() const override;
    /// Handed unchanged to every segment.
    void setParameterSnapTolerance(double tol) override;
    /// A valid chain whose every segment answers true.
    ///@{
    bool isNurbsLike() const override;
    bool isNurbsConvertible() const override;
    ///@}
    /// One NURBS curve joining the segments' NURBS forms; false for an invalid chain, a segment
    /// without NURBS form or a join that is refused (result then holds the pieces joined so far).
    bool createNurbsCurve(NurbsPtr& result) const override;
    /// Empty for an invalid chain; a single segment's own form; else createNurbsCurve's result
    /// (with LEADING_NURBS_FORM also when that was refused).
    NurbsPtr getNurbsCurve(bool copy) const override;
    /// Editing. The segments are edited in place. A refused setDomain, revert or trim leaves the
    /// chain as it was; the other edits refused half way leave the segments changed so far.
    /// Reverses the segment order and every segment: [a, b] becomes [-b, -a].
    bool revert() override;
    /// Every segment smooths its own parameter, then each is scaled to start where its
    /// predecessor ends with the same speed (ratio 1 where a speed vanishes). The lists receive
    /// the old and new breakpoints of all segments, or segment 0's on a refusal.
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    /// Every segment's edit in order, up to the first segment that answers false (the later ones
    /// then stay as they were); false for an invalid chain.
    ///@{
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities() override;
    ///@}
    /// Keeps the part over the range, snapping its ends to junctions within the segments' snap
    /// tolerances; never extends. The end segments' trims are tried on clones before anything
    /// changes.
    bool trim(QEL_Interval const& range) override;
    /// Extends the end segments to cover a range that contains the domain; the last one is tried
    /// on a clone first. The first stays extended when the last refuses after all, as segments
    /// that share what they extend (a surface) may.
    bool extend(QEL_Interval const& range) override;
    /// A closed chain starts at t: cut there (or at the nearest knot of the owning segment, see
    /// the flag and the relative tolerance), the segments before the seam moved behind the end
    /// with the speed kept across the old seam. False, the chain as it was, when a cut or a move
    /// is refused.
    bool shiftSeam(double t, bool atKnot, double relativeTolerance, double tolerance) override;
    /// Empty for an invalid chain; a single segment's own; else the segments' fit knot vectors
    /// joined in chain order.
    QEL_KnotVector getFitKnotVector() const override;

    /// Adds a curve, or every segment of a chain, at the end or (atStart) at the start. With merge
    /// a neighbour of the same kind may absorb it; otherwise its start must lie within gap of the
    /// chain's end (its end of the chain's start), and its domain is moved next to the neighbour.
    /// Refused: a null or invalid curve, the chain itself, a curve already in the chain, a gap
    /// too large, a domain the curve will not take. Flattening keeps the segments added before a
    /// refusal.
    virtual bool append(CurvePtr const& curve, bool merge, bool atStart, double gap);

    /// Inserts a curve (a chain's segments, in order) before the index, with no gap test and no
    /// merging; the segments from there on are moved to keep the domains consecutive. False for
    /// an index past the end, a null or invalid curve, the chain itself or a curve already in it.
    bool insertAt(std::size_t index, CurvePtr const& curve);
    /// Drops a segment; an inner one's successors move back to close the gap.
    bool removeSegment(std::size_t index);

    /// The number of segments.
    std::size_t getSegmentCount() const { return m_segments.size(); }
    /// The segment (shared, not copied); empty pointers out of range and for an empty chain.
    ///@{
    CurvePtr getSegment(std::size_t index) const;
    CurvePtr getSegmentAtStart() const;
    CurvePtr getSegmentAtEnd() const;
    ///@}
    /// The gap tolerance: 0.001 for a new chain, the gap given to the list constructor, a
    /// chain's own when built from one; a transform scales it.
    double getGapTolerance() const { return m_gapTolerance; }
    /// The segment owning t from the side: at a junction within a segment's snap tolerance, the
    /// earlier one from below (0) and the later from above (1); NO_INDEX for an invalid chain or
    /// a t outside the domain widened by the end segments' snap tolerances. Besides the validity
    /// test, a bisection: the junctions asked are those near t.
    std::size_t getSegmentIndexForParameter(double t, QEL_LimitSide side) const;

protected:
    /// The owning segment's core evaluator; false, out untouched, without an owner.
    bool evaluateSegment(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const;
    /// The segment list itself.
    ///@{
    CurveList const& segments() const { return m_segments; }
    CurveList& editSegments() { return m_segments; }
    ///@}
    /// Stores the gap tolerance unchecked.
    void setGapTolerance(double gap) { m_gapTolerance = gap; }
    /// The list constructor's appends, through the most derived append.
    void appendAll(CurveList const& curves, bool merge, double gap);
    /// The chain itself or one of its segments.
    bool holds(CurvePtr const& curve) const;
    /// Gives the curve the domain of its length next to the neighbour's start (atStart) or end;
    /// false, its domain as it was, when it cannot take one that meets the neighbour's.
    bool moveNextTo(CurvePtr const& curve, CurvePtr const& neighbour, bool atStart);
    /// Appends every segment of another chain of this kind in order (from its end, atStart), up
    /// to the first refusal; the larger gap tolerance (the other's, for an empty chain) is kept.
    bool appendSegmentsOf(CurvePtr const& chain, bool merge, bool atStart, double gap);
    /// A seam shift moved a segment from one piece of the domain to another.
    virtual void segmentMoved(QEL_Interval const& from, QEL_Interval const& to);
    /// The box reset, then the segments' boxes of the kind merged in order; false for an invalid
    /// chain or at the first segment without a box.
    template <class B>
    bool unionOfBoxes(B& box) const
    {
        box.reset();
        if (!isValid())
            return false;
        for (std::size_t i = 0; i < m_segments.size(); ++i) {
            B piece;
            if (!m_segments[i]->getBoundingBox(piece))
                return false;
            box.expandBy(piece);
        }
        return true;
    }

private:
    /// A valid chain whose every segment answers the query (or takes the edit) true, asked in
    /// order up to the first false.
    template <class Member>
    bool everySegment(Member member) const
    {
        if (!isValid())
            return false;
        for (std::size_t i = 0; i < m_segments.size(); ++i)
            if (!((*m_segments[i]).*member)())
                return false;
        return true;
    }
    /// The neighbour takes the curve into itself (merging segments of one kind).
    static bool absorb(CurvePtr const& neighbour, CurvePtr const& curve, bool atStart, double gap);
    /// Moves segment i to start at (toStart) or end at value, its length kept.
    bool placeSegment(std::size_t i, double value, bool toStart);
    /// Moves the segments from the index on to start where their predecessors end.
    void followPredecessors(std::size_t index);
    /// Whether segments j - 1 and j agree up to the order where they meet.
    bool isContinuousAt(std::size_t j, int continuity, bool geometric) const;
    /// The shiftSeam cut of segment j at t; the seam index or NO_INDEX. A cut inserts the front
    /// piece (a clone) and leaves the segment's own trim to back for the caller.
    std::size_t cutForSeam(std::size_t j, double t, bool atKnot, double relativeTolerance, QEL_Interval& back);

    double m_gapTolerance;
    CurveList m_segments;
};

struct CompositeCurve2dTraits {
    using Interface = QEL_Curve2d;
    using Self = QEL_CompositeCurve2d;
    using CurvePtr = QEL_Curve2d_ptr;
    using CurveList = ListOfQEL_Curve2d_ptr;
    using Nurbs = QEL_NurbsCurve2d;
    using NurbsPtr = QEL_NurbsCurve2d_ptr;
    using Polyline = QEL_PolylineCurve2d;
    using PolylinePtr = QEL_PolylineCurve2d_ptr;
    using Box = QEL_BoundingBox2d;
    using Trafo = QEL_Transformation2d;
    using Point = QEL_2dPoint;
    using Vector = QEL_2dVector;
    static constexpr std::size_t DIM = 2;
    static bool evaluate(QEL_Curve2d const& curve, double t, double* out, std::size_t nDeriv, QEL_LimitSide side)
    {
        return curve.evaluate2d(t, out, nDeriv, side);
    }
    /// The planar kinds merge NURBS and polyline curves only.
    static bool absorbOther(QEL_Curve2d_ptr const&, QEL_Curve2d_ptr const&, bool, double) { return false; }
    /// Planar segments share nothing that their transform moves.
    static QEL_Curve2d* sharedGeometry(QEL_Curve2d const&) { return nullptr; }
    /// Whether getNurbsCurve hands out the pieces joined so far when a join is refused.
    static constexpr bool LEADING_NURBS_FORM = false;
};

struct CompositeCurve3dTraits {
    using Interface = QEL_Curve3d;
    using Self = QEL_CompositeCurve3d;
    using CurvePtr = QEL_Curve3d_ptr;
    using CurveList = ListOfQEL_Curve3d_ptr;
    using Nurbs = QEL_NurbsCurve3d;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    using Polyline = QEL_PolylineCurve3d;
    using PolylinePtr = QEL_PolylineCurve3d_ptr;
    using Box = QEL_BoundingBox3d;
    using Trafo = QEL_Transformation3d;
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    static constexpr std::size_t DIM = 3;
    static bool evaluate(QEL_Curve3d const& curve, double t, double* out, std::size_t nDeriv, QEL_LimitSide side)
    {
        return curve.evaluate3d(t, out, nDeriv, side);
    }
    static bool absorbOther(QEL_Curve3d_ptr const& neighbour, QEL_Curve3d_ptr const& curve, bool atStart,
                            double gap);
    /// The surface that a surface curve's transform moves with it, which other segments may
    /// hold too; null for other curves.
    static QEL_Surface3d* sharedGeometry(QEL_Curve3d const& curve);
    /// Whether getNurbsCurve hands out the pieces joined so far when a join is refused.
    static constexpr bool LEADING_NURBS_FORM = false;
};

} // namespace qel_detail

extern template class qel_detail::CompositeCurveShell<qel_detail::CompositeCurve2dTraits>;
extern template class qel_detail::CompositeCurveShell<qel_detail::CompositeCurve3dTraits>;

/// A chain of planar curve segments (NURBS, polyline, analytic, offset, ...) that is one curve.
class QEL_CompositeCurve2d : public qel_detail::CompositeCurveShell<qel_detail::CompositeCurve2dTraits> {
    QEL_DECLARE_CLASS(QEL_CompositeCurve2d, QEL_Curve2d)
    using Shell = qel_detail::CompositeCurveShell<qel_detail::CompositeCurve2dTraits>;

    using Shell::Shell;
    QEL_CompositeCurve2d() = default;
    /// Copies clone the segments.
    ///@{
    QEL_CompositeCurve2d(const QEL_CompositeCurve2d& other) = default;
    QEL_CompositeCurve2d& operator=(const QEL_CompositeCurve2d& other) = default;
    ///@}
    /// Releases the segments.
    ~QEL_CompositeCurve2d() override;

    /// The evaluation of the segment owning t from the side; false, out untouched, for an
    /// invalid chain or a t outside the domain.
    bool evaluate2d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return evaluateSegment(t, out, nDeriv, side);
    }
};
QEL_DECLARE_SMART_POINTER(QEL_CompositeCurve2d)

/// A chain of space curve segments (also surface curves) that is one curve.
class QEL_CompositeCurve3d : public qel_detail::CompositeCurveShell<qel_detail::CompositeCurve3dTraits> {
    QEL_DECLARE_CLASS(QEL_CompositeCurve3d, QEL_Curve3d)
    using Shell = qel_detail::CompositeCurveShell<qel_detail::CompositeCurve3dTraits>;

    using Shell::Shell;
    QEL_CompositeCurve3d() = default;
    /// Copies clone the segments.
    ///@{
    QEL_CompositeCurve3d(const QEL_CompositeCurve3d& other) = default;
    QEL_CompositeCurve3d& operator=(const QEL_CompositeCurve3d& other) = default;
    ///@}
    /// Releases the segments.
    ~QEL_CompositeCurve3d() override;

    /// The evaluation of the segment owning t from the side; false, out untouched, for an
    /// invalid chain or a t outside the domain.
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return evaluateSegment(t, out, nDeriv, side);
    }
};
QEL_DECLARE_SMART_POINTER(QEL_CompositeCurve3d)
