/*
 * Cuts a NURBS surface into pieces by repeated halving, in equal parameter steps, at one point or
 * at lists of parameters. The cuts go through splitInto, which fills two fresh surfaces, and
 * cutting then goes on with those. The list forms append to what the caller already has, lower
 * parameters first, while the matrix forms resize and refill their target. The recursive helpers
 * expect a non-null surface and a checked direction, which the public functions see to. After a
 * false result the target may be partly filled.
 */
#include "qel/utils/NurbsSurfaceUtils.h"

#include "qel/math/2dPoint.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface3d.h"

#include <climits>
#include <cmath>
#include <new>

namespace {

const double SPLIT_TOLERANCE = 1.1920928955078125e-7;
// 2^30 pieces are already more than memory holds.
const int MAX_HALVING_DEPTH = 30;

bool isDirection(QEL_ParamDirection dir) { return dir == QEL_PARAM_U || dir == QEL_PARAM_V; }

// S cut in dir at t into two new surfaces; S is held by value, as lower or upper may be its slot.
bool splitInto(QEL_NurbsSurface3d_ptr const S, QEL_ParamDirection dir, double t, QEL_NurbsSurface3d_ptr& lower,
               QEL_NurbsSurface3d_ptr& upper)
{
    // Both slots are replaced before the split is tried, so after a failure they no longer hold
    // what they held before.
    lower.Create(new (std::nothrow) QEL_NurbsSurface3d());
    upper.Create(new (std::nothrow) QEL_NurbsSurface3d());
    return lower.IsValid() && upper.IsValid() && S->split(dir, t, *lower, *upper, SPLIT_TOLERANCE);
}

// Appends 2^depth pieces in rising parameter order: depth 2 on [0, 4] cuts at 2, then at 1 and at
// 3. Depth 0 or below appends S itself, without a copy or a validity test.
bool halve(ListOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& S, QEL_ParamDirection dir, int depth)
{
    if (depth <= 0) {
        pieces.Append(S);
        return true;
    }
    if (!S->isValid())
        return false;
    QEL_NurbsSurface3d_ptr lower, upper;
    const QEL_Interval domain = S->getDomain(dir);
    if (!splitInto(S, dir, 0.5 * (domain[0] + domain[1]), lower, upper))
        return false;
    return halve(pieces, lower, dir, depth - 1) && halve(pieces, upper, dir, depth - 1);
}

// Cuts off the part that holds the largest power of two p of the n pieces, halves it e times and
// recurses on the rest. n = 5 on [0, 5] has e = 2 and p = 4: the cut at 4 leaves [0, 4] for four
// unit pieces and [4, 5] as the fifth. n = 0 appends nothing and succeeds.
bool equidistant(ListOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& S, QEL_ParamDirection dir,
                 unsigned int n)
{
    if (n == 0)
        return true;
    // ilog2 takes an int, so n is capped first to keep the cast in range.
    const int e = QEL_SimpleFunctions::ilog2(static_cast<int>(std::min<unsigned int>(n, INT_MAX)), nullptr);
    const unsigned int p = 1u << e;
    if (p == n)
        return halve(pieces, S, dir, e);
    const QEL_Interval domain = S->getDomain(dir);
    const double t = domain[0] + static_cast<double>(p) * (domain[1] - domain[0]) / static_cast<double>(n);
    QEL_NurbsSurface3d_ptr lower, upper;
    return splitInto(S, dir, t, lower, upper) && halve(pieces, lower, dir, e) &&
           equidistant(pieces, upper, dir, n - p);
}

} // namespace

namespace QEL_NurbsSurfaceUtils {

bool splitHalfRecursion(ListOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& surface,
                        QEL_ParamDirection dir, int depth)
{
    // The direction matters only when a cut will be made, so a depth of 0 is accepted whatever dir
    // holds.
    if (surface.IsNull() || depth > MAX_HALVING_DEPTH || (depth > 0 && !isDirection(dir)))
        return false;
    return halve(pieces, surface, dir, depth);
}

bool equidistantSubdivision(ListOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& surface,
                            QEL_ParamDirection dir, unsigned int n)
{
    if (surface.IsNull() || (n > 1 && !isDirection(dir)))
        return false;
    return equidistant(pieces, surface, dir, n);
}

bool equidistantSubdivision(ListOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& surface,
                            unsigned int n)
{
    if (surface.IsNull())
        return false;
    if (n <= 1)
        return equidistant(pieces, surface, QEL_PARAM_U, n);
    // The U strips are gathered apart from pieces, so a failed U pass leaves the caller's list
    // untouched.
    ListOfQEL_NurbsSurface3d_ptr strips;
    if (!equidistant(strips, surface, QEL_PARAM_U, n))
        return false;
    // The pieces of one strip come before those of the next: n = 3 gives nine, the first three
    // from the strip with the lowest u.
    for (size_t i = 0; i < strips.size(); ++i)
        equidistant(pieces, strips[i], QEL_PARAM_V, n);
    return true;
}

bool subdivideAtPoint(ListOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& surface,
                      QEL_2dPoint const& point)
{
    if (surface.IsNull() || !surface->isValid() || point[0] == QEL_UNSET || point[1] == QEL_UNSET)
        return false;
    // Nothing is appended until all three cuts have succeeded. The order is low u low v, low u
    // high v, high u low v, high u high v.
    QEL_NurbsSurface3d_ptr lower, upper, quarters[4];
    if (!splitInto(surface, QEL_PARAM_U, point[0], lower, upper) ||
        !splitInto(lower, QEL_PARAM_V, point[1], quarters[0], quarters[1]) ||
        !splitInto(upper, QEL_PARAM_V, point[1], quarters[2], quarters[3]))
        return false;
    for (QEL_NurbsSurface3d_ptr const& q : quarters)
        pieces.Append(q);
    return true;
}

// parameters points to two lists, the U cuts and then the V cuts. Each list must ascend, because
// cutting goes on with the upper remainder: u = {1, 2} on [0, 3] first gives [0, 1] and [1, 3],
// then cuts the latter at 2.
bool splitAtParameters(MatrixOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& surface,
                       QEL_ListOfDouble const* const parameters)
{
    if (surface.IsNull() || !surface->isValid() || !parameters)
        return false;
    QEL_ListOfDouble const& u = parameters[0];
    QEL_ListOfDouble const& v = parameters[1];
    pieces.resize(u.size() + 1, v.size() + 1);
    pieces.SetAll(QEL_NurbsSurface3d_ptr());
    // Starting from a clone means that even with two empty lists the single piece is not the
    // caller's own surface.
    pieces(0, 0) = QEL_NurbsSurface3d_ptr(surface->clone());
    if (pieces(0, 0).IsNull())
        return false;
    // The U strips go to (i, 0) first; the V loop below then spreads each strip over (i, 0) to (i,
    // v.size()).
    for (size_t i = 0; i < u.size(); ++i)
        if (!splitInto(pieces(i, 0), QEL_PARAM_U, u[i], pieces(i, 0), pieces(i + 1, 0)))
            return false;
    for (size_t i = 0; i <= u.size(); ++i)
        for (size_t j = 0; j < v.size(); ++j)
            if (!splitInto(pieces(i, j), QEL_PARAM_V, v[j], pieces(i, j), pieces(i, j + 1)))
                return false;
    return true;
}

bool splitAtLinks(MatrixOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& surface, bool knotsOnly,
                  bool geometric)
{
    if (surface.IsNull() || !surface->isValid())
        return false;
    // Index 0 is U and 1 is V, the order splitAtParameters reads. If both lists stay empty, the
    // result is a 1 by 1 matrix with a clone.
    QEL_ListOfDouble links[2];
    if (!surface->getInnerDiscontinuities(QEL_PARAM_U, links[0], 1, knotsOnly, geometric) ||
        !surface->getInnerDiscontinuities(QEL_PARAM_V, links[1], 1, knotsOnly, geometric))
        return false;
    return splitAtParameters(pieces, surface, links);
}

} // namespace QEL_NurbsSurfaceUtils
