#pragma once

#include "qel/foundation/PointNets.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"

class QEL_BoundingBox3d;
class QEL_BoundingCuboid;
class QEL_Circle3d;
class QEL_Line3d;

/// The discrete tests of lines and circles against triangles, quads, nets and boxes, for the
/// intersection forms that build on them. Probe is QEL_Line3d or QEL_Circle3d.
namespace qel_detail {
namespace hit {

bool triangle(QEL_Line3d const& line, QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2,
              QEL_3dPoint& point, QEL_3dPoint* barycentric);
bool triangle(QEL_Circle3d const& circle, QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2,
              QEL_3dPoint& point, QEL_3dPoint* barycentric);
template <class Probe>
bool quad(Probe const& probe, QEL_3dPoint const& p00, QEL_3dPoint const& p01, QEL_3dPoint const& p10,
          QEL_3dPoint const& p11, QEL_3dPoint& point, QEL_2dPoint* st);
template <class Probe>
bool netFirst(Probe const& probe, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* index);
template <class Probe>
bool netAll(Probe const& probe, MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points,
            ListOfQEL_2dPoint* indices);
template <class Probe>
bool box(Probe const& probe, QEL_BoundingBox3d const& box);

} // namespace hit
} // namespace qel_detail
