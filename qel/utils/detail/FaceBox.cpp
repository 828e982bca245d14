/*
 * Bounds a set of trimmed faces in two stages: first the boxes of the outer loops, then the
 * extremes of the surface between them. The second stage samples the surface over the faces'
 * parameter box, masks out samples outside the trims and refines the extremes it finds. A refined
 * value counts only if its own parameters pass the same trim test. An early return after the loop
 * stage leaves the loops' box as the result.
 */
#include "qel/utils/detail/FaceBox.h"

#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "qel/utils/detail/FaceFoot.h"
#include "qel/utils/detail/FootSearch.h"

namespace qel_detail {

namespace {

// Applies in the uv plane, so it is in parameter units and not a length in space.
constexpr double LOOP_TOLERANCE = 1e-5;

// A NURBS surface whose control points all lie nearer than tolerance to the tangent plane at
// the centre of its domain.
bool isPlanarSurface(QEL_Surface3d_ptr const& surface, double tolerance)
{
    if (surface.IsNull() || !surface->IsAKindOf("QEL_NurbsSurface3d"))
        return false;
    auto const& nurbs = static_cast<QEL_NurbsSurface3d const&>(*surface);
    const QEL_2dPoint centre = surface->getDomain().getCenter();
    const QEL_Surface3dPoint record =
        surface->getSurfacePointAt(centre[0], centre[1], 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    const QEL_3dVector normal = record.getNormal();
    // Written as a negated comparison so that a NaN length is turned away too. Without a normal
    // there is no plane to measure from.
    if (!dist::isFinitePoint(record.Position()) || !dist::isFinitePoint(normal) || !(normal.Length() > 0.0))
        return false;
    const QEL_Plane plane(record.Position(), normal);
    const size_t nu = nurbs.getControlPointCount(QEL_PARAM_U), nv = nurbs.getControlPointCount(QEL_PARAM_V);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            QEL_3dPoint p;
            // With positive weights a NURBS surface lies in the hull of its control points, so
            // testing these bounds the whole surface. A NaN distance also counts as not planar.
            if (!nurbs.getControlPoint(i, j, p) || !(plane.getDistanceTo(p) < tolerance))
                return false;
        }
    return true;
}

// Inside a face of the set or on one of its loops within the loop tolerance.
bool isActive(FaceReader const& faces, QEL_2dPoint const& uv)
{
    if (!dist::isFinitePoint(uv))
        return false;
    const size_t count = faces.getFaceCount();
    for (size_t f = 0; f < count; ++f) {
        bool onLoop = false;
        const size_t k = faces.getExcludingLoopIndex(f, uv, onLoop, LOOP_TOLERANCE);
        if (k == FaceFoot::INSIDE || (onLoop && k != FaceFoot::NO_INDEX))
            return true;
    }
    return false;
}

// The face's parameter box clipped to the domain in direction dir; the domain where they miss.
QEL_Interval sampleRange(QEL_Interval const& domain, QEL_BoundingBox2d const& box, bool boxed, size_t dir)
{
    if (!boxed)
        return domain;
    const double lo = std::max(domain.getMin(), box.getMinCorner()[dir]);
    const double hi = std::min(domain.getMax(), box.getMaxCorner()[dir]);
    // Domain [0, 10] with box [-1, 4] gives [0, 4]. With box [12, 15], lo = 12 exceeds hi = 10 and
    // the whole domain is sampled.
    return lo <= hi ? QEL_Interval(lo, hi) : domain;
}

} // namespace

void evalFaceBox(FaceReader const& faces, QEL_BoundingBox3d& box)
{
    box.reset();
    if (!faces.isValid())
        return;
    const QEL_Surface3d_ptr surface = faces.getSurface();
    if (surface.IsNull() || !surface->isValid())
        return;
    if (faces.isTrivial()) {
        QEL_DistUtils::evalBoundingBox(surface, box);
        return;
    }
    // Outer loops; a loop without a box adds nothing.
    const size_t count = faces.getFaceCount();
    for (size_t f = 0; f < count; ++f) {
        const QEL_SurfaceCurve_ptr loop = faces.getLoopCurve(f, 0);
        if (loop.IsNull())
            continue;
        QEL_BoundingBox3d loopBox;
        QEL_DistUtils::evalBoundingBox(QEL_Curve3d_ptr(loop), loopBox);
        box.expandBy(loopBox);
    }
    // On a plane no point inside the outer loops reaches past their box, so it is already
    // complete.
    if (isPlanarSurface(surface, DistUtilsAccess::tolerance(QEL_Geometry_ptr(surface))))
        return;

    QEL_BoundingBox2d parameterBox;
    const bool boxed = faces.getBoundingBox(parameterBox) && !parameterBox.isEmpty() &&
                       dist::isFinitePoint(parameterBox.getMinCorner()) &&
                       dist::isFinitePoint(parameterBox.getMaxCorner());
    const QEL_Interval uRange = sampleRange(surface->getDomain(QEL_PARAM_U), parameterBox, boxed, 0);
    const QEL_Interval vRange = sampleRange(surface->getDomain(QEL_PARAM_V), parameterBox, boxed, 1);
    QEL_ListOfDouble uv[2];
    MatrixOfQEL_3dPoint net;
    const size_t n = QEL_ConstructionUtils::MinSize;
    QEL_ConstructionUtils::getDiscretization(surface, uv[0], uv[1], net, &uRange, &vRange, n, n, 0, 0, 0, 0);
    // The mask is built from the parameter lists but applied to net, so their sizes must agree.
    if (net.rowCount() != uv[0].size() || net.columnCount() != uv[1].size())
        return;
    QEL_MatrixOfBool mask(uv[0].size(), uv[1].size(), false);
    for (size_t i = 0; i < uv[0].size(); ++i)
        for (size_t j = 0; j < uv[1].size(); ++j)
            mask(i, j) = isActive(faces, QEL_2dPoint(uv[0][i], uv[1][j]));
    size_t idx[2][2][3];
    QEL_3dPoint ext[2];
    if (!DistUtilsAccess::discreteExtrema(net, idx, ext, &mask))
        return;
    // ext[0] holds the minima and ext[1] the maxima. They go in unrefined, so the box keeps them
    // even if a refined value is rejected below.
    box.expandBy(ext[0]);
    box.expandBy(ext[1]);
    QEL_2dPoint params[2][3];
    for (auto& side : params)
        for (auto& p : side)
            p = QEL_2dPoint::Unset;
    // The tolerance comes from the box, so this follows the widening by the samples.
    DistUtilsAccess::extrema(surface, uv, idx, ext, params, DistUtilsAccess::tolerance(box));
    QEL_3dPoint lo = box.getMinCorner(), hi = box.getMaxCorner();
    // Refinement can move past a trim, so each coordinate is tested at its own uv: a sampled
    // maximum of 4.98 that refines to 5.0 inside a hole stays 4.98.
    for (size_t c = 0; c < 3; ++c) {
        if (ext[0][c] < lo[c] && isActive(faces, params[0][c]))
            lo[c] = ext[0][c];
        if (ext[1][c] > hi[c] && isActive(faces, params[1][c]))
            hi[c] = ext[1][c];
    }
    box.expandBy(lo);
    box.expandBy(hi);
}

} // namespace qel_detail
