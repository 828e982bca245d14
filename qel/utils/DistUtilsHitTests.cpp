/*
 * Tests whether a line or a circle (the probe) meets a triangle, a quad, a net of points or the
 * faces of a box, and reports where. All of it rests on the two triangle tests: a quad is cut into
 * four triangles round its centre, a net is scanned as one quad per cell, and a box is tested as
 * six quads. The templates take either probe and reach the matching triangle test by overload. The
 * public methods at the end forward to them, some after checking the probe or the pointer. No
 * state is kept between calls.
 */
#include "qel/utils/DistUtils.h"

#include "qel/math/BoundingBox.h"
#include "qel/math/BoundingCuboid.h"
#include "qel/math/Circle.h"
#include "qel/math/Line.h"
#include "qel/utils/detail/HitTests.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace qel_detail {
namespace hit {

namespace {

// Barycentric weights within this of 0 count as 0, so that an edge shared by two triangles is
// hit by both.
constexpr double kWeightSnap = 10.0 * DBL_EPSILON;
// Within 0.1 degree of the triangle's plane a line grazes it and gives no hit.
constexpr double kGrazing = 0.001745329252;

// NaN fails both comparisons and so counts as outside, which turns a spoilt weight into a miss.
bool inUnit(double w) { return w >= 0.0 && w <= 1.0; }
double unitClamped(double w) { return w < 0.0 ? 0.0 : (w > 1.0 ? 1.0 : w); }

} // namespace

// Cuts the line with the triangle's plane, then weighs that point by the signed areas it spans
// with each edge. The line is endless both ways, so hits behind its origin count. Once the plane
// is cut, point is written even if it lies outside the triangle, so callers must go by the return
// value. An invalid line leaves both outputs untouched.
bool triangle(QEL_Line3d const& line, QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2,
              QEL_3dPoint& point, QEL_3dPoint* barycentric)
{
    if (!line.isValid())
        return false;
    // The cross product's length L is twice the triangle's area. Dividing by it below gives the
    // unit normal and also scales the weights so that they sum to 1.
    QEL_3dVector n = CrossProduct(p2 - p1, p0 - p2);
    const double L = n.Length();
    const QEL_3dVector& d = line.getDirection();
    // Written as a negated comparison so that a NaN length is turned away together with a triangle
    // of no area. Both would spoil the division that follows.
    if (!(L > DBL_EPSILON)) {
        if (barycentric)
            *barycentric = QEL_3dPoint(0, 0, 0);
        return false;
    }
    n = n / L;
    if (d.isOrthogonal(n, kGrazing)) {
        if (barycentric)
            *barycentric = QEL_3dPoint(0, 0, 0);
        return false;
    }
    const QEL_3dPoint& O = line.getOrigin();
    // Moving back from O by t along d cancels the height of O over the plane. The grazing test
    // above keeps d * n away from zero.
    const double t = ((O - p0) * n) / (d * n);
    const QEL_3dPoint P = O - t * d;
    point = P;
    // Each weight belongs to the corner opposite the edge it is built from. For corners (0,0,0),
    // (2,0,0), (0,2,0) and P = (0.5,0.5,0), L is 4 and the weights are 0.5, 0.25 and 0.25.
    double b[3] = {n * CrossProduct(p1 - P, p2 - P) / L, n * CrossProduct(p2 - P, p0 - P) / L,
                   n * CrossProduct(p0 - P, p1 - P) / L};
    // The rounding of the weights grows with the coordinates' size over the triangle's: the snap
    // follows it, so that a line through a shared edge hits both triangles also far out. Only a
    // weight just below zero needs the size.
    double snap = kWeightSnap;
    for (double& w : b) {
        // Only a weight that is slightly negative, yet too large for the basic snap, can change
        // the result, so the size is worked out just for that case. Anything at or below -1e-6 is
        // a true miss.
        if (std::fabs(w) >= snap && w < 0.0 && w > -1e-6) {
            double magnitude = 0.0;
            for (QEL_3dPoint const* q : {&p0, &p1, &p2, &P})
                magnitude = std::fmax(magnitude, std::fmax(std::fabs(q->x), std::fmax(std::fabs(q->y), std::fabs(q->z))));
            // The snap can only grow from its basic value. The root of L stands for the triangle's
            // size as a length: coordinates near 1e6 on a triangle with L = 1 widen the snap a
            // million times. One computation serves all three weights, hence the break.
            snap = kWeightSnap * std::fmax(1.0, magnitude / std::sqrt(L));
            break;
        }
    }
    for (double& w : b)
        if (std::fabs(w) < snap)
            w = 0.0;
    if (barycentric)
        *barycentric = QEL_3dPoint(b[0], b[1], b[2]);
    return inUnit(b[0]) && inUnit(b[1]) && inUnit(b[2]);
}

// Finds the segment in which the circle's plane cuts the triangle, then intersects that segment
// with the circle. All work is done on barycentric weights, so the result needs no second
// projection. A triangle lying in the circle's plane has no edge that crosses it and gives no hit.
bool triangle(QEL_Circle3d const& circle, QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& p2,
              QEL_3dPoint& point, QEL_3dPoint* barycentric)
{
    if (!circle.isValid())
        return false;
    const QEL_3dPoint& C = circle.getCenter();
    const QEL_3dVector& a = circle.getAxis();
    const double r = circle.getRadius();
    const QEL_3dPoint* p[3] = {&p0, &p1, &p2};
    // Signed heights of the corners over the circle's plane; an edge crosses the plane where its
    // height passes through zero.
    const double h[3] = {(p0 - C) * a, (p1 - C) * a, (p2 - C) * a};

    // The plane's crossings of the edges (p1, p2), (p2, p0), (p0, p1) as barycentric weights.
    const int edges[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    double weights[3][3] = {};
    bool counted[3] = {false, false, false};
    for (int e = 0; e < 3; ++e) {
        const int ia = edges[e][0], ib = edges[e][1];
        const double ha = h[ia], hb = h[ib];
        // An edge parallel to the plane has no single crossing. If it lies in the plane, the other
        // two edges still deliver its end points.
        if (!(std::fabs(hb - ha) > DBL_EPSILON))
            continue;
        // Linear interpolation to height zero: ha = -1 and hb = 3 give wa = 0.75 and wb = 0.25, so
        // the crossing lies nearer to the lower corner, and 0.75 * -1 + 0.25 * 3 is 0.
        double wa = hb / (hb - ha), wb = ha / (ha - hb);
        // A crossing this close to a corner is moved onto it, so that rounding cannot push the
        // weight below zero and lose a plane that passes through the corner.
        if (std::fabs(wa) < 1e-12) {
            wa = 0.0;
            wb = 1.0;
        } else if (std::fabs(wb) < 1e-12) {
            wa = 1.0;
            wb = 0.0;
        }
        if (!inUnit(wa) || !inUnit(wb))
            continue;
        weights[e][ia] = wa;
        weights[e][ib] = wb;
        counted[e] = true;
    }
    auto at = [&](double const* w) { return QEL_3dPoint(w[0] * *p[0] + w[1] * *p[1] + w[2] * *p[2]); };

    double found[3];
    bool have = false;
    const int pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    // The first pair with two distinct crossings and a solution decides. If the plane passes
    // through a corner, the two edges meeting there can give the same point; that pair has no
    // length and is skipped, and another one supplies the segment.
    for (const auto& pr : pairs) {
        if (!counted[pr[0]] || !counted[pr[1]])
            continue;
        const double* wA = weights[pr[0]];
        const double* wB = weights[pr[1]];
        const QEL_3dPoint A = at(wA), B = at(wB);
        const QEL_3dVector D = B - A;
        const double DD = D * D;
        if (!(DD > DBL_EPSILON))
            continue;
        const QEL_3dVector AC = A - C;
        // Solves |A + s * D - C| = r for s, with s0 the foot of the centre on the chord. In the
        // plane, A = (0,0), B = (4,0), C = (1,0) and r = 2 give s0 = 0.25 and q = 0.25, hence the
        // roots -0.25 and 0.75.
        const double s0 = -(AC * D) / DD;
        const double q = s0 * s0 - (AC * AC - r * r) / DD;
        double s;
        // A tangent circle has a double root; rounding may leave q slightly negative there, and it
        // must not be taken for a miss.
        if (std::fabs(q) < DBL_EPSILON) {
            s = s0;
        } else if (q < 0.0 || !(q == q)) {
            continue;
        } else {
            const double root = std::sqrt(q);
            const double lo = s0 - root, hi = s0 + root;
            // The root nearer to the middle of the segment is inside [0, 1] whenever either of
            // them is. In the example above that is 0.75, the point (3,0). If both are inside,
            // only this one is reported.
            s = std::fabs(hi - 0.5) < std::fabs(lo - 0.5) ? hi : lo;
        }
        // Blending the weights of both crossings keeps their sum at 1. An s outside [0, 1] shows
        // up as a negative weight, which the final test rejects, although point has been written
        // by then.
        for (int k = 0; k < 3; ++k)
            found[k] = (1.0 - s) * wA[k] + s * wB[k];
        have = true;
        break;
    }
    if (!have) {
        if (barycentric)
            *barycentric = QEL_3dPoint(0, 0, 0);
        return false;
    }
    point = at(found);
    if (barycentric)
        *barycentric = QEL_3dPoint(found[0], found[1], found[2]);
    return inUnit(found[0]) && inUnit(found[1]) && inUnit(found[2]);
}

// Splits the quad into four triangles that meet at the mean of its corners, so a quad whose
// corners are not in one plane is treated alike from every side. The first triangle hit in the
// order below wins, and further crossings are not reported. After a miss, point may hold whatever
// a missed triangle wrote.
template <class Probe>
bool quad(Probe const& probe, QEL_3dPoint const& p00, QEL_3dPoint const& p01, QEL_3dPoint const& p10,
          QEL_3dPoint const& p11, QEL_3dPoint& point, QEL_2dPoint* st)
{
    const QEL_3dPoint c = 0.25 * p00 + 0.25 * p01 + 0.25 * p10 + 0.25 * p11;
    // The corners are taken round the outline, p00, p10, p11, p01, not in argument order. The rows
    // of params must stay in step: s grows towards p10 and t towards p01.
    const QEL_3dPoint* corners[4][2] = {{&p00, &p10}, {&p10, &p11}, {&p11, &p01}, {&p01, &p00}};
    static const QEL_2dPoint params[4][2] = {{QEL_2dPoint(0, 0), QEL_2dPoint(1, 0)},
                                             {QEL_2dPoint(1, 0), QEL_2dPoint(1, 1)},
                                             {QEL_2dPoint(1, 1), QEL_2dPoint(0, 1)},
                                             {QEL_2dPoint(0, 1), QEL_2dPoint(0, 0)}};
    for (int k = 0; k < 4; ++k) {
        QEL_3dPoint b;
        if (triangle(probe, *corners[k][0], *corners[k][1], c, point, &b)) {
            if (st) {
                const QEL_2dPoint& s0 = params[k][0];
                // The centre has the parameters (0.5, 0.5). In the first triangle the weights 0.5,
                // 0.25, 0.25 give s = 0.25 + 0.125 = 0.375 and t = 0.125.
                const QEL_2dPoint& s1 = params[k][1];
                // Weights that do not sum to 1 by rounding must not move the index past the net.
                *st = QEL_2dPoint(unitClamped(b.x * s0.x + b.y * s1.x + b.z * 0.5),
                                  unitClamped(b.x * s0.y + b.y * s1.y + b.z * 0.5));
            }
            return true;
        }
    }
    if (st)
        *st = QEL_2dPoint(0.5, 0.5);
    return false;
}

namespace {

// Cells that lie wholly to one side of the probe by more than rounding are skipped in net scans.
// For a line: the corners projected onto the plane normal to it, relative to its origin, all on
// one side of an axis of that plane. For a circle: all corners on one side of its plane.
class CellFilter {
public:
    explicit CellFilter(QEL_Line3d const& line) : m_origin(line.getOrigin()), m_line(true)
    {
        const QEL_3dVector& d = line.getDirection();
        // The helper must not be parallel to d, or the cross product vanishes. For a unit
        // direction, |d.x| of at least 0.6 leaves |d.y| at most 0.8, so the y axis is then far
        // enough off.
        const QEL_3dVector helper = std::fabs(d.x) < 0.6 ? QEL_3dVector(1, 0, 0) : QEL_3dVector(0, 1, 0);
        m_axes[0] = CrossProduct(d, helper).normalized();
        m_axes[1] = CrossProduct(d, m_axes[0]);
    }
    explicit CellFilter(QEL_Circle3d const& circle) : m_origin(circle.getCenter()), m_line(false)
    {
        // One axis is enough for a circle; the second stays unused because m_line is false.
        m_axes[0] = circle.getAxis();
    }

    // A true result is proof of a miss: the quad's triangles lie within the hull of the four
    // corners, and the probe projects to zero on each axis tested. False proves nothing, and the
    // full quad test must decide.
    bool missesCell(QEL_3dPoint const& a, QEL_3dPoint const& b, QEL_3dPoint const& c, QEL_3dPoint const& d) const
    {
        const QEL_3dVector v[4] = {a - m_origin, b - m_origin, c - m_origin, d - m_origin};
        double scale = 1.0;
        for (const auto& w : v)
            scale = std::max(scale, std::fabs(w.x) + std::fabs(w.y) + std::fabs(w.z));
        // The margin follows the corners' distance from the probe's origin and is never below
        // 1e-9; coordinates of some 2000 in sum allow 2e-6.
        const double margin = 1e-9 * scale;
        const int axes = m_line ? 2 : 1;
        for (int k = 0; k < axes; ++k) {
            double lo = v[0] * m_axes[k], hi = lo;
            for (int i = 1; i < 4; ++i) {
                const double x = v[i] * m_axes[k];
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            // Comparisons that fail for NaN keep the cell.
            if (lo > margin || hi < -margin)
                return true;
        }
        return false;
    }

private:
    QEL_3dPoint m_origin;
    QEL_3dVector m_axes[2];
    bool m_line;
};

bool validProbe(QEL_Line3d const& line) { return line.isValid(); }
bool validProbe(QEL_Circle3d const& circle) { return circle.isValid(); }

} // namespace

// Scans row by row and stops at the first cell hit, which need not be the hit nearest to a line's
// origin. A net too small for one cell, or an invalid probe, returns before any output is written.
template <class Probe>
bool netFirst(Probe const& probe, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, QEL_2dPoint* index)
{
    const size_t m = net.rowCount(), n = net.columnCount();
    if (m < 2 || n < 2 || !validProbe(probe))
        return false;
    const CellFilter filter(probe);
    for (size_t i = 0; i + 1 < m; ++i) {
        for (size_t j = 0; j + 1 < n; ++j) {
            const bool last = i + 2 == m && j + 2 == n;
            // The last cell is always tested, so that a missed scan leaves what a missed quad leaves.
            if (!last && filter.missesCell(net(i, j), net(i, j + 1), net(i + 1, j), net(i + 1, j + 1)))
                continue;
            QEL_2dPoint st;
            if (quad(probe, net(i, j), net(i, j + 1), net(i + 1, j), net(i + 1, j + 1), point, &st)) {
                // Row and column of the cell plus the position inside it: cell (2, 3) with st
                // (0.375, 0.125) becomes (2.375, 3.125). This matches quad, whose s runs to the
                // next row and t to the next column.
                if (index)
                    *index = QEL_2dPoint(double(i) + st.x, double(j) + st.y);
                return true;
            }
        }
    }
    if (index)
        *index = QEL_2dPoint(0.5, 0.5);
    return false;
}

// Collects at most one hit per cell. A probe through an edge shared by two cells can be listed for
// both, as duplicates are not removed.
template <class Probe>
bool netAll(Probe const& probe, MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points,
            ListOfQEL_2dPoint* indices)
{
    // Both lists are emptied before any check, so a failed call leaves no old hits behind. Later
    // they grow together, and entry k of one belongs to entry k of the other.
    points.RemoveAll(true);
    if (indices)
        indices->RemoveAll(true);
    const size_t m = net.rowCount(), n = net.columnCount();
    if (m < 2 || n < 2 || !validProbe(probe))
        return false;
    const CellFilter filter(probe);
    for (size_t i = 0; i + 1 < m; ++i) {
        for (size_t j = 0; j + 1 < n; ++j) {
            if (filter.missesCell(net(i, j), net(i, j + 1), net(i + 1, j), net(i + 1, j + 1)))
                continue;
            QEL_3dPoint p;
            QEL_2dPoint st;
            if (quad(probe, net(i, j), net(i, j + 1), net(i + 1, j), net(i + 1, j + 1), p, &st)) {
                points.Append(p);
                if (indices)
                    indices->Append(QEL_2dPoint(double(i) + st.x, double(j) + st.y));
            }
        }
    }
    return points.size() > 0;
}

template <class Probe>
bool boxCorners(Probe const& probe, QEL_3dPoint const* c)
{
    // The corner number holds one bit per direction, 4 * i + 2 * j + k, and the faces come in
    // pairs with i, j or k fixed. Each row is in quad's order p00, p01, p10, p11. Only faces are
    // tested, so a circle wholly inside the box gives no hit.
    static const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5},
                                    {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};
    for (const auto& f : faces) {
        QEL_3dPoint p;
        if (quad(probe, c[f[0]], c[f[1]], c[f[2]], c[f[3]], p, nullptr))
            return true;
    }
    return false;
}

template <class Probe>
bool box(Probe const& probe, QEL_BoundingBox3d const& b)
{
    if (!b.isValid() || !validProbe(probe))
        return false;
    const QEL_3dPoint centre = b.getCenter();
    // Quick rejection by the sphere round the box. The negated comparison also turns away a NaN
    // distance.
    if (centre == QEL_3dPoint::Unset || !(probe.getDistanceTo(centre) <= 0.5 * b.getDiagonalLength()))
        return false;
    const QEL_3dPoint& lo = b.getMinCorner();
    const QEL_3dPoint& hi = b.getMaxCorner();
    QEL_3dPoint corners[8];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                corners[4 * i + 2 * j + k] = QEL_3dPoint(i ? hi.x : lo.x, j ? hi.y : lo.y, k ? hi.z : lo.z);
    return boxCorners(probe, corners);
}

template <class Probe>
bool box(Probe const& probe, QEL_BoundingCuboid const& b)
{
    if (!b.isValid() || !validProbe(probe))
        return false;
    if (!(probe.getDistanceTo(b.Center()) <= 0.5 * b.getDiagonalLength()))
        return false;
    QEL_3dPoint corners[8];
    // The factors turn 0 and 1 into -1 and +1, so each axis vector reaches from the centre to a
    // face. Corner 5 is the centre plus axis 0, minus axis 1, plus axis 2.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                corners[4 * i + 2 * j + k] = b.Center() + double(2 * i - 1) * b.Axis(0) +
                                             double(2 * j - 1) * b.Axis(1) + double(2 * k - 1) * b.Axis(2);
    return boxCorners(probe, corners);
}

// The template bodies live in this source file, so other translation units can link only against
// the combinations instantiated here.
template bool quad(QEL_Line3d const&, QEL_3dPoint const&, QEL_3dPoint const&, QEL_3dPoint const&,
                   QEL_3dPoint const&, QEL_3dPoint&, QEL_2dPoint*);
template bool quad(QEL_Circle3d const&, QEL_3dPoint const&, QEL_3dPoint const&, QEL_3dPoint const&,
                   QEL_3dPoint const&, QEL_3dPoint&, QEL_2dPoint*);
template bool netFirst(QEL_Line3d const&, MatrixOfQEL_3dPoint const&, QEL_3dPoint&, QEL_2dPoint*);
template bool netFirst(QEL_Circle3d const&, MatrixOfQEL_3dPoint const&, QEL_3dPoint&, QEL_2dPoint*);
template bool netAll(QEL_Line3d const&, MatrixOfQEL_3dPoint const&, ListOfQEL_3dPoint&, ListOfQEL_2dPoint*);
template bool netAll(QEL_Circle3d const&, MatrixOfQEL_3dPoint const&, ListOfQEL_3dPoint&, ListOfQEL_2dPoint*);
template bool box(QEL_Line3d const&, QEL_BoundingBox3d const&);
template bool box(QEL_Circle3d const&, QEL_BoundingBox3d const&);

} // namespace hit
} // namespace qel_detail

using namespace qel_detail;

bool QEL_DistUtils::intersectionPoint(QEL_Line3d const& line, QEL_3dPoint const& p0, QEL_3dPoint const& p1,
                                      QEL_3dPoint const& p2, QEL_3dPoint& point, QEL_3dPoint* barycentric)
{
    return hit::triangle(line, p0, p1, p2, point, barycentric);
}

bool QEL_DistUtils::intersectionPoint(QEL_Circle3d const& circle, QEL_3dPoint const& p0, QEL_3dPoint const& p1,
                                      QEL_3dPoint const& p2, QEL_3dPoint& point, QEL_3dPoint* barycentric)
{
    return hit::triangle(circle, p0, p1, p2, point, barycentric);
}

bool QEL_DistUtils::intersectionPoint(QEL_Line3d const& line, QEL_3dPoint const& p00, QEL_3dPoint const& p01,
                                      QEL_3dPoint const& p10, QEL_3dPoint const& p11, QEL_3dPoint& point,
                                      QEL_2dPoint* st)
{
    // Checked here because quad would run through its four triangles and then set st to (0.5,
    // 0.5); this way an invalid line leaves the outputs untouched.
    if (!line.isValid())
        return false;
    return hit::quad(line, p00, p01, p10, p11, point, st);
}

bool QEL_DistUtils::intersectionPoint(QEL_Circle3d const& circle, QEL_3dPoint const& p00, QEL_3dPoint const& p01,
                                      QEL_3dPoint const& p10, QEL_3dPoint const& p11, QEL_3dPoint& point,
                                      QEL_2dPoint* st)
{
    if (!circle.isValid())
        return false;
    return hit::quad(circle, p00, p01, p10, p11, point, st);
}

bool QEL_DistUtils::intersectionPoint(QEL_Line3d const& line, MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point,
                                      QEL_2dPoint* netIndex)
{
    return hit::netFirst(line, net, point, netIndex);
}

bool QEL_DistUtils::intersectionPoint(QEL_Circle3d const& circle, MatrixOfQEL_3dPoint const& net,
                                      QEL_3dPoint& point, QEL_2dPoint* netIndex)
{
    return hit::netFirst(circle, net, point, netIndex);
}

bool QEL_DistUtils::intersectionPoints(QEL_Line3d const& line, MatrixOfQEL_3dPoint const& net,
                                       ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* netIndices)
{
    return hit::netAll(line, net, points, netIndices);
}

bool QEL_DistUtils::intersectionPoints(QEL_Circle3d const& circle, MatrixOfQEL_3dPoint const& net,
                                       ListOfQEL_3dPoint& points, ListOfQEL_2dPoint* netIndices)
{
    return hit::netAll(circle, net, points, netIndices);
}

bool QEL_DistUtils::intersection(QEL_Line3d const& line, QEL_BoundingBox3d const& box)
{
    return hit::box(line, box);
}

bool QEL_DistUtils::intersection(QEL_Circle3d const& circle, QEL_BoundingBox3d const& box)
{
    return hit::box(circle, box);
}

bool QEL_DistUtils::intersection(QEL_Line3d const& line, QEL_BoundingCuboid const& box)
{
    return hit::box(line, box);
}

bool QEL_DistUtils::intersection(QEL_Circle3d const& circle, QEL_BoundingCuboid const& box)
{
    return hit::box(circle, box);
}

// The caller supplies eight corners in the bit order that boxCorners expects. There is no quick
// rejection by distance here, and a null pointer gives false.
bool QEL_DistUtils::intersectionBoxCorners(QEL_Line3d const& line, QEL_3dPoint const* corners)
{
    return corners && line.isValid() && hit::boxCorners(line, corners);
}

bool QEL_DistUtils::intersectionBoxCorners(QEL_Circle3d const& circle, QEL_3dPoint const* corners)
{
    return corners && circle.isValid() && hit::boxCorners(circle, corners);
}
