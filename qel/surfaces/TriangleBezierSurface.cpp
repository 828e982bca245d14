/*
 * Keeps the control points of a triangular Bezier patch in one array and converts them between
 * plain and homogeneous form. A patch can have a degree without storage; isValid tells the two
 * cases apart, and getCP relies on it to guard the access to single points. Whole grids go through
 * those single-point methods, while setRational, isTrueRational and transform step over the array
 * directly. The stride must match the layout in the array, so setRational changes it only after
 * the last point has moved.
 */
#include "qel/surfaces/TriangleBezierSurface.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/detail/DoubleBlock.h"
#include "qel/nurbs/detail/NurbsCurveShellImpl.h"

QEL_IMPLEMENT_CLASS(QEL_TriangleBezierSurface)
QEL_IMPLEMENT_LIST(QEL_TriangleBezierSurface_ptr)

namespace {

// (n + 1)(n + 2)/2 into count; false for the degree marker and when the count does not fit.
bool pointCount(size_t n, size_t& count)
{
    // The largest degree let through gives n + 2 = SIZE_MAX, so neither factor wraps. Halving the
    // even factor before multiplying keeps the doubled count from overflowing: n = 3 gives 2 * 5 =
    // 10.
    if (n >= QEL_TriangleBezierSurface::NO_DEGREE)
        return false;
    size_t a = n + 1, b = n + 2;
    if (a % 2 == 0)
        a /= 2;
    else
        b /= 2;
    if (b > SIZE_MAX / a)
        return false;
    count = a * b;
    return true;
}

// Position of point (i, j) among the points of its triangle; i + j must not exceed the degree.
size_t pointIndex(size_t i, size_t j)
{
    // The degree plays no part: (1, 2) has s = 3, six points precede its group, and the index is 6
    // + 2 = 8.
    const size_t s = i + j;
    return s * (s + 1) / 2 + j;
}

// f(i, j, k) for i = 0..n, j = 0..n - i, k = n - i - j, up to the first false.
template <class F>
bool eachTriple(size_t n, F const& f)
{
    // Runs by i first, unlike the storage order. With n = SIZE_MAX the loop could not end, so
    // callers check isValid beforehand.
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; j <= n - i; ++j)
            if (!f(i, j, n - i - j))
                return false;
    return true;
}

bool goodTriple(size_t n, size_t i, size_t j, size_t k)
{
    return n != QEL_TriangleBezierSurface::NO_DEGREE && i <= n && j <= n - i && k == n - i - j;
}

} // namespace

QEL_TriangleBezierSurface::QEL_TriangleBezierSurface()
    : m_degree(NO_DEGREE), m_rational(false), m_stride(0), m_capacity(0), m_controlPoints(nullptr)
{
}

QEL_TriangleBezierSurface::QEL_TriangleBezierSurface(size_t degree, bool rational)
    : m_degree(degree), m_rational(rational), m_stride(rational ? 4 : 3), m_capacity(0), m_controlPoints(nullptr)
{
    size_t doubles;
    if (getStorageSize(doubles))
        allocateCPCapacity(doubles);
}

QEL_TriangleBezierSurface::QEL_TriangleBezierSurface(QEL_3dPoint const& p1, QEL_3dPoint const& p2,
                                                     QEL_3dPoint const& p3)
    : QEL_TriangleBezierSurface(1, false)
{
    if (!m_controlPoints)
        return;
    setControlPoint(0, 0, 1, p1);
    setControlPoint(1, 0, 0, p2);
    setControlPoint(0, 1, 0, p3);
}

// Starts from the empty patch because the assignment reads the pointer, capacity and rational flag
// of its target.
QEL_TriangleBezierSurface::QEL_TriangleBezierSurface(const QEL_TriangleBezierSurface& other)
    : QEL_TriangleBezierSurface()
{
    *this = other;
}

QEL_TriangleBezierSurface& QEL_TriangleBezierSurface::operator=(const QEL_TriangleBezierSurface& other)
{
    if (this == &other)
        return *this;
    QEL_TriangleSurface::operator=(other);
    size_t doubles = 0;
    const bool sized = other.m_controlPoints && other.getStorageSize(doubles) && doubles <= other.m_capacity;
    if (sized && doubles > 0) {
        // Degree, flag and stride are still the old ones here, so after a failed allocation they
        // match the old array.
        if (!allocateCPCapacity(doubles))
            return *this;
        std::memcpy(m_controlPoints, other.m_controlPoints, doubles * sizeof(double));
    } else {
        clear();
    }
    m_degree = other.m_degree;
    m_rational = other.m_rational;
    m_stride = other.m_stride;
    return *this;
}

QEL_TriangleBezierSurface::~QEL_TriangleBezierSurface() { clear(); }

bool QEL_TriangleBezierSurface::allocateCPCapacity(size_t size)
{
    // Taken before the call, which updates m_capacity. Slots below it may hold weights in use:
    // growth from 12 to 24 doubles sets slots 15, 19 and 23 and leaves 3, 7 and 11 alone.
    const size_t old = m_controlPoints ? m_capacity : 0;
    if (!qel_detail::growDoubleBlock(m_controlPoints, m_capacity, size))
        return false;
    // Weights of whole groups of four start at 1.
    if (m_rational)
        for (size_t q = 3; q < m_capacity; q += 4)
            if (q >= old)
                m_controlPoints[q] = 1.0;
    return true;
}

// Degree, flag and stride stay, so a cleared patch still reports its degree.
void QEL_TriangleBezierSurface::clear()
{
    std::free(m_controlPoints);
    m_controlPoints = nullptr;
    m_capacity = 0;
}

bool QEL_TriangleBezierSurface::getStorageSize(size_t& doubles) const
{
    size_t count;
    if (!pointCount(m_degree, count) || m_stride == 0 || count > SIZE_MAX / m_stride)
        return false;
    doubles = count * m_stride;
    return true;
}

bool QEL_TriangleBezierSurface::isValid() const
{
    size_t doubles;
    // Capacity may exceed the need: a patch of degree 2 made polynomial uses 18 doubles of a block
    // that held 24.
    return m_controlPoints && getStorageSize(doubles) && m_capacity >= doubles;
}

QEL_Geometry_ptr QEL_TriangleBezierSurface::clone() const { return qel_detail::nurbs_shell::cloneOf(*this); }

size_t QEL_TriangleBezierSurface::getControlPointCount() const
{
    size_t count;
    return pointCount(m_degree, count) ? count : 0;
}

double* QEL_TriangleBezierSurface::getCP(size_t i, size_t j, size_t k)
{
    return const_cast<double*>(static_cast<const QEL_TriangleBezierSurface*>(this)->getCP(i, j, k));
}

double const* QEL_TriangleBezierSurface::getCP(size_t i, size_t j, size_t k) const
{
    if (!goodTriple(m_degree, i, j, k) || !isValid())
        return nullptr;
    // For degree 2 and stride 4, triple (0, 1, 1) has index 2 and starts at double 8.
    return m_controlPoints + pointIndex(i, j) * m_stride;
}

bool QEL_TriangleBezierSurface::getControlPoint(size_t i, size_t j, size_t k, QEL_3dPoint& p) const
{
    double const* cp = getCP(i, j, k);
    if (!cp)
        return false;
    if (m_rational) {
        if (cp[3] == 0.0)
            return false;
        p = QEL_3dPoint(cp[0] / cp[3], cp[1] / cp[3], cp[2] / cp[3]);
    } else {
        p = QEL_3dPoint(cp[0], cp[1], cp[2]);
    }
    return true;
}

bool QEL_TriangleBezierSurface::setControlPoint(size_t i, size_t j, size_t k, QEL_3dPoint const& p)
{
    double* cp = getCP(i, j, k);
    if (!cp)
        return false;
    const double w = m_rational ? cp[3] : 1.0;
    for (size_t c = 0; c < 3; ++c)
        cp[c] = m_rational ? p[c] * w : p[c];
    return true;
}

double QEL_TriangleBezierSurface::getControlWeight(size_t i, size_t j, size_t k) const
{
    if (!m_rational || !m_controlPoints)
        return 1.0;
    double const* cp = getCP(i, j, k);
    return cp ? cp[3] : QEL_UNSET;
}

bool QEL_TriangleBezierSurface::setControlWeight(size_t i, size_t j, size_t k, double w)
{
    if (!(w > 0.0) || !std::isfinite(w) || !m_rational)
        return false;
    double* cp = getCP(i, j, k);
    if (!cp || cp[3] == 0.0)
        return false;
    // Coordinates scale with the weight, which leaves their quotient alone: (2, 4, 6, 2) set to
    // weight 3 becomes (3, 6, 9, 3), still the point (1, 2, 3).
    const double factor = w / cp[3];
    for (size_t c = 0; c < 3; ++c)
        cp[c] *= factor;
    cp[3] = w;
    return true;
}

bool QEL_TriangleBezierSurface::getControlPoints(TriangleGridOfQEL_3dPoint& grid) const
{
    if (!isValid())
        return false;
    grid.resize(m_degree + 1);
    // A stored weight of 0 ends the walk, leaving the grid resized and filled only up to that
    // node.
    return eachTriple(m_degree, [&](size_t i, size_t j, size_t k) { return getControlPoint(i, j, k, grid(i, j, k)); });
}

// Without storage the first point would be refused; the degree may even be the largest size,
// whose n + 1 wraps to the edge size of an empty grid.
bool QEL_TriangleBezierSurface::setControlPoints(TriangleGridOfQEL_3dPoint const& grid)
{
    return isValid() && grid.edgeSize() == m_degree + 1 &&
           eachTriple(m_degree, [&](size_t i, size_t j, size_t k) { return setControlPoint(i, j, k, grid(i, j, k)); });
}

bool QEL_TriangleBezierSurface::getControlWeights(QEL_TriangleGridOfDouble& grid) const
{
    if (!isValid())
        return false;
    grid.resize(m_degree + 1);
    return eachTriple(m_degree, [&](size_t i, size_t j, size_t k) {
        grid(i, j, k) = getControlWeight(i, j, k);
        return true;
    });
}

bool QEL_TriangleBezierSurface::setControlWeights(QEL_TriangleGridOfDouble const& grid)
{
    // Nodes before the first refusal keep their new weights; nothing is rolled back.
    return isValid() && grid.edgeSize() == m_degree + 1 &&
           eachTriple(m_degree, [&](size_t i, size_t j, size_t k) { return setControlWeight(i, j, k, grid(i, j, k)); });
}

bool QEL_TriangleBezierSurface::setRational(bool rational)
{
    if (rational == m_rational)
        return true;
    size_t doubles;
    if (!isValid() || !getStorageSize(doubles) || doubles == 0) {
        m_rational = rational;
        return true;
    }
    const size_t count = doubles / m_stride;
    if (!rational) {
        // Compacts in place from the front: target 3 p never lies beyond source 4 p, so later
        // points stay intact. The two ranges overlap, which is why x, y and z are read before
        // anything is written.
        for (size_t p = 0; p < count; ++p) {
            double const* from = m_controlPoints + 4 * p;
            double* to = m_controlPoints + 3 * p;
            const double w = from[3];
            // Avoids dividing by 0, and leaves the coordinates exactly as they are when the
            // reciprocal of the weight rounds to 1.
            const bool keep = w == 0.0 || 1.0 / w == 1.0;
            const double x = keep ? from[0] : from[0] / w, y = keep ? from[1] : from[1] / w,
                         z = keep ? from[2] : from[2] / w;
            to[0] = x;
            to[1] = y;
            to[2] = z;
        }
        m_stride = 3;
        m_rational = false;
        return true;
    }
    // m_rational is still false, so the allocation puts no weights among points that are still
    // packed by three.
    if (count > SIZE_MAX / 4 || !allocateCPCapacity(count * 4))
        return false;
    // Spreads from the back: with three points, doubles 6 to 8 move to 8 to 10 first, then 3 to 5
    // move to 4 to 6. Going forward, the weight of point 0 would overwrite x of point 1.
    for (size_t p = count; p-- > 0;) {
        double const* from = m_controlPoints + 3 * p;
        double* to = m_controlPoints + 4 * p;
        const double x = from[0], y = from[1], z = from[2];
        to[0] = x;
        to[1] = y;
        to[2] = z;
        to[3] = 1.0;
    }
    m_stride = 4;
    m_rational = true;
    return true;
}

bool QEL_TriangleBezierSurface::isTrueRational() const
{
    if (!isValid() || !m_rational)
        return false;
    const size_t count = getControlPointCount();
    if (count < 2)
        return false;
    double lo = m_controlPoints[3], hi = lo;
    for (size_t p = 1; p < count; ++p) {
        const double w = m_controlPoints[4 * p + 3];
        if (w < lo)
            lo = w;
        if (w > hi)
            hi = w;
        // Being a ratio, the test ignores a common factor: weights 2, 2, 2 do not count as truly
        // rational, 1 and 0.5 do.
        if (lo / hi < 0.999999)
            return true;
    }
    return false;
}

bool QEL_TriangleBezierSurface::removeArtificialWeights()
{
    if (!isValid())
        return false;
    if (!m_rational || isTrueRational())
        return true;
    // Each point is divided by its own weight, so equal weights other than 1 leave the Cartesian
    // points in place.
    return setRational(false);
}

bool QEL_TriangleBezierSurface::getBoundingBox(QEL_BoundingBox3d& box) const
{
    if (!isValid())
        return false;
    // After this reset, a point of weight 0 ends the walk with the box holding just the points
    // before it.
    box.reset();
    return eachTriple(m_degree, [&](size_t i, size_t j, size_t k) {
        QEL_3dPoint p;
        if (!getControlPoint(i, j, k, p))
            return false;
        box.expandBy(p);
        return true;
    });
}

bool QEL_TriangleBezierSurface::transform(QEL_Transformation3d const& trafo)
{
    if (!isValid())
        return false;
    const size_t count = getControlPointCount();
    for (size_t p = 0; p < count; ++p) {
        double* cp = m_controlPoints + p * m_stride;
        // Works in place; the stride passes on whether the point has three or four components.
        trafo.applyTrafo(m_stride, cp, cp);
    }
    return true;
}
