/*
 * Keeps the control points of a NURBS curve in one block of doubles, one stride per point, with
 * the knots in a separate vector. A rational point is stored as its coordinates times the weight,
 * followed by the weight; the accessors divide and the setters multiply. init sizes points and
 * knots together, and isValid ties both to the stride. Setters of points, weights and knots finish
 * in resetDerivativeCache, which outdates the derivative cache, the Bezier pieces and the
 * remembered finiteness; a new setter must do so too.
 */
#include "qel/nurbs/NurbsCurveBase.h"

#include "qel/math/BoundingBox.h"
#include "qel/nurbs/BezierForm.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/math/Transformation1d.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/detail/DoubleBlock.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

// Storage, sizing, accessors and setters.

QEL_NurbsCurveBase::QEL_NurbsCurveBase(size_t dimension)
    : m_snapTolerance(DEFAULT_SNAP_TOLERANCE),
      m_dimension(dimension),
      m_rational(false),
      m_outside(false),
      m_stride(0),
      m_cpCapacity(0),
      m_cp(nullptr),
      m_cache(nullptr),
      m_pieces(nullptr),
      m_knots(),
      m_scratchCapacity{0, 0, 0, 0},
      m_scratch{nullptr, nullptr, nullptr, nullptr},
      m_spanHint(0)
{
}

QEL_NurbsCurveBase::QEL_NurbsCurveBase(size_t dimension, size_t degree, size_t count, bool rational)
    : QEL_NurbsCurveBase(dimension)
{
    // Must be set before init, which derives the stride from it.
    m_rational = rational;
    init(degree, count);
}

QEL_NurbsCurveBase::QEL_NurbsCurveBase(size_t dimension, QEL_KnotVector const& knots, bool rational)
    : QEL_NurbsCurveBase(dimension)
{
    m_rational = rational;
    // An invalid domain would give a tolerance near the unset value: keep the default then.
    const QEL_Interval domain = knots.getDomain();
    const double length = domain.getLength();
    // The tolerance grows with the domain: over [0, 10] it is ten times the default.
    if (domain.isValid() && std::isfinite(length) && length > 0.0)
        m_snapTolerance = DEFAULT_SNAP_TOLERANCE * length;
    // init gives the knot vector the right size with knots of its own, so the given ones are
    // copied afterwards, and only when the points have room.
    if (init(knots.getDegree(), knots.getControlPointCount()))
        m_knots = knots;
}

QEL_NurbsCurveBase::QEL_NurbsCurveBase(const QEL_NurbsCurveBase& other) : QEL_NurbsCurveBase(other.m_dimension)
{
    *this = other;
}

QEL_NurbsCurveBase::~QEL_NurbsCurveBase() { clear(); }

// Pointers and capacities are reset together, so a second call does no harm. The knots keep their
// degree and count, but without point storage isValid is false.
void QEL_NurbsCurveBase::clear()
{
    std::free(m_cp);
    m_cp = nullptr;
    m_cpCapacity = 0;
    delete m_cache;
    m_cache = nullptr;
    delete m_pieces;
    m_pieces = nullptr;
    for (size_t b = 0; b < SCRATCH_BUFFERS; ++b) {
        std::free(m_scratch[b]);
        m_scratch[b] = nullptr;
        m_scratchCapacity[b] = 0;
    }
}

QEL_NurbsCurveBase& QEL_NurbsCurveBase::operator=(const QEL_NurbsCurveBase& other)
{
    if (this == &other)
        return *this;
    // Rationality and stride come before the storage, because ensureControlPointCapacity places
    // the weights by them. A block that is already large enough is reused. Caches and scratch
    // buffers are not copied: they belong to each curve and are only marked stale here.
    m_dimension = other.m_dimension;
    m_rational = other.m_rational;
    m_outside = other.m_outside;
    m_stride = other.m_stride;
    m_snapTolerance = other.m_snapTolerance;
    m_knots = other.m_knots;
    const size_t size = other.getControlPointCount() * other.m_stride;
    if (other.m_cp && size > 0 && ensureControlPointCapacity(size))
        std::memcpy(m_cp, other.m_cp, size * sizeof(double));
    resetDerivativeCache();
    return *this;
}

// Resets the slots from the given one to the end of the capacity, then puts the weights back. With
// 7 rational space points (stride 4) in a block of 40 doubles, slots 28 to 39 are reset and the
// points in 0 to 27 stay.
void QEL_NurbsCurveBase::fillFreeSlots(size_t from)
{
    for (size_t i = from; i < m_cpCapacity; ++i)
        m_cp[i] = QEL_UNSET;
    if (m_rational)
        qel_detail::fillWeightSlots(m_cp, from, m_cpCapacity, m_stride);
}

bool QEL_NurbsCurveBase::ensureControlPointCapacity(size_t doubles)
{
    if (m_cp && m_cpCapacity >= doubles)
        return true;
    const size_t old = m_cp ? m_cpCapacity : 0;
    // A failed growth keeps the points there are: the edit that asked for more room fails.
    // The new slots come unset: only the weights remain.
    if (!qel_detail::growDoubleBlock(m_cp, m_cpCapacity, doubles))
        return false;
    if (m_rational)
        qel_detail::fillWeightSlots(m_cp, old, m_cpCapacity, m_stride);
    return true;
}

bool QEL_NurbsCurveBase::growScratch(size_t buffer, size_t doubles) const
{
    if (buffer >= SCRATCH_BUFFERS)
        return false;
    return qel_detail::growDoubleBlock(m_scratch[buffer], m_scratchCapacity[buffer], doubles);
}

bool QEL_NurbsCurveBase::init(size_t degree, size_t count)
{
    const size_t stride = m_dimension + (m_rational ? 1 : 0);
    // The dimension is tested before the division, so a zero stride never divides. The last test
    // keeps count * stride * 8 bytes within half of SIZE_MAX, so the sizes computed below cannot
    // overflow.
    if (degree < 1 || degree > QEL_KnotVector::MAX_DEGREE || count <= degree || m_dimension < 1 ||
        count > SIZE_MAX / 16 / stride) {
        // Unlike a lack of memory, a bad size empties the knots, which makes the curve invalid.
        m_knots = QEL_KnotVector();
        resetDerivativeCache();
        return false;
    }
    // Room first, then the knots: running out of memory on either leaves the points, the knots
    // and the stride as they were.
    const size_t oldStride = m_stride;
    // The growth places the weights of new slots by m_stride, so the new stride must be in force
    // before it and is put back on failure.
    m_stride = stride;
    if (!ensureControlPointCapacity(count * stride) || !m_knots.changeCharacteristics(degree, count)) {
        m_stride = oldStride;
        return false;
    }
    fillFreeSlots(count * stride);
    resetDerivativeCache();
    return true;
}

bool QEL_NurbsCurveBase::changeCharacteristics(size_t degree, size_t count)
{
    // Tests degree and count ahead of init, which would drop the knots for them; refused here,
    // they leave the curve unchanged.
    if (m_dimension == 0 || degree < 1 || degree > QEL_KnotVector::MAX_DEGREE || count <= degree)
        return false;
    return init(degree, count);
}

bool QEL_NurbsCurveBase::setKnotVector(QEL_KnotVector const& knots)
{
    if (!changeCharacteristics(knots.getDegree(), knots.getControlPointCount()))
        return false;
    m_knots = knots;
    resetDerivativeCache();
    return true;
}

// Accessors.

size_t QEL_NurbsCurveBase::getKnotValueMultiplicity(double t, bool insideDomainOnly) const
{
    if (insideDomainOnly && !getDomain().contains(t, false))
        return QEL_KnotVector::NO_INDEX;
    return m_knots.getKnotValueMultiplicity(t);
}

bool QEL_NurbsCurveBase::hasPointStorage() const
{
    // The capacity may exceed the need: 7 rational space points need 28 doubles, and a larger
    // block left from earlier sizes is fine.
    return m_cp && m_stride > 0 && m_cpCapacity >= getControlPointCount() * m_stride;
}

// The caches are outdated by this call, not by the write. After an isValid, fetch the pointer
// again before writing, or the remembered finiteness no longer matches the points.
double* QEL_NurbsCurveBase::getCP(size_t i)
{
    // The caller may write through the pointer: the Bezier form and the finiteness cannot tell.
    if (m_pieces)
        m_pieces->ready = false;
    m_finite.store(-1, std::memory_order_relaxed);
    return hasPointStorage() && i < getControlPointCount() ? m_cp + i * m_stride : nullptr;
}

double const* QEL_NurbsCurveBase::getCP(size_t i) const
{
    return hasPointStorage() && i < getControlPointCount() ? m_cp + i * m_stride : nullptr;
}

bool QEL_NurbsCurveBase::getControlPoint(size_t i, double* out) const
{
    double const* p = getCP(i);
    if (!p || !out)
        return false;
    if (!m_rational) {
        std::memcpy(out, p, m_dimension * sizeof(double));
        return true;
    }
    // A stored (2, 4, 6, 2) gives the point (1, 2, 3). A zero weight has no such point, and out
    // stays untouched.
    const double w = p[m_dimension];
    if (w == 0.0)
        return false;
    const double f = 1.0 / w;
    for (size_t c = 0; c < m_dimension; ++c)
        out[c] = p[c] * f;
    return true;
}

double QEL_NurbsCurveBase::getControlWeight(size_t i) const
{
    // A curve that is not rational has weight 1 everywhere, whatever the index; a rational one
    // gives the unset value for an index past the end.
    if (!m_rational || !m_cp)
        return 1.0;
    double const* p = getCP(i);
    return p ? p[m_dimension] : QEL_UNSET;
}

void QEL_NurbsCurveBase::getControlWeights(QEL_ListOfDouble& weights) const
{
    const size_t n = getControlPointCount();
    weights.resize(n);
    for (size_t i = 0; i < n; ++i)
        weights[i] = getControlWeight(i);
}

bool QEL_NurbsCurveBase::isValid() const
{
    if (!(m_dimension >= 1 && m_stride == m_dimension + (m_rational ? 1 : 0) && hasPointStorage() &&
          m_knots.isValid(false)))
        return false;
    // -1 means not yet known, 0 and 1 are the remembered answer. The scan over all doubles comes
    // last, when the storage is known to hold them. Relaxed order is enough for the flag:
    // concurrent readers at worst scan twice and store the same answer.
    signed char finite = m_finite.load(std::memory_order_relaxed);
    if (finite < 0) {
        finite = qel_detail::finiteDoubles(m_cp, getControlPointCount() * m_stride) ? 1 : 0;
        m_finite.store(finite, std::memory_order_relaxed);
    }
    return finite == 1;
}

// Setters.

bool QEL_NurbsCurveBase::setControlPoint(size_t i, double const* point)
{
    double* p = getCP(i);
    // The products with the weight are tested before anything is written, so a refused point
    // leaves the old one in place.
    if (!p || !point || !qel_detail::finiteScaledDoubles(point, m_dimension, m_rational ? p[m_dimension] : 1.0))
        return false;
    if (m_rational) {
        const double w = p[m_dimension];
        for (size_t c = 0; c < m_dimension; ++c)
            p[c] = w * point[c];
    } else {
        // memmove, because the given point may lie in this curve's own block.
        std::memmove(p, point, m_dimension * sizeof(double));
    }
    resetDerivativeCache();
    return true;
}

bool QEL_NurbsCurveBase::setControlWeight(size_t i, double w)
{
    if (!(w > 0.0) || !std::isfinite(w) || !m_rational)
        return false;
    double* p = getCP(i);
    if (!p || p[m_dimension] == 0.0)
        return false;
    // Scaling the stored coordinates by the ratio of the weights keeps the point where it is: (2,
    // 4, 6, 2) with new weight 3 has f = 1.5 and becomes (3, 6, 9, 3), still the point (1, 2, 3).
    const double f = w / p[m_dimension];
    if (!qel_detail::scaleFinite(p, m_dimension, f))
        return false;
    p[m_dimension] = w;
    resetDerivativeCache();
    return true;
}

bool QEL_NurbsCurveBase::setDomain(QEL_Interval const& domain)
{
    if (!domain.isValid() || domain.isCollapsed())
        return false;
    // Read before the knots change. The snap tolerance keeps its proportion to the domain: going
    // from length 1 to length 10 multiplies it by ten.
    const double oldLength = getDomain().getLength();
    if (!m_knots.setDomain(domain))
        return false;
    const double newLength = getDomain().getLength();
    if (oldLength != QEL_UNSET && newLength != QEL_UNSET && oldLength > 0.0)
        m_snapTolerance *= newLength / oldLength;
    resetDerivativeCache();
    return true;
}

bool QEL_NurbsCurveBase::setKnotValue(size_t i, double value)
{
    if (!m_knots.setKnotValue(i, value))
        return false;
    resetDerivativeCache();
    return true;
}

bool QEL_NurbsCurveBase::setKnotValues(QEL_ListOfDouble const& knots)
{
    if (!m_knots.setKnotValues(knots))
        return false;
    resetDerivativeCache();
    return true;
}

void QEL_NurbsCurveBase::setParameterSnapTolerance(double tol)
{
    // A NaN would pass the validation and disable every domain test.
    if (std::isnan(tol))
        return;
    m_snapTolerance = QEL_SimpleFunctions::validateTolerance(tol, true, DEFAULT_SNAP_TOLERANCE, 2.220446049250313e-16,
                                                             m_knots.getMaxKnotSnapTolerance());
    // The remembered span was cut with the old tolerance.
    if (m_cache)
        m_cache->forgetLastSpan();
}

// Control polygon.

template <class Box>
bool QEL_NurbsCurveBase::boxOfPoints(size_t dimension, Box& box) const
{
    if (m_dimension != dimension || !isValid())
        return false;
    // From here on a false result leaves the box reset or holding only some of the points.
    box.reset();
    const size_t n = getControlPointCount();
    // Three doubles suffice: the callers ask for dimension 1, 2 or 3, and the curve's own
    // dimension has just been matched to it.
    double x[3];
    for (size_t i = 0; i < n; ++i) {
        if (!getControlPoint(i, x))
            return false;
        // A box skips unset coordinates that the evaluation still uses: no box then.
        for (size_t c = 0; c < dimension; ++c)
            if (!std::isfinite(x[c]) || isUnset(x[c]))
                return false;
        box.expandBy(x);
    }
    return true;
}

bool QEL_NurbsCurveBase::getBoundingBox(QEL_BoundingBox3d& box) const { return boxOfPoints(3, box); }

bool QEL_NurbsCurveBase::getBoundingBox(QEL_BoundingBox2d& box) const { return boxOfPoints(2, box); }

bool QEL_NurbsCurveBase::getBoundingBox(QEL_Interval& box) const { return boxOfPoints(1, box); }

namespace {
// Whether the transformation keeps every stored point of the valid curve finite: one that
// overflows a point is refused before anything changes.
template <class Trafo>
bool keepsPointsFinite(QEL_NurbsCurveBase const& curve, size_t dimension, Trafo const& trafo)
{
    if (curve.getDimension() != dimension || !curve.isValid())
        return false;
    const size_t stride = curve.getStride();
    std::vector<double> mapped(stride);
    for (size_t i = 0; i < curve.getControlPointCount(); ++i) {
        // Maps the stored doubles, weight included for a rational curve, into a buffer of one
        // point, so the curve itself stays unchanged during the test.
        trafo.applyTrafo(stride, curve.getCP(i), mapped.data());
        if (!qel_detail::finiteDoubles(mapped.data(), stride))
            return false;
    }
    return true;
}
} // namespace

bool QEL_NurbsCurveBase::transform(QEL_Transformation3d const& trafo)
{
    // The test runs over all points before the first is overwritten; mapping and testing in one
    // pass could stop with half the curve moved.
    return keepsPointsFinite(*this, 3, trafo) &&
           mapStoredPoints(3, [&](size_t n, const double* in, double* out) { trafo.applyTrafo(n, in, out); });
}

bool QEL_NurbsCurveBase::transform(QEL_Transformation2d const& trafo)
{
    return keepsPointsFinite(*this, 2, trafo) &&
           mapStoredPoints(2, [&](size_t n, const double* in, double* out) { trafo.applyTrafo(n, in, out); });
}

bool QEL_NurbsCurveBase::transform(QEL_Transformation1d const& trafo)
{
    return keepsPointsFinite(*this, 1, trafo) &&
           mapStoredPoints(1, [&](size_t n, const double* in, double* out) { trafo.applyTrafo(n, in, out); });
}

// Derivative cache.

QEL_DerivativeCache* QEL_NurbsCurveBase::createDerivativeCache() const
{
    // Overwrites m_cache without deleting it, so call this only while there is none. The result is
    // null when memory runs out.
    m_cache = qel_detail::allocationMustFail() ? nullptr : new (std::nothrow) QEL_DerivativeCache(this);
    return m_cache;
}

void QEL_NurbsCurveBase::resetDerivativeCache() const
{
    // The cache objects are kept for reuse and only their content is given up. The method is const
    // because none of this changes the curve itself.
    if (m_cache)
        m_cache->reset();
    if (m_pieces)
        m_pieces->ready = false;
    m_finite.store(-1, std::memory_order_relaxed);
}
