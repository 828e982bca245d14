/*
 * Builds one triangular Bezier surface whose control rows 0 to c along each side are set from
 * three strips, with the inside completed from those rows. The strips are opened into a chain of
 * three sides, and this shared state is changed in place: laws at the corners are solved first,
 * then exact boundary curves and weights are collected, then the rows are sampled and fitted. Each
 * stage reads what earlier ones left in the sides, so their order matters. The fitted rows are
 * merged into one net, and the caller's surface is assigned only after the last check succeeds.
 */
#include "qel/utils/CreationUtils.h"

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/TriangleGridOfDouble.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/CornerPatches.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

using namespace qel_detail;

} // namespace

bool QEL_CreationUtils::createTriangleBlend(ListOfQEL_Strip_ptr const& strips, QEL_TriangleSurface_ptr& result,
                                            std::size_t degree, bool crossVariation, bool freeDistribution)
{
    Chain chain;
    if (!openChain(strips, 3, crossVariation, chain))
        return false;
    Side* const sides = chain.sides.data();
    const int c = chain.c;
    std::size_t const* const lawDegree = chain.lawDegree;
    std::size_t n = degree;
    if (n == 0)
        n = chain.fitDegree + static_cast<std::size_t>(c) + lawIncrement(c, lawDegree);
    // This floor applies to a requested degree too. It keeps the two corner points of row c apart,
    // at t = c and t = n - 2c: for c = 2 and n = 7 they are 2 and 3, while n = 6 would put both at
    // 2.
    n = std::max(n, static_cast<std::size_t>(3 * c + 1));
    if (n > QEL_KnotVector::MAX_DEGREE)
        return false;

    MatrixOfQEL_Surface3dPoint corners;
    get_surface_points(c, strips, chain.ranges, chain.depths, corners);
    if (!takeCornerGerms(corners, sides, 3, c))
        return false;

    cornerLawValues(sides, 3, c);
    auto d2 = [](QEL_Surface3dPoint const& g, QEL_2dVector const& a, QEL_2dVector const& b) {
        return germDifferential(g, {a, b});
    };

    // End derivatives: initial values, then component j solved corner by corner so that the
    // inner rows of the two sides of each corner agree in their shared points.
    const std::size_t j = crossVariation ? 0 : 1;
    if (c >= 1) {
        for (Side& s : chain.sides)
            straightEnds(s.phi.value, s.phi.d1);
        for (std::size_t k = 0; k < 3; ++k) {
            // Corner k is where side k starts and side (k + 2) % 3 ends, so corner 0 pairs sides 0
            // and 2.
            Side &sk = sides[k], &sp = sides[(k + 2) % 3];
            const QEL_Surface3dPoint &Gk = sk.start, &Gp = sp.end;
            // The residual captures by reference, so evaluating it again sees the current values
            // of the two end vectors being solved.
            solveCorner([&] { return alongA(Gp, sp, 1) + alongA(Gk, sk, 0) - tangent(Gp, sp.D) - tangent(Gk, sk.D); },
                        sp.phi.d1[1], sk.phi.d1[0], j);
        }
    }
    if (c == 2) {
        for (Side& s : chain.sides) {
            // Needs the phi.d1 solved in the first-order block, so this start for phi.d2 cannot
            // move ahead of it.
            straightEnds(s.phi.d1, s.phi.d2);
            straightEnds(s.psi.value, s.psi.d1);
        }
        for (std::size_t k = 0; k < 3; ++k) {
            Side &sk = sides[k], &sp = sides[(k + 2) % 3];
            const QEL_Surface3dPoint &Gk = sk.start, &Gp = sp.end;
            solveCorner(
                [&] {
                    return alongB(Gp, sp, 1) - alongC(Gk, sk, 0) - 2.0 * (alongA(Gp, sp, 1) - tangent(Gp, sp.D)) +
                           2.0 * d2(Gk, sk.D, sk.D);
                },
                sp.psi.d1[1], sk.phi.d2[0], j);
            // Works on the other two vectors of the corner: phi.d2 at the end of sp and psi.d1 at
            // the start of sk. After three corners, both ends of each side have been through a
            // solve.
            solveCorner(
                [&] {
                    return alongC(Gp, sp, 1) + alongB(Gk, sk, 0) - 2.0 * d2(Gp, sp.D, sp.D) -
                           2.0 * (alongA(Gk, sk, 0) - tangent(Gk, sk.D));
                },
                sp.phi.d2[1], sk.psi.d1[0], j);
        }
        // Has to wait for the loop above, which still changes psi.d1 at both ends; a psi.d2
        // started earlier would rest on outdated values.
        for (Side& s : chain.sides)
            straightEnds(s.psi.d1, s.psi.d2);
        // The second derivatives along both sides of T2 differ by the lower-order terms that the
        // turning of the cross direction along each side brings in; with them the second twist
        // points of both sides agree.
        for (std::size_t k = 0; k < 3; ++k) {
            Side &sk = sides[k], &sp = sides[(k + 2) % 3];
            const QEL_Surface3dPoint &Gk = sk.start, &Gp = sp.end;
            solveCorner(
                [&] {
                    return alongE(Gp, sp, 1) - alongE(Gk, sk, 0) - 4.0 * alongC(Gp, sp, 1) + 4.0 * alongC(Gk, sk, 0) +
                           6.0 * d2(Gp, sp.D, sp.D) - 6.0 * d2(Gk, sk.D, sk.D);
                },
                sp.psi.d2[1], sk.psi.d2[0], j);
        }
    }
    if (!finiteLaws(sides, 3))
        return false;

    // Exact sides: single-span NURBS strips whose end weights are 1.
    bool rational = false;
    for (Side& side : chain.sides) {
        const QEL_NurbsCurve3d_ptr curve = exactCurve(side, n);
        // Having no exact curve is not a failure: the side is passed over here. A curve that does
        // exist must yield n + 1 points and weights, one for each node along the side.
        if (curve.IsNull())
            continue;
        get_row(curve, side.range, n, side.exactRow, &side.exactWeights);
        if (side.exactRow.size() != n + 1 || side.exactWeights.size() != n + 1)
            return false;
        side.exact = true;
        rational = rational || curve->isRational();
    }

    QEL_TriangleGridOfDouble W(n + 1, 1.0);
    if (rational) {
        // Only nodes between the corners are copied; the corners, each shared by two sides, keep
        // the grid's initial weight of 1.
        for (std::size_t k = 0; k < 3; ++k)
            if (sides[k].exact)
                for (std::size_t t = 1; t < n; ++t) {
                    const auto node = triangleRowNode(k, 0, t, n);
                    W(node.i, node.j, node.k) = sides[k].exactWeights[t];
                }
        // Must run before the rows are fitted, since rows 1 to c take their weights from inside
        // this grid.
        completeBezierTriangleGrid(W, 1, 1, 1, freeDistribution);
        // A zero or negative weight could let the denominator of the rational surface vanish, so
        // one such weight rejects the blend.
        for (std::size_t q = 0; q < W.size(); ++q)
            if (!usable(W[q]) || W[q] <= 0.0)
                return false;
    }

    // Samples of rows 0 .. c per side, and their fits.
    QEL_ListOfDouble params;
    QEL_ApproxUtils::getDiscretePar(QEL_KnotVector(n, QEL_Interval::Unit), params, -1, 2);
    if (params.size() < 2)
        return false;
    // Indexed by side, then by row; three rows leave room for c up to 2.
    ListOfQEL_3dPoint rows[3][3];
    for (std::size_t k = 0; k < 3; ++k) {
        Side const& side = sides[k];
        QEL_NurbsCurve1d phiLaw[2], psiLaw[2];
        sideLaws(side, c, lawDegree, lawDegree, phiLaw, psiLaw);
        ListOfQEL_3dPoint samples[3];
        if (!sampleRows(side, params, c, n, phiLaw, psiLaw, samples))
            return false;
        const double smoothing = smoothingWeight(n, side.exact);
        for (std::size_t r = 0; r <= static_cast<std::size_t>(c); ++r) {
            if (r == 0 && side.exact) {
                rows[k][0] = side.exactRow;
                continue;
            }
            QEL_ListOfDouble rowWeights;
            // Row r has n - r + 1 points, hence that many weights and a fit of degree n - r: n = 7
            // and r = 2 give six weights and degree 5. Without a rational side the loop does not
            // run and the fit gets no weights.
            for (std::size_t t = 0; rational && t + r <= n; ++t) {
                const auto node = triangleRowNode(k, r, t, n);
                rowWeights.Append(W(node.i, node.j, node.k));
            }
            if (!fitRow(samples[r], params, n - r, rational ? &rowWeights : nullptr, smoothing, rows[k][r]))
                return false;
        }
    }

    // The net from the rows; points shared by two sides come from the deeper strip.
    TriangleGridOfQEL_3dPoint net(n + 1);
    auto set = [&](std::size_t side, std::size_t r, std::size_t t, QEL_3dPoint const& P) {
        const auto node = triangleRowNode(side, r, t, n);
        net(node.i, node.j, node.k) = P;
    };
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t p = (k + 2) % 3;
        for (std::size_t t = 1; t < n; ++t)
            set(k, 0, t, rows[k][0][t]);
        set(k, 0, 0, 0.5 * (rows[p][0][n] + rows[k][0][0]));
        for (std::size_t r = 1; r <= static_cast<std::size_t>(c); ++r) {
            // Row r holds points 0 .. n - r; the first and last r come from the neighbours' rows.
            for (std::size_t t = r + 1; t + 2 * r + 1 <= n; ++t)
                set(k, r, t, rows[k][r][t]);
            // Both refer to the same node, r rows in from each of the two sides. Row r of side p
            // ends at n - r, so the node lies r steps before its end: for n = 7 and r = 1 it is
            // index 1 in k's row and 5 in p's. Equal depths take the mean.
            const QEL_3dPoint& fromK = rows[k][r][r];
            const QEL_3dPoint& fromP = rows[p][r][n - 2 * r];
            const int dk = sides[k].depth, dp = sides[p].depth;
            set(k, r, r, dp < dk ? fromK : (dp > dk ? fromP : 0.5 * (fromK + fromP)));
        }
    }

    QEL_TriangleBezierSurface_ptr patch;
    patch.Create(new (std::nothrow) QEL_TriangleBezierSurface(n, rational));
    if (patch.IsNull() || !patch->isValid() || !patch->setControlPoints(net) ||
        (rational && !patch->setControlWeights(W)))
        return false;
    // The first c + 1 rows of each side are already set, so only nodes more than c rows from all
    // three sides remain. These exist from degree 3c + 3 on: for c = 2 there are none at n = 7 or
    // 8.
    const std::size_t counts[3] = {static_cast<std::size_t>(c) + 1, static_cast<std::size_t>(c) + 1,
                                   static_cast<std::size_t>(c) + 1};
    if (!QEL_ConstructionUtils::completeSurface(patch, counts, freeDistribution))
        return false;
    // Reads the points back from the patch instead of testing net, so that the result of the
    // completion is checked as well.
    TriangleGridOfQEL_3dPoint check(n + 1);
    if (!patch->getControlPoints(check))
        return false;
    for (std::size_t q = 0; q < check.size(); ++q)
        if (!finite(check[q]))
            return false;
    result = patch;
    return true;
}

// Empties the list before building, so a failed build leaves no earlier surfaces in it; the list
// is filled only once the patch exists.
bool QEL_CreationUtils::createTriangleBlend(ListOfQEL_Strip_ptr const& strips, ListOfQEL_Surface3d_ptr& result,
                                            std::size_t degree, bool crossVariation, bool freeDistribution)
{
    result.RemoveAll(true);
    QEL_TriangleSurface_ptr patch;
    return createTriangleBlend(strips, patch, degree, crossVariation, freeDistribution) &&
           createResultList(patch, result);
}
