#pragma once

#include <cstddef>

#include "qel/curves/Polyline3d.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/GeoBaseOperator.h"

/// Fits one four-sided NURBS surface to a mesh: a bilinear patch over four corners of the mesh's
/// first boundary, raised in degree step by step with its control points pulled onto the mesh
/// after every step. Every trial is scored by a deviation measurement against the mesh. The host's
/// mesh is never changed; a mesh facing sideways is fitted turned onto z and every output is
/// turned back. Writes no progress codes. A failed run keeps the last result; the corners and the
/// calculated plane are written as soon as a run reaches them.
class QEL_SurfaceMeshApproxOperator : public QEL_GeoBaseOperator {
public:
    /// The axis-aligned face the first rectangle lies in: constant z, y or x.
    enum BoxCase { BOX_Z = 0, BOX_Y = 1, BOX_X = 2 };

    QEL_SurfaceMeshApproxOperator();
    ~QEL_SurfaceMeshApproxOperator() override;

    /// The mesh to approximate (shared, never changed); none by default.
    void setInputMesh(QEL_MeshAdapter_ptr const& mesh) { m_mesh = mesh; }
    /// The degrees the raising runs through (default 1 to 3; it stops early once the deviation is
    /// met), or fixed degrees per direction (required-degree mode, off by default). Each bound is
    /// taken only within 1..32; a bad minimum leaves required-degree mode on.
    ///@{
    void setMinMaxDegree(int minimum, int maximum);
    void setRequiredDegree(int u, int v);
    ///@}
    /// The deviation from the mesh the raising aims at (default 0.01). Negative (or NaN) values
    /// change nothing.
    void setMaxDeviation(double deviation);
    /// Smooth the fitted surface at the end (default false).
    void setSmooth(bool smooth) { m_smooth = smooth; }
    /// The smoothing factor (default 0.2). Ignored outside [0, 1]; below 0.01 becomes 0.01.
    void setSmoothFactor(double factor);
    /// Extrapolate the result beyond the mesh boundary (default false; not with the mesh boundary).
    void setExtrapolate(bool extrapolate) { m_extrapolate = extrapolate; }
    /// Build each trial from the mesh boundary between the corners rather than by raising the
    /// bilinear patch (default false).
    void setMeshBoundary(bool meshBoundary) { m_meshBoundary = meshBoundary; }
    /// Used by the next run only.
    void setCornerPoints(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2, QEL_3dPoint const& p3);
    /// False unless a run found the corners.
    bool getCornerPoints(QEL_3dPoint& p0, QEL_3dPoint& p1, QEL_3dPoint& p2, QEL_3dPoint& p3) const;
    /// The plane the corners are sought over instead of one the run calculates. Stays in use:
    /// later runs take the plane they calculated.
    void setBasePlane(QEL_Plane const& plane);
    /// The plane the last run calculated; false, plane untouched, when none was calculated.
    bool getCalculatedPlane(QEL_Plane& plane) const;
    /// Forgets the given or calculated plane, so the next run calculates one anew.
    void resetCalculatedPlane();

    /// Fits the surface; true when it results, else the earlier result stays.
    bool run() override;

    /// The surface of the last run; empty before one.
    QEL_Surface3d_ptr getResult() const { return m_result; }

protected:
    /// The box face most nearly normal to the normal (ties in the order z, y, x).
    static void findBestBox(QEL_3dVector const& normal, BoxCase& boxCase);
    /// The four corners, counter-clockwise from the minimum, of the box face of that case at the
    /// minimum or the maximum of its coordinate.
    static void defBoundingBoxPlane(QEL_BoundingBox3d const& box, BoxCase boxCase, bool atMinimum, QEL_3dPoint& p0,
                                    QEL_3dPoint& p1, QEL_3dPoint& p2, QEL_3dPoint& p3);
    /// The rectangle in the plane's axes that bounds the boundary, at the boundary's lowest height
    /// above the plane's directions through the origin.
    static void defBoundingCuboidPlane(QEL_Polyline3d const& boundary, QEL_Plane const& plane, QEL_3dPoint& p0,
                                       QEL_3dPoint& p1, QEL_3dPoint& p2, QEL_3dPoint& p3);
    /// The first nearest vertex, -1 (distance the largest double) for none.
    static int closestPoint(QEL_3dPoint const& point, QEL_Polyline3d const& boundary, double& distance);
    /// Within from..to; from > to wraps and stops before to. -1 for indices outside the polyline.
    static int closestPoint(QEL_3dPoint const& point, QEL_Polyline3d const& boundary, int from, int to,
                            double& distance);
    /// The area of the quadrilateral: the smaller of the two estimates over the diagonals.
    static double getAreaBy4Points(QEL_3dPoint& p0, QEL_3dPoint& p1, QEL_3dPoint& p2, QEL_3dPoint& p3);
    /// Moves each corner along the boundary, within an eighth of its vertices, while the area of
    /// the four grows, until they are apart and span enough of the mesh area; corner indices outside
    /// the boundary change nothing.
    static void findClosestCornerPoints(double meshArea, QEL_Polyline3d const& boundary, int& i0, int& i1, int& i2,
                                        int& i3, QEL_3dPoint& p0, QEL_3dPoint& p1, QEL_3dPoint& p2, QEL_3dPoint& p3);
    /// Tries the corner control point (i, j) lifted by extent across the box face; keeps it when the
    /// deviation sum does not grow or it lies near the boundary, else puts the corner back.
    static void adjustCorners(QEL_MeshAdapter_ptr const& mesh, BoxCase boxCase, double extent, QEL_3dPoint corner,
                              int i, int j, QEL_Polyline3d& boundary, double& sum, double& distance,
                              QEL_NurbsSurface3d_ptr& surface);
    /// A surface of the degrees whose four sides are fitted to the boundary stretches between the
    /// corners; empty without a bilinear patch or for a degree below 1.
    static QEL_NurbsSurface3d_ptr createSurfaceFromMeshBoundaries(QEL_Polyline3d const& boundary, int degreeU,
                                                                  int degreeV, int i0, int i1, int i2, int i3,
                                                                  QEL_NurbsSurface3d_ptr const& bilinear);
    /// Sweeps over the control points, pulling each towards the mesh, until the deviation is met
    /// or settles; writes the new largest deviation and sum.
    void adjustControlPoints(QEL_MeshAdapter_ptr const& mesh, double& largestDeviation, double& sum,
                             QEL_Polyline3d const& boundary, QEL_NurbsSurface3d_ptr& surface) const;
    /// Tries control point (i, j) along the surface normal both ways in halving steps, keeping a
    /// position that lowers the deviation sum; a corner near the boundary snaps onto it.
    static void shuffleControlPoint(QEL_MeshAdapter_ptr const& mesh, QEL_Polyline3d const& boundary, double& sum,
                                    size_t i, size_t j, QEL_NurbsSurface3d_ptr& surface);
    /// Replaces the surface by a patch over the corners of the same degrees projected along the
    /// direction onto the surface extrapolated beyond the mesh; corners off it move to their
    /// closest points first. A failed projection keeps the surface.
    void createTheoreticalSurface(QEL_3dVector const& direction, QEL_3dPoint& c0, QEL_3dPoint& c1, QEL_3dPoint& c2,
                                  QEL_3dPoint& c3, QEL_NurbsSurface3d_ptr& surface) const;

    /// The one scoring of a trial: the surface's largest deviation from the mesh and the sum of
    /// its deviations; false when the measurement gives nothing.
    static bool score(QEL_NurbsSurface3d_ptr const& surface, QEL_MeshAdapter_ptr const& mesh, double& largest,
                      double& sum);
    /// Scorings made on the calling thread so far, to weigh the fitting's cost.
    static size_t scoringCount();

private:
    static constexpr int DEVIATION_POINTS = 10;

    /// Degree raising with fitting after each step; false without a surface at the end.
    bool raiseAndFit(QEL_MeshAdapter_ptr const& mesh, QEL_Polyline3d const& boundary, int const (&corners)[4],
                     double& largest, double& sum, QEL_NurbsSurface3d_ptr& surface) const;

    QEL_MeshAdapter_ptr m_mesh;
    bool m_requiredMode = false;
    int m_minDegree = 1;
    int m_maxDegree = 3;
    int m_requiredU = 0;
    int m_requiredV = 0;
    bool m_extrapolate = false;
    bool m_meshBoundary = false;
    double m_maxDeviation = 0.01;
    bool m_smooth = false;
    double m_smoothFactor = 0.2;
    QEL_Surface3d_ptr m_result;
    QEL_3dPoint m_corners[4] = {QEL_3dPoint::Origin, QEL_3dPoint::Origin, QEL_3dPoint::Origin, QEL_3dPoint::Origin};
    bool m_cornersFound = false;
    bool m_cornersGiven = false;
    QEL_Plane m_basePlane;
    bool m_planeCalculated = false;
    bool m_basePlaneGiven = false;
};
