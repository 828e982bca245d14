#pragma once

#include <cstddef>

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3dPoint.h"

namespace qel_detail {

/// Bends the ends of a curve-set strip's curves (C0 and the rows 1 .. maxDepth, all NURBS curves)
/// so that the strip's germ at its start and end is ends[0] and ends[1]. C0 meets the records'
/// along germs to their depth, row k the along germs moved on by the row increments, to k orders
/// less. An end of negative depth is pinned to its current control points when pin is set and
/// left free otherwise; so is an end whose record runs out of cross derivatives before a row.
/// The curves are changed only when every alignment succeeded.
bool alignStripRows(QEL_Curve3d_ptr* curves, std::size_t maxDepth, QEL_Surface3dPoint const* ends, bool pin);

} // namespace qel_detail
