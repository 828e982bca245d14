// The geometric defaults of the mesh adapter: evaluation at a location, normals, area and the
// line queries.
#include "qel/geometry/MeshAdapter.h"

#include <cmath>

#include "qel/geometry/detail/QuadDiagonal.h"
#include "qel/math/Unset.h"

namespace {

using Code = QEL_MeshAdapterParameter::SubTriangleOfQuad;

// The unit vector of a sum, or the unset vector when the sum has no direction.
QEL_3dVector unitOrUnset(QEL_3dVector sum)
{
    double length;
    sum.normalize(length);
    return length > 0.0 ? sum : QEL_3dVector::Unset;
}

} // namespace

QEL_3dPoint QEL_MeshAdapter::getPointAt(const QEL_MeshAdapterParameter& location) const
{
    MeshFace face;
    if (!isValid() || !location.isValid() || !readFace(location.getFaceIndex(), face))
        return QEL_3dPoint::Unset;
    double w[4];
    location.fetchBarycentricCoordinates(w);
    // The sum over four corners serves triangles too: their fourth index repeats the third, so
    // weight in slot 2 or 3 lands on the same vertex.
    QEL_3dPoint result(0.0, 0.0, 0.0);
    for (size_t k = 0; k < 4; ++k)
        result += w[k] * getVertex(face[k]);
    return result;
}

QEL_3dVector QEL_MeshAdapter::getNormalAt(const QEL_MeshAdapterParameter& location) const
{
    MeshFace face;
    if (!isValid() || !location.isValid() || !readFace(location.getFaceIndex(), face))
        return QEL_3dVector::Unset;
    // Filled with NO_INDEX beforehand, so that a call that supplies no corners is noticed below.
    // The values are corner positions within the face and index both w and face, not mesh
    // vertices.
    size_t corners[3] = {NO_INDEX, NO_INDEX, NO_INDEX};
    location.fetchSubTriangleVertexIndices(corners);
    if (corners[0] == NO_INDEX)
        return QEL_3dVector::Unset;
    double w[4];
    location.fetchBarycentricCoordinates(w);
    const bool stored = storesVertexNormals();
    QEL_3dVector sum(0.0, 0.0, 0.0);
    for (size_t corner : corners) {
        // A corner without weight adds nothing, so it is passed over before its normal is asked
        // for; a missing normal there cannot spoil the result. At a corner with weight, a missing
        // normal ends the query.
        if (w[corner] == 0.0)
            continue;
        const size_t vertex = face[corner];
        QEL_3dVector normal;
        if (stored) {
            normal = getVertexNormal(vertex);
            if (normal == QEL_3dVector::Unset)
                return QEL_3dVector::Unset;
        } else if (!computeVertexNormal(vertex, normal)) {
            return QEL_3dVector::Unset;
        }
        sum += w[corner] * normal;
    }
    return unitOrUnset(sum);
}

// Each usable face counts once, whatever its area, and faces without a normal are skipped.
// Opposite normals cancel: the six faces of an axis-aligned cube sum to zero and give the unset
// vector.
QEL_3dVector QEL_MeshAdapter::getAverageMeshNormal() const
{
    const size_t faceCount = getFaceCount();
    if (faceCount == 0)
        return QEL_3dVector::Unset;
    const bool stored = storesFaceNormals();
    QEL_3dVector sum(0.0, 0.0, 0.0);
    for (size_t k = 0; k < faceCount; ++k) {
        QEL_3dVector normal;
        if (stored) {
            normal = getFaceNormal(k);
            if (normal == QEL_3dVector::Unset)
                continue;
        } else if (!computeFaceNormal(k, normal)) {
            continue;
        }
        sum += normal;
    }
    return unitOrUnset(sum);
}

QEL_MeshAdapterParameter::SubTriangleOfQuad QEL_MeshAdapter::getSubTriangle(const MeshFace& face,
                                                                            const double weights[4]) const
{
    if (!face.isQuad() || !weights)
        return QEL_MeshAdapterParameter::TRIANGLE;
    const size_t vertexCount = getVertexCount();
    for (size_t k = 0; k < 4; ++k)
        if (face[k] >= vertexCount)
            return QEL_MeshAdapterParameter::TRIANGLE;
    // The corner off the diagonal decides the half. Cut along 1-3, a positive weight at corner 0
    // means triangle 3-0-1; cut along 0-2, a positive weight at corner 1 means 0-1-2. A location
    // on the diagonal itself has zero there and goes to 1-2-3 or 2-3-0.
    if (qel_detail::cutsAlongBD(getVertex(face[0]), getVertex(face[1]), getVertex(face[2]), getVertex(face[3])))
        return weights[0] > 0.0 ? QEL_MeshAdapterParameter::QUAD_301 : QEL_MeshAdapterParameter::QUAD_123;
    return weights[1] > 0.0 ? QEL_MeshAdapterParameter::QUAD_012 : QEL_MeshAdapterParameter::QUAD_230;
}

bool QEL_MeshAdapter::computeFaceNormal(size_t face, QEL_3dVector& normal) const
{
    MeshFace f;
    if (!readFace(face, f))
        return false;
    const QEL_3dPoint A = getVertex(f[0]), B = getVertex(f[1]);
    const QEL_3dPoint C = getVertex(f[2]), D = f.isTriangle() ? C : getVertex(f[3]);
    // For a triangle (D = C) the product of the diagonals is (B - A) x (C - A).
    normal = CrossProduct(C - A, D - B);
    double length;
    normal.normalize(length);
    // The length is that of the cross product before scaling, for a triangle twice its area. The
    // normal has been overwritten by now even when the answer is false.
    return length > 1e-5;
}

bool QEL_MeshAdapter::computeVertexNormal(size_t vertex, QEL_3dVector& normal) const
{
    if (vertex >= getVertexCount())
        return false;
    QEL_ListOfSizeType faces;
    if (!getAdjacentFaces(vertex, faces, true))
        return false;
    // Unit normals are added, so large and small faces weigh the same. If they cancel, or no face
    // yields one, the sum is too short and the answer is false.
    QEL_3dVector sum(0.0, 0.0, 0.0);
    for (size_t k = 0; k < faces.size(); ++k) {
        QEL_3dVector faceNormal;
        if (computeFaceNormal(faces[k], faceNormal))
            sum += faceNormal;
    }
    normal = sum;
    double length;
    normal.normalize(length);
    return length > 1e-5;
}

double QEL_MeshAdapter::getArea() const
{
    if (m_area != QEL_UNSET)
        return m_area;
    double area = 0.0;
    const size_t faceCount = getFaceCount();
    MeshFace f;
    for (size_t k = 0; k < faceCount; ++k) {
        if (!readFace(k, f))
            continue;
        const QEL_3dPoint A = getVertex(f[0]), B = getVertex(f[1]), C = getVertex(f[2]);
        if (f.isTriangle()) {
            area += 0.5 * CrossProduct(B - A, C - A).Length();
            continue;
        }
        // The choice of diagonal matters when a quad is not flat. For (0,0,0), (1,0,0), (1,1,1),
        // (0,1,0) the diagonal 1-3 is shorter and gives about 1.366; the cut along 0-2 would give
        // about 1.414.
        const QEL_3dPoint D = getVertex(f[3]);
        if (qel_detail::cutsAlongBD(A, B, C, D))
            area += 0.5 * (CrossProduct(D - B, A - B).Length() + CrossProduct(C - B, D - B).Length());
        else
            area += 0.5 * (CrossProduct(C - A, D - A).Length() + CrossProduct(B - A, C - A).Length());
    }
    m_area = area;
    return m_area;
}

// The corners must be given relative to a point of the line. The line passes inside when the three
// triple products share one strict sign: d = (0,0,1) with (1,0,0), (0,1,0), (-1,-1,0) gives 1, 1,
// 1 and so +1, and reversing d gives -1. A zero product means the line meets an edge's line, which
// counts as a miss.
int QEL_MeshAdapter::lineIntersectsTriangle(const QEL_3dVector& d, const QEL_3dVector& a, const QEL_3dVector& b,
                                            const QEL_3dVector& c)
{
    const double s1 = TripleProduct(d, a, b);
    if (s1 > 0.0)
        return TripleProduct(d, b, c) > 0.0 && TripleProduct(d, c, a) > 0.0 ? 1 : 0;
    if (s1 < 0.0)
        return TripleProduct(d, b, c) < 0.0 && TripleProduct(d, c, a) < 0.0 ? -1 : 0;
    return 0;
}

bool QEL_MeshAdapter::computeIntersectionPoint(const QEL_3dPoint& p, const QEL_3dVector& d, const QEL_3dPoint& A,
                                               const QEL_3dPoint& B, const QEL_3dPoint& C, QEL_3dPoint& hit,
                                               double& t, double weights[3])
{
    const QEL_3dVector e1 = B - A, e2 = C - A;
    const QEL_3dVector n = CrossProduct(e1, e2);
    const double den = n * d;
    // Written as a negated comparison so that a NaN is refused as well. Passing it also means n is
    // not zero, which the divisions by den and nn rely on. On refusal hit, t and weights stay
    // untouched.
    if (!(std::fabs(den) > 1e-5))
        return false;
    t = (n * (A - p)) / den;
    hit = p + t * d;
    const QEL_3dVector q = hit - A;
    const double nn = n.LengthSqr();
    weights[1] = TripleProduct(n, q, e2) / nn;
    // Each weight is a sub-triangle's share of the area. With A = (0,0,0), B = (2,0,0), C =
    // (0,2,0) and hit (1,0.5,0), nn is 16 and the weights are 8/16 = 0.5 for B, 4/16 = 0.25 for C
    // and the remaining 0.25 for A.
    weights[2] = TripleProduct(n, e1, q) / nn;
    weights[0] = 1.0 - weights[1] - weights[2];
    return true;
}

QEL_MeshAdapter::FaceHit QEL_MeshAdapter::intersectFace(size_t face, size_t vertexCount, const QEL_3dPoint& p,
                                                        const QEL_3dVector& d, QEL_3dPoint& hit, double& t,
                                                        double weights[4], Code& code) const
{
    // The caller must pass a face index below the face count. An invalid face or a missing corner
    // is a Miss, not Parallel, so getLineIntersections carries on past it.
    const MeshFace f = getFace(face);
    if (!f.isValid())
        return FaceHit::Miss;
    const bool triangle = f.isTriangle();
    QEL_3dPoint corner[4];
    for (size_t k = 0; k < (triangle ? 3u : 4u); ++k)
        if (f[k] >= vertexCount || !fetchVertex(f[k], corner[k]))
            return FaceHit::Miss;
    const QEL_3dVector a = corner[0] - p, b = corner[1] - p, c = corner[2] - p;
    // Corner positions of the hit sub-triangle, in the order of its weights.
    size_t use[3] = {0, 1, 2};
    if (triangle) {
        if (lineIntersectsTriangle(d, a, b, c) == 0)
            return FaceHit::Miss;
        code = QEL_MeshAdapterParameter::TRIANGLE;
    } else {
        const QEL_3dVector e = corner[3] - p;
        // The cut must match getSubTriangle and getArea, or the reported code would name a
        // different half. A line exactly through the diagonal misses both halves.
        if (qel_detail::cutsAlongBD(corner[0], corner[1], corner[2], corner[3])) {
            if (lineIntersectsTriangle(d, a, b, e) != 0)
                code = QEL_MeshAdapterParameter::QUAD_301, use[2] = 3;
            else if (lineIntersectsTriangle(d, b, c, e) != 0)
                code = QEL_MeshAdapterParameter::QUAD_123, use[0] = 1, use[1] = 2, use[2] = 3;
            else
                return FaceHit::Miss;
        } else {
            if (lineIntersectsTriangle(d, a, b, c) != 0)
                code = QEL_MeshAdapterParameter::QUAD_012;
            else if (lineIntersectsTriangle(d, a, c, e) != 0)
                code = QEL_MeshAdapterParameter::QUAD_230, use[1] = 2, use[2] = 3;
            else
                return FaceHit::Miss;
        }
    }
    double w[3];
    if (!computeIntersectionPoint(p, d, corner[use[0]], corner[use[1]], corner[use[2]], hit, t, w))
        return FaceHit::Parallel;
    // The weights go back to their corner positions and the unused corner keeps zero: use = {0, 2,
    // 3} with w = {0.2, 0.3, 0.5} gives {0.2, 0, 0.3, 0.5}.
    weights[0] = weights[1] = weights[2] = weights[3] = 0.0;
    for (size_t k = 0; k < 3; ++k)
        weights[use[k]] = w[k];
    return FaceHit::Hit;
}

bool QEL_MeshAdapter::getLineIntersection(const QEL_3dPoint& p, const QEL_3dVector& d, QEL_3dPoint& hit, double& t,
                                          QEL_MeshAdapterParameter& location, bool searchAll, bool forwardOnly) const
{
    if (!(d.LengthSqr() > 1e-5))
        return false;
    t = QEL_UNSET;
    const size_t faceCount = getFaceCount();
    const size_t vertexCount = getVertexCount();
    bool found = false;
    for (size_t k = 0; k < faceCount; ++k) {
        QEL_3dPoint point;
        double s, w[4];
        Code code;
        if (intersectFace(k, vertexCount, p, d, point, s, w, code) != FaceHit::Hit)
            continue;
        // Hits behind p are dropped before they can count as found. For hits at t = 5, -2, 3 in
        // face order, searchAll gives -2, with forwardOnly 3, and without searchAll the answer is
        // 5. On equal distance the earlier face stays.
        if ((forwardOnly && !(s >= 0.0)) || (found && !(std::fabs(s) < std::fabs(t))))
            continue;
        found = true;
        t = s;
        hit = point;
        location = QEL_MeshAdapterParameter(k, w, code);
        if (!searchAll)
            break;
    }
    return found;
}

bool QEL_MeshAdapter::getLineIntersections(const QEL_3dPoint& p, const QEL_3dVector& d, ListOfQEL_3dPoint& points,
                                           QEL_ListOfDouble& params, ListOfQEL_MeshAdapterParameter& locations,
                                           bool forwardOnly) const
{
    // A direction that is too short is refused before the lists are cleared, so they keep their
    // old content in that case.
    if (!(d.LengthSqr() > 1e-5))
        return false;
    points.RemoveAll(true);
    params.RemoveAll(true);
    locations.RemoveAll(true);
    const size_t faceCount = getFaceCount();
    const size_t vertexCount = getVertexCount();
    for (size_t k = 0; k < faceCount; ++k) {
        QEL_3dPoint point;
        double s, w[4];
        Code code;
        const FaceHit result = intersectFace(k, vertexCount, p, d, point, s, w, code);
        if (result == FaceHit::Parallel)
            return false;
        if (result == FaceHit::Miss || (forwardOnly && !(s >= 0.0)))
            continue;
        // The three lists grow together, so entry i of each describes the same hit. The order is
        // that of the faces, not of t.
        points.Append(point);
        params.Append(s);
        locations.Append(QEL_MeshAdapterParameter(k, w, code));
    }
    // True means that no crossed face was nearly parallel; the lists may still be empty.
    return true;
}
