/*
 * Computes a row of the control net directly from the surface on the other side of a strip.
 * neighbourSurface checks that this is possible, brings that surface to the side's range and knots
 * and extracts its first k + 1 rows with their senses and factors. copyNeighbourRow then applies
 * the chain rule column by column, with rates interpolated linearly between the two ends, and
 * turns the derivative into a point of the row. The first must have succeeded for the frame's
 * order before the second is called.
 */
#include "qel/fitting/detail/SurfaceAlignment.h"

#include "qel/fitting/detail/AlignCoefficients.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

// The surface on the other side of a strip side, for the exact routes that copy its rows
// instead of sampling the strip's germ and fitting.

bool qel_detail::neighbourSurface(SurfaceAlignment const& frame, int side, std::size_t k, NeighbourSurface& out)
{
    QEL_Strip const* strip = frame.strip(side);
    const int depth = static_cast<int>(k);
    // k runs from 1 to below MAX_ROWS, and both the formula depth and the exact depth must reach
    // it. The class test is also what makes the static cast below valid.
    if (!strip || k == 0 || k >= SurfaceAlignment::MAX_ROWS || frame.plane(side) || frame.formulaDepth(side) < depth ||
        frame.exactDepth(side) < depth || !strip->isNurbsLike() || !strip->IsAKindOf(QEL_SurfaceCurveStrip::ClassName()))
        return false;
    QEL_SurfaceCurveStrip const& s = static_cast<QEL_SurfaceCurveStrip const&>(*strip);
    const QEL_SurfaceSide side2 = s.getSurfaceSide();
    if (side2 == QEL_SIDE_NONE)
        return false;
    // Equal flags mean opposite cross senses: at QEL_SIDE_V_MIN with an unreversed strip both are
    // false, so reversed is true and copyNeighbourRow negates the cross rates.
    out.reversed = s.getParamDirectionReverse() == (side2 == QEL_SIDE_V_MAX || side2 == QEL_SIDE_U_MIN);
    const QEL_ParamDirection cross2 = static_cast<QEL_ParamDirection>(SurfaceAlignment::crossDirection(side2));
    const QEL_ParamDirection along2 = static_cast<QEL_ParamDirection>(SurfaceAlignment::alongDirection(side2));
    const QEL_NurbsSurface3d_ptr N = s.getNurbsSurface(true);
    QEL_ListOfDouble const& u = frame.stripParameters(side);
    if (N.IsNull() || !N->isValid() || u.size() < 2)
        return false;
    QEL_Interval S(u.Start(), u.End());
    out.alongSign = u.Start() > u.End() ? -1.0 : 1.0;
    // The surface is turned so that S increases: 5 to 2 becomes -5 to -2. alongSign passes the
    // turn on to the along rates.
    if (u.Start() > u.End()) {
        if (!N->revert(along2))
            return false;
        S = QEL_Interval(-u.Start(), -u.End());
    }
    if (!S.isIncreasing() || (!(N->getDomain(along2) == S) && !N->trim(along2, S)))
        return false;
    QEL_KnotVector kv = N->getKnotVector(along2);
    QEL_KnotVector const& along = frame.alongKnots(side);
    // Only the copied knots are rescaled; the rows keep the neighbour's domain, which
    // copyNeighbourRow uses for its derivatives.
    if (!(kv.getDomain() == along.getDomain()) && !kv.setDomain(along.getDomain()))
        return false;
    if (!kv.isEqual(along, N->getParameterSnapTolerance(along2)))
        return false;
    // The k-th cross derivative needs k + 1 rows, so a lower degree is raised, which keeps the
    // shape.
    if (N->getDegree(cross2) < k && !N->raiseDegree(cross2, k))
        return false;
    out.degree = N->getDegree(cross2);
    if (out.degree < k)
        return false;
    const std::size_t n = frame.rowLength(side);
    for (std::size_t r = 0; r <= k; ++r)
        if (!N->getRowCurve(side2, r, out.rows[r]) || out.rows[r].IsNull() || out.rows[r]->getControlPointCount() != n)
            return false;
    QEL_AlignUtils::getEndSpanFactors(SurfaceAlignment::sideEnd(side2), &N->getKnotVector(cross2), k, out.factors);
    // One clamped polynomial span is a Bezier piece, where the product of rates and derivatives
    // can be formed exactly in control points.
    out.bezier = !N->isRational() && along.isClampedKnotVector(QEL_CURVE_BOTH_ENDS) && along.getSpanCount() == 1;
    return true;
}

namespace {

// One term of the k-th derivative of N(x(s), y(s)) by the chain rule: count times the partial
// of N with one derivative across per x block and one along per y block, times the x rates and
// the y rates of the block sizes.
struct ChainTerm {
    double count = 0.0;
    std::vector<std::size_t> xs, ys;
};

// The terms of order k from the set partitions of k derivatives, every block across or along.
std::vector<ChainTerm> chainTerms(std::size_t k)
{
    // Partitions with equal block sizes add up. For k = 2 there are five terms: x'', y'', x'x' and
    // y'y' with count 1, and x'y' with count 2.
    std::map<std::pair<std::vector<std::size_t>, std::vector<std::size_t>>, double> counts;
    std::vector<std::size_t> block(k, 0);
    std::vector<bool> alongBlock;
    std::function<void(std::size_t)> place = [&](std::size_t i) {
        if (i == k) {
            std::vector<std::size_t> size(alongBlock.size(), 0), xs, ys;
            for (std::size_t b : block)
                ++size[b];
            for (std::size_t b = 0; b < size.size(); ++b)
                (alongBlock[b] ? ys : xs).push_back(size[b]);
            std::sort(xs.begin(), xs.end());
            std::sort(ys.begin(), ys.end());
            counts[{xs, ys}] += 1.0;
            return;
        }
        // Derivative i joins each open block in turn or starts a new one, across and along. A new
        // block takes the next index, so no partition comes up twice.
        for (std::size_t b = 0; b < alongBlock.size(); ++b) {
            block[i] = b;
            place(i + 1);
        }
        for (bool along : {false, true}) {
            block[i] = alongBlock.size();
            alongBlock.push_back(along);
            place(i + 1);
            alongBlock.pop_back();
        }
    };
    place(0);
    std::vector<ChainTerm> terms;
    for (auto const& c : counts) {
        ChainTerm t;
        t.count = c.second;
        t.xs = c.first.first;
        t.ys = c.first.second;
        terms.push_back(t);
    }
    return terms;
}

std::vector<ChainTerm> const& chainTermsOf(std::size_t k)
{
    // Built once, on first use; k must be below MAX_ROWS.
    static const std::vector<ChainTerm> terms[qel_detail::SurfaceAlignment::MAX_ROWS] = {
        chainTerms(0), chainTerms(1), chainTerms(2), chainTerms(3), chainTerms(4)};
    return terms[k];
}

double fallingFactorial(double x, std::size_t m)
{
    // The empty product for m = 0 is 1. For whole x from 0 to m - 1 a factor is 0: x = 3 with m =
    // 2 gives 6, x = 1 with m = 2 gives 0.
    double r = 1.0;
    for (std::size_t i = 0; i < m; ++i)
        r *= x - static_cast<double>(i);
    return r;
}

} // namespace

// Needs the neighbour's rows up to the frame's order and as many rates per end; a null row ends
// the call with the net's row untouched.
void qel_detail::copyNeighbourRow(SurfaceAlignment& frame, int side, NeighbourSurface const& N,
                                  QEL_2dVector const (*rates)[4])
{
    const std::size_t k = static_cast<std::size_t>(frame.order());
    if (k == 0 || k >= SurfaceAlignment::MAX_ROWS)
        return;
    QEL_NurbsCurve3d const* Q[SurfaceAlignment::MAX_ROWS] = {};
    for (std::size_t r = 0; r <= k; ++r)
        if ((Q[r] = N.rows[r].DataPtr()) == nullptr)
            return;
    QEL_ListOfDouble const& t = frame.fitParameters(side);
    const QEL_Interval F(t.Start(), t.End());
    QEL_KnotVector const& along = frame.alongKnots(side);
    const QEL_Interval domain = Q[0]->getDomain();
    const double h = domain.getLength();
    const double pa = static_cast<double>(along.getDegree());
    // The rates at the ends in the neighbour's own senses.
    QEL_2dVector ends[2][4];
    for (int e = 0; e < 2; ++e)
        for (std::size_t s = 0; s < k; ++s)
            ends[e][s] = QEL_2dVector(N.reversed ? -rates[e][s][0] : rates[e][s][0], N.alongSign * rates[e][s][1]);
    ListOfQEL_3dPoint& row = frame.row(k, side);
    const std::size_t n = row.size();
    std::vector<ChainTerm> const& terms = chainTermsOf(k);
    auto cp = [&](std::size_t r, std::ptrdiff_t i, QEL_3dPoint& p) {
        return i >= 0 && static_cast<std::size_t>(i) < n && Q[r]->getControlPoint(static_cast<std::size_t>(i), p);
    };
    for (std::size_t j = 0; j < n; ++j) {
        const SurfaceAlignment::Place place = frame.controlPlace(side, j);
        if (!place.valid)
            continue;
        double w[SurfaceAlignment::MAX_ROWS];
        for (std::size_t r = 0; r <= k; ++r)
            w[r] = Q[r]->getControlWeight(j);
        double c[4][4];
        SurfaceAlignment::crossCoefficients(N.degree, N.factors, w, k, c);
        const double bc = F.getBarycentricCoordinateOf(along.getGrevilleAbscissa(j));
        QEL_2dVector law[4];
        for (std::size_t s = 0; s < k; ++s)
            law[s] = (1.0 - bc) * ends[0][s] + bc * ends[1][s];
        // The rows' along derivatives at the abscissa, off a single Bezier span.
        QEL_Curve3dPoint at[SurfaceAlignment::MAX_ROWS];
        if (!N.bezier) {
            const double tn = domain.getValueAtBarycentricCoordinate(bc);
            bool ok = true;
            // A term with a derivatives across has at most k - a along and uses rows up to a, so
            // row r needs depth k - r and row k none.
            for (std::size_t r = 0; r < k && ok; ++r) {
                const std::size_t depth = r == 0 ? k : k - r;
                at[r] = Q[r]->getCurvePointAt(tn, depth);
                ok = at[r].getDerivativeDepth() >= static_cast<int>(depth);
            }
            if (!ok)
                continue;
        }
        // The y factor times the b-th along derivative of row r at place j: the law values times
        // the evaluated derivative, or on a Bezier span coefficient j of the exact product.
        auto alongPart = [&](ChainTerm const& term, std::size_t r) {
            const std::size_t b = term.ys.size();
            QEL_3dVector v = QEL_3dVector::Zero;
            // With b = 0 both routes take the loop below, where the factors are 1 and the result
            // is control point j itself.
            if (!N.bezier && b > 0) {
                double y = 1.0;
                for (std::size_t s : term.ys)
                    y *= law[s - 1][1];
                return y * at[r].Derivative(b);
            }
            const double jd = static_cast<double>(j);
            for (std::size_t l = 0; l <= b; ++l) {
                // For degree 3, b = 1 and j = 1 the lambdas are 2 and 1, on P2 - P1 and P1 - P0.
                // At j = 0 the second is 0, and skipping it also avoids reaching for a point
                // before the row.
                const double lambda = static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(b, l)) *
                                      fallingFactorial(jd, l) * fallingFactorial(pa - jd, b - l);
                if (lambda == 0.0)
                    continue;
                // Bernstein coefficient l of the product of the b linear factors.
                double beta = 0.0;
                // Each bit of mask picks an end for one factor, and beta is the mean over the
                // picks with l factors at the second end. Two factors that both run from 2 to 4
                // give (2 * 4 + 4 * 2) / 2 = 8 for l = 1.
                for (unsigned mask = 0; mask < (1u << b); ++mask) {
                    std::size_t chosen = 0;
                    double product = 1.0;
                    for (std::size_t f = 0; f < b; ++f) {
                        const bool atEnd = (mask >> f) & 1u;
                        chosen += atEnd ? 1 : 0;
                        product *= ends[atEnd ? 1 : 0][term.ys[f] - 1][1];
                    }
                    if (chosen == l)
                        beta += product;
                }
                beta /= static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(b, l));
                // The b-th forward difference from control point j - l.
                QEL_3dVector delta = QEL_3dVector::Zero;
                const std::ptrdiff_t i0 = static_cast<std::ptrdiff_t>(j) - static_cast<std::ptrdiff_t>(l);
                for (std::size_t m = 0; m <= b; ++m) {
                    QEL_3dPoint p;
                    // NaN carries the failure through the sums to the isFinitePoint test, which
                    // then keeps the old point.
                    if (!cp(r, i0 + static_cast<std::ptrdiff_t>(m), p))
                        return QEL_3dVector(std::nan(""), std::nan(""), std::nan(""));
                    // For b = 2 the signs and binomials give 1, -2, 1.
                    const double sign = (b - m) % 2 == 0 ? 1.0 : -1.0;
                    delta += (sign * static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(b, m))) *
                             (p - QEL_3dPoint::Origin);
                }
                v += (lambda * beta / std::pow(h, static_cast<double>(b))) * delta;
            }
            return v;
        };
        QEL_3dVector T = QEL_3dVector::Zero;
        for (ChainTerm const& term : terms) {
            const std::size_t a = term.xs.size();
            double x = term.count;
            for (std::size_t s : term.xs)
                x *= law[s - 1][0];
            // The partial with a derivatives across and b along: differences of the rows.
            QEL_3dVector partial = alongPart(term, 0);
            if (a > 0) {
                const QEL_3dVector base = partial;
                partial = QEL_3dVector::Zero;
                // c[a - 1][i - 1] weights the difference between row i and row 0; a term without
                // cross derivatives uses row 0 alone.
                for (std::size_t i = 1; i <= a; ++i)
                    partial += c[a - 1][i - 1] * (alongPart(term, i) - base);
            }
            T += x * partial;
        }
        const QEL_3dPoint p = place.rowPointFor(k, T);
        if (isFinitePoint(p))
            row[j] = p;
    }
}
