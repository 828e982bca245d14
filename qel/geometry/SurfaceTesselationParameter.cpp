/*
 * Supplies the default tessellation settings and tells whether the initial grid is usable and
 * whether refinement has a bound to work with.
 */
#include "qel/geometry/SurfaceTesselationParameter.h"

const int QEL_SurfaceTesselationParameter::DEFAULT_INITIAL_EDGES_COUNT = 2;
const double QEL_SurfaceTesselationParameter::DEFAULT_MIN_EDGE_LENGTH = 0.0001;
const double QEL_SurfaceTesselationParameter::DEFAULT_MAX_EDGE_LENGTH = 10.0;
const double QEL_SurfaceTesselationParameter::DEFAULT_MAX_ANGLE = 0.5235987755982989;
const double QEL_SurfaceTesselationParameter::DEFAULT_MAX_DISTANCE = 0.01;

QEL_SurfaceTesselationParameter::QEL_SurfaceTesselationParameter()
    : initialEdgesCountU(DEFAULT_INITIAL_EDGES_COUNT), initialEdgesCountV(DEFAULT_INITIAL_EDGES_COUNT),
      refinement(false), minEdgeLength(DEFAULT_MIN_EDGE_LENGTH), maxEdgeLength(DEFAULT_MAX_EDGE_LENGTH),
      maxDistance(DEFAULT_MAX_DISTANCE), maxAngle(DEFAULT_MAX_ANGLE), faceType(2), keepSurfaceParameters(false),
      keepVertexNormals(false)
{
}

bool QEL_SurfaceTesselationParameter::isValid() const
{
    // Only the grid counts are checked; edge lengths, distance, angle and faceType do not affect
    // the answer.
    return initialEdgesCountU >= 1 && initialEdgesCountV >= 1;
}

bool QEL_SurfaceTesselationParameter::isRefinementRequested() const
{
    // Equal edge bounds switch the length criterion off: with both at 10 and distance and angle at
    // 0, the result is false even though refinement is set.
    return refinement && ((maxEdgeLength > 0.0 && maxEdgeLength > minEdgeLength) || maxDistance > 0.0 || maxAngle > 0.0);
}
