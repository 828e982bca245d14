#pragma once

#include "qel/math/2dPoint.h"

class QEL_Polyline2d_ptr;
class QEL_PolylineCurve2d_ptr;

/// Where a point lies relative to a closed polygon of the plane: the winding number of the
/// polygon around it, counted in quarter turns along the edges with a tolerance band around the
/// point's horizontal and vertical lines, and whether the point is inside or on the polygon.
/// A polygon whose first and last vertices differ is closed by the edge from the last to the first.
/// One pass over the vertices; no trigonometry, no roots, no allocation.
class QEL_PolylineUtils {
public:
    /// No winding number: fewer than three vertices, an empty or invalid polyline, or a point or
    /// vertex that is not a usable number.
    static constexpr int NO_RESULT = 2147483646;
    /// The point lies on the polygon.
    static constexpr int ON_POLYGON = 2147483645;

    /// The winding number (counterclockwise positive), ON_POLYGON or NO_RESULT. index receives
    /// NO_RESULT when the point does not touch the polygon, i when it coincides with vertex i, and -i
    /// when it lies on the edge ending at vertex i (0 for the closing edge of an open list); it is
    /// left untouched for NO_RESULT. The tolerance is made valid as zero allowed, default 1e-5,
    /// bounds 1.490116119385e-8 and 0.01.
    ///@{
    static int computeWindingNumber(ListOfQEL_2dPoint const& polygon, QEL_2dPoint const& point, int& index,
                                    double tolerance);
    static int computeWindingNumber(QEL_Polyline2d_ptr const& polygon, QEL_2dPoint const& point, int& index,
                                    double tolerance);
    static int computeWindingNumber(QEL_PolylineCurve2d_ptr const& polygon, QEL_2dPoint const& point, int& index,
                                    double tolerance);
    ///@}

    /// On the polygon, or inside with winding number +1 or -1. False for a polygon whose first and
    /// last vertices are farther apart than the tolerance, and where there is no winding number.
    ///@{
    static bool isPointInside(ListOfQEL_2dPoint const& polygon, QEL_2dPoint const& point, int& index,
                              double tolerance);
    static bool isPointInside(QEL_Polyline2d_ptr const& polygon, QEL_2dPoint const& point, int& index,
                              double tolerance);
    static bool isPointInside(QEL_PolylineCurve2d_ptr const& polygon, QEL_2dPoint const& point, int& index,
                              double tolerance);
    ///@}

private:
    QEL_PolylineUtils() = delete;

    /// -1 on the point; 0 to 3 the open quadrants counterclockwise from the upper right; 4 to 7
    /// straight above, left, below and right of the point (quadrant code & 3).
    static int getQuadrant(QEL_2dPoint const& vertex, QEL_2dPoint const& point, double tolerance);
    /// The change in quarter turns along the edge from start to end; ON_POLYGON with onEdge raised
    /// when the edge passes within the tolerance of the point.
    static int getQuadrantDelta(int startCode, int endCode, QEL_2dPoint const& start, QEL_2dPoint const& end,
                                QEL_2dPoint const& point, bool& onEdge, double tolerance);
    /// x where the line through a and b reaches height y; 6.17160506171605e307 (half the unset
    /// value) for a line horizontal within the tolerance.
    static double computeInterceptX(QEL_2dPoint const& a, QEL_2dPoint const& b, double y, double tolerance);

    /// The list and polyline forms on any vertex sequence with size() and operator[].
    ///@{
    template <class Vertices>
    static int windingNumber(Vertices const& polygon, QEL_2dPoint const& point, int& index, double tolerance);
    template <class Vertices>
    static bool pointInside(Vertices const& polygon, QEL_2dPoint const& point, int& index, double tolerance);
    ///@}
};
