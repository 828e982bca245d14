/*
 * Caches two things for one curve: the control points of its derivatives, and knot reciprocals per
 * span for the basis functions. Derivative blocks are built on demand, each from the one below,
 * and stay until reset. Reciprocals live in a small table where spans can displace one another.
 * Since update compares only the order, reset has to follow a change of the owner's points or
 * knots.
 */
#include "qel/nurbs/NurbsCurveBase.h"

#include "qel/nurbs/detail/DoubleBlock.h"
#include "qel/nurbs/detail/NurbsCurveKernels.h"

#include <cstdlib>
#include <cstring>

QEL_DerivativeCache::QEL_DerivativeCache(QEL_NurbsCurveBase const* owner)
    : m_owner(owner),
      m_order(0),
      m_capacity(0),
      m_buffer(nullptr),
      m_spanEntries(0),
      m_spanDegree(0),
      m_spanCapacity(0),
      m_spanTags(nullptr),
      m_spanData(nullptr)
{
}

QEL_DerivativeCache::~QEL_DerivativeCache()
{
    std::free(m_buffer);
    std::free(m_spanTags);
    std::free(m_spanData);
}

void QEL_DerivativeCache::reset()
{
    m_order = 0;
    forgetLastSpan();
    // Zero marks an empty slot, as a filled one holds its span plus one; the memory stays for
    // reuse.
    if (m_spanTags)
        std::memset(m_spanTags, 0, m_spanEntries * sizeof(size_t));
}

bool QEL_DerivativeCache::update(size_t order)
{
    const size_t p = m_owner->getDegree();
    const size_t n = m_owner->getControlPointCount();
    if (order > p)
        order = p;
    double const* cp = m_owner->getCP(0);
    double const* K = m_owner->getKnotVector().getKnot(0);
    if (!cp || !K)
        return false;
    if (order <= m_order)
        return true;
    const size_t stride = m_owner->getStride();
    if (!qel_detail::growDoubleBlock(m_buffer, m_capacity, getBlockOffset(n, order + 1) * stride))
        return false;
    // Starts above the orders already built, so it relies on the growth keeping those blocks. The
    // degree factors are left to the evaluation: at degree 2, knots 0 0 1 1 and values 0, 1, 4
    // give 1, 3 and then 2, which times 2 is the second derivative 4.
    for (size_t k = m_order + 1; k <= order; ++k) {
        const double* prev = k == 1 ? cp : m_buffer + getBlockOffset(n, k - 1) * stride;
        double* cur = m_buffer + getBlockOffset(n, k) * stride;
        for (size_t i = 0; i + k < n; ++i) {
            const double d = K[i + p] - K[i + k - 1];
            double* q = cur + i * stride;
            const double* a = prev + i * stride;
            const double* b = a + stride;
            if (d == 0.0) {
                for (size_t c = 0; c < stride; ++c)
                    q[c] = 0.0;
            } else {
                for (size_t c = 0; c < stride; ++c)
                    q[c] = (b[c] - a[c]) / d;
            }
        }
        m_order = k;
    }
    return true;
}

double const* QEL_DerivativeCache::getDerivativePoint(size_t k, size_t i)
{
    const size_t p = m_owner->getDegree();
    const size_t n = m_owner->getControlPointCount();
    if (k == 0 || k > p || i + k >= n)
        return nullptr;
    if (!update(k))
        return nullptr;
    // Points into m_buffer, so a later update that grows the block can invalidate it.
    return m_buffer + (getBlockOffset(n, k) + i) * m_owner->getStride();
}

double const* QEL_DerivativeCache::buildSpanReciprocals(const double* K, size_t p, size_t s)
{
    if (!K || p == 0 || p != m_owner->getDegree() || s < p || s >= m_owner->getControlPointCount())
        return nullptr;
    const size_t size = qel_detail::basisReciprocalCount(p);
    // Room for every span of the curve up to a bound that shrinks with the degree, rounded up to
    // a power of two: the slot is a mask.
    const size_t spans = m_owner->getControlPointCount() - p;
    const size_t bound = p <= 4 ? 256 : (p <= 8 ? 64 : 8);
    // Ten spans at degree 3 get 16 slots and never collide; twenty at degree 9 get 8, where spans
    // 9 and 17 share slot 1.
    size_t entries = 1;
    while (entries < spans && entries < bound)
        entries *= 2;
    if (p != m_spanDegree || !m_spanTags || entries != m_spanEntries) {
        size_t* tags = static_cast<size_t*>(std::realloc(m_spanTags, entries * sizeof(size_t)));
        if (!tags)
            return nullptr;
        m_spanTags = tags;
        m_spanEntries = entries;
        std::memset(m_spanTags, 0, entries * sizeof(size_t));
        // Degree 0 never matches an accepted p, so if the growth below fails, the next call sets
        // the table up again.
        m_spanDegree = 0;
        if (!qel_detail::growDoubleBlock(m_spanData, m_spanCapacity, entries * size, 0.0))
            return nullptr;
        m_spanDegree = p;
    }
    const size_t slot = s & (m_spanEntries - 1);
    double* data = m_spanData + slot * size;
    qel_detail::basisReciprocals(K, p, s, data);
    m_spanTags[slot] = s + 1;
    return data;
}
