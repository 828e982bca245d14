#pragma once

// What one run of the surface approximation operator works on; shared by its sources.

#include <cmath>
#include <cstddef>

#include "qel/foundation/PointNets.h"
#include "qel/geometry/Curve3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceApproxOperator.h"

namespace qel_detail {

/// Tolerance of the closedness and seam-continuity tests of the surface operators.
constexpr double SURFACE_APPROX_CLOSE_TOL = 1.490116119385e-8;
/// Angle below which two legs of a control row count as one direction (half a degree).
constexpr double SURFACE_APPROX_TANGENT_ANGLE = 0.008726646259971648;
/// More sample parameters than this in one direction of a segment, or more grid points than
/// this in a pair, are refused (a division count out of reach).
///@{
constexpr size_t SURFACE_APPROX_MAX_SAMPLES = 100000;
constexpr size_t SURFACE_APPROX_MAX_GRID = 4000000;
///@}

inline bool surfaceApproxFinite(QEL_3dPoint const& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && !isUnset(p[0]) &&
           !isUnset(p[1]) && !isUnset(p[2]);
}

inline bool surfaceApproxFinite(MatrixOfQEL_3dPoint const& net)
{
    for (size_t i = 0; i < net.rowCount(); ++i)
        for (size_t j = 0; j < net.columnCount(); ++j)
            if (!surfaceApproxFinite(net(i, j)))
                return false;
    return true;
}

/// The side at the start (0) or the end (1) of a direction: u runs from side 3 to side 1, v from
/// side 0 to side 2.
inline QEL_SurfaceSide surfaceApproxSide(int dir, int end)
{
    if (dir == 0)
        return end == 0 ? QEL_SIDE_U_MIN : QEL_SIDE_U_MAX;
    return end == 0 ? QEL_SIDE_V_MIN : QEL_SIDE_V_MAX;
}

/// The per-direction setters: -1 sets both directions where the setter allows it; the per-side
/// setters: -1 sets all sides. Any other value changes nothing.
inline bool isDirection(QEL_ParamDirection dir) { return dir == QEL_PARAM_U || dir == QEL_PARAM_V; }

template <class V>
void setPerDirection(V (&values)[2], QEL_ParamDirection dir, V const& value)
{
    if (dir == QEL_PARAM_BOTH) {
        values[0] = value;
        values[1] = value;
    } else if (isDirection(dir)) {
        values[dir] = value;
    }
}

inline void setPerSide(bool (&flags)[4], QEL_SurfaceSide side, bool value)
{
    if (side == QEL_SIDE_NONE) {
        for (bool& f : flags)
            f = value;
    } else if (side >= QEL_SIDE_V_MIN && side <= QEL_SIDE_U_MIN) {
        flags[side] = value;
    }
}

} // namespace qel_detail

struct QEL_SurfaceApproxOperator::Run {
    QEL_NurbsSurface3d_ptr nurbs;
    QEL_Interval range[2];
    double tol[2] = {0.0, 0.0};
    QEL_KnotVector knots[2];
    int seam[2] = {-1, -1};
    QEL_ListOfDouble missing[2];
    bool weighted = false;
    /// The net fit's layout.
    ///@{
    ListOfQEL_KnotVector segments[2];
    ListOfQEL_Interval intervals[2];
    int effectiveSeam[2] = {-1, -1};
    int fitSeam[2] = {-1, -1};
    bool border = false;
    bool g1Seam[2] = {false, false};
    QEL_Curve3d_ptr iso[2];
    ///@}
};

/// One pair of segments of the net fit.
struct QEL_SurfaceApproxOperator::Pair {
    QEL_KnotVector const* knots[2] = {nullptr, nullptr};
    QEL_Interval domain[2];
    QEL_ListOfDouble params[2];
    QEL_ListOfSizeType fixed[2];
    QEL_ListOfDouble fitting[2];
    QEL_ListOfDouble tangents[2];
    MatrixOfQEL_3dPoint grid;
    QEL_MatrixOfDouble weights;
    bool weighted = false;
    MatrixOfQEL_3dPoint net;
};
