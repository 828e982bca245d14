#pragma once

#include <cstddef>

#include "qel/geometry/GeometryEnumerations.h"

class QEL_2dPoint;
class QEL_3dPoint;
class QEL_Curve3d_ptr;
class QEL_Interval;
class QEL_Line3d;
class QEL_MeshAdapter_ptr;
class QEL_MeshAdapterParameter;
class QEL_Surface3d_ptr;
class ListOfQEL_ListOfSizeType;

namespace qel_detail {

/// The searches the surfaces over surfaces and over meshes make, in one place; the defaults are
/// those of the distance and intersection utilities (QEL_DistUtils). Tests may put a closed-form
/// stand-in in place of an entry and must put the default back.
struct SurfaceOverServices {
    /// The foot of p on the surface: global when start is unset, else a local search from start
    /// within the two ranges (which the search may replace). extension lets the foot leave the
    /// domain. distance and sides (two, u then v: 0 at the range minimum, 1 at its maximum, -1
    /// inside) are optional.
    using SurfaceFoot = void (*)(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                                 QEL_Interval& uRange, QEL_Interval& vRange, bool extension, QEL_3dPoint& foot,
                                 QEL_2dPoint& uv, double* distance, QEL_CurveSide* sides);
    /// Where the line meets the surface, global or local as above; false when it does not. The
    /// point and parameters are written either way (unset when nothing was found).
    using LineHit = bool (*)(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                             QEL_Interval& uRange, QEL_Interval& vRange, bool extension, QEL_3dPoint& hit,
                             QEL_2dPoint& uv);
    /// The point of the curve nearest to the line, its parameter and its distance from the line;
    /// unset outputs when there is none.
    using LineCurveClosest = void (*)(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, QEL_3dPoint& foot,
                                      double& t, double& distance);

    /// The foot of p on the mesh, walking from the start location over adjacent faces and found
    /// with the vertex normals; true when it is a true projection on the mesh, false when the
    /// walk ended at the border (or found nothing: unset foot, no face). distance is optional.
    using MeshFoot = bool (*)(QEL_3dPoint const& p, QEL_MeshAdapter_ptr const& mesh,
                              QEL_MeshAdapterParameter const& start, QEL_3dPoint& foot,
                              QEL_MeshAdapterParameter& location, double* distance);
    /// Where the line meets the mesh: global without start, else walking from it. On a miss the
    /// location may or may not be valid.
    using MeshLineHit = bool (*)(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh,
                                 QEL_MeshAdapterParameter const* start, QEL_3dPoint& hit,
                                 QEL_MeshAdapterParameter& location);
    /// The point of the border loops nearest to the line, its location, distance and loop index
    /// ((size_t)-2 for none).
    using MeshEdgePoint = void (*)(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh,
                                   ListOfQEL_ListOfSizeType const& loops, QEL_3dPoint& foot,
                                   QEL_MeshAdapterParameter& location, double& distance, std::size_t& loop);

    static SurfaceFoot surfaceFoot;
    static MeshFoot meshFoot;
    static MeshLineHit meshLineHit;
    static MeshEdgePoint meshEdgePoint;
    static LineHit lineHit;
    static LineCurveClosest lineCurveClosest;

    static void defaultSurfaceFoot(QEL_3dPoint const& p, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                                   QEL_Interval& uRange, QEL_Interval& vRange, bool extension, QEL_3dPoint& foot,
                                   QEL_2dPoint& uv, double* distance, QEL_CurveSide* sides);
    static bool defaultLineHit(QEL_Line3d const& line, QEL_Surface3d_ptr const& surface, QEL_2dPoint const& start,
                               QEL_Interval& uRange, QEL_Interval& vRange, bool extension, QEL_3dPoint& hit,
                               QEL_2dPoint& uv);
    static void defaultLineCurveClosest(QEL_Line3d const& line, QEL_Curve3d_ptr const& curve, QEL_3dPoint& foot,
                                        double& t, double& distance);
    static bool defaultMeshFoot(QEL_3dPoint const& p, QEL_MeshAdapter_ptr const& mesh,
                                QEL_MeshAdapterParameter const& start, QEL_3dPoint& foot,
                                QEL_MeshAdapterParameter& location, double* distance);
    static bool defaultMeshLineHit(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh,
                                   QEL_MeshAdapterParameter const* start, QEL_3dPoint& hit,
                                   QEL_MeshAdapterParameter& location);
    static void defaultMeshEdgePoint(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh,
                                     ListOfQEL_ListOfSizeType const& loops, QEL_3dPoint& foot,
                                     QEL_MeshAdapterParameter& location, double& distance, std::size_t& loop);
};

} // namespace qel_detail
