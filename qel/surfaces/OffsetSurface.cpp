/*
 * Evaluates and edits a surface that lies at a signed distance along the unit normal of a base
 * surface. Point evaluation runs through evaluateCore, which gets the base partials one order
 * deeper than asked, forms the normal's partials from them and adds the two with the distance as
 * factor. Most other methods forward to the base, which may be shared, so their edits reach its
 * other holders too. Reflecting, reverting and swapping turn the normal around, so these also
 * negate the distance. Conversion to curves and NURBS surfaces is answered only at distance 0.
 */
#include "qel/surfaces/OffsetSurface.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "qel/curves/detail/AngleSweep.h"
#include "qel/curves/detail/OffsetCurveCore.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/detail/NurbsCurveShellImpl.h"
#include "qel/surfaces/detail/WrappedGeometry.h"

QEL_IMPLEMENT_CLASS(QEL_OffsetSurface)
QEL_IMPLEMENT_LIST(QEL_OffsetSurface_ptr)

namespace {
constexpr int NO_CONTINUITY = 2147483646;
// Deeper evaluations are refused: their layout would not fit into memory.
constexpr std::size_t MAX_DEPTH = std::size_t(1) << 12;
// The depth of the record that forms the normal at a degenerate point.
constexpr std::size_t FALLBACK_DEPTH = 4;
// Held against a squared length: a fallback normal no longer than 1e-6 counts as none.
constexpr double MIN_FALLBACK_NORMAL = 1e-12;

// The number of vectors in an evaluation record, the point and its partials in u and v up to the
// given order: 1 at depth 0, 3 at depth 1, 6 at depth 2. Each takes three doubles.
std::size_t tuples(std::size_t depth) { return (depth + 1) * (depth + 2) / 2; }

// The base evaluation one order deeper (room for the fallback's depth too) and the normal
// partials; up to depth 4 on the stack.
class OffsetSurfaceScratch {
public:
    static constexpr std::size_t STACK_DEPTH = 4;

    // Points base and normals at one block, on the stack or the heap, that belongs to this object;
    // a copy of the object would still point into the first one. The depth must have been checked
    // against MAX_DEPTH before.
    bool reserve(std::size_t depth)
    {
        // At depth 0 the normal alone needs 3 vectors, but 15 are set aside, since the fallback
        // evaluates order 4 into the same block.
        const std::size_t baseSize = 3 * tuples(std::max(depth + 1, FALLBACK_DEPTH));
        const std::size_t normalSize = 3 * tuples(depth);
        if (depth <= STACK_DEPTH) {
            base = m_stack;
            normals = m_stack + baseSize;
            return true;
        }
        // At the depth limit of 4096 both blocks together take about 50 million doubles, some 400
        // MB, so running out of memory is a case to expect and is reported as a failed evaluation.
        try {
            m_heap.resize(baseSize + normalSize);
        } catch (std::bad_alloc const&) {
            return false;
        }
        base = m_heap.data();
        normals = base + baseSize;
        return true;
    }

    double* base = nullptr;
    double* normals = nullptr;

private:
    // Sized for depth 4, the largest that stays on the stack: 21 vectors for the base at order 5
    // and 15 for the normals, 108 doubles in all.
    double m_stack[3 * ((STACK_DEPTH + 2) * (STACK_DEPTH + 3) / 2 + (STACK_DEPTH + 1) * (STACK_DEPTH + 2) / 2)];
    std::vector<double> m_heap;
};

void store(double* out, QEL_3dVector const& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// At a domain end the limit is taken from the inside, whatever side was asked for. On [0, 1], t =
// 0 gives from above and t = 1 from below, while t = 0.5 keeps the caller's side, which matters at
// an inner kink. The comparison is exact, so a parameter just off an end keeps the caller's side
// as well.
QEL_LimitSide insideSide(double t, QEL_Interval const& domain, QEL_LimitSide side)
{
    if (domain.isValid()) {
        if (t == domain.getMin())
            return QEL_LIMIT_FROM_ABOVE;
        if (t == domain.getMax())
            return QEL_LIMIT_FROM_BELOW;
    }
    return side;
}
} // namespace

// Distance 2 over an offset surface of distance 3 becomes distance 5 over that surface's base, as
// both run along the same normal. The nested distance is read once: a later setOffset on the
// nested surface does not reach this one, whereas edits of the common base do.
QEL_OffsetSurface::QEL_OffsetSurface(QEL_Surface3d_ptr const& surface, double offset)
    : m_surface(surface), m_offset(offset)
{
    const QEL_OffsetSurface_ptr nested(surface);
    if (nested.IsValid()) {
        m_surface = nested->m_surface;
        m_offset = offset + nested->m_offset;
    }
}

QEL_OffsetSurface::QEL_OffsetSurface(const QEL_OffsetSurface& other) : QEL_Surface3d(other) { *this = other; }

QEL_OffsetSurface& QEL_OffsetSurface::operator=(const QEL_OffsetSurface& other)
{
    // Without this test, assigning a surface to itself would replace its base by a clone and cut
    // it off from the other holders of that base.
    if (this == &other)
        return *this;
    QEL_Surface3d_ptr copy;
    if (other.m_surface.IsValid())
        copy = other.m_surface->clone();
    m_surface = copy;
    m_offset = other.m_offset;
    return *this;
}

QEL_OffsetSurface::~QEL_OffsetSurface() = default;

bool QEL_OffsetSurface::isValid() const
{
    return m_surface.IsValid() && m_surface->isValid() && qel_detail::isOffsetDistance(m_offset);
}

QEL_Geometry_ptr QEL_OffsetSurface::clone() const { return qel_detail::nurbs_shell::cloneOf(*this); }

// An ignored surface leaves the old base in place without telling the caller. The distance is kept
// in both cases.
void QEL_OffsetSurface::setSurface(QEL_Surface3d_ptr const& surface)
{
    if (surface.IsValid() && surface->isValid())
        m_surface = surface;
}

// Writes 3 * tuples(depth) doubles to out: the point, the u and v partials, then the higher
// orders. The base point is stored before the normal is tried, so it is there even when the normal
// fails; out is filled only in the last loop.
bool QEL_OffsetSurface::evaluateCore(double u, double v, double* out, QEL_3dPoint* basePoint, std::size_t depth,
                                     QEL_LimitSide sideU, QEL_LimitSide sideV) const
{
    if (!out || !isValid() || depth > MAX_DEPTH)
        return false;
    const QEL_LimitSide su = insideSide(u, m_surface->getDomain(QEL_PARAM_U), sideU);
    const QEL_LimitSide sv = insideSide(v, m_surface->getDomain(QEL_PARAM_V), sideV);
    OffsetSurfaceScratch scratch;
    if (!scratch.reserve(depth))
        return false;
    double* base = scratch.base;
    double* normals = scratch.normals;
    // The normal comes from the first partials, so its partials of order k need those of the base
    // up to order k + 1.
    if (!m_surface->evaluate3d(u, v, base, depth + 1, su, sv))
        return false;
    if (basePoint)
        *basePoint = QEL_3dPoint(base);
    const std::size_t n = 3 * tuples(depth);
    if (!QEL_Surface3d::evaluateNormal(base, normals, depth)) {
        // A degenerate point: the limit normal from the higher partials, its first partials from
        // the record and nothing above.
        std::fill(normals, normals + n, 0.0);
        // For depths 0 to 2 the first evaluation reached only orders 1 to 3, so the base is
        // evaluated again at order 4. From depth 3 on these partials are already in the block.
        if (depth + 1 < FALLBACK_DEPTH && !m_surface->evaluate3d(u, v, base, FALLBACK_DEPTH, su, sv))
            return false;
        const QEL_Surface3dPoint record(FALLBACK_DEPTH, base, su, sv);
        const QEL_3dVector normal = record.getNormal();
        // The negated comparison also turns down a length that is not a number.
        if (normal == QEL_3dVector::Unset || !(normal.LengthSqr() > MIN_FALLBACK_NORMAL))
            return false;
        store(normals, normal);
        // From order 2 on the normal's partials stay zero, so out repeats the base's partials
        // there.
        if (depth >= 1) {
            QEL_3dVector nu, nv;
            record.get1stNormalDerivatives(nu, nv);
            store(normals + 3, nu);
            store(normals + 6, nv);
        }
    }
    // The offset is linear in the point and the normal, so one formula serves the point and the
    // partials alike, as long as both blocks have the same layout. A base height of 5 with normal
    // (0, 0, 1) and distance 2 gives 7.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = base[i] + m_offset * normals[i];
    // Finite inputs can still overflow in the sum. Out has been written by then, so its contents
    // count only when true is returned.
    return qel_detail::allFinite(out, n);
}

bool QEL_OffsetSurface::evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                                   QEL_LimitSide sideV) const
{
    return evaluateCore(u, v, out, nullptr, depth, sideU, sideV);
}

bool QEL_OffsetSurface::evalPointPairAt(double u, double v, QEL_3dPoint& basePoint, QEL_3dPoint& offsetPoint,
                                        QEL_LimitSide sideU, QEL_LimitSide sideV) const
{
    double out[3];
    if (!evaluateCore(u, v, out, &basePoint, 0, sideU, sideV))
        return false;
    offsetPoint = QEL_3dPoint(out);
    return true;
}

// The unit normal moves a point by exactly |d|, so the base box grown by that much on each side
// holds the offset. It may be larger than the tightest box.
bool QEL_OffsetSurface::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    if (!isValid() || !m_surface->getBoundingBox(box)) {
        box.reset();
        return false;
    }
    return qel_detail::growBox(box, m_offset);
}

bool QEL_OffsetSurface::transform(QEL_Transformation3d const& trafo)
{
    if (!qel_detail::transformsFinitely(m_surface, trafo) || !m_surface->transform(trafo))
        return false;
    // The image's normal is the mirror of the image of the normal.
    if (trafo.isInflection())
        m_offset = -m_offset;
    return true;
}

bool QEL_OffsetSurface::isEqual(QEL_Surface3d const& other, double tol) const
{
    // Identity is tested before validity, so even an invalid surface equals itself.
    if (&other == this)
        return true;
    if (!isValid() || !other.isValid())
        return false;
    if (other.IsAKindOf(ClassName())) {
        QEL_OffsetSurface const* offset = dynamic_cast<QEL_OffsetSurface const*>(&other);
        return offset && isEqual(*offset, tol);
    }
    // A surface of another kind can match only as the base itself. At tol 0.001 a distance of
    // 0.0005 passes if the bases agree; distance and base are each held against the full tol, not
    // their sum.
    return std::fabs(m_offset) <= tol && m_surface->isEqual(other, tol);
}

bool QEL_OffsetSurface::isEqual(QEL_OffsetSurface const& other, double tol) const
{
    if (&other == this)
        return true;
    return isValid() && other.isValid() && std::fabs(m_offset - other.m_offset) <= tol &&
           m_surface->isEqual(*other.m_surface, tol);
}

int QEL_OffsetSurface::getSeamContinuity(QEL_ParamDirection dir, double tol) const
{
    return isValid() ? m_surface->getSeamContinuity(dir, tol) : -1;
}

int QEL_OffsetSurface::getContinuityAt(QEL_ParamDirection dir, double t) const
{
    return isValid() ? m_surface->getContinuityAt(dir, t) : NO_CONTINUITY;
}

bool QEL_OffsetSurface::getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters,
                                                int continuity, bool candidatesOnly, bool geometric) const
{
    if (m_surface.IsNull())
        return false;
    // Where the base has a kink its normal jumps. At a right-angled edge and distance 1 the two
    // offset points lie about 1.41 apart although the base is continuous, so a request for gaps
    // has to look for tangent breaks.
    if (m_offset != 0.0 && continuity <= 0)
        continuity = 1;
    return m_surface->getInnerDiscontinuities(dir, parameters, continuity, candidatesOnly, geometric);
}

QEL_Interval QEL_OffsetSurface::getDomain(QEL_ParamDirection dir) const
{
    return m_surface.IsValid() ? m_surface->getDomain(dir) : QEL_Interval();
}

bool QEL_OffsetSurface::setDomain(QEL_ParamDirection dir, QEL_Interval const& domain)
{
    return m_surface.IsValid() && m_surface->setDomain(dir, domain);
}

double QEL_OffsetSurface::getParameterSnapTolerance(QEL_ParamDirection dir) const
{
    return m_surface.IsValid() ? m_surface->getParameterSnapTolerance(dir) : 0.0;
}

void QEL_OffsetSurface::setParameterSnapTolerance(QEL_ParamDirection dir, double tol)
{
    if (m_surface.IsValid())
        m_surface->setParameterSnapTolerance(dir, tol);
}

// Can be const because the flag lives in the base, not here; other holders of the base see the
// change.
bool QEL_OffsetSurface::enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const
{
    return m_surface.IsValid() && m_surface->enableOutsideEvaluation(dir, enable);
}

bool QEL_OffsetSurface::isOutsideEvaluable(QEL_ParamDirection dir) const
{
    return m_surface.IsValid() && m_surface->isOutsideEvaluable(dir);
}

// Reversing one parameter flips the cross product of the partials. With normal (0, 0, 1) and
// distance 2 they become (0, 0, -1) and -2, and the point stays 2 above the base. The sign changes
// only after the base has agreed, or a refusal would move the surface to the other side.
bool QEL_OffsetSurface::revert(QEL_ParamDirection dir)
{
    if (m_surface.IsNull() || !m_surface->revert(dir))
        return false;
    m_offset = -m_offset;
    return true;
}

// Swapping the parameters swaps the factors of the cross product, which flips the normal as in
// revert.
bool QEL_OffsetSurface::swapUV()
{
    if (m_surface.IsNull() || !m_surface->swapUV())
        return false;
    m_offset = -m_offset;
    return true;
}

bool QEL_OffsetSurface::smoothParameterization(QEL_ParamDirection dir, bool keepWeights,
                                               QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks)
{
    return m_surface.IsValid() && m_surface->smoothParameterization(dir, keepWeights, oldBreaks, newBreaks);
}

bool QEL_OffsetSurface::removeArtificialWeights()
{
    return m_surface.IsValid() && m_surface->removeArtificialWeights();
}

bool QEL_OffsetSurface::removeArtificialDiscontinuities(QEL_ParamDirection dir)
{
    return m_surface.IsValid() && m_surface->removeArtificialDiscontinuities(dir);
}

bool QEL_OffsetSurface::trim(QEL_ParamDirection dir, QEL_Interval const& range)
{
    return m_surface.IsValid() && m_surface->trim(dir, range);
}

bool QEL_OffsetSurface::extend(QEL_ParamDirection dir, QEL_Interval const& range)
{
    return m_surface.IsValid() && m_surface->extend(dir, range);
}

QEL_KnotVector QEL_OffsetSurface::getFitKnotVector(QEL_ParamDirection dir) const
{
    return isValid() ? m_surface->getFitKnotVector(dir) : QEL_KnotVector();
}

// The unit normal contains a square root, so an offset is in general not rational. The test for 0
// is exact: even a tiny distance gives false.
bool QEL_OffsetSurface::isNurbsLike(QEL_ParamDirection dir) const
{
    return m_surface.IsValid() && m_offset == 0.0 && m_surface->isNurbsLike(dir);
}

bool QEL_OffsetSurface::createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const
{
    // Built in a local, so the caller's curve is untouched until the checks have passed.
    QEL_Curve3d_ptr iso;
    if (!m_surface.IsValid() || m_offset != 0.0 || !m_surface->createIsoCurve(dir, t, iso) || iso.IsNull())
        return false;
    // A base whose net left the range of doubles gives no curve.
    QEL_BoundingBox3d box;
    if (!iso->getBoundingBox(box) || !qel_detail::isFinitePoint(box.getMinCorner(), 3) ||
        !qel_detail::isFinitePoint(box.getMaxCorner(), 3))
        return false;
    curve = iso;
    return true;
}

bool QEL_OffsetSurface::createNurbsSurface(QEL_NurbsSurface3d_ptr& surface) const
{
    QEL_NurbsSurface3d_ptr nurbs;
    if (!m_surface.IsValid() || m_offset != 0.0 || !m_surface->createNurbsSurface(nurbs) || nurbs.IsNull())
        return false;
    // A base whose net left the range of doubles gives no surface.
    QEL_BoundingBox3d box;
    if (!nurbs->getBoundingBox(box) || !qel_detail::isFinitePoint(box.getMinCorner(), 3) ||
        !qel_detail::isFinitePoint(box.getMaxCorner(), 3))
        return false;
    surface = nurbs;
    return true;
}
