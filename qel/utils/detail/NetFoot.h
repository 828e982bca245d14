#pragma once

#include "qel/foundation/PointNets.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/utils/detail/NearestPointSearch.h"

namespace qel_detail {
namespace dist {

/// The vertices of a net that a nearest-vertex scan visits (a closed net's repeated last row or
/// column left out), indexed row by row, for many projections on the same net.
class NetVertexSearch {
public:
    explicit NetVertexSearch(MatrixOfQEL_3dPoint const& net);
    /// Whether this search was built for that net.
    bool serves(MatrixOfQEL_3dPoint const& net) const { return &net == m_net; }
    /// The first nearest vertex (row, column) in scan order; (0, 0) when none is at a finite
    /// distance.
    void nearest(QEL_3dPoint const& P, size_t& row, size_t& column) const;

private:
    MatrixOfQEL_3dPoint const* m_net;
    size_t m_columns;
    NearestPointSearch<QEL_3dPoint, 3> m_search;
};

/// The nearest point of a point net with its fractional index; false for an empty net. search, when
/// given, must serve this net: it replaces the scan over all vertices.
bool netFoot(QEL_3dPoint const& P, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot, QEL_2dPoint& index, double& dist,
             NetVertexSearch const* search = nullptr);

/// netFoot with unset outputs for an empty net; null outputs are skipped.
void closestNetPoint(QEL_3dPoint const& P, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot, QEL_2dPoint* index,
                     double* dist, NetVertexSearch const* search = nullptr);

} // namespace dist
} // namespace qel_detail
