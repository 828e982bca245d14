/*
 * Fills the inside of a strip whose ends meet in a tip with one four-sided patch at the tip and
 * two triangles, all sharing a centre point. The strip is cut into quarters at three junctions:
 * the outer two quarters bound the tip patch, the inner two a triangle each. Work runs from the
 * laws at tip and junctions to the rows along the strip, then to the centre, the spokes and the
 * joins across them. Later steps read control points set by earlier ones, so their order matters.
 * The outputs are assigned once the patches pass a meeting test.
 */
#include "qel/utils/CreationUtils.h"

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/TriangleGridOfDouble.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/CornerPatches.h"
#include "qel/utils/detail/PatchMeeting.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

using namespace qel_detail;

inline QEL_2dVector vec(QEL_2dPoint const& p) { return QEL_2dVector(p.x, p.y); }

// Values of the first- (lambda) and second-order (mu) laws at the tip of one tip quarter, in the
// plane of its tip point, with their first and second tau-derivatives there.
struct TipLaw {
    // The zero defaults let lower continuity leave the second-order parts alone and still pass the
    // finite test. For the linear component, d2 and d22 stay zero, which is their true value.
    QEL_2dPoint value = QEL_2dPoint(0.0, 0.0), value2 = QEL_2dPoint(0.0, 0.0);
    QEL_2dVector d1 = QEL_2dVector(0.0, 0.0), d2 = QEL_2dVector(0.0, 0.0);
    QEL_2dVector d21 = QEL_2dVector(0.0, 0.0), d22 = QEL_2dVector(0.0, 0.0);
};

// The partial (i, j) of the tip patch seen from a tip point, without its linear part, for the
// jet (value, own side, value2, d1, 0, 0, d21, d2, 0) cut to the order i + j.
QEL_3dVector tipNonLinear(QEL_Surface3dPoint const& g, TipLaw const& t, QEL_2dVector const& own, std::size_t i,
                          std::size_t j)
{
    const QEL_2dVector zero(0.0, 0.0);
    const QEL_2dVector a = vec(t.value), c = vec(t.value2);
    // Order 2 needs the value, order 3 also value2 and d1, order 4 also d21 and d2. Those members
    // must be final before a call of that order.
    switch (i + j) {
    case 2:
        return g.getNonLinearPart(i, j, a, own);
    case 3:
        return g.getNonLinearPart(i, j, a, own, c, t.d1, zero);
    default:
        return g.getNonLinearPart(i, j, a, own, c, t.d1, zero, zero, t.d21, t.d2, zero);
    }
}

// Component o of an end-quarter quantity x and a start-quarter quantity y so that the partial
// (i, j) of the tip patch from the end side equals the partial (j, i) from the start side.
void solveTip(QEL_Surface3dPoint const& PE, QEL_Surface3dPoint const& PS, TipLaw const& B, TipLaw const& A,
              QEL_2dVector const& Vp, QEL_2dVector const& Vm, std::size_t i, std::size_t j, std::size_t s,
              QEL_2dVector& x, QEL_2dVector& y)
{
    const std::size_t o = 1 - s;
    auto partial = [](QEL_Surface3dPoint const& g, std::size_t c) {
        return c == 0 ? g.Derivative(1, 0) : g.Derivative(0, 1);
    };
    // With the unknowns x_o and y_o, equal partials mean x_s PE_s + x_o PE_o + end part = y_s PS_s
    // + y_o PS_o + start part. Gathering the known terms leaves W = y_o PS_o - x_o PE_o.
    const QEL_3dVector W = x.at(s) * partial(PE, s) - y.at(s) * partial(PS, s) + tipNonLinear(PE, B, Vp, i, j) -
                           tipNonLinear(PS, A, Vm, j, i);
    // Z has PE_o and PS_o as its first partials, so the image of W has the coordinates -x_o and
    // y_o. Hence the sign change on x alone.
    const QEL_Surface3dPoint Z(QEL_3dPoint::Origin, partial(PE, o), partial(PS, o));
    const QEL_2dVector image = Z.getImage(W);
    x.at(o) = -image.x;
    y.at(o) = image.y;
}

// The point of a tip-patch row: the end quarter's row l lies at M(p - l, j), the start
// quarter's at M(j, p - l).
QEL_3dPoint& tipNode(MatrixOfQEL_3dPoint& M, bool endQuarter, std::size_t l, std::size_t j, std::size_t p)
{
    // l counts rows inward from the strip, and j runs from the junction towards the tip. Both
    // quarters reach the same node M(p - l, p - l) at j = p - l; for l = 0 that is the tip.
    return endQuarter ? M(p - l, j) : M(j, p - l);
}

bool finiteNet(MatrixOfQEL_3dPoint const& M)
{
    for (std::size_t i = 0; i < M.rowCount(); ++i)
        for (std::size_t j = 0; j < M.columnCount(); ++j)
            if (!finite(M(i, j)))
                return false;
    return true;
}

bool finiteGrid(TriangleGridOfQEL_3dPoint const& G)
{
    for (std::size_t q = 0; q < G.size(); ++q)
        if (!finite(G[q]))
            return false;
    return true;
}

template <class Weights>
bool positiveWeights(Weights const& W, std::size_t count)
{
    // Weights that are not positive could let the denominator of a rational patch vanish inside
    // it, so they are refused.
    for (std::size_t q = 0; q < count; ++q)
        if (!usable(W[q]) || W[q] <= 0.0)
            return false;
    return true;
}

} // namespace

// Degree 0 asks for an automatic degree; a given one is raised when it is below the minimum.
// triangles must have room for two entries. On false, patch and triangles keep what they held.
bool QEL_CreationUtils::createDropBlend(QEL_Strip_ptr const& strip, QEL_3dPoint const& centre,
                                        QEL_3dVector const& normal, ListOfQEL_Geometry3d_ptr const& base,
                                        QEL_Surface3d_ptr& patch, QEL_TriangleSurface_ptr* const triangles,
                                        std::size_t degree, bool crossVariation, bool freeDistribution,
                                        double shapeFactor)
{
    if (strip.IsNull() || triangles == nullptr || !strip->isValid() || !std::isfinite(shapeFactor))
        return false;
    const int raw = strip->getCrossDerivativeDepth();
    const int c = std::min(raw, 2);
    if (c < 0)
        return false;
    // A shape factor of 2 sends the spokes' centre tangents to infinity.
    if (c >= 1 && std::fabs(2.0 - shapeFactor) <= 1e-12)
        return false;
    const std::size_t d = static_cast<std::size_t>(c);

    // Law degrees: component s linear, component o shaped.
    const std::size_t s = crossVariation ? 1 : 0, o = 1 - s;
    // A law of component o has to meet a junction value and, at the tip, a value and c
    // derivatives. These c + 2 conditions need degree c + 1: 2 for c = 1 and 3 for c = 2.
    // Component s meets only its two end values, so degree 1 is enough.
    std::size_t g1[2], g2[2];
    g1[s] = c >= 1 ? 1 : 0;
    g1[o] = c == 1 ? 2 : (c == 2 ? 3 : 0);
    g2[s] = c == 2 ? 1 : 0;
    g2[o] = c == 2 ? 3 : 0;
    const QEL_KnotVector K = strip->getFitKnotVector();
    std::size_t p = degree;
    // The increment over the strip's fit degree comes to 0, 2 or 3 for c = 0, 1 or 2, so a fit
    // degree of 3 gives 3, 5 or 6. The unsigned subtractions cannot wrap, because for c >= 1 the
    // law degrees in them are at least 1.
    if (p == 0) {
        std::size_t increment = 0;
        if (c == 1) {
            const std::size_t e = std::max(g1[1] - 1, g1[0]);
            increment = e <= 2 ? 2 : e;
        } else if (c == 2) {
            const std::size_t e = std::max(std::max(g2[0], g1[0]), std::max(g2[1], g1[1]) - 1);
            increment = e <= 3 ? 3 : e;
        }
        p = K.getDegree() + increment;
    }
    // The strip rows take the indices p - d .. p and the rings around the centre 0 .. 2. With p >=
    // d + 3 they do not overlap; d = 2 therefore needs at least degree 5.
    p = std::max(p, d + 3);
    if (p > QEL_KnotVector::MAX_DEGREE)
        return false;
    const double dp = static_cast<double>(p);

    const QEL_Interval domain = strip->getDomain();
    const double length = domain.getLength();
    if (!domain.isValid() || !std::isfinite(length) || length <= 0.0 || domain.isDecreasing())
        return false;
    const double q = 0.25 * length;
    double t[5];
    // The last parameter is the domain's maximum itself, so the closing end of the strip carries
    // no rounding error.
    for (int k = 0; k <= 4; ++k)
        t[k] = k == 4 ? domain.getMax() : domain.getValueAtBarycentricCoordinate(0.25 * k);
    // Start quarter (towards the tip, backwards), triangle quarters 0 and 1, end quarter.
    const QEL_Interval startQuarter(t[1], t[0]), endQuarter(t[3], t[4]);
    const QEL_Interval triangleQuarter[2] = {QEL_Interval(t[1], t[2]), QEL_Interval(t[2], t[3])};

    // Tip data and the law values at the junction points.
    const QEL_2dVector Vm(0.0, -q), Vp(0.0, q);
    TipLaw A, B;
    QEL_2dPoint C[3], E[3];
    for (int k = 0; k < 3; ++k)
        C[k] = E[k] = QEL_2dPoint(0.0, 0.0);
    if (c >= 1) {
        ListOfQEL_Surface3dPoint ends;
        get_surface_points(c, strip, domain, raw, ends);
        // c = 2 needs germs of depth 4, since its tip conditions go up to the partial (2, 2).
        if (ends.size() != 2 || !finiteGerm(ends[0]) || !finiteGerm(ends[1]) ||
            ends[0].getDerivativeDepth() < c * c || ends[1].getDerivativeDepth() < c * c)
            return false;
        const QEL_Surface3dPoint &PS = ends[0], &PE = ends[1];
        // At the tip, the direction across one quarter is the boundary direction of the other. The
        // start quarter's law value is therefore the end side's tangent written in the partials of
        // the start germ, and the other way round for the end quarter.
        A.value = asPoint(PS.getImage(PE.getTangent(Vp)));
        B.value = asPoint(PE.getImage(PS.getTangent(Vm)));
        if (c == 2) {
            // The second-order values follow the same idea, but the part that the first-order
            // values already produce in the quarter's own germ is subtracted first. A.value and
            // B.value must therefore both be set by now.
            A.value2 = asPoint(PS.getImage(PE.getNonLinearPart(0, 2, vec(B.value), Vp) -
                                           PS.getNonLinearPart(2, 0, vec(A.value), Vm)));
            B.value2 = asPoint(PE.getImage(PS.getNonLinearPart(0, 2, vec(A.value), Vm) -
                                           PE.getNonLinearPart(2, 0, vec(B.value), Vp)));
        }
        const double a = A.value.at(s), b = B.value.at(s), vm = Vm.at(s), vp = Vp.at(s);
        // The junction values mirror each other: swapping a with b and vm with vp swaps C[0] and
        // C[2] and leaves C[1]. With a = b = 0, vm = -4 and vp = 4 they are -1, 0 and 1.
        C[0].at(s) = (19.0 * a + b) / 72.0 + vm / 4.0;
        C[1].at(s) = (a + b) / 18.0;
        C[2].at(s) = (19.0 * b + a) / 72.0 + vp / 4.0;
        // A linear law has the difference of its end values as its derivative. solveTip reads
        // these s components as known, so they must be set before it is called.
        A.d1.at(s) = a - C[0].at(s);
        B.d1.at(s) = b - C[2].at(s);
        if (c == 2) {
            const double a2 = A.value2.at(s), b2 = B.value2.at(s);
            E[0].at(s) = (47.0 * C[0].at(s) - 66.0 * C[1].at(s) + C[2].at(s)) / 138.0 + (47.0 * a2 + b2) / 276.0 -
                         vm / 3.0;
            E[1].at(s) = (C[0].at(s) - 20.0 * C[1].at(s) + C[2].at(s)) / 23.0 + (a2 + b2) / 46.0;
            E[2].at(s) = (C[0].at(s) - 66.0 * C[1].at(s) + 47.0 * C[2].at(s)) / 138.0 + (47.0 * b2 + a2) / 276.0 -
                         vp / 3.0;
            A.d21.at(s) = a2 - E[0].at(s);
            B.d21.at(s) = b2 - E[2].at(s);
        }
        // Component o: the mixed partials of the tip patch agree from both sides.
        solveTip(PE, PS, B, A, Vp, Vm, 1, 1, s, B.d1, A.d1);
        // The order must rise: the solves of order 3 read the d1 found above, and the one of order
        // 4 reads d21 and d2. The two solves of order 3 do not depend on each other.
        if (c == 2) {
            solveTip(PE, PS, B, A, Vp, Vm, 2, 1, s, B.d21, A.d2);
            solveTip(PE, PS, B, A, Vp, Vm, 1, 2, s, B.d2, A.d21);
            solveTip(PE, PS, B, A, Vp, Vm, 2, 2, s, B.d22, A.d22);
        }
        const double vmo = Vm.at(o), vpo = Vp.at(o);
        if (c == 1) {
            // ao and bo are the middle control points of the quadratic tip laws, the same value
            // set_laws1 writes for degree 2. They need the o components of d1 from solveTip.
            const double ao = A.value.at(o) - A.d1.at(o) / 2.0, bo = B.value.at(o) - B.d1.at(o) / 2.0;
            C[0].at(o) = (48.0 * ao + 2.0 * bo) / 115.0 + vmo / 5.0;
            C[1].at(o) = 10.0 * (ao + bo) / 115.0;
            C[2].at(o) = (2.0 * ao + 48.0 * bo) / 115.0 + vpo / 5.0;
        } else {
            // Gives the cubic law's control point next to the junction, as set_laws1 does for
            // degree 3. Value 1 with derivatives 3 and 6 yields 1 - 2 + 1 = 0.
            auto near = [o](QEL_2dPoint const& v, QEL_2dVector const& v1, QEL_2dVector const& v2) {
                return v.at(o) - (2.0 / 3.0) * v1.at(o) + v2.at(o) / 6.0;
            };
            const double ao = near(A.value, A.d1, A.d2), bo = near(B.value, B.d1, B.d2);
            C[0].at(o) = (87.0 * ao + 3.0 * bo) / 168.0 + vmo / 6.0;
            C[1].at(o) = 3.0 * (ao + bo) / 28.0;
            C[2].at(o) = (3.0 * ao + 87.0 * bo) / 168.0 + vpo / 6.0;
            const double a2 = near(A.value2, A.d21, A.d22), b2 = near(B.value2, B.d21, B.d22);
            E[0].at(o) = (63.0 * C[0].at(o) - 88.0 * C[1].at(o) + C[2].at(o)) / 248.0 + (189.0 * a2 + 3.0 * b2) / 496.0 -
                         vmo / 4.0;
            E[1].at(o) = (C[0].at(o) - 26.0 * C[1].at(o) + C[2].at(o)) / 31.0 + 3.0 * (a2 + b2) / 62.0;
            E[2].at(o) = (C[0].at(o) - 88.0 * C[1].at(o) + 63.0 * C[2].at(o)) / 248.0 + (3.0 * a2 + 189.0 * b2) / 496.0 -
                         vpo / 4.0;
        }
        for (TipLaw const* tip : {&A, &B})
            if (!finite(vec(tip->value)) || !finite(vec(tip->value2)) || !finite(tip->d1) || !finite(tip->d2) ||
                !finite(tip->d21) || !finite(tip->d22))
                return false;
        for (int k = 0; k < 3; ++k)
            if (!finite(vec(C[k])) || !finite(vec(E[k])))
                return false;
    }

    // Exact boundary: a single polynomial span, or a rational one with end weights 1.
    StripRows single;
    if (!openStripRows(strip.DataPtr(), domain, raw, p, single))
        return false;
    Side& side = single.side;
    const QEL_NurbsCurve3d_ptr exact = single.exact;
    const bool rational = single.rational;
    const double w = single.smoothing;
    QEL_ListOfDouble const& params = single.params;

    MatrixOfQEL_3dPoint M(p + 1, p + 1);
    for (std::size_t i = 0; i <= p; ++i)
        for (std::size_t j = 0; j <= p; ++j)
            M(i, j) = QEL_3dPoint::Origin;
    // In G[k](i, j, l) the corner (p, 0, 0) is junction k, (0, p, 0) is junction k + 1 and (0, 0,
    // p) is the centre; l counts rows inward from the strip. In M the centre is (0, 0), the tip
    // (p, p), junction 0 is (0, p) and junction 2 is (p, 0).
    TriangleGridOfQEL_3dPoint G[2] = {TriangleGridOfQEL_3dPoint(p + 1), TriangleGridOfQEL_3dPoint(p + 1)};
    for (auto& grid : G)
        for (std::size_t k = 0; k < grid.size(); ++k)
            grid[k] = QEL_3dPoint::Origin;
    QEL_MatrixOfDouble W(p + 1, p + 1, 1.0);
    QEL_TriangleGridOfDouble TW[2] = {QEL_TriangleGridOfDouble(p + 1, 1.0), QEL_TriangleGridOfDouble(p + 1, 1.0)};

    // Rows 0 .. d of one quarter: exact or fitted row 0, fitted rows next to it.
    QEL_NurbsCurve1d lambda[2], mu[2];
    auto quarterRows = [&](QEL_Interval const& range, ListOfQEL_3dPoint const& exactRow, bool triangle,
                           auto const& rowWeights, ListOfQEL_3dPoint* rows) {
        // The sampling uses whatever lambda and mu hold at this moment, so linearLaws or tipLaws
        // has to run for the same quarter first.
        side.range = range;
        ListOfQEL_3dPoint samples[3];
        if (!sampleRows(side, params, c, p, lambda, mu, samples))
            return false;
        for (std::size_t l = 0; l <= d; ++l) {
            if (l == 0 && exact.IsValid()) {
                rows[0] = exactRow;
                continue;
            }
            const QEL_ListOfDouble weights = rational ? rowWeights(l) : QEL_ListOfDouble();
            // A triangle loses one control point with each row inward, so its row l has degree p -
            // l. The rows of the tip patch all have degree p.
            if (!fitRow(samples[l], params, triangle ? p - l : p, rational ? &weights : nullptr, w, rows[l]))
                return false;
        }
        return true;
    };
    auto linearLaws = [&](QEL_2dPoint const& from, QEL_2dPoint const& to, QEL_2dPoint const& from2,
                          QEL_2dPoint const& to2) {
        // Adjacent quarters take the same C and E at their common junction, so the laws run on
        // without a jump from one patch to the next.
        for (std::size_t l = 0; l < 2; ++l) {
            lambda[l] = makeLaw(1);
            mu[l] = makeLaw(1);
            lambda[l].setControlPoint(0, from.at(l));
            lambda[l].setControlPoint(1, to.at(l));
            mu[l].setControlPoint(0, from2.at(l));
            mu[l].setControlPoint(1, to2.at(l));
        }
    };
    auto tipLaws = [&](QEL_2dPoint const& junction, QEL_2dPoint const& junction2, TipLaw const& tip) {
        for (std::size_t l = 0; l < 2; ++l) {
            lambda[l] = makeLaw(g1[l]);
            mu[l] = makeLaw(g2[l]);
        }
        // Two derivatives are enough because g1 and g2 do not exceed 3; the unset ones are not
        // used. Laws of degree 0 stay as makeLaw made them.
        set_laws1(lambda, junction, tip.value, tip.d1, tip.d2, QEL_2dVector::Unset, QEL_2dVector::Unset);
        set_laws1(mu, junction2, tip.value2, tip.d21, tip.d22, QEL_2dVector::Unset, QEL_2dVector::Unset);
    };

    // Triangle quarters.
    for (std::size_t k = 0; k < 2; ++k) {
        ListOfQEL_3dPoint exactRow;
        QEL_ListOfDouble exactWeights;
        if (exact.IsValid()) {
            get_row(exact, triangleQuarter[k], p, exactRow, rational ? &exactWeights : nullptr);
            // get_row neither lowers the degree nor joins spans, so another size means that the
            // quarter is not one span of degree p.
            if (exactRow.size() != p + 1 || (rational && exactWeights.size() != p + 1))
                return false;
        }
        if (rational) {
            // Row 0 takes the strip's weights and the centre gets 1 before the rest of the grid is
            // completed. This has to happen before the rows are fitted, because the fit of row l
            // uses the weights of that row.
            for (std::size_t j = 0; j <= p; ++j)
                TW[k](p - j, j, 0) = exactWeights[j];
            TW[k](0, 0, p) = 1.0;
            completeBezierTriangleGrid(TW[k], 0, 0, 1, freeDistribution);
            if (!positiveWeights(TW[k], TW[k].size()))
                return false;
        }
        linearLaws(C[k], C[k + 1], E[k], E[k + 1]);
        ListOfQEL_3dPoint rows[3];
        auto weights = [&](std::size_t l) {
            QEL_ListOfDouble r;
            for (std::size_t j = 0; j + l <= p; ++j)
                r.Append(TW[k](p - l - j, j, l));
            return r;
        };
        if (!quarterRows(triangleQuarter[k], exactRow, true, weights, rows))
            return false;
        for (std::size_t l = 0; l <= d; ++l)
            for (std::size_t j = 0; j + l <= p; ++j)
                G[k](p - l - j, j, l) = rows[l][j];
    }

    // Tip quarters: the end quarter, then the start quarter.
    ListOfQEL_3dPoint tipRows[2][3];
    ListOfQEL_3dPoint exactTip[2];
    QEL_ListOfDouble tipWeights[2];
    if (exact.IsValid()) {
        for (int e = 0; e < 2; ++e) {
            get_row(exact, e == 0 ? endQuarter : startQuarter, p, exactTip[e], rational ? &tipWeights[e] : nullptr);
            if (exactTip[e].size() != p + 1 || (rational && tipWeights[e].size() != p + 1))
                return false;
        }
    }
    if (rational) {
        // The loop leaves out j = p, where both quarters end at the tip; that weight is set to 1
        // below, together with the centre's.
        for (std::size_t j = 0; j < p; ++j) {
            W(p, j) = tipWeights[0][j];
            W(j, p) = tipWeights[1][j];
        }
        W(0, 0) = W(p, p) = 1.0;
        completeBezierNet(W, 0, 1, 0, 1, freeDistribution, freeDistribution);
        for (std::size_t i = 0; i <= p; ++i)
            for (std::size_t j = 0; j <= p; ++j)
                if (!usable(W(i, j)) || W(i, j) <= 0.0)
                    return false;
    }
    for (int e = 0; e < 2; ++e) {
        const bool end = e == 0;
        // The end quarter starts at junction 2 and the start quarter at junction 0; both laws run
        // towards the tip.
        if (end)
            tipLaws(C[2], E[2], B);
        else
            tipLaws(C[0], E[0], A);
        auto weights = [&](std::size_t l) {
            QEL_ListOfDouble r;
            for (std::size_t j = 0; j <= p; ++j)
                r.Append(end ? W(p - l, j) : W(j, p - l));
            return r;
        };
        if (!quarterRows(end ? endQuarter : startQuarter, exactTip[e], false, weights, tipRows[e]))
            return false;
    }
    for (std::size_t l = 0; l <= d; ++l) {
        // Stopping before j = p - l keeps the quarters from overwriting each other. M(p - 1, p),
        // for instance, belongs to row 0 of the start quarter, though it would also be entry p of
        // the end quarter's row 1.
        for (std::size_t j = 0; j + l < p; ++j) {
            tipNode(M, true, l, j, p) = tipRows[0][l][j];
            tipNode(M, false, l, j, p) = tipRows[1][l][j];
        }
        // The tip control point (and the corners of the inner rows) meet in the mean of both quarters.
        M(p - l, p - l) = 0.5 * (tipRows[0][l][p - l] + tipRows[1][l][p - l]);
    }

    // Both patches at a junction point leave it with the strip's own quarter derivative; on
    // rational rows the step is scaled by the weights so that the boundary stays on the strip.
    QEL_3dVector v[3];
    for (int k = 0; k < 3; ++k) {
        // The first step of a Bezier row of degree p over a length q is q / p times the velocity.
        // With q = 0.5 and p = 5 that is a tenth of it.
        v[k] = (q / dp) * strip->getVelocityAt(t[k + 1], QEL_LIMIT_FROM_BELOW);
        if (!finite(v[k]))
            return false;
    }
    // The end derivative of a rational Bezier row is p times the next weight over the end weight
    // times the step, so the step takes the inverse ratio. An end weight of 1 beside a weight of 2
    // halves it.
    auto step = [rational](double junction, double next) { return rational ? junction / next : 1.0; };
    // Nodes after a junction in the strip's direction add the step, nodes before it subtract it:
    // M(1, p) lies before junction 0, G[0](p - 1, 1, 0) after it.
    M(1, p) = M(0, p) - step(W(0, p), W(1, p)) * v[0];
    G[0](p - 1, 1, 0) = G[0](p, 0, 0) + step(TW[0](p, 0, 0), TW[0](p - 1, 1, 0)) * v[0];
    G[0](1, p - 1, 0) = G[0](0, p, 0) - step(TW[0](0, p, 0), TW[0](1, p - 1, 0)) * v[1];
    G[1](p - 1, 1, 0) = G[1](p, 0, 0) + step(TW[1](p, 0, 0), TW[1](p - 1, 1, 0)) * v[1];
    G[1](1, p - 1, 0) = G[1](0, p, 0) - step(TW[1](0, p, 0), TW[1](1, p - 1, 0)) * v[2];
    M(p, 1) = M(p, 0) + step(W(p, 0), W(p, 1)) * v[2];

    // Centre estimate and radial vectors.
    const QEL_3dPoint J[3] = {G[0](p, 0, 0), G[1](p, 0, 0), M(p, 0)};
    QEL_3dVector D[3], N[3];
    QEL_3dPoint C0;
    if (c == 0) {
        C0 = J[0] + (1.0 / 3.0) * ((J[1] - J[0]) + (J[2] - J[0]));
        for (int k = 0; k < 3; ++k)
            N[k] = J[k] - C0;
    } else {
        const QEL_3dPoint I[3] = {G[0](p - 1, 0, 1), G[1](p - 1, 0, 1), M(p - 1, 0)};
        // A shapeFactor of 0 gives f = 0 and rho = 1, hence the mean of the junctions as for c =
        // 0. A shapeFactor of 1 gives 0.5 and 2, so the centre is estimated from points half a
        // derivative inside the junctions.
        const double f = 0.5 * shapeFactor, rho = 2.0 / (2.0 - shapeFactor);
        QEL_3dPoint X[3];
        for (int k = 0; k < 3; ++k) {
            D[k] = dp * (J[k] - I[k]);
            X[k] = J[k] - f * D[k];
        }
        C0 = X[0] + (1.0 / 3.0) * ((X[1] - X[0]) + (X[2] - X[0]));
        for (int k = 0; k < 3; ++k)
            N[k] = rho * (X[k] - C0);
    }
    // Cc goes in as the estimate and comes back as the centre in use, and N may change with it.
    // The spokes must therefore be built after this call.
    QEL_3dPoint Cc = C0;
    place_star_point(centre, normal, base, Cc, N);
    if (!finite(Cc))
        return false;

    // Spoke germs from the centre to the junction points and their curvature at the centre.
    ListOfQEL_3dPoint germ[3];
    QEL_3dVector S[3];
    // Each spoke germ is a Bezier curve with tangent N at the centre: quadratic for c = 0,
    // otherwise cubic with the derivative D at the junction as well. S is its second derivative at
    // the centre, 2 or 6 times the second difference of its first three points.
    for (int k = 0; k < 3; ++k) {
        germ[k].Append(Cc);
        if (c == 0) {
            germ[k].Append(Cc + 0.5 * N[k]);
        } else {
            germ[k].Append(Cc + N[k] / 3.0);
            germ[k].Append(J[k] - D[k] / 3.0);
        }
        germ[k].Append(J[k]);
        S[k] = (c == 0 ? 2.0 : 6.0) * ((germ[k][2] - germ[k][1]) - (germ[k][1] - germ[k][0]));
    }
    // T holds the mixed derivatives at the centre for triangle 0, triangle 1 and the tip patch, in
    // that order.
    const QEL_3dVector T[3] = {0.5 * (S[2] - S[0] - S[1]) - 2.5 * N[2] - 0.5 * N[0],
                               0.5 * (S[0] - S[1] - S[2]) - 2.5 * N[0] - 0.5 * N[2],
                               0.5 * (S[1] - S[2] - S[0]) - 2.5 * N[1]};

    // The two rings around the centre.
    const double pp = dp * (dp - 1.0);
    // Nodes on a spoke are written into both patches at once, so that the common edges coincide
    // exactly. Spoke 0 separates the tip patch from triangle 0, spoke 1 the two triangles, and
    // spoke 2 triangle 1 from the tip patch.
    M(0, 0) = G[0](0, 0, p) = G[1](0, 0, p) = Cc;
    G[0](1, 0, p - 1) = M(0, 1) = Cc + N[0] / dp;
    G[1](1, 0, p - 1) = G[0](0, 1, p - 1) = Cc + N[1] / dp;
    M(1, 0) = G[1](0, 1, p - 1) = Cc + N[2] / dp;
    // A triangle of degree p divides the mixed derivative by p (p - 1), the four-sided patch by p
    // * p: 20 against 25 for p = 5.
    for (std::size_t k = 0; k < 2; ++k)
        G[k](1, 1, p - 2) = G[k](1, 0, p - 1) + (G[k](0, 1, p - 1) - Cc) + T[k] / pp;
    M(1, 1) = M(1, 0) + (M(0, 1) - M(0, 0)) + T[2] / (dp * dp);
    // The second node on each spoke solves P2 - 2 P1 + P0 = S / (p (p - 1)), so the spoke has the
    // germ's second derivative at the centre.
    G[0](2, 0, p - 2) = M(0, 2) = G[0](1, 0, p - 1) + (G[0](1, 0, p - 1) - Cc) + S[0] / pp;
    G[1](2, 0, p - 2) = G[0](0, 2, p - 2) = G[1](1, 0, p - 1) + (G[1](1, 0, p - 1) - Cc) + S[1] / pp;
    M(2, 0) = G[1](0, 2, p - 2) = M(1, 0) + (M(1, 0) - Cc) + S[2] / pp;

    // Spokes, the triangles' rows beside them and the joins across them.
    const std::size_t m = w != 0.0 ? 1 : d + 1;
    auto spokeNode = [&](std::size_t k, std::size_t i) -> QEL_3dPoint& {
        return k == 2 ? G[1](0, i, p - i) : G[k](i, 0, p - i);
    };
    // The triangle row beside spoke k: G_0(i, 1, .) for spoke 0, G_1(1, i, .) for spoke 2; for
    // spoke 1 the rows of triangle 0 (first) and triangle 1.
    auto sideNode = [&](std::size_t k, bool first, std::size_t i) -> QEL_3dPoint& {
        if (k == 0)
            return G[0](i, 1, p - 1 - i);
        if (k == 2)
            return G[1](1, i, p - 1 - i);
        return first ? G[0](1, i, p - 1 - i) : G[1](i, 1, p - 1 - i);
    };
    auto sideRow = [&](std::size_t k, bool first) {
        // The row beside an edge has p points: the first 2 come from the rings, the last d + 1
        // from the strip rows. The gap is filled on a copy, and the caller writes back the nodes
        // it wants.
        ListOfQEL_3dPoint Q(p);
        Q.resize(p);
        for (std::size_t i = 0; i < p; ++i)
            Q[i] = sideNode(k, first, i);
        completeBezierPolygon(Q, 2, d + 1, freeDistribution);
        return Q;
    };
    for (std::size_t k = 0; k < 3; ++k) {
        ListOfQEL_3dPoint P(p + 1);
        P.resize(p + 1);
        for (std::size_t i = 0; i <= p; ++i)
            P[i] = spokeNode(k, i);
        completeBezierPolygon(P, 3, d + 1, false);
        // Only the nodes between the rings and the strip rows are written, i = 3 .. p - d - 1. For
        // p = d + 3 there are none.
        for (std::size_t i = 3; i + d < p; ++i) {
            spokeNode(k, i) = P[i];
            (k == 0 ? M(0, i) : (k == 1 ? G[0](0, i, p - i) : M(i, 0))) = P[i];
        }
        if (k != 1) {
            const ListOfQEL_3dPoint Q = sideRow(k, true);
            for (std::size_t i = 2; i + d + 2 <= p; ++i)
                sideNode(k, true, i) = Q[i];
            // When w is 0 the join stops short of the strip rows; otherwise it runs to i = p - 1
            // and replaces nodes of them. For p = 6 and d = 2 that is i = 2 .. 3 against 2 .. 5.
            for (std::size_t i = 2; i + m < p + 1; ++i) {
                // The tip patch's row beside the spoke is computed from the spoke and the
                // triangle's row across it, so both must be complete here. For p = 6 and i = 2 the
                // two terms have the weights 4/6 and 2/6.
                const QEL_3dVector a = P[i] - P[i - 1], b = P[i + 1] - P[i], cc = Q[i - 1] - P[i - 1],
                                   e = Q[i] - P[i];
                const double di = static_cast<double>(i);
                (k == 0 ? M(1, i) : M(i, 1)) = P[i] - ((dp - di) / dp) * (b + e) + (di / dp) * (a - cc);
            }
        } else {
            const ListOfQEL_3dPoint Q0 = sideRow(1, true), Q1 = sideRow(1, false);
            // The germ is raised to degree p - 1, that is p points, so Ep[i + 1] exists up to the
            // largest possible i, p - 2.
            ListOfQEL_3dPoint Ep = germ[1];
            while (Ep.size() < p)
                if (!incrementBezierDegree(Ep))
                    return false;
            for (std::size_t i = 2; i + m < p; ++i) {
                const QEL_3dVector a = Ep[i] - Ep[i - 1], b = Ep[i + 1] - Ep[i], h0 = Q0[i] - P[i],
                                   h1 = Q1[i] - P[i];
                const double di = static_cast<double>(i);
                // h is the amount by which the two side offsets miss the join condition, and each
                // triangle gives up half of it. Afterwards the offsets add up to (2 i / p) a - ((p
                // - 1 - i) / p) b, while their difference is unchanged.
                const QEL_3dVector h = h0 + h1 + ((dp - 1.0 - di) / dp) * b - (2.0 * di / dp) * a;
                G[0](1, i, p - 1 - i) = P[i] + h0 - 0.5 * h;
                G[1](i, 1, p - 1 - i) = P[i] + h1 - 0.5 * h;
            }
        }
    }

    // The surfaces, completed inside; handed out only when all three are finite.
    const QEL_KnotVector Kp(p, QEL_Interval::Unit);
    QEL_NurbsSurface3d_ptr tip;
    tip.Create(new (std::nothrow) QEL_NurbsSurface3d(Kp, Kp, rational));
    if (tip.IsNull() || !tip->setControlPoints(M) || (rational && !tip->setControlWeights(W)))
        return false;
    // The counts stand for the two rows along each spoke and the d + 1 rows along the strip;
    // sideCounts below does the same for the three sides of a triangle.
    const std::size_t counts[2] = {2, d + 1};
    MatrixOfQEL_3dPoint check;
    if (!QEL_ConstructionUtils::completeSurface(tip, counts, counts, freeDistribution, freeDistribution) ||
        !tip->getControlPoints(check) || !finiteNet(check))
        return false;
    QEL_TriangleBezierSurface_ptr tris[2];
    const std::size_t sideCounts[3] = {2, 2, d + 1};
    for (std::size_t k = 0; k < 2; ++k) {
        tris[k].Create(new (std::nothrow) QEL_TriangleBezierSurface(p, rational));
        TriangleGridOfQEL_3dPoint grid(p + 1);
        if (tris[k].IsNull() || !tris[k]->isValid() || !tris[k]->setControlPoints(G[k]) ||
            (rational && !tris[k]->setControlWeights(TW[k])) ||
            !QEL_ConstructionUtils::completeSurface(tris[k], sideCounts, freeDistribution) ||
            !tris[k]->getControlPoints(grid) || !finiteGrid(grid))
            return false;
    }
    std::vector<StripPiece> pieces;
    // A fitted boundary only approximates the strip, so the strip's quarters are passed to the
    // meeting test only when the boundary is exact.
    if (exact.IsValid())
        for (QEL_Interval const& quarter : {startQuarter, triangleQuarter[0], triangleQuarter[1], endQuarter})
            pieces.push_back({&*strip, quarter});
    // The retry passes a nonzero degree, so an inner call cannot start a search of its own. When
    // one succeeds, it has already set patch and triangles.
    if (!patchesMeet({patchView(*tip), patchView(*tris[0]), patchView(*tris[1])}, pieces, c, false)) {
        // The automatic degree can be too low for the continuity: the lowest higher one that reaches it.
        if (degree == 0)
            for (std::size_t k = 1; k <= kContinuityDegreeRaise && p + k <= QEL_KnotVector::MAX_DEGREE; ++k)
                if (createDropBlend(strip, centre, normal, base, patch, triangles, p + k, crossVariation,
                                    freeDistribution, shapeFactor))
                    return true;
        return false;
    }
    patch = QEL_Surface3d_ptr(tip);
    triangles[0] = QEL_TriangleSurface_ptr(tris[0]);
    triangles[1] = QEL_TriangleSurface_ptr(tris[1]);
    return true;
}

bool QEL_CreationUtils::createDropBlend(QEL_Strip_ptr const& strip, QEL_3dPoint const& centre,
                                        QEL_3dVector const& normal, ListOfQEL_Geometry3d_ptr const& base,
                                        ListOfQEL_Surface3d_ptr& result, std::size_t degree, bool crossVariation,
                                        bool freeDistribution, double shapeFactor)
{
    // Emptied first, so a failure at any later step leaves an empty list. On success the tip patch
    // comes first, followed by the three pieces of each triangle.
    result.RemoveAll(true);
    QEL_Surface3d_ptr patch;
    QEL_TriangleSurface_ptr triangles[2];
    return createDropBlend(strip, centre, normal, base, patch, triangles, degree, crossVariation, freeDistribution,
                           shapeFactor) &&
           createResultList(patch, triangles, result);
}
