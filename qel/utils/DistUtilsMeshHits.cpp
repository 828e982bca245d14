#include "qel/utils/DistUtils.h"

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/math/Line.h"
#include "qel/utils/detail/FootSearch.h"
#include "qel/utils/detail/HitTests.h"

#include <cfloat>
#include <cmath>

namespace {

using Face = QEL_MeshAdapter::MeshFace;

constexpr int kMaxSteps = 30;
// The rough closeness of space geometry: how near the line a walk must end.
constexpr double kTolerance = 0.001;

bool usable(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh)
{
    return line.isValid() && mesh.IsValid() && mesh->isValid();
}

// The face record of f when every index in it names a vertex of the mesh. Read by getFace:
// fetchFace is an optional fast path that an adapter may leave unanswered.
bool readFace(QEL_MeshAdapter const& mesh, size_t f, Face& face)
{
    if (f >= mesh.getFaceCount())
        return false;
    face = mesh.getFace(f);
    if (!face.isValid())
        return false;
    const size_t n = mesh.getVertexCount();
    for (size_t k = 0; k < 4; ++k)
        if (face[k] >= n)
            return false;
    return true;
}

size_t slotCount(Face const& face) { return face.isTriangle() ? 3 : 4; }

// The slot of face g that holds vertex v; 4 when none does.
size_t slotOf(Face const& g, size_t v)
{
    for (size_t j = 0; j < slotCount(g); ++j)
        if (g[j] == v)
            return j;
    return 4;
}

QEL_MeshAdapterParameter locationOn(QEL_MeshAdapter const& mesh, size_t f, Face const& face, double const w[4])
{
    return QEL_MeshAdapterParameter(f, w, mesh.getSubTriangle(face, w));
}

// Where the walk goes from corner slot k of face f (record F) at X, the plane crossing being Xp:
// the adjacent face whose projected corner holds the direction towards Xp, else f itself.
QEL_MeshAdapterParameter acrossCorner(QEL_MeshAdapter const& mesh, QEL_Line3d const& line, size_t f, Face const& F,
                                      size_t k, double bk, QEL_3dPoint const& X, QEL_3dPoint const& Xp)
{
    double w[4] = {0, 0, 0, 0};
    QEL_ListOfSizeType faces;
    const QEL_3dVector& d = line.getDirection();
    auto across = [&d](QEL_3dVector const& z) { return z - (z * d) * d; };
    if (mesh.getAdjacentFaces(F[k], faces, false) && faces.size() > 1) {
        const QEL_3dVector u = Xp - X;
        for (size_t i = 0; i < faces.size(); ++i) {
            const size_t g = faces[i];
            Face G;
            if (g == f || !readFace(mesh, g, G))
                continue;
            const size_t n = slotCount(G);
            for (size_t j = 0; j < n; ++j) {
                if (G[j] != F[k])
                    continue;
                const QEL_3dVector a = across(mesh.getVertex(G[(j + n - 1) % n]) - X);
                const QEL_3dVector e = across(mesh.getVertex(G[(j + 1) % n]) - X);
                if (u.Angle(e) + a.Angle(u) < 3.141592653589793 &&
                    TripleProduct(u, e, d) * TripleProduct(a, u, d) >= 0.0) {
                    w[j] = bk;
                    return locationOn(mesh, g, G, w);
                }
            }
        }
    }
    w[k] = bk;
    return locationOn(mesh, f, F, w);
}

// Where the walk goes across the edge of slots p and q of face f.
QEL_MeshAdapterParameter acrossEdge(QEL_MeshAdapter const& mesh, size_t f, Face const& F, size_t p, double bp,
                                    size_t q, double bq)
{
    double w[4] = {0, 0, 0, 0};
    QEL_ListOfSizeType faces;
    if (mesh.getAdjacentFaces(QEL_MeshAdapter::MeshEdge(F[p], F[q]), faces, false) && faces.size() == 2) {
        const size_t g = faces[0] == f ? faces[1] : faces[0];
        Face G;
        if (readFace(mesh, g, G)) {
            const size_t sp = slotOf(G, F[p]), sq = slotOf(G, F[q]);
            if (sp < 4 && sq < 4 && sp != sq) {
                w[sp] = bp;
                w[sq] = bq;
                return locationOn(mesh, g, G, w);
            }
        }
    }
    // A boundary edge, an edge of more than two faces or a failed query: the walk stays on the
    // edge of this face, so the location still names a point of the mesh.
    w[p] = bp;
    w[q] = bq;
    return locationOn(mesh, f, F, w);
}

} // namespace

bool QEL_DistUtils::intersectionPoint(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh, QEL_3dPoint& point,
                                      QEL_MeshAdapterParameter* location, bool nearest, bool forwardOnly)
{
    if (!usable(line, mesh))
        return false;
    QEL_MeshAdapterParameter own;
    double t = 0.0;
    return mesh->getLineIntersection(line.getOrigin(), line.getDirection(), point, t, location ? *location : own,
                                     nearest, forwardOnly);
}

bool QEL_DistUtils::intersectionPoints(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh,
                                       ListOfQEL_3dPoint& points, ListOfQEL_MeshAdapterParameter* locations,
                                       bool forwardOnly)
{
    if (!usable(line, mesh))
        return false;
    ListOfQEL_MeshAdapterParameter own;
    QEL_ListOfDouble params;
    // True only with a point: an adapter may report success for an empty list.
    return mesh->getLineIntersections(line.getOrigin(), line.getDirection(), points, params,
                                      locations ? *locations : own, forwardOnly) &&
           points.size() > 0;
}

bool QEL_DistUtils::intersectionPoint(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& meshPtr,
                                      QEL_MeshAdapterParameter const& start, QEL_3dPoint& point,
                                      QEL_MeshAdapterParameter* location)
{
    if (!usable(line, meshPtr))
        return false;
    QEL_MeshAdapter const& mesh = *meshPtr;
    Face F;
    if (!readFace(mesh, start.getFaceIndex(), F))
        return false;
    QEL_MeshAdapterParameter loc = start;
    QEL_3dPoint current = point, previous;
    bool moved = false;
    for (int step = 0; step < kMaxSteps; ++step) {
        const size_t f = loc.getFaceIndex();
        if (!readFace(mesh, f, F))
            break;
        size_t slots[3] = {0, 1, 2};
        loc.fetchSubTriangleVertexIndices(slots);
        if (F.isTriangle() && !loc.isOnTriangle()) {
            slots[0] = 0;
            slots[1] = 1;
            slots[2] = 2;
        }
        const QEL_3dPoint V[3] = {mesh.getVertex(F[slots[0]]), mesh.getVertex(F[slots[1]]),
                                  mesh.getVertex(F[slots[2]])};
        // The plane crossing; for a triangle the line runs along, the line's point nearest to
        // the triangle's centre stands in.
        QEL_3dPoint Xp = QEL_3dPoint(V[0] * (1.0 / 3.0) + V[1] * (1.0 / 3.0) + V[2] * (1.0 / 3.0));
        line.getClosestPoint(QEL_3dPoint(Xp), Xp);
        QEL_3dPoint b;
        bool found = qel_detail::hit::triangle(line, V[0], V[1], V[2], Xp, &b);
        QEL_3dPoint X = Xp;
        if (!found) {
            QEL_DistUtils::closestPoint(Xp, V[0], V[1], V[2], X, &b, nullptr);
            found = X.Dist(Xp) <= kTolerance;
        }
        const double bs[3] = {b.x, b.y, b.z};
        // Vertices that are not finite give nothing to walk on.
        if (!qel_detail::dist::isFinitePoint(X) || !qel_detail::dist::isFinitePoint(b)) {
            moved = false;
            break;
        }
        if (found) {
            double w[4] = {0, 0, 0, 0};
            for (int k = 0; k < 3; ++k)
                w[slots[k]] = bs[k];
            loc = QEL_MeshAdapterParameter(f, w, loc.isOnTriangle() ? QEL_MeshAdapterParameter::TRIANGLE
                                                                    : loc.getSubTriangleCode());
        } else if (bs[1] > 0.0 && bs[2] > 0.0) {
            loc = acrossEdge(mesh, f, F, slots[1], bs[1], slots[2], bs[2]);
        } else if (bs[2] > 0.0 && bs[0] > 0.0) {
            if (!loc.isOnTriangle()) {
                // The quad's inner diagonal: the other half of the same face.
                double w[4] = {0, 0, 0, 0};
                w[slots[2]] = bs[2] / (bs[0] + bs[2]);
                w[slots[0]] = bs[0] / (bs[0] + bs[2]);
                loc = QEL_MeshAdapterParameter(f, w, loc.getOppositeSubTriangleCode());
            } else {
                loc = acrossEdge(mesh, f, F, slots[2], bs[2], slots[0], bs[0]);
            }
        } else if (bs[0] > 0.0 && bs[1] > 0.0) {
            loc = acrossEdge(mesh, f, F, slots[0], bs[0], slots[1], bs[1]);
        } else {
            int k = 0;
            while (k < 2 && !(bs[k] > 0.0))
                ++k;
            loc = acrossCorner(mesh, line, f, F, slots[k], bs[k], X, Xp);
        }
        previous = current;
        current = X;
        const bool still = moved && previous.Dist(current) <= kTolerance;
        moved = true;
        if (found || still)
            break;
    }
    point = current;
    if (location)
        *location = loc;
    return moved && qel_detail::dist::isFinitePoint(point) && line.getDistanceTo(point) <= kTolerance;
}
