#pragma once

#include <cstdint>

/// The settings of curve tessellation: a uniform initial sampling, then refinement of the
/// segments that are too long, too far from the curve or too steep against its tangents.
/// A bound of 0 or less switches its test off.
class QEL_CurveTesselationParameter {
public:
    /// The defaults a new parameter set takes: 10 initial edges, 1 vertex per refinement step, edge
    /// lengths from 1e-4 to 10, distance 0.01, angle 0.5235987755982989 (30 degrees).
    ///@{
    static const std::int32_t DEFAULT_INITIAL_EDGES_COUNT;
    static const std::int32_t DEFAULT_REFINEMENT_VERTEX_COUNT;
    static const double DEFAULT_MIN_EDGE_LENGTH;
    static const double DEFAULT_MAX_EDGE_LENGTH;
    static const double DEFAULT_MAX_ANGLE;
    static const double DEFAULT_MAX_DISTANCE;
    ///@}

    /// Every setting at its default.
    QEL_CurveTesselationParameter();
    /// Copies take every setting.
    ///@{
    QEL_CurveTesselationParameter(const QEL_CurveTesselationParameter&) = default;
    QEL_CurveTesselationParameter& operator=(const QEL_CurveTesselationParameter&) = default;
    QEL_CurveTesselationParameter& operator=(QEL_CurveTesselationParameter&&) = default;
    ///@}

    /// At least one initial edge.
    bool isValid() const;
    /// At least one vertex per refinement step and at least one active refinement test.
    bool isRefinementRequested() const;

    /// Equal parameter steps of the initial sampling.
    std::int32_t initialEdgesCount;
    /// Vertices inserted into a segment per refinement step.
    std::int32_t refinementVertexCount;
    /// Minimum distance between vertices.
    double minEdgeLength;
    /// Longer segments are split; only when above minEdgeLength.
    double maxEdgeLength;
    /// Largest distance between a chord midpoint and the curve point at the middle parameter.
    double maxDistance;
    /// Largest angle (radians) between a segment and the unit tangent at either end vertex.
    double maxAngle;
};
