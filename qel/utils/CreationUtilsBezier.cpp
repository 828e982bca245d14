/*
 * Adapts Bezier kernels that work on flat arrays of doubles to lists, matrices and triangle grids.
 * One coordinate at a time is copied into a working array, a qel_detail function changes that
 * array, and a chosen part of it is copied back, so entries outside that part keep their exact old
 * values. Operations that change the number of points resize the list themselves: before the copy
 * back when it grows, after it when it shrinks.
 */
#include "qel/utils/CreationUtils.h"

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/TriangleGridOfDouble.h"
#include "qel/utils/detail/BezierPolygons.h"

#include <type_traits>
#include <vector>

namespace {

// Every element type other than double is taken to have three coordinates, so a type with fewer
// would be indexed out of range.
template <class T>
constexpr std::size_t coordinateCount()
{
    return std::is_same<T, double>::value ? 1 : 3;
}

template <class T>
double& coordinate(T& value, std::size_t c)
{
    // The choice has to be made at compile time, because value[c] would not compile for a double.
    if constexpr (std::is_same<T, double>::value) {
        (void)c;
        return value;
    } else {
        return value[c];
    }
}

// Runs work(values, n) on every coordinate of the first n entries of the list, copied into one
// working array of room n + 1, and writes back the entries [first, last) of the result.
template <class List, class Work>
void eachCoordinate(List& list, std::size_t n, std::size_t first, std::size_t last, Work work)
{
    using T = typename std::decay<decltype(list[0])>::type;
    // The spare slot lets work grow the data by one entry. It is not cleared between coordinates
    // and may hold a leftover of the previous pass, so work has to write it before reading it.
    std::vector<double> values(n + 1);
    for (std::size_t c = 0; c < coordinateCount<T>(); ++c) {
        for (std::size_t i = 0; i < n; ++i)
            values[i] = coordinate(list[i], c);
        work(values.data(), n);
        for (std::size_t i = first; i < last; ++i)
            coordinate(list[i], c) = values[i];
    }
}

template <class List>
void completePolygon(List& polygon, std::uint64_t s, std::uint64_t e, bool mode)
{
    const std::size_t n = polygon.size();
    std::size_t first, last;
    // On false the polygon stays as it is, and first and last are not used.
    if (!qel_detail::bezierCompletionRange(n, s, e, first, last))
        return;
    std::vector<double> scratch;
    eachCoordinate(polygon, n, first, last, [&](double* values, std::size_t count) {
        qel_detail::completeBezierPolygon(values, count, s, e, mode, scratch);
    });
}

template <class List>
bool raise(List& polygon)
{
    const std::size_t n = polygon.size();
    if (n == 0)
        return false;
    // Growing comes first because the copy back writes n + 1 entries, while the kernel still gets
    // the old count n: three points of degree 2 become four of degree 3.
    polygon.resize(n + 1);
    eachCoordinate(polygon, n, 0, n + 1, qel_detail::raiseBezierDegree);
    return true;
}

template <class List>
bool reduce(List& polygon, std::uint64_t s, std::uint64_t e)
{
    const std::size_t n = polygon.size();
    // The order of these tests matters, as n - 1 - s is unsigned and would wrap for s > n - 1.
    // Together they demand s + e <= n - 1: with n = 4, s = 2 and e = 1 pass, while s = 2 and e = 2
    // fail because 2 > 1.
    if (n < 2 || s > n - 1 || e > n - 1 - s)
        return false;
    eachCoordinate(polygon, n, 0, n - 1,
                   [&](double* values, std::size_t count) { qel_detail::reduceBezierDegree(values, count, s, e); });
    // Shrinking has to wait until here, since each coordinate pass reads all n old entries.
    polygon.resize(n - 1);
    return true;
}

// A net of points completed coordinate by coordinate; only the entries outside the given strips
// are written back.
template <class Net>
void completeNet(Net& net, std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d, bool firstMode,
                 bool secondMode)
{
    using T = typename Net::ElementType;
    const std::size_t R = net.rowCount(), C = net.columnCount();
    // The bounds R - b and C - d below are unsigned, so strips wider than the net must be turned
    // away here before they can wrap.
    if (R == 0 || C == 0 || qel_detail::countsCover(a, b, R) || qel_detail::countsCover(c, d, C))
        return;
    std::vector<double> values(R * C);
    for (std::size_t k = 0; k < coordinateCount<T>(); ++k) {
        for (std::size_t i = 0; i < R * C; ++i)
            values[i] = coordinate(net[i], k);
        qel_detail::completeBezierNet(values.data(), R, C, a, b, c, d, firstMode, secondMode);
        // The working array runs row by row, so with C = 4 entry (2, 1) sits in slot 2 * 4 + 1 =
        // 9. The flat net[i] used for reading must follow the same order.
        for (std::size_t i = static_cast<std::size_t>(a); i < R - static_cast<std::size_t>(b); ++i)
            for (std::size_t j = static_cast<std::size_t>(c); j < C - static_cast<std::size_t>(d); ++j)
                coordinate(net(i, j), k) = values[i * C + j];
    }
}

} // namespace

void QEL_CreationUtils::completeBezierPolygon(ListOfQEL_3dPoint& polygon, std::uint64_t s, std::uint64_t e, bool mode)
{
    completePolygon(polygon, s, e, mode);
}

void QEL_CreationUtils::completeBezierPolygon(ListOfQEL_3dVector& polygon, std::uint64_t s, std::uint64_t e, bool mode)
{
    completePolygon(polygon, s, e, mode);
}

void QEL_CreationUtils::completeBezierPolygon(QEL_ListOfDouble& polygon, std::uint64_t s, std::uint64_t e, bool mode)
{
    completePolygon(polygon, s, e, mode);
}

void QEL_CreationUtils::completeBezierNet(MatrixOfQEL_3dPoint& net, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                          std::uint64_t d, bool firstMode, bool secondMode)
{
    completeNet(net, a, b, c, d, firstMode, secondMode);
}

void QEL_CreationUtils::completeBezierNet(QEL_MatrixOfDouble& net, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                          std::uint64_t d, bool firstMode, bool secondMode)
{
    completeNet(net, a, b, c, d, firstMode, secondMode);
}

void QEL_CreationUtils::completeBezierTriangleGrid(QEL_TriangleGridOfDouble& grid, std::uint64_t a, std::uint64_t b,
                                                   std::uint64_t c, bool mode)
{
    const std::size_t n = grid.edgeSize();
    if (n == 0)
        return;
    // The storage runs node by node, so the grid is completed on a copy of its slots.
    const std::size_t size = grid.size();
    std::vector<double> values(size);
    for (std::size_t k = 0; k < size; ++k)
        values[k] = grid[k];
    qel_detail::completeBezierTriangleGrid(values.data(), n, a, b, c, mode);
    // The three indices of a node add up to p, and a node is written back only if none of them is
    // below its bound a, b or c. With n = 4 and all bounds 1, p is 3 and only node (1, 1, 1)
    // changes, taken from slot 2 * 3 / 2 + 1 = 4.
    const std::size_t p = n - 1;
    for (std::size_t i = 0; i <= p; ++i)
        for (std::size_t j = 0; i + j <= p; ++j)
            if (i >= a && j >= b && p - i - j >= c)
                grid(i, j, p - i - j) = values[(i + j) * (i + j + 1) / 2 + j];
}

bool QEL_CreationUtils::incrementBezierDegree(ListOfQEL_3dPoint& polygon) { return raise(polygon); }
bool QEL_CreationUtils::incrementBezierDegree(ListOfQEL_3dVector& polygon) { return raise(polygon); }
bool QEL_CreationUtils::incrementBezierDegree(QEL_ListOfDouble& polygon) { return raise(polygon); }

// When this returns false the polygon is unchanged; on true it is one point shorter.
bool QEL_CreationUtils::decrementBezierDegree(ListOfQEL_3dPoint& polygon, std::uint64_t s, std::uint64_t e)
{
    return reduce(polygon, s, e);
}
bool QEL_CreationUtils::decrementBezierDegree(ListOfQEL_3dVector& polygon, std::uint64_t s, std::uint64_t e)
{
    return reduce(polygon, s, e);
}
bool QEL_CreationUtils::decrementBezierDegree(QEL_ListOfDouble& polygon, std::uint64_t s, std::uint64_t e)
{
    return reduce(polygon, s, e);
}

// The result has one vector more than the input, so the list is enlarged before the kernel's n + 1
// values are copied back. An empty polygon is refused and stays empty.
bool QEL_CreationUtils::scaleBezierPolygon(ListOfQEL_3dVector& polygon, double a, double b)
{
    const std::size_t n = polygon.size();
    if (n == 0)
        return false;
    polygon.resize(n + 1);
    eachCoordinate(polygon, n, 0, n + 1,
                   [a, b](double* values, std::size_t count) { qel_detail::scaleBezierPolygon(values, count, a, b); });
    return true;
}
