/*
 * Implements editing, measuring and testing of a point sequence for both dimensions, with T
 * supplying the comparisons that differ. Successful edits end in touch(), which moves the revision
 * on so that an owner's cached answers become stale; refused edits return before changing
 * anything. Joining, reversing and the straightness test first ask isValid() with the default
 * tolerance, while the other edits also work on an invalid polyline. Caller tolerances pass
 * through validateTolerance before they are compared with a distance or an angle.
 */
#pragma once

// The members of PolylineBody, compiled once per dimension by the polyline sources.

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/curves/detail/PolylineBody.h"
#include "qel/math/SimpleFunctions.h"

namespace qel_detail {

namespace polyline {
constexpr double MIN_TOLERANCE = 2.220446049250313e-16;
constexpr double MAX_DISTANCE_TOLERANCE = 0.001;
constexpr double DEFAULT_LINEAR_DISTANCE = 1.490116119385e-8;
constexpr double DEFAULT_LINEAR_ANGLE = 1e-4;
constexpr double MAX_LINEAR_ANGLE = 0.1;
// 1048576 vertices. This limits only the initial reservation, so a huge capacity costs no huge
// allocation up front; the list can still grow past it.
constexpr std::size_t MAX_RESERVED = std::size_t(1) << 20;

/// The distance tolerance of validity, closure and duplicates: negative the default, zero kept.
inline double distanceTolerance(double tol)
{
    // The literal equals PolylineBody::DEFAULT_TOLERANCE, which this function cannot name without
    // a T; the two have to change together.
    return QEL_SimpleFunctions::validateTolerance(tol, true, 1.1920928955078125e-7, MIN_TOLERANCE,
                                                  MAX_DISTANCE_TOLERANCE);
}

inline std::size_t reservation(std::size_t capacity) { return capacity < MAX_RESERVED ? capacity : MAX_RESERVED; }

/// Every coordinate finite (the unset value is).
template <class Point, std::size_t N>
bool finitePoint(Point const& p)
{
    for (std::size_t c = 0; c < N; ++c)
        if (!std::isfinite(p[c]))
            return false;
    return true;
}
} // namespace polyline

template <class T>
PolylineBody<T>::PolylineBody(std::size_t capacity) : m_vertices(polyline::reservation(capacity))
{
}

template <class T>
PolylineBody<T>::PolylineBody(PointList const& points) : m_vertices(points)
{
}

// The revision is not copied: it counts the edits of one object, and the new one starts at 0.
template <class T>
PolylineBody<T>::PolylineBody(PolylineBody const& other) : T::Base(other), m_vertices(other.m_vertices)
{
}

template <class T>
PolylineBody<T>& PolylineBody<T>::operator=(PolylineBody const& other)
{
    if (this != &other) {
        T::Base::operator=(other);
        m_vertices = other.m_vertices;
        // The own count moves on instead of taking over the other's, which might equal the value
        // an owner last saw and hide the change.
        touch();
    }
    return *this;
}

template <class T>
bool PolylineBody<T>::getBoundingBox(Box& box) const
{
    // Drops whatever the caller's box held, so the result covers these vertices alone.
    box.reset();
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
        box.expandBy(m_vertices[i]);
    return true;
}

template <class T>
bool PolylineBody<T>::transform(Trafo const& trafo)
{
    for (std::size_t i = 0; i < m_vertices.size(); ++i)
        trafo.applyTrafo(m_vertices[i]);
    touch();
    return true;
}

template <class T>
bool PolylineBody<T>::getVertex(std::size_t i, Point& p) const
{
    if (i >= m_vertices.size())
        return false;
    p = m_vertices[i];
    return true;
}

template <class T>
bool PolylineBody<T>::getVertices(PointList& points) const
{
    points = m_vertices;
    return true;
}

template <class T>
bool PolylineBody<T>::setVertex(std::size_t i, Point const& p)
{
    // The finiteness check is made here only; setVertices, appendVertex and insertVertexAt take
    // coordinates as they come.
    if (i >= m_vertices.size() || !polyline::finitePoint<Point, T::dimension>(p))
        return false;
    m_vertices[i] = p;
    touch();
    return true;
}

template <class T>
bool PolylineBody<T>::setVertices(PointList const& points)
{
    m_vertices = points;
    touch();
    return true;
}

template <class T>
bool PolylineBody<T>::appendVertex(Point const& p)
{
    m_vertices.Append(p);
    touch();
    return true;
}

template <class T>
bool PolylineBody<T>::insertVertexAt(std::size_t i, Point const& p)
{
    // i equal to the count is allowed, unlike in setVertex and removeVertexAt, since it names the
    // place after the last vertex.
    if (i > m_vertices.size())
        return false;
    m_vertices.InsertAt(i, p);
    touch();
    return true;
}

template <class T>
bool PolylineBody<T>::removeVertexAt(std::size_t i)
{
    if (i >= m_vertices.size())
        return false;
    m_vertices.RemovePosition(i);
    touch();
    return true;
}

template <class T>
bool PolylineBody<T>::removeAllVertices()
{
    m_vertices.RemoveAll(true);
    touch();
    return true;
}

template <class T>
std::size_t PolylineBody<T>::append(SelfPtr const& other, std::size_t first)
{
    if (other.IsNull() || !other->isValid())
        return 0;
    PointList const& source = other->m_vertices;
    const std::size_t n = source.size();
    // With 5 vertices, first = 3 adds the last two; first = 5 or NO_INDEX adds all five.
    const std::size_t s = first >= n ? 0 : first;
    // The range is copied first: other may be this polyline, whose list grows.
    std::vector<Point> range(source.Vector().begin() + static_cast<std::ptrdiff_t>(s), source.Vector().end());
    // From here on source may be stale storage when other is this polyline, so only range is read.
    m_vertices.Vector().reserve(m_vertices.size() + range.size());
    m_vertices.Vector().insert(m_vertices.Vector().end(), range.begin(), range.end());
    touch();
    return range.size();
}

template <class T>
std::size_t PolylineBody<T>::prepend(SelfPtr const& other, std::size_t last)
{
    if (other.IsNull() || !other->isValid())
        return 0;
    PointList const& source = other->m_vertices;
    const std::size_t n = source.size();
    // last is inclusive: 1 puts vertices 0 and 1 in front, in their order. A valid other has at
    // least two vertices, so n - 1 cannot wrap.
    const std::size_t e = last >= n ? n - 1 : last;
    std::vector<Point> range(source.Vector().begin(), source.Vector().begin() + static_cast<std::ptrdiff_t>(e + 1));
    m_vertices.Vector().insert(m_vertices.Vector().begin(), range.begin(), range.end());
    touch();
    return range.size();
}

template <class T>
bool PolylineBody<T>::revert()
{
    if (!isValid())
        return false;
    m_vertices.reverse();
    touch();
    return true;
}

template <class T>
std::size_t PolylineBody<T>::removeDuplicates(double tol)
{
    const std::size_t n = m_vertices.size();
    // Besides saving work, this keeps n - kept below from wrapping for an empty list, as kept
    // starts at 1.
    if (n < 2)
        return 0;
    const double limit = polyline::distanceTolerance(tol);
    // Each vertex is compared with its neighbour as the list stood before: a run collapses onto
    // its first vertex, however long the run.
    std::vector<Point>& v = m_vertices.Vector();
    // Vertex 0 stays in every case, so the list never becomes empty, though it may shrink to one
    // vertex and so become invalid.
    std::size_t kept = 1;
    for (std::size_t i = 1; i < n; ++i) {
        // With tol 0.001, points at 0, 0.0006 and 0.0012 on a line collapse to the first: each
        // step is 0.0006, although the last lies 0.0012 from the one kept.
        if (v[i - 1].Dist(v[i]) <= limit)
            continue;
        v[kept++] = v[i];
    }
    // Slots are only ever written below the one read, or with their own value, so v[i - 1]
    // still holds the original vertex when it is compared.
    const std::size_t removed = n - kept;
    // Without a removal the revision stays, and cached answers remain usable.
    if (removed > 0) {
        v.resize(kept);
        touch();
    }
    return removed;
}

template <class T>
double PolylineBody<T>::getSegmentLength(std::size_t i) const
{
    // The first test is not redundant: for the largest index i + 1 wraps to 0 and would pass the
    // second.
    if (i >= m_vertices.size() || i + 1 >= m_vertices.size())
        return QEL_UNSET;
    return m_vertices[i].Dist(m_vertices[i + 1]);
}

template <class T>
bool PolylineBody<T>::getSegmentVector(std::size_t i, Vector& v) const
{
    if (i >= m_vertices.size() || i + 1 >= m_vertices.size())
        return false;
    v = m_vertices[i + 1] - m_vertices[i];
    return true;
}

template <class T>
double PolylineBody<T>::getLength() const
{
    double length = 0.0;
    for (std::size_t i = 1; i < m_vertices.size(); ++i)
        length += m_vertices[i - 1].Dist(m_vertices[i]);
    return length;
}

// Shared by the maximum and minimum queries. index is set only together with best, so it stays
// NO_INDEX if no length compares as better, as with NaN distances.
template <class T>
double PolylineBody<T>::segmentExtreme(std::size_t& index, bool longest) const
{
    const std::size_t n = m_vertices.size();
    if (n < 2) {
        index = NO_INDEX;
        return 0.0;
    }
    double best = longest ? -QEL_UNSET : QEL_UNSET;
    index = NO_INDEX;
    // Runs from segment n - 2 down to 0; the decrement inside the condition lets the unsigned
    // index stop after 0.
    for (std::size_t i = n - 1; i-- > 0;) {
        const double length = m_vertices[i].Dist(m_vertices[i + 1]);
        // Strict comparison in a downward scan lets the highest index win a tie: for lengths 2, 5,
        // 5 the longest is segment 2.
        if (longest ? length > best : length < best) {
            best = length;
            index = i;
        }
    }
    return best;
}

template <class T>
double PolylineBody<T>::computeMaximalSegmentLength(std::size_t& index)
{
    return segmentExtreme(index, true);
}

template <class T>
double PolylineBody<T>::computeMinimalSegmentLength(std::size_t& index)
{
    return segmentExtreme(index, false);
}

template <class T>
bool PolylineBody<T>::isClosed(double tol) const
{
    // The smallest closed shape is a triangle with its first vertex repeated at the end.
    if (m_vertices.size() < 4)
        return false;
    return m_vertices.Start().Dist(m_vertices.End()) <= polyline::distanceTolerance(tol);
}

template <class T>
bool PolylineBody<T>::isLinear(double distanceTol, double angleTol) const
{
    if (!isValid())
        return false;
    const std::size_t n = m_vertices.size();
    if (n <= 2)
        return true;
    const double distance = QEL_SimpleFunctions::validateTolerance(
        distanceTol, true, polyline::DEFAULT_LINEAR_DISTANCE, polyline::MIN_TOLERANCE, polyline::MAX_DISTANCE_TOLERANCE);
    const double angle = QEL_SimpleFunctions::validateTolerance(angleTol, true, polyline::DEFAULT_LINEAR_ANGLE,
                                                                polyline::MIN_TOLERANCE, polyline::MAX_LINEAR_ANGLE);
    // Squared once so that the loop can compare LengthSqr without taking roots.
    const double distanceSqr = distance * distance;
    Vector prev = m_vertices[1] - m_vertices[0];
    double sum = 0.0;
    bool linear = true;
    for (std::size_t i = 2; i < n && linear; ++i) {
        const Vector cur = m_vertices[i] - m_vertices[i - 1];
        // Happens only until the first segment of usable length is found; after that prev is
        // always a long one.
        if (prev.LengthSqr() <= distanceSqr) {
            prev = cur;
        } else if (cur.LengthSqr() <= distanceSqr) {
            // prev is kept, so the next long segment is measured against the last long one and a
            // tiny step's arbitrary direction does not count.
            continue;
        } else {
            // Unsigned in space, so |.| changes nothing there.
            const double turn = T::turn(prev, cur);
            sum += turn;
            // The sum catches a slow bend: at 1e-4, two turns of 6e-5 each pass alone but add up
            // to 1.2e-4. In the plane, turns of 6e-5 and -6e-5 cancel and pass.
            linear = std::fabs(turn) <= angle && std::fabs(sum) <= angle;
            prev = cur;
        }
    }
    return linear;
}

template <class T>
bool PolylineBody<T>::isValid(double tol) const
{
    const std::size_t n = m_vertices.size();
    if (n < 2)
        return false;
    const double limit = polyline::distanceTolerance(tol);
    // With three vertices the middle one is not looked at: going out and straight back to the
    // start is invalid, as the ends coincide.
    if (n <= 3)
        return T::longEnough(m_vertices.Start().Dist(m_vertices.End()), limit);
    // From four vertices on the ends may meet, so closed polylines are valid, but a single segment
    // that is too short makes the whole invalid.
    for (std::size_t i = n - 1; i-- > 0;)
        if (!T::longEnough(m_vertices[i].Dist(m_vertices[i + 1]), limit))
            return false;
    return true;
}

} // namespace qel_detail
