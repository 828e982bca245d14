// Intersections of segments, lines and polylines in the plane.

#include "qel/utils/IntersectionUtils.h"
#include "qel/utils/detail/PlanarIntersection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace QEL_IntersectionUtils {

namespace {

using namespace qel_detail::planar;

// Squared distance within which two crossings of the polyline form are one.
constexpr double SAME_POINT_SQR = 1.0000000000000002e-10;

// The fraction of the segment a-b at x, which lies on its line, clamped to [0, 1]: along the
// larger coordinate difference, which equals the projection (x - a).d / d.d without its products,
// so that it cannot overflow for far-apart points.
double fractionAlong(QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_2dPoint const& x)
{
    const QEL_2dVector d = b - a;
    const int k = std::fabs(d[0]) >= std::fabs(d[1]) ? 0 : 1;
    const double f = (x[k] - a[k]) / d[k];
    return f > 0.0 ? (f < 1.0 ? f : 1.0) : 0.0;
}

} // namespace

IntersectionClass intersection(QEL_2dPoint a1, QEL_2dPoint a2, QEL_2dPoint b1, QEL_2dPoint b2, bool asLines,
                               QEL_2dPoint& crossing)
{
    if (!finite(a1) || !finite(a2) || !finite(b1) || !finite(b2))
        return NoIntersection;
    const double dxa = a1[0] - a2[0], dya = a1[1] - a2[1];
    const double dxb = b1[0] - b2[0], dyb = b1[1] - b2[1];
    const double den = dyb * dxa - dya * dxb;
    if (std::fabs(den) <= PARALLEL_DETERMINANT) {
        const IntersectionClass parallel = onLineOf(a1, a2, b1) && onLineOf(a1, a2, b2) ? Coincident : Parallel;
        if (asLines)
            return parallel;
        // Disjoint when both b points lie beyond both a points along a, or the other way round.
        const QEL_2dVector d = a2 - a1;
        const double sa1 = a1 * d, sa2 = a2 * d, sb1 = b1 * d, sb2 = b2 * d;
        const double loA = std::min(sa1, sa2), hiA = std::max(sa1, sa2);
        const double loB = std::min(sb1, sb2), hiB = std::max(sb1, sb2);
        return loB > hiA || loA > hiB ? NoIntersection : parallel;
    }
    const double ca = a1[0] * a2[1] - a1[1] * a2[0];
    const double cb = b1[0] * b2[1] - b1[1] * b2[0];
    const QEL_2dPoint x((ca * dxb - cb * dxa) / den, (ca * dyb - cb * dya) / den);
    if (!finite(x))
        return NoIntersection;
    crossing = x;
    if (asLines)
        return CrossingPoint;
    return withinWidened(x[0], a1[0], a2[0]) && withinWidened(x[1], a1[1], a2[1]) && withinWidened(x[0], b1[0], b2[0]) &&
                   withinWidened(x[1], b1[1], b2[1])
               ? CrossingPoint
               : NoIntersection;
}

void determineCoincidentalArea(QEL_2dPoint a1, QEL_2dPoint a2, QEL_2dPoint b1, QEL_2dPoint b2, QEL_2dPoint& start,
                               QEL_2dPoint& end)
{
    const QEL_2dVector d = a2 - a1;
    // b taken in the direction of a, so that a b running the other way overlaps the same.
    if (b1 * d > b2 * d)
        std::swap(b1, b2);
    start = b1 * d > a1 * d ? b1 : a1;
    end = b2 * d > a2 * d ? a2 : b2;
}

IntersectionClass intersection(ListOfQEL_2dPoint const& A, ListOfQEL_2dPoint const& B, ListOfQEL_2dPoint& points,
                               QEL_ListOfDouble& parametersOnA, ListOfQEL_2dPoint& coincident)
{
    points.RemoveAll(true);
    parametersOnA.RemoveAll(true);
    coincident.RemoveAll(true);
    int result = NoIntersection;
    if (A.size() < 2 || B.size() < 2)
        return NoIntersection;
    bool inCoincidence = false;
    for (std::size_t i = 0; i + 1 < A.size(); ++i) {
        const Box boxA = Box::of(A[i], A[i + 1]);
        for (std::size_t j = 0; j + 1 < B.size(); ++j) {
            if (!boxA.meets(Box::of(B[j], B[j + 1])))
                continue;
            QEL_2dPoint x;
            const IntersectionClass c = intersection(A[i], A[i + 1], B[j], B[j + 1], false, x);
            if (c == CrossingPoint) {
                const std::size_t found = points.size();
                if (found > 0 && points[found - 1].DistSqr(x) <= SAME_POINT_SQR)
                    continue;
                const bool nearPiece = inCoincidence && (coincident[coincident.size() - 2].DistSqr(x) <= SAME_POINT_SQR ||
                                                         coincident[coincident.size() - 1].DistSqr(x) <= SAME_POINT_SQR);
                inCoincidence = false;
                if (nearPiece)
                    continue;
                points.Append(x);
                parametersOnA.Append(static_cast<double>(i) + fractionAlong(A[i], A[i + 1], x));
            } else if (c == Parallel) {
                result |= Parallel;
            } else if (c == Coincident) {
                QEL_2dPoint start, end;
                determineCoincidentalArea(A[i], A[i + 1], B[j], B[j + 1], start, end);
                coincident.Append(start);
                coincident.Append(end);
                const std::size_t found = points.size();
                if (found > 0 && (points[found - 1].DistSqr(start) <= SAME_POINT_SQR ||
                                  points[found - 1].DistSqr(end) <= SAME_POINT_SQR)) {
                    points.RemovePosition(found - 1);
                    parametersOnA.RemovePosition(found - 1);
                }
                result |= Coincident;
                inCoincidence = true;
            }
        }
    }
    if (points.size() > 0)
        result |= CrossingPoint;
    return static_cast<IntersectionClass>(result);
}

} // namespace QEL_IntersectionUtils
