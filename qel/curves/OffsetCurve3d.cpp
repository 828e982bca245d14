/*
 * Builds, moves, compares and evaluates a space curve that runs at a fixed distance beside a base
 * curve, perpendicular to a fixed direction. The shared body holds the base curve and the offset;
 * the code here adds the direction, and the side of the offset follows from N = direction x C'.
 * The body takes N and its derivatives from normals, while singularNormals supplies them where C'
 * runs along the direction. The base curve is shared, so transform moves it for its other holders
 * too.
 */
#include "qel/curves/OffsetCurve3d.h"

#include <cmath>
#include <new>

#include "qel/curves/detail/OffsetCurveBodyImpl.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve3d.h"

template class qel_detail::OffsetCurveBody<qel_detail::OffsetCurve3dTraits>;

QEL_IMPLEMENT_CLASS(QEL_OffsetCurve3d)
QEL_IMPLEMENT_LIST(QEL_OffsetCurve3d_ptr)

namespace {

// Directions within this angle count as parallel (0.1 degree).
constexpr double PARALLEL_ANGLE = 0.001745329252;
// A direction of no greater squared length is refused.
constexpr double DIRECTION_LENGTH_SQR = 1e-12;

// The bound on the squared length asks for a length above 1e-6; the finite test also turns away
// NaN and squares that overflow.
bool isDirection(QEL_3dVector const& v)
{
    const double lengthSqr = v.LengthSqr();
    return std::isfinite(lengthSqr) && lengthSqr > DIRECTION_LENGTH_SQR;
}

void cross(QEL_3dVector const& a, double const* b, double* result)
{
    result[0] = a.y * b[2] - a.z * b[1];
    result[1] = a.z * b[0] - a.x * b[2];
    result[2] = a.x * b[1] - a.y * b[0];
}

} // namespace

// Body starts with a null curve, so the early return for bad input leaves an object that isValid
// refuses.
QEL_OffsetCurve3d::QEL_OffsetCurve3d(QEL_Curve3d_ptr const& curve, double offset, QEL_3dVector const& direction)
    : Body(QEL_Curve3d_ptr(), offset)
{
    if (curve.IsNull() || !isDirection(direction))
        return;
    m_direction = direction.normalized();
    if (curve->IsAKindOf(QEL_OffsetCurve3d::ClassName())) {
        auto const& inner = static_cast<QEL_OffsetCurve3d const&>(*curve);
        if (isDirection(inner.m_direction) && m_direction.isParallel(inner.m_direction, PARALLEL_ANGLE)) {
            m_curve = inner.m_curve;
            // Opposite directions flip N, so the inner offset changes sign: inner offset 2 along
            // +Z under a new offset 3 along -Z gives 3 - 2 = 1 along -Z.
            m_offset = m_direction * inner.m_direction > 0 ? inner.m_offset + offset : offset - inner.m_offset;
            return;
        }
    }
    m_curve = curve;
}

QEL_OffsetCurve3d::~QEL_OffsetCurve3d() = default;

bool QEL_OffsetCurve3d::isValid() const
{
    return hasValidParts() && isDirection(m_direction) && m_direction != QEL_3dVector::Unset;
}

QEL_Geometry_ptr QEL_OffsetCurve3d::clone() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new (std::nothrow) QEL_OffsetCurve3d(*this));
    return copy;
}

bool QEL_OffsetCurve3d::transform(QEL_Transformation3d const& trafo)
{
    if (m_curve.IsNull())
        return false;
    // The direction is mapped in a local and tested before the base curve moves, so a collapse is
    // found while nothing has changed yet.
    QEL_3dVector direction = m_direction;
    const bool turned = m_direction != QEL_3dVector::Unset;
    if (turned) {
        trafo.applyTrafo(direction);
        if (!isDirection(direction))
            return false;
    }
    if (!m_curve->transform(trafo))
        return false;
    if (turned)
        m_direction = direction.normalized();
    // A reflection reverses the cross product relative to the mapped curve; negating the offset
    // keeps the points on the mirrored side.
    if (trafo.isInflection())
        m_offset = -m_offset;
    return true;
}

bool QEL_OffsetCurve3d::isEqual(QEL_OffsetCurve3d const& other, double tol) const
{
    if (&other == this)
        return true;
    if (!isValid() || !other.isValid() || std::fabs(m_offset - other.m_offset) > tol)
        return false;
    if (!m_direction.isParallelWithSameOrientation(other.m_direction, PARALLEL_ANGLE) ||
        std::fabs(m_direction.Length() - other.m_direction.Length()) > tol)
        return false;
    return m_curve->isEqual(*other.m_curve, tol);
}

bool QEL_OffsetCurve3d::isClosed(double tol) const
{
    if (!(tol >= 0) || m_curve.IsNull() || !m_curve->isValid() || !m_curve->isClosed(tol))
        return false;
    if (m_offset == 0.0 || m_curve->getSeamContinuity(tol) > 0)
        return true;
    // A tangent gap of a radians moves the offset point by about |offset| a: tol 0.01 and offset
    // 10 allow 0.001 radian. Offset 0 has returned above, so the division is defined.
    const double angle = tol / std::fabs(m_offset);
    if (m_curve->IsAKindOf(QEL_NurbsCurve3d::ClassName())) {
        auto const& nurbs = static_cast<QEL_NurbsCurve3d const&>(*m_curve);
        if (nurbs.getControlPointCount() < 4)
            return false;
        if (nurbs.isClamped(QEL_CURVE_BOTH_ENDS))
            return polygonMeets(nurbs, angle);
    }
    return tangentsMeet(angle);
}

// The direction is constant, so each derivative of N is the direction crossed with the next
// derivative of C. Writes 3 (depth + 1) doubles.
void QEL_OffsetCurve3d::normals(double const* firstDerivatives, double* result, std::size_t depth) const
{
    for (std::size_t i = 0; i <= depth; ++i)
        cross(m_direction, firstDerivatives + 3 * i, result + 3 * i);
}

bool QEL_OffsetCurve3d::singularNormals(double t, double* base, double* result, std::size_t depth,
                                        QEL_LimitSide side) const
{
    // base holds the point in 0 to 2 and C' in 3 to 5. A dot product near zero here means that C'
    // itself vanishes, which leaves no side to choose.
    const double s = m_direction.x * base[3] + m_direction.y * base[4] + m_direction.z * base[5];
    if (!(std::fabs(s) > qel_detail::OFFSET_NORMAL_TOLERANCE))
        return false;
    // N = direction x C' vanishes here and grows like (t - t0) direction x C'': approached from
    // inside the domain, its sign is that of direction x C'' in the lower half, the opposite
    // in the upper half.
    if (!m_curve->evaluate3d(t, base, depth + 2, side))
        return false;
    // base now reaches derivative depth + 2 and so needs room for 3 (depth + 3) doubles; base + 6
    // puts C'' in the place of C'.
    normals(base + 6, result, depth);
    if (t > m_curve->getDomain().getMid())
        for (std::size_t i = 0; i < 3 * (depth + 1); ++i)
            result[i] = -result[i];
    return true;
}
