/*
 * Clones the mesh, turns it if needed, lays a rectangle by its first boundary, lifts the
 * rectangle's corners, picks four boundary corners, then spans a bilinear patch and raises its
 * degree. The deviation sum passes from stage to stage as the value to compare with, so the stages
 * depend on their order. Between the turn and the turn back everything is in turned coordinates,
 * while the member plane and corners stay in those of the input mesh.
 */
#include "qel/operators/SurfaceMeshApproxOperator.h"

#include <cmath>
#include <limits>

#include "qel/analysis/DeviationOperator.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/operators/detail/SurfaceApproxRun.h"
#include "qel/utils/SurfaceUtils.h"

using qel_detail::surfaceApproxFinite;

namespace {

constexpr double LARGEST = std::numeric_limits<double>::max();
constexpr double DUPLICATE_TOL = 1.1920928955078125e-7;
constexpr int MAX_DEGREE = 32;
// A normal component dominates when it is at least 1.2 times each of the others. For the normal
// (0, 0.6, 0.8), 0.8 >= 0.72 holds, so the mesh is not turned; for (0, 0.7, 0.714), 0.714 < 0.84,
// so it is.
constexpr double DOMINANCE = 1.2;

// Counted per thread, so no locking is needed, and never reset: the cost of one run is the
// difference between two readings.
thread_local size_t scorings = 0;

// Empty, or flat in two or three directions (a line or a point).
bool unusableBox(QEL_BoundingBox3d const& box)
{
    if (box.isEmpty() || !surfaceApproxFinite(box.getMinCorner()) || !surfaceApproxFinite(box.getMaxCorner()))
        return true;
    bool x = false, y = false, z = false;
    box.isCollapsed(x, y, z);
    return int(x) + int(y) + int(z) >= 2;
}

QEL_NurbsSurface3d_ptr bilinear(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2,
                                QEL_3dPoint const& p3)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(p0, p1, p2, p3, QEL_Interval::Unit, QEL_Interval::Unit));
    return s;
}

// The control indices of corners 0 to 3.
constexpr int CORNER_I[4] = {0, 1, 1, 0};
// Read together with CORNER_I: corner 2 is control point (1, 1) and corner 3 is (0, 1), so the
// corners go round the patch. The pairs fit only the 2 by 2 net of a bilinear patch, before any
// degree is raised.
constexpr int CORNER_J[4] = {0, 0, 1, 1};

bool usableResult(QEL_NurbsSurface3d_ptr const& s)
{
    if (s.IsNull() || !s->isValid())
        return false;
    MatrixOfQEL_3dPoint net;
    return s->getControlPoints(net) && surfaceApproxFinite(net);
}

} // namespace

QEL_SurfaceMeshApproxOperator::QEL_SurfaceMeshApproxOperator() = default;

QEL_SurfaceMeshApproxOperator::~QEL_SurfaceMeshApproxOperator() = default;

void QEL_SurfaceMeshApproxOperator::setMinMaxDegree(int minimum, int maximum)
{
    m_requiredMode = true;
    if (minimum >= 1 && minimum <= MAX_DEGREE)
        m_minDegree = minimum;
    if (maximum >= 1 && maximum <= MAX_DEGREE)
        m_maxDegree = maximum;
    if (minimum >= 1 && m_maxDegree >= 1)
        m_requiredMode = false;
}

void QEL_SurfaceMeshApproxOperator::setRequiredDegree(int u, int v)
{
    m_requiredMode = false;
    if (u >= 1 && u <= MAX_DEGREE)
        m_requiredU = u;
    if (v >= 1 && v <= MAX_DEGREE)
        m_requiredV = v;
    // A refused value keeps the earlier one, so (4, 2) followed by (0, 3) leaves 4 and 3 with the
    // mode on.
    if (m_requiredU >= 1 && m_requiredV >= 1)
        m_requiredMode = true;
}

void QEL_SurfaceMeshApproxOperator::setMaxDeviation(double deviation)
{
    if (deviation >= 0.0)
        m_maxDeviation = deviation;
}

void QEL_SurfaceMeshApproxOperator::setSmoothFactor(double factor)
{
    if (factor >= 0.0 && factor <= 1.0)
        m_smoothFactor = factor < 0.01 ? 0.01 : factor;
}

void QEL_SurfaceMeshApproxOperator::setCornerPoints(QEL_3dPoint const& p0, QEL_3dPoint const& p1,
                                                    QEL_3dPoint const& p2, QEL_3dPoint const& p3)
{
    m_corners[0] = p0;
    m_corners[1] = p1;
    m_corners[2] = p2;
    m_corners[3] = p3;
    m_cornersGiven = true;
    // Given and found corners share one array, so the found flag must fall, or getCornerPoints
    // would hand back the caller's own points.
    m_cornersFound = false;
}

bool QEL_SurfaceMeshApproxOperator::getCornerPoints(QEL_3dPoint& p0, QEL_3dPoint& p1, QEL_3dPoint& p2,
                                                    QEL_3dPoint& p3) const
{
    if (!m_cornersFound)
        return false;
    p0 = m_corners[0];
    p1 = m_corners[1];
    p2 = m_corners[2];
    p3 = m_corners[3];
    return true;
}

void QEL_SurfaceMeshApproxOperator::setBasePlane(QEL_Plane const& plane)
{
    m_basePlane = plane;
    m_basePlaneGiven = true;
    m_planeCalculated = false;
}

bool QEL_SurfaceMeshApproxOperator::getCalculatedPlane(QEL_Plane& plane) const
{
    if (!m_planeCalculated)
        return false;
    plane = m_basePlane;
    return true;
}

void QEL_SurfaceMeshApproxOperator::resetCalculatedPlane()
{
    m_planeCalculated = false;
    m_basePlaneGiven = false;
}

bool QEL_SurfaceMeshApproxOperator::score(QEL_NurbsSurface3d_ptr const& surface, QEL_MeshAdapter_ptr const& mesh,
                                          double& largest, double& sum)
{
    if (surface.IsNull() || mesh.IsNull())
        return false;
    ++scorings;
    QEL_DeviationOperator deviation;
    deviation.setInputObject(QEL_Geometry3d_ptr(surface));
    deviation.setReference(QEL_Geometry3d_ptr(mesh));
    deviation.setNumberOfGraphPoints(DEVIATION_POINTS);
    deviation.setNumberOfGraphs(DEVIATION_POINTS);
    // The outputs are written only once both values are known to be finite, so a caller's previous
    // sum survives a failed scoring.
    if (!deviation.run())
        return false;
    double smallest = 0.0, big = 0.0;
    QEL_3dPoint a, b;
    deviation.getMinMax(smallest, big, a, b);
    const double total = deviation.getDeviationSum();
    // A score that is not a number would stop every comparison that follows.
    if (!std::isfinite(big) || !std::isfinite(total))
        return false;
    largest = big;
    sum = total;
    return true;
}

size_t QEL_SurfaceMeshApproxOperator::scoringCount()
{
    return scorings;
}

bool QEL_SurfaceMeshApproxOperator::run()
{
    if (m_mesh.IsNull())
        return false;
    QEL_BoundingBox3d meshBox;
    if (!m_mesh->getBoundingBox(meshBox) || unusableBox(meshBox))
        return false;
    QEL_MeshAdapter_ptr mesh(m_mesh->clone());
    if (mesh.IsNull())
        return false;

    // Fit a sideways mesh turned onto z.
    QEL_3dVector n = mesh->getAverageMeshNormal();
    const double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    bool rotated = false;
    QEL_Transformation3d T, Tinv;
    if (surfaceApproxFinite(QEL_3dPoint(n[0], n[1], n[2])) && !(az >= DOMINANCE * ax && az >= DOMINANCE * ay)) {
        QEL_3dVector d = n;
        // A dominant y or x is replaced by the exact axis, which makes this a quarter turn; with
        // no dominant component the normal itself is turned onto z. For (0, 0.8, 0.6), 0.8 >= 0.72
        // selects the y axis.
        if (ay >= DOMINANCE * ax && ay >= DOMINANCE * az)
            d = QEL_3dVector::YAxis;
        else if (ax >= DOMINANCE * ay && ax >= DOMINANCE * az)
            d = QEL_3dVector::XAxis;
        d.normalize();
        T = QEL_Transformation3d(meshBox.getCenter(), CrossProduct(d, QEL_3dVector::ZAxis),
                                 d.Angle(QEL_3dVector::ZAxis), 1.0, 0.0);
        if (!T.getReverseTrafo(Tinv) || !mesh->transform(T))
            return false;
        rotated = true;
    }

    ListOfQEL_Polyline3d_ptr boundaries(10);
    if (!mesh->getBoundaries(boundaries, false) || boundaries.size() == 0 || boundaries[0].IsNull())
        return false;
    // From here on vertex indices refer to this cleaned copy, not to the mesh's own polyline.
    QEL_Polyline3d B(*boundaries[0]);
    B.removeDuplicates(DUPLICATE_TOL);
    QEL_BoundingBox3d box;
    if (!B.getBoundingBox(box) || unusableBox(box))
        return false;
    const QEL_3dVector extent = box.getMaxCorner() - box.getMinCorner();

    const QEL_3dVector N = mesh->getAverageMeshNormal();
    BoxCase boxCase = BOX_Z;
    findBestBox(N, boxCase);
    QEL_3dPoint p[4];
    defBoundingBoxPlane(box, boxCase, true, p[0], p[1], p[2], p[3]);
    if (m_basePlaneGiven) {
        // The given plane is in input coordinates; a copy is turned so that the member keeps them.
        QEL_Plane plane(m_basePlane);
        if (rotated)
            plane.transform(T);
        defBoundingCuboidPlane(B, plane, p[0], p[1], p[2], p[3]);
    }

    QEL_NurbsSurface3d_ptr S = bilinear(p[0], p[1], p[2], p[3]);
    double dist[4];
    for (int k = 0; k < 4; ++k)
        closestPoint(p[k], B, dist[k]);

    double dmax = 0.0, sum = 0.0;
    if (!score(S, mesh, dmax, sum))
        return false;
    // The size of the boundary's box across the chosen face: a box of 4 by 3 by 2 gives 2 for
    // BOX_Z.
    const double lift = boxCase == BOX_Z ? extent[2] : (boxCase == BOX_Y ? extent[1] : extent[0]);
    // sum and S carry over, so corner 1 is judged against the patch that corner 0 left behind.
    for (int k = 0; k < 4; ++k)
        adjustCorners(mesh, boxCase, lift, p[k], CORNER_I[k], CORNER_J[k], B, sum, dist[k], S);

    QEL_3dPoint c[4];
    for (int k = 0; k < 4; ++k) {
        S->getControlPoint(size_t(CORNER_I[k]), size_t(CORNER_J[k]), p[k]);
        // Kept before the corners move onto boundary vertices, because the extrapolation at the
        // end starts from these positions.
        c[k] = p[k];
    }
    QEL_Plane plane(p[0], p[1], p[3]);
    plane.setOrigin(box.getCenter());
    if (plane.isValid()) {
        if (rotated)
            plane.transform(Tinv);
        // This overwrites a given plane too, but leaves m_basePlaneGiven alone: a calculated plane
        // steers the next run only if one had been given before.
        m_basePlane = plane;
        m_planeCalculated = true;
    }

    int index[4];
    if (m_cornersGiven) {
        for (int k = 0; k < 4; ++k) {
            p[k] = m_corners[k];
            if (rotated)
                T.applyTrafo(p[k]);
            double d;
            // Only the index comes from the nearest vertex. The given corner stays where the
            // caller put it, whereas a found corner moves onto its vertex.
            index[k] = closestPoint(p[k], B, d);
        }
        // A run that fails before this point keeps the given corners for the next one; a run that
        // fails later has used them up.
        m_cornersGiven = false;
    } else {
        const double area = mesh->getArea();
        for (int k = 0; k < 4; ++k) {
            double d;
            index[k] = closestPoint(p[k], B, d);
            if (index[k] >= 0)
                p[k] = B[size_t(index[k])];
        }
        findClosestCornerPoints(area, B, index[0], index[1], index[2], index[3], p[0], p[1], p[2], p[3]);
        for (int k = 0; k < 4; ++k) {
            m_corners[k] = p[k];
            if (rotated)
                Tinv.applyTrafo(m_corners[k]);
        }
        m_cornersFound = true;
    }
    // Corners that are not points give no surface to fit.
    for (int k = 0; k < 4; ++k)
        if (index[k] < 0 || !surfaceApproxFinite(p[k]))
            return false;

    S = bilinear(p[0], p[1], p[2], p[3]);
    if (!score(S, mesh, dmax, sum))
        return false;
    if (!raiseAndFit(mesh, B, index, dmax, sum, S))
        return false;
    if (m_smooth)
        QEL_SurfaceUtils::smoothSurface(S, false, m_smoothFactor);
    if (m_extrapolate && !m_meshBoundary)
        createTheoreticalSurface(boxCase == BOX_Z ? QEL_3dVector::ZAxis : N, c[0], c[1], c[2], c[3], S);
    if (rotated && (S.IsNull() || !S->transform(Tinv)))
        return false;
    // Checked after the turn back, so that it covers every step above; only a surface that passes
    // replaces m_result.
    if (!usableResult(S))
        return false;
    m_result = S;
    return true;
}

bool QEL_SurfaceMeshApproxOperator::raiseAndFit(QEL_MeshAdapter_ptr const& mesh, QEL_Polyline3d const& boundary,
                                                int const (&corners)[4], double& largest, double& sum,
                                                QEL_NurbsSurface3d_ptr& surface) const
{
    QEL_NurbsSurface3d_ptr first;
    // In this mode surface is replaced at each step, so the bilinear patch is set aside as the
    // base for every trial.
    if (m_meshBoundary)
        first = QEL_NurbsSurface3d_ptr(surface->clone());
    const auto step = [&](int degreeU, int degreeV) {
        if (m_meshBoundary) {
            surface = createSurfaceFromMeshBoundaries(boundary, degreeU, degreeV, corners[0], corners[1], corners[2],
                                                      corners[3], first);
        } else if (!surface.IsNull()) {
            surface->raiseDegree(QEL_PARAM_U, size_t(degreeU));
            surface->raiseDegree(QEL_PARAM_V, size_t(degreeV));
        }
        adjustControlPoints(mesh, largest, sum, boundary, surface);
    };
    if (!m_requiredMode) {
        int degree = 1;
        double previous = LARGEST;
        // LARGEST lets the first step through. With a maximum of 5, the deviation not yet met and
        // sums of 5, 3 and 3.4 for degrees 1 to 3, the loop ends after degree 3, as 3 >= 3.4
        // fails. Degrees below the minimum are raised whatever the deviation.
        while ((degree < m_maxDegree && largest > m_maxDeviation && previous >= sum) || degree < m_minDegree) {
            previous = sum;
            ++degree;
            step(degree, degree);
        }
    } else {
        // The larger degree sets the number of steps, and the other direction stops early: 4 and 2
        // give the steps (2, 2), (3, 2) and (4, 2). Neither the deviation nor the sum ends this
        // loop.
        const int m = m_requiredU > m_requiredV ? m_requiredU : m_requiredV;
        int degreeU = 1, degreeV = 1;
        for (int k = 1; k < m; ++k) {
            if (k < m_requiredU)
                ++degreeU;
            if (k < m_requiredV)
                ++degreeV;
            step(degreeU, degreeV);
        }
    }
    return !surface.IsNull();
}
