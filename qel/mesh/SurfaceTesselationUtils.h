#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/3fPoint.h"
#include "qel/mesh/Mesh.h"

class QEL_Surface3d;
class QEL_SurfaceTesselationParameter;

/// Tessellation of a space surface into a half-edge mesh: a uniform grid of quads over the
/// parameter domain, refined face by face (each split into four by its centre and edge
/// midpoints) until edge length, chord distance and normal deviation are within the settings,
/// made conforming (faces with extra edge vertices are cut into triangles and quads), turned into
/// triangles on request and cleaned. While the work is under way every vertex carries its
/// surface parameter and, when the angle criterion can act, a surface normal.
///
/// The refinement has bounds of its own: a face 30 halvings below its grid cell is not split
/// further, and a mesh that would exceed 2^24 faces (or a grid of more than 2^24 points) fails.
class QEL_SurfaceTesselationUtils {
public:
    /// The outcome of tesselate.
    enum SurfaceTesselationResult : int {
        /// The mesh holds the tessellation.
        TESSELATION_DONE = 0,
        /// The quad mesh, the refinement or the n-gon refinement failed; the mesh is cleared.
        TESSELATION_FAILED = 1,
        /// An edge count below 1; the mesh is untouched.
        TESSELATION_INVALID_PARAMETER = 2,
        /// The surface is not valid; the mesh is untouched.
        TESSELATION_INVALID_SURFACE = 3,
        /// The initial grid could not be evaluated; the mesh is cleared.
        TESSELATION_EVALUATION_FAILED = 4
    };

    /// Tessellates the surface into the mesh by the settings; TESSELATION_DONE, or the failure
    /// (see the result values for what the mesh holds then). Replaces whatever the mesh held.
    static SurfaceTesselationResult tesselate(const QEL_Surface3d& surface,
                                              const QEL_SurfaceTesselationParameter& settings, QEL_Mesh& mesh);

private:
    static bool fillInitialGrid(const QEL_Surface3d& surface, const QEL_SurfaceTesselationParameter& settings,
                                QEL_ListOfDouble& us, QEL_ListOfDouble& vs, MatrixOfQEL_3dPoint& points,
                                MatrixOfQEL_3dVector* normals);
    static bool fillQuadMesh(const QEL_ListOfDouble& us, const QEL_ListOfDouble& vs,
                             const MatrixOfQEL_3dPoint& points, const MatrixOfQEL_3dVector* normals, QEL_Mesh& mesh);
    static bool refineTesselation(const QEL_Surface3d& surface, const QEL_SurfaceTesselationParameter& settings,
                                  QEL_Mesh& mesh);
    static bool refineNGons(QEL_Mesh& mesh);

    /// Takes the extra vertices on the edges of a face out of its lists (n shrinks to the corner
    /// count) into the per-corner midpoint slots; returns how many it took.
    static int identifyExistingEdgeMidPoints(std::size_t& n, ListOfQEL_MeshVertexHandle& vertices,
                                             ListOfQEL_2dPoint& parameters, ListOfQEL_3fPoint& locations,
                                             bool withNormals, ListOfQEL_3dVector& normals, bool flags[4],
                                             ListOfQEL_MeshVertexHandle& midHandles, ListOfQEL_2dPoint& midParameters,
                                             ListOfQEL_3dPoint& midPoints, ListOfQEL_3dVector& midNormals);
    /// The positions of the extra vertices of a face (at most n - 4 are written); -1 when a
    /// vertex has no surface parameter.
    static int identifyExistingEdgeMidPoints(const QEL_Mesh& mesh, const ListOfQEL_MeshVertexHandle& vertices,
                                             int* positions);

    static bool computeBarycenter(std::size_t n, const ListOfQEL_2dPoint& corners, QEL_2dPoint& centre);
    static bool computeBarycenter(std::size_t n, const ListOfQEL_3fPoint& corners, QEL_3dPoint& centre);
    static bool computeEdgeMidth(std::size_t n, const ListOfQEL_2dPoint& corners, const bool flags[4],
                                 ListOfQEL_2dPoint& midParameters);
    static double computeDistToFace(std::size_t n, const ListOfQEL_3fPoint& corners, const QEL_3dPoint& centre);
    static double computeMaxNormalAngle(std::size_t n, const ListOfQEL_3fPoint& corners,
                                        const ListOfQEL_3dVector& normals);
    static double computeMinEdgeDist(std::size_t n, const ListOfQEL_3fPoint& corners,
                                     const ListOfQEL_3dPoint& midPoints, const QEL_3dPoint& centre);
};
