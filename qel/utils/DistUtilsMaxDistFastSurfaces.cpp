/*
 * Estimates the largest distance between two surfaces, or collects local maxima of it, from
 * sampled point nets instead of a full search. Net points get a foot on the other surface by a
 * search inside a small parameter window. That search starts either from a walk over the quads of
 * the other net (two nets with their own parameter lists) or from the same parameters on a grid
 * common to both surfaces. The single form keeps the farthest pair, while the list forms pick grid
 * peaks through a three-row ring. Both hand their picks to evalMaxDist for refinement, and the
 * list forms then drop near duplicates.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/detail/MaxDistance.h"
#include "qel/utils/detail/MaxDistanceFast.h"

#include <vector>

using namespace qel_detail::dist;

namespace {

using SurfacePair = MaxPair<QEL_3dPoint, QEL_2dPoint, QEL_2dPoint>;

// The walks of a's points over the quads of b.
void walkOnto(MatrixOfQEL_3dPoint const& a, MatrixOfQEL_3dPoint const& b, MatrixOfQEL_2dPoint& index,
              QEL_MatrixOfDouble& dist)
{
    const size_t rA = a.rowCount(), cA = a.columnCount(), rB = b.rowCount(), cB = b.columnCount();
    // A cycle longer than the circling of one vertex can only happen on warped nets; the cap
    // ends it as the turn count does.
    const size_t cap = 2 * (rB + cB);
    // The current quad is kept from one point of a to the next, so a walk starts where the
    // previous one ended and usually needs few moves.
    size_t k = 0, l = 0;
    for (size_t j = 0; j < cA; ++j)
        for (size_t step = 0; step < rA; ++step) {
            // Odd columns run backwards, so that consecutive points are neighbours in the net.
            // With rA = 4, column 0 visits rows 0, 1, 2, 3 and column 1 visits 3, 2, 1, 0; a
            // restart at row 0 would make the walk cross the whole of b again.
            const size_t i = j % 2 == 0 ? step : rA - 1 - step;
            QEL_3dPoint const& P = a(i, j);
            // Last move in each direction and the signed number of quarter turns around a vertex,
            // both for this point only.
            int lastK = 0, lastL = 0, turns = 0;
            for (size_t moves = 0;; ++moves) {
                QEL_3dPoint foot;
                QEL_2dPoint st(0.5, 0.5);
                double d = 0.0;
                QEL_DistUtils::closestPoint(P, b(k, l), b(k, l + 1), b(k + 1, l), b(k + 1, l + 1), foot, &st, &d);
                // Written on each move, so the last measured quad's foot remains. The integer part
                // names the quad and the fraction the place in it: quad (2, 3) with st = (0.25, 1)
                // gives (2.25, 4).
                index(i, j) = QEL_2dPoint(static_cast<double>(k) + st[0], static_cast<double>(l) + st[1]);
                dist(i, j) = d;
                const double s = st[0], t = st[1];
                int mk = 0, ml = 0;
                // A foot exactly on a quad edge means the nearest place may lie beyond it, so the
                // walk crosses that edge. It does not go straight back over the edge it came
                // through, which would make it swing between two quads. Quads end at row rB - 2:
                // with rB = 5 and k = 3 there is no further quad, and the walk stays in that
                // direction.
                if (s == 1.0 && lastK != -1 && k + 2 < rB)
                    mk = 1;
                else if (s == 0.0 && lastK != 1 && k > 0)
                    mk = -1;
                if (t == 1.0 && lastL != -1 && l + 2 < cB)
                    ml = 1;
                else if (t == 0.0 && lastL != 1 && l > 0)
                    ml = -1;
                // The step may be -1, hence the signed arithmetic; the tests on k and l above keep
                // the result within the quads of b.
                k = static_cast<size_t>(static_cast<long long>(k) + mk);
                l = static_cast<size_t>(static_cast<long long>(l) + ml);
                lastK = mk;
                lastL = ml;
                if (mk == 0 && ml == 0)
                    break;
                // Circling a vertex shows up as single-direction moves with the foot in a corner.
                // One way round gives (1,1) moving in k, (0,1) moving in l, (0,0) moving in k and
                // (1,0) moving in l, each adding 1, so the fourth move closes the circle with
                // turns = 4. The other way round counts down to -4. Diagonal moves and feet inside
                // an edge leave the count alone.
                if ((mk != 0) != (ml != 0)) {
                    if ((s == 0.0 && t == 0.0) || (s == 1.0 && t == 1.0))
                        turns += mk != 0 ? 1 : -1;
                    else if ((s == 1.0 && t == 0.0) || (s == 0.0 && t == 1.0))
                        turns += ml != 0 ? 1 : -1;
                    if (turns >= 4 || turns <= -4)
                        break;
                }
                // When the walk ends here or by the turn count, k and l already name the next
                // quad, which was not measured. The results still belong to the last measured one,
                // and the next point of a starts from the new quad.
                if (moves + 1 >= cap)
                    break;
            }
        }
}

bool inNet(QEL_ListOfDouble const& u, QEL_ListOfDouble const& v, size_t i, size_t j)
{
    // A caller's net may have more rows or columns than its parameter lists; such points have no
    // parameters and are skipped.
    return i < u.size() && j < v.size();
}

// The mutual projection of two nets and, per direction, the points of one net with their walks'
// ends on the other net, their own sample lists and the other surface's.
struct TwoNets {
    // on2 and dist1 have the shape of net1 and tell where its points land on net2 and how far
    // away; on1 and dist2 do the same for net2 on net1.
    MatrixOfQEL_2dPoint on2, on1;
    QEL_MatrixOfDouble dist1, dist2;
    TwoNets(MatrixOfQEL_3dPoint const& net1, MatrixOfQEL_3dPoint const& net2)
    {
        closestNetPoints(net1, net2, on2, on1, dist1, dist2);
    }
};
// View of one direction of the projection, so that the same loop serves both. u and v belong to
// the net being read, ou and ov to the surface it is projected onto, and first tells whether that
// net is net1. The members are references, so the TwoNets, the lists and the surfaces must outlive
// it.
struct NetPass {
    bool first;
    MatrixOfQEL_3dPoint const& net;
    MatrixOfQEL_2dPoint const& index;
    QEL_MatrixOfDouble const& dist;
    QEL_ListOfDouble const &u, &v, &ou, &ov;
    QEL_Surface3d_ptr const& other;
};
NetPass passOf(TwoNets const& t, bool first, QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2,
               QEL_ListOfDouble const& u1, QEL_ListOfDouble const& v1, QEL_ListOfDouble const& u2,
               QEL_ListOfDouble const& v2, MatrixOfQEL_3dPoint const& net1, MatrixOfQEL_3dPoint const& net2)
{
    if (first)
        return NetPass{true, net1, t.on2, t.dist1, u1, v1, u2, v2, s2};
    // The second direction swaps all roles: points of net2, their walk ends on net1, and surface 1
    // as the target.
    return NetPass{false, net2, t.on1, t.dist2, u2, v2, u1, v1, s1};
}

// The two-net form: the best net point whose walk ended off the other net's border, refined.
double twoNetFast(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_ListOfDouble const& u1,
                  QEL_ListOfDouble const& v1, QEL_ListOfDouble const& u2, QEL_ListOfDouble const& v2,
                  MatrixOfQEL_3dPoint const& net1, MatrixOfQEL_3dPoint const& net2, QEL_3dPoint* point1,
                  QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    if (!usableSurface(s1) || !usableSurface(s2))
        return failPair(point1, point2, uv1, uv2);
    const TwoNets nets(net1, net2);
    SurfacePair cand;
    QEL_Interval U1, V1, U2, V2;
    // The best pair carries over from the first direction to the second, so points of net2 must
    // beat what net1 has already given.
    for (int k = 0; k < 2; ++k) {
        const NetPass p = passOf(nets, k == 0, s1, s2, u1, v1, u2, v2, net1, net2);
        const bool first = p.first;
        QEL_ListOfDouble const &u = p.u, &v = p.v, &ou = p.ou, &ov = p.ov;
        for (size_t i = 0; i < p.index.rowCount(); ++i)
            for (size_t j = 0; j < p.index.columnCount(); ++j) {
                QEL_2dPoint const& at = p.index(i, j);
                // The distance to the other net acts as a cheap filter: with cand.d = 1.0, a point
                // at net distance 0.8 is passed over without a surface search. The negated
                // comparison also rejects a NaN.
                if (QEL_DistUtils::atBorder(ou, ov, at) || !(p.dist(i, j) > cand.d) || !inNet(u, v, i, j))
                    continue;
                // U and V are kept in variables because they go to the search and, if the point
                // wins, on to the refinement.
                QEL_Interval U = QEL_DistUtils::getRange(ou, at[0], 1), V = QEL_DistUtils::getRange(ov, at[1], 1);
                QEL_3dPoint foot;
                QEL_2dPoint f = QEL_2dPoint::Unset;
                double d = QEL_UNSET;
                QEL_DistUtils::closestPoint(p.net(i, j), p.other, QEL_DistUtils::getParameter(ou, ov, at), U, V, foot,
                                            &f, &d, nullptr);
                // The distance to the surface can be smaller than the one to the net, so it has to
                // beat the best pair again.
                if (!isFinite(d) || !isFinitePoint(f) || !isFinitePoint(foot) || !(d > cand.d))
                    continue;
                // p1, t1, U1 and V1 belong to surface 1 in both directions. In the second one the
                // net point therefore goes to the side of surface 2 and the foot to the side of
                // surface 1.
                cand.d = d;
                (first ? cand.p1 : cand.p2) = p.net(i, j);
                (first ? cand.p2 : cand.p1) = foot;
                (first ? cand.t1 : cand.t2) = QEL_2dPoint(u[i], v[j]);
                (first ? cand.t2 : cand.t1) = f;
                (first ? U1 : U2) = QEL_DistUtils::getRange(u, i, 1);
                (first ? V1 : V2) = QEL_DistUtils::getRange(v, j, 1);
                (first ? U2 : U1) = U;
                (first ? V2 : V1) = V;
            }
    }
    // Without a candidate there is nothing to refine from.
    if (cand.d < 0.0)
        return failPair(point1, point2, uv1, uv2);
    // The refinement writes into its own pair, so a result that is not finite leaves the sampled
    // candidate intact as the answer.
    SurfacePair local;
    local.d = QEL_DistUtils::evalMaxDist(s1, s2, cand.t1, cand.t2, U1, V1, U2, V2, &local.p1, &local.p2, &local.t1,
                                         &local.t2);
    return writePair(isFinite(local.d) ? local : cand, point1, point2, uv1, uv2);
}

// The parameter windows of a common grid.
struct Grid {
    // Refers to the caller's lists and reads their first and last entries on construction, so both
    // lists must be non-empty; the callers test this first. Wu and Wv span the whole grid, and the
    // windows around single parameters are taken with respect to them.
    QEL_ListOfDouble const& u;
    QEL_ListOfDouble const& v;
    QEL_Interval Wu, Wv;
    Grid(QEL_ListOfDouble const& u_, QEL_ListOfDouble const& v_)
        : u(u_), v(v_), Wu(u_[0], u_[u_.size() - 1]), Wv(v_[0], v_[v_.size() - 1])
    {
    }
    QEL_Interval wu(double t) const { return windowOf(t, Wu); }
    QEL_Interval wv(double t) const { return windowOf(t, Wv); }
};

// The foot of q on a surface from start within copies of the windows; d < 0 when it fails.
void footInWindows(QEL_Surface3d_ptr const& surface, QEL_3dPoint const& q, QEL_2dPoint const& start, QEL_Interval U,
                   QEL_Interval V, QEL_3dPoint& foot, QEL_2dPoint& uv, double& d, QEL_CurveSide* sides)
{
    d = QEL_UNSET;
    uv = QEL_2dPoint::Unset;
    QEL_DistUtils::closestPoint(q, surface, start, U, V, foot, &uv, &d, sides);
    // A failed search becomes -1, which is below any real distance, so callers can compare
    // distances without a separate success flag.
    if (!isFinite(d) || !isFinitePoint(uv) || !isFinitePoint(foot))
        d = -1.0;
}

double commonFast(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_ListOfDouble const& u,
                  QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net1, MatrixOfQEL_3dPoint const& net2,
                  QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    if (!usableSurface(s1) || !usableSurface(s2) || u.size() == 0 || v.size() == 0)
        return failPair(point1, point2, uv1, uv2);
    // A net that does not match the grid is left out on its own; the other one can still supply
    // the pair.
    const bool takes[2] = {matchingNet(u, v, net1), matchingNet(u, v, net2)};
    const Grid grid(u, v);
    SurfacePair cand;
    for (size_t i = 0; i < u.size(); ++i) {
        const QEL_Interval wu = grid.wu(u[i]);
        for (size_t j = 0; j < v.size(); ++j) {
            const QEL_Interval wv = grid.wv(v[j]);
            // The grid parameters serve for both surfaces: they are exact for the net point and
            // only the starting guess for its foot on the other surface.
            const QEL_2dPoint own(u[i], v[j]);
            for (int k = 0; k < 2; ++k) {
                if (!takes[k])
                    continue;
                const bool first = k == 0;
                QEL_3dPoint const& q = (first ? net1 : net2)(i, j);
                QEL_3dPoint foot;
                QEL_2dPoint f;
                double d = -1.0;
                // Preset to an end, so a foot counts only if the search reports it as inside the
                // window in both directions.
                QEL_CurveSide sides[2] = {QEL_CURVE_START, QEL_CURVE_START};
                footInWindows(first ? s2 : s1, q, own, wu, wv, foot, f, d, sides);
                // A foot on the window's edge may just be where the window cut the search off, and
                // its distance would then be too large to trust as a maximum.
                if (!(d > cand.d) || sides[0] != QEL_CURVE_NEITHER_END || sides[1] != QEL_CURVE_NEITHER_END)
                    continue;
                cand.d = d;
                (first ? cand.p1 : cand.p2) = q;
                (first ? cand.p2 : cand.p1) = foot;
                (first ? cand.t1 : cand.t2) = own;
                (first ? cand.t2 : cand.t1) = f;
            }
        }
    }
    if (cand.d < 0.0)
        return failPair(point1, point2, uv1, uv2);
    // The windows are laid anew around the parameters of the winning pair, since the foot may have
    // moved away from the grid parameters its search started from.
    QEL_Interval U1 = grid.wu(cand.t1[0]), V1 = grid.wv(cand.t1[1]), U2 = grid.wu(cand.t2[0]),
                 V2 = grid.wv(cand.t2[1]);
    SurfacePair local;
    local.d = QEL_DistUtils::evalMaxDist(s1, s2, cand.t1, cand.t2, U1, V1, U2, V2, &local.p1, &local.p2, &local.t1,
                                         &local.t2);
    return writePair(isFinite(local.d) ? local : cand, point1, point2, uv1, uv2);
}

// The grid of s1's knot vectors when both are NURBS surfaces whose knot vectors differ in u or
// in v; false otherwise.
bool commonGrid(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_ListOfDouble& u, QEL_ListOfDouble& v)
{
    const QEL_NurbsSurface3d_ptr n1(s1), n2(s2);
    // The pointer conversion yields null for a surface of another kind, and the callers then
    // sample each surface on its own.
    if (n1.IsNull() || n2.IsNull())
        return false;
    QEL_KnotVector const& ku = n1->getKnotVector(QEL_PARAM_U);
    QEL_KnotVector const& kv = n1->getKnotVector(QEL_PARAM_V);
    // Equal knot vectors in both directions give no common grid here; one differing direction is
    // enough for it. u and v are not touched on this path.
    if (!(ku != n2->getKnotVector(QEL_PARAM_U)) && !(kv != n2->getKnotVector(QEL_PARAM_V)))
        return false;
    QEL_ConstructionUtils::getDiscretePar(ku, u, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    QEL_ConstructionUtils::getDiscretePar(kv, v, nullptr, QEL_ConstructionUtils::MinSize, 0, 0);
    return true;
}

// Samples a surface on its own parameters, with the same minimum size in u and v, and fills the
// lists and the net together so that net(i, j) belongs to (u[i], v[j]).
void ownSamples(QEL_Surface3d_ptr const& s, QEL_ListOfDouble& u, QEL_ListOfDouble& v, MatrixOfQEL_3dPoint& net)
{
    const size_t m = QEL_ConstructionUtils::MinSize;
    QEL_ConstructionUtils::getDiscretization(s, u, v, net, nullptr, nullptr, m, m, 0, 0, 0, 0);
}

// The list forms.

struct Candidate {
    // A grid peak waiting for refinement: its parameters on both surfaces and the window around
    // each.
    QEL_2dPoint uv1, uv2;
    QEL_Interval U1, V1, U2, V2;
};

// Three rows of distances and foot parameters of one net, row i in ring row i mod 3.
class Ring {
public:
    // A peak test needs just the row above, its own row and the row below, so three rows are
    // enough whatever the size of the net. Row i overwrites row i - 3, hence points must be
    // entered row by row, and d and uv of (i, j) must be set before peaks(i, j) is called.
    Ring(size_t columns, size_t rows) : m_columns(columns), m_rows(rows), m_d(3 * columns, -1.0), m_uv(3 * columns) {}
    double& d(size_t i, size_t j) { return m_d[(i % 3) * m_columns + j]; }
    QEL_2dPoint& uv(size_t i, size_t j) { return m_uv[(i % 3) * m_columns + j]; }
    // The positions that point (i, j) completes, each with its four neighbours known, in order;
    // a position counts when above the threshold and not below a neighbour inside the net.
    template <class Add>
    void peaks(size_t i, size_t j, double threshold, Add add)
    {
        // The newest point is the lower right diagonal neighbour of the tested one. In a 6 by 8
        // net, (3, 4) releases (2, 3), which is compared with (1, 3), (3, 3), (2, 2) and (2, 4);
        // rows 1, 2 and 3 then lie in ring rows 1, 2 and 0.
        if (i >= 1 && j >= 1)
            test(i - 1, j - 1, {i >= 2, true, j >= 2, true}, threshold, add);
        // In the last row there is no row below to wait for, so a position is ready as soon as its
        // right neighbour is in.
        if (i + 1 == m_rows && j >= 2)
            test(i, j - 1, {true, false, true, true}, threshold, add);
        // In the last column there is no right neighbour, so a position is ready once the point
        // below it is in.
        if (i >= 2 && j + 1 == m_columns)
            test(i - 1, j, {true, true, true, false}, threshold, add);
    }

private:
    // Which neighbours exist inside the net. A false flag keeps test from reading outside it,
    // where a - 1 or b - 1 would wrap around at 0.
    struct Sides {
        bool up, down, left, right;
    };
    template <class Add>
    void test(size_t a, size_t b, Sides s, double threshold, Add add)
    {
        // Equal neighbours do not rule each other out, so a flat top can give several candidates;
        // those that end up close together after refinement are merged by dropNear. A neighbour
        // without a foot holds -1 and does not hinder a peak.
        const double c = d(a, b);
        if (!(c > threshold) || (s.up && c < d(a - 1, b)) || (s.down && c < d(a + 1, b)) ||
            (s.left && c < d(a, b - 1)) || (s.right && c < d(a, b + 1)))
            return;
        add(a, b);
    }
    size_t m_columns, m_rows;
    std::vector<double> m_d;
    std::vector<QEL_2dPoint> m_uv;
};

// A null list means that the caller does not want that output.
template <class List>
void clearIf(List* list)
{
    if (list)
        list->RemoveAll(true);
}

void clearLists(QEL_ListOfDouble& dists, ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2,
                ListOfQEL_2dPoint* uv1, ListOfQEL_2dPoint* uv2)
{
    dists.RemoveAll(true);
    clearIf(points1);
    clearIf(points2);
    clearIf(uv1);
    clearIf(uv2);
}

// Removes, of two entries within tolerance in both parameters of one surface, the nearer one
// (the later on equal distances), keeping the order of the rest.
template <class Param>
void dropNear(std::vector<SurfacePair>& entries, QEL_2dVector const& tol, Param param)
{
    for (size_t k = 0; k < entries.size(); ++k)
        for (size_t m = k + 1; m < entries.size();) {
            // The accessors return points by value; binding them to const references keeps the
            // copies alive for this round, so an erase below does not affect them.
            QEL_2dPoint const &a = param(entries[k]), &b = param(entries[m]);
            // Both parameters must be close; entries that share only u or only v are kept.
            if (!(std::fabs(a[0] - b[0]) < tol[0] && std::fabs(a[1] - b[1]) < tol[1])) {
                ++m;
                continue;
            }
            // Once entry k is gone, another entry stands at k and has to be compared with
            // everything behind it, hence the reset of m. Three close entries with distances 3, 5,
            // 4 become 5, 4 and then 5.
            if (entries[k].d < entries[m].d) {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(k));
                m = k + 1;
            } else {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(m));
            }
        }
}

size_t finishLists(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, std::vector<Candidate> const& candidates,
                   QEL_ListOfDouble& dists, ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2,
                   ListOfQEL_2dPoint* uv1, ListOfQEL_2dPoint* uv2)
{
    std::vector<SurfacePair> entries;
    entries.reserve(candidates.size());
    for (Candidate const& c : candidates) {
        SurfacePair e;
        // The candidates are const, so the refinement works on copies of their windows.
        QEL_Interval U1 = c.U1, V1 = c.V1, U2 = c.U2, V2 = c.V2;
        e.d = QEL_DistUtils::evalMaxDist(s1, s2, c.uv1, c.uv2, U1, V1, U2, V2, &e.p1, &e.p2, &e.t1, &e.t2);
        // A failed refinement is no maximum.
        if (isFinite(e.d) && !vanishes(e.d, e.p1))
            entries.push_back(e);
    }
    // Runs after the refinement, because different grid peaks can climb to the same maximum. There
    // is one pass per surface, so closeness on either surface is enough to drop an entry.
    dropNear(entries, 10.0 * s1->getParameterSnapTolerances(), [](SurfacePair const& e) { return e.t1; });
    dropNear(entries, 10.0 * s2->getParameterSnapTolerances(), [](SurfacePair const& e) { return e.t2; });
    // The requested lists grow in step, so equal positions in them describe the same pair. The
    // order is that in which the peaks were found, not that of the distances.
    for (SurfacePair const& e : entries) {
        dists.Append(e.d);
        if (points1)
            points1->Append(e.p1);
        if (points2)
            points2->Append(e.p2);
        if (uv1)
            uv1->Append(e.t1);
        if (uv2)
            uv2->Append(e.t2);
    }
    // Equals the number of maxima because the callers empty dists beforehand.
    return dists.size();
}

size_t twoNetMaxima(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_ListOfDouble const& u1,
                    QEL_ListOfDouble const& v1, QEL_ListOfDouble const& u2, QEL_ListOfDouble const& v2,
                    MatrixOfQEL_3dPoint const& net1, MatrixOfQEL_3dPoint const& net2, QEL_ListOfDouble& dists,
                    ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2, ListOfQEL_2dPoint* uv1,
                    ListOfQEL_2dPoint* uv2)
{
    clearLists(dists, points1, points2, uv1, uv2);
    if (!usableSurface(s1) || !usableSurface(s2))
        return 0;
    const TwoNets nets(net1, net2);
    std::vector<Candidate> candidates;
    for (int k = 0; k < 2; ++k) {
        const NetPass p = passOf(nets, k == 0, s1, s2, u1, v1, u2, v2, net1, net2);
        const bool first = p.first;
        MatrixOfQEL_2dPoint const& index = p.index;
        QEL_ListOfDouble const &u = p.u, &v = p.v, &ou = p.ou, &ov = p.ov;
        // A fresh ring for each direction, as the two nets can differ in size.
        Ring ring(index.columnCount(), index.rowCount());
        // Called from within ring.peaks, while the row of (a, b) is still held. The foot comes
        // from the ring, whereas the walk's end is read from the full index matrix to rebuild the
        // window the foot was searched in.
        auto add = [&](size_t a, size_t b) {
            if (!inNet(u, v, a, b))
                return;
            QEL_2dPoint const& at = index(a, b);
            Candidate c;
            (first ? c.uv1 : c.uv2) = QEL_2dPoint(u[a], v[b]);
            (first ? c.uv2 : c.uv1) = ring.uv(a, b);
            (first ? c.U1 : c.U2) = QEL_DistUtils::getRange(u, a, 1);
            (first ? c.V1 : c.V2) = QEL_DistUtils::getRange(v, b, 1);
            (first ? c.U2 : c.U1) = QEL_DistUtils::getRange(ou, at[0], 1);
            (first ? c.V2 : c.V1) = QEL_DistUtils::getRange(ov, at[1], 1);
            candidates.push_back(c);
        };
        for (size_t i = 0; i < index.rowCount(); ++i)
            for (size_t j = 0; j < index.columnCount(); ++j) {
                QEL_2dPoint const& at = index(i, j);
                // The slot still holds the point three rows up. Without the reset, a point whose
                // walk ended on the border would pass on that old distance as its own.
                ring.d(i, j) = -1.0;
                ring.uv(i, j) = QEL_2dPoint::Unset;
                if (!QEL_DistUtils::atBorder(ou, ov, at)) {
                    QEL_3dPoint foot;
                    footInWindows(p.other, p.net(i, j), QEL_DistUtils::getParameter(ou, ov, at),
                                  QEL_DistUtils::getRange(ou, at[0], 1), QEL_DistUtils::getRange(ov, at[1], 1), foot,
                                  ring.uv(i, j), ring.d(i, j), nullptr);
                }
                // Points whose distance does not exceed EPS are no candidates, which leaves out
                // places where the surfaces touch.
                ring.peaks(i, j, EPS, add);
            }
    }
    return finishLists(s1, s2, candidates, dists, points1, points2, uv1, uv2);
}

size_t commonMaxima(QEL_Surface3d_ptr const& s1, QEL_Surface3d_ptr const& s2, QEL_ListOfDouble const& u,
                    QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net1, MatrixOfQEL_3dPoint const& net2,
                    QEL_ListOfDouble& dists, ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2,
                    ListOfQEL_2dPoint* uv1, ListOfQEL_2dPoint* uv2)
{
    clearLists(dists, points1, points2, uv1, uv2);
    if (!usableSurface(s1) || !usableSurface(s2) || u.size() == 0 || v.size() == 0)
        return 0;
    const bool takes[2] = {matchingNet(u, v, net1), matchingNet(u, v, net2)};
    const Grid grid(u, v);
    // Both nets are read in the same double loop, so each needs its own ring.
    Ring rings[2] = {Ring(v.size(), u.size()), Ring(v.size(), u.size())};
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < u.size(); ++i) {
        const QEL_Interval wu = grid.wu(u[i]);
        for (size_t j = 0; j < v.size(); ++j) {
            const QEL_Interval wv = grid.wv(v[j]);
            for (int k = 0; k < 2; ++k) {
                if (!takes[k])
                    continue;
                const bool first = k == 0;
                Ring& ring = rings[k];
                // The foot point itself is not kept; the refinement starts from the parameters and
                // computes the points anew. No sides are requested either, so feet on a window's
                // edge stay in the comparison here, unlike in commonFast.
                QEL_3dPoint foot;
                footInWindows(first ? s2 : s1, (first ? net1 : net2)(i, j), QEL_2dPoint(u[i], v[j]), wu, wv, foot,
                              ring.uv(i, j), ring.d(i, j), nullptr);
                // No threshold here; a sample whose search failed (d < 0) is no candidate.
                ring.peaks(i, j, -0.5, [&](size_t a, size_t b) {
                    Candidate c;
                    (first ? c.uv1 : c.uv2) = QEL_2dPoint(u[a], v[b]);
                    (first ? c.uv2 : c.uv1) = ring.uv(a, b);
                    // Both windows come from the grid around the pair's own parameters, so one
                    // rule serves for the net side and the foot side.
                    c.U1 = grid.wu(c.uv1[0]);
                    c.V1 = grid.wv(c.uv1[1]);
                    c.U2 = grid.wu(c.uv2[0]);
                    c.V2 = grid.wv(c.uv2[1]);
                    candidates.push_back(c);
                });
            }
        }
    }
    return finishLists(s1, s2, candidates, dists, points1, points2, uv1, uv2);
}

} // namespace

namespace qel_detail {
namespace dist {

void closestNetPoints(MatrixOfQEL_3dPoint const& a, MatrixOfQEL_3dPoint const& b, MatrixOfQEL_2dPoint& aOnB,
                      MatrixOfQEL_2dPoint& bOnA, QEL_MatrixOfDouble& distA, QEL_MatrixOfDouble& distB)
{
    // The results are sized before the walks, which write by index and do not resize.
    aOnB.resize(a.rowCount(), a.columnCount());
    distA.resize(a.rowCount(), a.columnCount());
    bOnA.resize(b.rowCount(), b.columnCount());
    distB.resize(b.rowCount(), b.columnCount());
    // Without two rows and two columns a net has no quad, and the walk would read corners that do
    // not exist.
    if (a.rowCount() < 2 || a.columnCount() < 2 || b.rowCount() < 2 || b.columnCount() < 2)
        return;
    walkOnto(a, b, aOnB, distA);
    walkOnto(b, a, bOnA, distB);
}

} // namespace dist
} // namespace qel_detail

double QEL_DistUtils::evalMaxDistFast(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                      QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    if (!usableSurface(surface1) || !usableSurface(surface2))
        return failPair(point1, point2, uv1, uv2);
    QEL_ListOfDouble u1, v1, u2, v2;
    MatrixOfQEL_3dPoint net1, net2;
    // The grid comes from surface 1 alone, and surface 2 is evaluated at the same parameters, so
    // equal indices in net1 and net2 mean equal parameters.
    if (commonGrid(surface1, surface2, u1, v1)) {
        QEL_ConstructionUtils::evalNet(surface1, u1, v1, net1);
        QEL_ConstructionUtils::evalNet(surface2, u1, v1, net2);
        const double d = commonFast(surface1, surface2, u1, v1, net1, net2, point1, point2, uv1, uv2);
        // If the common grid yields no pair, for example because the feet lay on the edges of
        // their windows, the surfaces are sampled separately and projected net onto net.
        if (d != QEL_UNSET)
            return d;
    }
    ownSamples(surface1, u1, v1, net1);
    ownSamples(surface2, u2, v2, net2);
    return twoNetFast(surface1, surface2, u1, v1, u2, v2, net1, net2, point1, point2, uv1, uv2);
}

// For nets the caller already has: net1(i, j) must be the point of surface1 at (u1[i], v1[j]), and
// likewise for net2, since these parameters are taken as exact for the net points.
double QEL_DistUtils::evalMaxDistFast(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                      QEL_ListOfDouble const& u1, QEL_ListOfDouble const& v1,
                                      QEL_ListOfDouble const& u2, QEL_ListOfDouble const& v2,
                                      MatrixOfQEL_3dPoint const& net1, MatrixOfQEL_3dPoint const& net2,
                                      QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    return twoNetFast(surface1, surface2, u1, v1, u2, v2, net1, net2, point1, point2, uv1, uv2);
}

// Here one pair of lists describes both nets. There is no fallback to separate samples if no pair
// is found.
double QEL_DistUtils::evalMaxDistFast(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                      QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                      MatrixOfQEL_3dPoint const& net1, MatrixOfQEL_3dPoint const& net2,
                                      QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    return commonFast(surface1, surface2, u, v, net1, net2, point1, point2, uv1, uv2);
}

size_t QEL_DistUtils::evalMaxDistsFast(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                       QEL_ListOfDouble& dists, ListOfQEL_3dPoint* points1,
                                       ListOfQEL_3dPoint* points2, ListOfQEL_2dPoint* uv1, ListOfQEL_2dPoint* uv2)
{
    if (!usableSurface(surface1) || !usableSurface(surface2))
        return 0;
    QEL_ListOfDouble u1, v1, u2, v2;
    MatrixOfQEL_3dPoint net1, net2;
    if (commonGrid(surface1, surface2, u1, v1)) {
        QEL_ConstructionUtils::evalNet(surface1, u1, v1, net1);
        QEL_ConstructionUtils::evalNet(surface2, u1, v1, net2);
        // Unlike in the single form, the result of the common grid is final, even when no maximum
        // was found.
        return commonMaxima(surface1, surface2, u1, v1, net1, net2, dists, points1, points2, uv1, uv2);
    }
    ownSamples(surface1, u1, v1, net1);
    ownSamples(surface2, u2, v2, net2);
    return twoNetMaxima(surface1, surface2, u1, v1, u2, v2, net1, net2, dists, points1, points2, uv1, uv2);
}

size_t QEL_DistUtils::evalMaxDistsFast(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                       QEL_ListOfDouble const& u1, QEL_ListOfDouble const& v1,
                                       QEL_ListOfDouble const& u2, QEL_ListOfDouble const& v2,
                                       MatrixOfQEL_3dPoint const& net1, MatrixOfQEL_3dPoint const& net2,
                                       QEL_ListOfDouble& dists, ListOfQEL_3dPoint* points1,
                                       ListOfQEL_3dPoint* points2, ListOfQEL_2dPoint* uv1, ListOfQEL_2dPoint* uv2)
{
    return twoNetMaxima(surface1, surface2, u1, v1, u2, v2, net1, net2, dists, points1, points2, uv1, uv2);
}

// Both nets must be sampled at the same u and v; one whose size does not fit the lists contributes
// no candidates.
size_t QEL_DistUtils::evalMaxDistsFast(QEL_Surface3d_ptr const& surface1, QEL_Surface3d_ptr const& surface2,
                                       QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                                       MatrixOfQEL_3dPoint const& net1, MatrixOfQEL_3dPoint const& net2,
                                       QEL_ListOfDouble& dists, ListOfQEL_3dPoint* points1,
                                       ListOfQEL_3dPoint* points2, ListOfQEL_2dPoint* uv1, ListOfQEL_2dPoint* uv2)
{
    return commonMaxima(surface1, surface2, u, v, net1, net2, dists, points1, points2, uv1, uv2);
}
