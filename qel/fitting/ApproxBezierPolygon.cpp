#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/FitValue.h"

namespace {

constexpr size_t MAX_DEGREE = 5;

// Inner rows of the inverse of the Bernstein matrix of degree d at the parameters i/d: control
// point i (0 < i < d) is the sum over j of INNER_ROWS[d][i - 1][j] times point j. The end rows
// are unit rows (the end points are copied).
constexpr double INNER_ROWS[MAX_DEGREE + 1][MAX_DEGREE - 1][MAX_DEGREE + 1] = {
    {},
    {},
    {{-0.5, 2.0, -0.5}},
    {{-5.0 / 6.0, 3.0, -1.5, 1.0 / 3.0}, {1.0 / 3.0, -1.5, 3.0, -5.0 / 6.0}},
    {{-13.0 / 12.0, 4.0, -3.0, 4.0 / 3.0, -0.25},
     {13.0 / 18.0, -32.0 / 9.0, 20.0 / 3.0, -32.0 / 9.0, 13.0 / 18.0},
     {-0.25, 4.0 / 3.0, -3.0, 4.0, -13.0 / 12.0}},
    {{-77.0 / 60.0, 5.0, -5.0, 10.0 / 3.0, -1.25, 0.2},
     {269.0 / 240.0, -145.0 / 24.0, 295.0 / 24.0, -115.0 / 12.0, 185.0 / 48.0, -77.0 / 120.0},
     {-77.0 / 120.0, 185.0 / 48.0, -115.0 / 12.0, 295.0 / 24.0, -145.0 / 24.0, 269.0 / 240.0},
     {0.2, -1.25, 10.0 / 3.0, -5.0, 5.0, -77.0 / 60.0}},
};

template <class P, class L>
bool bezierPolygon(const L& points, L& controlPoints)
{
    const size_t n = points.size();
    controlPoints.resize(n);
    controlPoints.SetAll(P::Origin);
    if (n < 2 || n - 1 > MAX_DEGREE)
        return false;
    const size_t d = n - 1;
    controlPoints[0] = points[0];
    for (size_t i = 1; i < d; ++i)
        for (size_t j = 0; j <= d; ++j)
            controlPoints[i] += (points[j] - P::Origin) * INNER_ROWS[d][i - 1][j];
    controlPoints[d] = points[d];
    // Points that are not finite, or so large that the sums overflow, have no control polygon.
    if (!qel_detail::fitting::allFiniteValues<P>(controlPoints)) {
        controlPoints.SetAll(P::Origin);
        return false;
    }
    return true;
}

}  // namespace

namespace QEL_ApproxUtils {

bool evalBezierPolygon(const ListOfQEL_2dPoint& points, ListOfQEL_2dPoint& controlPoints)
{
    return bezierPolygon<QEL_2dPoint>(points, controlPoints);
}

bool evalBezierPolygon(const ListOfQEL_3dPoint& points, ListOfQEL_3dPoint& controlPoints)
{
    return bezierPolygon<QEL_3dPoint>(points, controlPoints);
}

}  // namespace QEL_ApproxUtils
