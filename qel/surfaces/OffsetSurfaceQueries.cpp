/*
 * Decides whether an offset surface closes across its seam, and samples the principal curvatures
 * of a surface, face or face set. isClosed first settles the cases that the base alone answers. It
 * then turns the tolerance into the largest allowed kink angle and picks a test by the kind of the
 * base: control legs, end tangents of the generating curve, or sampled normals. The curvature
 * query is static and independent of this; it finds a surface and a parameter box, then walks a
 * grid over the box.
 */
#include <cmath>

#include "qel/curves/detail/AngleSweep.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/HelixSurface.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/surfaces/RevolutionSurface.h"
#include "qel/surfaces/SumSurface.h"
#include "qel/surfaces/TubularSurface.h"
#include "qel/topology/MultiFace.h"
#include "qel/utils/ConstructionUtils.h"

namespace {

// The comparison is strict, so an angle of 0, which a tolerance of 0 leads to, is never met, not
// even by parallel vectors. Vectors that are not finite fail before their angle is taken.
bool within(QEL_3dVector const& a, QEL_3dVector const& b, double angle)
{
    return qel_detail::isFinitePoint(a, 3) && qel_detail::isFinitePoint(b, 3) && a.Angle(b) < angle;
}

// The tangents of a curve at the larger and the smaller end of its domain.
bool endTangentsWithin(QEL_Curve3d const& curve, double angle)
{
    const QEL_Interval domain = curve.getDomain();
    if (!domain.isValid())
        return false;
    return within(curve.getTangentAt(domain.getMax(), QEL_LIMIT_FROM_BELOW),
                  curve.getTangentAt(domain.getMin(), QEL_LIMIT_FROM_BELOW), angle);
}

// Every control row along dir: the end leg against the start leg (clamped), or the row curve's
// end tangents.
bool nurbsSeamWithin(QEL_NurbsSurface3d const& s, QEL_ParamDirection dir, double angle)
{
    // The seam is crossed along dir, so there is one control row to test for each control point of
    // the other direction.
    const QEL_ParamDirection across = dir == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U;
    const std::size_t n = s.getControlPointCount(dir);
    const std::size_t rows = s.getControlPointCount(across);
    if (n < 4 || rows == 0)
        return false;
    const bool clamped = s.isClamped(dir, QEL_CURVE_BOTH_ENDS);
    const QEL_Interval domain = s.getDomain(dir);
    for (std::size_t i = 0; i < rows; ++i) {
        if (clamped) {
            const auto point = [&](std::size_t k) {
                QEL_3dPoint p = QEL_3dPoint::Unset;
                s.getControlPoint(dir == QEL_PARAM_U ? k : i, dir == QEL_PARAM_U ? i : k, p);
                return p;
            };
            // In a closed clamped row the last point coincides with the first, so point(0) -
            // point(n - 2) is the last leg. With n = 5 the leg from point 3 to point 0 is compared
            // with the one from 0 to 1. This relies on isClosed having found the base closed.
            if (!within(point(0) - point(n - 2), point(1) - point(0), angle))
                return false;
            continue;
        }
        // Without clamping, the outer control legs need not follow the tangents at the domain
        // ends, so the row is made into a curve and evaluated there.
        QEL_NurbsCurve3d_ptr row;
        if (!s.createNurbsRowCurve(across, i, row) || row.IsNull() ||
            !within(row->getTangentAt(domain.getMax(), QEL_LIMIT_FROM_BELOW),
                    row->getTangentAt(domain.getMin(), QEL_LIMIT_FROM_BELOW), angle))
            return false;
    }
    return true;
}

// The normals at the two ends of dir over samples of the other direction.
bool normalsWithin(QEL_Surface3d_ptr const& s, QEL_ParamDirection dir, double angle)
{
    const QEL_ParamDirection across = dir == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U;
    QEL_ListOfDouble samples;
    QEL_ConstructionUtils::getDiscretePar(across, s, samples, nullptr, 0, 0, 0);
    const QEL_Interval domain = s->getDomain(dir);
    if (samples.size() == 0 || !domain.isValid())
        return false;
    // One sample with too large a kink is enough to fail. A kink that shows only between two
    // samples goes unseen.
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const double t = samples[k];
        const bool alongU = dir == QEL_PARAM_U;
        const QEL_3dVector end = alongU ? s->getNormalAt(domain.getMax(), t) : s->getNormalAt(t, domain.getMax());
        const QEL_3dVector start = alongU ? s->getNormalAt(domain.getMin(), t) : s->getNormalAt(t, domain.getMin());
        if (!within(end, start, angle))
            return false;
    }
    return true;
}

} // namespace

bool QEL_OffsetSurface::isClosed(QEL_ParamDirection dir, double tol) const
{
    // Written as a negation so that a tolerance that is not a number is refused along with
    // negative ones.
    if (!(tol >= 0.0) || (dir != QEL_PARAM_U && dir != QEL_PARAM_V))
        return false;
    if (m_surface.IsNull() || !m_surface->isValid() || !m_surface->isClosed(dir, tol))
        return false;
    // At distance 0 the offset is the base. Leaving here also keeps the division by |d| below from
    // meeting 0.
    if (m_offset == 0.0)
        return true;
    if (m_surface->getSeamContinuity(dir, tol) > 0)
        return true;
    // Two offset points at |d| from one base point whose normals differ by tol / |d| lie about
    // tol apart.
    const double angle = tol / std::fabs(m_offset);
    // With tol 0.001 and distance 2 the normals may differ by 0.0005 radians; the larger the
    // distance, the smaller the kink that is let through.
    QEL_Surface3d const& s = *m_surface;
    if (s.IsAKindOf(QEL_NurbsSurface3d::ClassName()))
        return nurbsSeamWithin(static_cast<QEL_NurbsSurface3d const&>(s), dir, angle);
    // Only the direction of the curve has a kink test. The other direction counts as closed only
    // through the seam continuity test above.
    if (s.IsAKindOf(QEL_TubularSurface::ClassName())) {
        auto const& tube = static_cast<QEL_TubularSurface const&>(s);
        return dir == tube.getCurveDirection() && tube.getSurfaceCurve().IsValid() &&
               endTangentsWithin(*tube.getSurfaceCurve(), angle);
    }
    // Both kinds derive from SweptSurface, so one cast serves them, and the profile curve decides
    // as the tube's curve does.
    if (s.IsAKindOf(QEL_RevolutionSurface::ClassName()) || s.IsAKindOf(QEL_HelixSurface::ClassName())) {
        auto const& swept = static_cast<qel_detail::SweptSurface const&>(s);
        return dir == swept.getCurveDirection() && swept.getCurve().IsValid() &&
               endTangentsWithin(*swept.getCurve(), angle);
    }
    if (s.IsAKindOf(QEL_SumSurface::ClassName())) {
        QEL_Curve3d_ptr const& curve = static_cast<QEL_SumSurface const&>(s).getCurve(dir);
        return curve.IsValid() && endTangentsWithin(*curve, angle);
    }
    return normalsWithin(m_surface, dir, angle);
}

// Ranges must have room for two intervals. A return before they are reset leaves them as the
// caller passed them; after that they hold whatever the samples gave.
bool QEL_OffsetSurface::getPrincipalCurvatureRanges(QEL_Geometry3d_ptr const& geometry, QEL_Interval ranges[2])
{
    if (!ranges || geometry.IsNull() || !geometry->isValid())
        return false;
    // A face or face set gives its surface and the box of its outer loops: parameters inside the
    // box but outside the trimmed region are sampled too.
    QEL_Surface3d_ptr surface;
    QEL_BoundingBox2d box;
    if (geometry->IsAKindOf(QEL_Surface3d::ClassName())) {
        surface = QEL_Surface3d_ptr(geometry);
        box = surface->getDomain();
    } else if (geometry->IsAKindOf(QEL_Face::ClassName())) {
        const QEL_Face_ptr face(geometry);
        surface = face->getSurface();
        if (!face->getBoundingBox(box))
            return false;
    } else if (geometry->IsAKindOf(QEL_MultiFace::ClassName())) {
        const QEL_MultiFace_ptr faces(geometry);
        surface = faces->getSurface();
        if (!faces->getBoundingBox(box))
            return false;
    }
    // Also reached by geometry of some other kind, for which no branch has set a surface.
    if (surface.IsNull())
        return false;
    const QEL_Interval uRange = box.getDomain(0);
    const QEL_Interval vRange = box.getDomain(1);
    QEL_ListOfDouble us, vs;
    QEL_ConstructionUtils::getDiscretePar(QEL_PARAM_U, surface, us, &uRange, 30, 3, 0);
    QEL_ConstructionUtils::getDiscretePar(QEL_PARAM_V, surface, vs, &vRange, 30, 3, 0);
    ranges[0] = QEL_Interval();
    ranges[1] = QEL_Interval();
    QEL_Surface3dPoint record;
    for (std::size_t i = 0; i < us.size(); ++i)
        for (std::size_t j = 0; j < vs.size(); ++j) {
            // Curvature needs the second partials, hence depth 2.
            surface->evalSurfacePointAt(us[i], vs[j], record, 2, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            if (!record.isRegular())
                continue;
            double k1 = QEL_UNSET, k2 = QEL_UNSET;
            record.getPrincipalCurvatures(k1, k2);
            // A sample counts for both ranges or for neither. The pairs (-0.5, 0.2) and (0.1, 0.3)
            // give [-0.5, 0.1] and [0.2, 0.3].
            if (!qel_detail::isFiniteValue(k1) || !qel_detail::isFiniteValue(k2))
                continue;
            ranges[0].expandBy(k1);
            ranges[1].expandBy(k2);
        }
    return ranges[0].isValid() && ranges[1].isValid();
}
