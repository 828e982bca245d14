/*
 * Fills the opening inside a strip with five Bezier patches of one degree n: four outer ones, each
 * along a quarter of the strip's domain, around an inner one. The rows at the strip come first,
 * then the star points where two outer patches and the inner one meet, then edges, twists and
 * neighbouring rows, each step reading points the earlier ones wrote. In net[k], row n lies on the
 * strip and row 0 on the inner patch, while columns run from quarter point k to the next. The
 * patches are handed out only once patchesMeet accepts them.
 */
#include "qel/utils/CreationUtils.h"

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/CornerPatches.h"
#include "qel/utils/detail/PatchMeeting.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

using namespace qel_detail;

constexpr std::size_t kQuarterOrder[4] = {3, 0, 1, 2};

// For a quarter net, entry 0 is the end at the star point and entry n the end on the strip. Being
// a copy, it keeps the old points while the net is rewritten.
ListOfQEL_3dPoint column(MatrixOfQEL_3dPoint const& net, std::size_t j, std::size_t n)
{
    ListOfQEL_3dPoint c;
    for (std::size_t i = 0; i <= n; ++i)
        c.Append(net(i, j));
    return c;
}

ListOfQEL_3dPoint row(MatrixOfQEL_3dPoint const& net, std::size_t i, std::size_t n)
{
    ListOfQEL_3dPoint r;
    for (std::size_t j = 0; j <= n; ++j)
        r.Append(net(i, j));
    return r;
}

// A polygon of n + 1 points with the given ones set and the rest completed from 2 at the start
// and e at the end.
void completeFrom(ListOfQEL_3dPoint& polygon, std::size_t e, bool mode)
{
    QEL_CreationUtils::completeBezierPolygon(polygon, 2, e, mode);
}

// The point of the inner patch next to entry j of the inner side of quarter k.
QEL_3dPoint& innerNeighbour(MatrixOfQEL_3dPoint& net4, std::size_t k, std::size_t j, std::size_t n)
{
    // The sides run once round the inner net, from (0, 0) to (n, 0), (n, n), (0, n) and back;
    // these are the rows one step inward. With n = 5, entry 2 of side 2 is net4(3, 4).
    switch (k) {
    case 0:
        return net4(j, 1);
    case 1:
        return net4(n - 1, j);
    case 2:
        return net4(n - j, n - 1);
    default:
        return net4(1, n - j);
    }
}

// The inner net's entry that coincides with net[k](0, j). Entry n of side k is entry 0 of the next
// side, so a walk over the four sides can start at j = 1 and still reach each corner.
QEL_3dPoint& innerSide(MatrixOfQEL_3dPoint& net4, std::size_t k, std::size_t j, std::size_t n)
{
    switch (k) {
    case 0:
        return net4(j, 0);
    case 1:
        return net4(n, j);
    case 2:
        return net4(n - j, n);
    default:
        return net4(0, n - j);
    }
}

QEL_3dPoint average(QEL_3dPoint const& a, QEL_3dPoint const& b) { return a + 0.5 * (b - a); }

// The diameter blend between the cross curves at two opposite quarter points; both end records
// come back oriented away from the other end.
bool diameter(QEL_Curve3dPoint& from, QEL_Curve3dPoint& to, bool turn, int d, QEL_Curve3d_ptr& curve)
{
    if (turn) {
        from.revert();
        to.revert();
    }
    QEL_ListOfDouble m;
    for (int i = 0; i < d; ++i)
        m.Append(1.0);
    if (!QEL_CreationUtils::createBlendCurve(from, to, m, m, curve, false, QEL_3dVector::Unset) || curve.IsNull())
        return false;
    // The two records are input up to here and output from here on: the blend's own derivatives at
    // its ends replace the cross curves it was built from.
    const QEL_Interval domain = curve->getDomain();
    if (!curve->evalCurvePointAt(domain.getMin(), from, static_cast<std::size_t>(d), QEL_LIMIT_FROM_BELOW) ||
        !curve->evalCurvePointAt(domain.getMax(), to, static_cast<std::size_t>(d), QEL_LIMIT_FROM_BELOW))
        return false;
    // Derivatives at the start run towards the other end, those at the far end already run away
    // from it, so only one record is turned.
    from.revert();
    return true;
}

} // namespace

// result is emptied before the first check and filled at the very end, so a false return leaves it
// empty. centres and normals may be null; otherwise an entry is read for each quarter point.
// Degree 0 asks for an automatic degree and lets higher ones be tried, whereas a given degree is
// raised only to the minimum below and tried once.
bool QEL_CreationUtils::createCircleBlend(QEL_Strip_ptr const& strip, QEL_3dPoint const* const centres,
                                          QEL_3dVector const* const normals, ListOfQEL_Geometry3d_ptr const& base,
                                          ListOfQEL_Surface3d_ptr& result, std::size_t degree, bool freeDistribution,
                                          double shapeFactor, bool invert)
{
    result.RemoveAll(true);
    if (strip.IsNull() || !strip->isValid() || !std::isfinite(shapeFactor))
        return false;
    const int c = std::min(strip->getCrossDerivativeDepth(), 2);
    if (c < 0)
        return false;
    const QEL_KnotVector K = strip->getFitKnotVector();
    std::size_t n = degree;
    if (n == 0)
        n = K.getDegree() + (c >= 1 ? 2 : 0);
    // A radial edge has n + 1 points, two fixed at the star point and c + 1 at the strip, so n
    // must be at least c + 2. Inner sides fix two at each end, hence 3. With c = 2 and a knot
    // degree of 1, the automatic 3 becomes 4.
    n = std::max({n, static_cast<std::size_t>(c + 2), static_cast<std::size_t>(3)});
    if (n > QEL_KnotVector::MAX_DEGREE)
        return false;
    const QEL_Interval I = strip->getDomain();
    const double length = I.getLength();
    if (!I.isValid() || !std::isfinite(length) || length <= 0.0 || I.isDecreasing())
        return false;
    const double L4 = 0.25 * length;
    double q[5];
    for (int k = 0; k < 4; ++k)
        q[k] = I.getValueAtBarycentricCoordinate(0.25 * k);
    // Set directly, so that the last quarter ends exactly at the end of the domain.
    q[4] = I.getMax();
    const double dn = static_cast<double>(n);
    const std::size_t d = static_cast<std::size_t>(c);
    StripRows single;
    if (!openStripRows(strip.DataPtr(), I, c, n, single))
        return false;
    QEL_ListOfDouble const& params = single.params;

    // Cross curves at the quarter points, carried along the two diameters.
    QEL_Curve3dPoint cross[4];
    for (int k = 0; k < 4; ++k)
        if (!strip->evalCrossCurvePointAt(q[k], cross[k], d, QEL_LIMIT_FROM_BELOW))
            return false;
    QEL_2dVector v[4], w[4];
    for (int k = 0; k < 4; ++k) {
        v[k] = QEL_2dVector(1.0, 0.0);
        w[k] = QEL_2dVector(0.0, 0.0);
    }
    if (c >= 1) {
        const QEL_3dVector A = cross[2].Position() - cross[0].Position();
        const QEL_3dVector B = cross[3].Position() - cross[1].Position();
        // Counts the cross curves that leave their quarter point away from the opposite one. Three
        // or four votes turn them all, a tie does not, and invert reverses either outcome.
        const int votes = (A * cross[0].Derivative(1) < 0.0) + (A * cross[2].Derivative(1) > 0.0) +
                          (B * cross[1].Derivative(1) < 0.0) + (B * cross[3].Derivative(1) > 0.0);
        const bool turn = invert != (votes >= 3);
        QEL_Curve3d_ptr B0, B1;
        if (!diameter(cross[0], cross[2], turn, c, B0) || !diameter(cross[1], cross[3], turn, c, B1))
            return false;
        double t0 = QEL_UNSET, t1 = QEL_UNSET;
        // t0 and t1 are the parameters where the two diameters come closest. The ends of a
        // diameter take complementary shares: t0 = 0.25 gives cross[0] a factor of about 0.146 and
        // cross[2] about 0.439.
        QEL_DistUtils::evalMinDist(B0, B1, nullptr, nullptr, &t0, &t1);
        if (!usable(t0) || !usable(t1))
            return false;
        const double f = 0.585786437626905;
        cross[0].applyTrafo(t0 * f);
        cross[2].applyTrafo((1.0 - t0) * f);
        cross[1].applyTrafo(t1 * f);
        cross[3].applyTrafo((1.0 - t1) * f);
        for (int k = 0; k < 4; ++k) {
            QEL_Surface3dPoint S;
            if (!strip->evalStripSurfacePointAt(q[k], S, d, QEL_LIMIT_FROM_BELOW) || !finiteGerm(S))
                return false;
            // Expresses the cross curve in the strip surface's own parameters; v and w become the
            // end values of the laws phi and psi.
            const QEL_Curve2dPoint g = S.getImage(cross[k]);
            v[k] = g.Derivative(1);
            if (c == 2)
                w[k] = g.Derivative(2);
        }
        // Balanced so that opposite corners' images sum alike.
        const QEL_2dVector e = 0.25 * (v[0] - v[1] + v[2] - v[3]);
        const QEL_2dVector e2 = 0.25 * (w[0] - w[1] + w[2] - w[3]);
        for (int k = 0; k < 4; ++k) {
            // A component with the values 1, 2, 3, 6 has e = -1 and becomes 2, 1, 4, 5, where 2 +
            // 4 = 1 + 5. The middle values of the laws below rely on this.
            v[k] = k % 2 ? v[k] + e : v[k] - e;
            if (c == 2)
                w[k] = k % 2 ? w[k] + e2 : w[k] - e2;
        }
        for (int k = 0; k < 4; ++k)
            if (!finite(v[k]) || !finite(w[k]))
                return false;
    }

    // A reference, so that the range set for each quarter reaches sampleRows.
    Side& side = single.side;
    const QEL_NurbsCurve3d_ptr exact = single.exact;
    const bool rational = single.rational;
    const double smoothing = single.smoothing;

    MatrixOfQEL_3dPoint net[5];
    QEL_MatrixOfDouble W[4];
    for (auto& m : net) {
        m.resize(n + 1, n + 1);
        for (std::size_t i = 0; i <= n; ++i)
            for (std::size_t j = 0; j <= n; ++j)
                m(i, j) = QEL_3dPoint::Origin;
    }
    QEL_3dPoint inner[4];
    for (std::size_t k : kQuarterOrder) {
        const std::size_t prev = (k + 3) % 4, next = (k + 1) % 4;
        side.range = QEL_Interval(q[k], q[k + 1]);
        ListOfQEL_3dPoint rows[3];
        QEL_ListOfDouble boundaryWeights;
        // An exact row comes straight from the strip's curve, and the fitting loop then skips r =
        // 0.
        if (exact.IsValid()) {
            get_row(exact, side.range, n, rows[0], rational ? &boundaryWeights : nullptr);
            if (rows[0].size() != n + 1 || (rational && boundaryWeights.size() != n + 1))
                return false;
        }
        if (rational) {
            W[k] = QEL_MatrixOfDouble(n + 1, n + 1, 1.0);
            for (std::size_t j = 0; j <= n; ++j)
                W[k](n, j) = boundaryWeights[j];
            // The weights spread inward from the strip's row before any fitting, because each
            // fitted row needs those of its own net row. Weights of zero or below are refused, as
            // they could make the surface's denominator vanish.
            completeBezierNet(W[k], 1, 1, 0, 0, freeDistribution, freeDistribution);
            for (std::size_t i = 0; i <= n; ++i)
                for (std::size_t j = 0; j <= n; ++j)
                    if (!usable(W[k](i, j)) || W[k](i, j) <= 0.0)
                        return false;
        }
        // Quadratic laws between this quarter point's corner image and the next one's.
        QEL_NurbsCurve1d phi[2] = {makeLaw(2), makeLaw(2)}, psi[2] = {makeLaw(2), makeLaw(2)};
        for (std::size_t l = 0; l < 2; ++l) {
            phi[l].setControlPoint(0, v[k].at(l));
            // With balanced values 2, 1, 4, 5 and k = 0 the bracket is 4 - 5 + 1 = 0; seen from
            // the next corner it is 2 - 4 + 2 = 0 as well, so the law does not depend on the
            // direction of travel.
            phi[l].setControlPoint(1, 0.625 * (2.0 * v[k].at(l) - v[prev].at(l) + v[next].at(l)));
            phi[l].setControlPoint(2, v[next].at(l));
            psi[l].setControlPoint(0, w[k].at(l));
            psi[l].setControlPoint(1, 0.75 * (2.0 * w[k].at(l) - w[prev].at(l) + w[next].at(l)));
            psi[l].setControlPoint(2, w[next].at(l));
        }
        ListOfQEL_3dPoint samples[3];
        if (!sampleRows(side, params, c, n, phi, psi, samples))
            return false;
        // Row r lands in net row n - r and is fitted with that row's weights. Rows 0 to d together
        // fix the contact with the strip up to order c.
        for (std::size_t r = 0; r <= d; ++r) {
            if (r == 0 && exact.IsValid())
                continue;
            QEL_ListOfDouble weights;
            for (std::size_t j = 0; rational && j <= n; ++j)
                weights.Append(W[k](n - r, j));
            QEL_3dVector ends[2];
            const bool tangents = r == 0 && smoothing > 0.0;
            if (tangents) {
                // Velocities refer to the strip's parameter while a row runs over the unit
                // interval, hence the factor of a quarter's length. Quarter 3 ends at q[0], the
                // start of the strip.
                ends[0] = L4 * strip->getVelocityAt(q[k], QEL_LIMIT_FROM_BELOW);
                ends[1] = L4 * strip->getVelocityAt(q[next], QEL_LIMIT_FROM_BELOW);
            }
            if (!fitRow(samples[r], params, n, rational ? &weights : nullptr, smoothing, rows[r],
                        tangents ? ends : nullptr))
                return false;
        }
        for (std::size_t r = 0; r <= d; ++r)
            for (std::size_t j = 0; j <= n; ++j)
                net[k](n - r, j) = rows[r][j];
        if (c >= 1) {
            QEL_Surface3dPoint S;
            if (!strip->evalStripSurfacePointAt(side.range.getValueAtBarycentricCoordinate(0.5), S, 1,
                                                QEL_LIMIT_FROM_BELOW) ||
                !finiteGerm(S))
                return false;
            // The cross direction at the quarter's middle, with the components of phi weighing the
            // partial derivatives. The inner point is set off against it, further for a larger
            // shapeFactor.
            const QEL_3dVector V = phi[0].getPointAt(0.5, QEL_LIMIT_FROM_BELOW) * S.Derivative(1, 0) +
                                   phi[1].getPointAt(0.5, QEL_LIMIT_FROM_BELOW) * S.Derivative(0, 1);
            inner[k] = S.Position() - (2.0 / 3.0 * shapeFactor) * V;
        }
    }

    // Inner points near the middle of each inner side.
    if (c == 0) {
        // The corner weights 0.375, 0.375, 0.125 and 0.125 add up to 1. Corners (0, 0), (8, 0),
        // (8, 8), (0, 8) give side 0 the point (4, 2), halfway from the middle of its edge to the
        // centre.
        for (std::size_t k = 0; k < 4; ++k) {
            const QEL_3dPoint& X0 = net[k](n, 0);
            const QEL_3dVector X1 = net[(k + 1) % 4](n, 0) - X0, X2 = net[(k + 2) % 4](n, 0) - X0,
                               X3 = net[(k + 3) % 4](n, 0) - X0;
            inner[k] = X0 + 0.375 * X1 + 0.125 * (X2 + X3);
        }
    } else {
        const QEL_3dPoint& O = inner[0];
        // Taken before the loop moves inner[0], to which O refers.
        const QEL_3dPoint C = O + 0.25 * ((inner[1] - O) + (inner[2] - O) + (inner[3] - O));
        for (auto& m : inner)
            m = average(m, C);
    }
    // Quarters meet in the mean of their rows' ends.
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t prev = (k + 3) % 4;
        for (std::size_t i = n - d; i <= n; ++i)
            net[prev](i, n) = net[k](i, 0) = average(net[prev](i, n), net[k](i, 0));
    }

    // Star points and their tangents: along the inner side of quarter k - 1, the radial edge and
    // the inner side of quarter k.
    QEL_3dPoint P[4];
    QEL_3dVector T[4][3];
    for (std::size_t k = 0; k < 4; ++k) {
        const QEL_3dPoint& X = net[k](n, 0);
        // D is the radial edge's derivative at the strip, n times its last control point
        // difference. With c = 0 there is no such row, and an eighth of the vector from the
        // opposite corner is used.
        const QEL_3dVector D = c >= 1 ? dn * (X - net[k](n - 1, 0)) : 0.125 * (X - net[(k + 2) % 4](n, 0));
        const QEL_3dPoint B = X - 0.5 * D;
        const QEL_3dPoint& mp = inner[(k + 3) % 4];
        // The mean of three points, so the tangents below add up to zero and lie in one plane: for
        // the values 0, 3 and 6 the mean is 3 and the tangents are -6, 0 and 6.
        P[k] = mp + ((B - mp) + (inner[k] - mp)) / 3.0;
        T[k][0] = 2.0 * (mp - P[k]);
        T[k][1] = 2.0 * (B - P[k]);
        T[k][2] = 2.0 * (inner[k] - P[k]);
    }
    for (std::size_t k = 0; k < 4; ++k)
        place_star_point(centres ? centres[k] : QEL_3dPoint::Unset, normals ? normals[k] : QEL_3dVector::Unset, base,
                         P[k], T[k]);

    // Inner sides and radial edges.
    for (std::size_t k : kQuarterOrder) {
        const std::size_t next = (k + 1) % 4;
        ListOfQEL_3dPoint E(n + 1);
        E.resize(n + 1);
        // A Bezier curve of degree n leaves its end with n times the first control point
        // difference, so T / n is the step to the second point. Adjoining sides use the same P and
        // T at their common star point.
        E[0] = P[k];
        E[1] = P[k] + T[k][2] / dn;
        E[n - 1] = P[next] + T[next][0] / dn;
        E[n] = P[next];
        completeFrom(E, 2, false);
        for (std::size_t j = 0; j <= n; ++j)
            net[k](0, j) = E[j];
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t prev = (k + 3) % 4;
        ListOfQEL_3dPoint E = column(net[k], 0, n);
        E[0] = P[k];
        E[1] = P[k] + T[k][1] / dn;
        // Two points are fixed at the star point and d + 1 at the strip. The loop stops short of
        // the latter, which keeps the contact with the strip, and gives both nets the same edge.
        completeFrom(E, d + 1, false);
        for (std::size_t i = 0; i + d < n; ++i)
            net[k](i, 0) = net[prev](i, n) = E[i];
    }

    // Twists at the star points, shared out between the three patches meeting there.
    const double nn = dn * (dn - 1.0), n2 = dn * dn;
    QEL_3dPoint Z[4];
    for (std::size_t k = 0; k < 4; ++k) {
        MatrixOfQEL_3dPoint &Np = net[(k + 3) % 4], &Nk = net[k];
        // Sa, Sb and Sc are the second derivatives of the three edges at the star point, so the
        // edges must be complete by now.
        const QEL_3dVector Sa = nn * ((Np(0, n - 2) - Np(0, n - 1)) + (Np(0, n) - Np(0, n - 1)));
        const QEL_3dVector Sb = nn * ((Nk(2, 0) - Nk(1, 0)) + (Nk(0, 0) - Nk(1, 0)));
        const QEL_3dVector Sc = nn * ((Nk(0, 2) - Nk(0, 1)) + (Nk(0, 0) - Nk(0, 1)));
        const QEL_3dVector Ua = 2.0 * T[k][0] - Sa, Ub = T[k][1] - Sb, Uc = 2.0 * T[k][2] - Sc;
        // Finds a twist for each patch corner such that the two beside an edge add up to that
        // edge's U. Ua = 1, Ub = 2, Uc = 3 give Wab = 0, Wbc = 2, Wca = 1.
        const QEL_3dVector Wab = 0.5 * (Ua + Ub - Uc), Wbc = Ub - Wab, Wca = Uc - Wbc;
        // A corner twist is n * n times the mixed difference of the four corner points, solved
        // here for the innermost one.
        Np(1, n - 1) = Np(1, n) + (Np(0, n - 1) - Np(0, n)) + Wab / n2;
        Nk(1, 1) = Nk(1, 0) + (Nk(0, 1) - Nk(0, 0)) + Wbc / n2;
        Z[k] = Np(0, n - 1) + (Nk(0, 1) - P[k]) + Wca / n2;
    }

    // Tangent-plane continuity across the radial edges.
    const std::size_t iEnd = smoothing > 0.0 ? n - 1 : n - d - 1;
    for (std::size_t k = 0; k < 4; ++k) {
        MatrixOfQEL_3dPoint &Np = net[(k + 3) % 4], &Nk = net[k];
        const ListOfQEL_3dPoint R = column(Nk, 0, n);
        ListOfQEL_3dPoint A = column(Np, n - 1, n), G = column(Nk, 1, n);
        completeFrom(A, d + 1, freeDistribution);
        completeFrom(G, d + 1, freeDistribution);
        for (std::size_t i = 2; i <= iEnd; ++i) {
            const QEL_3dVector e = R[i + 1] - R[i], a = A[i] - R[i], b = G[i] - R[i];
            // The relation a + b + ((n - i) / n) * e = 0 must hold across the edge. M is the
            // residual and each side takes half of it: n = 4, i = 2, a = 1, b = -0.5, e = 2 give M
            // = 1.5, and the new 0.25 and -1.25 add up to -1, which cancels 0.5 * 2. Entries 0 and
            // 1 already follow from the tangents and twists.
            const QEL_3dVector M = a + b + ((dn - double(i)) / dn) * e;
            Np(i, n - 1) = R[i] + a - 0.5 * M;
            Nk(i, 1) = R[i] + b - 0.5 * M;
        }
    }

    // The inner patch.
    MatrixOfQEL_3dPoint& N4 = net[4];
    N4(1, 1) = Z[0];
    N4(n - 1, 1) = Z[1];
    N4(n - 1, n - 1) = Z[2];
    N4(1, n - 1) = Z[3];
    for (std::size_t k : kQuarterOrder) {
        const std::size_t prev = (k + 3) % 4, next = (k + 1) % 4;
        const ListOfQEL_3dPoint R = row(net[k], 0, n);
        for (std::size_t j = 1; j <= n; ++j)
            innerSide(N4, k, j, n) = R[j];
        // The inner patch's row beside side k. Its ends lie on the neighbouring inner sides and
        // its second points come from the twists, so the loop below changes only entries 2 to n -
        // 2.
        ListOfQEL_3dPoint G(n + 1);
        G.resize(n + 1);
        G[0] = net[prev](0, n - 1);
        G[1] = Z[k];
        G[n - 1] = Z[next];
        G[n] = net[next](0, 1);
        completeFrom(G, 2, freeDistribution);
        ListOfQEL_3dPoint H = row(net[k], 1, n);
        completeFrom(H, 2, freeDistribution);
        for (std::size_t j = 2; j + 2 <= n; ++j) {
            const QEL_3dVector em = R[j] - R[j - 1], ep = R[j + 1] - R[j], a = G[j] - R[j], b = H[j] - R[j];
            // The same kind of residual, but the edge's share falls from 1 at one star point to -1
            // at the other, since three patches meet at both ends.
            const QEL_3dVector M = a + b + ((dn - double(j)) / dn) * ep - (double(j) / dn) * em;
            innerNeighbour(N4, k, j, n) = R[j] + a - 0.5 * M;
            net[k](1, j) = R[j] + b - 0.5 * M;
        }
    }

    const QEL_KnotVector Kb(n, QEL_Interval::Unit);
    QEL_Surface3d_ptr patches[5];
    std::vector<PatchView> views;
    for (std::size_t k = 0; k < 5; ++k) {
        const bool weighted = rational && k < 4;
        QEL_NurbsSurface3d_ptr surface;
        surface.Create(new (std::nothrow) QEL_NurbsSurface3d(Kb, Kb, weighted));
        if (surface.IsNull() || !surface->setControlPoints(net[k]) || (weighted && !surface->setControlWeights(W[k])))
            return false;
        // The numbers of rows and columns already settled at each border; completeSurface fills in
        // what lies between.
        const std::size_t uCounts[2] = {2, k < 4 ? d + 1 : 2}, vCounts[2] = {2, 2};
        QEL_ConstructionUtils::completeSurface(surface, uCounts, vCounts, freeDistribution, freeDistribution);
        if (!finiteNet(*surface, n))
            return false;
        patches[k] = QEL_Surface3d_ptr(surface);
        views.push_back(patchView(*surface));
    }
    std::vector<StripPiece> pieces;
    if (single.exact.IsValid())
        for (int k = 0; k < 4; ++k)
            pieces.push_back({strip.DataPtr(), QEL_Interval(q[k], q[k + 1])});
    // A retry passes n + k as a given degree, so it starts no retries of its own.
    if (!patchesMeet(views, pieces, c, false)) {
        // The automatic degree can be too low for the continuity: the lowest higher one that reaches it.
        if (degree == 0)
            for (std::size_t k = 1; k <= kContinuityDegreeRaise && n + k <= QEL_KnotVector::MAX_DEGREE; ++k)
                if (createCircleBlend(strip, centres, normals, base, result, n + k, freeDistribution, shapeFactor,
                                      invert))
                    return true;
        return false;
    }
    for (auto const& patch : patches)
        result.Append(patch);
    return true;
}
