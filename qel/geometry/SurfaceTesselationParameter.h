#pragma once

/// The settings with which a space surface is tessellated into a mesh: the initial parameter
/// grid, whether and how far to refine it, the face shape and what the vertices keep. The host
/// fills the fields; the tessellation decides how the refinement applies the bounds.
class QEL_SurfaceTesselationParameter {
public:
    /// The defaults of the constructor: 2 initial edges per direction, edge lengths 0.0001 to 10,
    /// angle 0.5235987755982989 (30 degrees), distance 0.01.
    ///@{
    static const int DEFAULT_INITIAL_EDGES_COUNT;
    static const double DEFAULT_MIN_EDGE_LENGTH;
    static const double DEFAULT_MAX_EDGE_LENGTH;
    static const double DEFAULT_MAX_ANGLE;
    static const double DEFAULT_MAX_DISTANCE;
    ///@}

    /// The defaults: an initial grid of 2 x 2 edges and no refinement, so a default tessellation
    /// is 4 quads, however curved the surface (set refinement and maxDistance for a mesh that
    /// follows it); when refinement is set: edges 0.0001 to 10, distance 0.01, angle 30 degrees;
    /// faceType 2 (faces as built), no surface parameters or normals kept.
    QEL_SurfaceTesselationParameter();

    /// At least one initial edge in each direction.
    bool isValid() const;
    /// Refinement is set and at least one criterion is active: the edge length (a maximum above 0
    /// and above the minimum), the distance or the angle (above 0).
    bool isRefinementRequested() const;

    /// Grid edges of the initial grid; it has one parameter line more in each direction.
    ///@{
    int initialEdgesCountU;
    int initialEdgesCountV;
    ///@}
    /// Whether faces are refined by the bounds; default false.
    bool refinement;
    /// A face is not split when that would make an edge shorter than minEdgeLength (0 or less: no
    /// such bound); with refinement, grid lines closer than it are also thinned. A face with an edge
    /// longer than maxEdgeLength is split.
    ///@{
    double minEdgeLength;
    double maxEdgeLength;
    ///@}
    /// Largest deviation of the mesh from the surface, in model units.
    double maxDistance;
    /// Largest angle between surface normals, in radians.
    double maxAngle;
    /// 1: every face is split into triangles; otherwise faces stay as built.
    int faceType;
    /// Whether the vertices of the result keep their surface parameters and normals; default false.
    ///@{
    bool keepSurfaceParameters;
    bool keepVertexNormals;
    ///@}
};
