/*
 * Finds closest points on a mesh, either to a point or between a line and the mesh's edges. The
 * point search with a start location is a walk: walkStep projects the point onto one sub-triangle,
 * and when the foot lands on its border, names the neighbouring half or face to try next, until
 * the foot is accepted or stops moving. The edge search feeds edges to one running best, taking
 * boundary loops when there are some and the edges of the faces otherwise. Locations are a face
 * index with four corner weights, so a point has to be re-expressed whenever it passes to another
 * face.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/MeshAdapter.h"
#include "qel/math/Line.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "qel/utils/detail/FootSearch.h"

#include <cfloat>
#include <cmath>

namespace {

using Code = QEL_MeshAdapterParameter::SubTriangleOfQuad;
using Face = QEL_MeshAdapter::MeshFace;
using qel_detail::dist::isFinitePoint;

// Bounds the walk even if its steps alternate between faces without settling.
constexpr int MAX_STEPS = 30;
// The angle within which the direction to the point counts as the face normal (0.1 degree).
constexpr double NORMAL_ANGLE = 0.001745329252;
constexpr double PI = 3.141592653589793;

// foot is written in every case, while the optional outputs are written only when asked for.
void writeFailure(QEL_3dPoint& foot, QEL_MeshAdapterParameter* location, double* dist)
{
    foot = QEL_3dPoint::Unset;
    if (location)
        *location = QEL_MeshAdapterParameter();
    if (dist)
        *dist = QEL_UNSET;
}

bool usable(QEL_MeshAdapter_ptr const& mesh) { return mesh.IsValid() && mesh->isValid(); }
bool usable(QEL_Line3d const& line) { return line.isValid() && isFinitePoint(line.getOrigin()); }

// Face f of the mesh when the adapter has it and every corner names one of its vertices; the
// corner count (3 or 4), else 0.
size_t readFace(QEL_MeshAdapter const& mesh, size_t f, Face& face)
{
    if (f >= mesh.getFaceCount())
        return 0;
    face = mesh.getFace(f);
    if (!face.isValid())
        return 0;
    const size_t count = face.isTriangle() ? 3 : 4;
    const size_t vertices = mesh.getVertexCount();
    // Only the corners in use are checked. Callers treat the count 0 as unreadable and must not
    // take a remainder by it.
    for (size_t k = 0; k < count; ++k)
        if (face[k] >= vertices)
            return 0;
    return count;
}

// The corner positions of a sub-triangle; a triangle has code 0, a quad with a code it cannot
// have is read as its half (0, 1, 2).
Code normalisedCode(Code code, size_t corners)
{
    // The result is always a valid index into the tables below, whatever code the start location
    // carried.
    if (corners == 3)
        return QEL_MeshAdapterParameter::TRIANGLE;
    return code >= QEL_MeshAdapterParameter::QUAD_012 && code <= QEL_MeshAdapterParameter::QUAD_123
               ? code
               : QEL_MeshAdapterParameter::QUAD_012;
}
void subTriangleCorners(Code code, size_t s[3])
{
    // Rows are indexed by the code value, so they must follow the order of the enumeration. In
    // each quad row the first and third entries are the ends of the diagonal, which is how the
    // walk recognises a crossing to the other half.
    static const size_t table[5][3] = {{0, 1, 2}, {0, 1, 2}, {2, 3, 0}, {3, 0, 1}, {1, 2, 3}};
    for (int j = 0; j < 3; ++j)
        s[j] = table[code][j];
}

// The position of the face's corner that holds vertex, or 4.
size_t cornerOf(Face const& face, size_t corners, size_t vertex)
{
    for (size_t k = 0; k < corners; ++k)
        if (face[k] == vertex)
            return k;
    return 4;
}

QEL_MeshAdapterParameter locationOf(QEL_MeshAdapter const& mesh, size_t f, Face const& face, double const w[4])
{
    return QEL_MeshAdapterParameter(f, w, mesh.getSubTriangle(face, w));
}

// One step of the walk: the foot on the location's sub-triangle and where it leads.
struct Step {
    QEL_3dPoint foot;
    QEL_MeshAdapterParameter next;
    // inside is set when the foot was accepted or the step leads into another half or face.
    // settled is set when it was accepted or lies on a quad's diagonal. final ends the walk at
    // once.
    bool inside = false;
    bool settled = false;
    bool final = false;
    bool failed = false;
};

// The face across the vertex at corner sk of face f that the direction dir (in the plane normal
// to n) points into; false when no other face holds it.
bool faceAcrossVertex(QEL_MeshAdapter const& mesh, size_t f, size_t vertex, QEL_3dPoint const& foot,
                      QEL_3dVector dir, QEL_3dVector const& n, QEL_ListOfSizeType const& faces, double weight,
                      QEL_MeshAdapterParameter& next)
{
    // Removes the part along n, which has to be a unit vector for this. The angles are then
    // measured in one plane although the faces around the vertex may tilt.
    auto flat = [&](QEL_3dVector const& x) { return x - n * (x * n); };
    dir = flat(dir);
    for (size_t k = 0; k < faces.size(); ++k) {
        const size_t g = faces[k];
        Face other;
        // The face being left and unreadable faces both end up with m = 4 and are skipped.
        const size_t corners = g == f ? 0 : readFace(mesh, g, other);
        const size_t m = corners ? cornerOf(other, corners, vertex) : 4;
        if (m == 4)
            continue;
        // Adding corners before subtracting 1 keeps the unsigned index from wrapping at corner 0.
        const QEL_3dVector toNext = flat(mesh.getVertex(other[(m + 1) % corners]) - foot);
        const QEL_3dVector toPrev = flat(mesh.getVertex(other[(m + corners - 1) % corners]) - foot);
        const double a = dir.Angle(toNext), b = toPrev.Angle(dir);
        // Tests whether dir lies in the wedge between the two edges. For edges at 0 and 90
        // degrees, 30 passes: the angles add up to 90 and the turns agree. 120 fails because the
        // turns differ. 225 has agreeing turns, but its angles add up to 270, which is why the sum
        // is needed as well.
        if (a + b < PI && TripleProduct(dir, toNext, n) * TripleProduct(toPrev, dir, n) >= 0.0) {
            double w[4] = {0.0, 0.0, 0.0, 0.0};
            w[m] = weight;
            next = locationOf(mesh, g, other, w);
            return true;
        }
    }
    return false;
}

Step walkStep(QEL_3dPoint const& P, QEL_MeshAdapter const& mesh, QEL_MeshAdapterParameter const& at,
              bool useNormals, QEL_ListOfSizeType& faces)
{
    Step out;
    const size_t f = at.getFaceIndex();
    Face face;
    const size_t corners = readFace(mesh, f, face);
    if (!corners) {
        out.failed = true;
        return out;
    }
    const Code c = normalisedCode(at.getSubTriangleCode(), corners);
    size_t s[3];
    subTriangleCorners(c, s);
    QEL_3dPoint V[3];
    QEL_3dVector N[3];
    // One non-finite vertex normal turns normals off for the whole sub-triangle, and the plain
    // projection is used.
    bool normals = useNormals;
    for (int j = 0; j < 3; ++j) {
        V[j] = mesh.getVertex(face[s[j]]);
        if (normals) {
            N[j] = mesh.getVertexNormal(face[s[j]]);
            normals = isFinitePoint(N[j]);
        }
    }
    QEL_3dPoint b;
    double d = 0.0;
    if (normals)
        QEL_DistUtils::closestPoint(P, V[0], V[1], V[2], N[0], N[1], N[2], out.foot, &b, &d);
    else
        QEL_DistUtils::closestPoint(P, V[0], V[1], V[2], out.foot, &b, &d);
    double w[4] = {0.0, 0.0, 0.0, 0.0};
    // b belongs to the sub-triangle, w to the corners of the face. For code 2, with corners 2, 3,
    // 0 and b = (0.2, 0, 0.8), w becomes (0.8, 0, 0.2, 0).
    auto put = [&](int j) { w[s[j]] = b[j]; };
    auto accept = [&]() {
        put(0);
        put(1);
        put(2);
        out.next = QEL_MeshAdapterParameter(f, w, c);
        out.inside = out.settled = out.final = true;
    };
    // A foot strictly within the sub-triangle, or one that practically coincides with the point,
    // needs no neighbour.
    if (d <= QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE || (b[0] > 0.0 && b[1] > 0.0 && b[2] > 0.0)) {
        accept();
        return out;
    }
    const QEL_3dVector dir = P - out.foot;
    // The surface direction at the foot: blended from the vertex normals by the weights, or the
    // normal of the flat triangle.
    QEL_3dVector n = normals ? N[0] * b[0] + N[1] * b[1] + N[2] * b[2] : CrossProduct(V[1] - V[0], V[2] - V[0]);
    n.normalize();
    // The foot lies on the border here, but the point stands along the normal over it, so a
    // neighbour is not tried.
    if (n.isParallel(dir, NORMAL_ANGLE)) {
        accept();
        return out;
    }
    // Handles a foot on the edge between sub-triangle corners i and j, whose weights are both
    // positive.
    auto edge = [&](int i, int j) {
        put(i);
        put(j);
        const size_t A = face[s[i]], B = face[s[j]];
        const bool ok = mesh.getAdjacentFaces(QEL_MeshAdapter::MeshEdge(A, B), faces, false);
        Face other;
        // Falls back to f itself unless the edge has exactly two faces, so that g != f means there
        // is a neighbour to read.
        const size_t g = ok && faces.size() == 2 ? (faces[0] == f ? faces[1] : faces[0]) : f;
        const size_t otherCorners = g != f ? readFace(mesh, g, other) : 0;
        // On the mesh border the location stays on this face. final is left false: the walk ends
        // by the distance test when the foot repeats.
        if (ok && faces.size() == 1) {
            out.next = locationOf(mesh, f, face, w);
        } else if (otherCorners) {
            double v[4] = {0.0, 0.0, 0.0, 0.0};
            // The shared vertices sit at other corner positions in the neighbour, so the weights
            // are placed by vertex index. The location still names the same point, now seen from
            // the other face.
            const size_t ci = cornerOf(other, otherCorners, A), cj = cornerOf(other, otherCorners, B);
            if (ci < 4)
                v[ci] = b[i];
            if (cj < 4)
                v[cj] = b[j];
            out.next = locationOf(mesh, g, other, v);
            out.inside = true;
        } else {
            // Any other answer, or a neighbour the adapter cannot give: the walk stops here.
            const double none[4] = {0.0, 0.0, 0.0, 0.0};
            out.next = ok && faces.size() == 2 ? locationOf(mesh, f, face, w) : locationOf(mesh, f, face, none);
            out.final = ok && faces.size() == 2;
        }
    };
    if (b[1] > 0.0 && b[2] > 0.0) {
        edge(1, 2);
    } else if (b[2] > 0.0 && b[0] > 0.0) {
        // The edge from the third to the first corner is a real edge of a triangle, but only the
        // inner diagonal of a quad, so no adjacency query is needed there.
        if (corners == 3) {
            edge(2, 0);
        } else {
            // The quad's own diagonal: over to its other half.
            put(2);
            put(0);
            // Indexed by the code value like the corner table: 1 and 2 are the halves on one
            // diagonal, 3 and 4 those on the other.
            static const Code opposite[5] = {QEL_MeshAdapterParameter::TRIANGLE, QEL_MeshAdapterParameter::QUAD_230,
                                             QEL_MeshAdapterParameter::QUAD_012, QEL_MeshAdapterParameter::QUAD_123,
                                             QEL_MeshAdapterParameter::QUAD_301};
            out.next = QEL_MeshAdapterParameter(f, w, opposite[c]);
            out.inside = out.settled = true;
        }
    } else if (b[0] > 0.0 && b[1] > 0.0) {
        edge(0, 1);
    } else {
        // The foot is at a single corner. Should no weight be positive, as with NaN, k is -1 and
        // the walk stops at its present location.
        const int k = b[0] > 0.0 ? 0 : (b[1] > 0.0 ? 1 : (b[2] > 0.0 ? 2 : -1));
        if (k < 0) {
            out.next = at;
            out.final = true;
            return out;
        }
        put(k);
        const size_t vertex = face[s[k]];
        // Fills the shared list with the faces around the vertex; faceAcrossVertex reads it in
        // that order and takes the first that fits.
        if (!mesh.getAdjacentFaces(vertex, faces, false)) {
            const double none[4] = {0.0, 0.0, 0.0, 0.0};
            out.next = locationOf(mesh, f, face, none);
        } else if (faces.size() > 1 && faceAcrossVertex(mesh, f, vertex, out.foot, dir, n, faces, b[k], out.next)) {
            out.inside = true;
        } else {
            // No face around the vertex lies in the direction of the point, so the vertex itself
            // is kept as the location on this face.
            out.next = locationOf(mesh, f, face, w);
        }
    }
    return out;
}

} // namespace

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_MeshAdapter_ptr const& mesh, QEL_3dPoint& foot,
                                 QEL_MeshAdapterParameter* location, double* dist)
{
    if (!usable(mesh)) {
        writeFailure(foot, location, dist);
        return;
    }
    if (location)
        mesh->getClosestPoint(point, foot, *location);
    else
        mesh->getClosestPoint(point, foot);
    if (dist)
        *dist = point.Dist(foot);
}

void QEL_DistUtils::closestPoint(QEL_3dPoint const& point, QEL_MeshAdapter_ptr const& mesh,
                                 QEL_MeshAdapterParameter const& start, bool useNormals, QEL_3dPoint& foot,
                                 QEL_MeshAdapterParameter* location, double* dist, bool* inside, bool* settled)
{
    auto flags = [&](bool in, bool set) {
        if (inside)
            *inside = in;
        if (settled)
            *settled = set;
    };
    Face face;
    // Checking the start face here ensures that the first step can read it, so last is filled
    // before it is used below.
    if (!usable(mesh) || !isFinitePoint(point) || !readFace(*mesh, start.getFaceIndex(), face)) {
        writeFailure(foot, location, dist);
        flags(false, false);
        return;
    }
    // Filled only where the foot leaves its sub-triangle: a walk that stays allocates nothing.
    QEL_ListOfSizeType faces(0);
    QEL_MeshAdapterParameter at = start;
    Step last;
    QEL_3dPoint before;
    for (int step = 0; step < MAX_STEPS; ++step) {
        // A failed step is dropped, and the result of the step before it stands.
        const Step s = walkStep(point, *mesh, at, useNormals, faces);
        if (s.failed)
            break;
        // There is no earlier foot to compare with in the first step, and DBL_MAX keeps the
        // distance test from ending the walk there.
        const double moved = step == 0 ? DBL_MAX : s.foot.Dist(before);
        before = s.foot;
        last = s;
        at = s.next;
        if (s.final || moved <= QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE)
            break;
    }
    foot = last.foot;
    // This is where the last step led, so after a crossing it may name the neighbouring face,
    // while foot was computed on the face before it.
    if (location)
        *location = last.next;
    if (dist)
        *dist = point.Dist(last.foot);
    flags(last.inside, last.settled);
}

namespace {

// The best edge so far of an edge scan against a line.
struct EdgeBest {
    QEL_3dPoint foot = QEL_3dPoint::Unset;
    double dist = DBL_MAX;
    double t = 0.0;
    // a and b are the ends of the best edge, with t running from a to b. loop is not set by
    // consider(); the caller that knows the loop fills it in.
    size_t a = QEL_MeshAdapter::NO_INDEX, b = QEL_MeshAdapter::NO_INDEX;
    size_t loop = QEL_MeshAdapter::NO_INDEX;
    QEL_MeshAdapterParameter location;
    bool any = false;

    // Whether the segment between vertices A and B beats the best; it then holds it.
    bool consider(QEL_Line3d const& line, QEL_MeshAdapter const& mesh, size_t A, size_t B)
    {
        QEL_3dPoint q;
        double s = 0.0, d = QEL_UNSET;
        QEL_DistUtils::closestPoint(line, mesh.getVertex(A), mesh.getVertex(B), q, &s, &d);
        // Ties keep the earlier edge, and a NaN distance is never taken.
        if (!(d < dist))
            return false;
        foot = q;
        dist = d;
        t = s;
        a = A;
        b = B;
        any = true;
        return true;
    }
};

void writeEdge(EdgeBest const& best, QEL_3dPoint& foot, QEL_MeshAdapterParameter* location, double* dist,
               size_t* boundary)
{
    if (!best.any) {
        writeFailure(foot, location, dist);
        if (boundary)
            *boundary = QEL_MeshAdapter::NO_INDEX;
        return;
    }
    foot = best.foot;
    if (location)
        *location = best.location;
    if (dist)
        *dist = best.dist;
    if (boundary)
        *boundary = best.loop;
}

} // namespace

void QEL_DistUtils::closestEdgePoint(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh, QEL_3dPoint& foot,
                                     QEL_MeshAdapterParameter* location, double* dist)
{
    if (!usable(mesh) || !usable(line)) {
        writeFailure(foot, location, dist);
        return;
    }
    ListOfQEL_ListOfSizeType loops;
    // A failed query may leave entries behind. The emptied list makes the next overload scan the
    // edges of all faces, as it also does when there are no boundaries.
    if (!mesh->getBoundaries(loops, false))
        loops.RemoveAll(true);
    closestEdgePoint(line, mesh, loops, foot, location, dist, nullptr);
}

void QEL_DistUtils::closestEdgePoint(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh,
                                     ListOfQEL_ListOfSizeType const& boundaries, QEL_3dPoint& foot,
                                     QEL_MeshAdapterParameter* location, double* dist, size_t* boundary)
{
    EdgeBest best;
    if (!usable(mesh) || !usable(line)) {
        writeEdge(best, foot, location, dist, boundary);
        return;
    }
    QEL_MeshAdapter const& m = *mesh;
    const size_t vertices = m.getVertexCount();
    if (boundaries.size() > 0) {
        for (size_t k = 0; k < boundaries.size(); ++k) {
            QEL_ListOfSizeType const& loop = boundaries[k];
            const size_t n = loop.size();
            for (size_t i = 0; i < n; ++i) {
                // Loops are closed by pairing each vertex with the one before it: in a loop of 4,
                // i = 0 gives the edge from entry 3 to entry 0. An empty loop never gets here, so
                // n is not zero.
                const size_t A = loop[(i + n - 1) % n], B = loop[i];
                // An index outside the mesh drops the two edges that touch it and leaves the rest
                // of the loop in use.
                if (A >= vertices || B >= vertices)
                    continue;
                if (best.consider(line, m, A, B))
                    best.loop = k;
            }
        }
        // The location is worked out once for the winner, as an adjacency query for every
        // improvement would be wasted.
        if (best.any) {
            // The location on the first face the adapter lists for the edge; none keeps the
            // default location.
            QEL_ListOfSizeType faces;
            Face face;
            size_t corners = 0;
            if (m.getAdjacentFaces(QEL_MeshAdapter::MeshEdge(best.a, best.b), faces, false) && faces.size() > 0)
                corners = readFace(m, faces[0], face);
            const size_t ca = corners ? cornerOf(face, corners, best.a) : 4;
            const size_t cb = corners ? cornerOf(face, corners, best.b) : 4;
            // Two valid corners imply that faces[0] was read, so the list is not empty here. With
            // t = 0.25, vertex a gets the weight 0.75 and vertex b 0.25.
            if (ca < 4 && cb < 4) {
                double w[4] = {0.0, 0.0, 0.0, 0.0};
                w[ca] = 1.0 - best.t;
                w[cb] = best.t;
                best.location = locationOf(m, faces[0], face, w);
            }
        }
        writeEdge(best, foot, location, dist, boundary);
        // Given loops are final: if none of their edges could be used, the call reports failure
        // and does not turn to the faces.
        return;
    }
    const size_t count = m.getFaceCount();
    for (size_t f = 0; f < count; ++f) {
        Face face;
        // An unreadable face has 0 corners, so the inner loop is skipped and the remainder by
        // corners is never formed.
        const size_t corners = readFace(m, f, face);
        for (size_t e = 0; e < corners; ++e) {
            const size_t from = (e + corners - 1) % corners, to = e;
            if (!best.consider(line, m, face[from], face[to]))
                continue;
            double w[4] = {0.0, 0.0, 0.0, 0.0};
            w[from] = 1.0 - best.t;
            w[to] = best.t;
            // The face is already known here, so the location can be set on each improvement. An
            // edge shared by two faces comes up twice, and on equal distance the first face keeps
            // it.
            best.location = locationOf(m, f, face, w);
        }
    }
    best.loop = QEL_MeshAdapter::NO_INDEX;
    writeEdge(best, foot, location, dist, boundary);
}
