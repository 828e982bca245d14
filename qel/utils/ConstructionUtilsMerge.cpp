// Affine blends of NURBS curves and surfaces with the same layout.
#include "qel/utils/ConstructionUtils.h"

#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsCurveBase.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/nurbs/NurbsSurfaceBase.h"
#include "qel/utils/detail/HomogeneousPoints.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// (1 - t) a + t b over count points of stride doubles into c, computed aside first so that c may
// be a or b; false, c untouched, when the blend is not sound.
bool blendPoints(double t, double const* a, double const* b, double* c, std::size_t count, std::size_t stride,
                 bool rational)
{
    // All three pointers are read or written as raw arrays below, so a null one is refused first.
    if (!a || !b || !c)
        return false;
    std::vector<double> out(count * stride);
    // All stride doubles of a point are blended alike, so a rational point gets no separate
    // treatment here. With t = 0.25, a value of 2 in a and 6 in b give 0.75 * 2 + 0.25 * 6 = 3; a
    // t outside 0 to 1 extrapolates.
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = (1.0 - t) * a[k] + t * b[k];
    if (!qel_detail::isSoundHomogeneous(out.data(), count, stride, rational))
        return false;
    std::memcpy(c, out.data(), out.size() * sizeof(double));
    return true;
}

} // namespace

bool QEL_ConstructionUtils::mergeCurveBase(double t, QEL_NurbsCurveBase const& a, QEL_NurbsCurveBase const& b,
                                           QEL_NurbsCurveBase& c)
{
    // One count and one stride, both taken from a, drive the reads of a and b and the write to c,
    // so the three layouts must agree before the raw arrays are touched.
    if (!std::isfinite(t) || !b.isCompatible(a, true) || !c.isCompatible(a, true) || a.getStride() != b.getStride() ||
        a.getStride() != c.getStride())
        return false;
    if (!blendPoints(t, a.getCP(0), b.getCP(0), c.getCP(0), a.getControlPointCount(), a.getStride(), a.isRational()))
        return false;
    // The control points were just overwritten through a raw pointer, so derivatives cached from
    // the old ones no longer fit.
    c.resetDerivativeCache();
    return true;
}

bool QEL_ConstructionUtils::mergeCurve(double t, QEL_NurbsCurve2d_ptr A, QEL_NurbsCurve2d_ptr B,
                                       QEL_NurbsCurve2d_ptr C)
{
    return !A.IsNull() && !B.IsNull() && !C.IsNull() && mergeCurveBase(t, A->base(), B->base(), C->base());
}

bool QEL_ConstructionUtils::mergeCurve(double t, QEL_NurbsCurve3d_ptr A, QEL_NurbsCurve3d_ptr B,
                                       QEL_NurbsCurve3d_ptr C)
{
    return !A.IsNull() && !B.IsNull() && !C.IsNull() && mergeCurveBase(t, A->base(), B->base(), C->base());
}

bool QEL_ConstructionUtils::mergeSurface(double t, QEL_NurbsSurface3d_ptr A, QEL_NurbsSurface3d_ptr B,
                                         QEL_NurbsSurface3d_ptr C)
{
    // The finiteness of t is tested here because surfaces do not pass through mergeCurveBase.
    if (A.IsNull() || B.IsNull() || C.IsNull() || !std::isfinite(t))
        return false;
    QEL_NurbsSurfaceBase const& a = A->base();
    QEL_NurbsSurfaceBase const& b = B->base();
    QEL_NurbsSurfaceBase& c = C->base();
    if (!b.isCompatible(a, true) || !c.isCompatible(a, true) || a.getStride() != b.getStride() ||
        a.getStride() != c.getStride())
        return false;
    // The net is blended as one run of points starting at (0, 0), with no regard to rows and
    // columns.
    return blendPoints(t, a.getCP(0, 0), b.getCP(0, 0), c.getCP(0, 0), a.getControlPointCount(), a.getStride(),
                       a.isRational());
}
