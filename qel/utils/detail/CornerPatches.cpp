/*
 * Prepares the rows of control points next to the edges of a corner patch from the strips around
 * it. The data gathers in Side records: openChain fills them from the strips, takeCornerGerms adds
 * the corner germs, and cornerLawValues derives the phi and psi values where two sides meet. The
 * end derivatives d1 and d2 of the laws are left to the caller and must be set before finiteLaws
 * and sideLaws read them. sideLaws turns the ends into curves, sampleRows combines these with the
 * strip's derivatives into sample points, and fitRow fits one row to each list.
 */
#include "qel/utils/detail/CornerPatches.h"

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/Strip.h"

#include <algorithm>
#include <cmath>

namespace qel_detail {

QEL_3dVector germDifferential(QEL_Surface3dPoint const& germ, std::initializer_list<QEL_2dVector> vectors)
{
    const std::size_t m = vectors.size();
    QEL_3dVector sum = QEL_3dVector::Zero;
    // Depth is checked up front because a shallow germ yields a zero vector, not an error; callers
    // that need the term must check the depth themselves.
    if (m < 1 || m > 4 || germ.getDerivativeDepth() < static_cast<int>(m))
        return sum;
    QEL_2dVector const* v = vectors.begin();
    // Each bit pattern picks u (0) or v (1) for each vector; the partial depends only on the count.
    for (unsigned mask = 0; mask < (1u << m); ++mask) {
        double coefficient = 1.0;
        std::size_t inV = 0;
        for (std::size_t l = 0; l < m; ++l) {
            // For m = 2, mask 1 takes v[0].y and v[1].x with the partial (1, 1); mask 2 takes the
            // other mixed product with the same partial.
            const bool alongV = (mask >> l) & 1u;
            coefficient *= alongV ? v[l].y : v[l].x;
            inV += alongV ? 1 : 0;
        }
        // Skipping zero products keeps a non-finite partial that does not matter from turning the
        // sum into NaN.
        if (coefficient != 0.0)
            sum += coefficient * germ.Derivative(m - inV, inV);
    }
    return sum;
}

TriangleNode triangleRowNode(std::size_t side, std::size_t r, std::size_t t, std::size_t n)
{
    // Unsigned, so r + t must not exceed n. The three indices sum to n: for n = 4, r = 1, t = 0
    // the sides 0, 1, 2 give (1, 3, 0), (0, 1, 3), (3, 0, 1). In row 0 each side ends at the
    // corner where the next one starts.
    const std::size_t rest = n - r - t;
    if (side == 0)
        return {r, rest, t};
    if (side == 1)
        return {t, r, rest};
    return {rest, t, r};
}

bool usable(double x) { return std::isfinite(x) && std::fabs(x) < QEL_UNSET; }
bool finite(QEL_3dVector const& v) { return usable(v.x) && usable(v.y) && usable(v.z); }
bool finite(QEL_3dPoint const& p) { return usable(p.x) && usable(p.y) && usable(p.z); }
bool finite(QEL_2dVector const& v) { return usable(v.x) && usable(v.y); }
bool finiteGerm(QEL_Surface3dPoint const& g)
{
    if (g.getDerivativeDepth() < 0 || !finite(g.Position()))
        return false;
    // Order m has m + 1 partials; a germ of depth 0 passes on its position alone.
    for (int m = 1; m <= g.getDerivativeDepth(); ++m)
        for (int q = 0; q <= m; ++q)
            if (!finite(g.Derivative(static_cast<std::size_t>(m - q), static_cast<std::size_t>(q))))
                return false;
    return true;
}

bool finiteNet(QEL_NurbsSurface3d const& surface, std::size_t n)
{
    MatrixOfQEL_3dPoint net;
    if (!surface.getControlPoints(net) || net.rowCount() != n + 1 || net.columnCount() != n + 1)
        return false;
    for (std::size_t i = 0; i <= n; ++i)
        for (std::size_t j = 0; j <= n; ++j)
            if (!finite(net(i, j)))
                return false;
    return true;
}

// The chain must come in freshly constructed: ranges and depths are appended to, and c and
// fitDegree grow from their initial values. After a false return it may be partly filled.
bool openChain(ListOfQEL_Strip_ptr const& strips, std::size_t count, bool crossVariation, Chain& chain)
{
    if (strips.size() != count)
        return false;
    chain.sides.assign(count, Side());
    for (std::size_t k = 0; k < count; ++k) {
        if (strips[k].IsNull() || !strips[k]->isValid())
            return false;
        Side& side = chain.sides[k];
        // A plain pointer, so the strips have to outlive the chain.
        side.strip = strips[k].DataPtr();
        side.range = side.strip->getDomain();
        const double length = side.range.getLength();
        if (!side.range.isValid() || !std::isfinite(length) || length <= 0.0 || side.range.isDecreasing())
            return false;
        // Laws and samples run over s in [0, 1], so one unit of s covers the whole domain: [2, 5]
        // gives D = (0, 3).
        side.D = QEL_2dVector(0.0, length);
        const int d = side.strip->getCrossDerivativeDepth();
        // The raw depth goes in here, so that a chain of strips with depth -1 keeps c = -1 and is
        // refused at the end, while depths -1 and 2 give c = 2.
        chain.c = std::max(chain.c, d);
        // A negative depth counts as none.
        side.depth = std::max(d, 0);
        chain.ranges.Append(side.range);
        chain.depths.Append(side.depth);
        chain.fitDegree = std::max(chain.fitDegree, side.strip->getFitKnotVector().getDegree());
    }
    // The laws stop at second order, whatever more the strips offer.
    chain.c = std::min(chain.c, 2);
    lawDegrees(chain.c, crossVariation, chain.lawDegree);
    return chain.c >= 0;
}

bool takeCornerGerms(MatrixOfQEL_Surface3dPoint const& corners, Side* sides, std::size_t count, int c)
{
    for (std::size_t k = 0; k < count; ++k) {
        sides[k].start = corners(k, 0);
        sides[k].end = corners(k, 1);
        // c * c asks for depth 0, 1 or 4; the fourth order at c = 2 is what alongE reads.
        if (!finiteGerm(sides[k].start) || !finiteGerm(sides[k].end) ||
            sides[k].start.getDerivativeDepth() < c * c || sides[k].end.getDerivativeDepth() < c * c)
            return false;
    }
    return true;
}

void lawDegrees(int c, bool crossVariation, std::size_t* degrees)
{
    const std::size_t H = c < 1 ? 0 : (c == 1 ? 3 : 5), low = c < 1 ? 0 : 1;
    degrees[0] = crossVariation ? H : low;
    degrees[1] = crossVariation ? low : H;
}

std::size_t lawIncrement(int c, std::size_t const* lawDegree)
{
    if (c < 1)
        return 0;
    // The across law multiplies a cross derivative, the along law the curve's derivative, which
    // has one degree less. Law degrees (3, 1) thus add 3 and (1, 3) add 2. The test above also
    // keeps the unsigned subtraction from wrapping at degree 0.
    return std::max(lawDegree[0], lawDegree[1] - 1);
}

QEL_3dVector tangent(QEL_Surface3dPoint const& g, QEL_2dVector const& w) { return germDifferential(g, {w}); }

QEL_3dVector alongA(QEL_Surface3dPoint const& g, Side const& s, int e)
{
    // Product rule on T1 = dG(phi): the law changes by phi' while the base point moves by D.
    return tangent(g, s.phi.d1[e]) + germDifferential(g, {s.phi.value[e], s.D});
}
QEL_3dVector alongB(QEL_Surface3dPoint const& g, Side const& s, int e)
{
    const QEL_2dVector& f = s.phi.value[e];
    // Derivative of T2 = dG(psi) + d2G(phi, phi); the factor 2 comes from the two equal phi slots.
    return tangent(g, s.psi.d1[e]) + germDifferential(g, {f, f, s.D}) + 2.0 * germDifferential(g, {f, s.phi.d1[e]}) +
           germDifferential(g, {s.psi.value[e], s.D});
}
QEL_3dVector alongC(QEL_Surface3dPoint const& g, Side const& s, int e)
{
    // Second derivative of T1, the mixed term counting twice as in (fg)''.
    return tangent(g, s.phi.d2[e]) + germDifferential(g, {s.phi.value[e], s.D, s.D}) +
           2.0 * germDifferential(g, {s.phi.d1[e], s.D});
}
QEL_3dVector alongE(QEL_Surface3dPoint const& g, Side const& s, int e)
{
    const QEL_2dVector &f = s.phi.value[e], &f1 = s.phi.d1[e], &f2 = s.phi.d2[e];
    const QEL_2dVector& D = s.D;
    // Second derivative of T2. The 4 is two phi slots times the two orders of differentiating one
    // slot and the base point; the result needs a germ of depth 4 for its first fourth-order term.
    return tangent(g, s.psi.d2[e]) + germDifferential(g, {f, f, D, D}) + 2.0 * germDifferential(g, {f1, f1}) +
           4.0 * germDifferential(g, {f, f1, D}) + germDifferential(g, {s.psi.value[e], D, D}) +
           2.0 * germDifferential(g, {f, f2}) + 2.0 * germDifferential(g, {s.psi.d1[e], D});
}

void cornerLawValues(Side* sides, std::size_t n, int c)
{
    if (c >= 1) {
        for (std::size_t k = 0; k < n; ++k) {
            // The side before k, wrapping from 0 to n - 1; adding n first avoids unsigned
            // underflow.
            Side &sk = sides[k], &sp = sides[(k + n - 1) % n];
            // The signs fit sampleRows, which steps by -T1 / n: row 1 of side k starts back along
            // p, and row 1 of p ends forward along k.
            sk.phi.value[0] = sk.start.getImage(tangent(sp.end, sp.D));
            sp.phi.value[1] = sp.end.getImage(-tangent(sk.start, sk.D));
        }
    }
    if (c == 2) {
        for (std::size_t k = 0; k < n; ++k) {
            Side &sk = sides[k], &sp = sides[(k + n - 1) % n];
            const QEL_Surface3dPoint &Gk = sk.start, &Gp = sp.end;
            // T2 of one side has to equal the second derivative along the other, so psi takes what
            // remains after the phi term. The phi values of this corner must therefore be set
            // already.
            sk.psi.value[0] = Gk.getImage(germDifferential(Gp, {sp.D, sp.D}) -
                                          germDifferential(Gk, {sk.phi.value[0], sk.phi.value[0]}));
            sp.psi.value[1] = Gp.getImage(germDifferential(Gk, {sk.D, sk.D}) -
                                          germDifferential(Gp, {sp.phi.value[1], sp.phi.value[1]}));
        }
    }
}

bool finiteLaws(Side const* sides, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k) {
        Side const& s = sides[k];
        // All ends are tested whatever the depth, so those of an unused order must be finite too.
        for (int e = 0; e < 2; ++e)
            if (!finite(s.phi.value[e]) || !finite(s.phi.d1[e]) || !finite(s.phi.d2[e]) || !finite(s.psi.value[e]) ||
                !finite(s.psi.d1[e]) || !finite(s.psi.d2[e]))
                return false;
    }
    return true;
}

QEL_NurbsCurve1d makeLaw(std::size_t degree)
{
    return QEL_NurbsCurve1d(QEL_KnotVector(degree, QEL_Interval::Unit), false);
}

void setHermiteLaws(QEL_NurbsCurve1d* const laws, QEL_2dPoint const* const values, QEL_2dVector const* const d1,
                    QEL_2dVector const* const d2)
{
    if (laws == nullptr || values == nullptr || d1 == nullptr || d2 == nullptr)
        return;
    // The two components, across and along, are separate scalar laws and may differ in degree.
    for (std::size_t l = 0; l < 2; ++l) {
        const double a = values[0].at(l), b = values[1].at(l);
        const double a1 = d1[0].at(l), b1 = d1[1].at(l), a2 = d2[0].at(l), b2 = d2[1].at(l);
        QEL_NurbsCurve1d& law = laws[l];
        double c[6];
        switch (law.getDegree()) {
        case 1:
            // A linear law meets the end values and ignores the derivatives.
            c[0] = a, c[1] = b;
            break;
        case 3:
            c[0] = a, c[1] = a + a1 / 3.0, c[2] = b - b1 / 3.0, c[3] = b;
            break;
        case 5:
            // Bezier end conditions: c1 - c0 = a1 / 5 and c2 - 2 c1 + c0 = a2 / 20. With a = 0, a1
            // = 5, a2 = 20 the first points are 0, 1, 3. At the far end the first-derivative terms
            // change sign, the second-derivative term does not.
            c[0] = a, c[1] = a + 0.2 * a1, c[2] = a + 0.4 * a1 + 0.05 * a2, c[3] = b - 0.4 * b1 + 0.05 * b2,
            c[4] = b - 0.2 * b1, c[5] = b;
            break;
        default:
            continue;
        }
        for (std::size_t i = 0; i <= law.getDegree(); ++i)
            law.setControlPoint(i, c[i]);
    }
}

void sideLaws(Side const& side, int c, std::size_t const* degrees, std::size_t const* degrees2, QEL_NurbsCurve1d* phi,
              QEL_NurbsCurve1d* psi)
{
    // All four laws are built even at depth 0, so the caller's arrays hold curves of the requested
    // degrees in any case.
    phi[0] = makeLaw(degrees[0]);
    phi[1] = makeLaw(degrees[1]);
    psi[0] = makeLaw(degrees2[0]);
    psi[1] = makeLaw(degrees2[1]);
    if (c >= 1) {
        const QEL_2dPoint values[2] = {asPoint(side.phi.value[0]), asPoint(side.phi.value[1])};
        setHermiteLaws(phi, values, side.phi.d1, side.phi.d2);
    }
    if (c == 2) {
        const QEL_2dPoint values[2] = {asPoint(side.psi.value[0]), asPoint(side.psi.value[1])};
        setHermiteLaws(psi, values, side.psi.d1, side.psi.d2);
    }
}

QEL_NurbsCurve3d_ptr exactCurve(Side const& side, std::size_t degree)
{
    if (!side.strip->isNurbsLike())
        return QEL_NurbsCurve3d_ptr();
    const QEL_KnotVector fit = side.strip->getFitKnotVector();
    // The curve may have a lower degree than the row; it is handed back without elevation.
    if (fit.getDegree() > degree || fit.getSpanCount() != 1)
        return QEL_NurbsCurve3d_ptr();
    QEL_NurbsCurve3d_ptr curve = side.strip->getNurbsCurve(false);
    if (curve.IsNull() || !curve->isValid())
        return QEL_NurbsCurve3d_ptr();
    if (curve->isRational()) {
        const double w0 = curve->getWeightAt(side.range.getMin(), QEL_LIMIT_FROM_BELOW);
        const double w1 = curve->getWeightAt(side.range.getMax(), QEL_LIMIT_FROM_BELOW);
        // Written as a negated test so that a NaN weight is refused as well.
        if (!(std::fabs(w0 - 1.0) < 1e-12 && std::fabs(w1 - 1.0) < 1e-12))
            return QEL_NurbsCurve3d_ptr();
    }
    return curve;
}

bool openStripRows(QEL_Strip const* strip, QEL_Interval const& range, int depth, std::size_t n, StripRows& rows)
{
    rows.side.strip = strip;
    rows.side.range = range;
    rows.side.depth = depth;
    // exactCurve reads the strip and range from rows.side, so these are set first. The corner
    // germs stay unset here; sampleRows needs them when depth is below its c.
    rows.exact = exactCurve(rows.side, n);
    rows.rational = rows.exact.IsValid() && rows.exact->isRational();
    rows.smoothing = smoothingWeight(n, rows.exact.IsValid());
    QEL_ApproxUtils::getDiscretePar(QEL_KnotVector(n, QEL_Interval::Unit), rows.params, -1, 2);
    return rows.params.size() >= 2;
}

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// The germ at u with depth c; cross derivatives the strip lacks are blended from its corners.
bool sampleGerm(Side const& side, double u, double s, int c, QEL_Surface3dPoint& g)
{
    if (side.depth >= c)
        return side.strip->evalStripSurfacePointAt(u, g, static_cast<std::size_t>(c), QEL_LIMIT_FROM_BELOW);
    if (!side.strip->evalStripSurfacePointAt(u, g, static_cast<std::size_t>(side.depth), QEL_LIMIT_FROM_BELOW))
        return false;
    // Makes room for the missing orders; the entries above the strip's own depth are filled below.
    g.setDerivativeDepth(static_cast<std::size_t>(c));
    QEL_Curve3dPoint along;
    if (!side.strip->evalCurvePointAt(u, along, static_cast<std::size_t>(c), QEL_LIMIT_FROM_BELOW) ||
        along.getDerivativeDepth() < c)
        return false;
    // The weights sum to 1 and are flat at both ends. With blendFrom = 0.5, blendSpan = 0.5 and s
    // = 0 the angle is 45 degrees and both germs count half.
    const double phi = (side.blendFrom + side.blendSpan * s) * kHalfPi;
    const double w1 = std::pow(std::sin(phi), 2), w0 = std::pow(std::cos(phi), 2);
    auto blend = [&](std::size_t i, std::size_t jj) {
        g.Derivative(i, jj) = w0 * side.start.Derivative(i, jj) + w1 * side.end.Derivative(i, jj);
    };
    if (side.depth < 1) {
        // The second parameter runs along the side, so pure derivatives in it come exactly from
        // the strip curve and need no blending.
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

// samples must point to c + 1 lists, empty on entry since points are appended. After a failure
// they hold the samples taken before it.
bool sampleRows(Side const& side, QEL_ListOfDouble const& params, int c, std::size_t n, QEL_NurbsCurve1d const* phi,
                QEL_NurbsCurve1d const* psi, ListOfQEL_3dPoint* samples, double blend0, double blend1)
{
    const double dn = static_cast<double>(n);
    for (std::size_t q = 0; q < params.size(); ++q) {
        const double s = params[q];
        QEL_Surface3dPoint g;
        if (!sampleGerm(side, side.range.getValueAtBarycentricCoordinate(s), blend0 + s * (blend1 - blend0), c, g) ||
            !finiteGerm(g) ||
            g.getDerivativeDepth() < c)
            return false;
        const QEL_3dPoint P = g.Position();
        samples[0].Append(P);
        if (c < 1)
            continue;
        const double f0 = phi[0].getPointAt(s, QEL_LIMIT_FROM_BELOW);
        const double f1 = phi[1].getPointAt(s, QEL_LIMIT_FROM_BELOW);
        const QEL_3dVector T1 = f0 * g.Derivative(1, 0) + f1 * g.Derivative(0, 1);
        // For a Bezier patch of degree n the first cross derivative is n times the difference of
        // the first two rows, T1 pointing out of the patch.
        samples[1].Append(P - T1 / dn);
        if (c < 2)
            continue;
        const double g0 = psi[0].getPointAt(s, QEL_LIMIT_FROM_BELOW);
        const double g1 = psi[1].getPointAt(s, QEL_LIMIT_FROM_BELOW);
        const QEL_3dVector T2 = g0 * g.Derivative(1, 0) + g1 * g.Derivative(0, 1) + f0 * f0 * g.Derivative(2, 0) +
                                2.0 * f0 * f1 * g.Derivative(1, 1) + f1 * f1 * g.Derivative(0, 2);
        // Solves T2 = n (n - 1)(b2 - 2 b1 + b0) for b2, so n must be at least 2. With n = 5 this
        // is P - 0.4 T1 + T2 / 20.
        samples[2].Append(P - 2.0 * T1 / dn + T2 / (dn * (dn - 1.0)));
    }
    return true;
}

bool fitRow(ListOfQEL_3dPoint const& samples, QEL_ListOfDouble const& params, std::size_t degree,
            QEL_ListOfDouble const* weights, double smoothing, ListOfQEL_3dPoint& row,
            QEL_3dVector const* endTangents)
{
    const QEL_ListOfSizeType noIndices;
    const ListOfQEL_3dVector noDerivs;
    const QEL_ListOfDouble noParams;
    ListOfQEL_3dVector tangents;
    QEL_ListOfDouble tangentParams;
    // The tangents are derivatives by the unit parameter, not by the strip's own. Without them
    // both lists stay empty and the ends are unconstrained.
    if (endTangents != nullptr) {
        tangents.Append(endTangents[0]);
        tangents.Append(endTangents[1]);
        tangentParams.Append(0.0);
        tangentParams.Append(1.0);
    }
    return QEL_ApproxUtils::evalDeBoorPolygon(samples, params, noIndices, tangents, tangentParams, noDerivs, noParams,
                                              QEL_KnotVector(degree, QEL_Interval::Unit), -1, weights, row,
                                              QEL_ApproxUtils::Weight(smoothing, 0.0, 0.0)) &&
           row.size() == degree + 1;
}

void turnStarTangents(QEL_3dVector const& N, QEL_3dVector* T, std::size_t count)
{
    // The negated comparison also drops a NaN length; the limit is on the square, so N must be
    // longer than about 1.2e-4.
    if (N == QEL_3dVector::Unset || !finite(N) || !(N.LengthSqr() > 1.490116119385e-8))
        return;
    // T must hold two vectors even when count is smaller.
    QEL_3dVector C = CrossProduct(T[0], T[1]);
    if (!finite(C) || !(C.LengthSqr() > 0.0) || C.isParallel(N, 0.001745329252))
        return;
    // C and -C describe the same plane; taking the one on N's side keeps the turn to at most 90
    // degrees, 10 instead of 170 for example.
    if (C * N < 0.0)
        C = -1.0 * C;
    // Unit directions: the turn would ignore an axis as short as short tangents give.
    const QEL_3dVector axis = CrossProduct(C / C.Length(), N / N.Length());
    const QEL_Transformation3d turn(QEL_3dPoint::Origin, axis, C.Angle(N), 1.0, 0.0);
    // One rotation for all tangents keeps their lengths and the angles between them.
    for (std::size_t i = 0; i < count; ++i)
        turn.applyTrafo(T[i]);
}

} // namespace qel_detail
