#pragma once

class QEL_2dPoint;
class QEL_3dPoint;
class QEL_Circle3d;
class QEL_Curve3d_ptr;
class QEL_Interval;
class QEL_Line3d;
class QEL_Surface3d_ptr;

namespace qel_detail {

/// The corrections and searches that surface intersection curves and offset surface curves make,
/// in one place, with the signatures of their owners: the intersections and the minimum distance
/// of two surfaces of QEL_DistUtils. Tests may put a stand-in in place of an entry and must put
/// the default back.
struct IntersectionCurveServices {
    /// Corrects the pair of starts onto the intersection of a and b within the four ranges (a
    /// range pair not holding its start is replaced first); point is the midpoint of the pair.
    using SurfacesHit = bool (*)(QEL_Surface3d_ptr const& a, QEL_Surface3d_ptr const& b, QEL_2dPoint const& startA,
                                 QEL_2dPoint const& startB, QEL_Interval& uA, QEL_Interval& vA, QEL_Interval& uB,
                                 QEL_Interval& vB, QEL_3dPoint& point, QEL_2dPoint* uvA, QEL_2dPoint* uvB);
    /// The same for a curve and a surface.
    using CurveSurfaceHit = bool (*)(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, double startT,
                                     QEL_2dPoint const& startUv, QEL_Interval& tRange, QEL_Interval& uRange,
                                     QEL_Interval& vRange, QEL_3dPoint& point, double* t, QEL_2dPoint* uv);
    /// Where the circle meets the surface: a local search from start within the ranges, or the
    /// global search over the whole surface when the ranges are null.
    using CircleSurfaceHit = bool (*)(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface,
                                      QEL_2dPoint const& start, QEL_Interval* uRange, QEL_Interval* vRange,
                                      QEL_3dPoint& point, QEL_2dPoint* uv);
    /// Where the line meets the surface, searched locally from start within the ranges.
    using LineSurfaceHit = bool (*)(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                    QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange,
                                    QEL_3dPoint& point, QEL_2dPoint* uv);
    /// The minimum distance of two surfaces and where it is taken; the unset value for none.
    using SurfacesMinDist = double (*)(QEL_Surface3d_ptr const& a, QEL_Surface3d_ptr const& b, QEL_3dPoint* pointA,
                                       QEL_3dPoint* pointB, QEL_2dPoint* uvA, QEL_2dPoint* uvB);

    static SurfacesHit surfacesHit;
    static CurveSurfaceHit curveSurfaceHit;
    static CircleSurfaceHit circleSurfaceHit;
    static LineSurfaceHit lineSurfaceHit;
    static SurfacesMinDist surfacesMinDist;

    static bool defaultSurfacesHit(QEL_Surface3d_ptr const& a, QEL_Surface3d_ptr const& b, QEL_2dPoint const& startA,
                                   QEL_2dPoint const& startB, QEL_Interval& uA, QEL_Interval& vA, QEL_Interval& uB,
                                   QEL_Interval& vB, QEL_3dPoint& point, QEL_2dPoint* uvA, QEL_2dPoint* uvB);
    static bool defaultCurveSurfaceHit(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, double startT,
                                       QEL_2dPoint const& startUv, QEL_Interval& tRange, QEL_Interval& uRange,
                                       QEL_Interval& vRange, QEL_3dPoint& point, double* t, QEL_2dPoint* uv);
    static bool defaultCircleSurfaceHit(QEL_Circle3d const& circle, QEL_Surface3d_ptr const& surface,
                                        QEL_2dPoint const& start, QEL_Interval* uRange, QEL_Interval* vRange,
                                        QEL_3dPoint& point, QEL_2dPoint* uv);
    static bool defaultLineSurfaceHit(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface,
                                      QEL_2dPoint const& start, QEL_Interval& uRange, QEL_Interval& vRange,
                                      QEL_3dPoint& point, QEL_2dPoint* uv);
    static double defaultSurfacesMinDist(QEL_Surface3d_ptr const& a, QEL_Surface3d_ptr const& b,
                                         QEL_3dPoint* pointA, QEL_3dPoint* pointB, QEL_2dPoint* uvA,
                                         QEL_2dPoint* uvB);
};

} // namespace qel_detail
