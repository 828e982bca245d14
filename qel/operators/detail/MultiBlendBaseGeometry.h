#pragma once

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/topology/Face.h"

namespace qel_detail {

/// A base surface for one closed chain of strips and, per strip, its curve in that surface's
/// parameters: the surface all strips share, else a degree 5 patch fitted over a plane through the
/// chain's bounding cuboid and aligned to the strips. The chain's closure is not checked. No
/// strips, or a null strip: the surface is released and the trim list emptied. With the completion
/// flag, missing trim curves of the shared surface are approximated.
void getBaseGeometry(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr& surface, ListOfQEL_Curve2d_ptr& trims,
                     bool completeTrims);

/// getBaseGeometry without the trim curves; the surface is released when none results.
void getBaseSurface(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr& surface);

/// The trimmed face on the base surface, its loop counter-clockwise; the face is left unchanged
/// when no surface results.
void getBaseFace(ListOfQEL_Strip_ptr const& strips, double gapTolerance, QEL_Face_ptr& face);

} // namespace qel_detail
