/*
 * Relocates the start and end of a closed curve, or makes the join there less smooth by raising
 * knot multiplicity. The parameter version of shiftSeam first makes sure of a knot near the wanted
 * place, then passes its index offset to the integer version, which rotates knots and points.
 * Edits are made on a separate curve that replaces this one through takeContents at the end, so a
 * failed call leaves the original intact.
 */
#include "qel/nurbs/NurbsCurveBase.h"

#include <cmath>
#include <cstring>
#include <vector>

// Moving the seam of a closed curve to another knot, and lowering the continuity across it.

namespace {

constexpr double SEAM_TOLERANCE = 1.490116119385e-8;

} // namespace

bool QEL_NurbsCurveBase::shiftSeam(int shift, double tol)
{
    if (shift == 0)
        return true;
    if (!isValid())
        return false;
    int c = getSeamContinuity(tol);
    // A negative continuity is still accepted for a clamped curve whose ends meet; it is then
    // treated as continuity 0.
    if (c < 0) {
        if (!isClamped(QEL_CURVE_BOTH_ENDS) || !isClosed(tol))
            return false;
        c = 0;
    }
    const size_t p = getDegree();
    const size_t n = getControlPointCount();
    const size_t cc = static_cast<size_t>(c);
    if (cc + 1 >= n)
        return false;
    // The last c + 1 points repeat the first ones, so m counts the distinct points and is the
    // period of the rotation.
    const size_t m = n - cc - 1;
    const long long period = static_cast<long long>(m);
    // Brings negative and oversized shifts into 0 to m - 1: with m = 6, a shift of -1 becomes 5.
    const size_t r = static_cast<size_t>(((static_cast<long long>(shift) % period) + period) % period);
    if (r == 0)
        return true;
    double const* K = m_knots.getKnot(0);
    const size_t knotCount = getKnotCount();
    const double L = getDomain().getLength();
    // Knot p - 1 + r moves to index p - 1, the domain start of the new curve.
    const size_t e = m_knots.getKnotMultiplicity(p - 1 + r);
    if (e == QEL_KnotVector::NO_INDEX || e > p)
        return false;
    // The new seam has the continuity p - e of the knot that becomes the domain start: the
    // count grows or shrinks by p - e - c.
    const size_t n1 = n + p - e - cc;
    if (n1 <= p)
        return false;
    const size_t S = m_stride;
    QEL_ListOfDouble list;
    std::vector<double>& knots = list.Vector();
    knots.resize(n1 + p - 1);
    for (size_t i = 0; i < knots.size(); ++i) {
        if (i + r < knotCount) {
            knots[i] = K[r + i];
        } else {
            // Past the old end the knots repeat with period m, raised by whole domain lengths
            // until they no longer descend. For knots 0,0,0,1,2,3,4,4,4 and r = 1, the list
            // continues after the last 4 with 1 + 4, 2 + 4 and 3 + 4.
            double v = K[(i + r) % m];
            if (v < knots[i - 1]) {
                // Whole periods at once: knots far outside the domain would take a count of
                // additions beyond any bound.
                if (!(L > 0.0) || !std::isfinite(L))
                    return false;
                const double turns = std::ceil((knots[i - 1] - v) / L);
                if (!std::isfinite(turns))
                    return false;
                // Rounding in the quotient can leave v just short of the previous knot, hence the
                // extra period below.
                v += turns * L;
                if (v < knots[i - 1])
                    v += L;
                if (!(v >= knots[i - 1]) || !std::isfinite(v))
                    return false;
            }
            knots[i] = v;
        }
    }
    // The new curve is built aside: the rotated distinct points, repeated periodically.
    QEL_NurbsCurveBase work(m_dimension);
    work.m_rational = m_rational;
    if (!work.init(p, n1) || !work.setKnotValues(list))
        return false;
    for (size_t i = 0; i < n1; ++i)
        std::memcpy(work.m_cp + i * S, m_cp + ((r + i % m) % m) * S, S * sizeof(double));
    takeContents(work);
    return true;
}

bool QEL_NurbsCurveBase::shiftSeam(double t, bool noInsertion, double relTol, double tol)
{
    if (!isValid())
        return false;
    const QEL_Interval domain = getDomain();
    if (!domain.contains(t, false))
        return false;
    // The domain ends are the seam already.
    if (t == domain[0] || t == domain[1])
        return true;
    if (getSeamContinuity(tol) < 0 && !(isClamped(QEL_CURVE_BOTH_ENDS) && isClosed(tol)))
        return false;
    QEL_NurbsCurveBase work(m_dimension);
    if (!copyInto(work))
        return false;
    if (!noInsertion) {
        const size_t j = work.m_knots.getPrevKnotIndex(t, false);
        const size_t k = work.m_knots.getNextKnotIndex(t, false);
        if (j != QEL_KnotVector::NO_INDEX && k != QEL_KnotVector::NO_INDEX && j + 1 == k) {
            double const* K = work.m_knots.getKnot(0);
            const double u = (t - K[j]) / (K[k] - K[j]);
            // A t within relTol of a neighbouring knot, measured as a fraction of the gap, gets no
            // knot of its own. This avoids creating nearly coincident knots.
            if (relTol < u && u < 1.0 - relTol && !work.insertKnot(t, 1, 1.1920928955078125e-7, false))
                return false;
        }
    }
    const size_t p = getDegree();
    const size_t i = work.m_knots.getKnotIndex(t);
    // Only a knot strictly inside the domain needs a rotation. For a cubic, knot 5 gives a shift
    // of 3, which brings it to index 2.
    if (i != QEL_KnotVector::NO_INDEX && p - 1 < i && i < work.getControlPointCount() - 1 &&
        !work.shiftSeam(static_cast<int>(i - (p - 1)), tol))
        return false;
    takeContents(work);
    return true;
}

bool QEL_NurbsCurveBase::reduceSeamContinuity(int q)
{
    const int c = getSeamContinuity(SEAM_TOLERANCE);
    if (c < q || q < 0)
        return false;
    if (c == q || c == 0)
        return true;
    QEL_NurbsCurveBase work(m_dimension);
    if (!copyInto(work))
        return false;
    const size_t add = static_cast<size_t>(c - q);
    const size_t p = getDegree();
    // Each added knot costs one order of continuity, so going from 2 to 0 adds two at both domain
    // ends. The end knot comes first because knots added there leave the start index p - 1
    // unchanged.
    if (!work.raiseKnotMultiplicity(work.getControlPointCount() - 1, add, true) ||
        !work.raiseKnotMultiplicity(p - 1, add, true))
        return false;
    takeContents(work);
    return true;
}
