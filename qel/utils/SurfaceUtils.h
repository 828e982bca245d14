#pragma once

#include <cstddef>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"

class QEL_Face_ptr;
class QEL_NurbsSurface3d_ptr;
class QEL_Surface3d_ptr;

/// Sample points along surface sides, isolines and span boundaries (for faces cut to their
/// active area), the normal below a control point, and one-call smoothing and loop filling.
/// Counts are numbers of points, at least 2.
namespace QEL_SurfaceUtils {
/// count points evenly spaced in parameter along the side; false for QEL_SIDE_NONE or count < 2.
bool getEdgePoints(ListOfQEL_3dPoint& points, QEL_Surface3d_ptr const& surface, QEL_SurfaceSide side,
                   std::size_t count);
/// count points along trim `trim` of loop `loop` of the face; false for a missing face, a loop
/// or trim out of range or count < 2 (true with no points for a trim without curve or surface).
bool getEdgePoints(ListOfQEL_3dPoint& points, QEL_Face_ptr const& face, std::size_t loop, std::size_t trim,
                   std::size_t count);
/// The isoline with parameter dir held at value: parameter points, surface points, and the active
/// pieces of a face's isoline in the parameter plane and in space. False for count < 2, and for
/// the surface forms a missing or invalid surface or a direction other than u and v, for the face
/// forms a missing face or such a direction. The plane pieces of a face are false also for a face
/// without a valid surface, an isoline that misses the face's box, or no active piece; the space
/// pieces are true then, the list untouched.
///@{
bool getIsolinePoints(ListOfQEL_2dPoint& points, QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir,
                      double value, std::size_t count);
bool getIsolinePoints(ListOfQEL_3dPoint& points, QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir,
                      double value, std::size_t count);
bool getIsolinePoints(ListOfQEL_PolylineCurve2d_ptr& pieces, QEL_Face_ptr const& face, QEL_ParamDirection dir,
                      double value, std::size_t count);
bool getIsolinePoints(ListOfQEL_PolylineCurve3d_ptr& pieces, QEL_Face_ptr const& face, QEL_ParamDirection dir,
                      double value, std::size_t count);
///@}
/// The isoline at the start of knot span `span` in dir of a NURBS surface; for a face, the active
/// pieces of all inner span boundaries. False for count < 2, a surface that is missing, invalid or
/// not NURBS, a direction other than u and v, or a span out of range (below 2 spans in all for a face).
///@{
bool getSpanPoints(ListOfQEL_2dPoint& points, QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir,
                   std::size_t span, std::size_t count);
bool getSpanPoints(ListOfQEL_3dPoint& points, QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir,
                   std::size_t span, std::size_t count);
bool getSpanPoints(ListOfQEL_PolylineCurve3d_ptr& pieces, QEL_Face_ptr const& face, std::size_t count);
///@}
/// The normal at the foot of control point (i, j) on the surface; the z axis when there is none.
QEL_3dVector getNormalAt(QEL_NurbsSurface3d_ptr const& surface, std::size_t i, std::size_t j);
/// Whether the isoline may cross the face: value within the outer loop's box in dir; true when
/// that cannot be told (no face, no loops, no box or another direction).
bool preCheckIsolineActive(QEL_ParamDirection dir, double value, QEL_Face_ptr const& face);
/// Whether a span line from a to b is to be cut against the face: its box meets the outer loop's
/// box (touching counts). False for a point that is not finite, without a face, loops or box.
bool preCheckLineActive(QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_Face_ptr const& face);
/// The first point past the border of the active area on the segment from a to b, never beyond b;
/// false for a tolerance below 1e-5 (or NaN) or a face without a surface.
bool checkEdgeIntersection(QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_Face_ptr const& face, double tolerance,
                           QEL_2dPoint& x);
/// The runs of the polyline on the face's active area, cut at its border, into pieces (emptied
/// first); false, pieces untouched, for a tolerance below 1e-5, a missing polyline or when the
/// vertices cannot be classified.
bool extractActiveArea(ListOfQEL_PolylineCurve2d_ptr& pieces, QEL_PolylineCurve2d_ptr const& polyline,
                       QEL_Face_ptr const& face, double tolerance);
/// Smooths the surface on its own knot vectors; the pointer then holds a new surface. False, the
/// pointer as it was, for an empty pointer or a failed fit.
bool smoothSurface(QEL_NurbsSurface3d_ptr& surface, bool preserveBorder, double weight);
/// One surface filling the loop of curves; empty when none.
QEL_Surface3d_ptr surfaceFromCurves(ListOfQEL_Curve3d_ptr& curves);
} // namespace QEL_SurfaceUtils
