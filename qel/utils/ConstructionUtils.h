#pragma once

#include "qel/math/2dPoint.h"
#include "qel/foundation/PointNets.h"
#include "qel/math/3dPoint.h"

class QEL_BoundingCuboid;
class QEL_BoundingRectangle;
class QEL_MeshAdapter;
class QEL_Polyline3d;

// Point-set fits: enclosing balls (circles in the plane, spheres in space) and the collapse test
// built on them, gravity centres, main axes and the regression lines and planes derived from
// them. Static functions on caller-owned data; they keep no state.
class QEL_ConstructionUtils {
public:
    // The ball over the segment [a, b]; always true.
    static bool evalRangeVia2Points(QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_2dPoint& center, double& radius);
    static bool evalRangeVia2Points(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint& center, double& radius);
    // The circle through three points (in space in their plane). False for a degenerate triple,
    // whose outputs are still a ball covering the three points.
    static bool evalCircleVia3Points(QEL_2dPoint const& p0, QEL_2dPoint const& p1, QEL_2dPoint const& p2,
                                     QEL_2dPoint& center, double& radius);
    static bool evalCircleVia3Points(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2,
                                     QEL_3dPoint& center, double& radius);
    // The sphere through four points; false for a degenerate quadruple, whose outputs are still
    // a ball covering the four points.
    static bool evalSphereVia4Points(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2,
                                     QEL_3dPoint const& p3, QEL_3dPoint& center, double& radius);
    // The smallest ball enclosing all points; false for an empty list (outputs untouched).
    static bool evalBoundingCircle(ListOfQEL_2dPoint const& points, QEL_2dPoint& center, double& radius);
    static bool evalBoundingSphere(ListOfQEL_3dPoint const& points, QEL_3dPoint& center, double& radius);
    // All points fit into a ball of diameter tol; false for an empty list.
    static bool isCollapsed(ListOfQEL_2dPoint const& points, double tol);
    static bool isCollapsed(ListOfQEL_3dPoint const& points, double tol);

    // The mean point (the origin and false without points or with a coordinate that is not finite).
    static bool evalGravityCenter(ListOfQEL_2dPoint const& points, QEL_2dPoint& center);
    static bool evalGravityCenter(ListOfQEL_3dPoint const& points, QEL_3dPoint& center);
    static bool evalGravityCenter(MatrixOfQEL_3dPoint const& points, QEL_3dPoint& center);
    // The gravity centre and the principal axes of the points' inertia, from the direction of
    // largest spread to that of smallest spread (right-handed in space). Without spread the
    // coordinate axes. False without points or with a coordinate that is not finite (zero axes,
    // centre untouched).
    static bool evalMainAxesSystem(ListOfQEL_2dPoint const& points, QEL_2dPoint& center, QEL_2dVector& first,
                                   QEL_2dVector& second);
    static bool evalMainAxesSystem(ListOfQEL_3dPoint const& points, QEL_3dPoint& center, QEL_3dVector& first,
                                   QEL_3dVector& second, QEL_3dVector& third);
    static bool evalMainAxesSystem(MatrixOfQEL_3dPoint const& points, QEL_3dPoint& center, QEL_3dVector& first,
                                   QEL_3dVector& second, QEL_3dVector& third);
    // The box along the main axes around the points, every half extent widened by tol. False
    // without points, with a coordinate or a tol that is not finite (zero axis vectors, centre
    // untouched).
    static bool evalBoundingCuboid(ListOfQEL_3dPoint const& points, QEL_BoundingCuboid& box, double tol);
    static bool evalBoundingCuboid(MatrixOfQEL_3dPoint const& points, QEL_BoundingCuboid& box, double tol);
    // Over the mesh's vertices.
    static bool evalBoundingCuboid(QEL_MeshAdapter const& mesh, QEL_BoundingCuboid& box, double tol);
    // Over the polyline's vertices.
    static bool evalBoundingCuboid(QEL_Polyline3d const& polyline, QEL_BoundingCuboid& box, double tol);
    static bool evalBoundingRectangle(ListOfQEL_2dPoint const& points, QEL_BoundingRectangle& box, double tol);
    // The box of half extents tol along the coordinate axes around one point; whether tol > 0.
    static bool evalBoundingCuboid(QEL_3dPoint const& point, QEL_BoundingCuboid& box, double tol);
    static bool evalBoundingRectangle(QEL_2dPoint const& point, QEL_BoundingRectangle& box, double tol);
    // Through the gravity centre along the first main axis.
    static bool evalRegressionLine(ListOfQEL_2dPoint const& points, QEL_2dPoint& point, QEL_2dVector& direction);
    static bool evalRegressionLine(ListOfQEL_3dPoint const& points, QEL_3dPoint& point, QEL_3dVector& direction);
    static bool evalRegressionLineDirection(ListOfQEL_3dPoint const& points, QEL_3dVector& direction);
    // Through the gravity centre, normal along the last main axis.
    static bool evalRegressionPlane(ListOfQEL_3dPoint const& points, QEL_3dPoint& point, QEL_3dVector& normal);
    static bool evalRegressionPlaneNormal(ListOfQEL_3dPoint const& points, QEL_3dVector& normal);

private:
    // The enclosing search, stopping as soon as the radius exceeds limit; true when the list
    // is not empty and the final radius is at most limit.
    static bool evalBoundingCircleBase(ListOfQEL_2dPoint const& points, QEL_2dPoint& center, double& radius,
                                       double limit);
    static bool evalBoundingSphereBase(ListOfQEL_3dPoint const& points, QEL_3dPoint& center, double& radius,
                                       double limit);

    QEL_ConstructionUtils() = delete;
};
