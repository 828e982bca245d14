/*
 * Cuts the surface through samples: iso curves running in the cut direction are taken at
 * parameters along the cut, each is crossed with the tool, and the crossings decide how a piece is
 * made. If all crossings of a cut agree, the piece is a trimmed copy. Otherwise refit() reads
 * points from the iso curves through a map that moves the straight end of the piece onto the
 * crossings, and fits a control net to them. ease() supplies most of these maps and changes
 * nothing beyond a chosen knot. applyTrimming relies on the direction, curve order and side left
 * by the preparation, and writes only to the list it is given.
 */
#include <cmath>
#include <functional>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/math/Line.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceTrimOperator.h"
#include "qel/utils/DistUtils.h"

namespace {

// Fraction of a knot span below which a knot counts as too close to a cut.
constexpr double NEAR_KNOT = 0.05;

// Keeps t on the far side of q, moves f onto x and leaves slope 1 at q; linear: a plain scaling about q.
double ease(double t, double q, double f, double x, bool linear)
{
    // The sign lets one formula serve an end above q and an end below it.
    const double sign = f > q ? 1.0 : -1.0;
    const double dt = (t - q) * sign;
    if (x == f || dt <= 0.0)
        return t;
    const double L = std::fabs(f - q), e = std::fabs(x - q);
    // The curved form divides by L - e, so it needs x strictly nearer to q than f is.
    if (linear || !(L > e))
        return q + sign * dt * e / L;
    // With q = 0, f = 4 and x = 2, r is 0.5: t = 4 goes to 2, t = 2 to about 1.236, and near 0 the
    // parameter hardly changes. The slope of 1 at q makes the map join the unchanged part without
    // a kink.
    const double r = e * 0.25 * e / (L - e);
    return q + sign * 2.0 * (std::sqrt(r * (dt + r)) - r);
}

struct RefitPlan {
    QEL_Interval interval;
    QEL_ListOfDouble removed;
    std::function<double(std::size_t, double)> map; // sample index, parameter -> parameter on the iso curve
};

} // namespace

void QEL_SurfaceTrimOperator::applyTrimming(QEL_NurbsSurface3d_ptr const& S, Pieces& pieces) const
{
    if (S.IsNull() || m_cutDirection < 0)
        return;
    const QEL_ParamDirection c = static_cast<QEL_ParamDirection>(m_cutDirection);
    const QEL_ParamDirection a = static_cast<QEL_ParamDirection>(1 - m_cutDirection);
    const QEL_Interval D = S->getDomain(c);
    // Any seam lies along the cut, as run() refuses input closed across it. The same value goes to
    // the sampling and to the fit.
    const int ea = S->getSeamContinuity(a, 1.490116119385e-08);
    QEL_ListOfDouble s;
    QEL_ApproxUtils::getDiscretePar(S->getKnotVector(a), s, ea, 2);
    const std::size_t m = s.size();
    if (m == 0)
        return;
    // Every curve must exist, because the fit needs a full grid of samples.
    std::vector<QEL_NurbsCurve3d_ptr> iso(m);
    for (std::size_t i = 0; i < m; ++i)
        if (!S->createNurbsIsoCurve(a, s[i], iso[i]) || iso[i].IsNull())
            return;
    const bool two = m_curve2d[0].IsValid() && m_curve2d[1].IsValid();
    const int n = two ? 2 : 1;
    // Cut parameters; every sample must meet the tool.
    std::vector<double> x[2];
    for (int k = 0; k < n; ++k) {
        x[k].resize(m);
        for (std::size_t i = 0; i < m; ++i) {
            double t = QEL_UNSET;
            bool ok = false;
            if (m_curve2d[0].IsValid()) {
                // The iso curve appears in the parameter domain as a straight line with a fixed;
                // it is crossed with the 2D curve there, and the coordinate in c is the cut
                // parameter.
                QEL_2dPoint origin, hit;
                origin[c] = D[0];
                origin[a] = s[i];
                QEL_2dVector dir;
                dir[c] = 1.0;
                dir[a] = 0.0;
                ok = QEL_DistUtils::intersectionPoint(QEL_Line2d(origin, dir), m_curve2d[k], hit, nullptr);
                t = hit[c];
            } else if (m_curve3d.IsValid()) {
                const double d = QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr(iso[i]), m_curve3d, nullptr, nullptr, &t,
                                                            nullptr);
                ok = d != QEL_UNSET;
            } else if (m_trimSurface.IsValid()) {
                QEL_3dPoint p;
                ok = QEL_DistUtils::intersectionPoint(QEL_Curve3d_ptr(iso[i]), m_trimSurface, p, &t, nullptr);
            } else {
                QEL_3dPoint p;
                ok = QEL_DistUtils::intersectionPoint(m_plane, QEL_Curve3d_ptr(iso[i]), p, &t);
            }
            if (!ok || !std::isfinite(t) || t == QEL_UNSET)
                return;
            D.ropeValue(t);
            x[k][i] = t;
        }
    }
    // The extremes of each cut decide the method: equal ones mean an iso line and an exact piece,
    // different ones a refit.
    double lo[2], hi[2];
    for (int k = 0; k < n; ++k) {
        lo[k] = D[1];
        hi[k] = D[0];
        for (double t : x[k]) {
            lo[k] = std::min(lo[k], t);
            hi[k] = std::max(hi[k], t);
        }
    }
    // The ranges as a whole must be apart. Cuts spanning 0.2 to 0.5 and 0.5 to 0.8 already yield
    // no pieces.
    if (two && hi[0] >= lo[1])
        return;
    // Distinct knots within the domain, its ends first and last.
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    S->getKnotVector(c).getCompressedKnotVector(values, mult);
    QEL_ListOfDouble K;
    K.Append(D[0]);
    for (std::size_t j = 0; j < values.size(); ++j)
        if (values[j] > D[0] && values[j] < D[1])
            K.Append(values[j]);
    K.Append(D[1]);
    const std::size_t N = K.size();
    auto lastBelow = [&](double bound) { // last inner knot clearly below bound, else the first
        // With K = 0, 1, 2, 3 and bound 2.02, knot 2 is within 0.05 of a span and is passed over,
        // so the index of knot 1 is returned.
        std::size_t q = 0;
        for (std::size_t j = 1; j + 1 < N; ++j)
            if (K[j] < bound - NEAR_KNOT * (K[j + 1] - K[j]))
                q = j;
        return q;
    };
    auto firstAbove = [&](double bound) { // first inner knot clearly above bound, else the last
        // The mirror case: with the same knots and bound 0.98, knot 1 is too close and the index
        // of knot 2 is returned.
        for (std::size_t j = 1; j + 1 < N; ++j)
            if (K[j] > bound + NEAR_KNOT * (K[j] - K[j - 1]))
                return j;
        return N - 1;
    };
    auto removeUp = [&](std::size_t from, double bound, QEL_ListOfDouble& out) {
        // Collects knots just below the new end, which would leave a sliver of a span there. With
        // knots 0, 1, 2, 3 and an end at 2.03, knot 2 is listed because 0.03 is less than 0.05.
        // K[j + 1] exists because the bound never exceeds the last knot.
        for (std::size_t j = from; j < N && K[j] < bound; ++j)
            if (bound - K[j] < NEAR_KNOT * (K[j + 1] - K[j]))
                out.Append(K[j]);
    };
    auto removeDown = [&](std::size_t from, double bound, QEL_ListOfDouble& out) {
        for (std::size_t j = from; j > 0 && K[j] > bound; --j)
            if (K[j] - bound < NEAR_KNOT * (K[j] - K[j - 1]))
                out.Append(K[j]);
    };
    auto clone = [&](QEL_Interval const* range, Pieces::Kind kind) {
        // S shares its surface with the input, so the trimming is done on a copy.
        QEL_Surface3d_ptr copy(S->clone());
        if (copy.IsNull() || (range && !copy->trim(c, *range)))
            return;
        pieces.add(copy, kind);
    };
    auto refit = [&](RefitPlan const& plan, Pieces::Kind kind) {
        // The knots across the cut are copied, thinned and shortened to the interval of the piece;
        // those along the cut stay as they are.
        QEL_KnotVector kc = S->getKnotVector(c);
        for (std::size_t j = 0; j < plan.removed.size(); ++j)
            kc.removeKnot(plan.removed[j]);
        if (!kc.trimDomain(plan.interval, 1.1920928955078125e-07))
            return;
        QEL_KnotVector const& ka = S->getKnotVector(a);
        QEL_ListOfDouble p;
        // The sample parameters come from the shortened knots, so they suit the net that is fitted
        // to them.
        QEL_ApproxUtils::getDiscretePar(kc, p, -1, 2);
        if (p.size() == 0)
            return;
        const bool cIsU = c == QEL_PARAM_U;
        MatrixOfQEL_3dPoint grid(cIsU ? p.size() : m, cIsU ? m : p.size());
        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t j = 0; j < p.size(); ++j) {
                // The map is applied for each iso curve separately; this is how a straight end in
                // parameters becomes a cut edge that follows the tool.
                const QEL_3dPoint q = iso[i]->getPointAt(plan.map(i, p[j]));
                if (cIsU)
                    grid(j, i) = q;
                else
                    grid(i, j) = q;
            }
        QEL_KnotVector const& ku = cIsU ? kc : ka;
        QEL_KnotVector const& kv = cIsU ? ka : kc;
        const QEL_ApproxUtils::Weight none(0.0, 0.0, 0.0);
        MatrixOfQEL_3dPoint net;
        QEL_ListOfDouble rows, columns;
        double pivot = 0.0;
        QEL_MatrixOfDouble w;
        if (S->isRational())
            S->getControlWeights(w);
        // Weights can be kept only if they split into a factor per row and a factor per column.
        // Otherwise, or with a factor along the cut that is not positive and finite after scaling,
        // the piece is fitted without weights.
        bool decomposed = S->isRational() && QEL_ApproxUtils::isDecomposable(w, rows, columns, pivot);
        QEL_ListOfDouble alongWeights = cIsU ? columns : rows;
        for (std::size_t j = 0; decomposed && j < alongWeights.size(); ++j)
            decomposed = std::isfinite(alongWeights[j] / pivot) && alongWeights[j] / pivot > 0.0;
        QEL_NurbsSurface3d_ptr piece;
        if (!decomposed) {
            const QEL_ListOfSizeType noIndex;
            const QEL_ListOfDouble noParams;
            const MatrixOfQEL_3dVector noDerivs;
            if (!QEL_ApproxUtils::evalDeBoorNet(grid, cIsU ? p : s, cIsU ? s : p, noIndex, noIndex, noDerivs,
                                                noParams, noDerivs, noParams, noDerivs, noParams, noDerivs, noParams,
                                                noDerivs, noDerivs, noDerivs, noDerivs, ku, kv, cIsU ? -1 : ea,
                                                cIsU ? ea : -1, nullptr, net, none, none, false))
                return;
            piece.Create(new QEL_NurbsSurface3d(ku, kv, &net, nullptr));
        } else {
            for (std::size_t j = 0; j < alongWeights.size(); ++j)
                alongWeights[j] /= pivot;
            const QEL_ListOfSizeType noIndex;
            const QEL_ListOfDouble noParams;
            const MatrixOfQEL_3dVector noDerivs;
            MatrixOfQEL_3dPoint across;
            // The fit runs in two passes, first across the cut without weights and then along it
            // with the weights of that direction.
            if (!QEL_ApproxUtils::evalDeBoorNet(c, grid, p, noIndex, noDerivs, noParams, noDerivs, noParams, kc, -1,
                                                nullptr, across, none) ||
                !QEL_ApproxUtils::evalDeBoorNet(a, across, s, noIndex, noDerivs, noParams, noDerivs, noParams, ka, ea,
                                                &alongWeights, net, none))
                return;
            // A weight depends only on the position along the cut and is constant across it,
            // matching the two passes above.
            QEL_MatrixOfDouble weights(net.rowCount(), net.columnCount(), 1.0);
            for (std::size_t i = 0; i < net.rowCount(); ++i)
                for (std::size_t j = 0; j < net.columnCount(); ++j)
                    weights(i, j) = alongWeights[cIsU ? j : i];
            piece.Create(new QEL_NurbsSurface3d(ku, kv, &net, &weights));
        }
        // Samples of a huge input may overflow in the fit.
        for (std::size_t i = 0; i < net.rowCount(); ++i)
            for (std::size_t j = 0; j < net.columnCount(); ++j)
                for (int d = 0; d < 3; ++d)
                    if (!std::isfinite(net(i, j)[d]))
                        return;
        if (piece.IsValid() && piece->isValid())
            pieces.add(QEL_Surface3d_ptr(piece), kind);
    };

    // With create-all off and the side still open, neither this piece nor the one after the cut is
    // made, so a single cut then gives nothing.
    if (m_side == 0 || m_createAll) {
        // A cut on the upper border leaves the whole surface before it, one on the lower border
        // leaves nothing.
        if (lo[0] == hi[0]) {
            const QEL_Interval range(D[0], hi[0]);
            if (hi[0] == D[1])
                clone(nullptr, Pieces::BEFORE);
            else if (lo[0] > D[0])
                clone(&range, Pieces::BEFORE);
        } else if (lo[0] > D[0]) {
            RefitPlan plan;
            // The interval reaches to the highest crossing, and the map pulls that end back to the
            // crossing of each sample. With knots 0, 1, 2, 3, 4 and crossings from 2.5 to 3.5 the
            // interval is [0, 3.5], parameters up to knot 2 stay fixed, and on the sample that
            // crosses at 2.5 the end 3.5 goes to 2.5.
            plan.interval = QEL_Interval(D[0], hi[0]);
            const std::size_t q = lastBelow(lo[0]);
            removeUp(q + 1, hi[0], plan.removed);
            const double qk = K[q], f = hi[0];
            // If no inner knot lies clearly below the cut, there is no part to keep unchanged and
            // the whole range is scaled evenly.
            const bool linear = q == 0;
            plan.map = [&, qk, f, linear](std::size_t i, double t) { return ease(t, qk, f, x[0][i], linear); };
            refit(plan, Pieces::BEFORE);
        }
    }
    // The strip between two cuts is made whatever side is chosen.
    if (two) {
        const QEL_Interval range(lo[0], hi[1]);
        if (lo[0] == hi[0] && lo[1] == hi[1]) {
            clone(lo[0] == D[0] && hi[1] == D[1] ? nullptr : &range, Pieces::MIDDLE);
        } else {
            RefitPlan plan;
            plan.interval = range;
            const std::size_t b = firstAbove(hi[0]), g = lastBelow(lo[1]);
            removeDown(b - 1, lo[0], plan.removed);
            removeUp(g + 1, hi[1], plan.removed);
            const double kb = K[b], kg = K[g], l0 = lo[0], h1 = hi[1];
            // When kb does not exceed kg, the parameters between these knots stay fixed and each
            // end is eased separately.
            if (kb <= kg)
                plan.map = [&, kb, kg, l0, h1](std::size_t i, double t) {
                    if (t < kb && x[0][i] != l0)
                        return ease(t, kb, l0, x[0][i], false);
                    if (t > kg && x[1][i] != h1)
                        return ease(t, kg, h1, x[1][i], false);
                    return t;
                };
            else
                plan.map = [&, l0, h1](std::size_t i, double t) {
                    // No fixed part is left, so the range is stretched linearly from one crossing
                    // to the other. With l0 = 1, h1 = 3 and crossings 1.5 and 2.5, t = 2 stays at
                    // 2 and t = 3 goes to 2.5. The divisor is positive because the cuts were found
                    // to be apart.
                    return x[0][i] + (t - l0) * (x[1][i] - x[0][i]) / (h1 - l0);
                };
            refit(plan, Pieces::MIDDLE);
        }
    }
    if (m_side == 1 || m_createAll) {
        // The last piece starts at the upper cut, which is the only one when there is a single
        // tool.
        const int l = n - 1;
        if (lo[l] == hi[l]) {
            const QEL_Interval range(lo[l], D[1]);
            if (lo[l] == D[0])
                clone(nullptr, Pieces::AFTER);
            else if (hi[l] < D[1])
                clone(&range, Pieces::AFTER);
        } else if (hi[l] < D[1]) {
            RefitPlan plan;
            plan.interval = QEL_Interval(lo[l], D[1]);
            const std::size_t q = firstAbove(hi[l]);
            removeDown(q - 1, lo[l], plan.removed);
            // Here the lowest crossing is the straight end that is moved, and parameters above
            // knot qk stay fixed.
            const double qk = K[q], f = lo[l];
            const bool linear = q == N - 1;
            plan.map = [&, qk, f, linear, l](std::size_t i, double t) { return ease(t, qk, f, x[l][i], linear); };
            refit(plan, Pieces::AFTER);
        }
    }
}
