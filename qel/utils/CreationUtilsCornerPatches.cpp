/*
 * Prepares germs at strip ends, rows of boundary control points and scalar laws for building
 * patches over strips, and turns finished patches into lists of surfaces. Corner germs take two
 * steps: both strip ends at a corner are evaluated, then the cross derivatives a strip lacks are
 * read from the germ it meets. In a germ the first derivative index counts across the strip, the
 * second along it. The base lookup supplies foot and normal for placing a star centre. The
 * functions share no state, so everything travels through their arguments.
 */
#include "qel/utils/CreationUtils.h"

#include "qel/geometry/MeshAdapter.h"
#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/surfaces/TriangleBezierSurface.h"
#include "qel/topology/Face.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/CornerPatches.h"

#include <cfloat>
#include <cmath>

namespace {

// The germ at t brought to depth k: a strip with fewer cross derivatives keeps its partials of
// cross order up to d (the along derivatives of its cross derivatives, which the corner
// relations of the higher orders need) and gets zero partials of higher cross order, to be
// supplied from the neighbour.
void evalCornerGerm(QEL_Strip const& strip, double t, int d, std::size_t k, QEL_Surface3dPoint& germ)
{
    if (d >= static_cast<int>(k)) {
        strip.evalStripSurfacePointAt(t, germ, k, QEL_LIMIT_FROM_BELOW);
        return;
    }
    const std::size_t crossDepth = static_cast<std::size_t>(d);
    // The full evaluation is tried first because it carries the mixed partials, such as (1, 3) for
    // d = 1 and k = 4. If it fails or comes back too shallow, the germ is rebuilt from depth d and
    // the curve.
    if (d < 1 || !strip.evalStripSurfacePointAt(t, germ, k, QEL_LIMIT_FROM_BELOW) ||
        germ.getDerivativeDepth() < static_cast<int>(k)) {
        // Without cross derivatives the germ is its curve.
        strip.evalStripSurfacePointAt(t, germ, crossDepth, QEL_LIMIT_FROM_BELOW);
        germ.setDerivativeDepth(k);
        QEL_Curve3dPoint along;
        strip.evalCurvePointAt(t, along, k, QEL_LIMIT_FROM_BELOW);
        for (std::size_t j = crossDepth + 1; j <= k; ++j)
            germ.Derivative(0, j) = static_cast<int>(j) <= along.getDerivativeDepth() ? along.Derivative(j)
                                                                                      : QEL_3dVector::Zero;
    }
    // Order j splits into j - q across and q along. With d = 1 and k = 4 this clears (2, 0), (2,
    // 1), (3, 0) and so on, but keeps (1, 1), (1, 2) and (1, 3).
    for (std::size_t j = crossDepth + 1; j <= k; ++j)
        for (std::size_t q = 0; q < j; ++q)
            if (j - q > crossDepth)
                germ.Derivative(j - q, q) = QEL_3dVector::Zero;
}

// The cross derivatives of orders d + 1 .. k of germ, taken from the germ it meets: with d = 0
// from the other strip's curve (reversed when that curve arrives at the corner), else from the
// germ's own cross curve laid onto the other germ.
void supplyCross(QEL_Surface3dPoint& germ, QEL_Surface3dPoint const& other, int d, std::size_t k, bool reverse)
{
    if (d >= static_cast<int>(k))
        return;
    QEL_Curve3dPoint cross;
    if (d == 0) {
        cross = other.getCurvePoint(QEL_PARAM_V);
        if (reverse)
            cross.revert();
        cross.normalize();
    } else {
        cross = other.getCurvePoint(germ.getCurvePoint(QEL_PARAM_U));
    }
    // Orders up to d stay as the strip gave them. Orders the cross curve does not reach are set to
    // zero.
    for (std::size_t j = static_cast<std::size_t>(d) + 1; j <= k; ++j)
        germ.Derivative(j, 0) = static_cast<int>(j) <= cross.getDerivativeDepth() ? cross.Derivative(j)
                                                                                  : QEL_3dVector::Zero;
}

// The corner relations of the laws of order c take derivatives along the strips of the cross
// derivatives up to order c: germs of depth 2c.
std::size_t targetDepth(int continuity)
{
    // Clamping to 0 .. 2 gives a depth of 0, 2 or 4; a request of 3 also gives 4.
    const int c = continuity < 0 ? 0 : (continuity > 2 ? 2 : continuity);
    return static_cast<std::size_t>(2 * c);
}

// The foot on a surface evaluated at uv, when the query gave a finite distance below best.
bool footOnSurface(QEL_Surface3d const& surface, QEL_2dPoint const& uv, double dist, double& best,
                   QEL_3dPoint& foot, QEL_3dVector& normal)
{
    // The strict comparison keeps the earlier candidate on a tie.
    if (!std::isfinite(dist) || dist == QEL_UNSET || !(dist < best) || uv == QEL_2dPoint::Unset)
        return false;
    QEL_Surface3dPoint record;
    if (!surface.evalSurfacePointAt(uv.x, uv.y, record, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
        return false;
    // Foot and normal come from the same evaluation at uv. best changes only after it succeeds, so
    // a failed candidate does not shut out a later, farther one.
    foot = record.Position();
    normal = record.getNormal();
    best = dist;
    return true;
}

} // namespace

// Corner i lies between the end of strip i - 1 and the start of strip i, cyclically. Row i of
// corners belongs to strip i, with its start in column 0 and its end in column 1. With n = 3, the
// pass i = 0 therefore fills (2, 1) and (0, 0).
void QEL_CreationUtils::get_surface_points(int continuity, ListOfQEL_Strip_ptr const& strips,
                                           ListOfQEL_Interval const& ranges, QEL_ListOfInt const& depths,
                                           MatrixOfQEL_Surface3dPoint& corners)
{
    const std::size_t n = strips.size();
    const std::size_t k = targetDepth(continuity);
    // Sized before the tests, so the caller gets n rows even when ranges or depths are too short.
    corners.resize(n, 2);
    if (n == 0 || ranges.size() < n || depths.size() < n)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t prev = i == 0 ? n - 1 : i - 1;
        if (strips[prev].IsNull() || strips[i].IsNull())
            continue;
        evalCornerGerm(*strips[prev], ranges[prev].getMax(), depths[prev], k, corners(prev, 1));
        evalCornerGerm(*strips[i], ranges[i].getMin(), depths[i], k, corners(i, 0));
        // Both germs must be evaluated before either borrows from the other. Strip i - 1 arrives
        // at the corner, so its curve is reversed when strip i uses it; strip i leaves the corner
        // and is taken as it runs.
        supplyCross(corners(prev, 1), corners(i, 0), depths[prev], k, false);
        supplyCross(corners(i, 0), corners(prev, 1), depths[i], k, true);
    }
}

// Here the strip is its own neighbour: ends[0] is the germ at the start of the range, ends[1] the
// one at its end, and each fills the other's missing orders.
void QEL_CreationUtils::get_surface_points(int continuity, QEL_Strip_ptr const& strip, QEL_Interval const& range,
                                           int depth, ListOfQEL_Surface3dPoint& ends)
{
    const std::size_t k = targetDepth(continuity);
    ends.resize(2);
    if (strip.IsNull())
        return;
    evalCornerGerm(*strip, range.getMin(), depth, k, ends[0]);
    evalCornerGerm(*strip, range.getMax(), depth, k, ends[1]);
    supplyCross(ends[0], ends[1], depth, k, true);
    supplyCross(ends[1], ends[0], depth, k, false);
}

// Gives the control points of the curve over range, running from the range's first parameter to
// its last. The degree is raised if needed but not lowered, and spans are not joined, so a caller
// that needs exactly degree + 1 points must test the size. A null curve leaves points and weights
// untouched.
void QEL_CreationUtils::get_row(QEL_NurbsCurve3d_ptr const& curve, QEL_Interval const& range, std::size_t degree,
                                ListOfQEL_3dPoint& points, QEL_ListOfDouble* weights)
{
    if (curve.IsNull())
        return;
    QEL_NurbsCurve3d_ptr piece(curve->clone());
    if (piece.IsNull())
        return;
    // The trim gets an increasing interval and the revert restores the direction. For a range from
    // 0.25 down to 0, the piece is cut on [0, 0.25] and turned, so the row starts at 0.25.
    piece->trim(QEL_Interval(range.getMin(), range.getMax()));
    if (range.isDecreasing())
        piece->revert();
    piece->convertToClamped(QEL_CURVE_BOTH_ENDS);
    if (piece->getDegree() < degree)
        piece->raiseDegree(degree);
    piece->getControlPoints(points);
    if (weights != nullptr)
        piece->getControlWeights(*weights);
}

// Keeps the nearest foot over all base entries. Foot and normal start unset, and the result is
// false when no entry yields a foot.
bool QEL_CreationUtils::get_base_info(QEL_3dPoint const& point, ListOfQEL_Geometry3d_ptr const& base,
                                      QEL_3dPoint& foot, QEL_3dVector& normal)
{
    foot = QEL_3dPoint::Unset;
    normal = QEL_3dVector::Unset;
    double best = DBL_MAX;
    for (std::size_t i = 0; i < base.size(); ++i) {
        const QEL_Surface3d_ptr surface(base[i]);
        const QEL_Face_ptr face(base[i]);
        const QEL_MeshAdapter_ptr mesh(base[i]);
        if (surface.IsValid()) {
            QEL_3dPoint closest;
            QEL_2dPoint uv = QEL_2dPoint::Unset;
            double dist = QEL_UNSET;
            QEL_DistUtils::closestPoint(point, surface, closest, &uv, &dist, nullptr);
            footOnSurface(*surface, uv, dist, best, foot, normal);
        } else if (face.IsValid()) {
            QEL_3dPoint closest;
            QEL_2dPoint uv = QEL_2dPoint::Unset;
            double dist = QEL_UNSET;
            QEL_DistUtils::closestPoint(point, face, closest, &uv, &dist, nullptr);
            // The face supplies distance and uv, its underlying surface the point and normal
            // there.
            if (face->getSurface().IsValid())
                footOnSurface(*face->getSurface(), uv, dist, best, foot, normal);
        } else if (mesh.IsValid()) {
            QEL_3dPoint closest;
            QEL_MeshAdapterParameter location;
            if (!mesh->getClosestPoint(point, closest, location))
                continue;
            const double dist = closest.Dist(point);
            if (std::isfinite(dist) && dist < best) {
                foot = closest;
                normal = mesh->getNormalAt(location);
                best = dist;
            }
        }
    }
    return best != DBL_MAX;
}

// P enters as an estimate and leaves as the centre used. A given centre skips the base lookup, so
// an unset normal then stays unset. Otherwise P moves to its foot on the base, whose normal is
// used only if none was given; without a foot, P keeps the estimate.
void QEL_CreationUtils::place_star_point(QEL_3dPoint const& centre, QEL_3dVector const& normal,
                                         ListOfQEL_Geometry3d_ptr const& base, QEL_3dPoint& P, QEL_3dVector* T,
                                         std::size_t count)
{
    QEL_3dVector N = normal;
    if (centre != QEL_3dPoint::Unset) {
        P = centre;
    } else {
        QEL_3dPoint foot;
        QEL_3dVector baseNormal;
        if (get_base_info(P, base, foot, baseNormal)) {
            P = foot;
            if (N == QEL_3dVector::Unset)
                N = baseNormal;
        }
    }
    qel_detail::turnStarTangents(N, T, count);
}

// Writes Bezier control points for two laws running from a at 0 to b at 1. A law of degree n, from
// 1 to 5, also meets n - 1 derivatives at 1. Degree 3 with a = 0, b = 1, d1 = 3 and d2 = 6 gives
// 0, 0, 0, 1, the cube of the parameter.
void QEL_CreationUtils::set_laws1(QEL_NurbsCurve1d* const laws, QEL_2dPoint const& a, QEL_2dPoint const& b,
                                  QEL_2dVector const& d1, QEL_2dVector const& d2, QEL_2dVector const& d3,
                                  QEL_2dVector const& d4)
{
    if (laws == nullptr)
        return;
    for (std::size_t l = 0; l < 2; ++l) {
        // A derivative of order n or higher does not enter a law of degree n, so callers may pass
        // an unset vector for it.
        const double A = a.at(l), B = b.at(l), e1 = d1.at(l), e2 = d2.at(l), e3 = d3.at(l), e4 = d4.at(l);
        QEL_NurbsCurve1d& law = laws[l];
        double c[6];
        switch (law.getDegree()) {
        case 1:
            c[0] = A, c[1] = B;
            break;
        case 2:
            c[0] = A, c[1] = B - e1 / 2.0, c[2] = B;
            break;
        case 3:
            c[0] = A, c[1] = B - 0.6666666666666666 * e1 + e2 / 6.0, c[2] = B - e1 / 3.0, c[3] = B;
            break;
        case 4:
            c[0] = A, c[1] = B - 0.75 * e1 + 0.25 * e2 - e3 / 24.0, c[2] = B - 0.5 * e1 + e2 / 12.0,
            c[3] = B - 0.25 * e1, c[4] = B;
            break;
        case 5:
            c[0] = A, c[1] = B - 0.8 * e1 + 0.3 * e2 - e3 / 15.0 + e4 / 120.0,
            c[2] = B - 0.6 * e1 + 0.15 * e2 - e3 / 60.0, c[3] = B - 0.4 * e1 + 0.05 * e2, c[4] = B - 0.2 * e1,
            c[5] = B;
            break;
        default:
            // Degree 0 and degrees above 5 leave the law as it came.
            continue;
        }
        for (std::size_t i = 0; i <= law.getDegree(); ++i)
            law.setControlPoint(i, c[i]);
    }
}

void QEL_CreationUtils::set_laws2(QEL_NurbsCurve1d* const laws, QEL_2dPoint const* const values,
                                  QEL_2dVector const* const d1, QEL_2dVector const* const d2)
{
    qel_detail::setHermiteLaws(laws, values, d1, d2);
}

namespace {

// The three pieces of a triangle Bezier patch split at its centre; false for another kind.
bool splitAtCentre(QEL_TriangleSurface_ptr const& surface, QEL_Surface3d_ptr* pieces)
{
    const QEL_TriangleBezierSurface_ptr patch(surface);
    if (patch.IsNull())
        return false;
    QEL_NurbsSurface3d_ptr s1, s2, s3;
    const double third = 1.0 / 3.0;
    if (!patch->split(third, third, 1.0 - 2.0 * third, s1, s2, s3))
        return false;
    pieces[0] = QEL_Surface3d_ptr(s1);
    pieces[1] = QEL_Surface3d_ptr(s2);
    pieces[2] = QEL_Surface3d_ptr(s3);
    return true;
}

void store(QEL_Surface3d_ptr const* surfaces, std::size_t count, ListOfQEL_Surface3d_ptr& result)
{
    result.RemoveAll(true);
    for (std::size_t i = 0; i < count; ++i)
        result.Append(surfaces[i]);
}

// The surface (when given) followed by the pieces of `count` triangles.
bool storePieces(QEL_Surface3d_ptr const* surface, QEL_TriangleSurface_ptr const* triangles, std::size_t count,
                 ListOfQEL_Surface3d_ptr& result)
{
    if (triangles == nullptr)
        return false;
    // Room for one surface and three pieces from each of two triangles, so count must not exceed
    // 2.
    QEL_Surface3d_ptr all[7];
    std::size_t n = 0;
    if (surface != nullptr)
        all[n++] = *surface;
    for (std::size_t t = 0; t < count; ++t, n += 3)
        if (!splitAtCentre(triangles[t], all + n))
            return false;
    // The list is replaced only after each split has succeeded; a failure leaves result as it was.
    store(all, n, result);
    return true;
}

} // namespace

bool QEL_CreationUtils::createResultList(QEL_Surface3d_ptr const& surface, ListOfQEL_Surface3d_ptr& result)
{
    store(&surface, 1, result);
    return true;
}

bool QEL_CreationUtils::createResultList(QEL_TriangleSurface_ptr const& surface, ListOfQEL_Surface3d_ptr& result)
{
    return storePieces(nullptr, &surface, 1, result);
}

bool QEL_CreationUtils::createResultList(QEL_TriangleSurface_ptr const* const triangles,
                                         ListOfQEL_Surface3d_ptr& result)
{
    return storePieces(nullptr, triangles, 2, result);
}

// On success result holds seven surfaces: the given one at index 0, the first triangle's pieces at
// 1 .. 3 and the second's at 4 .. 6.
bool QEL_CreationUtils::createResultList(QEL_Surface3d_ptr const& surface,
                                         QEL_TriangleSurface_ptr const* const triangles,
                                         ListOfQEL_Surface3d_ptr& result)
{
    return storePieces(&surface, triangles, 2, result);
}
