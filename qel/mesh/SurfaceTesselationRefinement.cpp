/*
 * Splits tesselation faces that exceed the limits on edge length, distance to the surface or
 * normal angle, then cuts faces left with more than four vertices into triangles and quads.
 * refineTesselation walks a face list that grows as it splits: it gathers one face's vertices,
 * separates the corners from midpoints that a neighbour's split left on the edges, measures the
 * face against new surface points and splits it around its centre. Midpoints are recognised by
 * their surface parameters, so vertices must keep those until refineNGons is done. refineNGons
 * comes second, because it removes the midpoints' extra corners that refinement leaves behind.
 */
#include "qel/mesh/SurfaceTesselationUtils.h"

#include "qel/geometry/Surface3d.h"
#include "qel/geometry/SurfaceTesselationParameter.h"
#include "qel/math/Unset.h"
#include "qel/mesh/detail/TesselationBounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFloatEpsilon = 1.1920928955078125e-07;

QEL_3dPoint widen(float x, float y, float z)
{
    return QEL_3dPoint(x, y, z);
}

QEL_3dPoint widen(const QEL_3fPoint& p)
{
    return widen(p.X(), p.Y(), p.Z());
}

// Half the float sum of two float points, widened.
QEL_3dPoint halfSum(const QEL_3fPoint& a, const QEL_3fPoint& b)
{
    const QEL_3dPoint s = widen(a.X() + b.X(), a.Y() + b.Y(), a.Z() + b.Z());
    return QEL_3dPoint(s.X() / 2.0, s.Y() / 2.0, s.Z() / 2.0);
}

// The float cross product of (a - at) and (b - at), widened.
QEL_3dVector crossAt(const QEL_3fPoint& at, const QEL_3fPoint& a, const QEL_3fPoint& b)
{
    const float ax = a.X() - at.X(), ay = a.Y() - at.Y(), az = a.Z() - at.Z();
    const float bx = b.X() - at.X(), by = b.Y() - at.Y(), bz = b.Z() - at.Z();
    const float cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    return QEL_3dVector(cx, cy, cz);
}

// The unit normal of the corner at `at` between the edges to a and b. A corner counts as
// degenerate when the sine of its angle is within the float epsilon, not when its cross product
// is: faces a few 1e-4 across stay measurable.
bool cornerNormal(const QEL_3fPoint& at, const QEL_3fPoint& a, const QEL_3fPoint& b, QEL_3dVector& normal)
{
    normal = crossAt(at, a, b);
    const double ea = widen(a).Dist(widen(at));
    const double eb = widen(b).Dist(widen(at));
    double length = 0.0;
    normal.normalize(length);
    // The cross product's length is ea * eb times the sine of the angle. Edges 1e-4 long at a
    // right angle give 1e-8 against a bound of about 1.2e-15 and pass, though 1e-8 itself is below
    // the epsilon. Coincident points give 0 and fail.
    return length > kFloatEpsilon * ea * eb && length > 0.0;
}

// The angle between a plane normal and a vertex normal, folded so that the two sides of the
// plane count alike.
double foldedAngle(const QEL_3dVector& plane, const QEL_3dVector& normal)
{
    const double a = plane.Angle(normal);
    // An angle of 170 degrees counts as 10, so the winding of the corners does not matter and the
    // result does not exceed 90 degrees.
    return a >= kPi / 2.0 ? kPi - a : a;
}

// Whether the parameter of the next vertex lies on the segment from this vertex to the one after
// it: the sine of the angle between the two chords, not their absolute cross product, is
// measured, so narrow faces deep in the refinement are judged like wide ones.
bool liesBetween(const QEL_2dPoint& at, const QEL_2dPoint& next, const QEL_2dPoint& afterNext)
{
    const QEL_2dVector a = afterNext - at;
    const QEL_2dVector b = next - at;
    const double la = a.Length();
    const double lb = b.Length();
    // The comparisons are negated so that a NaN also answers false. The next vertex must be nearer
    // than the one after it and lie in the same direction, or a vertex behind or past the segment
    // would pass the sine test.
    if (!(la > 0.0) || !(lb > 0.0) || !(lb < la) || !(a * b > 0.0))
        return false;
    const double cross = a.X() * b.Y() - a.Y() * b.X();
    // From (0,0) over (0.5,0) to (1,0) the cross product is 0, so the middle one lies between.
    // From (0,0) over (1,0) to (1,1) it is -1 against a length product of about 1.41, so (1,0) is
    // a corner.
    return std::fabs(cross) <= kFloatEpsilon * la * lb;
}

QEL_3dVector unitNormal(const QEL_3dVector& su, const QEL_3dVector& sv)
{
    QEL_3dVector n = CrossProduct(su, sv);
    double length = 0.0;
    n.normalize(length);
    return n;
}

} // namespace

bool QEL_SurfaceTesselationUtils::computeBarycenter(std::size_t n, const ListOfQEL_2dPoint& corners,
                                                    QEL_2dPoint& centre)
{
    if ((n != 3 && n != 4) || corners.size() < n)
        return false;
    double u = 0.0, v = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        u += corners[k].X();
        v += corners[k].Y();
    }
    centre = QEL_2dPoint(u / static_cast<double>(n), v / static_cast<double>(n));
    return true;
}

bool QEL_SurfaceTesselationUtils::computeBarycenter(std::size_t n, const ListOfQEL_3fPoint& corners,
                                                    QEL_3dPoint& centre)
{
    if ((n != 3 && n != 4) || corners.size() < n)
        return false;
    // The sums run in float and only the division is done in double, so the result can differ in
    // its last digits from a mean taken wholly in double.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        x += corners[k].X();
        y += corners[k].Y();
        z += corners[k].Z();
    }
    const double m = static_cast<double>(n);
    centre = QEL_3dPoint(x / m, y / m, z / m);
    return true;
}

bool QEL_SurfaceTesselationUtils::computeEdgeMidth(std::size_t n, const ListOfQEL_2dPoint& corners,
                                                   const bool flags[4], ListOfQEL_2dPoint& midParameters)
{
    if (corners.size() < n || n > 4 || midParameters.size() < n)
        return false;
    for (std::size_t k = 0; k < n; ++k) {
        // A flagged edge already has a midpoint vertex, and its parameter in this slot must stay.
        if (flags[k])
            continue;
        const QEL_2dPoint& a = corners[k];
        // Slot k belongs to the edge from corner k to the next one, and the last edge closes the
        // loop: with n = 3, slot 2 lies between corners 2 and 0.
        const QEL_2dPoint& b = corners[k + 1 == n ? 0 : k + 1];
        midParameters[k] = QEL_2dPoint((a.X() + b.X()) / 2.0, (a.Y() + b.Y()) / 2.0);
    }
    return true;
}

double QEL_SurfaceTesselationUtils::computeDistToFace(std::size_t n, const ListOfQEL_3fPoint& corners,
                                                      const QEL_3dPoint& centre)
{
    if (corners.size() < n || (n != 3 && n != 4))
        return QEL_UNSET;
    if (n == 3) {
        QEL_3dPoint mean;
        computeBarycenter(3, corners, mean);
        return centre.Dist(mean);
    }
    // A quad need not be flat, so the midpoints of both diagonals are tried and the larger
    // distance counts. Corners (0,0,0), (1,0,0), (1,1,0.2), (0,1,0) have diagonal midpoints at
    // heights 0.1 and 0; a centre at (0.5,0.5,0.02) gives 0.08.
    return std::max(centre.Dist(halfSum(corners[0], corners[2])), centre.Dist(halfSum(corners[1], corners[3])));
}

double QEL_SurfaceTesselationUtils::computeMaxNormalAngle(std::size_t n, const ListOfQEL_3fPoint& corners,
                                                          const ListOfQEL_3dVector& normals)
{
    if (corners.size() < n || normals.size() < n)
        return -1.0;
    double result = -1.0;
    if (n == 3) {
        QEL_3dVector plane;
        // One corner is enough for the plane of a triangle. If it is degenerate there is nothing
        // to measure, and the -1 makes refineTesselation fail.
        if (!cornerNormal(corners[1], corners[0], corners[2], plane))
            return -1.0;
        for (std::size_t k = 0; k < 3; ++k)
            result = std::max(result, foldedAngle(plane, normals[k]));
        return result;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const QEL_3fPoint& before = corners[k == 0 ? n - 1 : k - 1];
        const QEL_3fPoint& after = corners[k + 1 == n ? 0 : k + 1];
        QEL_3dVector plane;
        // Where two neighbouring corners of a quad coincide, the other two can still be measured,
        // so a degenerate corner is passed over. The result stays -1 when no corner gives a plane.
        if (!cornerNormal(corners[k], before, after, plane))
            continue;
        result = std::max(result, foldedAngle(plane, normals[k]));
    }
    return result;
}

double QEL_SurfaceTesselationUtils::computeMinEdgeDist(std::size_t n, const ListOfQEL_3fPoint& corners,
                                                       const ListOfQEL_3dPoint& midPoints, const QEL_3dPoint& centre)
{
    if (n == 0 || corners.size() < n || midPoints.size() < n)
        return QEL_UNSET;
    // A negative value means that no distance was taken yet, which a square cannot be mistaken
    // for. The n == 0 test above makes sure that at least one is taken before the root.
    double smallest = -1.0;
    auto take = [&](double d) {
        if (smallest < 0.0 || d < smallest)
            smallest = d;
    };
    for (std::size_t k = 0; k < n; ++k) {
        const QEL_3dPoint& m = midPoints[k];
        take(m.DistSqr(widen(corners[k])));
        take(m.DistSqr(widen(corners[k + 1 == n ? 0 : k + 1])));
        take(m.DistSqr(centre));
    }
    return std::sqrt(smallest);
}

int QEL_SurfaceTesselationUtils::identifyExistingEdgeMidPoints(
    std::size_t& n, ListOfQEL_MeshVertexHandle& vertices, ListOfQEL_2dPoint& parameters, ListOfQEL_3fPoint& locations,
    bool withNormals, ListOfQEL_3dVector& normals, bool flags[4], ListOfQEL_MeshVertexHandle& midHandles,
    ListOfQEL_2dPoint& midParameters, ListOfQEL_3dPoint& midPoints, ListOfQEL_3dVector& midNormals)
{
    // Cleared before the early return, so a face without midpoints leaves no flags from the face
    // handled before.
    for (int k = 0; k < 4; ++k)
        flags[k] = false;
    if (n < 5 || vertices.size() < n || parameters.size() < n || locations.size() < n ||
        (withNormals && normals.size() < n))
        return 0;
    int taken = 0;
    // The first vertex of a face's list is always a corner, so the walk stops before it.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const std::size_t next = k + 1;
        // The vertex after the last is the first: in the list c0 c1 c2 c3 m, k = 3 tests m between
        // c3 and c0.
        const std::size_t after = k + 2 == n ? 0 : k + 2;
        const bool mid = liesBetween(parameters[k], parameters[next], parameters[after]);
        if (k < 4)
            flags[k] = mid;
        if (!mid)
            continue;
        // The midpoint is handed back only when the output lists have four slots; with shorter
        // lists it is still removed from the face's lists below.
        if (k < 4 && midHandles.size() >= 4 && midParameters.size() >= 4 && midPoints.size() >= 4) {
            midHandles[k] = vertices[next];
            midParameters[k] = parameters[next];
            midPoints[k] = widen(locations[next]);
            if (withNormals && midNormals.size() >= 4)
                midNormals[k] = normals[next];
        }
        // Taking the midpoint out brings the next corner to position k + 1, so k keeps counting
        // edges between corners. In A m B C D, k = 0 removes m and k = 1 then tests C between B
        // and D; only flags[0] is set. The lists must shrink together, since one index reads them
        // all.
        vertices.RemovePosition(next);
        parameters.RemovePosition(next);
        locations.RemovePosition(next);
        if (withNormals)
            normals.RemovePosition(next);
        --n;
        ++taken;
    }
    return taken;
}

int QEL_SurfaceTesselationUtils::identifyExistingEdgeMidPoints(const QEL_Mesh& mesh,
                                                               const ListOfQEL_MeshVertexHandle& vertices,
                                                               int* positions)
{
    const std::size_t n = vertices.size();
    if (n <= 4)
        return 0;
    // The caller must provide n - 4 entries in positions, the number of midpoints a quad with n
    // vertices has.
    const std::size_t room = n - 4;
    for (std::size_t k = 0; k < room; ++k)
        positions[k] = -1;
    int found = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t next = k + 1 == n ? 0 : k + 1;
        const std::size_t after = (k + 2) % n;
        QEL_2dPoint p0, p1, p2;
        if (!mesh.getSurfaceParameter(vertices[k], p0) || !mesh.getSurfaceParameter(vertices[next], p1) ||
            !mesh.getSurfaceParameter(vertices[after], p2))
            return -1;
        if (!liesBetween(p0, p1, p2))
            continue;
        // Counting goes on when the room is used up, so the caller can tell too many midpoints
        // from the right number. Position 0 can come last, because next wraps around.
        if (static_cast<std::size_t>(found) < room)
            positions[found] = static_cast<int>(next);
        ++found;
    }
    return found;
}

bool QEL_SurfaceTesselationUtils::refineTesselation(const QEL_Surface3d& surface,
                                                    const QEL_SurfaceTesselationParameter& settings, QEL_Mesh& mesh)
{
    const bool checkMin = settings.minEdgeLength > 0.0;
    // The upper limit is ignored unless it lies above the lower one.
    const bool checkMax = settings.maxEdgeLength > 0.0 && settings.maxEdgeLength > settings.minEdgeLength;
    const bool checkDist = settings.maxDistance > 0.0;
    const bool checkAngle = settings.maxAngle > 0.0 && settings.maxAngle < kPi / 2.0;

    auto evaluate = [&](const QEL_2dPoint& uv, QEL_3dPoint& p, QEL_3dVector& normal) {
        // Without the angle criterion normal is left untouched, and addVertex below does not store
        // it either.
        if (!checkAngle)
            return surface.evalPointAt(uv.X(), uv.Y(), p, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        QEL_3dVector su, sv;
        if (!surface.evalDeriv1At(uv.X(), uv.Y(), p, su, sv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            return false;
        normal = unitNormal(su, sv);
        return true;
    };
    auto addVertex = [&](const QEL_3dPoint& p, const QEL_2dPoint& uv, const QEL_3dVector& normal,
                         QEL_MeshVertexHandle& h) {
        h = mesh.addVertex(p);
        return mesh.setSurfaceParameter(h, uv) && (!checkAngle || mesh.setVertexNormal(h, normal));
    };

    // Work lists, made once: eight vertex slots, four midpoint slots.
    ListOfQEL_MeshVertexHandle vertices(8);
    ListOfQEL_2dPoint parameters(8);
    ListOfQEL_3fPoint locations(8);
    ListOfQEL_3dVector normals(8);
    ListOfQEL_MeshVertexHandle midHandles(4);
    ListOfQEL_2dPoint midParameters(4);
    ListOfQEL_3dPoint midPoints(4);
    ListOfQEL_3dVector midNormals(4);
    // Four slots must exist from the start, because identifyExistingEdgeMidPoints and the loops
    // below write by index instead of appending.
    midHandles.resize(4);
    midParameters.resize(4);
    midPoints.resize(4);
    midNormals.resize(4);
    ListOfQEL_MeshFaceHandle newFaces(4);
    bool flags[4] = {false, false, false, false};
    QEL_2dPoint centreParameter;
    QEL_3dPoint centrePoint;
    QEL_3dVector centreNormal;
    // How many times each face's grid cell was halved, by face position.
    std::vector<unsigned char> depth(mesh.getFaceCount(true), 0);

    // The count is read anew on each pass: faces added by a split are appended and get examined
    // later in this same walk, until no criterion asks for a split or the depth bound stops it.
    for (std::size_t i = 0; i < mesh.getFaceCount(true); ++i) {
        QEL_MeshFaceHandle face;
        if (!mesh.getFaceHandle(i, face))
            return false;
        if (!face.isUsed())
            continue;
        if (i < depth.size() && depth[i] >= qel_detail::kTesselationMaxDepth)
            continue;
        if (!mesh.getAdjacentVertices(face, vertices))
            return false;
        std::size_t n = vertices.size();
        // Eight is a quad with one midpoint on each of its four edges, which is also what the work
        // lists are made for.
        if (n > 8)
            return false;
        parameters.resize(n);
        locations.resize(n);
        normals.resize(checkAngle ? n : 0);
        for (std::size_t k = 0; k < n; ++k) {
            // With the angle criterion on, the vertices must already carry normals; fillQuadMesh
            // stores them when tesselate passes them on.
            if (!mesh.getSurfaceParameter(vertices[k], parameters[k]) ||
                !mesh.getVertexLocation(vertices[k], locations[k]) ||
                (checkAngle && !mesh.getVertexNormal(vertices[k], normals[k])))
                return false;
        }
        if (n <= 4) {
            for (bool& flag : flags)
                flag = false;
        } else {
            // n is passed by reference and comes back as the number of corners, with the midpoints
            // moved from the work lists to their edge slots.
            identifyExistingEdgeMidPoints(n, vertices, parameters, locations, checkAngle, normals, flags, midHandles,
                                          midParameters, midPoints, midNormals);
        }
        if (n != 3 && n != 4)
            return false;

        if (!computeBarycenter(n, parameters, centreParameter) ||
            !evaluate(centreParameter, centrePoint, centreNormal))
            return false;
        if (!computeEdgeMidth(n, parameters, flags, midParameters))
            return false;
        // A flagged slot holds the location of a vertex already in the mesh and is not evaluated
        // again.
        for (std::size_t k = 0; k < n; ++k)
            if (!flags[k] && !evaluate(midParameters[k], midPoints[k], midNormals[k]))
                return false;

        if (checkMin) {
            const double d = computeMinEdgeDist(n, locations, midPoints, centrePoint);
            if (d == QEL_UNSET)
                return false;
            // The lower limit overrules the criteria below. A flat unit square has its edge
            // midpoints 0.5 away from corners and centre, so with a minimum of 0.6 it stays whole
            // even if its edges exceed a maximum of 0.8.
            if (d < settings.minEdgeLength)
                continue;
        }
        bool split = false;
        if (checkMax) {
            const double length = mesh.getMaxEdgeLength(face);
            if (length < 0.0)
                return false;
            split = length > settings.maxEdgeLength;
        }
        // Later criteria run only while none has asked for a split. A degenerate face that is
        // already too long is therefore split and never reaches computeMaxNormalAngle, whose -1
        // would end the refinement.
        if (!split && checkDist) {
            const double d = computeDistToFace(n, locations, centrePoint);
            if (d == QEL_UNSET)
                return false;
            split = d > settings.maxDistance;
        }
        if (!split && checkAngle) {
            const double a = computeMaxNormalAngle(n, locations, normals);
            if (a < 0.0)
                return false;
            split = a > settings.maxAngle;
        }
        if (!split)
            continue;

        // Tested before any vertex is added, with n counted for the faces of this split, one per
        // corner.
        if (mesh.getFaceCount(true) + n > qel_detail::kTesselationMaxItems)
            return false;
        QEL_MeshVertexHandle centre;
        if (!addVertex(centrePoint, centreParameter, centreNormal, centre))
            return false;
        // Flagged edges keep the handle of the vertex the neighbour's split made; a second vertex
        // there would leave the two faces unconnected along that edge.
        for (std::size_t k = 0; k < n; ++k)
            if (!flags[k] && !addVertex(midPoints[k], midParameters[k], midNormals[k], midHandles[k]))
                return false;
        // The split gets one midpoint per edge, three for a triangle. The list must go back to
        // four afterwards, or identifyExistingEdgeMidPoints would drop the next face's midpoints
        // without handing them over.
        midHandles.resize(n);
        const bool done = mesh.subdivideFaceRectangular(face, centre, midHandles, newFaces, false);
        midHandles.resize(4);
        if (!done)
            return false;
        const unsigned char next = static_cast<unsigned char>((i < depth.size() ? depth[i] : 0) + 1);
        // resize gives the value only to the appended entries, so earlier faces keep their depth:
        // splitting a face of depth 2 enters its new faces with 3.
        depth.resize(mesh.getFaceCount(true), next);
    }
    return true;
}

bool QEL_SurfaceTesselationUtils::refineNGons(QEL_Mesh& mesh)
{
    // Taken once, so the parts appended by the cuts below are not visited.
    const std::size_t count = mesh.getFaceCount(true);
    ListOfQEL_MeshVertexHandle vertices(8);
    std::vector<int> positions;
    for (std::size_t i = 0; i < count; ++i) {
        QEL_MeshFaceHandle face;
        if (!mesh.getFaceHandle(i, face))
            return false;
        if (!face.isUsed())
            continue;
        if (!mesh.getAdjacentVertices(face, vertices))
            return false;
        const std::size_t n = vertices.size();
        if (n <= 4)
            continue;
        positions.assign(n - 4, -1);
        const int found = identifyExistingEdgeMidPoints(mesh, vertices, positions.data());
        // The face must be a quad plus midpoints; any other count of corners ends the work with
        // false.
        if (found < 0 || static_cast<std::size_t>(found) != n - 4)
            return false;
        QEL_MeshFaceHandle toCut = face;
        for (std::size_t p = positions.size(); p-- > 0;) {
            QEL_MeshVertexHandle ends[2];
            // The handles come from the list read before the first cut, so the positions stay good
            // while the face shrinks. For A m B n C D the positions are 1 and 3: the first cut
            // joins n to D and takes off n C D, the second joins m to n and takes off m B n, which
            // leaves the quad A m n D.
            ends[0] = vertices[static_cast<std::size_t>(positions[p])];
            if (!mesh.getNextVertexOfFace(toCut, ends[0], ends[1], 2))
                return false;
            QEL_MeshFaceHandle parts[2];
            if (!mesh.subdivideFace(toCut, ends, parts))
                return false;
            // The part with more than three vertices still holds the remaining midpoints,
            // whichever of the two places it comes back in.
            toCut = mesh.getAdjacentVertexCount(parts[0]) <= 3 ? parts[1] : parts[0];
        }
    }
    return true;
}
