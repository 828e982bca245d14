// Completion of triangular Bezier nets from the rows near their sides.
#include "qel/utils/ConstructionUtils.h"

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/utils/detail/HomogeneousPoints.h"
#include "qel/utils/detail/TriangleNet.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qel_detail {

namespace {

// Rows parallel to one side: row l of family I is i = l, running from k = 0 to k = n - l (x is k);
// of family J it is j = l with x = i; of family K, k = l with x = j.
enum class Family { I, J, K };

double* rowPoint(TriangleNet& net, Family f, std::size_t l, std::size_t x)
{
    const std::size_t n = net.degree();
    const std::size_t r = n - l;
    switch (f) {
    case Family::I:
        return net.point(l, r - x, x);
    case Family::J:
        return net.point(x, l, r - x);
    default:
        return net.point(r - x, x, l);
    }
}

// The work curve: a Bezier curve on [0, 1] of the row's degree.
class RowCompleter {
public:
    RowCompleter(bool rational, bool bezierFill) : m_fill(bezierFill)
    {
        m_curve.Create(new (std::nothrow) QEL_NurbsCurve3d(1, 2, rational));
    }

    // Row l of the family, its first c0 points taken from `start`, its last c1 from `end`,
    // completed and written into `out` at x = c0 .. n - l - c1.
    bool complete(Family f, std::size_t l, std::size_t c0, std::size_t c1, TriangleNet& start, TriangleNet& end,
                  TriangleNet& out)
    {
        const std::size_t r = start.degree() - l;
        if (m_curve.IsNull())
            return false;
        if (c0 > r + 1 || c1 > r + 1 - c0)
            return true;
        QEL_NurbsCurveBase& W = m_curve->base();
        if (!W.changeCharacteristics(r, r + 1) || !W.makeClampedUniform(QEL_Interval::Unit) ||
            W.getStride() != start.stride())
            return false;
        const std::size_t stride = W.getStride();
        // Only the given points: the free ones are computed, and what stands there before (often
        // a placeholder that is not finite) must not make the work curve invalid.
        for (std::size_t x = 0; x <= r; ++x) {
            if (x >= c0 && x + c1 <= r) {
                std::memset(W.getCP(x), 0, stride * sizeof(double));
                continue;
            }
            TriangleNet& from = x + c1 > r ? end : start;
            std::memcpy(W.getCP(x), rowPoint(from, f, l, x), stride * sizeof(double));
        }
        W.resetDerivativeCache();
        const std::size_t counts[2] = {c0, c1};
        if (!QEL_ConstructionUtils::completeCurve(m_curve, counts, m_fill))
            return false;
        for (std::size_t x = c0; x + c1 <= r; ++x)
            std::memcpy(rowPoint(out, f, l, x), W.getCP(x), stride * sizeof(double));
        return true;
    }

    // Every row l = 0, 1, .. of the family that has a free point.
    bool completeAll(Family f, std::size_t c0, std::size_t c1, TriangleNet& net)
    {
        for (std::size_t l = 0; l + c0 + c1 <= net.degree(); ++l)
            if (!complete(f, l, c0, c1, net, net, net))
                return false;
        return true;
    }

private:
    QEL_NurbsCurve3d_ptr m_curve;
    bool m_fill;
};

} // namespace

bool completeTriangleNet(TriangleNet& net, std::size_t const* sideCounts, bool bezierFill)
{
    if (!sideCounts || net.degree() == 0)
        return false;
    const std::size_t n = net.degree();
    const std::size_t c0 = sideCounts[0], c1 = sideCounts[1], c2 = sideCounts[2];
    // Two counts reaching n + 1 together leave no inner point (compared without overflow).
    auto covers = [n](std::size_t x, std::size_t y) { return x > n || y > n - x; };
    if (covers(c0, c1) || covers(c1, c2) || covers(c0, c2))
        return true;
    // Every row is a Bezier curve of at most the net's degree.
    if (n > QEL_KnotVector::MAX_DEGREE)
        return false;
    const std::size_t a = std::max<std::size_t>(c0, 1);
    const std::size_t b = std::max<std::size_t>(c1, 1);
    const std::size_t c = std::max<std::size_t>(c2, 1);
    RowCompleter rows(net.isRational(), bezierFill);

    TriangleNet P(net);
    if ((c0 == 0 && !rows.complete(Family::I, 0, c, b, P, P, P)) ||
        (c1 == 0 && !rows.complete(Family::J, 0, a, c, P, P, P)) ||
        (c2 == 0 && !rows.complete(Family::K, 0, b, a, P, P, P)))
        return false;
    TriangleNet T1(P), T2(P), T3(P);
    if (!rows.completeAll(Family::I, c, b, T1) || !rows.completeAll(Family::J, a, c, T2) ||
        !rows.completeAll(Family::K, b, a, T3))
        return false;
    // The correction term: the rows i = l again, their ends from the other two completions.
    TriangleNet T4(T1);
    for (std::size_t l = 0; l + c + b <= n; ++l)
        if (!rows.complete(Family::I, l, c, b, T3, T2, T4))
            return false;

    const std::size_t stride = net.stride();
    for (std::size_t i = c0; i <= n; ++i)
        for (std::size_t j = c1; i + j <= n; ++j) {
            const std::size_t k = n - i - j;
            if (k < c2)
                continue;
            double* out = P.point(i, j, k);
            double const* t1 = T1.point(i, j, k);
            double const* t2 = T2.point(i, j, k);
            double const* t3 = T3.point(i, j, k);
            double const* t4 = T4.point(i, j, k);
            for (std::size_t s = 0; s < stride; ++s)
                out[s] = 0.5 * (t1[s] + t2[s] + t3[s] - t4[s]);
        }
    if (!isSoundHomogeneous(P.data(), P.pointCount(), stride, P.isRational()))
        return false;
    net = P;
    return true;
}

} // namespace qel_detail

bool QEL_ConstructionUtils::completeSurface(QEL_TriangleBezierSurface_ptr surface, std::size_t const* sideCounts,
                                            bool bezierFill)
{
    if (surface.IsNull() || !sideCounts || !surface->isValid())
        return false;
    QEL_TriangleBezierSurface& patch = *surface;
    const std::size_t n = patch.getDegree();
    if (n > QEL_KnotVector::MAX_DEGREE)
        return false;
    qel_detail::TriangleNet net(n, patch.isRational());
    const std::size_t stride = net.stride();
    for (std::size_t i = 0; i <= n; ++i)
        for (std::size_t j = 0; i + j <= n; ++j) {
            double const* from = static_cast<QEL_TriangleBezierSurface const&>(patch).getCP(i, j, n - i - j);
            if (!from)
                return false;
            std::memcpy(net.point(i, j, n - i - j), from, stride * sizeof(double));
        }
    if (!qel_detail::completeTriangleNet(net, sideCounts, bezierFill))
        return false;
    for (std::size_t i = 0; i <= n; ++i)
        for (std::size_t j = 0; i + j <= n; ++j)
            std::memcpy(patch.getCP(i, j, n - i - j), net.point(i, j, n - i - j), stride * sizeof(double));
    return true;
}
