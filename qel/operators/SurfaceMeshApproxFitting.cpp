// Corners, control-point fitting and the theoretical surface of the mesh approximation.

#include <algorithm>
#include <cmath>
#include <limits>

#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/SurfaceMeshApproxOperator.h"
#include "qel/operators/SurfaceProjectionOperator.h"
#include "qel/operators/detail/SurfaceApproxRun.h"
#include "qel/utils/CVBlendLaw.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/ExtrapolationUtils.h"
#include "qel/utils/SurfaceUtils.h"

using qel_detail::surfaceApproxFinite;

namespace {

// Serves as the start value of minimum searches and as the distance reported when no vertex was
// found, so a failed search compares as farther than a real one.
constexpr double LARGEST = std::numeric_limits<double>::max();
constexpr double DUPLICATE_TOL = 1.1920928955078125e-7;
// Share of the mesh area that the corner quadrilateral must reach before findClosestCornerPoints
// stops searching.
constexpr double ACCEPTED_AREA = 0.8;
// A corner trial with a worse sum is still kept while its distance to the boundary is at most this
// multiple of the earlier one.
constexpr double CORNER_SLACK = 1.3;
constexpr int MAX_SWEEPS = 15;
constexpr int SHUFFLE_PASSES = 25;
// Counts rejected trial positions, not passes; a pass that fails on both sides uses up two.
constexpr int SHUFFLE_TRIES = 5;
constexpr double NORMAL_ANGLE = 5.0;
constexpr double SNAP_DISTANCE = 1e-5;
// A sweep that changes the largest deviation by less than this ends adjustControlPoints.
constexpr double SETTLED = 1e-5;
constexpr double DEGREES = 57.29577951308232;

// acos of a cosine that rounding may have pushed beyond [-1, 1]; NaN counts as opposite.
double angleDegrees(double cosine)
{
    // The negated comparison is what sends NaN here. The result is then 180 degrees, which fails
    // the NORMAL_ANGLE test.
    if (!(cosine > -1.0))
        cosine = -1.0;
    if (cosine > 1.0)
        cosine = 1.0;
    return std::acos(cosine) * DEGREES;
}

// Area of a quadrilateral with its corners given in ring order. It is split into two triangles
// along each diagonal in turn, and the smaller total is returned. For a flat convex shape both
// totals agree. For (0,0), (4,0), (1,1), (0,4) the diagonal p0-p2 gives 2 + 2 = 4, while p1-p3
// runs outside the shape and gives 8 + 4 = 12; the smaller value is the true area.
double quadArea(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2, QEL_3dPoint const& p3)
{
    const auto height = [](QEL_3dPoint const& p, QEL_3dPoint const& a, QEL_3dPoint const& b) {
        const QEL_3dVector ab = b - a;
        const double len = ab.Length();
        // Coincident end points give height 0 instead of a division by zero. The triangle's area
        // is zero in that case anyway.
        return len > 0.0 ? CrossProduct(p - a, ab).Length() / len : 0.0;
    };
    const double d02 = p0.Dist(p2), d13 = p1.Dist(p3);
    const double a02 = height(p1, p0, p2) * d02 / 2.0 + height(p3, p0, p2) * d02 / 2.0;
    const double a13 = height(p0, p1, p3) * d13 / 2.0 + height(p2, p1, p3) * d13 / 2.0;
    return std::min(a13, a02);
}

} // namespace

// Picks the axis with the largest absolute component, so the sign of the normal does not matter:
// (0.5, -0.9, 0.1) gives BOX_Y. Ties go to Z first, then to Y, so (1, 1, 0) also gives BOX_Y.
void QEL_SurfaceMeshApproxOperator::findBestBox(QEL_3dVector const& normal, BoxCase& boxCase)
{
    const double x = std::fabs(normal[0]), y = std::fabs(normal[1]), z = std::fabs(normal[2]);
    if (z >= x && z >= y)
        boxCase = BOX_Z;
    else if (y >= x && y >= z)
        boxCase = BOX_Y;
    else
        boxCase = BOX_X;
}

// Returns one face of the box, its corners in ring order from the low values, as getAreaBy4Points
// expects them. For a box from (0,0,0) to (1,2,3), BOX_Y and the maximum side, the corners are
// (0,2,0), (1,2,0), (1,2,3) and (0,2,3). A case value outside the three leaves the corners
// unchanged.
void QEL_SurfaceMeshApproxOperator::defBoundingBoxPlane(QEL_BoundingBox3d const& box, BoxCase boxCase,
                                                        bool atMinimum, QEL_3dPoint& p0, QEL_3dPoint& p1,
                                                        QEL_3dPoint& p2, QEL_3dPoint& p3)
{
    const QEL_3dPoint lo = box.getMinCorner(), hi = box.getMaxCorner();
    const double x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    switch (boxCase) {
    case BOX_Z: {
        const double z = atMinimum ? z0 : z1;
        p0 = QEL_3dPoint(x0, y0, z), p1 = QEL_3dPoint(x1, y0, z), p2 = QEL_3dPoint(x1, y1, z),
        p3 = QEL_3dPoint(x0, y1, z);
        break;
    }
    case BOX_Y: {
        const double y = atMinimum ? y0 : y1;
        p0 = QEL_3dPoint(x0, y, z0), p1 = QEL_3dPoint(x1, y, z0), p2 = QEL_3dPoint(x1, y, z1),
        p3 = QEL_3dPoint(x0, y, z1);
        break;
    }
    case BOX_X: {
        const double x = atMinimum ? x0 : x1;
        p0 = QEL_3dPoint(x, y0, z0), p1 = QEL_3dPoint(x, y1, z0), p2 = QEL_3dPoint(x, y1, z1),
        p3 = QEL_3dPoint(x, y0, z1);
        break;
    }
    }
}

// Finds the rectangle, aligned with the plane's axes, that encloses the boundary, and places it at
// the boundary's lowest extent along the plane's normal.
void QEL_SurfaceMeshApproxOperator::defBoundingCuboidPlane(QEL_Polyline3d const& boundary, QEL_Plane const& plane,
                                                           QEL_3dPoint& p0, QEL_3dPoint& p1, QEL_3dPoint& p2,
                                                           QEL_3dPoint& p3)
{
    // Without a vertex the start values would stand as corners at the largest double.
    if (boundary.size() == 0) {
        p0 = p1 = p2 = p3 = QEL_3dPoint::Unset;
        return;
    }
    // Coordinates are dot products with the axes, measured from the world origin. The plane's own
    // origin plays no part, so only its orientation matters. Rebuilding points from a, b and c
    // works because the axes form an orthonormal frame.
    const QEL_3dVector X = plane.getXAxis(), Y = plane.getYAxis(), Z = plane.getNormal();
    double amin = LARGEST, amax = -LARGEST, bmin = LARGEST, bmax = -LARGEST, cmin = LARGEST;
    for (size_t k = 0; k < boundary.size(); ++k) {
        const QEL_3dVector P(boundary[k]);
        const double a = P * X, b = P * Y, c = P * Z;
        amin = std::min(amin, a), amax = std::max(amax, a);
        bmin = std::min(bmin, b), bmax = std::max(bmax, b);
        cmin = std::min(cmin, c);
    }
    // With the world axes and the vertices (1,2,5) and (4,3,6), the corners become (1,2,5),
    // (4,2,5), (4,3,5) and (1,3,5).
    const auto at = [&](double a, double b) { return QEL_3dPoint(X * a + Y * b + Z * cmin); };
    p0 = at(amin, bmin), p1 = at(amax, bmin), p2 = at(amax, bmax), p3 = at(amin, bmax);
}

// Searches the whole boundary. An empty one is answered here with -1 and LARGEST, since size - 1
// would not be a valid index.
int QEL_SurfaceMeshApproxOperator::closestPoint(QEL_3dPoint const& point, QEL_Polyline3d const& boundary,
                                                double& distance)
{
    return boundary.size() == 0 ? (distance = LARGEST, -1)
                                : closestPoint(point, boundary, 0, int(boundary.size()) - 1, distance);
}

// Returns the index of the nearest vertex in a stretch of the closed boundary, or -1. When from is
// greater than to, the stretch runs over the last vertex and goes on at the first.
int QEL_SurfaceMeshApproxOperator::closestPoint(QEL_3dPoint const& point, QEL_Polyline3d const& boundary, int from,
                                                int to, double& distance)
{
    // Set before the checks, so that a return of -1 comes with LARGEST and not with the caller's
    // old value.
    distance = LARGEST;
    const int n = int(boundary.size());
    if (from < 0 || to < 0 || from >= n || to >= n || !surfaceApproxFinite(point))
        return -1;
    int best = -1;
    // Squared distances order the vertices alike, without a root per vertex.
    double nearest = std::numeric_limits<double>::infinity();
    const auto visit = [&](int first, int last) {
        for (int k = first; k <= last; ++k) {
            const double d = point.DistSqr(boundary[size_t(k)]);
            // The strict comparison keeps the first of several equally near vertices in visiting
            // order, and lets a NaN distance lose.
            if (d < nearest)
                nearest = d, best = k;
        }
    };
    if (from <= to) {
        visit(from, to);
    } else {
        visit(from, n - 1);
        visit(0, to - 1);
    }
    if (best >= 0)
        distance = point.Dist(boundary[size_t(best)]);
    return best;
}

double QEL_SurfaceMeshApproxOperator::getAreaBy4Points(QEL_3dPoint& p0, QEL_3dPoint& p1, QEL_3dPoint& p2,
                                                       QEL_3dPoint& p3)
{
    return quadArea(p0, p1, p2, p3);
}

// Enlarges the corner quadrilateral by moving one corner at a time along the boundary while the
// other three stay put. A vertex is taken only when it increases the area, so the result depends
// on the order of the corners, and a gain at one corner is the starting point for the next.
void QEL_SurfaceMeshApproxOperator::findClosestCornerPoints(double meshArea, QEL_Polyline3d const& boundary, int& i0,
                                                            int& i1, int& i2, int& i3, QEL_3dPoint& p0,
                                                            QEL_3dPoint& p1, QEL_3dPoint& p2, QEL_3dPoint& p3)
{
    const int n = int(boundary.size());
    int* index[4] = {&i0, &i1, &i2, &i3};
    QEL_3dPoint* p[4] = {&p0, &p1, &p2, &p3};
    // One index out of range leaves all indices and points as they came in.
    for (int k = 0; k < 4; ++k)
        if (*index[k] < 0 || *index[k] >= n)
            return;
    // Both limits scale with the vertex count: 200 vertices give a separation of 3 and a search
    // width of 25. Below 8 vertices the width is 0, so no other vertex is tried.
    const int sep = n / 100 + 1, w = n / 8;
    const bool separated = std::abs(i1 - i0) >= sep && std::abs(i2 - i1) >= sep && std::abs(i3 - i2) >= sep;
    double best = quadArea(p0, p1, p2, p3);
    // Reaching this area ends the search early, but only for corners whose starting indices were
    // far enough apart. Otherwise all four corners are searched.
    const double enough = ACCEPTED_AREA * meshArea;
    if (separated && best >= enough)
        return;
    for (int k = 0; k < 4; ++k) {
        QEL_3dPoint q[4] = {p0, p1, p2, p3};
        for (int j = *index[k] - w; j < *index[k] + w; ++j) {
            // Wraps around the closed boundary: with 200 vertices, -3 becomes 197 and 201 becomes
            // 1.
            const int jj = j < 0 ? j + n : (j > n - 1 ? j - n : j);
            q[k] = boundary[size_t(jj)];
            const double area = quadArea(q[0], q[1], q[2], q[3]);
            if (area > best)
                best = area, *index[k] = jj;
        }
        *p[k] = boundary[size_t(*index[k])];
        if (separated && best >= enough)
            return;
    }
}

// Tries to push one corner control point out by extent along the box axis and keeps the move if
// the fit allows it. The caller must pass the control point's present position as corner, because
// that value is written back on rejection. On acceptance, sum and distance become the baseline for
// the next call.
void QEL_SurfaceMeshApproxOperator::adjustCorners(QEL_MeshAdapter_ptr const& mesh, BoxCase boxCase, double extent,
                                                  QEL_3dPoint corner, int i, int j, QEL_Polyline3d& boundary,
                                                  double& sum, double& distance, QEL_NurbsSurface3d_ptr& surface)
{
    if (surface.IsNull() || i < 0 || j < 0)
        return;
    QEL_3dPoint candidate = corner;
    // The index turns BOX_Z, BOX_Y and BOX_X into the coordinates 2, 1 and 0, which relies on the
    // enumerators having the values 0, 1 and 2 in that order. Another value leaves the candidate
    // at the corner.
    if (boxCase >= BOX_Z && boxCase <= BOX_X)
        candidate[2 - int(boxCase)] += extent;
    if (!surfaceApproxFinite(candidate) || !surface->setControlPoint(size_t(i), size_t(j), candidate))
        return;
    double largest = 0.0, trial = 0.0, near = LARGEST;
    // The control point has to be set before this call, since score measures the surface as it now
    // stands.
    const bool scored = score(surface, mesh, largest, trial);
    const bool onBoundary = scored && closestPoint(candidate, boundary, near) >= 0;
    // Either a sum that does not grow or a position still close to the boundary is enough. With an
    // earlier distance of 2, a candidate up to 2.6 away passes even with a worse sum.
    if (onBoundary && (trial <= sum || near <= CORNER_SLACK * distance)) {
        sum = trial;
        distance = near;
        return;
    }
    // Unscored or worse: the corner goes back.
    surface->setControlPoint(size_t(i), size_t(j), corner);
}

// Turns the bilinear surface into one that follows the mesh boundary. Points sampled on each of
// its four edges are moved to nearby boundary vertices, a NURBS curve is fitted through each row,
// and the curves are joined into a surface. i0 to i3 are the boundary indices of the corners in
// ring order, in either direction.
QEL_NurbsSurface3d_ptr QEL_SurfaceMeshApproxOperator::createSurfaceFromMeshBoundaries(
    QEL_Polyline3d const& boundary, int degreeU, int degreeV, int i0, int i1, int i2, int i3,
    QEL_NurbsSurface3d_ptr const& bilinear)
{
    if (bilinear.IsNull() || degreeU < 1 || degreeV < 1)
        return QEL_NurbsSurface3d_ptr();
    // Counts the ascending steps around the ring. The corners 10, 40, 70, 100 ascend three times,
    // and so do 70, 100, 10, 40, where the start lies elsewhere; the reversed 100, 70, 40, 10
    // ascend once. Two or more therefore means the corners follow the vertex order.
    const bool forward = int(i0 < i1) + int(i1 < i2) + int(i2 < i3) + int(i3 < i0) >= 2;
    const size_t m = size_t(std::max(degreeU, degreeV) + 5);
    // One operator serves all four sides; only the input curve and the knot vector change from
    // side to side.
    QEL_Curve3dApproxOperator approx;
    approx.setSmoothingWeights(QEL_ApproxUtils::Weight(0.1, 0.1, 0.0));
    approx.setForceApproximation(true);
    approx.setPreserveBorder(QEL_CURVE_BOTH_ENDS, true);
    approx.setPreserveBorderTangent(QEL_CURVE_BOTH_ENDS, false);
    approx.setDiscMethod(QEL_ApproxUtils::DiscretisationMethod(0), QEL_UNSET);
    const QEL_KnotVector KU(size_t(degreeU), QEL_Interval::Unit), KV(size_t(degreeV), QEL_Interval::Unit);
    struct Side {
        QEL_SurfaceSide side;
        QEL_KnotVector const* knots;
        int from, to;
    };
    // Each entry ties an edge to the knots of the direction it runs in and to the pair of corners
    // that bounds it, both taken in ring order.
    const Side sides[4] = {{QEL_SIDE_V_MIN, &KU, i0, i1},
                           {QEL_SIDE_U_MIN, &KV, i3, i0},
                           {QEL_SIDE_V_MAX, &KU, i2, i3},
                           {QEL_SIDE_U_MAX, &KV, i1, i2}};
    ListOfQEL_Curve3d_ptr curves;
    for (Side const& s : sides) {
        ListOfQEL_3dPoint points;
        if (!QEL_SurfaceUtils::getEdgePoints(points, QEL_Surface3d_ptr(bilinear), s.side, m))
            continue;
        // The first and last point are left on the bilinear corners, so that neighbouring sides
        // still meet there.
        for (size_t k = 1; k + 1 < points.size(); ++k) {
            double d;
            // The search is limited to the stretch between the side's own corners, which keeps a
            // point from jumping to another side. With descending indices the bounds are swapped,
            // so the stretch is still walked in vertex order. If no vertex is found, the bilinear
            // point stays.
            const int near = forward ? closestPoint(points[k], boundary, s.from, s.to, d)
                                     : closestPoint(points[k], boundary, s.to, s.from, d);
            if (near >= 0)
                points[k] = boundary[size_t(near)];
        }
        QEL_PolylineCurve3d_ptr polyline;
        polyline.Create(new QEL_PolylineCurve3d());
        if (!polyline->setVertices(points, false))
            continue;
        // Neighbouring samples can land on the same vertex; the repeats are removed before the
        // curve is fitted.
        polyline->removeDuplicates(DUPLICATE_TOL);
        approx.setInputCurve(QEL_Curve3d_ptr(polyline));
        approx.setKnotVector(*s.knots);
        // A side that cannot be fitted adds no curve, so surfaceFromCurves may receive fewer than
        // four.
        if (approx.run() && !approx.getResult().IsNull())
            curves.Append(approx.getResult());
    }
    return QEL_NurbsSurface3d_ptr(QEL_SurfaceUtils::surfaceFromCurves(curves));
}

// Pulls the control points towards the mesh in sweeps until the largest deviation is within
// m_maxDeviation, the fit settles or the sweeps run out. Points that cannot be pulled are handed
// to shuffleControlPoint. The caller passes the current deviation and sum in, and gets back those
// of the last sweep that could be measured.
void QEL_SurfaceMeshApproxOperator::adjustControlPoints(QEL_MeshAdapter_ptr const& mesh, double& largestDeviation,
                                                        double& sum, QEL_Polyline3d const& boundary,
                                                        QEL_NurbsSurface3d_ptr& surface) const
{
    if (surface.IsNull() || mesh.IsNull())
        return;
    // answered and M outlive the single control point: M holds the last finite foot on the mesh
    // until a later point replaces it.
    bool answered = false;
    QEL_MeshAdapterParameter location;
    QEL_3dPoint M = QEL_3dPoint::Unset;
    for (int sweep = 0; sweep < MAX_SWEEPS && largestDeviation > m_maxDeviation && !surface.IsNull(); ++sweep) {
        const size_t nu = surface->getControlPointCount(QEL_PARAM_U), nv = surface->getControlPointCount(QEL_PARAM_V);
        for (size_t i = 0; i < nu; ++i) {
            for (size_t j = 0; j < nv; ++j) {
                QEL_3dPoint P;
                if (!surface->getControlPoint(i, j, P))
                    continue;
                const bool corner = (i == 0 || i == nu - 1) && (j == 0 || j == nv - 1);
                QEL_3dPoint Q = P;
                double w = 1.0;
                // Corner control points are compared with the mesh directly. The others generally
                // lie off the surface, so their closest surface point Q stands in for them, and
                // the offset counts double because moving one control point moves the surface by
                // only part of the shift.
                if (!corner) {
                    QEL_2dPoint uv = QEL_2dPoint::Unset;
                    QEL_3dPoint foot;
                    QEL_DistUtils::closestPoint(P, QEL_Surface3d_ptr(surface), foot, &uv, nullptr, nullptr);
                    // If the surface point cannot be evaluated, the control point itself is
                    // compared with the mesh.
                    if (!surface->evalPointAt(uv[0], uv[1], Q) || !surfaceApproxFinite(Q))
                        Q = P;
                    w = 2.0;
                }
                const QEL_3dVector n = QEL_SurfaceUtils::getNormalAt(surface, i, j);
                QEL_MeshAdapterParameter found;
                // The first query finds a location on the mesh, which the second one takes as
                // input to compute the foot.
                const bool answer = mesh->getClosestPoint(Q, found);
                if (answer) {
                    QEL_3dPoint foot;
                    QEL_MeshAdapterParameter at;
                    QEL_DistUtils::closestPoint(Q, mesh, found, false, foot, &at, nullptr, nullptr, nullptr);
                    if (surfaceApproxFinite(foot)) {
                        answered = true;
                        location = found;
                        M = foot;
                    }
                }
                // Before the first answer there is nothing to pull towards.
                bool move = answered && answer && surfaceApproxFinite(M);
                // Reached when the mesh gave no answer for this point, so M still belongs to an
                // earlier one. It is used only if the direction from M to Q lies within
                // NORMAL_ANGLE of the surface normal.
                if (answered && !move) {
                    QEL_3dVector e = Q - M;
                    e.normalize();
                    move = angleDegrees(n * e) <= NORMAL_ANGLE;
                }
                // For an inner point at height 5 with its surface point at 3 and the mesh at 2,
                // the new height is 5 + (2 - 3) * 2 = 3. For a corner Q equals P and the weight is
                // 1, so it lands on M.
                const QEL_3dPoint moved = P + (M - Q) * w;
                if (move && surfaceApproxFinite(moved)) {
                    surface->setControlPoint(i, j, moved);
                } else if (nu > 2 || nv > 2) {
                    // A surface of 2 by 2 control points has only corners and is not shuffled. The
                    // call may lower sum, and later points in the same sweep are then judged
                    // against the lower value.
                    shuffleControlPoint(mesh, boundary, sum, i, j, surface);
                }
            }
        }
        // Smoothing comes before the measurement, so the deviation and sum describe the smoothed
        // surface.
        QEL_SurfaceUtils::smoothSurface(surface, false, 0.01);
        double d = 0.0, s = 0.0;
        // Without a measurement the old values stay and the next sweep begins; the sweep limit
        // still bounds the loop.
        if (!score(surface, mesh, d, s))
            continue;
        const double oldLargest = largestDeviation, oldSum = sum;
        largestDeviation = d;
        sum = s;
        // A sum that grew ends the loop as well. The surface and the values of that last sweep are
        // kept.
        if (std::fabs(oldLargest - d) < SETTLED || s > oldSum)
            break;
    }
}

// Searches a better place for one control point by stepping along the surface normal, first
// outwards, then inwards, with a step halved on each pass. A position is kept only if sum does not
// grow and, on the border, the point does not move away from the mesh boundary.
void QEL_SurfaceMeshApproxOperator::shuffleControlPoint(QEL_MeshAdapter_ptr const& mesh,
                                                        QEL_Polyline3d const& boundary, double& sum, size_t i,
                                                        size_t j, QEL_NurbsSurface3d_ptr& surface)
{
    if (surface.IsNull())
        return;
    const size_t nu = surface->getControlPointCount(QEL_PARAM_U), nv = surface->getControlPointCount(QEL_PARAM_V);
    QEL_3dPoint c00, c11, c10, c01, P;
    if (i >= nu || j >= nv || nu < 2 || nv < 2 || !surface->getControlPoint(0, 0, c00) ||
        !surface->getControlPoint(1, 1, c11) || !surface->getControlPoint(1, 0, c10) ||
        !surface->getControlPoint(0, 1, c01) || !surface->getControlPoint(i, j, P))
        return;
    // The first step is 5 percent of the mean diagonal of the first control cell: diagonals of 2
    // and 4 give 0.15.
    double step = 0.05 * (c00.Dist(c11) + c10.Dist(c01)) / 2.0;
    const bool border = i == 0 || j == 0 || i == nu - 1 || j == nv - 1;
    const bool corner = (i == 0 || i == nu - 1) && (j == 0 || j == nv - 1);
    // Both start equal and are updated only for border points, so the boundary condition holds by
    // itself for inner ones.
    double dP = LARGEST, dC = LARGEST;
    if (corner) {
        double d;
        const int near = closestPoint(P, boundary, d);
        // A corner that already sits on a boundary vertex is set exactly onto it and not moved any
        // further.
        if (near >= 0 && d <= SNAP_DISTANCE) {
            surface->setControlPoint(i, j, boundary[size_t(near)]);
            return;
        }
    }
    // One trial position: true when accepted; scored false when the measurement failed (P is back).
    const auto trial = [&](QEL_3dPoint const& C, bool& scored) {
        scored = surfaceApproxFinite(C) && surface->setControlPoint(i, j, C);
        double largest = 0.0, s = 0.0;
        scored = scored && score(surface, mesh, largest, s);
        if (scored && border) {
            closestPoint(P, boundary, dP);
            closestPoint(C, boundary, dC);
        }
        if (scored && s <= sum && dC <= dP) {
            sum = s;
            // P follows the accepted position, so the next step starts there and a later rejection
            // returns to it.
            P = C;
            return true;
        }
        surface->setControlPoint(i, j, P);
        return false;
    };
    int tries = SHUFFLE_TRIES;
    for (int pass = 0; pass < SHUFFLE_PASSES; ++pass) {
        // Taken anew on each pass, because an accepted move changes the surface and with it the
        // normal.
        const QEL_3dVector n = QEL_SurfaceUtils::getNormalAt(surface, i, j);
        bool scored = false;
        if (!trial(P + n * step, scored)) {
            // A failed measurement ends the search at once; the trial has already put the last
            // accepted position back.
            if (!scored)
                return;
            --tries;
            if (!trial(P - n * step, scored)) {
                if (!scored)
                    return;
                --tries;
            }
        }
        // With 5 tries, a point rejected on both sides uses 2 per pass and stops after the third.
        if (tries <= 0)
            return;
        // Halved after accepted moves too, so the steps add up to less than twice the first one.
        step /= 2.0;
    }
}

// Replaces surface by a four-sided patch over the given corners, projected along direction onto an
// enlarged copy of it. An early return leaves surface as it was, though the corners may already
// have been moved.
void QEL_SurfaceMeshApproxOperator::createTheoreticalSurface(QEL_3dVector const& direction, QEL_3dPoint& c0,
                                                             QEL_3dPoint& c1, QEL_3dPoint& c2, QEL_3dPoint& c3,
                                                             QEL_NurbsSurface3d_ptr& surface) const
{
    if (surface.IsNull() || direction == QEL_3dVector::Unset || !surfaceApproxFinite(QEL_3dPoint(direction)))
        return;
    const size_t du = surface->getDegree(QEL_PARAM_U), dv = surface->getDegree(QEL_PARAM_V);
    // The extrapolation and smoothing below change their argument, so they work on a copy.
    QEL_NurbsSurface3d_ptr E(surface->clone());
    if (E.IsNull())
        return;
    double factor = 0.0;
    const QEL_SurfaceSide side = QEL_ExtrapolationUtils::recommendSurfaceEdge(E, factor);
    if (side != QEL_SIDE_NONE) {
        QEL_CVBlendLaw law;
        law.setBlendLawType(QEL_CVBlendLaw::Linear);
        QEL_ExtrapolationUtils::extrapolateSurfaceEdge(E, side, factor, law);
        QEL_SurfaceUtils::smoothSurface(E, false, 0.01);
    }
    // Enlarges the copy so that lines through corners outside the original surface have a better
    // chance of meeting it.
    QEL_ExtrapolationUtils::extrapolateSurfaceFactor(E, 0.7);
    const QEL_Surface3d_ptr extended(E);
    for (QEL_3dPoint* c : {&c0, &c1, &c2, &c3}) {
        QEL_3dPoint hit;
        // A corner whose line meets the enlarged surface stays where it is, since the projection
        // runs along the same direction. Only a corner that misses moves to its closest point, and
        // it stays put if that point is not finite.
        if (QEL_DistUtils::intersectionPoint(QEL_Line3d(*c, direction), extended, hit, nullptr))
            continue;
        QEL_3dPoint foot;
        QEL_DistUtils::closestPoint(*c, extended, foot, nullptr, nullptr, nullptr);
        if (surfaceApproxFinite(foot))
            *c = foot;
    }
    QEL_NurbsSurface3d_ptr R;
    // The patch starts as a surface spanned by the four corners and is raised to the degrees of
    // the original, which also cap the degrees of the projection.
    R.Create(new QEL_NurbsSurface3d(c0, c1, c2, c3, QEL_Interval::Unit, QEL_Interval::Unit));
    R->raiseDegree(QEL_PARAM_U, du);
    R->raiseDegree(QEL_PARAM_V, dv);
    QEL_ExtrapolationUtils::extrapolateSurfaceFactor(R, 0.05);

    QEL_SurfaceProjectionOperator projection;
    projection.setInputSurface(QEL_Surface3d_ptr(R));
    ListOfQEL_Geometry3d_ptr base;
    base.Append(QEL_Geometry3d_ptr(E));
    projection.setProjectionBase(base);
    projection.setProjectionDirection(direction);
    projection.setExtensionPermission(true);
    projection.setBoundaryPlaneUsage(false);
    projection.setMaxDegree(QEL_PARAM_U, int(du));
    projection.setMaxDegree(QEL_PARAM_V, int(dv));
    projection.setDeviationTolerance(0.0);
    projection.setDeviationEvaluation(false);
    projection.setSmoothingWeights(QEL_PARAM_BOTH,
                                   QEL_ApproxUtils::Weight(m_smooth ? m_smoothFactor : 0.01, 0.0, 0.0));
    // Tested before reading the first result, the only one that is used.
    if (!projection.run() || projection.getResult().size() == 0)
        return;
    const QEL_NurbsSurface3d_ptr result(projection.getResult()[0]);
    if (!result.IsNull())
        surface = result;
}
