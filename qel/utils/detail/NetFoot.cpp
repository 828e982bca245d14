/*
 * Finds the point of a net nearest to a given point, with its fractional (row, column) index and
 * its distance. netFoot starts at the nearest vertex and walks from cell to neighbouring cell
 * while the distance falls; closestNetPoint wraps it for callers with optional outputs. The
 * starting vertex comes from a NetVertexSearch that serves the net, or else from a full scan. Both
 * visit the vertices that scanned selects.
 */
#include "qel/utils/detail/NetFoot.h"

#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/FootSearch.h"

#include <cfloat>
#include <cmath>

namespace qel_detail {
namespace dist {

namespace {

// The rows and columns a vertex scan visits: a closed net's repeated last row or column is left
// out. Nets of fewer than two rows or columns have none.
struct Scanned {
    bool closedRows = false, closedColumns = false;
    size_t rows = 0, columns = 0;
};

Scanned scanned(MatrixOfQEL_3dPoint const& net)
{
    const size_t n = net.rowCount(), m = net.columnCount();
    Scanned s;
    if (n < 2 || m < 2)
        return s;
    s.closedRows = s.closedColumns = true;
    // One pair of end points further apart than EPS, compared as a squared distance, settles that
    // the net is open in this direction.
    for (size_t j = 0; j < m && s.closedRows; ++j)
        s.closedRows = net(0, j).DistSqr(net(n - 1, j)) <= EPS;
    for (size_t i = 0; i < n && s.closedColumns; ++i)
        s.closedColumns = net(i, 0).DistSqr(net(i, m - 1)) <= EPS;
    s.rows = s.closedRows ? n - 1 : n;
    s.columns = s.closedColumns ? m - 1 : m;
    return s;
}

} // namespace

// The search keys are row-major over the scanned columns. m_columns must be initialized before
// m_search, which reads it for the count and in the lambda. With no scanned vertices the lambda is
// never called, so it never divides by zero.
NetVertexSearch::NetVertexSearch(MatrixOfQEL_3dPoint const& net)
    : m_net(&net), m_columns(scanned(net).columns),
      m_search(scanned(net).rows * m_columns,
               [&](size_t k) -> QEL_3dPoint const& { return net(k / m_columns, k % m_columns); })
{
}

void NetVertexSearch::nearest(QEL_3dPoint const& P, size_t& row, size_t& column) const
{
    double sq = 0.0;
    const size_t k = m_search.nearest(P, sq);
    // With 4 scanned columns, key 6 is row 1, column 2. NONE falls back to vertex (0, 0), as the
    // scan in netFoot does.
    row = k == m_search.NONE ? 0 : k / m_columns;
    column = k == m_search.NONE ? 0 : k % m_columns;
}

bool netFoot(QEL_3dPoint const& P, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot, QEL_2dPoint& index, double& dist,
             NetVertexSearch const* search)
{
    const size_t n = net.rowCount(), m = net.columnCount();
    if (n == 0 || m == 0)
        return false;
    if (n == 1 || m == 1) {
        double t = 0.0;
        polygonFoot(
            P, n == 1 ? m : n, [&](size_t k) -> QEL_3dPoint const& { return n == 1 ? net(0, k) : net(k, 0); }, foot, t,
            dist);
        index = n == 1 ? QEL_2dPoint(0.0, t) : QEL_2dPoint(t, 0.0);
        return true;
    }
    if (n == 2 && m == 2) {
        QEL_DistUtils::closestPoint(P, net(0, 0), net(0, 1), net(1, 0), net(1, 1), foot, &index, &dist);
        return true;
    }
    const Scanned scan = scanned(net);
    const bool closedRows = scan.closedRows, closedColumns = scan.closedColumns;
    const size_t rows = scan.rows, columns = scan.columns;
    size_t bi = 0, bj = 0;
    // Ties go to the first vertex in row order on either path, so both start the walk at the same
    // cell.
    if (search && search->serves(net))
        search->nearest(P, bi, bj);
    else {
        double bestSq = HUGE_VAL;
        for (size_t i = 0; i < rows; ++i)
            for (size_t j = 0; j < columns; ++j) {
                const double sq = P.DistSqr(net(i, j));
                if (sq < bestSq) {
                    bestSq = sq;
                    bi = i;
                    bj = j;
                }
            }
    }
    // Cells run to n - 2 and m - 2, so a vertex on the last row or column starts in the cell
    // before it.
    size_t i = bi + 1 >= n ? n - 2 : bi, j = bj + 1 >= m ? m - 2 : bj;
    double best = DBL_MAX;
    foot = net(bi, bj);
    index = QEL_2dPoint(static_cast<double>(bi), static_cast<double>(bj));
    dist = P.Dist(foot);
    // Each step is strictly nearer than the last, so the walk ends.
    for (;;) {
        QEL_3dPoint q;
        QEL_2dPoint st;
        double d = 0.0;
        QEL_DistUtils::closestPoint(P, net(i, j), net(i, j + 1), net(i + 1, j), net(i + 1, j + 1), q, &st, &d);
        // The negated test also ends the walk when d is NaN, keeping the previous foot.
        if (!(d < best))
            break;
        best = d;
        foot = q;
        dist = d;
        index = QEL_2dPoint(static_cast<double>(i) + st[0], static_cast<double>(j) + st[1]);
        // A parameter of exactly 0 or 1 means the foot is on the cell's border, so the neighbour
        // may be nearer. With count 5 and a closed net, cell 0 steps back to 3 and cell 3 steps on
        // to 0; an open net stays put.
        auto move = [](size_t k, double s, size_t count, bool closed) {
            if (s == 0.0)
                return k > 0 ? k - 1 : (closed ? count - 2 : k);
            if (s == 1.0)
                return k + 2 < count ? k + 1 : (closed ? 0 : k);
            return k;
        };
        const size_t ni = move(i, st[0], n, closedRows), nj = move(j, st[1], m, closedColumns);
        if (ni == i && nj == j)
            break;
        i = ni;
        j = nj;
    }
    return true;
}

void closestNetPoint(QEL_3dPoint const& P, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& foot, QEL_2dPoint* index,
                     double* dist, NetVertexSearch const* search)
{
    // For an empty net netFoot returns before writing its outputs, so the caller receives these
    // unset values.
    QEL_2dPoint at = QEL_2dPoint::Unset;
    double d = QEL_UNSET;
    if (!netFoot(P, net, foot, at, d, search))
        foot = QEL_3dPoint::Unset;
    if (index)
        *index = at;
    if (dist)
        *dist = d;
}

} // namespace dist
} // namespace qel_detail
