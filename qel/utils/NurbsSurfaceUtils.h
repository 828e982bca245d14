#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"

class QEL_2dPoint;
class QEL_NurbsSurface3d_ptr;
class ListOfQEL_NurbsSurface3d_ptr;
class MatrixOfQEL_NurbsSurface3d_ptr;

/// Joining NURBS surfaces along a side and cutting them into pieces. Free functions without
/// state; only connectSurfaces changes its inputs. The list forms append to the caller's list.
namespace QEL_NurbsSurfaceUtils {

/// Makes the end of first in dir meet the start of second: continuity 0 moves both boundary rows
/// to their mean, 1 (and above) also puts each pair of neighbouring rows on one line through it,
/// keeping the segment between them and spreading the ratio of the two legs from the first to the
/// last row. The same surface given twice is closed onto itself. False, nothing changed, for
/// dir -1, an end not clamped, empty pointers or different counts across dir; true without change
/// for a negative continuity. False after the position step is done when a leg at the first or
/// last row is shorter than 0.001, or when more than three rows with different leg ratios give
/// cross vectors that are not finite.
bool connectSurfaces(QEL_ParamDirection dir, QEL_NurbsSurface3d_ptr& first, QEL_NurbsSurface3d_ptr& second,
                     int continuity);

/// n pieces of equal parameter length in dir, in parameter order; n = 1 appends the surface
/// itself, n = 0 appends nothing and is true. False for an empty pointer or a failed split.
bool equidistantSubdivision(ListOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& surface,
                            QEL_ParamDirection dir, unsigned int n);
/// n pieces in u, each cut into n pieces in v, appended u piece by u piece; the result is that of
/// the u step.
bool equidistantSubdivision(ListOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& surface,
                            unsigned int n);
/// 2^depth pieces by halving in dir, lowest first; depth 0 or below appends the surface itself.
/// False for an empty pointer, an invalid surface, a depth above 30 or a failed split (the pieces
/// made before it stay appended).
bool splitHalfRecursion(ListOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& surface,
                        QEL_ParamDirection dir, int depth);
/// The four pieces around the parameter point: (u low, v low), (u low, v high), (u high, v low),
/// (u high, v high). False, nothing appended, for an invalid surface, an unset coordinate or a
/// failed split.
bool subdivideAtPoint(ListOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& surface,
                      QEL_2dPoint const& point);
/// The grid (u piece, v piece) between the u parameters parameters[0] and the v parameters
/// parameters[1] (increasing, inside the domain). False for an invalid surface or a null list
/// pointer (grid untouched) and for a failed split, which leaves the later entries empty.
bool splitAtParameters(MatrixOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& surface,
                       QEL_ListOfDouble const* const parameters);
/// The same at the links in u and v (flags as for getInnerDiscontinuities).
bool splitAtLinks(MatrixOfQEL_NurbsSurface3d_ptr& pieces, QEL_NurbsSurface3d_ptr const& surface, bool knotsOnly,
                  bool geometric);

} // namespace QEL_NurbsSurfaceUtils
