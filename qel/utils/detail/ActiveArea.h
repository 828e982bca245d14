#pragma once

#include <cstddef>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"

/// Cutting parameter-plane polylines to the active area of a face, written once over the two
/// questions a face answers: whether a parameter point is active (1, 0, or -1 when it cannot
/// tell) and where a parameter point lies in space (false when it cannot be evaluated).
namespace qel_detail {

/// The first point past the border of the active area on the segment from a to b: steps of a
/// third of the segment, each crossing of the border stepped back and taken again at a third of
/// the step, until the two points around the crossing lie within tol in space; at most 20 steps,
/// none beyond b.
template <class Active, class Lift>
bool findBorderCrossing(QEL_2dPoint const& a, QEL_2dPoint const& b, double tol, Active const& active,
                        Lift const& lift, QEL_2dPoint& x)
{
    if (!(tol >= 1e-5))
        return false;
    const QEL_2dVector ab = b - a;
    double s = 0.0;
    double step = 1.0 / 3.0;
    for (int k = 0; k < 20; ++k) {
        const QEL_2dPoint at = a + ab * s;
        const int was = active(at);
        QEL_3dPoint q0;
        if (was < 0 || !lift(at, q0))
            return false;
        if (s >= 1.0)
            return false;
        const double next = s + step < 1.0 ? s + step : 1.0;
        const QEL_2dPoint to = next < 1.0 ? a + ab * next : b;
        const int now = active(to);
        if (now < 0)
            return false;
        if (now == was) {
            s = next;
            continue;
        }
        QEL_3dPoint q1;
        if (!lift(to, q1))
            return false;
        if ((q1 - q0).Length() <= tol) {
            x = to;
            return true;
        }
        step /= 3.0;
    }
    return false;
}

/// The active pieces of the polyline through the vertices with their activity: each run of
/// active vertices, opened and closed by the border crossings that crossing(from, to, x) finds.
/// A run of one point that meets an inactive vertex is dropped.
template <class Crossing>
void collectActiveRuns(ListOfQEL_2dPoint const& vertices, std::vector<bool> const& active, Crossing const& crossing,
                       ListOfQEL_PolylineCurve2d_ptr& pieces)
{
    ListOfQEL_2dPoint run(vertices.size());
    auto emit = [&]() {
        if (run.size() >= 2) {
            QEL_PolylineCurve2d_ptr piece;
            piece.Create(new QEL_PolylineCurve2d(run));
            pieces.Append(piece);
        }
        run.RemoveAll(false);
    };
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        QEL_2dPoint x;
        if (active[i]) {
            if (run.size() == 0 && i > 0 && crossing(vertices[i - 1], vertices[i], x))
                run.Append(x);
            run.Append(vertices[i]);
        } else {
            if (i > 0 && active[i - 1] && crossing(vertices[i - 1], vertices[i], x))
                run.Append(x);
            emit();
        }
    }
    emit();
}

} // namespace qel_detail
