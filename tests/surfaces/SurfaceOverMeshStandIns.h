/*
 * Replaces general mesh searches by exact arithmetic on a flat grid, so that tests can predict
 * projected points. The grid computes vertices, faces and locations from indices and stores no
 * lists. The three search functions recover the grid from a mesh handle and reduce their task to
 * clamping x and y into it; for another kind of mesh they report no location. A guard object puts
 * them into static function pointers shared by the whole program and restores the defaults when it
 * ends, so it must be alive during each call meant to use them.
 */
#pragma once

// A triangulated grid mesh in the plane z = 0 and closed-form stand-ins for the searches a
// surface over a mesh makes on it (feet, line hits, the border point nearest to a line). The
// grid has n x m cells of size h, vertex (i, j) at (i h, j h, 0) with index j (n + 1) + i, and
// each cell cut along its diagonal from (i, j) to (i + 1, j + 1) into faces 2 c and 2 c + 1,
// c = j n + i.
#include <algorithm>
#include <cmath>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/surfaces/detail/SurfaceOverServices.h"
#include "qel/utils/DistUtils.h"

namespace surface_over_test {

// Its three numbers do not change after construction. A valid grid has at least one cell in each
// direction and a positive cell size; locating a point relies on this, as it divides by the size
// and subtracts 1 from the counts.
class GridMesh : public QEL_MeshAdapter {
public:
    GridMesh(std::size_t n, std::size_t m, double h) : m_n(n), m_m(m), m_h(h) {}

    std::size_t n() const { return m_n; }
    std::size_t m() const { return m_m; }
    double h() const { return m_h; }
    std::size_t vertexIndex(std::size_t i, std::size_t j) const { return j * (m_n + 1) + i; }

    // The location of (x, y) clamped into the grid; clamped tells whether it was moved.
    QEL_MeshAdapterParameter locate(double x, double y, QEL_3dPoint& at, bool& clamped) const
    {
        // NaN would pass through min and max unchanged and then reach a cast to an integer, which
        // is undefined for it. Reporting clamped = true makes the callers treat the point as a
        // miss.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            at = QEL_3dPoint::Unset;
            clamped = true;
            return QEL_MeshAdapterParameter();
        }
        const double X = std::min(std::max(x, 0.0), m_n * m_h), Y = std::min(std::max(y, 0.0), m_m * m_h);
        // The comparison is exact, so a point on the border itself still counts as on the mesh.
        clamped = X != x || Y != y;
        at = QEL_3dPoint(X, Y, 0);
        // A point on the far border belongs to the last cell: X = 1 with h = 0.1 and n = 10 gives
        // 10, cut to 9, and then s = 1.
        const std::size_t i = std::min(static_cast<std::size_t>(X / m_h), m_n - 1);
        const std::size_t j = std::min(static_cast<std::size_t>(Y / m_h), m_m - 1);
        const double s = X / m_h - double(i), t = Y / m_h - double(j);
        const std::size_t c = j * m_n + i;
        // On or below the diagonal lies the first face. For (0.37, 0.22) with h = 0.1 and n = 10:
        // i = 3, j = 2, s = 0.7, t = 0.2, c = 23, so face 46 with weights 0.3, 0.5, 0.2. The
        // weights follow the corner order of getFace, and the fourth is 0 for a triangle.
        if (s >= t) {
            const double w[4] = {1 - s, s - t, t, 0};
            return QEL_MeshAdapterParameter(2 * c, w, QEL_MeshAdapterParameter::TRIANGLE);
        }
        // Above the diagonal the corners are (0, 0), (1, 1), (0, 1) of the cell, so the weights s
        // and t - s add up to t in y, while s alone gives x.
        const double w[4] = {1 - t, s, t - s, 0};
        return QEL_MeshAdapterParameter(2 * c + 1, w, QEL_MeshAdapterParameter::TRIANGLE);
    }

    bool isValid() const override { return m_n > 0 && m_m > 0 && m_h > 0; }
    // The clone is again a GridMesh, so the search functions recognise the mesh of a deeply cloned
    // surface too.
    QEL_Geometry_ptr clone() const override
    {
        QEL_Geometry_ptr p;
        p.Create(new GridMesh(m_n, m_m, m_h));
        return p;
    }
    bool getBoundingBox(QEL_BoundingBox3d& box) const override
    {
        box.reset();
        box.expandBy(QEL_3dPoint(0, 0, 0));
        box.expandBy(QEL_3dPoint(m_n * m_h, m_m * m_h, 0));
        return true;
    }
    // The closed forms hold for a grid at the origin in z = 0, so no transformation is accepted.
    bool transform(QEL_Transformation3d const&) override { return false; }
    bool isMutable() const override { return false; }
    std::size_t getVertexCount() const override { return (m_n + 1) * (m_m + 1); }
    QEL_3dPoint getVertex(std::size_t v) const override
    {
        if (v >= getVertexCount())
            return QEL_3dPoint::Unset;
        return QEL_3dPoint(double(v % (m_n + 1)) * m_h, double(v / (m_n + 1)) * m_h, 0);
    }
    bool fetchVertex(std::size_t v, QEL_3fPoint& p) const override
    {
        const QEL_3dPoint q = getVertex(v);
        p = QEL_3fPoint(float(q.x), float(q.y), float(q.z));
        return v < getVertexCount();
    }
    bool fetchVertex(std::size_t v, QEL_3dPoint& p) const override
    {
        // The output is written even for an index out of range, as an unset point; the return
        // value tells the cases apart.
        p = getVertex(v);
        return v < getVertexCount();
    }
    std::size_t getFaceCount() const override { return 2 * m_n * m_m; }
    std::size_t getTriangleCount() const override { return getFaceCount(); }
    std::size_t getQuadCount() const override { return 0; }
    MeshFace getFace(std::size_t f) const override
    {
        if (f >= getFaceCount())
            return MeshFace();
        // Undoes the numbering of the faces. With n = 10, face 46 gives c = 23, i = 3, j = 2 and
        // the vertices 25, 26, 37; face 47 gives 25, 37, 36. Both run counterclockwise seen from
        // above.
        const std::size_t c = f / 2, i = c % m_n, j = c / m_n;
        const std::size_t v0 = vertexIndex(i, j), v1 = v0 + 1, v2 = vertexIndex(i + 1, j + 1), v3 = vertexIndex(i, j + 1);
        return f % 2 == 0 ? MeshFace(v0, v1, v2) : MeshFace(v0, v2, v3);
    }
    bool fetchFace(std::size_t f, MeshFace& face) const override
    {
        face = getFace(f);
        return face.isValid();
    }
    bool storesFaceNormals() const override { return false; }
    QEL_3dVector getFaceNormal(std::size_t) const override { return QEL_3dVector::Unset; }
    bool storesVertexNormals() const override { return false; }
    QEL_3dVector getVertexNormal(std::size_t) const override { return QEL_3dVector::Unset; }
    bool getVertexNeighbours(std::size_t v, QEL_ListOfSizeType& out, bool append) const override
    {
        if (!append)
            out.RemoveAll(true);
        if (v >= getVertexCount())
            return false;
        // Signed numbers, because i - 1 at the left border must become -1 and be rejected; an
        // unsigned index would wrap to a huge value.
        const long i = long(v % (m_n + 1)), j = long(v / (m_n + 1));
        // The edges at a vertex, counterclockwise. (1, 1) and (-1, -1) are the cell diagonals; the
        // other two diagonal steps are not edges of the mesh. An inner vertex has six neighbours,
        // vertex (0, 0) three.
        const long d[6][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 0}, {-1, -1}, {0, -1}};
        for (auto const& e : d)
            if (inGrid(i + e[0], j + e[1]))
                out.Append(vertexIndex(std::size_t(i + e[0]), std::size_t(j + e[1])));
        return true;
    }
    bool getAdjacentFaces(std::size_t v, QEL_ListOfSizeType& out, bool append) const override
    {
        if (!append)
            out.RemoveAll(true);
        if (v >= getVertexCount())
            return false;
        const long i = long(v % (m_n + 1)), j = long(v / (m_n + 1));
        // Cell (i, j): both; (i - 1, j): the first; (i, j - 1): the second; (i - 1, j - 1): both.
        const long cells[4][4] = {{0, 0, 1, 1}, {-1, 0, 1, 0}, {0, -1, 0, 1}, {-1, -1, 1, 1}};
        // c[0] and c[1] are the step to the cell, c[2] and c[3] tell whether its first and second
        // face touch the vertex. An inner vertex collects 2 + 1 + 1 + 2 = 6 faces, the corner (n,
        // 0) just one.
        for (auto const& c : cells) {
            const long ci = i + c[0], cj = j + c[1];
            if (ci < 0 || cj < 0 || ci >= long(m_n) || cj >= long(m_m))
                continue;
            const std::size_t cell = std::size_t(cj) * m_n + std::size_t(ci);
            if (c[2])
                out.Append(2 * cell);
            if (c[3])
                out.Append(2 * cell + 1);
        }
        // The cells are visited from the highest index down, so sorting is needed for ascending
        // faces. When appending, entries already in the list are sorted in with them. The size
        // test avoids taking the address of an element of an empty list.
        if (out.size() > 0)
            std::sort(&out[0], &out[0] + out.size());
        return true;
    }
    bool getFaceNeighbours(std::size_t, QEL_ListOfSizeType&, bool, bool) const override { return false; }
    bool getBoundaries(ListOfQEL_ListOfSizeType& loops, bool append) const override
    {
        if (!append)
            loops.RemoveAll(true);
        // One counterclockwise loop: bottom, right, top, left. Each side leaves out its last
        // vertex because the next side starts with it, so a corner appears once and the first
        // vertex is not repeated at the end. The loop has 2 (n + m) vertices, 40 for a grid of 10
        // x 10.
        QEL_ListOfSizeType loop;
        for (std::size_t i = 0; i < m_n; ++i)
            loop.Append(vertexIndex(i, 0));
        for (std::size_t j = 0; j < m_m; ++j)
            loop.Append(vertexIndex(m_n, j));
        for (std::size_t i = m_n; i > 0; --i)
            loop.Append(vertexIndex(i, m_m));
        for (std::size_t j = m_m; j > 0; --j)
            loop.Append(vertexIndex(0, j));
        loops.Append(loop);
        return true;
    }
    using QEL_MeshAdapter::getClosestPoint;
    bool getClosestPoint(QEL_3dPoint const& p, QEL_3dPoint& closest, QEL_MeshAdapterParameter& location) const override
    {
        bool clamped = false;
        // The nearest point of a flat rectangle is the clamped one, whatever z is. Unlike the
        // projection searches below, this succeeds for points beside the grid too.
        location = locate(p.x, p.y, closest, clamped);
        return std::isfinite(p.x) && std::isfinite(p.y);
    }
    QEL_MeshAdapter_ptr createSubMesh(QEL_ListOfSizeType const&, bool) const override { return QEL_MeshAdapter_ptr(); }

private:
    // Vertices run up to n and m inclusive, one further than cells.
    bool inGrid(long i, long j) const { return i >= 0 && j >= 0 && i <= long(m_n) && j <= long(m_m); }

    std::size_t m_n, m_m;
    double m_h;
};

using Services = qel_detail::SurfaceOverServices;

// Null for a mesh of any other type, which the callers have to test.
inline GridMesh const* gridOf(QEL_MeshAdapter_ptr const& mesh) { return dynamic_cast<GridMesh const*>(mesh.DataPtr()); }

// The starting location has no name because a closed form needs no first guess. Beside the grid
// the result is false, yet foot and location hold the nearest border point: (1.2, 0.5, 0) over the
// unit square gives (1, 0.5, 0) at distance 0.2.
inline bool meshFoot(QEL_3dPoint const& p, QEL_MeshAdapter_ptr const& mesh, QEL_MeshAdapterParameter const&,
                     QEL_3dPoint& foot, QEL_MeshAdapterParameter& location, double* distance)
{
    GridMesh const* grid = gridOf(mesh);
    bool clamped = true;
    if (grid && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
        location = grid->locate(p.x, p.y, foot, clamped);
    } else {
        foot = QEL_3dPoint::Unset;
        location = QEL_MeshAdapterParameter();
    }
    if (distance)
        *distance = foot == QEL_3dPoint::Unset ? QEL_UNSET : p.Dist(foot);
    return !clamped;
}

// Global misses give no location; local ones the clamped point and its location.
inline bool meshLineHit(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh, QEL_MeshAdapterParameter const* start,
                        QEL_3dPoint& hit, QEL_MeshAdapterParameter& location)
{
    GridMesh const* grid = gridOf(mesh);
    const QEL_3dVector d = line.getDirection();
    const QEL_3dPoint o = line.getOrigin();
    hit = QEL_3dPoint::Unset;
    location = QEL_MeshAdapterParameter();
    // Written as a negated comparison so that a NaN direction fails too, along with lines parallel
    // to the plane.
    if (!grid || !(std::fabs(d.z) > 1e-300))
        return false;
    // Solves o.z + s d.z = 0. For o = (1.7, 0.5, 0.5) and d = (1, 0, 1), s = -0.5 and the line
    // meets the plane at (1.2, 0.5), which is clamped to (1, 0.5) on a unit grid.
    const double s = -o.z / d.z;
    bool clamped = true;
    QEL_3dPoint at;
    const QEL_MeshAdapterParameter l = grid->locate(o.x + s * d.x, o.y + s * d.y, at, clamped);
    if (!l.isValid())
        return false;
    // A start location marks a local search. Its clamped point is handed out although the function
    // still returns false.
    if (!clamped || start) {
        hit = at;
        location = l;
    }
    return !clamped;
}

inline void meshEdgePoint(QEL_Line3d const& line, QEL_MeshAdapter_ptr const& mesh, ListOfQEL_ListOfSizeType const& loops,
                          QEL_3dPoint& foot, QEL_MeshAdapterParameter& location, double& distance, std::size_t& loop)
{
    foot = QEL_3dPoint::Unset;
    location = QEL_MeshAdapterParameter();
    distance = QEL_UNSET;
    // Stays at this mark when there is no edge to search, and the other outputs then keep their
    // failure values.
    loop = QEL_MeshAdapterParameter::NO_INDEX;
    GridMesh const* grid = gridOf(mesh);
    if (!grid)
        return;
    double best = HUGE_VAL;
    for (std::size_t k = 0; k < loops.size(); ++k)
        for (std::size_t e = 0; e < loops[k].size(); ++e) {
            // The remainder joins the last vertex back to the first, since loops do not repeat it.
            const QEL_3dPoint a = mesh->getVertex(loops[k][e]), b = mesh->getVertex(loops[k][(e + 1) % loops[k].size()]);
            QEL_3dPoint f;
            double t = 0, dist = HUGE_VAL;
            QEL_DistUtils::closestPoint(line, a, b, f, &t, &dist);
            // Strictly smaller, so of several equally near edges the first one found wins.
            if (dist < best) {
                best = dist;
                foot = f;
                loop = k;
            }
        }
    if (loop == QEL_MeshAdapterParameter::NO_INDEX)
        return;
    bool clamped = false;
    // The coordinates go in by value, so foot can serve as input and output at once.
    location = grid->locate(foot.x, foot.y, foot, clamped);
    distance = best;
}

struct MeshInstalled {
    MeshInstalled()
    {
        Services::meshFoot = &meshFoot;
        Services::meshLineHit = &meshLineHit;
        Services::meshEdgePoint = &meshEdgePoint;
    }
    ~MeshInstalled()
    {
        // Puts back the defaults and not whatever was installed before, so the lifetimes of two
        // such guards must not overlap.
        Services::meshFoot = &Services::defaultMeshFoot;
        Services::meshLineHit = &Services::defaultMeshLineHit;
        Services::meshEdgePoint = &Services::defaultMeshEdgePoint;
    }
    // Destroying a copy would restore the defaults while the first object is still meant to be
    // active.
    MeshInstalled(MeshInstalled const&) = delete;
    MeshInstalled& operator=(MeshInstalled const&) = delete;
};

} // namespace surface_over_test
