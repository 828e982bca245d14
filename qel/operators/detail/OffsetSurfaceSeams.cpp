/*
 * Records where a NURBS surface has knots of full multiplicity and how smooth it is across them,
 * then moves control points so that a surface with the same seams regains that smoothness.
 * determineC0data builds the record from the original surface. After a knot insertion
 * updateC0indices shifts the indices, and updateC0parameters then re-reads the knot values at
 * them, so the two run in that order. restoreC0conti works first along the seams of both
 * directions and then at their crossings, because the crossing step builds on points the first
 * step has placed. The seam rows themselves stay where they are.
 */
#include "qel/operators/detail/OffsetSurfaceSeams.h"

#include <algorithm>
#include <cmath>

#include "qel/math/3dPoint.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"

namespace qel_detail {
namespace {

// Distance between a boundary row's seam point and its C1 position below which determineC0data
// records the row as C1. Rows that miss it are tested against the angle below.
const double kC1Tolerance = 0.001;
const double kG1Angle = 0.001745329252;

QEL_ParamDirection direction(int d)
{
    return d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
}

// The control point with index k in direction d and index r in the other one.
bool readPoint(QEL_NurbsSurface3d const& s, int d, size_t k, size_t r, QEL_3dPoint& p)
{
    return d == 0 ? s.getControlPoint(k, r, p) : s.getControlPoint(r, k, p);
}

void writePoint(QEL_NurbsSurface3d& s, int d, size_t k, size_t r, QEL_3dPoint const& p)
{
    if (d == 0)
        s.setControlPoint(k, r, p);
    else
        s.setControlPoint(r, k, p);
}

// One seam of one direction. The rules divide by t - a, b - t and b - a, so usable() has to hold
// first; they read rows s - 1, s and s + 1 and move only the outer two.
struct Seam {
    double t, a, b;
    size_t s;
};

// The three points P-, P0, P+ of a seam row; false when any cannot be read.
bool readRow(QEL_NurbsSurface3d const& surface, int d, Seam const& seam, size_t r, QEL_3dPoint p[3])
{
    // The test for s > 0 comes first because s - 1 would wrap around for an unsigned zero.
    return seam.s > 0 && readPoint(surface, d, seam.s - 1, r, p[0]) && readPoint(surface, d, seam.s, r, p[1]) &&
           readPoint(surface, d, seam.s + 1, r, p[2]);
}

// The position P0 must have for equal derivatives on both sides, given its neighbours. With a = 0,
// t = 1, b = 4 it is 0.75 P- + 0.25 P+: the neighbour across the shorter span weighs more.
QEL_3dPoint c1Point(Seam const& seam, QEL_3dPoint const p[3])
{
    return ((seam.b - seam.t) * p[0] + (seam.t - seam.a) * p[2]) / (seam.b - seam.a);
}

// Moves both neighbours halfway towards the positions that make the row C1 through P0.
void applyC1Rule(QEL_NurbsSurface3d& surface, int d, Seam const& seam, size_t r)
{
    QEL_3dPoint p[3];
    if (!readRow(surface, d, seam, r, p))
        return;
    const double l = seam.b - seam.a, below = seam.t - seam.a, above = seam.b - seam.t;
    // Each target assumes that the other neighbour stays put. Moving both by half still meets the
    // C1 relation exactly: for a = 0, t = 1, b = 2 and the values 0, 1, 4 the targets are -2 and
    // 2, the new neighbours -1 and 3, and their mean is 1 again. Both targets have to be computed
    // before either point is written.
    const QEL_3dPoint minus = (l * p[1] - below * p[2]) / above;
    const QEL_3dPoint plus = (l * p[1] - above * p[0]) / below;
    writePoint(surface, d, seam.s + 1, r, (p[2] + plus) / 2.0);
    writePoint(surface, d, seam.s - 1, r, (p[0] + minus) / 2.0);
}

// Projects both neighbours onto the line through P0 that runs parallel to P- P+. The three points
// become collinear, while the distance of each neighbour from P0 measured along that line is kept.
void applyG1Rule(QEL_NurbsSurface3d& surface, int d, Seam const& seam, size_t r)
{
    QEL_3dPoint p[3];
    if (!readRow(surface, d, seam, r, p))
        return;
    QEL_3dVector dir = p[2] - p[0];
    double length = 0.0;
    dir.normalize(length);
    // Coinciding neighbours give no direction to project on, so the row is left alone.
    if (!(length > 0.0) || !std::isfinite(length))
        return;
    writePoint(surface, d, seam.s + 1, r, p[1] + ((p[2] - p[1]) * dir) * dir);
    writePoint(surface, d, seam.s - 1, r, p[1] - ((p[1] - p[0]) * dir) * dir);
}

// The seams of direction d that the record describes consistently, in its order.
std::vector<Seam> seamsOf(QEL_ListOfDouble const* c0Parameters, QEL_ListOfDouble const* prevKnots,
                          QEL_ListOfDouble const* nextKnots, QEL_ListOfSizeType const* c0Indices, int d)
{
    // Lists of unequal length are cut to the shortest, so that no seam is put together from
    // missing entries.
    const size_t n = std::min({c0Parameters[d].size(), prevKnots[d].size(), nextKnots[d].size(), c0Indices[d].size()});
    std::vector<Seam> seams(n);
    for (size_t i = 0; i < n; ++i)
        seams[i] = Seam{c0Parameters[d][i], prevKnots[d][i], nextKnots[d][i], c0Indices[d][i]};
    return seams;
}

// Spans used as divisors must be positive.
bool usable(Seam const& seam)
{
    return seam.a < seam.t && seam.t < seam.b && std::isfinite(seam.b - seam.a);
}

void alongSeams(std::vector<Seam> const& seams, ListOfQEL_ListOfSizeType const& c1, ListOfQEL_ListOfSizeType const& g1,
                int d, QEL_NurbsSurface3d& surface)
{
    const size_t degree = surface.getDegree(direction(d));
    // At degree 1 the rows beside a seam are themselves interpolated by the surface, so moving
    // them would shift the surface at other knots.
    if (degree <= 1)
        return;
    const long count = static_cast<long>(surface.getControlPointCount(direction(1 - d)));
    for (size_t i = 0; i < seams.size(); ++i) {
        Seam const& seam = seams[i];
        if (!usable(seam))
            continue;
        // Two degree-2 seams closer than three rows share control points.
        auto close = [&](size_t other) {
            const size_t s0 = seams[other].s, s1 = seam.s;
            return (s0 > s1 ? s0 - s1 : s1 - s0) < 3;
        };
        // Seams at rows 2 and 4 would both move row 3, and the second would undo the first. Each
        // of the two sees the other as close, so both are skipped here. Looking at direct
        // neighbours is enough because the seams ascend.
        if (degree == 2 && ((i > 0 && close(i - 1)) || (i + 1 < seams.size() && close(i + 1))))
            continue;
        if (i < g1.size())
            for (size_t r : g1[i].Vector())
                applyG1Rule(surface, d, seam, r);
        if (i >= c1.size())
            continue;
        QEL_ListOfSizeType const& rows = c1[i];
        for (size_t r : rows.Vector())
            applyC1Rule(surface, d, seam, r);
        // Rows between two consecutive C1 rows are made C1 as well. Rows directly beside a
        // crossing seam are left to atCrossing, while a boundary row has no crossing and needs no
        // such gap. With count 10 and C1 rows 0, 4, 9 the loop covers 1 to 2 and 6 to 8, leaving
        // out 3 and 5.
        for (size_t k = 0; k + 1 < rows.size(); ++k) {
            // Signed values, since f - 2 may fall below zero and must then give an empty range.
            const long e = static_cast<long>(rows[k]), f = static_cast<long>(rows[k + 1]);
            const long lo = e == 0 ? 1 : e == count - 2 ? count - 1 : e + 2;
            const long hi = f == count - 1 ? count - 2 : f == 1 ? 0 : f - 2;
            for (long r = std::max(lo, 0L); r <= hi && r < count; ++r)
                applyC1Rule(surface, d, seam, static_cast<size_t>(r));
        }
    }
}

// One crossing of u-seam i with v-seam j.
void atCrossing(QEL_NurbsSurface3d& surface, Seam const& su, Seam const& sv, bool lowU, bool highU, bool lowV,
                bool highV)
{
    if (su.s == 0 || sv.s == 0)
        return;
    // C lies on both seams, E beside it in u, F beside it in v, and D holds the four diagonal
    // points. Index 0 is the lower side and 1 the upper. Only the D points are written; E and F
    // are taken as already placed by alongSeams.
    QEL_3dPoint C, E[2], F[2], D[2][2];
    bool ok = surface.getControlPoint(su.s, sv.s, C);
    for (int x = 0; x < 2; ++x) {
        ok = ok && surface.getControlPoint(su.s - 1 + 2 * x, sv.s, E[x]);
        ok = ok && surface.getControlPoint(su.s, sv.s - 1 + 2 * x, F[x]);
        for (int y = 0; y < 2; ++y)
            ok = ok && surface.getControlPoint(su.s - 1 + 2 * x, sv.s - 1 + 2 * y, D[x][y]);
    }
    if (!ok)
        return;
    auto put = [&](int x, int y, QEL_3dPoint const& p) { surface.setControlPoint(su.s - 1 + 2 * x, sv.s - 1 + 2 * y, p); };
    const double Lu = su.b - su.a, Lv = sv.b - sv.a;
    // Side 0 is -, side 1 is +: alpha the weight of the near point in the C1 relation, beta the far one.
    const double alpha[2] = {su.b - su.t, su.t - su.a}, beta[2] = {su.t - su.a, su.b - su.t};
    const double gamma[2] = {sv.b - sv.t, sv.t - sv.a}, delta[2] = {sv.t - sv.a, sv.b - sv.t};
    // Each flag says that the other seam is C1 on that side of the crossing. The number and
    // arrangement of the flags decide which diagonal points are tied to each other.
    const int flags = lowU + highU + lowV + highV;
    if (flags >= 3) {
        QEL_3dPoint R[2][2];
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y) {
                const double ax = alpha[x], bx = beta[x], gy = gamma[y], dy = delta[y];
                // Solves the u and v relations for all four diagonal points together, provided
                // that E and F already satisfy theirs with C. The last term keeps a quarter of the
                // twist in the old points: with equal spans, C, E and F at 0 and D[0][0] = 4 as
                // the only other value, the results are 1, -1, -1, 1.
                R[x][y] = 0.5 * ((Lv / gy) * E[x] + (Lu / ax) * F[y]) - (Lu * Lv) / (4.0 * ax * gy) * C +
                          0.25 * (D[x][y] - (bx / ax) * D[1 - x][y] - (dy / gy) * D[x][1 - y] +
                                  (bx * dy) / (ax * gy) * D[1 - x][1 - y]);
            }
        put(0, 0, R[0][0]);
        put(0, 1, R[0][1]);
        put(1, 0, R[1][0]);
        put(1, 1, R[1][1]);
    } else if (lowU != highU && lowV != highV) {
        // One side in each direction is constrained, so three diagonal points are involved. The
        // shared one becomes the mean of its old position and the two positions its partners ask
        // for, and both partners are then recomputed from it. The opposite corner D[1 - x][1 - y]
        // stays.
        const int x = lowU ? 0 : 1, y = lowV ? 0 : 1;
        const QEL_3dPoint U = (Lu * F[y] - beta[x] * D[1 - x][y]) / alpha[x];
        const QEL_3dPoint V = (Lv * E[x] - delta[y] * D[x][1 - y]) / gamma[y];
        const QEL_3dPoint N = (D[x][y] + U + V) / 3.0;
        put(x, y, N);
        put(x, 1 - y, (Lv * E[x] - gamma[y] * N) / delta[y]);
        put(1 - x, y, (Lu * F[y] - alpha[x] * N) / beta[x]);
    } else if (!lowV && !highV) {
        // Only the v-seam has constrained sides, or there are none and nothing is written. On such
        // a side this is the halving of applyC1Rule, applied to the row that alongSeams left out,
        // with E[x] as its centre.
        const bool sides[2] = {lowU, highU};
        for (int x = 0; x < 2; ++x)
            if (sides[x]) {
                put(x, 0, 0.5 * (D[x][0] + (Lv * E[x] - (sv.t - sv.a) * D[x][1]) / (sv.b - sv.t)));
                put(x, 1, 0.5 * (D[x][1] + (Lv * E[x] - (sv.b - sv.t) * D[x][0]) / (sv.t - sv.a)));
            }
    } else if (!lowU && !highU) {
        const bool sides[2] = {lowV, highV};
        // The same with the directions exchanged: the row beside the v-seam is made C1 across the
        // u-seam, around F[y].
        for (int y = 0; y < 2; ++y)
            if (sides[y]) {
                put(0, y, 0.5 * (D[0][y] + (Lu * F[y] - (su.t - su.a) * D[1][y]) / (su.b - su.t)));
                put(1, y, 0.5 * (D[1][y] + (Lu * F[y] - (su.b - su.t) * D[0][y]) / (su.t - su.a)));
            }
    }
}

} // namespace

void determineC0data(QEL_ListOfDouble* c0Parameters, QEL_ListOfDouble* prevKnots, QEL_ListOfDouble* nextKnots,
                     QEL_ListOfSizeType* c0Indices, ListOfQEL_ListOfSizeType* c1Rows,
                     ListOfQEL_ListOfSizeType* g1Rows, QEL_NurbsSurface3d_ptr const& surface)
{
    if (!c0Parameters || !prevKnots || !nextKnots || !c0Indices || !c1Rows || !g1Rows)
        return;
    // Cleared before the surface is looked at, so a null surface yields an empty record instead of
    // a stale one.
    for (int d = 0; d < 2; ++d) {
        c0Parameters[d].RemoveAll(true);
        prevKnots[d].RemoveAll(true);
        nextKnots[d].RemoveAll(true);
        c0Indices[d].RemoveAll(true);
        c1Rows[d].RemoveAll(true);
        g1Rows[d].RemoveAll(true);
    }
    if (!surface.IsValid())
        return;
    QEL_NurbsSurface3d const& s = *surface;
    for (int d = 0; d < 2; ++d) {
        QEL_KnotVector const& knots = s.getKnotVector(direction(d));
        const size_t degree = knots.getDegree();
        QEL_ListOfDouble candidates;
        knots.getInnerDiscontinuities(candidates, 1);
        for (double t : candidates.Vector()) {
            const size_t prev = knots.getPrevKnotIndex(t, false);
            // Candidates of any other multiplicity are not seams. A knot below t is needed too,
            // since it supplies a and the index before the first occurrence.
            if (knots.getKnotValueMultiplicity(t) != degree || prev == QEL_KnotVector::NO_INDEX)
                continue;
            const size_t index = prev + 1;
            c0Parameters[d].Append(t);
            c0Indices[d].Append(index);
            prevKnots[d].Append(knots.getKnotValue(index - 1));
            // The seam knot fills degree places from index on, so index + degree is the first knot
            // after it. For degree 2 and knots 0, 0, 1, 1, 2, 2 the seam t = 1 has index 2, a = 0
            // and b = 2.
            nextKnots[d].Append(knots.getKnotValue(index + degree));
        }
    }
    for (int d = 0; d < 2; ++d) {
        // Every seam starts with all crossing seams as its C1 rows. This needs the indices of both
        // directions, hence the separate loop.
        c1Rows[d].resize(c0Indices[d].size(), c0Indices[1 - d]);
        g1Rows[d].resize(c0Indices[d].size());
    }
    for (int d = 0; d < 2; ++d) {
        QEL_KnotVector const& other = s.getKnotVector(direction(1 - d));
        const size_t count = s.getControlPointCount(direction(1 - d));
        const std::vector<Seam> seams = seamsOf(c0Parameters, prevKnots, nextKnots, c0Indices, d);
        for (size_t i = 0; i < seams.size(); ++i)
            for (int side = 0; side < 2; ++side) {
                // Only at a clamped end does the outermost control row describe the edge of the
                // surface, so an unclamped end gets no boundary row.
                if (count == 0 || !other.isClampedKnotVector(side == 0 ? QEL_CURVE_START : QEL_CURVE_END))
                    continue;
                const size_t r = side == 0 ? 0 : count - 1;
                QEL_3dPoint p[3];
                if (!usable(seams[i]) || !readRow(s, d, seams[i], r, p))
                    continue;
                QEL_ListOfSizeType* target = nullptr;
                if (p[1].DistSqr(c1Point(seams[i], p)) < kC1Tolerance * kC1Tolerance)
                    target = &c1Rows[d][i];
                else if ((p[1] - p[0]).isParallelWithSameOrientation(p[2] - p[1], kG1Angle))
                    target = &g1Rows[d][i];
                // Prepending row 0 and appending the last row keeps the list ascending. alongSeams
                // relies on that for its ranges, and restoreC0conti when it looks for boundary
                // rows at the two ends.
                if (target && side == 0)
                    target->Prepend(r);
                else if (target)
                    target->Append(r);
            }
    }
}

void updateC0indices(QEL_ListOfSizeType* c0Indices, ListOfQEL_ListOfSizeType* c1Rows,
                     ListOfQEL_ListOfSizeType* g1Rows, QEL_ParamDirection dir, size_t knotIndex)
{
    if (!c0Indices || !c1Rows || !g1Rows || (dir != QEL_PARAM_U && dir != QEL_PARAM_V))
        return;
    auto shift = [knotIndex](QEL_ListOfSizeType& list) {
        for (size_t& k : list.Vector())
            if (k >= knotIndex)
                ++k;
    };
    // The row lists of the other direction's seams count along d, so they shift together with the
    // seam indices of d. Inserting at 3 turns 2, 4 into 2, 5.
    const int d = dir, e = 1 - d;
    shift(c0Indices[d]);
    for (QEL_ListOfSizeType& rows : c1Rows[e].Vector())
        shift(rows);
    for (QEL_ListOfSizeType& rows : g1Rows[e].Vector())
        shift(rows);
}

void updateC0parameters(QEL_ListOfDouble* c0Parameters, QEL_ListOfDouble* prevKnots, QEL_ListOfDouble* nextKnots,
                        QEL_ListOfSizeType const* c0Indices, QEL_KnotVector const* knotVectors)
{
    if (!c0Parameters || !prevKnots || !nextKnots || !c0Indices || !knotVectors)
        return;
    for (int d = 0; d < 2; ++d) {
        QEL_KnotVector const& knots = knotVectors[d];
        const size_t n = c0Indices[d].size();
        c0Parameters[d].resize(n);
        prevKnots[d].resize(n);
        nextKnots[d].resize(n);
        for (size_t i = 0; i < n; ++i) {
            const size_t s = c0Indices[d][i];
            // An index the knot vector does not have gives the unset value, which no restoration uses.
            c0Parameters[d][i] = knots.getKnotValue(s);
            prevKnots[d][i] = s > 0 ? knots.getKnotValue(s - 1) : QEL_UNSET;
            // A seam's run is as long as the degree, so this is the first knot behind it, as in
            // determineC0data.
            nextKnots[d][i] = knots.getKnotValue(s + knots.getDegree());
        }
    }
}

void restoreC0conti(QEL_ListOfDouble const* c0Parameters, QEL_ListOfDouble const* prevKnots,
                    QEL_ListOfDouble const* nextKnots, QEL_ListOfSizeType const* c0Indices,
                    ListOfQEL_ListOfSizeType const* c1Rows, ListOfQEL_ListOfSizeType const* g1Rows,
                    QEL_NurbsSurface3d_ptr& surface)
{
    if (!c0Parameters || !prevKnots || !nextKnots || !c0Indices || !c1Rows || !g1Rows || !surface.IsValid())
        return;
    QEL_NurbsSurface3d& s = *surface;
    const std::vector<Seam> seams[2] = {seamsOf(c0Parameters, prevKnots, nextKnots, c0Indices, 0),
                                        seamsOf(c0Parameters, prevKnots, nextKnots, c0Indices, 1)};
    for (int d = 0; d < 2; ++d)
        alongSeams(seams[d], c1Rows[d], g1Rows[d], d, s);

    // The last row is found by comparing with these counts, so the recorded rows have to match the
    // current size of the surface.
    const size_t countU = s.getControlPointCount(QEL_PARAM_U), countV = s.getControlPointCount(QEL_PARAM_V);
    auto first = [](ListOfQEL_ListOfSizeType const& lists, size_t i, size_t value) {
        return i < lists.size() && lists[i].size() > 0 && lists[i].Start() == value;
    };
    auto last = [](ListOfQEL_ListOfSizeType const& lists, size_t i, size_t value) {
        return i < lists.size() && lists[i].size() > 0 && lists[i].End() == value;
    };
    for (size_t i = 0; i < seams[0].size(); ++i)
        for (size_t j = 0; j < seams[1].size(); ++j) {
            if (!usable(seams[0][i]) || !usable(seams[1][j]))
                continue;
            // A u-seam below this one, or row 0 among the C1 rows of v-seam j, means that
            // alongSeams made the v-seam C1 on the lower side up to the gap beside the crossing.
            // The other three flags follow the same pattern.
            const bool lowU = i > 0 || first(c1Rows[1], j, 0);
            const bool highU = i + 1 < seams[0].size() || last(c1Rows[1], j, countU - 1);
            const bool lowV = j > 0 || first(c1Rows[0], i, 0);
            const bool highV = j + 1 < seams[1].size() || last(c1Rows[0], i, countV - 1);
            atCrossing(s, seams[0][i], seams[1][j], lowU, highU, lowV, highV);
        }
}

} // namespace qel_detail
