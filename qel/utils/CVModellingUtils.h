#pragma once

#include "qel/foundation/PointNets.h"
#include "qel/geometry/GeometryEnumerations.h"

#include <cstddef>

class QEL_3dPoint;
class QEL_CVBlendLaw;
class QEL_NurbsCurve3d_ptr;
class QEL_NurbsSurface3d_ptr;
class QEL_Polyline3d_ptr;

/// Dragging one control point (or control row) to a target with its neighbours following by the
/// blend factors of a law. Nothing happens for an empty pointer, an index at or beyond the
/// count, or a target row of another length; weights and knots stay.
namespace QEL_CVModellingUtils {

/// Control point `moved` of the curve onto the target, every other control point moved by its
/// blend factor times the same displacement (a closed curve blends across its seam).
void blendCrvCtrlpts(QEL_NurbsCurve3d_ptr& curve, std::size_t moved, QEL_3dPoint const& target,
                     QEL_CVBlendLaw const& law);
/// The same for vertex `moved` of a polyline.
void blendPolyCtrlpts(QEL_Polyline3d_ptr& polyline, std::size_t moved, QEL_3dPoint const& target,
                      QEL_CVBlendLaw const& law);
/// Row `moved` across dir (its points run along the other direction) onto the target row, the
/// other rows across dir dragged along.
void blendSrfCtrlptRow(QEL_NurbsSurface3d_ptr& surface, ListOfQEL_3dPoint const& targetRow, QEL_ParamDirection dir,
                       std::size_t moved, QEL_CVBlendLaw const& law);

} // namespace QEL_CVModellingUtils
