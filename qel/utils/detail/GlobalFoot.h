#pragma once

#include "qel/math/Interval.h"
#include "qel/nurbs/BezierForm.h"
#include "qel/nurbs/detail/DoubleBlock.h"
#include "qel/utils/detail/FootSearch.h"

#include <cmath>
#include <cstddef>
#include <utility>

/// The global closest-point searches on NURBS curves and surfaces over their Bezier form (kept by
/// the object): every span (patch) is ruled out when the box of its Bezier points lies at least
/// the best distance found away (the piece lies in their convex hull), the one with the nearest
/// box is searched first, and a piece that is not ruled out is halved until it is small enough
/// for a local search of its own. On curves a piece is also settled by the signs of the Bernstein
/// coefficients of the distance's derivative: none or one sign change means no or one stationary
/// point in it. So no piece that could hold a nearer point is left unsearched.
namespace qel_detail {
namespace dist {

/// Halving depth below which a piece goes to a local search (per direction on surfaces).
///@{
constexpr int BEZIER_LEAF_DEPTH_CURVE = 6;
constexpr int BEZIER_LEAF_DEPTH_SURFACE = 3;
///@}

/// A curve piece at the leaf depth whose signs still show more than one stationary point (a
/// rational piece with weights far apart crowds its shape into a sliver of its parameters) is
/// halved on, down to this depth, at most BEZIER_EXTRA_HALVINGS times a search.
constexpr int BEZIER_DEEP_DEPTH_CURVE = 30;
constexpr int BEZIER_EXTRA_HALVINGS = 64;

/// A piece is ruled out when its box is this close to the best distance (relative).
inline bool ruledOut(double lowerBound, double best) { return lowerBound >= best * (1.0 - 1e-12); }

/// A curve piece is ruled out when its bound is no nearer than the best distance by more than
/// the rounding of distances from a point whose coordinates sum to size. A share of the best
/// distance would be too wide a margin far from the curve, where the distance changes by the
/// square of the offset along the curve over twice the distance: it would rule out pieces nearer
/// by far more than rounding.
inline bool ruledOutAt(double lowerBound, double best, double size)
{
    return lowerBound >= best - 2.0 * EPS * (size + best);
}

/// ruledOutAt for the square of the bound, so that the bounds of every span of a curve need no
/// square root: the same test up to the rounding of the square.
inline bool ruledOutAtSq(double boundSq, double best, double size)
{
    const double reach = best - 2.0 * EPS * (size + best);
    return reach <= 0.0 || boundSq >= reach * reach;
}

/// Squared distance from p (dimension doubles) to the box of lows then highs.
inline double boxDistanceSq(double const* p, size_t dimension, double const* box)
{
    double sum = 0.0;
    for (size_t c = 0; c < dimension; ++c) {
        const double lo = box[c], hi = box[dimension + c];
        const double gap = p[c] < lo ? lo - p[c] : (p[c] > hi ? p[c] - hi : 0.0);
        sum += gap * gap;
    }
    return sum;
}

/// Distance from p (dimension doubles) to the box of lows then highs.
inline double boxDistance(double const* p, size_t dimension, double const* box)
{
    return std::sqrt(boxDistanceSq(p, dimension, box));
}

/// Distance from p to the box of count homogeneous points of the given stride (weight last when
/// rational).
inline double pointsBoxDistance(double const* p, size_t dimension, double const* points, size_t count, size_t stride,
                                bool rational)
{
    double sum = 0.0;
    for (size_t c = 0; c < dimension; ++c) {
        double lo, hi;
        homogeneousRange(points, count, dimension, stride, rational, c, lo, hi);
        const double gap = p[c] < lo ? lo - p[c] : (p[c] > hi ? p[c] - hi : 0.0);
        sum += gap * gap;
    }
    return std::sqrt(sum);
}

/// The index of the point nearest to p among count homogeneous points.
inline size_t nearestPoint(double const* p, size_t dimension, double const* points, size_t count, size_t stride,
                           bool rational)
{
    size_t best = 0;
    double bestSq = HUGE_VAL;
    for (size_t i = 0; i < count; ++i) {
        double const* q = points + i * stride;
        double sq = 0.0;
        for (size_t c = 0; c < dimension; ++c) {
            const double x = (rational ? q[c] / q[dimension] : q[c]) - p[c];
            sq += x * x;
        }
        if (sq < bestSq) {
            bestSq = sq;
            best = i;
        }
    }
    return best;
}

/// de Casteljau split of the p + 1 points P[i * step] (stride doubles) at u: the lower half into
/// L, the upper into U (same layout); P may be L or U.
inline void splitBezier(double const* P, size_t step, size_t p, size_t stride, double u, double* L, double* U,
                        double* work)
{
    for (size_t i = 0; i <= p; ++i)
        for (size_t c = 0; c < stride; ++c)
            work[i * stride + c] = P[i * step + c];
    for (size_t r = 0; r <= p; ++r) {
        for (size_t c = 0; c < stride; ++c) {
            L[r * step + c] = work[c];
            U[(p - r) * step + c] = work[(p - r) * stride + c];
        }
        for (size_t i = 0; i + r < p; ++i)
            for (size_t c = 0; c < stride; ++c)
                work[i * stride + c] = (1.0 - u) * work[i * stride + c] + u * work[(i + 1) * stride + c];
    }
}

/// Pascal's triangle up to row 3 MAX_SIGN_DEGREE, made at compile time: the binomial coefficients
/// of the Bernstein products in the sign test.
constexpr size_t MAX_SIGN_DEGREE = 16;
struct PascalTriangle {
    double row[3 * MAX_SIGN_DEGREE + 1][3 * MAX_SIGN_DEGREE + 1];
};
constexpr PascalTriangle makePascalTriangle()
{
    PascalTriangle t{};
    for (size_t n = 0; n <= 3 * MAX_SIGN_DEGREE; ++n)
        for (size_t k = 0; k <= n; ++k)
            t.row[n][k] = k == 0 || k == n ? 1.0 : t.row[n - 1][k - 1] + t.row[n - 1][k];
    return t;
}
inline constexpr PascalTriangle PASCAL = makePascalTriangle();

/// The binomial rows of the products in the sign test of a piece of degree deg: the rational
/// numerator's (deg - 1 by deg into 2 deg - 1) and the derivative's (deg by ny into deg + ny).
struct SignTestRows {
    static constexpr size_t MAX = MAX_SIGN_DEGREE;
    size_t deg = 0, ny = 0;
    double const *a = nullptr, *b = nullptr, *c = nullptr, *m = nullptr, *n = nullptr, *k = nullptr;
    bool usable = false;
    SignTestRows(size_t degree, size_t dimension, bool rational)
    {
        if (degree < 1 || degree > MAX || dimension > 3)
            return;
        deg = degree;
        ny = rational ? 2 * deg - 1 : deg - 1;
        a = PASCAL.row[deg - 1];
        b = PASCAL.row[deg];
        c = PASCAL.row[2 * deg - 1];
        m = PASCAL.row[deg];
        n = PASCAL.row[ny];
        k = PASCAL.row[deg + ny];
        usable = true;
    }
    /// The number of coefficients of the derivative's product.
    size_t count() const { return deg + ny + 1; }
};

/// The polynomial of degree n with the Bernstein coefficients c at u in [0, 1]: Horner's rule in
/// u / (1 - u), or in (1 - u) / u above the middle, so that no power grows.
inline double bernsteinValue(double const* c, size_t n, double u)
{
    double const* binomial = PASCAL.row[n];
    const bool low = u <= 0.5;
    const double s = low ? u / (1.0 - u) : (1.0 - u) / u;
    double sum = low ? c[n] : c[0], power = 1.0;
    for (size_t k = 1; k <= n; ++k) {
        sum = sum * s + (low ? c[n - k] : c[k]) * binomial[k];
        power *= low ? 1.0 - u : u;
    }
    return sum * power;
}

/// The root in [0, 1] of the polynomial of degree n with the Bernstein coefficients c, which is not
/// above zero at 0 and not below it at 1 (one sign change), by Newton's steps from start kept in
/// the bracket by bisection: where the coefficients' polygon crosses zero is only near the root,
/// and a start on the root itself spares the local search its evaluations.
inline double bernsteinRoot(double const* c, size_t n, double start)
{
    constexpr size_t MAX = 3 * MAX_SIGN_DEGREE;
    if (n == 0 || n > MAX || !(c[0] <= 0.0 && c[n] >= 0.0) || !(start >= 0.0 && start <= 1.0))
        return start;
    // The derivative's coefficients, and the rounding below which the value tells no side of the
    // root.
    double d[MAX];
    double noise = std::fabs(c[0]);
    for (size_t i = 0; i < n; ++i) {
        d[i] = static_cast<double>(n) * (c[i + 1] - c[i]);
        noise += std::fabs(c[i + 1]);
    }
    noise *= 4.0 * static_cast<double>(n) * EPS;
    double lo = 0.0, hi = 1.0, u = start;
    for (int k = 0; k < 64; ++k) {
        const double g = bernsteinValue(c, n, u);
        if (!(std::fabs(g) > noise))
            return u;
        (g < 0.0 ? lo : hi) = u;
        const double slope = bernsteinValue(d, n - 1, u);
        double next = slope > 0.0 ? u - g / slope : 0.5 * (lo + hi);
        if (!(next > lo && next < hi))
            next = 0.5 * (lo + hi);
        // Newton's steps converge quadratically: after one this short the next is below rounding.
        if (std::fabs(next - u) <= 1e-8 || !(hi - lo > 1e-13))
            return next;
        u = next;
    }
    return u;
}

/// stationarySignChanges below in a fixed dimension.
template <size_t dimension>
int stationarySignChangesIn(SignTestRows const& rows, double const* p, double const* P, size_t stride, bool rational,
                            double& root, int& firstSign, double* coefficients)
{
    constexpr size_t MAX = SignTestRows::MAX;
    const size_t deg = rows.deg, ny = rows.ny;
    // x = A - p w (degree deg) and y = the derivative's numerator (A' w - A w' for rational
    // pieces, A' otherwise), then g = x . y.
    double x[MAX + 1][dimension], y[2 * MAX][dimension];
    double w[MAX + 1];
    for (size_t i = 0; i <= deg; ++i) {
        w[i] = rational ? P[i * stride + dimension] : 1.0;
        for (size_t c = 0; c < dimension; ++c)
            x[i][c] = P[i * stride + c] - p[c] * w[i];
    }
    if (!rational) {
        for (size_t j = 0; j < deg; ++j)
            for (size_t c = 0; c < dimension; ++c)
                y[j][c] = P[(j + 1) * stride + c] - P[j * stride + c];
    } else {
        for (size_t k = 0; k <= ny; ++k)
            for (size_t c = 0; c < dimension; ++c)
                y[k][c] = 0.0;
        for (size_t i = 0; i < deg; ++i)
            for (size_t j = 0; j <= deg; ++j) {
                const double f = rows.a[i] * rows.b[j] / rows.c[i + j];
                const double dw = w[i + 1] - w[i];
                for (size_t c = 0; c < dimension; ++c) {
                    const double dA = P[(i + 1) * stride + c] - P[i * stride + c];
                    y[i + j][c] += f * (dA * w[j] - P[j * stride + c] * dw);
                }
            }
    }
    const size_t ng = deg + ny;
    int changes = 0, sign = 0;
    double previous = 0.0;
    size_t at = 0;
    for (size_t k = 0; k <= ng; ++k) {
        double g = 0.0;
        const size_t lo = k > ny ? k - ny : 0, hi = k < deg ? k : deg;
        for (size_t i = lo; i <= hi; ++i) {
            double dot = 0.0;
            for (size_t c = 0; c < dimension; ++c)
                dot += x[i][c] * y[k - i][c];
            g += rows.m[i] * rows.n[k - i] * dot;
        }
        g /= rows.k[k];
        // Coefficients that overflow (weights far apart) decide nothing.
        if (!std::isfinite(g))
            return -1;
        if (coefficients)
            coefficients[k] = g;
        const int s = g > 0.0 ? 1 : (g < 0.0 ? -1 : 0);
        if (s != 0) {
            if (sign == 0)
                firstSign = s;
            if (sign != 0 && s != sign && changes++ == 0)
                root = (static_cast<double>(at) + (static_cast<double>(k - at) * previous) / (previous - g)) /
                       static_cast<double>(ng);
            sign = s;
            previous = g;
            at = k;
        }
    }
    return changes;
}

/// The number of sign changes of the Bernstein coefficients of the derivative of half the squared
/// distance from p along the Bezier piece P (deg + 1 points of the given stride), zeros skipped:
/// its number of stationary points in the open piece is at most that and of the same parity. -1
/// when the degree is too high for the fixed buffers or a coefficient is not finite. root
/// receives where the coefficients' polygon crosses zero at the first change (a fraction of the
/// piece), a start for Newton, and firstSign the sign of the first coefficient that is not zero
/// (positive: the distance grows from the piece's start, so that one change is a maximum). Where
/// coefficients is not null it receives the coefficients (SignTestRows::count() of them, or fewer
/// when the result is -1).
inline int stationarySignChanges(SignTestRows const& rows, double const* p, size_t dimension, double const* P,
                                 size_t stride, bool rational, double& root, int& firstSign,
                                 double* coefficients = nullptr)
{
    if (!rows.usable)
        return -1;
    // The coordinates' loops unrolled.
    switch (dimension) {
    case 1:
        return stationarySignChangesIn<1>(rows, p, P, stride, rational, root, firstSign, coefficients);
    case 2:
        return stationarySignChangesIn<2>(rows, p, P, stride, rational, root, firstSign, coefficients);
    case 3:
        return stationarySignChangesIn<3>(rows, p, P, stride, rational, root, firstSign, coefficients);
    default:
        return -1;
    }
}

/// Runs local(lo, hi, start, t) -> distance (t the foot's parameter) on every piece of the curve
/// over range that the bounds cannot rule out against best; best and bestT follow the local
/// results. False when the pieces do not cover the range (nothing was searched).
template <class Local>
bool bezierCurveSearch(QEL_BezierPieces const& B, double const* p, QEL_Interval const& range, double& best,
                       double& bestT, Local const& local)
{
    const size_t deg = B.degree, dim = B.dimension, stride = B.stride, order = deg + 1;
    const size_t piece = order * stride;
    const double lo = range.getMin(), hi = range.getMax();
    if (B.count == 0 || !(lo <= hi))
        return false;
    // Scratch: a work row, two clip buffers and a stack of pieces.
    const size_t slots = 2 * BEZIER_DEEP_DEPTH_CURVE + 4;
    if (B.scratch.size() < (slots + 3) * piece)
        B.scratch.resize((slots + 3) * piece);
    double* work = B.scratch.data();
    double* clip = work + piece;
    double* scrap = clip + piece;
    double* pool = scrap + piece;
    struct Piece {
        double a, b;
        int depth;
    };
    Piece stack[2 * BEZIER_DEEP_DEPTH_CURVE + 4];
    int extra = BEZIER_EXTRA_HALVINGS;
    bool stationary = false;
    const SignTestRows rows(deg, dim, B.rational);
    double coefficients[3 * MAX_SIGN_DEGREE];
    double size = 0.0;
    for (size_t c = 0; c < dim; ++c)
        size += std::fabs(p[c]);
    auto outOfReach = [&](double bound, double nearest) { return ruledOutAt(bound, nearest, size); };
    auto searchPiece = [&](size_t k, double boundSq) {
        double a = B.ranges[2 * k], b = B.ranges[2 * k + 1];
        if (b <= lo || a >= hi || ruledOutAtSq(boundSq, best, size))
            return;
        // The span's own points until it is clipped or halved.
        double const* own = B.points.data() + k * piece;
        if (lo > a || hi < b) {
            for (size_t i = 0; i < piece; ++i)
                pool[i] = own[i];
            own = nullptr;
            if (lo > a) {
                splitBezier(pool, stride, deg, stride, (lo - a) / (b - a), scrap, pool, work);
                a = lo;
            }
            if (hi < b) {
                splitBezier(pool, stride, deg, stride, (hi - a) / (b - a), pool, scrap, work);
                b = hi;
            }
        }
        int top = 0;
        stack[top++] = {a, b, 0};
        while (top > 0) {
            const Piece cur = stack[--top];
            double const* P = own && top == 0 && cur.depth == 0 ? own : pool + static_cast<size_t>(top) * piece;
            if (P != own && outOfReach(pointsBoxDistance(p, dim, P, order, stride, B.rational), best))
                continue;
            double root = 0.5;
            int firstSign = 0;
            const int changes =
                stationarySignChanges(rows, p, dim, P, stride, B.rational, root, firstSign, coefficients);
            double start = QEL_UNSET;
            // No stationary point, or one that is a maximum of the distance.
            if (changes == 0 || (changes == 1 && firstSign > 0)) {
                // Monotone: its nearest point is an end, a curve point.
                double d0 = 0.0, d1 = 0.0;
                double const* e0 = P;
                double const* e1 = P + deg * stride;
                for (size_t c = 0; c < dim; ++c) {
                    const double x0 = (B.rational ? e0[c] / e0[dim] : e0[c]) - p[c];
                    const double x1 = (B.rational ? e1[c] / e1[dim] : e1[c]) - p[c];
                    d0 += x0 * x0;
                    d1 += x1 * x1;
                }
                const double d = std::sqrt(d0 < d1 ? d0 : d1);
                if (outOfReach(d, best) || (bestT == (d0 < d1 ? cur.a : cur.b)))
                    continue;
                start = d0 < d1 ? cur.a : cur.b;
            } else if (changes == 1 && stationary && bestT > cur.a && bestT < cur.b) {
                // Its only stationary point is the foot found.
                continue;
            } else if (changes == 1) {
                start = cur.a + (cur.b - cur.a) * bernsteinRoot(coefficients, rows.count() - 1, root);
            } else if (changes != 1 && deg > 1 &&
                       (cur.depth < BEZIER_LEAF_DEPTH_CURVE ||
                        (changes > 1 && cur.depth < BEZIER_DEEP_DEPTH_CURVE && extra-- > 0))) {
                double* L = pool + static_cast<size_t>(top) * piece;
                double* U = L + piece;
                if (P != own) {
                    for (size_t i = 0; i < piece; ++i)
                        clip[i] = P[i];
                    P = clip;
                }
                splitBezier(P, stride, deg, stride, 0.5, L, U, work);
                const double mid = 0.5 * (cur.a + cur.b);
                const double dl = pointsBoxDistance(p, dim, L, order, stride, B.rational);
                const double du = pointsBoxDistance(p, dim, U, order, stride, B.rational);
                // The nearer half goes on top, so that its result can rule out the other.
                if (dl <= du) {
                    for (size_t i = 0; i < piece; ++i)
                        std::swap(L[i], U[i]);
                    stack[top++] = {mid, cur.b, cur.depth + 1};
                    stack[top++] = {cur.a, mid, cur.depth + 1};
                } else {
                    stack[top++] = {cur.a, mid, cur.depth + 1};
                    stack[top++] = {mid, cur.b, cur.depth + 1};
                }
                continue;
            }
            if (!isFinite(start)) {
                const size_t i = nearestPoint(p, dim, P, order, stride, B.rational);
                start = cur.a + (cur.b - cur.a) * static_cast<double>(i) / static_cast<double>(deg);
            }
            // a + (b - a) x rounds past b (to 0 on [-12.5, -2e-234]): the start is kept in the piece.
            start = start < cur.a ? cur.a : (start > cur.b ? cur.b : start);
            double t = QEL_UNSET;
            const double d = local(cur.a, cur.b, start, t);
            if (d < best) {
                best = d;
                bestT = t;
                // Not held at an end of its piece.
                stationary = t > cur.a && t < cur.b;
            }
        }
    };
    // The piece with the nearest box first, then the others in order.
    if (B.bounds.size() < B.count)
        B.bounds.resize(B.count);
    size_t first = 0;
    double nearest = HUGE_VAL;
    for (size_t k = 0; k < B.count; ++k) {
        B.bounds[k] = HUGE_VAL;
        if (B.ranges[2 * k + 1] <= lo || B.ranges[2 * k] >= hi)
            continue;
        const double d = boxDistanceSq(p, dim, B.boxes.data() + 2 * dim * k);
        B.bounds[k] = d;
        if (d < nearest) {
            nearest = d;
            first = k;
        }
    }
    if (!(nearest < HUGE_VAL))
        return false;
    searchPiece(first, nearest);
    for (size_t k = 0; k < B.count; ++k)
        if (k != first)
            searchPiece(k, B.bounds[k]);
    return true;
}

/// A range of values, with the product of interval arithmetic.
struct ValueRange {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    void add(double x)
    {
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    ValueRange operator*(ValueRange const& o) const
    {
        ValueRange r;
        for (double x : {lo * o.lo, lo * o.hi, hi * o.lo, hi * o.hi})
            r.add(x);
        return r;
    }
    /// The range times factor, which is not negative.
    ValueRange scaled(double factor) const { return {lo * factor, hi * factor}; }
    /// The least square of the range's values.
    double leastSquare() const { return lo > 0.0 ? lo * lo : (hi < 0.0 ? hi * hi : 0.0); }
};

/// Whether half the squared distance from p is strictly convex over a polynomial patch piece (laid
/// out as for descendsToNeighbour below): its Hessian, Su.Su + (S - p).Suu, Su.Sv + (S - p).Suv and
/// Sv.Sv + (S - p).Svv, bounded by interval arithmetic over the boxes of the piece's points and of
/// their differences, is positive definite throughout. A stationary point in the piece is then its
/// only minimum.
inline bool convexDistance(double const* p, size_t dim, double const* P, size_t pu, size_t pv, size_t stride)
{
    const size_t row = (pv + 1) * stride;
    double h11 = 0.0, h22 = 0.0;
    ValueRange h12{0.0, 0.0};
    for (size_t c = 0; c < dim; ++c) {
        // The differences first, the degrees' factors on their ranges after.
        ValueRange x, su, sv, suu, svv, suv;
        for (size_t i = 0; i <= pu; ++i) {
            double const* r = P + i * row + c;
            for (size_t j = 0; j <= pv; ++j)
                x.add(r[j * stride] - p[c]);
            for (size_t j = 0; j < pv; ++j)
                sv.add(r[(j + 1) * stride] - r[j * stride]);
            for (size_t j = 0; j + 1 < pv; ++j)
                svv.add(r[(j + 2) * stride] - 2.0 * r[(j + 1) * stride] + r[j * stride]);
            if (i == pu)
                continue;
            double const* n = r + row;
            for (size_t j = 0; j <= pv; ++j)
                su.add(n[j * stride] - r[j * stride]);
            for (size_t j = 0; j < pv; ++j)
                suv.add(n[(j + 1) * stride] - n[j * stride] - r[(j + 1) * stride] + r[j * stride]);
            if (i + 1 < pu)
                for (size_t j = 0; j <= pv; ++j)
                    suu.add(n[row + j * stride] - 2.0 * n[j * stride] + r[j * stride]);
        }
        const double fu = static_cast<double>(pu), fv = static_cast<double>(pv);
        su = su.scaled(fu);
        sv = sv.scaled(fv);
        suv = suv.scaled(fu * fv);
        // Linear along a direction: no second derivative along it.
        suu = pu < 2 ? ValueRange{0.0, 0.0} : suu.scaled(fu * (fu - 1.0));
        svv = pv < 2 ? ValueRange{0.0, 0.0} : svv.scaled(fv * (fv - 1.0));
        h11 += su.leastSquare() + (x * suu).lo;
        h22 += sv.leastSquare() + (x * svv).lo;
        const ValueRange cross = su * sv, bend = x * suv;
        h12.lo += cross.lo + bend.lo;
        h12.hi += cross.hi + bend.hi;
    }
    const double off = h12.lo < -h12.hi ? -h12.lo : h12.hi;
    // The margin keeps rounding out of the decision.
    return h11 > 0.0 && h22 > 0.0 && h11 * h22 > off * off * (1.0 + 1e-9);
}

/// Whether a polynomial patch piece (rows of the given stride along u of pv + 1 points) holds no
/// foot: a derivative of half the squared distance, (S - p) . Su or (S - p) . Sv, bounded by
/// interval arithmetic over the boxes of the piece's points and of its hodograph, has one sign
/// over the piece, and the edge it descends to is shared (shared(dir, lower edge)) with a
/// neighbouring piece across which the surface is smooth: that piece holds the edge, and a foot
/// on it would have no descent across it. (Across a crease it could.)
template <class Shared>
bool descendsToNeighbour(double const* p, size_t dim, double const* P, size_t pu, size_t pv, size_t stride,
                         Shared const& shared)
{
    double xlo[3], xhi[3];
    for (size_t c = 0; c < dim; ++c) {
        xlo[c] = HUGE_VAL;
        xhi[c] = -HUGE_VAL;
    }
    const size_t count = (pu + 1) * (pv + 1);
    for (size_t k = 0; k < count; ++k)
        for (size_t c = 0; c < dim; ++c) {
            const double x = P[k * stride + c] - p[c];
            xlo[c] = x < xlo[c] ? x : xlo[c];
            xhi[c] = x > xhi[c] ? x : xhi[c];
        }
    for (int dir = 0; dir < 2; ++dir) {
        const size_t n = dir == 0 ? pu : pv;
        const size_t m = dir == 0 ? pv : pu;
        double glo = 0.0, ghi = 0.0;
        for (size_t c = 0; c < dim; ++c) {
            double ylo = HUGE_VAL, yhi = -HUGE_VAL;
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j <= m; ++j) {
                    const size_t a = dir == 0 ? i * (pv + 1) + j : j * (pv + 1) + i;
                    const size_t b = dir == 0 ? a + (pv + 1) : a + 1;
                    const double y = P[b * stride + c] - P[a * stride + c];
                    ylo = y < ylo ? y : ylo;
                    yhi = y > yhi ? y : yhi;
                }
            const ValueRange g = ValueRange{xlo[c], xhi[c]} * ValueRange{ylo, yhi};
            glo += g.lo;
            ghi += g.hi;
        }
        if ((glo > 0.0 && shared(dir, true)) || (ghi < 0.0 && shared(dir, false)))
            return true;
    }
    return false;
}

/// The same for surfaces: local(uRange, vRange, u, v, uv) -> distance (uv the foot's parameters)
/// on every patch piece over the ranges that the bounds cannot rule out. A leaf is searched over
/// itself and its neighbours in the patch. smooth(dir, x) tells whether the surface is smooth
/// (continuous of order 1) across the patch border at parameter x of direction dir.
template <class Local, class Smooth>
bool bezierSurfaceSearch(QEL_BezierPatches const& B, double const* p, QEL_Interval const& uRange,
                         QEL_Interval const& vRange, double& best, Local const& local, Smooth const& smooth)
{
    const size_t pu = B.degreeU, pv = B.degreeV, dim = B.dimension, stride = B.stride;
    const double ulo = uRange.getMin(), uhi = uRange.getMax(), vlo = vRange.getMin(), vhi = vRange.getMax();
    if (B.countU == 0 || B.countV == 0 || !(ulo <= uhi) || !(vlo <= vhi))
        return false;
    // A patch: (pu + 1) rows of (pv + 1) points, row i along v.
    const size_t count = (pu + 1) * (pv + 1);
    const size_t piece = count * stride;
    const size_t wmax = (pu > pv ? pu : pv) + 1;
    constexpr int LEAF = 2 * BEZIER_LEAF_DEPTH_SURFACE;
    // A leaf whose search left it for a new nearest foot while its box comes nearer than half
    // that foot's distance may hold a nearer minimum (its start descended to another one): it is
    // halved again, down to this depth.
    constexpr int DEEPEST = LEAF + 4;
    const size_t slots = DEEPEST + 3;
    if (B.scratch.size() < wmax * stride + (slots + 2) * piece)
        B.scratch.resize(wmax * stride + (slots + 2) * piece);
    double* work = B.scratch.data();
    double* clip = work + wmax * stride;
    double* scrap = clip + piece;
    double* pool = scrap + piece;
    struct Piece {
        QEL_Interval u, v;
        int depth;
    };
    Piece stack[DEEPEST + 3];
    QEL_2dPoint bestUV = QEL_2dPoint::Unset;
    bool stationary = false;
    // Splits the patch at src in direction u (dir 0) or v into lower and upper at w.
    auto split = [&](double const* src, double* lower, double* upper, int dir, double w) {
        if (dir == 0) {
            for (size_t j = 0; j <= pv; ++j)
                splitBezier(src + j * stride, (pv + 1) * stride, pu, stride, w, lower + j * stride, upper + j * stride,
                            work);
        } else {
            for (size_t i = 0; i <= pu; ++i)
                splitBezier(src + i * (pv + 1) * stride, stride, pv, stride, w, lower + i * (pv + 1) * stride,
                            upper + i * (pv + 1) * stride, work);
        }
    };
    auto searchPatch = [&](size_t i, size_t j) {
        QEL_Interval U(B.uRanges[2 * i], B.uRanges[2 * i + 1]), V(B.vRanges[2 * j], B.vRanges[2 * j + 1]);
        if (U[1] <= ulo || U[0] >= uhi || V[1] <= vlo || V[0] >= vhi)
            return;
        const size_t k = i * B.countV + j;
        if (ruledOut(boxDistance(p, dim, B.boxes.data() + 2 * dim * k), best))
            return;
        double const* src = B.points.data() + k * piece;
        for (size_t c = 0; c < piece; ++c)
            pool[c] = src[c];
        // Clip to the ranges.
        if (ulo > U[0]) {
            split(pool, scrap, pool, 0, (ulo - U[0]) / (U[1] - U[0]));
            U[0] = ulo;
        }
        if (uhi < U[1]) {
            split(pool, pool, scrap, 0, (uhi - U[0]) / (U[1] - U[0]));
            U[1] = uhi;
        }
        if (vlo > V[0]) {
            split(pool, scrap, pool, 1, (vlo - V[0]) / (V[1] - V[0]));
            V[0] = vlo;
        }
        if (vhi < V[1]) {
            split(pool, pool, scrap, 1, (vhi - V[0]) / (V[1] - V[0]));
            V[1] = vhi;
        }
        int top = 0;
        stack[top++] = {U, V, 0};
        while (top > 0) {
            const Piece cur = stack[--top];
            double* P = pool + static_cast<size_t>(top) * piece;
            // An edge inside the patch, or a patch border inside the ranges where the surface is
            // smooth.
            auto shared = [&](int dir, bool lower) {
                QEL_Interval const& own = dir == 0 ? cur.u : cur.v;
                QEL_Interval const& patch = dir == 0 ? U : V;
                QEL_Interval const& range = dir == 0 ? uRange : vRange;
                const double edge = lower ? own.getMin() : own.getMax();
                if (lower ? edge > patch.getMin() : edge < patch.getMax())
                    return true;
                return (lower ? edge > range.getMin() : edge < range.getMax()) && smooth(dir, edge);
            };
            const double bound = pointsBoxDistance(p, dim, P, count, stride, B.rational);
            if (ruledOut(bound, best) || (!B.rational && descendsToNeighbour(p, dim, P, pu, pv, stride, shared)))
                continue;
            // A stationary foot found from a neighbouring leaf settles this one where its box is
            // not much nearer than the foot or the distance is convex over it (not known on
            // rational nets); otherwise the leaf may hold a nearer minimum (on degenerate nets
            // that fold back on themselves) and is halved again.
            if (cur.depth >= LEAF && stationary && cur.u.contains(bestUV[0]) && cur.v.contains(bestUV[1])) {
                if (cur.depth >= DEEPEST || !(bound < 0.5 * best) ||
                    (!B.rational && convexDistance(p, dim, P, pu, pv, stride)))
                    continue;
            } else if (cur.depth >= LEAF) {
                const size_t m = nearestPoint(p, dim, P, count, stride, B.rational);
                const double fu = static_cast<double>(m / (pv + 1)) / static_cast<double>(pu);
                const double fv = static_cast<double>(m % (pv + 1)) / static_cast<double>(pv);
                QEL_Interval lu(cur.u[0] - cur.u.getLength(), cur.u[1] + cur.u.getLength());
                QEL_Interval lv(cur.v[0] - cur.v.getLength(), cur.v[1] + cur.v.getLength());
                lu.intersect(U);
                lv.intersect(V);
                QEL_2dPoint uv = QEL_2dPoint::Unset;
                const double d = local(lu, lv, cur.u.getValueAtBarycentricCoordinate(fu),
                                       cur.v.getValueAtBarycentricCoordinate(fv), uv);
                // The search left the leaf, for a new nearest foot or for one as near as the
                // nearest (its start descended to another minimum), while the leaf's box comes
                // nearer than half of both, or it ended inside the leaf on an end of its ranges (a
                // border of the patch, while another border may hold a nearer minimum): unless
                // the distance is convex over the leaf (on rational nets: unless the foot is in
                // the leaf or not nearer), the leaf may hold a nearer one.
                const double nearer = d < best ? d : best;
                const bool outside = !(cur.u.contains(uv[0]) && cur.v.contains(uv[1]));
                const bool onEnd = !(lu.contains(uv[0], true) && lv.contains(uv[1], true));
                const bool left = d < HUGE_VAL && ((outside && bound < 0.5 * nearer) || (!outside && onEnd)) &&
                                  (B.rational ? outside && d < best : !convexDistance(p, dim, P, pu, pv, stride));
                if (d < best) {
                    best = d;
                    bestUV = uv;
                    stationary = lu.contains(uv[0], true) && lv.contains(uv[1], true);
                }
                if (!left || cur.depth >= DEEPEST)
                    continue;
            }
            // Halve u and v in turn.
            const int dir = cur.depth % 2;
            for (size_t c = 0; c < piece; ++c)
                clip[c] = P[c];
            double* L = P;
            double* H = P + piece;
            split(clip, L, H, dir, 0.5);
            Piece pl{cur.u, cur.v, cur.depth + 1}, ph{cur.u, cur.v, cur.depth + 1};
            QEL_Interval& l = dir == 0 ? pl.u : pl.v;
            QEL_Interval& h = dir == 0 ? ph.u : ph.v;
            const double mid = l.getMid();
            l[1] = mid;
            h[0] = mid;
            const double dl = pointsBoxDistance(p, dim, L, count, stride, B.rational);
            const double dh = pointsBoxDistance(p, dim, H, count, stride, B.rational);
            if (dl <= dh) {
                for (size_t c = 0; c < piece; ++c)
                    std::swap(L[c], H[c]);
                stack[top++] = ph;
                stack[top++] = pl;
            } else {
                stack[top++] = pl;
                stack[top++] = ph;
            }
        }
    };
    size_t firstI = 0, firstJ = 0;
    double nearest = HUGE_VAL;
    for (size_t i = 0; i < B.countU; ++i)
        for (size_t j = 0; j < B.countV; ++j) {
            if (B.uRanges[2 * i + 1] <= ulo || B.uRanges[2 * i] >= uhi || B.vRanges[2 * j + 1] <= vlo ||
                B.vRanges[2 * j] >= vhi)
                continue;
            const double d = boxDistance(p, dim, B.boxes.data() + 2 * dim * (i * B.countV + j));
            if (d < nearest) {
                nearest = d;
                firstI = i;
                firstJ = j;
            }
        }
    if (!(nearest < HUGE_VAL))
        return false;
    searchPatch(firstI, firstJ);
    for (size_t i = 0; i < B.countU; ++i)
        for (size_t j = 0; j < B.countV; ++j)
            if (i != firstI || j != firstJ)
                searchPatch(i, j);
    return true;
}

} // namespace dist
} // namespace qel_detail
