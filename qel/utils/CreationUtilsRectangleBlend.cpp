/*
 * Fills a four-sided hole between strips with one Bezier patch, rational if an exact boundary
 * curve is. The strips are opened as a chain, their corner laws are solved so that neighbours
 * agree, and each side then yields c + 1 rows of control points, taken exactly or fitted to
 * samples. The rows are merged into one net, and completeSurface fills in what lies between them.
 * The order matters: the weights must be complete before the rows are fitted, because the fits use
 * them.
 */
#include "qel/utils/CreationUtils.h"

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/CornerPatches.h"

#include <algorithm>
#include <new>

namespace {

using namespace qel_detail;

struct NetIndex {
    std::size_t i, j;
};

// Strip s lies on side v = 0, u = 1, v = 1, u = 0 (s = 0 .. 3), each running on from the
// previous one's end; row r lies r steps inside, its index t runs with the strip.
NetIndex netIndex(std::size_t s, std::size_t r, std::size_t t, std::size_t p, std::size_t q)
{
    // The end of one strip and the start of the next give the same point: strip 0 at t = p and
    // strip 1 at t = 0 both yield (p, 0). Likewise strip k at (r, r) meets the previous one at (r,
    // its degree - r). Strips 2 and 3 run against the parameter directions, hence p - t and q - t.
    switch (s) {
    case 0:
        return {t, r};
    case 1:
        return {p - r, t};
    case 2:
        return {p - t, q - r};
    default:
        return {r, q - t};
    }
}

// Makes the derivatives of both sides at every corner agree: component j of each side's end
// derivatives of the laws is solved, the other keeps the straight law. The local model of a
// side is P(rho, t) = S(start + t D + rho l(t) + rho^2 / 2 l2(t)), rho growing outwards; at a
// corner cur's along direction is prev's outward one, prev's along direction cur's inward one.
void solveCorners(Side* sides, int c, std::size_t j)
{
    if (c < 1)
        return;
    // Sets the starting slopes from the corner values. solveCorner then replaces component j and
    // leaves the other as it is.
    for (std::size_t k = 0; k < 4; ++k)
        straightEnds(sides[k].phi.value, sides[k].phi.d1);
    for (std::size_t k = 0; k < 4; ++k) {
        Side &sk = sides[k], &sp = sides[(k + 3) % 4];
        // The two terms are added where the derivative is of odd order in rho of the previous side
        // and subtracted where it is of even order, since one axis turns round from side to side.
        // That is why the signs differ among the equations below.
        solveCorner([&] { return alongA(sp.end, sp, 1) + alongA(sk.start, sk, 0); }, sp.phi.d1[1], sk.phi.d1[0], j);
    }
    if (c < 2)
        return;
    // Runs after the first-order corners are solved, since the straight second derivatives start
    // from the final values of phi.d1. In the same way psi.d2 waits until psi.d1 is solved.
    for (std::size_t k = 0; k < 4; ++k) {
        straightEnds(sides[k].phi.d1, sides[k].phi.d2);
        straightEnds(sides[k].psi.value, sides[k].psi.d1);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        Side &sk = sides[k], &sp = sides[(k + 3) % 4];
        solveCorner([&] { return alongB(sp.end, sp, 1) - alongC(sk.start, sk, 0); }, sp.psi.d1[1], sk.phi.d2[0], j);
        solveCorner([&] { return alongC(sp.end, sp, 1) + alongB(sk.start, sk, 0); }, sp.phi.d2[1], sk.psi.d1[0], j);
    }
    for (std::size_t k = 0; k < 4; ++k)
        straightEnds(sides[k].psi.d1, sides[k].psi.d2);
    for (std::size_t k = 0; k < 4; ++k) {
        Side &sk = sides[k], &sp = sides[(k + 3) % 4];
        solveCorner([&] { return alongE(sp.end, sp, 1) - alongE(sk.start, sk, 0); }, sp.psi.d2[1], sk.psi.d2[0], j);
    }
}

} // namespace

bool QEL_CreationUtils::createRectangleBlend(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr& result,
                                             std::size_t degreeU, std::size_t degreeV, bool crossVariation,
                                             bool freeDistribution)
{
    Chain chain;
    if (!openChain(strips, 4, crossVariation, chain))
        return false;
    Side* const sides = chain.sides.data();
    const int c = chain.c;
    std::size_t const* const lawDegree = chain.lawDegree;
    const std::size_t lawDegree2[2] = {c < 2 ? 0 : lawDegree[0], c < 2 ? 0 : lawDegree[1]};
    // A degree of 0 means automatic: the higher fit degree of the two opposite strips plus the
    // increment for the laws. The lower bound of 2c + 1 leaves room for c + 1 rows from both
    // sides: c = 2 needs 6 rows, hence degree 5. Smaller given degrees are raised without notice.
    auto workingDegree = [&](std::size_t given, std::size_t a, std::size_t b) {
        std::size_t n = given;
        if (n == 0)
            n = std::max(sides[a].strip->getFitKnotVector().getDegree(),
                         sides[b].strip->getFitKnotVector().getDegree()) +
                lawIncrement(c, lawDegree);
        return std::max(n, static_cast<std::size_t>(2 * c + 1));
    };
    const std::size_t p = workingDegree(degreeU, 0, 2), q = workingDegree(degreeV, 1, 3);
    if (p > QEL_KnotVector::MAX_DEGREE || q > QEL_KnotVector::MAX_DEGREE)
        return false;
    const std::size_t along[4] = {p, q, p, q}, across[4] = {q, p, q, p};

    MatrixOfQEL_Surface3dPoint corners;
    get_surface_points(c, strips, chain.ranges, chain.depths, corners);
    if (!takeCornerGerms(corners, sides, 4, c))
        return false;
    cornerLawValues(sides, 4, c);
    // j = 0 or 1 picks the law component that gives way at the corners; the other one stays
    // straight.
    solveCorners(sides, c, crossVariation ? 0 : 1);
    if (!finiteLaws(sides, 4))
        return false;

    bool rational = false;
    for (std::size_t k = 0; k < 4; ++k) {
        Side& side = sides[k];
        side.exactCurve = exactCurve(side, along[k]);
        if (side.exactCurve.IsNull())
            continue;
        get_row(side.exactCurve, side.range, along[k], side.exactRow, &side.exactWeights);
        if (side.exactRow.size() != along[k] + 1 || side.exactWeights.size() != along[k] + 1)
            return false;
        side.exact = true;
        rational = rational || side.exactCurve->isRational();
    }

    // The weight net: exact sides carry their weights, the rest is completed from the sides.
    QEL_MatrixOfDouble W(p + 1, q + 1, 1.0);
    if (rational) {
        // Corner weights stay at 1, as t leaves out both ends. If one side is rational the whole
        // patch becomes so, and its other sides start with unit weights.
        for (std::size_t k = 0; k < 4; ++k)
            if (sides[k].exact && sides[k].exactCurve->isRational())
                for (std::size_t t = 1; t < along[k]; ++t) {
                    const NetIndex x = netIndex(k, 0, t, p, q);
                    W(x.i, x.j) = sides[k].exactWeights[t];
                }
        completeBezierNet(W, 1, 1, 1, 1, freeDistribution, freeDistribution);
        for (std::size_t i = 0; i <= p; ++i)
            for (std::size_t j = 0; j <= q; ++j)
                if (!usable(W(i, j)) || W(i, j) <= 0.0)
                    return false;
    }

    QEL_ListOfDouble params[2];
    QEL_ApproxUtils::getDiscretePar(QEL_KnotVector(p, QEL_Interval::Unit), params[0], -1, 2);
    QEL_ApproxUtils::getDiscretePar(QEL_KnotVector(q, QEL_Interval::Unit), params[1], -1, 2);
    if (params[0].size() < 2 || params[1].size() < 2)
        return false;

    ListOfQEL_3dPoint rows[4][3];
    for (std::size_t k = 0; k < 4; ++k) {
        Side const& side = sides[k];
        QEL_NurbsCurve1d phiLaw[2], psiLaw[2];
        sideLaws(side, c, lawDegree, lawDegree2, phiLaw, psiLaw);
        QEL_ListOfDouble const& t = params[k % 2];
        ListOfQEL_3dPoint samples[3];
        if (!sampleRows(side, t, c, across[k], phiLaw, psiLaw, samples))
            return false;
        const double smoothing = smoothingWeight(along[k], side.exact);
        for (std::size_t r = 0; r <= static_cast<std::size_t>(c); ++r) {
            // An exact side needs no fit for its boundary row; its inner rows are still fitted.
            if (r == 0 && side.exact) {
                rows[k][0] = side.exactRow;
                continue;
            }
            QEL_ListOfDouble rowWeights;
            for (std::size_t i = 0; rational && i <= along[k]; ++i) {
                // Each row is fitted with the weights that it will have in the finished net,
                // otherwise the rational patch would not reproduce the fitted row.
                const NetIndex x = netIndex(k, r, i, p, q);
                rowWeights.Append(W(x.i, x.j));
            }
            if (!fitRow(samples[r], t, along[k], rational ? &rowWeights : nullptr, smoothing, rows[k][r]))
                return false;
        }
    }

    // The net from the rows; a point two sides give comes from the deeper strip.
    MatrixOfQEL_3dPoint net(p + 1, q + 1);
    for (std::size_t i = 0; i <= p; ++i)
        for (std::size_t j = 0; j <= q; ++j)
            net(i, j) = QEL_3dPoint::Origin;
    auto set = [&](std::size_t s, std::size_t r, std::size_t t, QEL_3dPoint const& P) {
        const NetIndex x = netIndex(s, r, t, p, q);
        net(x.i, x.j) = P;
    };
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t prev = (k + 3) % 4, a = along[k], ap = along[prev];
        // Every strip writes its own row without the corners. The corner is the mean of the
        // previous strip's last point and this strip's first.
        for (std::size_t t = 1; t < a; ++t)
            set(k, 0, t, rows[k][0][t]);
        set(k, 0, 0, 0.5 * (rows[prev][0][ap] + rows[k][0][0]));
        for (std::size_t r = 1; r <= static_cast<std::size_t>(c); ++r) {
            // Row r stops short of both diagonals, where the neighbours' rows cross it. With c = 2
            // and degree 5, row 1 writes t = 2 and 3, and row 2 writes just its diagonal point;
            // the four strips together still fill the whole 6 by 6 net.
            for (std::size_t t = r + 1; t + r + 1 <= a; ++t)
                set(k, r, t, rows[k][r][t]);
            const QEL_3dPoint& fromK = rows[k][r][r];
            const QEL_3dPoint& fromP = rows[prev][r][ap - r];
            const int dk = sides[k].depth, dp = sides[prev].depth;
            set(k, r, r, dp < dk ? fromK : (dp > dk ? fromP : 0.5 * (fromK + fromP)));
        }
    }

    QEL_NurbsSurface3d_ptr patch;
    patch.Create(new (std::nothrow)
                     QEL_NurbsSurface3d(QEL_KnotVector(p, QEL_Interval::Unit), QEL_KnotVector(q, QEL_Interval::Unit),
                                        rational));
    if (patch.IsNull() || !patch->setControlPoints(net) || (rational && !patch->setControlWeights(W)))
        return false;
    const std::size_t counts[2] = {static_cast<std::size_t>(c) + 1, static_cast<std::size_t>(c) + 1};
    // Nothing is free when both degrees are 2c + 1; the completion then changes nothing.
    QEL_ConstructionUtils::completeSurface(patch, counts, counts, freeDistribution, freeDistribution);
    // Read back because the completion may have moved free points; the finite check has to see the
    // final net.
    if (!patch->getControlPoints(net))
        return false;
    for (std::size_t i = 0; i <= p; ++i)
        for (std::size_t j = 0; j <= q; ++j)
            if (!finite(net(i, j)))
                return false;
    // Assigned at the very end, so a failed call leaves the caller's surface as it was.
    result = QEL_Surface3d_ptr(patch);
    return true;
}

bool QEL_CreationUtils::createRectangleBlend(ListOfQEL_Strip_ptr const& strips, ListOfQEL_Surface3d_ptr& result,
                                             std::size_t degreeU, std::size_t degreeV, bool crossVariation,
                                             bool freeDistribution)
{
    // Cleared first, so the list is empty if the blend itself fails.
    result.RemoveAll(true);
    QEL_Surface3d_ptr patch;
    return createRectangleBlend(strips, patch, degreeU, degreeV, crossVariation, freeDistribution) &&
           createResultList(patch, result);
}
