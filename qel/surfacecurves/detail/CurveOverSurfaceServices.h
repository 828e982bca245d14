#pragma once

#include "qel/geometry/GeometryEnumerations.h"

class QEL_2dPoint;
class QEL_3dPoint;
class QEL_Curve3d_ptr;
class QEL_Interval;
class QEL_Line3d;
class QEL_ListOfDouble;
class QEL_PolylineCurve2d_ptr;
class QEL_Surface3d_ptr;

namespace qel_detail {

/// The searches a curve over a surface makes, in one place; the defaults are those of the distance
/// and intersection utilities (QEL_DistUtils). Tests may put a closed-form stand-in in place of an
/// entry and must put the default back.
struct CurveOverSurfaceServices {
    /// The foot of p on the surface: global when start is unset, else a local search from start
    /// within the two ranges (which the search may replace). extension lets the foot leave the
    /// domain. sides (two, optional) tell on which range border the foot lies.
    using SurfaceFoot = void (*)(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                                 QEL_Interval* uRange, QEL_Interval* vRange, bool extension, QEL_3dPoint& foot,
                                 QEL_2dPoint& uv, double* distance, QEL_CurveSide* sides);
    /// Where the line meets the surface, global or local as above; false when it does not.
    using LineHit = bool (*)(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                             QEL_Interval* uRange, QEL_Interval* vRange, bool extension, QEL_3dPoint& foot,
                             QEL_2dPoint& uv);
    /// The point of the curve nearest to the line, searched from start within range (global for an
    /// unset start); unset outputs when there is none.
    using LineCurveClosest = void (*)(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, double start,
                                      QEL_Interval const& range, QEL_3dPoint& foot, double& t, double& distance);
    /// The point of the curve nearest to p, likewise.
    using PointCurveClosest = void (*)(QEL_3dPoint const& p, QEL_Curve3d_ptr const& curve, double start,
                                       QEL_Interval const& range, QEL_3dPoint& foot, double& t, double& distance);
    /// The fractional index of t in the increasing list; unset for fewer than two entries.
    using PolyParameter = double (*)(QEL_ListOfDouble const& parameters, double t);
    /// The winding number of the polygon around uv (QEL_PolylineUtils): 2147483645 on the polygon,
    /// 2147483646 for none.
    using WindingNumber = int (*)(QEL_PolylineCurve2d_ptr const& polygon, QEL_2dPoint const& uv, double tol);

    static SurfaceFoot surfaceFoot;
    static LineHit lineHit;
    static LineCurveClosest lineCurveClosest;
    static PointCurveClosest pointCurveClosest;
    static PolyParameter polyParameter;
    static WindingNumber windingNumber;

    static void defaultSurfaceFoot(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                                   QEL_Interval* uRange, QEL_Interval* vRange, bool extension, QEL_3dPoint& foot,
                                   QEL_2dPoint& uv, double* distance, QEL_CurveSide* sides);
    static bool defaultLineHit(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                               QEL_Interval* uRange, QEL_Interval* vRange, bool extension, QEL_3dPoint& foot,
                               QEL_2dPoint& uv);
    static void defaultLineCurveClosest(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, double start,
                                        QEL_Interval const& range, QEL_3dPoint& foot, double& t, double& distance);
    static void defaultPointCurveClosest(QEL_3dPoint const& p, QEL_Curve3d_ptr const& curve, double start,
                                         QEL_Interval const& range, QEL_3dPoint& foot, double& t, double& distance);
    static double defaultPolyParameter(QEL_ListOfDouble const& parameters, double t);
    static int defaultWindingNumber(QEL_PolylineCurve2d_ptr const& polygon, QEL_2dPoint const& uv, double tol);
};

} // namespace qel_detail
