/*
 * Builds a mesh over a surface's parameter domain, from an even grid of samples to the finished
 * faces. tesselate checks the input, has fillInitialGrid evaluate the surface and fillQuadMesh
 * turn the samples into quads, then refines on request and strips the data the settings do not
 * keep. Values, points and normals share their indices throughout: us[i] and vs[j] belong to
 * points(i, j). A failure after the input checks leaves the mesh empty.
 */
#include "qel/mesh/SurfaceTesselationUtils.h"

#include "qel/geometry/Surface3d.h"
#include "qel/geometry/SurfaceTesselationParameter.h"
#include "qel/mesh/detail/TesselationBounds.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The normal-angle criterion can act.
bool angleCriterion(const QEL_SurfaceTesselationParameter& s)
{
    // Has to agree with the angle test in refineTesselation, which reads the vertex normals that
    // are made under this condition and fails without them.
    return s.maxAngle > 0.0 && s.maxAngle < kPi / 2.0;
}

QEL_3dVector unitNormal(const QEL_3dVector& su, const QEL_3dVector& sv)
{
    QEL_3dVector n = CrossProduct(su, sv);
    double length = 0.0;
    n.normalize(length);
    return n;
}

// n + 1 values from the domain's start in steps of its length over n.
bool fillValues(const QEL_Interval& domain, std::size_t n, QEL_ListOfDouble& values)
{
    const double start = domain.getMin();
    const double length = domain.getLength();
    if (!domain.isValid() || !std::isfinite(start) || !std::isfinite(length))
        return false;
    values.RemoveAll(true);
    // n must be at least 1. The domain from 2 to 5 with n = 3 has step 1 and gives 2, 3, 4, 5.
    const double step = length / static_cast<double>(n);
    for (std::size_t i = 0; i <= n; ++i)
        values.Append(static_cast<double>(i) * step + start);
    return true;
}

} // namespace

QEL_SurfaceTesselationUtils::SurfaceTesselationResult QEL_SurfaceTesselationUtils::tesselate(
    const QEL_Surface3d& surface, const QEL_SurfaceTesselationParameter& settings, QEL_Mesh& mesh)
{
    // Rejected settings or surfaces return before the mesh is touched, so its old content stays.
    if (!settings.isValid())
        return TESSELATION_INVALID_PARAMETER;
    if (!surface.isValid())
        return TESSELATION_INVALID_SURFACE;
    // Sizes in size_t: an edge count of INT_MAX has one value more.
    const std::size_t rows = static_cast<std::size_t>(settings.initialEdgesCountU) + 1;
    const std::size_t columns = static_cast<std::size_t>(settings.initialEdgesCountV) + 1;
    // Dividing the bound avoids the product rows * columns, which could overflow before it was
    // compared. The test must precede the matrices, which allocate that many entries.
    if (rows > qel_detail::kTesselationMaxItems / columns) {
        mesh.clearAll();
        return TESSELATION_FAILED;
    }
    const bool withNormals = settings.refinement && angleCriterion(settings);
    QEL_ListOfDouble us(rows), vs(columns);
    MatrixOfQEL_3dPoint points(rows, columns);
    MatrixOfQEL_3dVector normals(withNormals ? rows : 0, withNormals ? columns : 0);
    MatrixOfQEL_3dVector* normalsOrNull = withNormals ? &normals : nullptr;

    if (!fillInitialGrid(surface, settings, us, vs, points, normalsOrNull)) {
        mesh.clearAll();
        return TESSELATION_EVALUATION_FAILED;
    }
    if (!fillQuadMesh(us, vs, points, normalsOrNull, mesh)) {
        mesh.clearAll();
        return TESSELATION_FAILED;
    }
    if (settings.isRefinementRequested()) {
        if (!refineTesselation(surface, settings, mesh)) {
            mesh.clearAll();
            return TESSELATION_FAILED;
        }
        // Faces in use that are neither triangle nor quad have midpoints from a split neighbour on
        // their edges. This must run before the surface parameters are removed, since refineNGons
        // finds the midpoints by them.
        if (mesh.getFaceCount(false) > mesh.getTriangleCount() + mesh.getQuadCount() && !refineNGons(mesh)) {
            mesh.clearAll();
            return TESSELATION_FAILED;
        }
    }
    if (settings.faceType == 1)
        mesh.subdivideAllFacesIntoTriangles();
    // Splitting can leave replaced faces in the lists; clearing comes after the last step that
    // cuts faces.
    mesh.clearUnused();
    if (!settings.keepSurfaceParameters)
        mesh.removeAllSurfaceParameter();
    if (!settings.keepVertexNormals)
        mesh.removeAllVertexNormals();
    return TESSELATION_DONE;
}

bool QEL_SurfaceTesselationUtils::fillInitialGrid(const QEL_Surface3d& surface,
                                                  const QEL_SurfaceTesselationParameter& settings,
                                                  QEL_ListOfDouble& us, QEL_ListOfDouble& vs,
                                                  MatrixOfQEL_3dPoint& points, MatrixOfQEL_3dVector* normals)
{
    const std::size_t nu = static_cast<std::size_t>(settings.initialEdgesCountU);
    const std::size_t nv = static_cast<std::size_t>(settings.initialEdgesCountV);
    if (!fillValues(surface.getDomain(QEL_PARAM_U), nu, us) || !fillValues(surface.getDomain(QEL_PARAM_V), nv, vs))
        return false;
    points.resize(us.size(), vs.size());
    // A matrix passed in while the angle criterion or refinement is off is left as it was.
    const bool withNormals = normals && settings.refinement && angleCriterion(settings);
    if (withNormals)
        normals->resize(us.size(), vs.size());
    const bool thin = settings.refinement && settings.minEdgeLength > 0.0;

    for (std::size_t i = 0; i < points.rowCount();) {
        bool rowRemoved = false;
        for (std::size_t j = 0; j < points.columnCount();) {
            QEL_3dPoint& p = points(i, j);
            if (withNormals) {
                QEL_3dVector su, sv;
                if (!surface.evalDeriv1At(us[i], vs[j], p, su, sv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
                    return false;
                (*normals)(i, j) = unitNormal(su, sv);
            } else if (!surface.evalPointAt(us[i], vs[j], p, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)) {
                return false;
            }
            // Only the neighbours at j - 1 and i - 1 are compared, as they are evaluated already;
            // the first row and column are never removed.
            if (thin && j >= 1 && points(i, j - 1).Dist(points(i, j)) < settings.minEdgeLength) {
                points.RemoveColumn(j);
                if (withNormals)
                    normals->RemoveColumn(j);
                // The value goes together with its column, or vs[j] would no longer belong to
                // points(i, j). The next column has moved to j, so j is not advanced and that
                // sample is evaluated next.
                vs.RemovePosition(j);
                continue;
            }
            if (thin && i >= 1 && points(i - 1, j).Dist(points(i, j)) < settings.minEdgeLength) {
                points.RemoveRow(i);
                if (withNormals)
                    normals->RemoveRow(i);
                us.RemovePosition(i);
                // The next row now stands at i, so the outer loop must evaluate index i again from
                // its first column.
                rowRemoved = true;
                break;
            }
            ++j;
        }
        if (!rowRemoved)
            ++i;
    }
    return true;
}

bool QEL_SurfaceTesselationUtils::fillQuadMesh(const QEL_ListOfDouble& us, const QEL_ListOfDouble& vs,
                                               const MatrixOfQEL_3dPoint& points, const MatrixOfQEL_3dVector* normals,
                                               QEL_Mesh& mesh)
{
    const std::size_t nu = us.size();
    const std::size_t nv = vs.size();
    // Thinning can leave fewer than two values in a direction, which makes no quad. The sizes are
    // checked before the mesh is cleared, so a mismatch leaves it unchanged.
    if (nu < 2 || nv < 2 || points.rowCount() != nu || points.columnCount() != nv)
        return false;
    if (normals && (normals->rowCount() != nu || normals->columnCount() != nv))
        return false;
    mesh.clearAll();
    ListOfQEL_MeshVertexHandle previous(nv), current(nv);
    previous.resize(nv);
    current.resize(nv);
    auto addRow = [&](std::size_t i, ListOfQEL_MeshVertexHandle& row) {
        for (std::size_t j = 0; j < nv; ++j) {
            row[j] = mesh.addVertex(points(i, j));
            if (!mesh.setSurfaceParameter(row[j], QEL_2dPoint(us[i], vs[j])))
                return false;
            if (normals && !mesh.setVertexNormal(row[j], (*normals)(i, j)))
                return false;
        }
        return true;
    };
    if (!addRow(0, previous))
        return false;
    for (std::size_t i = 1; i < nu; ++i) {
        if (!addRow(i, current))
            return false;
        // Each quad runs first along u, then along v, so its winding agrees with the normal from
        // CrossProduct(su, sv). Three u values and four v values make 12 vertices and 6 quads.
        for (std::size_t j = 1; j < nv; ++j)
            if (!mesh.addQuad(previous[j - 1], current[j - 1], current[j], previous[j]).isValid())
                return false;
        // The row just added becomes the near side of the next strip, so neighbouring strips share
        // its vertices; the other list is overwritten by the next addRow.
        std::swap(previous, current);
    }
    return true;
}
