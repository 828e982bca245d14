/*
 * Fills the eye between two strips with four four-sided Bezier patches, one at each corner and one
 * at the middle third of each strip, which meet three at a time in two inner centres. The rows
 * along the strips come first, since both centres and the tangents of their edges are estimated
 * from them. The entries around the centres and along the seams are then written to the nets that
 * share them, and the rows beside each seam are balanced. Completion fills the rest, and
 * patchesMeet decides whether the patches reach the result.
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
#include "qel/utils/detail/PatchMeeting.h"
#include "qel/utils/detail/EyeLaws.h"

#include <algorithm>
#include <new>

namespace {

using namespace qel_detail;

// The second derivative at C of the edge of degree D + 2 from C with tangent T to P, which it
// meets with the strip's cross vectors V (first) and W (second).
QEL_3dVector edgeBend(int D, QEL_3dPoint const& C, QEL_3dVector const& T, QEL_3dPoint const& P,
                      QEL_3dVector const& V, QEL_3dVector const& W)
{
    // Each case takes the edge as a Bezier polygon of degree k = D + 2 and returns k(k - 1) times
    // its second difference at C. For D = 0 the polygon is C, C + T/2, P: on a line with C = 0, T
    // = 2 and P = 3 that is 0, 1, 3, and the result is 2 * (2 - 1) = 2. V and W are not used
    // there.
    if (D == 0)
        return 2.0 * ((P - (C + 0.5 * T)) - 0.5 * T);
    if (D == 1)
        return 6.0 * (((P - V / 3.0) - (C + T / 3.0)) - T / 3.0);
    // In the quartic the neighbour of P is P - V/4, and the second derivative W at P then puts the
    // next point at P - V/2 + W/12.
    return 12.0 * (((P - 0.5 * V + W / 12.0) - (C + 0.25 * T)) - 0.25 * T);
}

// The cubic Bezier through four points at 0, 1/3, 2/3, 1: its point and derivative at s.
void cubicAt(ListOfQEL_3dPoint const& b, double s, QEL_3dPoint& P, QEL_3dVector& d)
{
    const double r = 1.0 - s;
    const QEL_3dPoint b01 = QEL_3dPoint::Origin + (r * (b[0] - QEL_3dPoint::Origin) + s * (b[1] - QEL_3dPoint::Origin));
    const QEL_3dPoint b12 = QEL_3dPoint::Origin + (r * (b[1] - QEL_3dPoint::Origin) + s * (b[2] - QEL_3dPoint::Origin));
    const QEL_3dPoint b23 = QEL_3dPoint::Origin + (r * (b[2] - QEL_3dPoint::Origin) + s * (b[3] - QEL_3dPoint::Origin));
    const QEL_3dVector l = r * (b01 - QEL_3dPoint::Origin) + s * (b12 - QEL_3dPoint::Origin);
    const QEL_3dVector h = r * (b12 - QEL_3dPoint::Origin) + s * (b23 - QEL_3dPoint::Origin);
    P = QEL_3dPoint::Origin + (r * l + s * h);
    d = 3.0 * (h - l);
}

// Rows Lb and Lc beside the edge L keep their mean offset from it, less the part the edge's
// own legs explain (before and after entry i, weighted by the position along it).
void shareSeam(ListOfQEL_3dPoint const& L, ListOfQEL_3dPoint const& Lb, ListOfQEL_3dPoint const& Lc, std::size_t i,
               bool both, QEL_3dPoint& b, QEL_3dPoint& c)
{
    // Half of m comes off both offsets, so their difference stays and their sum cancels the
    // weighted legs. With a = 2, e = 1, a leg of 2 ahead, i halfway and both false, m = 2 + 1 +
    // 0.5 * 2 = 4 and the offsets become 0 and -1. L[i + 1] is read, so i must be below n, and
    // with both set also at least 1.
    const double n = static_cast<double>(L.size() - 1), x = static_cast<double>(i);
    const QEL_3dVector a = Lb[i] - L[i], e = Lc[i] - L[i];
    QEL_3dVector m = a + e + ((n - x) / n) * (L[i + 1] - L[i]);
    if (both)
        m = m - (x / n) * (L[i] - L[i - 1]);
    b = L[i] + a - 0.5 * m;
    c = L[i] + e - 0.5 * m;
}

} // namespace

bool QEL_CreationUtils::createEyeBlend(ListOfQEL_Strip_ptr const& strips, QEL_3dPoint const* const centres,
                                       QEL_3dVector const* const normals, ListOfQEL_Geometry3d_ptr const& base,
                                       ListOfQEL_Surface3d_ptr& result, std::size_t degree, bool crossVariation,
                                       bool freeDistribution, double shapeFactor)
{
    // The list is emptied before the checks and filled only at the very end, so a failed call
    // hands out no patches.
    result.RemoveAll(true);
    Chain chain;
    if (!openChain(strips, 2, crossVariation, chain) || !usable(shapeFactor))
        return false;
    Side* const sides = chain.sides.data();
    const int D = chain.c;
    const std::size_t c = static_cast<std::size_t>(D) + 1;
    std::size_t A[2], B[2];
    eyeLawDegrees(D, false, crossVariation, A, B);
    std::size_t n = degree;
    if (n == 0) {
        n = chain.fitDegree;
        if (D == 1)
            n += std::max(A[0], A[1] - 1);
        else if (D == 2)
            n += std::max(std::max(A[0], B[0]), std::max(A[1], B[1]) - 1);
    }
    // An edge from a centre to a strip needs two entries at the centre and c at the strip, hence n
    // + 1 >= c + 2; the edge between the centres needs two at each end, hence degree 3. That makes
    // 3 for D = 0 and D = 1, and 4 for D = 2.
    n = std::max(n, std::max(c + 1, static_cast<std::size_t>(3)));
    if (n > QEL_KnotVector::MAX_DEGREE)
        return false;

    MatrixOfQEL_Surface3dPoint corners;
    get_surface_points(D, strips, chain.ranges, chain.depths, corners);
    EyeFill fill;
    if (!prepareEyeFill(corners, sides, D, false, crossVariation, true, n, fill))
        return false;

    // The thirds of each strip, each from its inner point, and their exact rows.
    QEL_Interval thirds[2][3];
    ListOfQEL_3dPoint exactRows[2][3];
    QEL_ListOfDouble exactWeights[2][3];
    for (int i = 0; i < 2; ++i) {
        QEL_Interval const& I = sides[i].range;
        const double p1 = I.getValueAtBarycentricCoordinate(1.0 / 3.0), p2 = I.getValueAtBarycentricCoordinate(2.0 / 3.0);
        // For a range from 0 to 3 the pieces are 1 to 0, 1 to 2 and 2 to 3: the outer ones run
        // towards the corners, so their entry 0 lies on a seam between two patches.
        thirds[i][0] = QEL_Interval(p1, I.getMin());
        thirds[i][1] = QEL_Interval(p1, p2);
        thirds[i][2] = QEL_Interval(p2, I.getMax());
        for (int p = 0; sides[i].exact && p < 3; ++p) {
            get_row(fill.exact[i], thirds[i][p], n, exactRows[i][p], fill.rational ? &exactWeights[i][p] : nullptr);
            if (exactRows[i][p].size() != n + 1 || (fill.rational && exactWeights[i][p].size() != n + 1))
                return false;
        }
    }
    auto weightOf = [&](int i, int p, std::size_t j) { return sides[i].exact ? exactWeights[i][p][j] : 1.0; };

    // Q[e] is the corner patch of the corner where strip e ends, Q[3 - i] the middle patch of strip i.
    MatrixOfQEL_3dPoint Q[4];
    QEL_MatrixOfDouble W[4];
    for (int q = 0; q < 4; ++q) {
        Q[q] = MatrixOfQEL_3dPoint(n + 1, n + 1);
        W[q] = QEL_MatrixOfDouble(n + 1, n + 1, 1.0);
    }
    if (fill.rational) {
        for (int e = 0; e < 2; ++e) {
            const int s = 1 - e;
            QEL_MatrixOfDouble &Wm = W[3 - e], &Wc = W[e];
            for (std::size_t j = 0; j <= n; ++j)
                Wm(n, j) = weightOf(e, 1, j);
            completeBezierNet(Wm, 1, 1, 0, 0, freeDistribution, freeDistribution);
            // In a corner net strip e lies on row n and strip s on column n. Their common entry
            // (n, n) is skipped and stays at 1.
            for (std::size_t j = 0; j < n; ++j) {
                Wc(n, j) = weightOf(e, 2, j);
                Wc(j, n) = weightOf(s, 0, j);
            }
            completeBezierNet(Wc, 0, 1, 0, 1, freeDistribution, freeDistribution);
        }
        for (int q = 0; q < 4; ++q)
            for (std::size_t i = 0; i <= n; ++i)
                for (std::size_t j = 0; j <= n; ++j)
                    if (!usable(W[q](i, j)) || W[q](i, j) <= 0.0)
                        return false;
    }

    // Rows of one third of strip i (p: 0 start, 1 middle, 2 end); row r goes to row(r, j).
    auto thirdRows = [&](int i, int p, QEL_MatrixOfDouble const& w, bool transposed,
                         ListOfQEL_3dPoint* rows) {
        EyeLaw const& l = fill.laws[i];
        QEL_NurbsCurve1d phi[2], psi[2];
        const std::size_t linear[2] = {1, 1};
        // The middle third takes linear laws with zero vectors, whatever A and B hold; the outer
        // thirds use those degrees and the data of their own end of the strip.
        if (p == 1) {
            const QEL_2dVector z = QEL_2dVector::Zero;
            const QEL_2dVector first[5] = {l.ms, l.me, z, z, z}, second[5] = {l.m2s, l.m2e, z, z, z};
            set_eye_laws(phi, psi, linear, linear, D, first, second);
        } else if (p == 2) {
            const QEL_2dVector first[5] = {l.me, l.Y, l.A1e, l.A2e, QEL_2dVector::Zero};
            const QEL_2dVector second[5] = {l.m2e, l.Y2, l.B1e, l.B2e, QEL_2dVector::Zero};
            set_eye_laws(phi, psi, A, B, D, first, second);
        } else {
            const QEL_2dVector first[5] = {l.ms, l.X, l.A1s, l.A2s, QEL_2dVector::Zero};
            const QEL_2dVector second[5] = {l.m2s, l.X2, l.B1s, l.B2s, QEL_2dVector::Zero};
            set_eye_laws(phi, psi, A, B, D, first, second);
        }
        QEL_ListOfDouble weightRows[3];
        for (std::size_t r = 0; fill.rational && r < c; ++r)
            for (std::size_t j = 0; j <= n; ++j)
                weightRows[r].Append(transposed ? w(j, n - r) : w(n - r, j));
        // Start and signed length of each piece as fractions of the strip, in the directions of
        // thirds: the start piece goes from 1/3 by -1/3 to 0.
        const double from[3] = {1.0 / 3.0, 1.0 / 3.0, 2.0 / 3.0}, span[3] = {-1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
        return eyePieceRows(eyePiece(sides[i], thirds[i][p], from[p], span[p]), fill.params, D, n, phi, psi,
                            sides[i].exact ? &exactRows[i][p] : nullptr, fill.rational ? weightRows : nullptr, false,
                            rows);
    };

    QEL_3dPoint middles[2];
    for (int i : {1, 0}) {
        const int s = 1 - i;
        ListOfQEL_3dPoint M[3], E[3], S[3];
        if (!thirdRows(i, 1, W[3 - i], false, M))
            return false;
        for (std::size_t r = 0; r < c; ++r)
            for (std::size_t j = 0; j <= n; ++j)
                Q[3 - i](n - r, j) = M[r][j];
        // The strip's middle moved inside along its first cross derivative.
        {
            EyeLaw const& l = fill.laws[i];
            QEL_NurbsCurve1d phi[2], psi[2];
            const std::size_t linear[2] = {1, 1};
            const QEL_2dVector z = QEL_2dVector::Zero;
            const QEL_2dVector first[5] = {l.ms, l.me, z, z, z};
            set_eye_laws(phi, psi, linear, linear, 1, first, first);
            QEL_ListOfDouble half;
            half.Append(0.5);
            ListOfQEL_3dPoint samples[3];
            if (!sampleRows(eyePiece(sides[i], thirds[i][1], 1.0 / 3.0, 1.0 / 3.0), half, D >= 1 ? 1 : 0, 1, phi,
                            psi, samples))
                return false;
            // With shapeFactor 1 the point moves by two thirds of the step from the boundary row
            // to the next row. For D = 0 there is no such row, middles is not read later, and
            // shapeFactor has no effect on the patches.
            middles[i] = D >= 1 ? samples[0][0] + (2.0 / 3.0) * shapeFactor * (samples[1][0] - samples[0][0])
                                : samples[0][0];
        }
        if (!thirdRows(i, 2, W[i], false, E) || !thirdRows(s, 0, W[i], true, S))
            return false;
        MatrixOfQEL_3dPoint& K = Q[i];
        // Rows stop before the diagonal, so an entry comes from the strip it lies nearer to: with
        // n = 5, K(5, 4) from strip i and K(4, 5) from strip s. On the diagonal the deeper strip
        // decides, and equal depths give the mean.
        for (std::size_t r = 0; r < c; ++r)
            for (std::size_t j = 0; j + r < n; ++j) {
                K(n - r, j) = E[r][j];
                K(j, n - r) = S[r][j];
            }
        K(n, n) = 0.5 * (E[0][n] + S[0][n]);
        for (std::size_t r = 1; r < c; ++r)
            K(n - r, n - r) = sides[i].depth < sides[s].depth   ? S[r][n - r]
                              : sides[s].depth < sides[i].depth ? E[r][n - r]
                                                                : 0.5 * (E[r][n - r] + S[r][n - r]);
    }

    // Estimated centres with the tangents of their three edges: to p_e(2/3), to p_s(1/3) and
    // towards the other centre.
    const double dn = static_cast<double>(n);
    QEL_3dPoint C[2];
    QEL_3dVector T[2][3], V[2][2], Wv[2][2];
    for (int q = 0; q < 2; ++q) {
        MatrixOfQEL_3dPoint const& K = Q[q];
        // End differences times n are the first derivatives across the strips, pointing out of the
        // eye. For D = 0 the strips have not filled row n - 1, so V has a meaning only from D = 1
        // on and is used only then.
        V[q][0] = dn * (K(n, 0) - K(n - 1, 0));
        V[q][1] = dn * (K(0, n) - K(0, n - 1));
        Wv[q][0] = Wv[q][1] = QEL_3dVector::Zero;
        if (D == 2) {
            Wv[q][0] = dn * (dn - 1.0) * ((K(n, 0) - K(n - 1, 0)) - (K(n - 1, 0) - K(n - 2, 0)));
            Wv[q][1] = dn * (dn - 1.0) * ((K(0, n) - K(0, n - 1)) - (K(0, n - 1) - K(0, n - 2)));
        }
    }
    if (D >= 1) {
        for (int q = 0; q < 2; ++q) {
            MatrixOfQEL_3dPoint const& K = Q[q];
            const QEL_3dPoint a1 = K(n, 0) - 0.5 * V[q][0], a2 = K(0, n) - 0.5 * V[q][1];
            const QEL_3dPoint a3 = middles[0] + 0.5 * (middles[1] - middles[0]);
            C[q] = a1 + ((a2 - a1) + (a3 - a1)) / 3.0;
            T[q][0] = 2.0 * (a1 - C[q]);
            T[q][1] = 2.0 * (a2 - C[q]);
            T[q][2] = 2.0 * (a3 - C[q]);
        }
    } else {
        // Without cross derivatives the centres lie on a cubic through both corners and, between
        // them, the midpoints of the chords that join the third points of the two strips.
        ListOfQEL_3dPoint through, cubic;
        through.Append(Q[0](n, n));
        through.Append(Q[0](n, 0) + 0.5 * (Q[0](0, n) - Q[0](n, 0)));
        through.Append(Q[1](n, 0) + 0.5 * (Q[1](0, n) - Q[1](n, 0)));
        through.Append(Q[1](n, n));
        if (!QEL_ApproxUtils::evalBezierPolygon(through, cubic) || cubic.size() != 4)
            return false;
        QEL_3dVector d;
        cubicAt(cubic, 0.4, C[0], d);
        // The edge between the centres covers the cubic from 0.4 to 0.6, a length of 0.2, which
        // scales its derivative; from the second centre the tangent points back.
        T[0][2] = 0.2 * d;
        cubicAt(cubic, 0.6, C[1], d);
        T[1][2] = -0.2 * d;
        for (int q = 0; q < 2; ++q) {
            const QEL_3dVector t1 = Q[q](n, 0) - C[q], t2 = Q[q](0, n) - C[q];
            // Taking half of the sum off two tangents makes the three sum to zero without touching
            // the one between the centres. For 4, 1 and -1 the mean is 2, and they become 2, -1
            // and -1.
            const QEL_3dVector mean = 0.5 * (t1 + t2 + T[q][2]);
            T[q][0] = t1 - mean;
            T[q][1] = t2 - mean;
        }
    }
    // Null arrays are allowed, and Unset is handed on in their place. Both centres must be placed
    // before the next loop, because each one there reads the position and tangent of the other.
    for (int q = 0; q < 2; ++q)
        place_star_point(centres ? centres[q] : QEL_3dPoint::Unset, normals ? normals[q] : QEL_3dVector::Unset, base,
                         C[q], T[q]);

    // The neighbourhoods of both centres: edge points, twists and second points.
    const double n2 = dn * (dn - 1.0);
    for (int q = 0; q < 2; ++q) {
        MatrixOfQEL_3dPoint &K = Q[q], &Ms = Q[q + 2], &Me = Q[3 - q];
        const int o = 1 - q;
        const QEL_3dPoint& P = C[q];
        const QEL_3dVector S1 = edgeBend(D, P, T[q][0], K(n, 0), V[q][0], Wv[q][0]);
        const QEL_3dVector S2 = edgeBend(D, P, T[q][1], K(0, n), V[q][1], Wv[q][1]);
        const QEL_3dVector S3 = 6.0 * (((C[o] + T[o][2] / 3.0) - (P + T[q][2] / 3.0)) - T[q][2] / 3.0);
        // The twists of the two nets beside an edge must add up to its U: W1 + W3 = U1, W1 + W2 =
        // U2, W2 + W3 = U3. For U = 4, 6, 2 this gives W = 4, 2, 0. The 2 in U3 goes with
        // shareSeam's both flag, where the weight of the legs falls from 1 to -1 along the edge
        // and not just to 0.
        const QEL_3dVector U1 = T[q][0] - S1, U2 = T[q][1] - S2, U3 = 2.0 * T[q][2] - S3;
        const QEL_3dVector W1 = 0.5 * (U1 + U2 - U3), W2 = U2 - W1, W3 = U3 - W2;
        // The centre and its edge points go to each net that shares them. Me reaches this centre
        // at the high end of its second index, so its entries count down from n.
        K(0, 0) = Ms(0, 0) = Me(0, n) = P;
        K(1, 0) = Me(1, n) = P + T[q][0] / dn;
        Ms(1, 0) = K(0, 1) = P + T[q][1] / dn;
        Ms(0, 1) = Me(0, n - 1) = P + T[q][2] / dn;
        K(1, 1) = K(1, 0) + (K(0, 1) - P) + W1 / (dn * dn);
        Ms(1, 1) = Ms(1, 0) + (Ms(0, 1) - P) + W2 / (dn * dn);
        Me(1, n - 1) = Me(1, n) + (Me(0, n - 1) - P) + W3 / (dn * dn);
        // The strip rows reach down to index n - c + 1 and must not be overwritten: with D = 2 and
        // n = 4, K(2, 0) already belongs to strip row 2.
        if (n > c + 1) {
            K(2, 0) = Me(2, n) = K(1, 0) + (K(1, 0) - P) + S1 / n2;
            Ms(2, 0) = K(0, 2) = Ms(1, 0) + (Ms(1, 0) - P) + S2 / n2;
            // At n = 3 this entry is the other centre's first edge point. At n = 4 both centres
            // write the middle entry, and the values agree because they describe the same cubic.
            if (n > 3)
                Ms(0, 2) = Me(0, n - 2) = Ms(0, 1) + (Ms(0, 1) - P) + S3 / n2;
        }
    }

    // The edges from the centres to the third points, completed and shared with their seams.
    for (int q = 0; q < 2; ++q) {
        const int e = q, s = 1 - q;
        MatrixOfQEL_3dPoint &K = Q[q], &Ms = Q[q + 2], &Me = Q[3 - q];
        // To p_e(2/3): K(i, 0) = Me(i, n); beside it Me(i, n - 1) and K(i, 1).
        {
            ListOfQEL_3dPoint L, Lb, Lc;
            for (std::size_t i = 0; i <= n; ++i) {
                L.Append(K(i, 0));
                Lb.Append(Me(i, n - 1));
                Lc.Append(K(i, 1));
            }
            completeBezierPolygon(L, 3, c, false);
            for (std::size_t i = 3; i + c <= n; ++i)
                K(i, 0) = Me(i, n) = L[i];
            completeBezierPolygon(Lb, 2, c, freeDistribution);
            completeBezierPolygon(Lc, 2, c, freeDistribution);
            // The first two entries are settled by the centre, so balancing starts at 2. A nonzero
            // smoothing weight lets it go on through the strip's inner rows up to entry n - 1;
            // otherwise the c strip entries stay as they are.
            const std::size_t lim = smoothingWeight(n, sides[e].exact) != 0.0 ? 1 : c;
            for (std::size_t i = 2; i + lim <= n; ++i)
                shareSeam(L, Lb, Lc, i, false, Me(i, n - 1), K(i, 1));
        }
        // To p_s(1/3): K(0, j) = Ms(j, 0); beside it K(1, j) and Ms(j, 1).
        {
            ListOfQEL_3dPoint L, Lb, Lc;
            for (std::size_t i = 0; i <= n; ++i) {
                L.Append(K(0, i));
                Lb.Append(K(1, i));
                Lc.Append(Ms(i, 1));
            }
            completeBezierPolygon(L, 3, c, false);
            for (std::size_t i = 3; i + c <= n; ++i)
                K(0, i) = Ms(i, 0) = L[i];
            completeBezierPolygon(Lb, 2, c, freeDistribution);
            completeBezierPolygon(Lc, 2, c, freeDistribution);
            // This seam ends on strip s, so that strip sets the limit here.
            const std::size_t lim = smoothingWeight(n, sides[s].exact) != 0.0 ? 1 : c;
            for (std::size_t i = 2; i + lim <= n; ++i)
                shareSeam(L, Lb, Lc, i, false, K(1, i), Ms(i, 1));
        }
    }
    // The edge between the centres: Q2(0, j) = Q3(0, n - j); beside it Q2(1, j) and Q3(1, n - j).
    {
        ListOfQEL_3dPoint L, Lb, Lc;
        for (std::size_t j = 0; j <= n; ++j) {
            L.Append(Q[2](0, j));
            Lb.Append(Q[2](1, j));
            Lc.Append(Q[3](1, n - j));
        }
        // Three entries are fixed at each centre, so for n below 6 nothing is left to write back.
        completeBezierPolygon(L, 3, 3, false);
        for (std::size_t j = 3; j + 3 <= n; ++j)
            Q[2](0, j) = Q[3](0, n - j) = L[j];
        completeBezierPolygon(Lb, 2, 2, freeDistribution);
        completeBezierPolygon(Lc, 2, 2, freeDistribution);
        for (std::size_t i = 2; i + 2 <= n; ++i)
            shareSeam(L, Lb, Lc, i, true, Q[2](1, i), Q[3](1, n - i));
    }

    const QEL_KnotVector K(n, QEL_Interval::Unit);
    QEL_Surface3d_ptr patches[4];
    std::vector<PatchView> views;
    for (std::size_t q = 0; q < 4; ++q) {
        QEL_NurbsSurface3d_ptr surface;
        surface.Create(new (std::nothrow) QEL_NurbsSurface3d(K, K, fill.rational));
        if (surface.IsNull() || !surface->setControlPoints(Q[q]) ||
            (fill.rational && !surface->setControlWeights(W[q])))
            return false;
        // Corner patches have a strip on the last row and on the last column, middle patches only
        // on the last row. The other sides count two rows, the seam and its neighbour.
        const std::size_t uCounts[2] = {2, c}, vCounts[2] = {2, q < 2 ? c : 2};
        QEL_ConstructionUtils::completeSurface(surface, uCounts, vCounts, freeDistribution, freeDistribution);
        if (!finiteNet(*surface, n))
            return false;
        patches[q] = QEL_Surface3d_ptr(surface);
        views.push_back(patchView(*surface));
    }
    std::vector<StripPiece> pieces;
    for (Side const& side : chain.sides)
        if (side.exact && side.depth >= D)
            for (int p = 0; p < 3; ++p)
                pieces.push_back({side.strip, QEL_Interval(side.range.getValueAtBarycentricCoordinate(p / 3.0),
                                                           side.range.getValueAtBarycentricCoordinate((p + 1) / 3.0))});
    if (!patchesMeet(views, pieces, D, false)) {
        // The automatic degree can be too low for the continuity: the lowest higher one that reaches it.
        if (degree == 0)
            for (std::size_t k = 1; k <= kContinuityDegreeRaise && n + k <= QEL_KnotVector::MAX_DEGREE; ++k)
                if (createEyeBlend(strips, centres, normals, base, result, n + k, crossVariation, freeDistribution,
                                   shapeFactor))
                    return true;
        return false;
    }
    // The order is the corner where strip 0 ends, the corner where strip 1 ends, the middle of
    // strip 1, then the middle of strip 0.
    for (auto const& patch : patches)
        result.Append(patch);
    return true;
}
