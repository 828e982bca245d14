#pragma once

#include <cstddef>

#include "qel/geometry/MeshAdapter.h"
#include "qel/math/3dPoint.h"

namespace qel_detail {

/// How the impact operator's kernels count and read the points of each container.
template <class Points>
struct ImpactPointAccess {
    static size_t count(const Points& points) { return points.size(); }
    static QEL_3dPoint at(const Points& points, size_t j) { return points[j]; }
};

template <>
struct ImpactPointAccess<QEL_MeshAdapter> {
    static size_t count(const QEL_MeshAdapter& mesh) { return mesh.size(); }
    static QEL_3dPoint at(const QEL_MeshAdapter& mesh, size_t j) { return mesh[j]; }
};

} // namespace qel_detail
