#include "qel/nurbs/NurbsCurveBase.h"

#include <cstring>
#include <vector>

// Degree elevation by blossoming: the knot vector gains one copy of every distinct knot and each
// new point is the average of p+1 blossom values of the old piece, on any knot vector and on
// homogeneous coordinates, so rational and periodic curves are raised exactly.

bool QEL_NurbsCurveBase::evaluateBlossom(const double* args, size_t j, double* out) const
{
    const size_t p = getDegree();
    const size_t n = getControlPointCount();
    if (!args || !out || j < p || j >= n || !hasPointStorage() || !ensureScratch(2, (p + 1) * m_stride))
        return false;
    const size_t S = m_stride;
    double* work = getScratch(2);
    double const* K = m_knots.getKnot(0);
    std::memcpy(work, m_cp + (j - p) * S, (p + 1) * S * sizeof(double));
    // work[q] holds the point of index j-p+q.
    for (size_t l = 1; l <= p; ++l) {
        const double u = args[l - 1];
        for (size_t q = p; q >= l; --q) {
            const size_t i = j - p + q;
            const double a = K[i - 1];
            const double denominator = K[i + p - l] - a;
            const double alpha = denominator != 0.0 ? (u - a) / denominator : 0.0;
            double* to = work + q * S;
            double const* below = work + (q - 1) * S;
            for (size_t c = 0; c < S; ++c)
                to[c] = (1.0 - alpha) * below[c] + alpha * to[c];
        }
    }
    std::memcpy(out, work + p * S, S * sizeof(double));
    return true;
}

bool QEL_NurbsCurveBase::evaluateBlossom(QEL_ListOfDouble const& knots, size_t first, size_t span, double* out) const
{
    const size_t p = getDegree();
    if (first >= knots.size() || first + p > knots.size())
        return false;
    return evaluateBlossom(knots.Vector().data() + first, span, out);
}

bool QEL_NurbsCurveBase::incrementDegree()
{
    const size_t p = getDegree();
    if (!isValid() || p >= QEL_KnotVector::MAX_DEGREE)
        return false;
    const size_t S = m_stride;
    // The raised curve is built beside this one and taken over only when complete.
    QEL_NurbsCurveBase raised(m_dimension);
    raised.m_rational = m_rational;
    QEL_KnotVector knots(m_knots);
    if (knots.getKnotCount() != getKnotCount() || !knots.raiseDegree(p + 1) ||
        !raised.setKnotVector(knots))
        return false;
    const size_t p1 = p + 1;
    const size_t n1 = raised.getControlPointCount();
    double const* K1 = raised.m_knots.getKnot(0);
    std::vector<double> args(p);
    std::vector<double> value(S);
    for (size_t i = 0; i < n1; ++i) {
        // The longest span of the raised knots in the point's support, inside the domain: the
        // blossom extrapolates its piece to the support's knots, and on a short span that
        // amplifies rounding by the ratio of the lengths to the power of the degree.
        const size_t top = i + p1 < n1 - 1 ? i + p1 : n1 - 1;
        size_t s = top + 1;
        for (size_t k = i > p1 ? i : p1; k <= top; ++k)
            if (K1[k] > K1[k - 1] && (s > top || K1[k] - K1[k - 1] > K1[s] - K1[s - 1]))
                s = k;
        if (s > top)
            return false;
        const size_t j = m_knots.getNextKnotIndex(K1[s - 1], false);
        if (j == QEL_KnotVector::NO_INDEX)
            return false;
        double* point = raised.m_cp + i * S;
        for (size_t c = 0; c < S; ++c)
            point[c] = 0.0;
        // The p+1 blossoms with one of the arguments K1[i] .. K1[i+p] left out.
        for (size_t m = 0; m <= p; ++m) {
            for (size_t a = 0, b = 0; a <= p; ++a)
                if (a != m)
                    args[b++] = K1[i + a];
            if (!evaluateBlossom(args.data(), j, value.data()))
                return false;
            for (size_t c = 0; c < S; ++c)
                point[c] += value[c];
        }
        for (size_t c = 0; c < S; ++c)
            point[c] /= static_cast<double>(p1);
    }
    // Clamped ends stay exactly where they were.
    if (isClamped(QEL_CURVE_START))
        std::memcpy(raised.m_cp, m_cp, S * sizeof(double));
    if (isClamped(QEL_CURVE_END))
        std::memcpy(raised.m_cp + (n1 - 1) * S, m_cp + (getControlPointCount() - 1) * S, S * sizeof(double));
    takeContents(raised);
    return true;
}

bool QEL_NurbsCurveBase::raiseDegree(size_t degree)
{
    if (!isValid() || degree > QEL_KnotVector::MAX_DEGREE)
        return false;
    if (getDegree() + 1 >= degree)
        return getDegree() >= degree || incrementDegree();
    // Several steps run on a copy, so that a late failure leaves the degree as it was.
    QEL_NurbsCurveBase work(m_dimension);
    if (!copyInto(work))
        return false;
    while (work.getDegree() < degree)
        if (!work.incrementDegree())
            return false;
    takeContents(work);
    return true;
}
