/*
 * Holds the default tessellation settings and decides whether a set can be used and whether it
 * asks for refinement.
 */
#include "qel/geometry/CurveTesselationParameter.h"

// Literal initialisers make these constants ready before any dynamic initialisation, so static
// objects elsewhere can be built from them.
const std::int32_t QEL_CurveTesselationParameter::DEFAULT_INITIAL_EDGES_COUNT = 10;
const std::int32_t QEL_CurveTesselationParameter::DEFAULT_REFINEMENT_VERTEX_COUNT = 1;
const double QEL_CurveTesselationParameter::DEFAULT_MIN_EDGE_LENGTH = 1e-4;
const double QEL_CurveTesselationParameter::DEFAULT_MAX_EDGE_LENGTH = 10.0;
// pi / 6
const double QEL_CurveTesselationParameter::DEFAULT_MAX_ANGLE = 0.5235987755982989;
const double QEL_CurveTesselationParameter::DEFAULT_MAX_DISTANCE = 0.01;

QEL_CurveTesselationParameter::QEL_CurveTesselationParameter()
    : initialEdgesCount(DEFAULT_INITIAL_EDGES_COUNT), refinementVertexCount(DEFAULT_REFINEMENT_VERTEX_COUNT),
      minEdgeLength(DEFAULT_MIN_EDGE_LENGTH), maxEdgeLength(DEFAULT_MAX_EDGE_LENGTH),
      maxDistance(DEFAULT_MAX_DISTANCE), maxAngle(DEFAULT_MAX_ANGLE)
{
}

// Only the initial sampling is checked; the refinement settings do not affect validity.
bool QEL_CurveTesselationParameter::isValid() const { return initialEdgesCount > 0; }

bool QEL_CurveTesselationParameter::isRefinementRequested() const
{
    if (refinementVertexCount < 1)
        return false;
    // A maximum length not above the minimum does not count as a test, but a positive distance or
    // angle bound still suffices.
    return (maxEdgeLength > 0.0 && maxEdgeLength > minEdgeLength) || maxDistance > 0.0 || maxAngle > 0.0;
}
