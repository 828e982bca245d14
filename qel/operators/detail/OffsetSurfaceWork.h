/*
 * Holds the working data of an offset surface computation, without methods: handles to surfaces
 * and faces beside pairs of ranges, seams and segment limits, where -1 is the starting value of
 * both seams.
 */
#pragma once

#include <cstddef>

#include "qel/fitting/ApproxUtils.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/topology/Face.h"
#include "qel/topology/MultiFace.h"

namespace qel_detail {

struct OffsetSurfaceWork {
    QEL_NurbsSurface3d_ptr input;
    QEL_Face_ptr face;
    QEL_MultiFace_ptr faces;
    size_t faceCount = 0;
    QEL_OffsetSurface_ptr exact;
    QEL_Interval ranges[2];
    int seam[2] = {-1, -1};
    size_t segmentLimit[2] = {0, 0};
    QEL_ApproxUtils::Weight smoothingU;
    double secondTolerance = 0.0;
    QEL_NurbsSurface3d_ptr best;
};

} // namespace qel_detail
