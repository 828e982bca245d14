/*
 * Keeps a tensor-product NURBS surface of any dimension as two knot vectors and one block of
 * doubles, row by row with v running fastest. Rational points are stored multiplied by their
 * weight, with the weight as last double. Sizes are set through init(), setPatch() or
 * setDirectionCurve(), which prepare memory and knot copies before they change the surface. Caches
 * derived from net and knots are built lazily, so an edit has to call touch() to mark them stale.
 * Curve algorithms reach the net through getDirectionCurve(), and setDirectionCurve() brings their
 * result back.
 */
#include "qel/nurbs/NurbsSurfaceBase.h"

#include "qel/foundation/MatrixOfDouble.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/BezierForm.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/math/Transformation1d.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurveBase.h"
#include "qel/nurbs/detail/DoubleBlock.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

// Storage, sizing, accessors, simple edits and the direction curves.

namespace {

// countU * countV * stride, or 0 when it does not fit the address space.
size_t netDoubles(size_t countU, size_t countV, size_t stride)
{
    if (countU == 0 || countV == 0 || stride == 0)
        return 0;
    // The limit counts doubles, not bytes, so the later multiplication by sizeof(double) cannot
    // wrap either. The tests divide instead of multiplying, and the second product is formed only
    // after the first test has shown that countU * countV fits.
    const size_t limit = SIZE_MAX / sizeof(double);
    if (countU > limit / countV || countU * countV > limit / stride)
        return 0;
    return countU * countV * stride;
}

// Tests the storage rule count + degree - 1 as well as the two sizes: a cubic with 7 control
// points must hold 7 + 3 - 1 = 9 knots. Callers run it on fresh copies to catch one that came out
// incomplete.
bool isSizedKnotVector(QEL_KnotVector const& k, size_t degree, size_t count)
{
    return k.getDegree() == degree && k.getControlPointCount() == count && k.getKnotCount() == count + degree - 1;
}

} // namespace

QEL_NurbsSurfaceBase::QEL_NurbsSurfaceBase(size_t dimension)
    : m_snapTolerance{DEFAULT_SNAP_TOLERANCE, DEFAULT_SNAP_TOLERANCE},
      m_dimension(dimension),
      m_rational(false),
      m_outside{false, false},
      m_stride(0),
      m_capacity(0),
      m_net(nullptr),
      m_knots(),
      m_scratchSize{0, 0, 0},
      m_scratch{nullptr, nullptr, nullptr},
      m_cache(),
      m_row(nullptr),
      m_patches(nullptr),
      m_workSize(0),
      m_work(nullptr)
{
}

QEL_NurbsSurfaceBase::QEL_NurbsSurfaceBase(size_t dimension, size_t degreeU, size_t degreeV, size_t countU,
                                           size_t countV, bool rational)
    : QEL_NurbsSurfaceBase(dimension)
{
    // Has to be set before init(), which derives the stride from it. The result of init() is
    // dropped here, so after bad sizes or lack of memory the surface exists without a usable net
    // and isValid() returns false.
    m_rational = rational;
    init(degreeU, degreeV, countU, countV);
}

QEL_NurbsSurfaceBase::QEL_NurbsSurfaceBase(size_t dimension, QEL_KnotVector const& knotsU,
                                           QEL_KnotVector const& knotsV, bool rational)
    : QEL_NurbsSurfaceBase(dimension)
{
    m_rational = rational;
    QEL_KnotVector const* given[2] = {&knotsU, &knotsV};
    for (size_t d = 0; d < 2; ++d) {
        // An invalid domain would give a tolerance near the unset value: keep the default then.
        const double length = given[d]->getDomain().getLength();
        // The tolerance grows with the domain: a domain of length 100 gets 100 times the default,
        // so snapping stays the same relative to the parameter range.
        if (length != QEL_UNSET && std::isfinite(length) && length > 0.0)
            m_snapTolerance[d] = DEFAULT_SNAP_TOLERANCE * length;
    }
    // init() makes knot vectors of the right size but not with the given values, so those are
    // assigned afterwards, and the caches are marked stale once more.
    if (init(knotsU.getDegree(), knotsV.getDegree(), knotsU.getControlPointCount(), knotsV.getControlPointCount())) {
        m_knots[0] = knotsU;
        m_knots[1] = knotsV;
        touch();
    }
}

// Delegates first so that all pointers are null and all sizes zero before the assignment looks at
// them; the dimension 0 is replaced there.
QEL_NurbsSurfaceBase::QEL_NurbsSurfaceBase(const QEL_NurbsSurfaceBase& other) : QEL_NurbsSurfaceBase(0)
{
    *this = other;
}

QEL_NurbsSurfaceBase::~QEL_NurbsSurfaceBase() { clear(); }

// Frees the net and everything derived from it. Knots, stride and flags stay, so it is the null
// net alone that makes hasNetStorage() false afterwards. Each pointer is reset with its size,
// because the growing functions read both.
void QEL_NurbsSurfaceBase::clear()
{
    std::free(m_net);
    m_net = nullptr;
    m_capacity = 0;
    for (size_t b = 0; b < SCRATCH_BUFFERS; ++b) {
        std::free(m_scratch[b]);
        m_scratch[b] = nullptr;
        m_scratchSize[b] = 0;
    }
    for (DirectionCache& c : m_cache) {
        std::free(c.reciprocals);
        c = DirectionCache();
    }
    std::free(m_work);
    m_work = nullptr;
    m_workSize = 0;
    delete m_row;
    m_row = nullptr;
    delete m_patches;
    m_patches = nullptr;
}

QEL_NurbsSurfaceBase& QEL_NurbsSurfaceBase::operator=(const QEL_NurbsSurfaceBase& other)
{
    if (this == &other)
        return *this;
    m_dimension = other.m_dimension;
    m_snapTolerance[0] = other.m_snapTolerance[0];
    m_snapTolerance[1] = other.m_snapTolerance[1];
    m_rational = other.m_rational;
    m_outside[0] = other.m_outside[0];
    m_outside[1] = other.m_outside[1];
    // Stride and rational flag must be in place before the net grows below, since
    // ensureControlPointCapacity() uses both to find the weight slots.
    m_stride = other.m_stride;
    m_knots[0] = other.m_knots[0];
    m_knots[1] = other.m_knots[1];
    // Caches and scratch buffers are not copied from the other surface. Our own stay allocated and
    // are only marked stale.
    touch();
    const size_t n = netSize();
    if (n > 0 && other.m_net && other.m_capacity >= n && ensureControlPointCapacity(n))
        std::memcpy(m_net, other.m_net, n * sizeof(double));
    return *this;
}

// Marks all derived data stale without freeing it, so the buffers can be used again. It is const
// because the caches are mutable state of a logically unchanged surface. In m_finite, -1 means
// that the net has not been scanned since the last edit.
void QEL_NurbsSurfaceBase::touch() const
{
    for (DirectionCache& c : m_cache) {
        c.ready = false;
        c.closed = -1;
    }
    if (m_row)
        m_row->valid = false;
    if (m_patches)
        m_patches->ready = false;
    m_finite.store(-1, std::memory_order_relaxed);
}

// Blanks the slots from the given index up to the capacity. The order matters: the first loop also
// overwrites the weight positions, which the second step then fills again.
void QEL_NurbsSurfaceBase::fillFreeSlots(size_t from)
{
    for (size_t k = from; k < m_capacity; ++k)
        m_net[k] = QEL_UNSET;
    if (m_rational)
        qel_detail::fillWeightSlots(m_net, from, m_capacity, m_stride);
}

// Grows the block but never shrinks it, and returns at once when the present one is large enough.
// Slots already there keep their values, weights included, even if the stride has changed
// meanwhile.
bool QEL_NurbsSurfaceBase::ensureControlPointCapacity(size_t doubles)
{
    if (m_net && doubles <= m_capacity)
        return true;
    // Remembered before the growth, which raises m_capacity: weights are filled in only from here
    // on, leaving those of existing points alone.
    const size_t old = m_net ? m_capacity : 0;
    // The new slots come unset: only the weights remain.
    if (!qel_detail::growDoubleBlock(m_net, m_capacity, doubles))
        return false;
    if (m_rational)
        qel_detail::fillWeightSlots(m_net, old, m_capacity, m_stride);
    return true;
}

bool QEL_NurbsSurfaceBase::ensureScratch(size_t buffer, size_t doubles) const
{
    if (buffer >= SCRATCH_BUFFERS)
        return false;
    return qel_detail::growDoubleBlock(m_scratch[buffer], m_scratchSize[buffer], doubles);
}

// Gives the surface new degrees and counts. Doubles already in the net are not moved to the new
// row length: when countV goes from 4 to 5, point (1, 0) is read from place 5 instead of 4. A
// caller that changes the counts therefore has to write the points anew.
bool QEL_NurbsSurfaceBase::init(size_t pU, size_t pV, size_t countU, size_t countV)
{
    const size_t maxDegree = QEL_KnotVector::MAX_DEGREE;
    // Arguments out of range leave the surface with default knot vectors, unlike the later
    // failures, which keep the old ones. A direction needs at least degree + 1 control points, so
    // a cubic needs 4.
    if (pU < 1 || pU > maxDegree || pV < 1 || pV > maxDegree || countU <= pU || countV <= pV) {
        m_knots[0] = QEL_KnotVector();
        m_knots[1] = QEL_KnotVector();
        touch();
        return false;
    }
    const size_t stride = m_dimension + (m_rational ? 1 : 0);
    const size_t size = netDoubles(countU, countV, stride);
    if (size == 0)
        return false;
    // Room and knots are prepared first; only when both are there does anything change, so that
    // running out of memory leaves the surface as it was.
    QEL_KnotVector ku(m_knots[0]);
    QEL_KnotVector kv(m_knots[1]);
    if (!ku.changeCharacteristics(pU, countU) || !kv.changeCharacteristics(pV, countV) ||
        !isSizedKnotVector(ku, pU, countU) || !isSizedKnotVector(kv, pV, countV))
        return false;
    const size_t oldStride = m_stride;
    // Set before the growth because the weight slots are placed by it, and put back if the growth
    // fails, so that stride and knots still belong together.
    m_stride = stride;
    if (!ensureControlPointCapacity(size)) {
        m_stride = oldStride;
        return false;
    }
    m_knots[0].swap(ku);
    m_knots[1].swap(kv);
    touch();
    return true;
}

// Applies the range tests of init() beforehand, so that a bad request is refused without resetting
// the existing knots. It also refuses a surface without a dimension, which as a rational one would
// still have stride 1.
bool QEL_NurbsSurfaceBase::changeCharacteristics(size_t pU, size_t pV, size_t countU, size_t countV)
{
    const size_t maxDegree = QEL_KnotVector::MAX_DEGREE;
    if (m_dimension < 1 || pU < 1 || pU > maxDegree || pV < 1 || pV > maxDegree || countU <= pU || countV <= pV)
        return false;
    return init(pU, pV, countU, countV);
}

bool QEL_NurbsSurfaceBase::setKnotVectors(QEL_KnotVector const& ku, QEL_KnotVector const& kv)
{
    // Copies first: a failed copy must not leave half-assigned knots behind.
    QEL_KnotVector cu(ku);
    QEL_KnotVector cv(kv);
    // The copies also allow the caller to pass this surface's own knot vectors, which
    // changeCharacteristics() replaces before the values are put in.
    if (!isSizedKnotVector(cu, ku.getDegree(), ku.getControlPointCount()) ||
        !isSizedKnotVector(cv, kv.getDegree(), kv.getControlPointCount()))
        return false;
    if (!changeCharacteristics(ku.getDegree(), kv.getDegree(), ku.getControlPointCount(), kv.getControlPointCount()))
        return false;
    m_knots[0].swap(cu);
    m_knots[1].swap(cv);
    touch();
    return true;
}

bool QEL_NurbsSurfaceBase::setPatch(QEL_KnotVector const& knotsU, QEL_KnotVector const& knotsV, bool rational,
                                    double const* rows, size_t rowStride)
{
    // Takes over a whole net at once and may switch between rational and polynomial. rowStride is
    // the distance between row starts in doubles: with 5 points of stride 4 a row uses 20, and a
    // rowStride of 24 skips 4 after each row.
    const size_t countU = knotsU.getControlPointCount();
    const size_t countV = knotsV.getControlPointCount();
    const size_t stride = m_dimension + (rational ? 1 : 0);
    const size_t size = netDoubles(countU, countV, stride);
    if (!rows || size == 0 || rowStride < countV * stride || knotsU.getKnotCount() == 0 ||
        knotsV.getKnotCount() == 0 || !knotsU.isValidRemembered() || !knotsV.isValidRemembered())
        return false;
    // The knots are copied into room made first, so that nothing can fail once the surface
    // changes; our own knot vectors passed crosswise go through copies.
    const bool crossed = &knotsU == &m_knots[1] || &knotsV == &m_knots[0];
    QEL_KnotVector copies[2];
    if (crossed) {
        copies[0] = knotsU;
        copies[1] = knotsV;
        if (copies[0].getKnotCount() == 0 || copies[1].getKnotCount() == 0)
            return false;
    }
    // Without the copies, crosswise vectors would go wrong at the assignments below: writing
    // m_knots[0] would replace the very vector that kv still refers to.
    QEL_KnotVector const& ku = crossed ? copies[0] : knotsU;
    QEL_KnotVector const& kv = crossed ? copies[1] : knotsV;
    double* net = qel_detail::newDoubleBlock(size);
    // Reserving room in both knot vectors now is what lets the assignments at the end go through
    // without asking for memory. free() accepts the null pointer if it was the net that failed.
    if (!net || !m_knots[0].reserveKnots(ku.getKnotCount()) || !m_knots[1].reserveKnots(kv.getKnotCount())) {
        std::free(net);
        return false;
    }
    const size_t row = countV * stride;
    for (size_t i = 0; i < countU; ++i)
        std::memcpy(net + i * row, rows + i * rowStride, row * sizeof(double));
    // Released only after the rows are copied, so rows may point into this surface's own net.
    std::free(m_net);
    m_net = net;
    m_capacity = size;
    m_stride = stride;
    m_rational = rational;
    m_knots[0] = ku;
    m_knots[1] = kv;
    touch();
    return true;
}

// Direction curves.

bool QEL_NurbsSurfaceBase::getDirectionCurve(QEL_ParamDirection dir, QEL_NurbsCurveBase& curve) const
{
    // Views the surface as one curve in the given direction whose control points are whole rows of
    // the net. A rational space net of 4 by 5 points gives in u 4 control points of 5 * 4 = 20
    // doubles, and in v 5 control points of 4 * 4 = 16.
    if (!isDirection(dir) || !hasNetStorage())
        return false;
    const size_t d = static_cast<size_t>(dir);
    const size_t o = 1 - d;
    const size_t m = m_knots[o].getControlPointCount();
    const size_t n = m_knots[d].getControlPointCount();
    // The curve is declared non-rational although weights may be among its coordinates: they have
    // to be treated like any other coordinate, with no division. The caller's curve is overwritten
    // from here on, even if false is returned below.
    curve = QEL_NurbsCurveBase(m * m_stride, m_knots[d], false);
    curve.setParameterSnapTolerance(m_snapTolerance[d]);
    if (!curve.isValid() || curve.getControlPointCount() != n)
        return false;
    const size_t countV = m_knots[1].getControlPointCount();
    for (size_t i = 0; i < n; ++i) {
        double* target = curve.getCP(i);
        // For u a control point is one contiguous row of the net. For v it is a column, whose
        // points lie countV strides apart and are gathered one by one.
        if (d == 0) {
            std::memcpy(target, m_net + i * countV * m_stride, m * m_stride * sizeof(double));
        } else {
            for (size_t r = 0; r < m; ++r)
                std::memcpy(target + r * m_stride, m_net + (r * countV + i) * m_stride, m_stride * sizeof(double));
        }
    }
    // The points were written through raw pointers after the curve was set up, so anything it
    // derived before is stale.
    curve.resetDerivativeCache();
    return true;
}

// The way back from getDirectionCurve(). Degree and number of control points may have changed
// along dir, but the other direction must still match, which the dimension m * m_stride checks.
// The snap tolerance of the surface is kept, not taken from the curve.
bool QEL_NurbsSurfaceBase::setDirectionCurve(QEL_ParamDirection dir, QEL_NurbsCurveBase const& curve)
{
    if (!isDirection(dir) || !hasNetStorage())
        return false;
    const size_t d = static_cast<size_t>(dir);
    const size_t o = 1 - d;
    const size_t m = m_knots[o].getControlPointCount();
    if (!curve.isValid() || curve.isRational() || curve.getDimension() != m * m_stride)
        return false;
    const size_t n = curve.getControlPointCount();
    const size_t p = curve.getDegree();
    // The net grows and the knots are copied before anything changes: a failure on the way leaves
    // the surface as it was.
    QEL_KnotVector knots(curve.getKnotVector());
    if (!isSizedKnotVector(knots, p, n))
        return false;
    const size_t countU = d == 0 ? n : m;
    const size_t countV = d == 0 ? m : n;
    const size_t size = netDoubles(countU, countV, m_stride);
    if (size == 0 || !ensureControlPointCapacity(size))
        return false;
    // From here nothing can fail. The loop rewrites every point in the new layout, so it does not
    // matter that a changed countV has shifted the row starts.
    m_knots[d].swap(knots);
    for (size_t i = 0; i < n; ++i) {
        double const* source = curve.getCP(i);
        if (d == 0) {
            std::memcpy(m_net + i * countV * m_stride, source, m * m_stride * sizeof(double));
        } else {
            for (size_t r = 0; r < m; ++r)
                std::memcpy(m_net + (r * countV + i) * m_stride, source + r * m_stride, m_stride * sizeof(double));
        }
    }
    touch();
    return true;
}

// Accessors.

bool QEL_NurbsSurfaceBase::hasNetStorage() const
{
    // Counts and stride only change together with a checked net size, so the product does not
    // overflow; no division on this road, which every evaluation takes.
    const size_t countU = m_knots[0].getControlPointCount();
    const size_t countV = m_knots[1].getControlPointCount();
    return m_net && m_stride > 0 && countU > 0 && countV > 0 && countU * countV * m_stride <= m_capacity;
}

// Runs the cheap tests on every call but scans the net for non-finite values only once after each
// touch(). Relaxed ordering is enough for the remembered result: threads that scan at the same
// time store the same value.
bool QEL_NurbsSurfaceBase::isValid() const
{
    if (!(m_dimension >= 1 && m_stride == m_dimension + (m_rational ? 1 : 0) && hasNetStorage() &&
          m_knots[0].isValid(false) && m_knots[1].isValid(false)))
        return false;
    signed char finite = m_finite.load(std::memory_order_relaxed);
    if (finite < 0) {
        finite = qel_detail::finiteDoubles(m_net, getControlPointCount() * m_stride) ? 1 : 0;
        m_finite.store(finite, std::memory_order_relaxed);
    }
    return finite == 1;
}

double const* QEL_NurbsSurfaceBase::getCP(size_t i, size_t j) const
{
    const size_t countU = m_knots[0].getControlPointCount();
    const size_t countV = m_knots[1].getControlPointCount();
    if (i >= countU || j >= countV || !hasNetStorage())
        return nullptr;
    // With 5 points per row and stride 4, point (2, 3) starts at double (2 * 5 + 3) * 4 = 52.
    return m_net + (i * countV + j) * m_stride;
}

// Caches are marked stale at the call, not at the write. A pointer kept over a later isValid() or
// evaluation must be fetched again before writing, and growing or replacing the net leaves it
// dangling.
double* QEL_NurbsSurfaceBase::getCP(size_t i, size_t j)
{
    // The caller may write through the pointer: the caches cannot tell.
    touch();
    return const_cast<double*>(static_cast<QEL_NurbsSurfaceBase const*>(this)->getCP(i, j));
}

// Returns the point itself, not the stored weighted form: the stored (2, 4, 6, 2) comes out as (1,
// 2, 3). A zero weight has no such point, so the call fails and leaves out untouched.
bool QEL_NurbsSurfaceBase::getControlPoint(size_t i, size_t j, double* out) const
{
    double const* p = getCP(i, j);
    if (!p || !out)
        return false;
    if (!m_rational) {
        std::memcpy(out, p, m_dimension * sizeof(double));
        return true;
    }
    const double w = p[m_dimension];
    if (w == 0.0)
        return false;
    const double f = 1.0 / w;
    for (size_t c = 0; c < m_dimension; ++c)
        out[c] = p[c] * f;
    return true;
}

// Moves the point and keeps its weight: (1, 2, 3) set on a point of weight 2 is stored as (2, 4,
// 6, 2). The products are tested for overflow first, so a refused point changes no coordinate.
bool QEL_NurbsSurfaceBase::setControlPoint(size_t i, size_t j, double const* point)
{
    double* p = getCP(i, j);
    if (!p || !point || !qel_detail::finiteScaledDoubles(point, m_dimension, m_rational ? p[m_dimension] : 1.0))
        return false;
    if (m_rational) {
        const double w = p[m_dimension];
        for (size_t c = 0; c < m_dimension; ++c)
            p[c] = w * point[c];
    } else {
        // memmove rather than memcpy, because point may lie in this net and overlap the target.
        std::memmove(p, point, m_dimension * sizeof(double));
    }
    return true;
}

double QEL_NurbsSurfaceBase::getControlWeight(size_t i, size_t j) const
{
    // A polynomial surface answers 1 for any index, even one outside the net; only a rational one
    // reports a bad index with the unset value.
    if (!m_rational || !m_net)
        return 1.0;
    double const* p = getCP(i, j);
    return p ? p[m_dimension] : QEL_UNSET;
}

void QEL_NurbsSurfaceBase::getControlWeights(QEL_MatrixOfDouble& weights) const
{
    const size_t countU = m_knots[0].getControlPointCount();
    const size_t countV = m_knots[1].getControlPointCount();
    weights.resize(countU, countV);
    for (size_t i = 0; i < countU; ++i)
        for (size_t j = 0; j < countV; ++j)
            weights(i, j) = m_rational ? getControlWeight(i, j) : 1.0;
}

// Changes the weight while the point stays where it is, by scaling the stored coordinates too: (2,
// 4, 6, 2) with the new weight 3 is scaled by 1.5 to (3, 6, 9, 3), which is still (1, 2, 3).
bool QEL_NurbsSurfaceBase::setControlWeight(size_t i, size_t j, double w)
{
    // Written as a negated comparison so that NaN is refused as well.
    if (!(w > 0.0) || !std::isfinite(w) || !m_rational || !m_net)
        return false;
    double* p = getCP(i, j);
    if (!p || p[m_dimension] == 0.0)
        return false;
    const double f = w / p[m_dimension];
    if (!qel_detail::scaleFinite(p, m_dimension, f))
        return false;
    p[m_dimension] = w;
    return true;
}

bool QEL_NurbsSurfaceBase::setControlWeights(QEL_MatrixOfDouble const& weights)
{
    const size_t countU = m_knots[0].getControlPointCount();
    const size_t countV = m_knots[1].getControlPointCount();
    if (!m_rational || !m_net || weights.rowCount() != countU || weights.columnCount() != countV)
        return false;
    // Every weight is checked before any is written, so a refusal leaves the net as it was.
    for (size_t i = 0; i < countU; ++i)
        for (size_t j = 0; j < countV; ++j) {
            const double w = weights(i, j);
            double const* p = getCP(i, j);
            if (!(w > 0.0) || !std::isfinite(w) || !p || p[m_dimension] == 0.0 ||
                !qel_detail::canScaleFinite(p, m_dimension, w / p[m_dimension]))
                return false;
        }
    // The results can be ignored, since the first pass has already made the same tests on the same
    // values.
    for (size_t i = 0; i < countU; ++i)
        for (size_t j = 0; j < countV; ++j)
            setControlWeight(i, j, weights(i, j));
    return true;
}

bool QEL_NurbsSurfaceBase::setKnotValue(QEL_ParamDirection dir, size_t i, double value)
{
    // isDirection() must come first, because dir is then used as an array index and QEL_PARAM_BOTH
    // is not one.
    if (!isDirection(dir) || !m_knots[dir].setKnotValue(i, value))
        return false;
    touch();
    return true;
}

bool QEL_NurbsSurfaceBase::setKnotValues(QEL_ParamDirection dir, QEL_ListOfDouble const& values)
{
    if (!isDirection(dir) || !m_knots[dir].setKnotValues(values))
        return false;
    touch();
    return true;
}

int QEL_NurbsSurfaceBase::getContinuityAt(QEL_ParamDirection dir, double t) const
{
    if (!isDirection(dir))
        return QEL_KnotVector::INVALID_CONTINUITY;
    return m_knots[dir].getContinuityAt(t, m_snapTolerance[dir]);
}

bool QEL_NurbsSurfaceBase::isBezierPatch(size_t spanU, size_t spanV) const
{
    return m_knots[0].isBezierSpan(spanU) && m_knots[1].isBezierSpan(spanV);
}

bool QEL_NurbsSurfaceBase::isBezierSurface() const
{
    // One span clamped at both ends means the net is a Bezier net: a cubic with 4 control points
    // then stores the 6 knots 0 0 0 1 1 1.
    for (QEL_KnotVector const& k : m_knots)
        if (k.getSpanCount() != 1 || !k.isClampedKnotVector(QEL_CURVE_BOTH_ENDS))
            return false;
    return true;
}

bool QEL_NurbsSurfaceBase::isPiecewiseBezierSurface() const
{
    return m_knots[0].isPiecewiseBezierKnotVector() && m_knots[1].isPiecewiseBezierKnotVector();
}

bool QEL_NurbsSurfaceBase::isClamped(QEL_ParamDirection dir, QEL_CurveSide side) const
{
    if (dir == QEL_PARAM_BOTH)
        return m_knots[0].isClampedKnotVector(side) && m_knots[1].isClampedKnotVector(side);
    return isDirection(dir) && m_knots[dir].isClampedKnotVector(side);
}

// Edits only the knots. The control points stay, so a surface that was not clamped on that side
// generally changes its shape.
bool QEL_NurbsSurfaceBase::setClamped(QEL_ParamDirection dir, QEL_CurveSide side)
{
    bool ok;
    if (dir == QEL_PARAM_BOTH) {
        // Clamping u then failing in v would leave a half-done edit: restore u then.
        const QEL_KnotVector oldU(m_knots[0]);
        ok = m_knots[0].clampKnotVector(side) && m_knots[1].clampKnotVector(side);
        if (!ok)
            m_knots[0] = oldU;
    } else {
        ok = isDirection(dir) && m_knots[dir].clampKnotVector(side);
    }
    touch();
    return ok;
}

// Like clamping, this replaces knots under an unchanged net and so generally alters the shape.
bool QEL_NurbsSurfaceBase::makeUniform(QEL_ParamDirection dir, QEL_Interval const& domain)
{
    if (!isDirection(dir) || !m_knots[dir].makeUniform(domain))
        return false;
    touch();
    return true;
}

bool QEL_NurbsSurfaceBase::makeClampedUniform(QEL_ParamDirection dir, QEL_Interval const& domain)
{
    if (!isDirection(dir) || !m_knots[dir].makeClampedUniform(domain))
        return false;
    touch();
    return true;
}

bool QEL_NurbsSurfaceBase::setDomain(QEL_ParamDirection dir, QEL_Interval const& domain)
{
    if (!isDirection(dir) || !domain.isValid() || domain.isCollapsed())
        return false;
    const double oldLength = m_knots[dir].getDomain().getLength();
    if (!m_knots[dir].setDomain(domain))
        return false;
    // The tolerance follows the domain, keeping its relative size: stretching a domain from length
    // 1 to 10 multiplies it by 10. The old length therefore has to be read before the knots
    // change.
    const double newLength = m_knots[dir].getDomain().getLength();
    if (oldLength != QEL_UNSET && newLength != QEL_UNSET && oldLength > 0.0)
        m_snapTolerance[dir] *= newLength / oldLength;
    touch();
    return true;
}

double QEL_NurbsSurfaceBase::getParameterSnapTolerance(QEL_ParamDirection dir) const
{
    // Any direction other than v, QEL_PARAM_BOTH included, gets the tolerance of u.
    return m_snapTolerance[dir == QEL_PARAM_V ? 1 : 0];
}

void QEL_NurbsSurfaceBase::setParameterSnapTolerance(QEL_ParamDirection dir, double tol)
{
    // A NaN would pass the validation and disable every domain test.
    if (!isDirection(dir) || std::isnan(tol))
        return;
    // The last limit is taken from the present knots, so set the tolerance after the knots; a
    // later setKnotValue() does not check it again.
    m_snapTolerance[dir] = QEL_SimpleFunctions::validateTolerance(tol, true, DEFAULT_SNAP_TOLERANCE,
                                                                  2.220446049250313e-16,
                                                                  m_knots[dir].getMaxKnotSnapTolerance());
}

// Const although it changes how the surface evaluates, and for everyone who shares it. It returns
// true even for a direction it does not know, in which case no flag changes.
bool QEL_NurbsSurfaceBase::enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const
{
    if (dir == QEL_PARAM_BOTH) {
        m_outside[0] = m_outside[1] = enable;
    } else if (isDirection(dir)) {
        m_outside[dir] = enable;
    }
    return true;
}

bool QEL_NurbsSurfaceBase::isOutsideEvaluable(QEL_ParamDirection dir) const
{
    if (dir == QEL_PARAM_BOTH)
        return m_outside[0] && m_outside[1];
    return isDirection(dir) && m_outside[dir];
}

// Comparison, boxes and maps.

bool QEL_NurbsSurfaceBase::isCompatible(QEL_NurbsSurfaceBase const& other, bool countsOnly) const
{
    if (m_dimension != other.m_dimension || m_rational != other.m_rational)
        return false;
    // Only the counts have to agree here, not the degrees: a quadratic and a cubic with 7 control
    // points each way pass.
    if (countsOnly)
        return m_knots[0].getControlPointCount() == other.m_knots[0].getControlPointCount() &&
               m_knots[1].getControlPointCount() == other.m_knots[1].getControlPointCount();
    return m_knots[0] == other.m_knots[0] && m_knots[1] == other.m_knots[1];
}

// Compares the stored doubles, so a common factor in the weights counts as a difference: (1, 2, 3,
// 1) and (2, 4, 6, 2) are the same point but not equal here. The tolerance applies to the net
// only, while the knots must agree by their own comparison.
bool QEL_NurbsSurfaceBase::isEqual(QEL_NurbsSurfaceBase const& other, double tol) const
{
    if (this == &other)
        return true;
    if (!isCompatible(other, false) || m_stride != other.m_stride)
        return false;
    // Without a net on either side there is nothing left to compare and the surfaces count as
    // equal; a net on one side only makes them differ.
    if (!hasNetStorage() || !other.hasNetStorage())
        return !hasNetStorage() && !other.hasNetStorage();
    const size_t n = netSize();
    for (size_t k = 0; k < n; ++k)
        if (!(std::fabs(m_net[k] - other.m_net[k]) <= tol))
            return false;
    return true;
}

// Boxes the control points, not the surface. With positive weights the surface over its domain
// lies in their convex hull, so the box contains it but may be larger. If a point is refused
// halfway, the box has already been reset and holds only the points before it.
template <class Box>
bool QEL_NurbsSurfaceBase::boxOfPoints(size_t dimension, Box& box) const
{
    if (m_dimension != dimension || !isValid())
        return false;
    box.reset();
    const size_t countU = m_knots[0].getControlPointCount();
    const size_t countV = m_knots[1].getControlPointCount();
    double x[3];
    for (size_t i = 0; i < countU; ++i)
        for (size_t j = 0; j < countV; ++j) {
            if (!getControlPoint(i, j, x))
                return false;
            // A box skips unset coordinates that the evaluation still uses: no box then.
            for (size_t c = 0; c < dimension; ++c)
                if (!std::isfinite(x[c]) || isUnset(x[c]))
                    return false;
            box.expandBy(x);
        }
    return true;
}

bool QEL_NurbsSurfaceBase::getBoundingBox(QEL_Interval& box) const { return boxOfPoints(1, box); }

bool QEL_NurbsSurfaceBase::getBoundingBox(QEL_BoundingBox2d& box) const { return boxOfPoints(2, box); }

bool QEL_NurbsSurfaceBase::getBoundingBox(QEL_BoundingBox3d& box) const { return boxOfPoints(3, box); }

// Maps each stored point into a new block, which replaces the net only if all results are finite,
// so a refusal leaves the surface unchanged. The map receives the stride as length, hence 4
// doubles including the weight for a rational space point and 3 for a polynomial one.
template <class Map>
bool QEL_NurbsSurfaceBase::mapStoredPoints(size_t dimension, Map const& map)
{
    if (m_dimension != dimension || !isValid())
        return false;
    const size_t size = netSize();
    double* fresh = nullptr;
    size_t freshSize = 0;
    if (!qel_detail::growDoubleBlock(fresh, freshSize, size))
        return false;
    for (size_t k = 0; k < size; k += m_stride)
        map(m_stride, m_net + k, fresh + k);
    // A map that overflows the net is refused whole.
    if (!qel_detail::finiteDoubles(fresh, size)) {
        std::free(fresh);
        return false;
    }
    std::free(m_net);
    m_net = fresh;
    m_capacity = size;
    touch();
    return true;
}

bool QEL_NurbsSurfaceBase::transform(QEL_Transformation1d const& trafo)
{
    return mapStoredPoints(1, [&](size_t n, const double* in, double* out) { trafo.applyTrafo(n, in, out); });
}

bool QEL_NurbsSurfaceBase::transform(QEL_Transformation2d const& trafo)
{
    return mapStoredPoints(2, [&](size_t n, const double* in, double* out) { trafo.applyTrafo(n, in, out); });
}

bool QEL_NurbsSurfaceBase::transform(QEL_Transformation3d const& trafo)
{
    return mapStoredPoints(3, [&](size_t n, const double* in, double* out) { trafo.applyTrafo(n, in, out); });
}

bool QEL_NurbsSurfaceBase::revert(QEL_ParamDirection dir)
{
    // The knots are reverted last in the condition, so an invalid surface is refused before
    // anything changes.
    if (!isDirection(dir) || !isValid() || !m_knots[dir].revertKnotVector())
        return false;
    const size_t countU = m_knots[0].getControlPointCount();
    const size_t countV = m_knots[1].getControlPointCount();
    const size_t n = dir == QEL_PARAM_U ? countU : countV;
    const size_t m = dir == QEL_PARAM_U ? countV : countU;
    for (size_t r = 0; r < m; ++r)
        for (size_t k = 0; k < n / 2; ++k) {
            const size_t a = dir == QEL_PARAM_U ? k * countV + r : r * countV + k;
            const size_t b = dir == QEL_PARAM_U ? (n - 1 - k) * countV + r : r * countV + (n - 1 - k);
            for (size_t c = 0; c < m_stride; ++c)
                std::swap(m_net[a * m_stride + c], m_net[b * m_stride + c]);
        }
    touch();
    return true;
}

// Transposes the net into a new block and exchanges the knot vectors. The row length changes from
// countV to countU: in a net of 4 by 5, point (1, 2) moves from place 1 * 5 + 2 = 7 to 2 * 4 + 1 =
// 9.
bool QEL_NurbsSurfaceBase::swapUV()
{
    if (!isValid())
        return false;
    const size_t countU = m_knots[0].getControlPointCount();
    const size_t countV = m_knots[1].getControlPointCount();
    const size_t size = netSize();
    double* fresh = nullptr;
    size_t freshSize = 0;
    if (!qel_detail::growDoubleBlock(fresh, freshSize, size))
        return false;
    for (size_t i = 0; i < countU; ++i)
        for (size_t j = 0; j < countV; ++j)
            std::memcpy(fresh + (j * countU + i) * m_stride, m_net + (i * countV + j) * m_stride,
                        m_stride * sizeof(double));
    std::free(m_net);
    m_net = fresh;
    m_capacity = size;
    // The counts come from the knot vectors, so they are exchanged only after the loops, which
    // still need the old layout.
    m_knots[0].swap(m_knots[1]);
    touch();
    return true;
}
