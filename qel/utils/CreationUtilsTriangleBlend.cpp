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

using qel_detail::germDifferential;
using qel_detail::triangleRowNode;

constexpr std::size_t kMaxDegree = 32;
constexpr double kHalfPi = 1.5707963267948966;

// Finite and not the unset value of either sign (what failed evaluations leave).
bool usable(double x) { return std::isfinite(x) && std::fabs(x) < QEL_UNSET; }
bool finite(QEL_3dVector const& v) { return usable(v.x) && usable(v.y) && usable(v.z); }
bool finite(QEL_3dPoint const& p) { return usable(p.x) && usable(p.y) && usable(p.z); }
bool finite(QEL_2dVector const& v) { return usable(v.x) && usable(v.y); }
bool finiteGerm(QEL_Surface3dPoint const& g)
{
    if (g.getDerivativeDepth() < 0 || !finite(g.Position()))
        return false;
    for (int m = 1; m <= g.getDerivativeDepth(); ++m)
        for (int q = 0; q <= m; ++q)
            if (!finite(g.Derivative(static_cast<std::size_t>(m - q), static_cast<std::size_t>(q))))
                return false;
    return true;
}
QEL_2dPoint asPoint(QEL_2dVector const& v) { return QEL_2dPoint(v.x, v.y); }

// End data of one law pair at both ends of a side: value, first and second derivative.
struct LawEnds {
    QEL_2dVector value[2];
    QEL_2dVector d1[2];
    QEL_2dVector d2[2];
};

// Per side: the strip and its corner germs, the first- (phi) and second-order (psi) law ends.
struct Side {
    QEL_Strip const* strip = nullptr;
    QEL_Interval range;
    QEL_2dVector D;
    int depth = 0;
    QEL_Surface3dPoint start, end;
    LawEnds phi, psi;
    bool exact = false;
    ListOfQEL_3dPoint exactRow;
    QEL_ListOfDouble exactWeights;
};

QEL_3dVector tangent(QEL_Surface3dPoint const& g, QEL_2dVector const& w) { return germDifferential(g, {w}); }

// The derivative along a side of the first (A), second (B, of T2; C, of T1 twice) and fourth
// order (E, of T2 twice) cross-boundary derivatives at one end of it.
QEL_3dVector alongA(QEL_Surface3dPoint const& g, Side const& s, int e)
{
    return tangent(g, s.phi.d1[e]) + germDifferential(g, {s.phi.value[e], s.D});
}
QEL_3dVector alongB(QEL_Surface3dPoint const& g, Side const& s, int e)
{
    const QEL_2dVector& f = s.phi.value[e];
    return tangent(g, s.psi.d1[e]) + germDifferential(g, {f, f, s.D}) + 2.0 * germDifferential(g, {f, s.phi.d1[e]}) +
           germDifferential(g, {s.psi.value[e], s.D});
}
QEL_3dVector alongC(QEL_Surface3dPoint const& g, Side const& s, int e)
{
    return tangent(g, s.phi.d2[e]) + germDifferential(g, {s.phi.value[e], s.D, s.D}) +
           2.0 * germDifferential(g, {s.phi.d1[e], s.D});
}
QEL_3dVector alongE(QEL_Surface3dPoint const& g, Side const& s, int e)
{
    const QEL_2dVector &f = s.phi.value[e], &f1 = s.phi.d1[e], &f2 = s.phi.d2[e];
    const QEL_2dVector &D = s.D;
    return tangent(g, s.psi.d2[e]) + germDifferential(g, {f, f, D, D}) + 2.0 * germDifferential(g, {f1, f1}) +
           4.0 * germDifferential(g, {f, f1, D}) + germDifferential(g, {s.psi.value[e], D, D}) +
           2.0 * germDifferential(g, {f, f2}) + 2.0 * germDifferential(g, {s.psi.d1[e], D});
}

// Solves a corner relation R = 0 for component j of two end quantities x (of side p) and y
// (of side k). R is linear in both, so its value with both at 0 and its two slopes give the
// least-squares solution in the plane of the slopes.
template <class Relation>
void solveCorner(Relation const& relation, QEL_2dVector& x, QEL_2dVector& y, std::size_t j)
{
    x.at(j) = 0.0;
    y.at(j) = 0.0;
    const QEL_3dVector r0 = relation();
    x.at(j) = 1.0;
    const QEL_3dVector a = relation() - r0;
    x.at(j) = 0.0;
    y.at(j) = 1.0;
    const QEL_3dVector b = relation() - r0;
    y.at(j) = 0.0;
    const QEL_Surface3dPoint Z(QEL_3dPoint::Origin, a, b);
    const QEL_2dVector solution = Z.getImage(-r0);
    x.at(j) = solution.x;
    y.at(j) = solution.y;
}

QEL_NurbsCurve1d makeLaw(std::size_t degree)
{
    return QEL_NurbsCurve1d(QEL_KnotVector(degree, QEL_Interval::Unit), false);
}

// The germ at u with depth c; cross derivatives the strip lacks are blended from its corners.
bool sampleGerm(Side const& side, double u, double s, int c, QEL_Surface3dPoint& g)
{
    if (side.depth >= c)
        return side.strip->evalStripSurfacePointAt(u, g, static_cast<std::size_t>(c), QEL_LIMIT_FROM_BELOW);
    if (!side.strip->evalStripSurfacePointAt(u, g, static_cast<std::size_t>(side.depth), QEL_LIMIT_FROM_BELOW))
        return false;
    g.setDerivativeDepth(static_cast<std::size_t>(c));
    QEL_Curve3dPoint along;
    if (!side.strip->evalCurvePointAt(u, along, static_cast<std::size_t>(c), QEL_LIMIT_FROM_BELOW) ||
        along.getDerivativeDepth() < c)
        return false;
    const double w1 = std::pow(std::sin(s * kHalfPi), 2), w0 = std::pow(std::cos(s * kHalfPi), 2);
    auto blend = [&](std::size_t i, std::size_t jj) {
        g.Derivative(i, jj) = w0 * side.start.Derivative(i, jj) + w1 * side.end.Derivative(i, jj);
    };
    if (side.depth < 1) {
        g.Derivative(0, 1) = along.Derivative(1);
        blend(1, 0);
    }
    if (c == 2) {
        g.Derivative(0, 2) = along.Derivative(2);
        blend(1, 1);
        blend(2, 0);
    }
    return true;
}

} // namespace

bool QEL_CreationUtils::createTriangleBlend(ListOfQEL_Strip_ptr const& strips, QEL_TriangleSurface_ptr& result,
                                            std::size_t degree, bool crossVariation, bool freeDistribution)
{
    if (strips.size() != 3)
        return false;
    Side sides[3];
    ListOfQEL_Interval ranges(3);
    QEL_ListOfInt depths(3);
    int c = -1;
    std::size_t fitDegree = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (strips[k].IsNull() || !strips[k]->isValid())
            return false;
        Side& side = sides[k];
        side.strip = strips[k].DataPtr();
        side.range = side.strip->getDomain();
        const double length = side.range.getLength();
        if (!side.range.isValid() || !std::isfinite(length) || length <= 0.0 || side.range.isDecreasing())
            return false;
        side.D = QEL_2dVector(0.0, length);
        const int d = side.strip->getCrossDerivativeDepth();
        c = std::max(c, d);
        // A negative depth counts as none.
        side.depth = std::max(d, 0);
        ranges.Append(side.range);
        depths.Append(side.depth);
        fitDegree = std::max(fitDegree, side.strip->getFitKnotVector().getDegree());
    }
    if (c < 0)
        return false;
    c = std::min(c, 2);

    // Law degrees (across, along): the Hermite component full, the other linear.
    const std::size_t H = c == 1 ? 3 : 5;
    const std::size_t lawDegree[2] = {crossVariation ? H : 1, crossVariation ? 1 : H};
    std::size_t n = degree;
    if (n == 0) {
        n = fitDegree;
        if (c == 1)
            n += 1 + std::max(lawDegree[0], lawDegree[1] - 1);
        else if (c == 2)
            n += 2 + std::max(lawDegree[0], lawDegree[1] - 1);
    }
    n = std::max(n, static_cast<std::size_t>(3 * c + 1));
    if (n > kMaxDegree)
        return false;

    MatrixOfQEL_Surface3dPoint corners;
    get_surface_points(c, strips, ranges, depths, corners);
    for (std::size_t k = 0; k < 3; ++k) {
        sides[k].start = corners(k, 0);
        sides[k].end = corners(k, 1);
        if (!finiteGerm(sides[k].start) || !finiteGerm(sides[k].end) ||
            sides[k].start.getDerivativeDepth() < c * c || sides[k].end.getDerivativeDepth() < c * c)
            return false;
    }

    // Law ends at every corner (p, k), p ending where k starts.
    auto d2 = [](QEL_Surface3dPoint const& g, QEL_2dVector const& a, QEL_2dVector const& b) {
        return germDifferential(g, {a, b});
    };
    if (c >= 1) {
        for (std::size_t k = 0; k < 3; ++k) {
            Side &sk = sides[k], &sp = sides[(k + 2) % 3];
            sk.phi.value[0] = sk.start.getImage(tangent(sp.end, sp.D));
            sp.phi.value[1] = sp.end.getImage(-tangent(sk.start, sk.D));
        }
    }
    if (c == 2) {
        for (std::size_t k = 0; k < 3; ++k) {
            Side &sk = sides[k], &sp = sides[(k + 2) % 3];
            const QEL_Surface3dPoint &Gk = sk.start, &Gp = sp.end;
            sk.psi.value[0] = Gk.getImage(d2(Gp, sp.D, sp.D) - d2(Gk, sk.phi.value[0], sk.phi.value[0]));
            sp.psi.value[1] = Gp.getImage(d2(Gk, sk.D, sk.D) - d2(Gp, sp.phi.value[1], sp.phi.value[1]));
        }
    }

    // End derivatives: initial values, then component j solved corner by corner so that the
    // inner rows of the two sides of each corner agree in their shared points.
    const std::size_t j = crossVariation ? 0 : 1;
    auto initial = [](QEL_2dVector const* from, QEL_2dVector* to) { to[0] = to[1] = from[1] - from[0]; };
    if (c >= 1) {
        for (Side& s : sides)
            initial(s.phi.value, s.phi.d1);
        for (std::size_t k = 0; k < 3; ++k) {
            Side &sk = sides[k], &sp = sides[(k + 2) % 3];
            const QEL_Surface3dPoint &Gk = sk.start, &Gp = sp.end;
            solveCorner([&] { return alongA(Gp, sp, 1) + alongA(Gk, sk, 0) - tangent(Gp, sp.D) - tangent(Gk, sk.D); },
                        sp.phi.d1[1], sk.phi.d1[0], j);
        }
    }
    if (c == 2) {
        for (Side& s : sides) {
            initial(s.phi.d1, s.phi.d2);
            initial(s.psi.value, s.psi.d1);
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
            solveCorner(
                [&] {
                    return alongC(Gp, sp, 1) + alongB(Gk, sk, 0) - 2.0 * d2(Gp, sp.D, sp.D) -
                           2.0 * (alongA(Gk, sk, 0) - tangent(Gk, sk.D));
                },
                sp.phi.d2[1], sk.psi.d1[0], j);
        }
        for (Side& s : sides)
            initial(s.psi.d1, s.psi.d2);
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
    for (Side const& s : sides)
        for (int e = 0; e < 2; ++e)
            if (!finite(s.phi.value[e]) || !finite(s.phi.d1[e]) || !finite(s.phi.d2[e]) || !finite(s.psi.value[e]) ||
                !finite(s.psi.d1[e]) || !finite(s.psi.d2[e]))
                return false;

    // Exact sides: single-span NURBS strips whose end weights are 1.
    bool rational = false;
    for (Side& side : sides) {
        if (!side.strip->isNurbsLike())
            continue;
        const QEL_KnotVector fit = side.strip->getFitKnotVector();
        if (fit.getDegree() > n || fit.getSpanCount() != 1)
            continue;
        const QEL_NurbsCurve3d_ptr curve = side.strip->getNurbsCurve(false);
        if (curve.IsNull() || !curve->isValid())
            continue;
        if (curve->isRational()) {
            const double w0 = curve->getWeightAt(side.range.getMin(), QEL_LIMIT_FROM_BELOW);
            const double w1 = curve->getWeightAt(side.range.getMax(), QEL_LIMIT_FROM_BELOW);
            if (!(std::fabs(w0 - 1.0) < 1e-12 && std::fabs(w1 - 1.0) < 1e-12))
                continue;
        }
        get_row(curve, side.range, n, side.exactRow, &side.exactWeights);
        if (side.exactRow.size() != n + 1 || side.exactWeights.size() != n + 1)
            return false;
        side.exact = true;
        rational = rational || curve->isRational();
    }

    QEL_TriangleGridOfDouble W(n + 1, 1.0);
    if (rational) {
        for (std::size_t k = 0; k < 3; ++k)
            if (sides[k].exact)
                for (std::size_t t = 1; t < n; ++t) {
                    const auto node = triangleRowNode(k, 0, t, n);
                    W(node.i, node.j, node.k) = sides[k].exactWeights[t];
                }
        completeBezierTriangleGrid(W, 1, 1, 1, freeDistribution);
        for (std::size_t q = 0; q < W.size(); ++q)
            if (!usable(W[q]) || W[q] <= 0.0)
                return false;
    }

    // Samples of rows 0 .. c per side, and their fits.
    QEL_ListOfDouble params;
    QEL_ApproxUtils::getDiscretePar(QEL_KnotVector(n, QEL_Interval::Unit), params, -1, 2);
    if (params.size() < 2)
        return false;
    const double dn = static_cast<double>(n);
    ListOfQEL_3dPoint rows[3][3];
    for (std::size_t k = 0; k < 3; ++k) {
        Side const& side = sides[k];
        QEL_NurbsCurve1d phiLaw[2] = {makeLaw(lawDegree[0]), makeLaw(lawDegree[1])};
        QEL_NurbsCurve1d psiLaw[2] = {makeLaw(lawDegree[0]), makeLaw(lawDegree[1])};
        if (c >= 1) {
            const QEL_2dPoint values[2] = {asPoint(side.phi.value[0]), asPoint(side.phi.value[1])};
            set_laws2(phiLaw, values, side.phi.d1, side.phi.d2);
        }
        if (c == 2) {
            const QEL_2dPoint values[2] = {asPoint(side.psi.value[0]), asPoint(side.psi.value[1])};
            set_laws2(psiLaw, values, side.psi.d1, side.psi.d2);
        }
        ListOfQEL_3dPoint samples[3];
        for (std::size_t q = 0; q < params.size(); ++q) {
            const double s = params[q];
            QEL_Surface3dPoint g;
            if (!sampleGerm(side, side.range.getValueAtBarycentricCoordinate(s), s, c, g) || !finiteGerm(g) ||
                g.getDerivativeDepth() < c)
                return false;
            const QEL_3dPoint P = g.Position();
            samples[0].Append(P);
            if (c < 1)
                continue;
            const double f0 = phiLaw[0].getPointAt(s, QEL_LIMIT_FROM_BELOW);
            const double f1 = phiLaw[1].getPointAt(s, QEL_LIMIT_FROM_BELOW);
            const QEL_3dVector T1 = f0 * g.Derivative(1, 0) + f1 * g.Derivative(0, 1);
            samples[1].Append(P - T1 / dn);
            if (c < 2)
                continue;
            const double g0 = psiLaw[0].getPointAt(s, QEL_LIMIT_FROM_BELOW);
            const double g1 = psiLaw[1].getPointAt(s, QEL_LIMIT_FROM_BELOW);
            const QEL_3dVector T2 = g0 * g.Derivative(1, 0) + g1 * g.Derivative(0, 1) + f0 * f0 * g.Derivative(2, 0) +
                                    2.0 * f0 * f1 * g.Derivative(1, 1) + f1 * f1 * g.Derivative(0, 2);
            samples[2].Append(P - 2.0 * T1 / dn + T2 / (dn * (dn - 1.0)));
        }
        const double smoothing = n > 5 && !side.exact ? 0.01 : 0.0;
        for (std::size_t r = 0; r <= static_cast<std::size_t>(c); ++r) {
            if (r == 0 && side.exact) {
                rows[k][0] = side.exactRow;
                continue;
            }
            QEL_ListOfDouble rowWeights;
            for (std::size_t t = 0; rational && t + r <= n; ++t) {
                const auto node = triangleRowNode(k, r, t, n);
                rowWeights.Append(W(node.i, node.j, node.k));
            }
            const QEL_ListOfSizeType noIndices;
            const ListOfQEL_3dVector noDerivs;
            const QEL_ListOfDouble noParams;
            if (!QEL_ApproxUtils::evalDeBoorPolygon(samples[r], params, noIndices, noDerivs, noParams, noDerivs,
                                                    noParams, QEL_KnotVector(n - r, QEL_Interval::Unit), -1,
                                                    rational ? &rowWeights : nullptr, rows[k][r],
                                                    QEL_ApproxUtils::Weight(smoothing, 0.0, 0.0)) ||
                rows[k][r].size() != n - r + 1)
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
    const std::size_t counts[3] = {static_cast<std::size_t>(c) + 1, static_cast<std::size_t>(c) + 1,
                                   static_cast<std::size_t>(c) + 1};
    if (!QEL_ConstructionUtils::completeSurface(patch, counts, freeDistribution))
        return false;
    TriangleGridOfQEL_3dPoint check(n + 1);
    if (!patch->getControlPoints(check))
        return false;
    for (std::size_t q = 0; q < check.size(); ++q)
        if (!finite(check[q]))
            return false;
    result = patch;
    return true;
}

bool QEL_CreationUtils::createTriangleBlend(ListOfQEL_Strip_ptr const& strips, ListOfQEL_Surface3d_ptr& result,
                                            std::size_t degree, bool crossVariation, bool freeDistribution)
{
    result.RemoveAll(true);
    QEL_TriangleSurface_ptr patch;
    return createTriangleBlend(strips, patch, degree, crossVariation, freeDistribution) &&
           createResultList(patch, result);
}
