/*
 * Fills the eye between two strips with two Bezier triangles that share an inner edge from the
 * middle of one strip to the middle of the other. Each triangle first gets D + 1 rows along its
 * two half strips, built from laws that the corner data determine. The shared edge and the rows
 * beside it are then set in both nets together, which needs the strip rows of both triangles in
 * place. Completion fills the rest, and the triangles are handed out only once patchesMeet accepts
 * them.
 */
#include "qel/utils/CreationUtils.h"

#include "qel/foundation/TriangleGridOfDouble.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/CornerPatches.h"
#include "qel/utils/detail/PatchMeeting.h"
#include "qel/utils/detail/EyeLaws.h"

#include <algorithm>
#include <new>

namespace {

using namespace qel_detail;

// The nodes of one triangle: corner (0, 0, n); side i = 0 holds the end half of e from its
// middle, side j = 0 the start half of s from its middle; row r lies at distance r from its side.
struct Net {
    TriangleGridOfQEL_3dPoint G;
    QEL_TriangleGridOfDouble W;
    std::size_t n;
    QEL_3dPoint& endRow(std::size_t r, std::size_t q) { return G(r, n - r - q, q); }
    QEL_3dPoint& startRow(std::size_t r, std::size_t q) { return G(n - r - q, r, q); }
};

} // namespace

// phi and psi are arrays of two laws each, made anew on each call, so one pair can serve several
// pieces in turn. values is read only for D >= 1 and values2 only for D == 2; a caller that stops
// at first order may pass the same array twice.
void QEL_CreationUtils::set_eye_laws(QEL_NurbsCurve1d* const phi, QEL_NurbsCurve1d* const psi, std::size_t const* A,
                                     std::size_t const* B, int D, QEL_2dVector const* values,
                                     QEL_2dVector const* values2)
{
    for (std::size_t l = 0; l < 2; ++l) {
        phi[l] = makeLaw(A[l]);
        psi[l] = makeLaw(B[l]);
    }
    // Laws of degree 0 are never read.
    if (D >= 1)
        set_laws1(phi, asPoint(values[0]), asPoint(values[1]), values[2], values[3], values[4], QEL_2dVector::Zero);
    if (D == 2)
        set_laws1(psi, asPoint(values2[0]), asPoint(values2[1]), values2[2], values2[3], values2[4],
                  QEL_2dVector::Zero);
}

bool QEL_CreationUtils::createEyeBlend(ListOfQEL_Strip_ptr const& strips, QEL_TriangleSurface_ptr* const triangles,
                                       std::size_t degree, bool crossVariation, bool freeDistribution,
                                       int seamContinuity)
{
    // Only 1 and 2 pass: 0 gives -1, which turns into a huge unsigned value, and 3 gives 2, which
    // is above 1.
    if (triangles == nullptr || static_cast<unsigned>(seamContinuity - 1) > 1u)
        return false;
    Chain chain;
    if (!openChain(strips, 2, crossVariation, chain))
        return false;
    Side* const sides = chain.sides.data();
    const int D = chain.c;
    const bool smooth = seamContinuity == 2;
    const std::size_t sc = static_cast<std::size_t>(seamContinuity), c = static_cast<std::size_t>(D) + 1;
    std::size_t A[2], B[2];
    eyeLawDegrees(D, smooth, crossVariation, A, B);
    std::size_t n = degree;
    if (n == 0) {
        n = chain.fitDegree;
        if (D == 1)
            n += std::max(A[0], A[1] - 1) + 1;
        else if (D == 2)
            n += 2 + std::max(std::max(A[0], B[0]), std::max(A[1], B[1]) - 1);
    }
    // The inner edge has n + 1 entries, of which the strips fix c at each end, so at least sc stay
    // free. With D = 2 and a smooth seam n is at least 7: 8 entries, 6 of them fixed. The shorter
    // rows beside the edge still hold their 2c fixed entries. A smaller degree from the caller is
    // raised too.
    n = std::max(n, sc + 2 * c - 1);
    if (n > QEL_KnotVector::MAX_DEGREE)
        return false;

    MatrixOfQEL_Surface3dPoint corners;
    get_surface_points(D, strips, chain.ranges, chain.depths, corners);
    EyeFill fill;
    if (!prepareEyeFill(corners, sides, D, smooth, crossVariation, false, n, fill))
        return false;

    Net nets[2] = {{TriangleGridOfQEL_3dPoint(n + 1), QEL_TriangleGridOfDouble(n + 1, 1.0), n},
                   {TriangleGridOfQEL_3dPoint(n + 1), QEL_TriangleGridOfDouble(n + 1, 1.0), n}};
    for (int t = 0; t < 2; ++t) {
        Net& net = nets[t];
        // Triangle 0 holds corner A, between the end half of strip 1 and the start half of strip 0.
        const int e = t == 0 ? 1 : 0, s = 1 - e;
        Side const &se = sides[e], &ss = sides[s];
        const double midE = se.range.getValueAtBarycentricCoordinate(0.5);
        const double midS = ss.range.getValueAtBarycentricCoordinate(0.5);
        // Both halves run from the middle of their strip to the corner, the start half against the
        // strip's direction, so index q grows towards the corner on either side.
        const QEL_Interval halfE(midE, se.range.getMax()), halfS(midS, ss.range.getMin());
        ListOfQEL_3dPoint exactE, exactS;
        QEL_ListOfDouble wE, wS;
        if (se.exact)
            get_row(fill.exact[e], halfE, n, exactE, fill.rational ? &wE : nullptr);
        if (ss.exact)
            get_row(fill.exact[s], halfS, n, exactS, fill.rational ? &wS : nullptr);
        if ((se.exact && exactE.size() != n + 1) || (ss.exact && exactS.size() != n + 1) ||
            (fill.rational && ((se.exact && wE.size() != n + 1) || (ss.exact && wS.size() != n + 1))))
            return false;
        QEL_ListOfDouble weightRowsE[3], weightRowsS[3];
        if (fill.rational) {
            QEL_TriangleGridOfDouble& W = net.W;
            // The loop stops before n because the corner entry lies on both sides; it gets weight
            // 1 below.
            for (std::size_t r = 0; r < n; ++r) {
                W(0, n - r, r) = se.exact ? wE[r] : 1.0;
                W(n - r, 0, r) = ss.exact ? wS[r] : 1.0;
            }
            W(0, 0, n) = 1.0;
            completeBezierTriangleGrid(W, 1, 1, 0, freeDistribution);
            for (std::size_t q = 0; q < W.size(); ++q)
                if (!usable(W[q]) || W[q] <= 0.0)
                    return false;
            // Row r has n + 1 - r entries. The weights are read after the completion because the
            // rows from 1 on lie inside the net.
            for (std::size_t r = 0; r < c; ++r)
                for (std::size_t q = 0; q + r <= n; ++q) {
                    weightRowsE[r].Append(W(r, n - r - q, q));
                    weightRowsS[r].Append(W(n - r - q, r, q));
                }
        }
        QEL_NurbsCurve1d phi[2], psi[2];
        ListOfQEL_3dPoint E[3], S[3];
        const EyeLaw &le = fill.laws[e], &ls = fill.laws[s];
        const QEL_2dVector endFirst[5] = {le.m, le.Y, le.A1e, le.A2e, le.A3e};
        const QEL_2dVector endSecond[5] = {le.m2, le.Y2, le.B1e, le.B2e, le.B3e};
        set_eye_laws(phi, psi, A, B, D, endFirst, endSecond);
        // The two numbers place the piece on the strip: from 0.5 forward by 0.5 to its end. The
        // start half below goes from 0.5 by -0.5 to 0.
        if (!eyePieceRows(eyePiece(se, halfE, 0.5, 0.5), fill.params, D, n, phi, psi, se.exact ? &exactE : nullptr,
                          fill.rational ? weightRowsE : nullptr, true, E))
            return false;
        const QEL_2dVector startFirst[5] = {ls.m, ls.X, ls.A1s, ls.A2s, ls.A3s};
        const QEL_2dVector startSecond[5] = {ls.m2, ls.X2, ls.B1s, ls.B2s, ls.B3s};
        set_eye_laws(phi, psi, A, B, D, startFirst, startSecond);
        if (!eyePieceRows(eyePiece(ss, halfS, 0.5, -0.5), fill.params, D, n, phi, psi, ss.exact ? &exactS : nullptr,
                          fill.rational ? weightRowsS : nullptr, true, S))
            return false;

        // Rows r = 0 .. D; the entry both rows r claim comes from the deeper strip.
        net.G(0, 0, n) = 0.5 * (E[0][n] + S[0][n]);
        // A row stops before it meets the same row of the other strip, so an entry goes to the
        // strip it lies nearer to. With D = 2, entry (1, 2, n - 3) comes from end row 1, while
        // start row 2 stops at (3, 2, n - 5).
        for (std::size_t r = 0; r < c; ++r) {
            const std::size_t last = n - 2 * r; // the shared entry (r, r, n - 2r) for r >= 1
            for (std::size_t q = 0; q < (r == 0 ? n : last); ++q) {
                net.endRow(r, q) = E[r][q];
                net.startRow(r, q) = S[r][q];
            }
            if (r >= 1)
                net.G(r, r, last) = se.depth < ss.depth   ? S[r][last]
                                    : ss.depth < se.depth ? E[r][last]
                                                          : 0.5 * (E[r][last] + S[r][last]);
        }
    }

    // The inner edge from the middle of strip 1 (entry 0) to that of strip 0, completed between
    // the rows of triangle 0 and written to both triangles.
    TriangleGridOfQEL_3dPoint &G0 = nets[0].G, &G1 = nets[1].G;
    ListOfQEL_3dPoint L;
    L.resize(n + 1, QEL_3dPoint::Origin);
    // Strip 1 fixes the c low entries and strip 0 the c high ones. Triangle 1 sees the edge
    // reversed and has these entries from its own rows, so only the middle ones are written back.
    for (std::size_t r = 0; r < c; ++r) {
        L[r] = G0(r, n - r, 0);
        L[n - r] = G0(n - r, r, 0);
    }
    completeBezierPolygon(L, c, c, freeDistribution);
    // Lowering and raising the degree leaves n + 1 entries that describe an edge of degree n - 1,
    // the form in which Lr is needed below.
    if (freeDistribution && decrementBezierDegree(L, c, c))
        incrementBezierDegree(L);
    for (std::size_t r = c; r + c <= n; ++r)
        G0(r, n - r, 0) = G1(n - r, r, 0) = L[r];
    // The cross vectors between the first rows of both triangles along the edge.
    ListOfQEL_3dVector V;
    V.resize(n, QEL_3dVector::Zero);
    // The two points subtracted belong to row r of the same strip: strip 1 at the low end, strip 0
    // at the high end.
    for (std::size_t r = 0; r < c; ++r) {
        V[r] = G1(n - 1 - r, r, 1) - G0(r, n - 1 - r, 1);
        V[n - 1 - r] = G1(r, n - 1 - r, 1) - G0(n - 1 - r, r, 1);
    }
    completeBezierPolygon(V, c, c, freeDistribution);
    if (freeDistribution && decrementBezierDegree(V, c, c))
        incrementBezierDegree(V);
    ListOfQEL_3dPoint Lr = L;
    if (!decrementBezierDegree(Lr, c, c))
        return false;
    const std::size_t lo = smoothingWeight(n, sides[0].exact) != 0.0 ? 1 : c;
    const std::size_t hi = smoothingWeight(n, sides[1].exact) != 0.0 ? 1 : c;
    const double dn = static_cast<double>(n);
    // The first rows keep the mean of the pair along the edge's derivative and their difference V.
    for (std::size_t r = lo; r + 1 + hi <= n; ++r) {
        // If L is Lr raised by one degree, L[r] is (1 - r/n) Lr[r] + (r/n) Lr[r - 1], so L[r] + Er
        // is Lr[r]. With n = 4 and r = 1, 0.75 Lr[1] + 0.25 Lr[0] plus 0.25 (Lr[1] - Lr[0]) gives
        // Lr[1]. The two points then lie half of V[r] to either side of it.
        const QEL_3dVector Er = (static_cast<double>(r) / dn) * (Lr[r] - Lr[r - 1]);
        G0(r, n - 1 - r, 1) = L[r] + Er - 0.5 * V[r];
        G1(n - 1 - r, r, 1) = L[r] + Er + 0.5 * V[r];
    }
    if (smooth) {
        ListOfQEL_3dVector Wr = V;
        if (!decrementBezierDegree(Wr, c, c))
            return false;
        ListOfQEL_3dPoint P, Q;
        P.resize(n - 1, QEL_3dPoint::Origin);
        Q.resize(n - 1, QEL_3dPoint::Origin);
        for (std::size_t r = 0; r < c; ++r) {
            P[r] = G0(r, n - 2 - r, 2);
            Q[r] = G1(n - 2 - r, r, 2);
            P[n - 2 - r] = G0(n - 2 - r, r, 2);
            Q[n - 2 - r] = G1(r, n - 2 - r, 2);
        }
        completeBezierPolygon(P, c, c, freeDistribution);
        completeBezierPolygon(Q, c, c, freeDistribution);
        for (std::size_t r = lo; r + 2 + hi <= n; ++r) {
            const QEL_3dVector E2 = (2.0 * static_cast<double>(r) / (dn - 1.0)) * (Wr[r] - Wr[r - 1]);
            // By the same raising rule 2 V[r] + E2 is twice Wr[r], and w is what the gap Q - P has
            // beyond that. Each side takes half, so the mean stays: a gap of 5 against 3 gives w =
            // 2, moves both points by 1 and leaves 3.
            const QEL_3dVector w = (Q[r] - P[r]) - 2.0 * V[r] - E2;
            G0(r, n - 2 - r, 2) = P[r] + 0.5 * w;
            G1(n - 2 - r, r, 2) = Q[r] - 0.5 * w;
        }
    }

    QEL_TriangleBezierSurface_ptr patches[2];
    // The rows already set: c along each strip side, and the inner edge with its sc neighbours.
    const std::size_t counts[3] = {c, c, sc + 1};
    for (int t = 0; t < 2; ++t) {
        QEL_TriangleBezierSurface_ptr& patch = patches[t];
        patch.Create(new (std::nothrow) QEL_TriangleBezierSurface(n, fill.rational));
        if (patch.IsNull() || !patch->isValid() || !patch->setControlPoints(nets[t].G) ||
            (fill.rational && !patch->setControlWeights(nets[t].W)))
            return false;
        QEL_ConstructionUtils::completeSurface(patch, counts, freeDistribution);
        TriangleGridOfQEL_3dPoint check(n + 1);
        if (!patch->getControlPoints(check))
            return false;
        for (std::size_t q = 0; q < check.size(); ++q)
            if (!finite(check[q]))
                return false;
    }
    std::vector<StripPiece> pieces;
    for (Side const& side : chain.sides)
        if (side.exact && side.depth >= D) {
            const double m = side.range.getMid();
            pieces.push_back({side.strip, QEL_Interval(m, side.range.getMin())});
            pieces.push_back({side.strip, QEL_Interval(m, side.range.getMax())});
        }
    // The retry passes a degree other than 0, so it does not raise again and the recursion stays
    // one level deep.
    if (!patchesMeet({patchView(*patches[0]), patchView(*patches[1])}, pieces, D, smooth)) {
        // The automatic degree can be too low for the continuity: the lowest higher one that reaches it.
        if (degree == 0)
            for (std::size_t k = 1; k <= kContinuityDegreeRaise && n + k <= QEL_KnotVector::MAX_DEGREE; ++k)
                if (createEyeBlend(strips, triangles, n + k, crossVariation, freeDistribution, seamContinuity))
                    return true;
        return false;
    }
    // The caller's array is written on success alone; a false return leaves it as it was.
    triangles[0] = patches[0];
    triangles[1] = patches[1];
    return true;
}
