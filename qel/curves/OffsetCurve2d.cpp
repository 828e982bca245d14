/*
 * Handles the planar offset curve's copying, transformation, comparison and closedness test,
 * together with the left-hand normals that fix the side on which a positive offset lies.
 */
#include "qel/curves/OffsetCurve2d.h"

#include <cmath>
#include <new>

#include "qel/curves/detail/OffsetCurveBodyImpl.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/nurbs/NurbsCurve2d.h"

template class qel_detail::OffsetCurveBody<qel_detail::OffsetCurve2dTraits>;

QEL_IMPLEMENT_CLASS(QEL_OffsetCurve2d)
QEL_IMPLEMENT_LIST(QEL_OffsetCurve2d_ptr)

QEL_OffsetCurve2d::~QEL_OffsetCurve2d() = default;

QEL_Geometry_ptr QEL_OffsetCurve2d::clone() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new (std::nothrow) QEL_OffsetCurve2d(*this));
    return copy;
}

bool QEL_OffsetCurve2d::transform(QEL_Transformation2d const& trafo)
{
    if (m_curve.IsNull() || !m_curve->transform(trafo))
        return false;
    // A reflection swaps left and right. The line along +x offset by 1 lies at y = 1; mirrored in
    // the x axis it must lie at y = -1, which needs offset -1.
    if (trafo.isInflection())
        m_offset = -m_offset;
    return true;
}

bool QEL_OffsetCurve2d::isEqual(QEL_OffsetCurve2d const& other, double tol) const
{
    if (&other == this)
        return true;
    if (!isValid() || !other.isValid() || std::fabs(m_offset - other.m_offset) > tol)
        return false;
    return m_curve->isEqual(*other.m_curve, tol);
}

bool QEL_OffsetCurve2d::isClosed(double tol) const
{
    if (!(tol >= 0) || m_curve.IsNull() || !m_curve->isValid() || !m_curve->isClosed(tol))
        return false;
    if (m_offset == 0.0)
        return true;
    // Normals that differ by a small angle move the offset ends apart by about offset times angle,
    // so tol 0.01 with offset 2 allows 0.005 radians.
    const double angle = tol / std::fabs(m_offset);
    if (m_curve->IsAKindOf(QEL_NurbsCurve2d::ClassName())) {
        auto const& nurbs = static_cast<QEL_NurbsCurve2d const&>(*m_curve);
        return nurbs.getSeamContinuity(tol) > 0 || polygonMeets(nurbs, angle);
    }
    return tangentsMeet(angle);
}

// Turns each derivative a quarter turn to the left, (3, 4) to (-4, 3). The two arrays must not
// overlap, since the first write would destroy a component still to be read.
void QEL_OffsetCurve2d::normals(double const* firstDerivatives, double* result, std::size_t depth) const
{
    for (std::size_t i = 0; i <= depth; ++i) {
        result[2 * i] = -firstDerivatives[2 * i + 1];
        result[2 * i + 1] = firstDerivatives[2 * i];
    }
}
