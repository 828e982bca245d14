#include "qel/surfaces/TriangleBezierSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qel/foundation/detail/AllocationFailure.h"
#include "qel/math/Interval.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"

// The split evaluates the blossom f of the patch at the points of each output's domain
// quadrilateral P, A, V, B. Every value needed is f(first corner^i, second corner^j,
// third corner^k, inserted points), the inserted points drawn from P and the cevian feet Q12,
// Q23, Q13. Such a value is kept in cache entry (a, b, c), slot (i, j, k): the deficits n - a,
// n - b, n - c count the inserted points by the corners they lean on (P on all three, Q12 on
// the first two, Q23 on the last two, Q13 on the first and the last), which together with the
// slot's degree i + j + k fixes how many of each kind there are. Entry (a, b, c) is a triangular
// net of degree min(a, b, c); entry (n, n, n) is the patch itself. One de Casteljau step at P or
// at a foot leads from an entry to a larger one, so every value is computed once.
struct QEL_TriangleBezierSurface::SplitCache {
    size_t edge = 0;
    size_t stride = 0;
    // (edge)^3 blocks, null until used: the slots' doubles, then one computed flag per slot.
    double** blocks = nullptr;
    // The de Casteljau weights of the three feet.
    double q12[2] = {0, 0}, q23[2] = {0, 0}, q13[2] = {0, 0};

    SplitCache() = default;
    SplitCache(const SplitCache&) = delete;
    SplitCache& operator=(const SplitCache&) = delete;
    ~SplitCache()
    {
        if (!blocks)
            return;
        for (size_t e = 0; e < edge * edge * edge; ++e)
            std::free(blocks[e]);
        std::free(blocks);
    }

    bool allocate(size_t degree, size_t doublesPerPoint)
    {
        edge = degree + 1;
        stride = doublesPerPoint;
        if (edge > SIZE_MAX / edge || edge * edge > SIZE_MAX / edge / sizeof(double*))
            return false;
        if (qel_detail::allocationMustFail())
            return false;
        blocks = static_cast<double**>(std::calloc(edge * edge * edge, sizeof(double*)));
        return blocks != nullptr;
    }

    // The block of entry (a, b, c) and its flags; false when it cannot be had.
    bool entry(size_t a, size_t b, size_t c, double*& slots, unsigned char*& done)
    {
        const size_t d = std::min(a, std::min(b, c));
        const size_t count = (d + 1) * (d + 2) / 2;
        double*& block = blocks[(edge * a + b) * edge + c];
        if (!block) {
            if (qel_detail::allocationMustFail())
                return false;
            block = static_cast<double*>(std::malloc(count * stride * sizeof(double) + count));
            if (!block)
                return false;
            std::memset(block + count * stride, 0, count);
        }
        slots = block;
        done = reinterpret_cast<unsigned char*>(block + count * stride);
        return true;
    }
};

double const* QEL_TriangleBezierSurface::getSplitCP(SplitCache& cache, double u, double v, double w, size_t a,
                                                    size_t b, size_t c, size_t i, size_t j, size_t k) const
{
    const size_t n = m_degree;
    if (a == n && b == n && c == n)
        return getCP(i, j, k);
    double* slots;
    unsigned char* done;
    if (!cache.entry(a, b, c, slots, done))
        return nullptr;
    const size_t slot = (i + j) * (i + j + 1) / 2 + j;
    double* out = slots + slot * m_stride;
    if (done[slot])
        return out;

    const size_t e = 3 * n - a - b - c;
    double const* x;
    double const* y;
    double fx, fy;
    double const* z = nullptr;
    double fz = 0.0;
    if (e == 2 * (n - (i + j + k))) {
        // Only feet are left to insert: the one whose count is largest.
        if (c >= a && c >= b) {
            x = getSplitCP(cache, u, v, w, a + 1, b + 1, c, i + 1, j, k);
            y = getSplitCP(cache, u, v, w, a + 1, b + 1, c, i, j + 1, k);
            fx = cache.q12[0];
            fy = cache.q12[1];
        } else if (a >= b) {
            x = getSplitCP(cache, u, v, w, a, b + 1, c + 1, i, j + 1, k);
            y = getSplitCP(cache, u, v, w, a, b + 1, c + 1, i, j, k + 1);
            fx = cache.q23[0];
            fy = cache.q23[1];
        } else {
            x = getSplitCP(cache, u, v, w, a + 1, b, c + 1, i + 1, j, k);
            y = getSplitCP(cache, u, v, w, a + 1, b, c + 1, i, j, k + 1);
            fx = cache.q13[0];
            fy = cache.q13[1];
        }
    } else {
        x = getSplitCP(cache, u, v, w, a + 1, b + 1, c + 1, i + 1, j, k);
        y = getSplitCP(cache, u, v, w, a + 1, b + 1, c + 1, i, j + 1, k);
        z = getSplitCP(cache, u, v, w, a + 1, b + 1, c + 1, i, j, k + 1);
        fx = u;
        fy = v;
        fz = w;
        if (!z)
            return nullptr;
    }
    if (!x || !y)
        return nullptr;
    for (size_t d = 0; d < m_stride; ++d)
        out[d] = fx * x[d] + fy * y[d] + (z ? fz * z[d] : 0.0);
    done[slot] = 1;
    return out;
}

bool QEL_TriangleBezierSurface::split(double u, double v, double w, QEL_NurbsSurface3d_ptr& s1,
                                      QEL_NurbsSurface3d_ptr& s2, QEL_NurbsSurface3d_ptr& s3) const
{
    if (!(u > 0.0 && u < 1.0 && v > 0.0 && v < 1.0 && w > 0.0 && w < 1.0) ||
        !(std::fabs(u + v + w - 1.0) <= 1.1920928955078125e-7) || !isValid())
        return false;
    const size_t n = m_degree;
    if (n < 1 || n > QEL_KnotVector::MAX_DEGREE)
        return false;

    SplitCache cache;
    if (!cache.allocate(n, m_stride))
        return false;
    cache.q12[0] = u / (u + v);
    cache.q12[1] = v / (u + v);
    cache.q23[0] = v / (v + w);
    cache.q23[1] = w / (v + w);
    cache.q13[0] = u / (u + w);
    cache.q13[1] = w / (u + w);

    QEL_NurbsSurface3d_ptr out[3];
    for (QEL_NurbsSurface3d_ptr& s : out) {
        s.Create(new (std::nothrow) QEL_NurbsSurface3d(n, n, n + 1, n + 1, m_rational));
        if (!s || !s->makeClampedUniform(QEL_PARAM_U, QEL_Interval::Unit) ||
            !s->makeClampedUniform(QEL_PARAM_V, QEL_Interval::Unit) || !s->isValid())
            return false;
    }

    for (size_t o = 0; o < 3; ++o)
        for (size_t r = 0; r <= n; ++r)
            for (size_t s = 0; s <= n; ++s) {
                double* target = out[o]->base().getCP(r, s);
                if (!target)
                    return false;
                for (size_t d = 0; d < m_stride; ++d)
                    target[d] = 0.0;
                const double below = static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(n, r)) *
                                     static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(n, s));
                for (size_t m = std::max(r, s); m <= std::min(r + s, n); ++m) {
                    const size_t q = r + s - m;
                    double const* f = o == 0 ? getSplitCP(cache, u, v, w, r, s, q, 0, 0, q)
                                      : o == 1 ? getSplitCP(cache, u, v, w, q, r, s, q, 0, 0)
                                               : getSplitCP(cache, u, v, w, s, q, r, 0, q, 0);
                    if (!f)
                        return false;
                    const double factor = static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(m, r)) *
                                          static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(n, m)) *
                                          static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(r, m - s)) /
                                          below;
                    for (size_t d = 0; d < m_stride; ++d)
                        target[d] += factor * f[d];
                }
            }
    s1 = out[0];
    s2 = out[1];
    s3 = out[2];
    return true;
}
