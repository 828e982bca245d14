/*
 * Stores, joins, looks up and evaluates a chain of curve segments that share one continuous
 * parameter. The segment list and the gap tolerance are the chain's state; the other answers are
 * worked out from the segments when asked. The editing methods keep each junction closed by
 * shifting segment domains without changing their length, and isValid tests that rule before the
 * lookup and the NURBS conversions rely on it. An evaluation goes from evaluateSegment to
 * getSegmentIndexForParameter and on to the owning segment with the parameter unchanged. The
 * template bodies are instantiated at the end of the namespace for four traits types.
 */
#include "qel/curves/CompositeCurve.h"

#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CompositeStrip.h"
#include "qel/surfacecurves/CompositeSurfaceCurve.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"

namespace qel_detail {

// The 10 is room reserved in the list, not a count: a new chain has size 0, which append relies on
// to recognise the first segment.
template <class T>
CompositeCurveShell<T>::CompositeCurveShell() : m_gapTolerance(DEFAULT_GAP_TOLERANCE), m_segments(10)
{
}

template <class T>
CompositeCurveShell<T>::CompositeCurveShell(CurvePtr const& curve) : CompositeCurveShell()
{
    if (curve.IsNull() || !curve->isValid())
        return;
    // A chain is unpacked instead of stored as a segment, so the new chain holds the same segment
    // objects side by side with the other one. The IsAKindOf test is what permits the static_cast.
    if (curve->IsAKindOf(Self::ClassName())) {
        auto const& chain = static_cast<CompositeCurveShell const&>(*static_cast<Self const*>(curve.DataPtr()));
        m_gapTolerance = chain.m_gapTolerance;
        m_segments = chain.m_segments;
        return;
    }
    m_segments.Append(curve);
}

template <class T>
CompositeCurveShell<T>::CompositeCurveShell(CurveList const& curves, bool merge, double gap) : CompositeCurveShell()
{
    appendAll(curves, merge, gap);
}

// The append call is virtual. While this class's own constructor runs it resolves to the version
// here; called from the constructor body of a derived class it resolves to that class's override.
template <class T>
void CompositeCurveShell<T>::appendAll(CurveList const& curves, bool merge, double gap)
{
    m_gapTolerance = gap;
    for (std::size_t i = 0; i < curves.size(); ++i)
        if (!append(curves[i], merge, false, gap))
            break;
}

// Does nothing by default, since the chain stores nothing that depends on where a segment lies. A
// derived class that keeps data per parameter range can override it to move that data along.
template <class T>
void CompositeCurveShell<T>::segmentMoved(QEL_Interval const&, QEL_Interval const&)
{
}

// The initialiser only reserves room; the assignment in the body then fills the list with clones,
// so copying has a single implementation.
template <class T>
CompositeCurveShell<T>::CompositeCurveShell(const CompositeCurveShell& other)
    : Interface(other), m_gapTolerance(other.m_gapTolerance), m_segments(other.m_segments.size())
{
    *this = other;
}

template <class T>
CompositeCurveShell<T>& CompositeCurveShell<T>::operator=(const CompositeCurveShell& other)
{
    // Without this test a self-assignment would replace the chain's segments by clones and cut the
    // link to curves that callers still share.
    if (this == &other)
        return *this;
    Interface::operator=(other);
    m_gapTolerance = other.m_gapTolerance;
    // The clones are gathered in a separate list that replaces the old one in a single step. A
    // null segment keeps its slot as a null entry, so indices mean the same in both chains.
    CurveList copies(other.m_segments.size());
    copies.resize(other.m_segments.size());
    for (std::size_t i = 0; i < other.m_segments.size(); ++i)
        if (other.m_segments[i].IsValid())
            copies[i] = other.m_segments[i]->clone();
    m_segments = copies;
    return *this;
}

template <class T>
CompositeCurveShell<T>::~CompositeCurveShell() = default;

template <class T>
bool CompositeCurveShell<T>::isValid() const
{
    const std::size_t n = m_segments.size();
    if (n == 0)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (m_segments[i].IsNull() || !m_segments[i]->isValid())
            return false;
    // Compares the end of each segment with the start of the next. The negated "less than" also
    // rejects NaN, which would pass a plain "greater or equal" test. Only parameters are compared
    // here: a chain whose points lie apart at a junction can still be valid.
    for (std::size_t i = 1; i < n; ++i)
        if (!(std::fabs(m_segments[i - 1]->getDomain()[1] - m_segments[i]->getDomain()[0]) < JUNCTION_TOLERANCE))
            return false;
    return true;
}

// Copies through Self, so the result has the concrete chain type and its copy constructor does the
// cloning of the segments.
template <class T>
QEL_Geometry_ptr CompositeCurveShell<T>::clone() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new Self(static_cast<Self const&>(*this)));
    return copy;
}

template <class T>
bool CompositeCurveShell<T>::getBoundingBox(Box& box) const
{
    return unionOfBoxes(box);
}

template <class T>
QEL_Interval CompositeCurveShell<T>::getDomain() const
{
    // Only the two end segments are read, so this costs the same for any length and does not
    // notice a null segment or an open junction in the middle.
    if (m_segments.size() == 0 || m_segments.Start().IsNull() || m_segments.End().IsNull())
        return QEL_Interval();
    return QEL_Interval(m_segments.Start()->getDomain()[0], m_segments.End()->getDomain()[1]);
}

// The largest value is needed because getSegmentIndexForParameter uses it to bound its search: no
// segment may snap from farther away than this.
template <class T>
double CompositeCurveShell<T>::getParameterSnapTolerance() const
{
    double tol = 0.0;
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        if (m_segments[i].IsValid()) {
            const double s = m_segments[i]->getParameterSnapTolerance();
            if (s > tol)
                tol = s;
        }
    return tol;
}

template <class T>
void CompositeCurveShell<T>::setParameterSnapTolerance(double tol)
{
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        if (m_segments[i].IsValid())
            m_segments[i]->setParameterSnapTolerance(tol);
}

template <class T>
bool CompositeCurveShell<T>::isNurbsLike() const
{
    // The member pointer names a virtual method, so each segment answers with its own override.
    return everySegment(&Interface::isNurbsLike);
}

template <class T>
bool CompositeCurveShell<T>::isNurbsConvertible() const
{
    return everySegment(&Interface::isNurbsConvertible);
}

template <class T>
bool CompositeCurveShell<T>::createNurbsCurve(NurbsPtr& result) const
{
    // The first segment's form becomes the start of the result, and the loop joins the others to
    // its end. The validity test comes first, which also ensures that segment 0 exists and is not
    // null.
    if (!isValid() || !m_segments[0]->createNurbsCurve(result))
        return false;
    for (std::size_t i = 1; i < m_segments.size(); ++i) {
        NurbsPtr piece;
        // A refused join leaves a curve that does not trace the chain: no success then.
        if (!m_segments[i]->createNurbsCurve(piece) || result.IsNull() || !result->append(piece, false, m_gapTolerance))
            return false;
    }
    return true;
}

template <class T>
typename CompositeCurveShell<T>::NurbsPtr CompositeCurveShell<T>::getNurbsCurve(bool copy) const
{
    if (!isValid())
        return NurbsPtr();
    // The copy flag matters only for a single segment, which decides itself what it hands out. A
    // longer chain has no stored NURBS form, so one is built on each call.
    if (m_segments.size() == 1)
        return m_segments[0]->getNurbsCurve(copy);
    NurbsPtr result;
    // A refused join leaves the leading pieces in the result. They are dropped here unless the
    // traits ask to keep them, so callers of the other chains can take a non-empty result as the
    // whole curve.
    if (!createNurbsCurve(result) && !T::LEADING_NURBS_FORM)
        result.Clear();
    return result;
}

template <class T>
QEL_KnotVector CompositeCurveShell<T>::getFitKnotVector() const
{
    if (!isValid())
        return QEL_KnotVector();
    if (m_segments.size() == 1)
        return m_segments[0]->getFitKnotVector();
    ListOfQEL_KnotVector pieces(m_segments.size());
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        pieces.Append(m_segments[i]->getFitKnotVector());
    return QEL_KnotVector(pieces);
}

// Compares addresses, not shapes: a clone of a segment does not count as held. The test matters
// because an object has just one domain and so cannot stand at two places in the chain, and a
// chain holding itself would recurse without end.
template <class T>
bool CompositeCurveShell<T>::holds(CurvePtr const& curve) const
{
    if (curve.DataPtr() == static_cast<Interface const*>(this))
        return true;
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        if (m_segments[i].DataPtr() == curve.DataPtr())
            return true;
    return false;
}

// Merging needs both curves to be of the same kind. When a NURBS or polyline pair matches, the
// neighbour's answer is final and absorbOther is not tried. On success the neighbour has grown and
// the segment count stays the same.
template <class T>
bool CompositeCurveShell<T>::absorb(CurvePtr const& neighbour, CurvePtr const& curve, bool atStart, double gap)
{
    using Nurbs = typename T::Nurbs;
    using Polyline = typename T::Polyline;
    using PolylinePtr = typename T::PolylinePtr;
    if (neighbour->IsAKindOf(Nurbs::ClassName()) && curve->IsAKindOf(Nurbs::ClassName()))
        return NurbsPtr(neighbour)->append(NurbsPtr(curve), atStart, gap);
    if (neighbour->IsAKindOf(Polyline::ClassName()) && curve->IsAKindOf(Polyline::ClassName()))
        return PolylinePtr(neighbour)->append(PolylinePtr(curve), atStart, gap);
    return T::absorbOther(neighbour, curve, atStart, gap);
}

// Shifts the domain without scaling it. With a domain of [2, 5] and the value 7, toStart gives [7,
// 10]; otherwise the result is [4, 7]. A null segment or an unset value is refused before any
// domain is read.
template <class T>
bool CompositeCurveShell<T>::placeSegment(std::size_t i, double value, bool toStart)
{
    CurvePtr const& segment = m_segments[i];
    if (segment.IsNull() || value == QEL_UNSET)
        return false;
    const QEL_Interval domain = segment->getDomain();
    const double length = domain[1] - domain[0];
    const QEL_Interval moved = toStart ? QEL_Interval(value, value + length) : QEL_Interval(value - length, value);
    // A segment already in place is not touched, so it gets no needless setDomain call.
    if (moved == domain)
        return true;
    return segment->setDomain(moved);
}

// Must run upwards: each segment reads its predecessor's end after that predecessor has been
// moved. A segment behind a null one stays where it is, since there is no end to follow.
template <class T>
void CompositeCurveShell<T>::followPredecessors(std::size_t index)
{
    for (std::size_t k = index; k < m_segments.size(); ++k)
        if (k > 0 && m_segments[k - 1].IsValid())
            placeSegment(k, m_segments[k - 1]->getDomain()[1], true);
}

template <class T>
bool CompositeCurveShell<T>::append(CurvePtr const& curve, bool merge, bool atStart, double gap)
{
    if (curve.IsNull() || !curve->isValid() || holds(curve))
        return false;
    if (curve->IsAKindOf(Self::ClassName()))
        return appendSegmentsOf(curve, merge, atStart, gap);
    // The first segment keeps its own domain and so fixes where the chain's parameter begins.
    // There is no neighbour yet, hence no gap test.
    if (m_segments.size() == 0) {
        m_segments.Append(curve);
        return true;
    }
    CurvePtr const neighbour = atStart ? m_segments.Start() : m_segments.End();
    // A segment lost in copying has no end to join.
    if (neighbour.IsNull())
        return false;
    // Merging is tried before the gap test and the domain move. If the neighbour refuses, the
    // curve can still join as a segment of its own.
    if (merge && absorb(neighbour, curve, atStart, gap))
        return true;
    const double distance = atStart ? neighbour->getPointAtStart().Dist(curve->getPointAtEnd())
                                    : neighbour->getPointAtEnd().Dist(curve->getPointAtStart());
    // Written as a negation so that a NaN distance or gap is refused too.
    if (!(gap >= distance))
        return false;
    // The domain is moved before the curve enters the list, so a refusal leaves the list and the
    // gap tolerance as they were.
    if (!moveNextTo(curve, neighbour, atStart))
        return false;
    if (gap > m_gapTolerance)
        m_gapTolerance = gap;
    if (atStart)
        m_segments.Prepend(curve);
    else
        m_segments.Append(curve);
    return true;
}

template <class T>
bool CompositeCurveShell<T>::moveNextTo(CurvePtr const& curve, CurvePtr const& neighbour, bool atStart)
{
    const QEL_Interval own = curve->getDomain();
    const double length = own[1] - own[0];
    const QEL_Interval next = neighbour->getDomain();
    // For a neighbour on [0, 4] and a curve on [10, 12], the curve goes to [4, 6] at the end or to
    // [-2, 0] at the start. Its length is kept, so its speed does not change.
    const QEL_Interval moved =
        atStart ? QEL_Interval(next[0] - length, next[0]) : QEL_Interval(next[1], next[1] + length);
    if (moved == own)
        return true;
    if (!curve->setDomain(moved))
        return false;
    // A domain the curve rounds away from the neighbour (far out) would not join.
    const QEL_Interval taken = curve->getDomain();
    if (std::fabs(atStart ? taken[1] - next[0] : taken[0] - next[1]) < JUNCTION_TOLERANCE)
        return true;
    // Gives the curve its old domain back, because it belongs to the caller and will not become a
    // segment.
    curve->setDomain(own);
    return false;
}

template <class T>
bool CompositeCurveShell<T>::appendSegmentsOf(CurvePtr const& curve, bool merge, bool atStart, double gap)
{
    auto const& chain = static_cast<CompositeCurveShell const&>(*static_cast<Self const*>(curve.DataPtr()));
    if (m_segments.size() == 0 || chain.m_gapTolerance > m_gapTolerance)
        m_gapTolerance = chain.m_gapTolerance;
    // A copy of the list: the segments' order is read while this chain grows.
    const CurveList pieces(chain.m_segments);
    const std::size_t n = pieces.size();
    // At the start the pieces are taken from last to first: prepending C, B and then A leaves them
    // in the order A, B, C. Each piece passes through append and so gets the same tests as a
    // single curve.
    for (std::size_t k = 0; k < n; ++k)
        if (!append(pieces[atStart ? n - 1 - k : k], merge, atStart, gap))
            return false;
    return true;
}

template <class T>
bool CompositeCurveShell<T>::insertAt(std::size_t index, CurvePtr const& curve)
{
    if (index > m_segments.size() || curve.IsNull() || !curve->isValid() || holds(curve))
        return false;
    if (curve->IsAKindOf(Self::ClassName())) {
        auto const& chain = static_cast<CompositeCurveShell const&>(*static_cast<Self const*>(curve.DataPtr()));
        const CurveList pieces(chain.m_segments);
        // Inserting from last to first at one fixed index keeps the pieces in order. The decrement
        // inside the condition ends the unsigned count at zero without wrapping round.
        for (std::size_t k = pieces.size(); k-- > 0;)
            if (!insertAt(index, pieces[k]))
                return false;
        return true;
    }
    m_segments.InsertAt(index, curve);
    // A new first segment is placed to end where the old first one starts, so no other segment
    // moves: before a chain starting at 0, a curve of length 3 takes [-3, 0].
    if (index == 0) {
        if (m_segments.size() >= 2 && m_segments[1].IsValid())
            placeSegment(0, m_segments[1]->getDomain()[0], false);
        return true;
    }
    // Starts at the inserted segment itself. Putting a curve of length 2 at index 1 of [0, 1], [1,
    // 4] gives [0, 1], [1, 3], [3, 6].
    followPredecessors(index);
    return true;
}

template <class T>
bool CompositeCurveShell<T>::removeSegment(std::size_t index)
{
    const std::size_t n = m_segments.size();
    if (index >= n)
        return false;
    m_segments.RemovePosition(index);
    // Losing an end segment only shortens the chain's domain; the remaining junctions still meet.
    // For an inner one the successors close up: [0, 1], [1, 3], [3, 6] without the middle one
    // becomes [0, 1], [1, 4].
    if (index == 0 || index == n - 1)
        return true;
    followPredecessors(index);
    return true;
}

template <class T>
typename CompositeCurveShell<T>::CurvePtr CompositeCurveShell<T>::getSegment(std::size_t index) const
{
    return index < m_segments.size() ? m_segments[index] : CurvePtr();
}

template <class T>
typename CompositeCurveShell<T>::CurvePtr CompositeCurveShell<T>::getSegmentAtStart() const
{
    return m_segments.size() ? m_segments.Start() : CurvePtr();
}

template <class T>
typename CompositeCurveShell<T>::CurvePtr CompositeCurveShell<T>::getSegmentAtEnd() const
{
    return m_segments.size() ? m_segments.End() : CurvePtr();
}

template <class T>
std::size_t CompositeCurveShell<T>::getSegmentIndexForParameter(double t, QEL_LimitSide side) const
{
    if (!isValid())
        return NO_INDEX;
    const std::size_t n = m_segments.size();
    const QEL_Interval domain = getDomain();
    const double a = domain[0];
    const double b = domain[1];
    const double first = m_segments[0]->getParameterSnapTolerance();
    const double last = m_segments[n - 1]->getParameterSnapTolerance();
    // Also refuses NaN.
    if (!(t >= a - first && t <= b + last))
        return NO_INDEX;
    if (n == 1)
        return 0;
    // The two ends are settled before the scan, which looks at inner junctions only. This also
    // covers a t slightly outside the domain, and where both ends are within tolerance the first
    // segment wins.
    if (std::fabs(t - a) <= first)
        return 0;
    if (std::fabs(t - b) <= last)
        return n - 1;
    // The junction starts ascend. The first one above t ends the scan, and no junction farther
    // below t than the largest snap tolerance can answer: both found by bisection, the scan
    // between them asks the junctions in order as a full scan would. The window reaches twice
    // that far, so that no junction within the tolerance is lost to the rounding of t - snap.
    const double snap = 2.0 * getParameterSnapTolerance();
    const auto firstStartAbove = [&](double value, std::size_t lo, std::size_t hi) {
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (m_segments[mid]->getDomain()[0] > value)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    // Take segments on [0, 1], [1, 2], [2, 3] with a small snap tolerance. For t = 1.5 both
    // searches give 2, and the start 2 > 1.5 makes segment 1 the owner. For t = 1 they give above
    // = 2 and from = 1, so junction 1 is asked first and answers 0 from below or 1 from above.
    const std::size_t above = firstStartAbove(t, 1, n);
    const std::size_t from = firstStartAbove(t - snap, 1, above);
    // The junction at above is included, because it may lie just past t and still claim it from
    // above, and because it is the one that ends the scan. When above equals n there is no such
    // junction and the last segment owns t.
    for (std::size_t j = from; j < n && j <= above; ++j) {
        const double s = m_segments[j]->getDomain()[0];
        // From below the earlier segment's tolerance decides, from above the later one's, so the
        // two sides can snap over different distances at the same junction.
        if (side == QEL_LIMIT_FROM_BELOW) {
            if (std::fabs(s - t) < m_segments[j - 1]->getParameterSnapTolerance())
                return j - 1;
        } else if (side == QEL_LIMIT_FROM_ABOVE) {
            if (std::fabs(s - t) < m_segments[j]->getParameterSnapTolerance())
                return j;
        }
        if (s > t)
            return j - 1;
    }
    return n - 1;
}

template <class T>
bool CompositeCurveShell<T>::evaluateSegment(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const
{
    const std::size_t i = getSegmentIndexForParameter(t, side);
    // NO_INDEX is a huge unsigned value, so this one comparison also catches a failed lookup.
    if (i >= m_segments.size())
        return false;
    return T::evaluate(*m_segments[i], t, out, nDeriv, side);
}

bool CompositeCurve3dTraits::absorbOther(QEL_Curve3d_ptr const& neighbour, QEL_Curve3d_ptr const& curve, bool atStart,
                                         double gap)
{
    // The converted pointer is valid only if the neighbour is of that kind, so it serves as the
    // type test for one side while IsAKindOf tests the other.
    const QEL_CurveOnSurface3d_ptr onSurface(neighbour);
    if (onSurface.IsValid() && curve->IsAKindOf(QEL_CurveOnSurface3d::ClassName()))
        return onSurface->append(QEL_CurveOnSurface3d_ptr(curve), atStart, gap);
    const QEL_CurveOverSurface3d_ptr overSurface(neighbour);
    if (overSurface.IsValid() && curve->IsAKindOf(QEL_CurveOverSurface3d::ClassName()))
        return overSurface->append(QEL_CurveOverSurface3d_ptr(curve), atStart, gap);
    return false;
}

QEL_Surface3d* CompositeCurve3dTraits::sharedGeometry(QEL_Curve3d const& curve)
{
    // The kind is tested first because the static_cast below checks nothing at run time.
    if (!curve.IsAKindOf(QEL_SurfaceCurve::ClassName()))
        return nullptr;
    return static_cast<QEL_SurfaceCurve const&>(curve).getSurface().DataPtr();
}

// The member bodies are visible only in this source file, so the code for a traits type is
// generated by its line here. A further traits type needs a line of its own, placed after the
// definitions above.
template class CompositeCurveShell<CompositeCurve2dTraits>;
template class CompositeCurveShell<CompositeCurve3dTraits>;
template class CompositeCurveShell<CompositeSurfaceCurveTraits>;
template class CompositeCurveShell<CompositeStripTraits>;

} // namespace qel_detail

QEL_IMPLEMENT_CLASS(QEL_CompositeCurve2d)
QEL_IMPLEMENT_CLASS(QEL_CompositeCurve3d)

QEL_CompositeCurve2d::~QEL_CompositeCurve2d() = default;
QEL_CompositeCurve3d::~QEL_CompositeCurve3d() = default;
