/*
 * Finds where a point lies relative to a polygon by adding up the quarter turns its edges make as
 * seen from the point. The public functions unwrap a polyline or curve handle through verticesOf
 * and pass the vertices to windingNumber or pointInside. windingNumber classes the vertices with
 * quadrant, turns neighbouring codes into signed steps with quadrantDelta and divides the sum by
 * four, stopping early when a vertex or edge touches the point. An intercept is computed only for
 * edges between opposite quadrants. pointInside first requires the ends of the polygon to meet,
 * then judges the winding number.
 */
#include "qel/utils/PolylineUtils.h"

#include "qel/curves/Polyline2d.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/math/Unset.h"

#include <climits>
#include <cmath>

namespace {

constexpr double DEFAULT_TOLERANCE = 1e-5;
constexpr double MIN_TOLERANCE = 1.490116119385e-8;
constexpr double MAX_TOLERANCE = 0.01;
// computeInterceptX's own tolerance, whatever the winding number's.
constexpr double INTERCEPT_TOLERANCE = 1e-5;

double validTolerance(double tolerance)
{
    const double t = QEL_SimpleFunctions::validateTolerance(tolerance, true, DEFAULT_TOLERANCE, MIN_TOLERANCE,
                                                            MAX_TOLERANCE);
    // A NaN tolerance would make the four comparisons in quadrant false, and each vertex would
    // then be taken as lying on the point.
    return std::isnan(t) ? DEFAULT_TOLERANCE : t;
}

// Finite and set; one comparison per coordinate (the unset values are the largest usable ones).
inline bool usable(QEL_2dPoint const& p)
{
    return std::fabs(p[0]) < QEL_UNSET && std::fabs(p[1]) < QEL_UNSET;
}

// A valid polyline, or null.
QEL_Polyline2d const* verticesOf(QEL_Polyline2d_ptr const& polyline)
{
    // The result is a borrowed pointer, so the polyline has to stay alive while it is used.
    return polyline.IsValid() && polyline->isValid() ? &*polyline : nullptr;
}

QEL_Polyline2d const* verticesOf(QEL_PolylineCurve2d_ptr const& curve)
{
    return curve.IsValid() && curve->isValid() ? verticesOf(curve->getPolyline()) : nullptr;
}

} // namespace

// The kernels, inlined into the one pass (the members below forward to them).
namespace {

constexpr int ON_POLYGON = QEL_PolylineUtils::ON_POLYGON;
// A marker rather than a coordinate: quadrantDelta compares with it exactly, so it must be the
// same constant that interceptX returns.
constexpr double INTERCEPT_HORIZONTAL = 6.17160506171605e307;

inline int quadrant(QEL_2dPoint const& vertex, QEL_2dPoint const& point, double tolerance)
{
    // Columns: on the vertical line, right, left; rows: on the horizontal line, above, below.
    static constexpr int CODES[9] = {-1, 7, 5, 4, 0, 1, 6, 3, 2};
    const double dx = vertex[0] - point[0];
    const double dy = vertex[1] - point[1];
    // Each sum is 0 inside the band, 1 on the positive side and 2 on the negative side. Vertex (3,
    // 0) seen from (0, 0) has column 1 and row 0, hence CODES[1] = 7. The low two bits give each
    // half-axis to one neighbouring quadrant, here 7 & 3 = 3, the lower right, so a turn across an
    // axis is counted once.
    const int column = (dx > tolerance) + 2 * (dx < -tolerance);
    const int row = (dy > tolerance) + 2 * (dy < -tolerance);
    return CODES[column + 3 * row];
}

inline double interceptX(QEL_2dPoint const& a, QEL_2dPoint const& b, double y, double tolerance)
{
    // This test also keeps the divisor below away from zero. For a = (0, 0), b = (4, 2) and y = 1
    // the intercept is 0 + 4 * 1 / 2 = 2.
    if (std::fabs(a[1] - b[1]) <= tolerance)
        return INTERCEPT_HORIZONTAL;
    return a[0] + (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]);
}

inline int quadrantDelta(int startCode, int endCode, QEL_2dPoint const& start, QEL_2dPoint const& end,
                         QEL_2dPoint const& point, bool& onEdge, double tolerance)
{
    onEdge = false;
    const int d = (endCode & 3) - (startCode & 3);
    // -3 and 1 give +1, 3 and -1 give -1, 0 gives 0.
    if (d != 2 && d != -2)
        return ((d + 5) & 3) - 1;
    // Between opposite quadrants: which side of the point the edge passes.
    if ((startCode & 4) == 0 || (endCode & 4) == 0) {
        // Skipped when the ends lie on opposite half-axes, as such an edge runs through the
        // point's band. From (2, 1) to (-1, -2) around (0, 0) the codes are 0 and 2, so d = 2, and
        // x = 1. Passing right of the point on the way down is a clockwise turn, hence -d = -2.
        const double x = interceptX(start, end, point[1], INTERCEPT_TOLERANCE);
        // Strictly beyond the tolerance, so that with tolerance 0 an edge through the point is on it.
        if (x != INTERCEPT_HORIZONTAL && std::fabs(x - point[0]) > tolerance)
            return x > point[0] ? -d : d;
    }
    // An edge too flat to have an intercept ends here as well.
    onEdge = true;
    return ON_POLYGON;
}

} // namespace

int QEL_PolylineUtils::getQuadrant(QEL_2dPoint const& vertex, QEL_2dPoint const& point, double tolerance)
{
    return quadrant(vertex, point, tolerance);
}

double QEL_PolylineUtils::computeInterceptX(QEL_2dPoint const& a, QEL_2dPoint const& b, double y, double tolerance)
{
    return interceptX(a, b, y, tolerance);
}

int QEL_PolylineUtils::getQuadrantDelta(int startCode, int endCode, QEL_2dPoint const& start, QEL_2dPoint const& end,
                                        QEL_2dPoint const& point, bool& onEdge, double tolerance)
{
    return quadrantDelta(startCode, endCode, start, end, point, onEdge, tolerance);
}

template <class Vertices>
int QEL_PolylineUtils::windingNumber(Vertices const& polygon, QEL_2dPoint const& point, int& index, double tolerance)
{
    const std::size_t n = polygon.size();
    // Vertex numbers are returned through an int, hence the upper limit on n.
    if (n < 3 || n > static_cast<std::size_t>(INT_MAX) || !usable(point))
        return NO_RESULT;
    tolerance = validTolerance(tolerance);
    // Kept so that index can be put back if an unusable vertex turns up during the pass.
    const int given = index;
    index = NO_RESULT;
    // An open list is closed by the edge from its last vertex; a repeated first vertex counts once.
    const bool open = polygon[0] != polygon[n - 1];
    // An open list starts from its last vertex and visits 0 to n - 1; a closed one starts from
    // vertex 0 and visits 1 to n - 1. Either way each edge is taken once.
    const std::size_t previous = open ? n - 1 : 0;
    if (!usable(polygon[previous])) {
        index = given;
        return NO_RESULT;
    }
    QEL_2dPoint from = polygon[previous];
    int previousCode = quadrant(from, point, tolerance);
    int sum = 0;
    for (std::size_t i = open ? 0 : 1; i < n; ++i) {
        QEL_2dPoint const& vertex = polygon[i];
        if (!usable(vertex)) {
            index = given;
            return NO_RESULT;
        }
        const int code = quadrant(vertex, point, tolerance);
        // A touch ends the pass, so later vertices are not even tested for being usable.
        if (code == -1) {
            index = static_cast<int>(i);
            return ON_POLYGON;
        }
        bool onEdge = false;
        const int delta = quadrantDelta(previousCode, code, from, vertex, point, onEdge, tolerance);
        if (onEdge) {
            index = -static_cast<int>(i);
            return ON_POLYGON;
        }
        sum += delta;
        from = vertex;
        previousCode = code;
    }
    // The codes end in the quadrant where they began, so sum is a multiple of four. For the square
    // (0, 0), (2, 0), (2, 2), (0, 2) and the point (1, 1) the quadrants run 1, 2, 3, 0, 1, four
    // steps of +1, and the result is 1. For the point (3, 1) they run 1, 2, 2, 1, 1 and the steps
    // cancel to 0.
    return sum / 4;
}

template <class Vertices>
bool QEL_PolylineUtils::pointInside(Vertices const& polygon, QEL_2dPoint const& point, int& index, double tolerance)
{
    const std::size_t n = polygon.size();
    if (n < 3)
        return false;
    tolerance = validTolerance(tolerance);
    // Negated so that a NaN distance is refused too; index is not touched on this exit. Ends that
    // are close but not equal pass, and windingNumber then adds the tiny edge between them.
    if (!(polygon[0].DistSqr(polygon[n - 1]) <= tolerance * tolerance))
        return false;
    const int w = windingNumber(polygon, point, index, tolerance);
    // A region wound twice, with w = 2, does not count as inside. NO_RESULT fails the test as
    // well.
    return w == ON_POLYGON || w == 1 || w == -1;
}

int QEL_PolylineUtils::computeWindingNumber(ListOfQEL_2dPoint const& polygon, QEL_2dPoint const& point, int& index,
                                            double tolerance)
{
    return windingNumber(polygon, point, index, tolerance);
}

int QEL_PolylineUtils::computeWindingNumber(QEL_Polyline2d_ptr const& polygon, QEL_2dPoint const& point, int& index,
                                            double tolerance)
{
    QEL_Polyline2d const* vertices = verticesOf(polygon);
    // A null or invalid polyline leaves index as it was.
    return vertices ? windingNumber(*vertices, point, index, tolerance) : NO_RESULT;
}

int QEL_PolylineUtils::computeWindingNumber(QEL_PolylineCurve2d_ptr const& polygon, QEL_2dPoint const& point,
                                            int& index, double tolerance)
{
    QEL_Polyline2d const* vertices = verticesOf(polygon);
    return vertices ? windingNumber(*vertices, point, index, tolerance) : NO_RESULT;
}

bool QEL_PolylineUtils::isPointInside(ListOfQEL_2dPoint const& polygon, QEL_2dPoint const& point, int& index,
                                      double tolerance)
{
    return pointInside(polygon, point, index, tolerance);
}

bool QEL_PolylineUtils::isPointInside(QEL_Polyline2d_ptr const& polygon, QEL_2dPoint const& point, int& index,
                                      double tolerance)
{
    QEL_Polyline2d const* vertices = verticesOf(polygon);
    return vertices && pointInside(*vertices, point, index, tolerance);
}

bool QEL_PolylineUtils::isPointInside(QEL_PolylineCurve2d_ptr const& polygon, QEL_2dPoint const& point, int& index,
                                      double tolerance)
{
    QEL_Polyline2d const* vertices = verticesOf(polygon);
    return vertices && pointInside(*vertices, point, index, tolerance);
}
