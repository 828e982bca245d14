// Crossings of a spatial polyline with a plane.

#include "qel/utils/IntersectionUtils.h"

#include "qel/math/Plane.h"

#include <cstddef>

namespace QEL_IntersectionUtils {

namespace {

// The two distances have opposite signs (tested by sign, so that tiny products cannot vanish).
bool oppositeSides(double d, double e) { return (d < 0.0 && e > 0.0) || (d > 0.0 && e < 0.0); }

} // namespace

// Walks from the last point to the first and carries each distance over, so a vertex shared by two
// segments is measured once in the loop. A vertex on the plane belongs only to the segment that
// ends there: distances 1, 0, -1 give segment 0 alone, count 1.
void calculateIntersectionInformation(QEL_Plane const& plane, ListOfQEL_3dPoint const& points, bool* crosses,
                                      int* count, QEL_ListOfInt* segments)
{
    if (crosses)
        *crosses = false;
    if (count)
        *count = 0;
    if (segments)
        segments->RemoveAll(true);
    const std::size_t n = points.size();
    // Must come before n - 1 is formed, which would wrap around for an empty list; the outputs are
    // already reset by then.
    if (n == 0)
        return;
    // With the flag alone the first crossing answers it.
    const bool flagOnly = !count && !segments;
    double after = plane.getSignedDistanceTo(points[n - 1]);
    // The test precedes the decrement, so the unsigned index ends cleanly after 0 and a single
    // point gives no pass.
    for (std::size_t i = n - 1; i-- > 0;) {
        const double before = plane.getSignedDistanceTo(points[i]);
        if (after == 0.0 || oppositeSides(after, before)) {
            if (crosses) {
                *crosses = true;
                if (flagOnly)
                    return;
            }
            if (count)
                ++*count;
            if (segments)
                segments->Append(static_cast<int>(i));
        }
        after = before;
    }
    // The first point ends no segment, so the loop cannot count it. Only the count changes here:
    // distances 0, 1 give count 1, but no segment index and a false flag.
    if (count && plane.getSignedDistanceTo(points[0]) == 0.0)
        ++*count;
}

bool isIntersecting(ListOfQEL_3dPoint const& points, QEL_Plane const& plane)
{
    bool crosses = false;
    calculateIntersectionInformation(plane, points, &crosses, nullptr, nullptr);
    return crosses;
}

int numberOfIntersections(ListOfQEL_3dPoint const& points, QEL_Plane const& plane)
{
    int count = 0;
    calculateIntersectionInformation(plane, points, nullptr, &count, nullptr);
    return count;
}

QEL_ListOfInt intersectedSegments(ListOfQEL_3dPoint const& points, QEL_Plane const& plane)
{
    QEL_ListOfInt segments(10);
    calculateIntersectionInformation(plane, points, nullptr, nullptr, &segments);
    return segments;
}

} // namespace QEL_IntersectionUtils
