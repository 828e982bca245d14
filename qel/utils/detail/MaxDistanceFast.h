#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/math/Interval.h"
#include "qel/utils/detail/FootSearch.h"

#include <cmath>
#include <cstddef>

/// The mutual projections behind the fast maximum distances, and the parameter windows of their
/// common-parameter forms.
namespace qel_detail {
namespace dist {

/// Each vertex of a on polygon b and each vertex of b on a: the fractional vertex index where its
/// march along the other polygon stopped, and the distance there. A march starts on the segment
/// where the previous vertex's stopped (the first on the first segment, on the last one when
/// opposite), moves on while the foot sits on the segment's far end and never turns back; so it
/// ends at the first local minimum in its direction. Lists of fewer than 2 vertices give zeros.
///@{
void closestPoints(ListOfQEL_2dPoint const& a, ListOfQEL_2dPoint const& b, bool opposite, QEL_ListOfDouble& aOnB,
                   QEL_ListOfDouble& bOnA, QEL_ListOfDouble& distA, QEL_ListOfDouble& distB);
void closestPoints(ListOfQEL_3dPoint const& a, ListOfQEL_3dPoint const& b, bool opposite, QEL_ListOfDouble& aOnB,
                   QEL_ListOfDouble& bOnA, QEL_ListOfDouble& distA, QEL_ListOfDouble& distB);
///@}

/// The same for nets: each point of a walks over the quads of b (in serpentine order, starting on
/// the quad where the previous point's walk ended) while its foot sits on a quad edge that has a
/// neighbour, never reversing a move; a walk that circles a vertex, or makes 2 (rows + columns)
/// moves, ends where it is. Nets of fewer than 2 rows or columns give default entries.
void closestNetPoints(MatrixOfQEL_3dPoint const& a, MatrixOfQEL_3dPoint const& b, MatrixOfQEL_2dPoint& aOnB,
                      MatrixOfQEL_2dPoint& bOnA, QEL_MatrixOfDouble& distA, QEL_MatrixOfDouble& distB);

/// A twentieth of w on either side of t, cut at w's ends.
inline QEL_Interval windowOf(double t, QEL_Interval const& w)
{
    const double b = w.getBarycentricCoordinateOf(t);
    return QEL_Interval(w.getValueAtBarycentricCoordinate(b - 0.05 < 0.0 ? 0.0 : b - 0.05),
                        w.getValueAtBarycentricCoordinate(b + 0.05 > 1.0 ? 1.0 : b + 0.05));
}

/// A refined distance that is rounding noise at the size of its point's coordinates (identical
/// objects meet at a few units in the last place, above DBL_EPSILON once coordinates exceed 1).
template <class P>
bool vanishes(double d, P const& p)
{
    double size = 1.0;
    for (size_t c = 0; c < sizeof(P) / sizeof(double); ++c)
        size = std::fmax(size, std::fabs(p[c]));
    return !(d >= 8.0 * EPS * size);
}

} // namespace dist
} // namespace qel_detail
