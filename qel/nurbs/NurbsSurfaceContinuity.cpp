/*
 * Decides whether a surface direction closes on itself and at which parameters it breaks. The
 * closedness test first compares boundary rows of the stored net, as a periodic seam needs, and
 * otherwise evaluates the two boundary rows and compares them as Cartesian points. The three
 * discontinuity queries share one helper that compares the limits from below and above a knot
 * line; they differ in tolerance and in how they treat tangents. Public queries check validity
 * before touching knots or net, and the private helpers rely on that.
 */
#include "qel/nurbs/NurbsSurfaceBase.h"

#include "qel/geometry/Geometry.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurveBase.h"
#include "qel/nurbs/detail/NurbsSurfaceKernels.h"

#include <cmath>
#include <vector>

// Seam continuity, closedness and the discontinuities of a direction. The knot vector proposes
// candidates from multiplicities; each is confirmed by the one-sided derivatives across its knot
// line along every Greville abscissa of the other direction.

namespace {

// Absolute bound on differences when all breaks of a direction are listed. It is also the
// half-width of the band around zero in which a tangent dot product counts as neither agreeing nor
// opposed.
constexpr double INNER_TOLERANCE = 1e-12;
// Absolute bound for the two stepping searches, far looser than the one for the list, so they can
// pass over a small jump that the list reports. isClosed uses the same number as a relative bound
// on weight ratios.
constexpr double SEARCH_TOLERANCE = 1.490116119385e-8;

} // namespace

int QEL_NurbsSurfaceBase::getSeamContinuity(QEL_ParamDirection dir, double tol) const
{
    if (!isDirection(dir) || !isValid())
        return -1;
    // The enumerator serves as an index from here on: m_knots[d] is the direction asked about and
    // m_knots[1 - d] the one across it.
    const size_t d = static_cast<size_t>(dir);
    const int s = m_knots[d].getSupportedSeamContinuity();
    if (s < 0)
        return s;
    // Continuity s needs s + 1 coinciding rows at the two ends. With s = 2 and n = 8, rows 0, 1, 2
    // must match rows 5, 6, 7.
    const size_t k = static_cast<size_t>(s) + 1;
    const size_t n = m_knots[d].getControlPointCount();
    const size_t m = m_knots[1 - d].getControlPointCount();
    // Without this test n - k + j would wrap around in unsigned arithmetic.
    if (k > n)
        return -1;
    const double limit = tol * tol;
    for (size_t r = 0; r < m; ++r)
        for (size_t j = 0; j < k; ++j) {
            // The stored coordinates are compared, so on a rational surface the weights must match
            // as well as the weighted points.
            double const* a = d == 0 ? getCP(j, r) : getCP(r, j);
            double const* b = d == 0 ? getCP(n - k + j, r) : getCP(r, n - k + j);
            double sum = 0.0;
            for (size_t c = 0; c < m_stride; ++c)
                sum += (a[c] - b[c]) * (a[c] - b[c]);
            // Written as a negation so that a NaN sum counts as a mismatch.
            if (!(sum <= limit))
                return -1;
        }
    return s;
}

bool QEL_NurbsSurfaceBase::isClosed(QEL_ParamDirection dir, double tol) const
{
    if (!isValid())
        return false;
    if (getSeamContinuity(dir, tol) >= 0)
        return true;
    QEL_NurbsCurveBase curve(0);
    if (!getDirectionCurve(dir, curve))
        return false;
    const QEL_Interval domain = curve.getDomain();
    const size_t width = curve.getDimension();
    std::vector<double> start(width), end(width);
    // The boundary rows are evaluated rather than read from the net, because the end rows lie on
    // the boundary only when the knots are clamped. Each limit is taken from inside the domain.
    if (!curve.evaluate(domain[0], start.data(), 0, QEL_LIMIT_FROM_ABOVE) ||
        !curve.evaluate(domain[1], end.data(), 0, QEL_LIMIT_FROM_BELOW))
        return false;
    // The curve's point is one whole row of the net, so its width divided by the stride gives the
    // number of surface points in that row.
    const size_t m = width / m_stride;
    const double limit = tol * tol;
    // Equal Cartesian control points give equal boundary curves only with proportional weights.
    const double ratio = m_rational && start[m_dimension] != 0.0 ? end[m_dimension] / start[m_dimension] : 1.0;
    for (size_t r = 0; r < m; ++r) {
        const double* P = start.data() + r * m_stride;
        const double* Q = end.data() + r * m_stride;
        double fp = 1.0;
        double fq = 1.0;
        if (m_rational) {
            if (P[m_dimension] == 0.0 || Q[m_dimension] == 0.0)
                return false;
            fp = 1.0 / P[m_dimension];
            fq = 1.0 / Q[m_dimension];
            // One common factor between the two rows of weights leaves the boundary curve
            // unchanged. Start weights 1, 2 and end weights 2, 4 both give ratio 2 and pass; end
            // weights 2, 3 give 2 and 1.5 and fail.
            if (!(std::fabs(Q[m_dimension] / P[m_dimension] - ratio) <= SEARCH_TOLERANCE * std::fabs(ratio)))
                return false;
        }
        double sum = 0.0;
        for (size_t c = 0; c < m_dimension; ++c) {
            const double e = Q[c] * fq - P[c] * fp;
            sum += e * e;
        }
        if (!(sum <= limit))
            return false;
    }
    return true;
}

// Needs room in work for two full evaluations, 2 * tuples * dimension doubles. The limit side
// changes only along dir and stays from below in the other direction, so a break of that other
// direction at g cannot show up as a difference between A and B.
bool QEL_NurbsSurfaceBase::evaluateAcross(size_t dir, double x, double g, size_t depth, double* work, double* A,
                                          double* B) const
{
    const size_t tuples = (depth + 1) * (depth + 2) / 2;
    double* H1 = work;
    double* H2 = work + tuples * m_dimension;
    const double u = dir == 0 ? x : g;
    const double v = dir == 0 ? g : x;
    if (!evaluate(u, v, H1, depth, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) ||
        !evaluate(u, v, H2, depth, dir == 0 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW,
                  dir == 1 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW))
        return false;
    for (size_t k = 0; k <= depth; ++k) {
        // Picks the pure partials along dir and drops the mixed ones. At depth 2 these are tuples
        // 0, 1, 3 for u and 0, 2, 5 for v.
        const size_t T = dir == 0 ? qel_detail::partialIndex(k, 0) : qel_detail::partialIndex(0, k);
        for (size_t c = 0; c < m_dimension; ++c) {
            A[k * m_dimension + c] = H1[T * m_dimension + c];
            B[k * m_dimension + c] = H2[T * m_dimension + c];
        }
    }
    return true;
}

// Whether the surface breaks across the knot line x of direction dir at any sample line. tol is
// the absolute threshold; dotRule selects the tangent-direction rule of the inner list for the
// geometric test. A failed evaluation or adaptation counts as a break.
bool QEL_NurbsSurfaceBase::knotLineDiffers(size_t dir, double x, int continuity, bool geometric, double tol,
                                           bool dotRule, QEL_ListOfDouble const& abscissae) const
{
    // Polynomial derivatives along dir above its degree vanish on both sides; rational ones are
    // compared up to the deepest rational evaluation.
    const size_t cap = m_rational ? MAX_RATIONAL_DEPTH : m_knots[dir].getDegree();
    const size_t c = static_cast<size_t>(continuity) < cap ? static_cast<size_t>(continuity) : cap;
    const size_t n = m_dimension;
    const size_t tuples = (c + 1) * (c + 2) / 2;
    std::vector<double> work(2 * tuples * n), A((c + 1) * n), B((c + 1) * n), C((c + 1) * n);
    const QEL_Interval other = m_knots[1 - dir].getDomain();
    // Starts at index n because positions are compared separately, before any adaptation. A NaN
    // fails the comparison and so counts as a difference.
    auto differs = [&](std::vector<double> const& X, std::vector<double> const& Y) {
        for (size_t i = n; i < (c + 1) * n; ++i)
            if (!(std::fabs(X[i] - Y[i]) < tol))
                return true;
        return false;
    };
    for (size_t e = 0; e < abscissae.size(); ++e) {
        const double g = abscissae[e];
        // Greville abscissae of unclamped knots can lie outside the domain, where a failed
        // evaluation would be taken for a break.
        if (!other.contains(g, false))
            continue;
        if (!evaluateAcross(dir, x, g, c, work.data(), A.data(), B.data()))
            return true;
        for (size_t i = 0; i < n; ++i)
            if (!(std::fabs(A[i] - B[i]) < tol))
                return true;
        if (c == 0)
            continue;
        if (!geometric) {
            if (differs(A, B))
                return true;
            continue;
        }
        const int depth = static_cast<int>(c);
        if (dotRule) {
            double dot = 0.0;
            for (size_t i = 0; i < n; ++i)
                dot += A[n + i] * B[n + i];
            // C receives the derivatives of B adapted to A, so a mere change of parameter speed is
            // no break. When the adaptation fails, control falls to the next branch, which a
            // positive dot product also satisfies, and the derivatives are compared unadapted.
            if (dot > INNER_TOLERANCE && QEL_Geometry::getAdaptedDerivatives(n, depth, A.data(), B.data(), C.data())) {
                if (differs(A, C))
                    return true;
            } else if (dot > -INNER_TOLERANCE) {
                if (differs(A, B))
                    return true;
            } else {
                return true;
            }
        } else {
            // Tangents that turn back are no tangent continuity, though a reversed parameter
            // adapts them.
            double dot = 0.0;
            for (size_t i = 0; i < n; ++i)
                dot += A[n + i] * B[n + i];
            // Stricter than the rule above: perpendicular or vanishing tangents and a failed
            // adaptation are breaks at once, with no unadapted comparison.
            if (!(dot > 0.0) || !QEL_Geometry::getAdaptedDerivatives(n, depth, A.data(), B.data(), C.data()) ||
                differs(A, C))
                return true;
        }
    }
    return false;
}

bool QEL_NurbsSurfaceBase::getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& out, int continuity,
                                                   bool knotsOnly, bool geometric) const
{
    if (!isValid() || continuity < -1 || !isDirection(dir))
        return false;
    const size_t d = static_cast<size_t>(dir);
    if (!m_knots[d].getInnerDiscontinuities(out, continuity))
        return false;
    // For continuity -1 there is no derivative order to compare, so the candidates of the knot
    // vector stand unfiltered.
    if (knotsOnly || out.size() == 0 || continuity < 0)
        return true;
    QEL_ListOfDouble abscissae(10);
    m_knots[1 - d].getGrevilleAbscissae(abscissae);
    QEL_ListOfDouble kept(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        if (knotLineDiffers(d, out[i], continuity, geometric, INNER_TOLERANCE, true, abscissae))
            kept.Append(out[i]);
    out = kept;
    return true;
}

double QEL_NurbsSurfaceBase::getNextDiscontinuity(QEL_ParamDirection dir, double t, int continuity, bool knotsOnly,
                                                  bool geometric) const
{
    if (!isValid() || continuity < -1 || !isDirection(dir))
        return QEL_UNSET;
    const size_t d = static_cast<size_t>(dir);
    const QEL_KnotVector& kv = m_knots[d];
    QEL_ListOfDouble abscissae(10);
    if (!knotsOnly)
        m_knots[1 - d].getGrevilleAbscissae(abscissae);
    const QEL_Interval domain = kv.getDomain();
    size_t i = kv.getNextKnotIndex(t, false);
    if (i == QEL_KnotVector::NO_INDEX)
        return domain[1];
    const double* K = kv.getKnot(0);
    const int p = static_cast<int>(kv.getDegree());
    // The walk ends before this index, so the knot at the domain end is never tested; it is the
    // answer when nothing is found.
    const size_t last = kv.getControlPointCount() - 1;
    while (i < last) {
        const double x = K[i];
        // Copies of a knot are counted upwards by exact equality, so the multiplicity is complete
        // only if i starts at the lowest copy.
        size_t m = 1;
        while (i + m < last && K[i + m] == x)
            ++m;
        // Advances before the tests, so that continue moves on to the next distinct knot.
        i += m;
        // A knot of multiplicity m guarantees continuity p - m. For p = 3 a double knot gives 1: a
        // candidate when 2 is asked for, skipped when 1 is. The signed casts keep the comparison
        // valid for negative values.
        if (!(continuity < 0 || p - static_cast<int>(m) < continuity))
            continue;
        if (knotsOnly || continuity < 0 ||
            knotLineDiffers(d, x, continuity, geometric, SEARCH_TOLERANCE, false, abscissae))
            return x;
    }
    return domain[1];
}

double QEL_NurbsSurfaceBase::getPrevDiscontinuity(QEL_ParamDirection dir, double t, int continuity, bool knotsOnly,
                                                  bool geometric) const
{
    if (!isValid() || continuity < -1 || !isDirection(dir))
        return QEL_UNSET;
    const size_t d = static_cast<size_t>(dir);
    const QEL_KnotVector& kv = m_knots[d];
    QEL_ListOfDouble abscissae(10);
    if (!knotsOnly)
        m_knots[1 - d].getGrevilleAbscissae(abscissae);
    const QEL_Interval domain = kv.getDomain();
    size_t i = kv.getPrevKnotIndex(t, false);
    if (i == QEL_KnotVector::NO_INDEX)
        return domain[0];
    const double* K = kv.getKnot(0);
    const size_t p = kv.getDegree();
    // Mirror of the forward walk: it stops at index p - 1, the start of the domain. The same bound
    // in the inner loop keeps i - m from wrapping below zero.
    while (i > p - 1) {
        const double x = K[i];
        // Counted downwards here, so i has to start at the highest copy of the knot.
        size_t m = 1;
        while (i - m > p - 1 && K[i - m] == x)
            ++m;
        i -= m;
        if (!(continuity < 0 || static_cast<int>(p) - static_cast<int>(m) < continuity))
            continue;
        if (knotsOnly || continuity < 0 ||
            knotLineDiffers(d, x, continuity, geometric, SEARCH_TOLERANCE, false, abscissae))
            return x;
    }
    return domain[0];
}
