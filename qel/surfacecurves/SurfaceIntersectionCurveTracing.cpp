/*
 * Builds the node polygon of the curve by marching along the intersection of two surfaces. From a
 * start that is given or searched for, each step goes a fixed length along the cross product of
 * the surface normals, and the predicted (u, v) pair is then corrected onto both surfaces, or onto
 * a domain border the step would cross. A first phase appends nodes until it meets a border, fails
 * or closes; where the start allows both ways, a second phase then prepends nodes in the other
 * direction. Finally the nodes are copied into the curve's parallel lists with chord lengths as
 * parameters.
 */
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "qel/math/BoundingBox.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/surfacecurves/detail/IntersectionCurveServices.h"
#include "qel/utils/DistUtils.h"

using qel_detail::IntersectionCurveServices;

namespace {

constexpr double TINY = 1.490116119385e-08;
constexpr double SAME = 2.220446049250313e-16;
constexpr double CLOSING_ANGLE = 0.5235987755982989;
constexpr double IN_BOX = 1e-12;
// Beyond this many nodes the march stops: a closed intersection whose returning nodes miss both
// closing tests would otherwise go round for ever.
constexpr std::size_t MAX_NODES = 100000;

bool isSet(QEL_2dPoint const& p) { return std::isfinite(p.x) && std::isfinite(p.y) && p != QEL_2dPoint::Unset; }

bool isSet(QEL_3dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p != QEL_3dPoint::Unset;
}

bool isSet(QEL_2dVector const& v) { return std::isfinite(v.x) && std::isfinite(v.y) && v != QEL_2dVector::Unset; }

bool given(QEL_2dPoint const* points, int i) { return points != nullptr && isSet(points[i]); }

// The surface record at uv to depth 1, to depth 4 where it is not regular.
bool recordAt(QEL_Surface3d_ptr const& s, QEL_2dPoint const& uv, QEL_Surface3dPoint& record)
{
    // First derivatives are enough for a normal where the surface is regular; the higher ones are
    // fetched only where it is not.
    if (!s->evalSurfacePointAt(uv.x, uv.y, record, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
        return false;
    if (!record.isRegular() &&
        !s->evalSurfacePointAt(uv.x, uv.y, record, 4, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
        return false;
    return true;
}

QEL_2dPoint along(QEL_2dPoint const& a, QEL_2dPoint const& b, double r)
{
    return QEL_2dPoint((1.0 - r) * a.x + r * b.x, (1.0 - r) * a.y + r * b.y);
}

} // namespace

struct QEL_SurfaceIntersectionCurve::Node {
    QEL_3dPoint point;
    QEL_2dPoint uv[2];
};

// The working state of one trace.
struct QEL_SurfaceIntersectionCurve::Trace {
    // Points to the curve's own m_surfaces array, so a Trace must not outlive the curve.
    QEL_Surface3d_ptr const* s;
    // Per surface and direction; the corrections may replace them.
    QEL_Interval domain[2][2];
    double snapTolerance[2][2];

    double bound(int k, int d, int e) const { return e == 0 ? domain[k][d].getMin() : domain[k][d].getMax(); }

    // The border of surface k where direction d takes bound e, intersected with the other
    // surface from curve parameter tb and q on the other surface. On success node gets the point
    // and both (u, v) with the bound exact. Outputs that are values overwrite the starts in node
    // also on failure, as the correction leaves them.
    bool border(int k, int d, int e, double tb, QEL_2dPoint const& q, Node& node)
    {
        const int od = 1 - d, o = 1 - k;
        QEL_Curve3d_ptr iso;
        const double b = bound(k, d, e);
        if (!s[k]->createIsoCurve(d == 0 ? QEL_PARAM_U : QEL_PARAM_V, b, iso) || iso.IsNull() || !iso->isValid())
            return false;
        QEL_Interval tRange = iso->getDomain();
        QEL_3dPoint p;
        double t = tb;
        QEL_2dPoint uv = q;
        const bool hit = IntersectionCurveServices::curveSurfaceHit(iso, s[o], tb, q, tRange, domain[o][0],
                                                                    domain[o][1], p, &t, &uv);
        const bool values = std::isfinite(t) && t != QEL_UNSET && isSet(uv);
        if (values) {
            // The iso curve runs in the free direction od of surface k, so its parameter at the
            // hit is that component of (u, v).
            node.uv[k][od] = t;
            node.uv[o] = uv;
        }
        if (!hit || !values || !isSet(p))
            return false;
        node.point = p;
        // The bound itself is stored, not a computed value near it, since onBound compares for
        // equality.
        node.uv[k][d] = b;
        return true;
    }

    // Moves the node onto each border its (u, v) lies within the snap tolerance of.
    void snap(Node& node)
    {
        for (int k = 0; k < 2; ++k)
            for (int d = 0; d < 2; ++d)
                for (int e = 0; e < 2; ++e) {
                    const double b = bound(k, d, e), x = node.uv[k][d];
                    if (x == b || !(std::fabs(x - b) < snapTolerance[k][d]))
                        continue;
                    // Work on a copy, because border may change the node even when it fails. Later
                    // tests see the moves made before them.
                    Node moved = node;
                    if (border(k, d, e, node.uv[k][1 - d], node.uv[1 - k], moved))
                        node = moved;
                }
    }

    bool onBound(Node const& node) const
    {
        for (int k = 0; k < 2; ++k)
            for (int d = 0; d < 2; ++d)
                if (node.uv[k][d] == bound(k, d, 0) || node.uv[k][d] == bound(k, d, 1))
                    return true;
        return false;
    }

    // Whether the direction t2 leaves the domain of surface k at once from uv.
    bool leaves(int k, QEL_2dPoint const& uv, QEL_2dVector const& t2) const
    {
        // A zero component does not leave. With u in [0, 1] and uv at u = 1, the direction (0.3,
        // 0) leaves and (-0.3, 0) does not.
        for (int d = 0; d < 2; ++d) {
            if (uv[d] <= bound(k, d, 0) && t2[d] < 0.0)
                return true;
            if (uv[d] >= bound(k, d, 1) && t2[d] > 0.0)
                return true;
        }
        return false;
    }

    // The parameter-plane vectors from uv to the border along t2 and against it.
    void borderVectors(int k, QEL_2dPoint const& uv, QEL_2dVector const& t2, QEL_2dVector& forward,
                       QEL_2dVector& backward) const
    {
        forward = backward = QEL_2dVector::Zero;
        // Parallel to an axis, the way is read off the domain: with u = 3 in [0, 10] and t2 = (2,
        // 0), forward is (7, 0) and backward is (-3, 0).
        if (t2.x == 0.0 || t2.y == 0.0) {
            const int d = t2.x == 0.0 ? 1 : 0;
            const double up = bound(k, d, 1) - uv[d], down = bound(k, d, 0) - uv[d];
            const bool rising = t2[d] > 0.0;
            forward[d] = rising ? up : down;
            backward[d] = rising ? down : up;
            return;
        }
        const QEL_BoundingBox2d box(domain[k][0], domain[k][1]);
        const QEL_Line2d line(uv, t2);
        const QEL_2dPoint lo = box.getMinCorner(), hi = box.getMaxCorner();
        const QEL_Line2d edges[4] = {QEL_Line2d(QEL_2dPoint(hi.x, lo.y), QEL_2dVector(0, 1)),
                                     QEL_Line2d(QEL_2dPoint(lo.x, hi.y), QEL_2dVector(1, 0)),
                                     QEL_Line2d(lo, QEL_2dVector(0, 1)), QEL_Line2d(lo, QEL_2dVector(1, 0))};
        int kept = 0;
        // The lines through the four edges can give four hits, but only those on the box itself
        // count, one ahead and one behind. IN_BOX lets a hit at a corner pass despite rounding.
        for (int i = 0; i < 4 && kept < 2; ++i) {
            QEL_2dPoint x;
            if (!line.getIntersectionPoint(edges[i], x) || !box.contains(x, IN_BOX))
                continue;
            const QEL_2dVector w = x - uv;
            (w * t2 < 0.0 ? backward : forward) = w;
            ++kept;
        }
    }
};

// The nodes are cleared first, so each early return leaves a curve without nodes, which is how
// failure shows. points0 and points1 are optional start values on the two surfaces: index 0 stands
// for the start of the curve and index 1 for its end.
void QEL_SurfaceIntersectionCurve::prepareCurve(QEL_2dPoint const* const points0, QEL_2dPoint const* const points1)
{
    m_flowValid = false;
    clearNodes();
    QEL_Surface3d_ptr const& s0 = m_surfaces[0];
    QEL_Surface3d_ptr const& s1 = m_surfaces[1];
    QEL_BoundingBox3d common, other;
    if (!s0->getBoundingBox(common) || !s1->getBoundingBox(other) || !common.intersect(other))
        return;
    Trace tr;
    tr.s = m_surfaces;
    for (int k = 0; k < 2; ++k) {
        const QEL_2dVector tol = m_surfaces[k]->getParameterSnapTolerances();
        for (int d = 0; d < 2; ++d) {
            tr.domain[k][d] = m_surfaces[k]->getDomain(d == 0 ? QEL_PARAM_U : QEL_PARAM_V);
            tr.snapTolerance[k][d] = 10.0 * tol[d];
        }
    }
    // A box that collapses to a point (or overflows) gives no step.
    const double step = 0.05 * common.getDiagonalLength();
    // A shared box with a diagonal of 20 gives steps of length 1.
    if (!(step > 0.0) || !std::isfinite(step))
        return;

    // The start.
    QEL_2dPoint uv0 = QEL_2dPoint::Unset, uv1 = QEL_2dPoint::Unset;
    bool fromEnd = false;
    if (given(points0, 0)) {
        uv0 = points0[0];
        if (given(points1, 0))
            uv1 = points1[0];
    } else if (given(points1, 0)) {
        uv1 = points1[0];
    } else if (given(points0, 1)) {
        uv0 = points0[1];
        if (given(points1, 1))
            uv1 = points1[1];
        fromEnd = true;
    } else if (given(points1, 1)) {
        uv1 = points1[1];
        fromEnd = true;
    } else {
        // With no usable start value, the pair where the surfaces come closest serves as the
        // guess.
        IntersectionCurveServices::surfacesMinDist(s0, s1, nullptr, nullptr, &uv0, &uv1);
    }
    if (isSet(uv0) != isSet(uv1)) {
        // The partner on the other surface: the closest point to this one's point.
        const int known = isSet(uv0) ? 0 : 1;
        QEL_2dPoint& from = known == 0 ? uv0 : uv1;
        QEL_2dPoint& to = known == 0 ? uv1 : uv0;
        const QEL_3dPoint p = m_surfaces[known]->getPointAt(from.x, from.y);
        QEL_3dPoint foot;
        if (isSet(p))
            QEL_DistUtils::closestPoint(p, m_surfaces[1 - known], foot, &to, nullptr, nullptr);
    }
    if (!isSet(uv0) || !isSet(uv1))
        return;
    Node start;
    // Start values need not lie on the intersection; the correction moves them there, and without
    // a hit there is no curve.
    if (!IntersectionCurveServices::surfacesHit(s0, s1, uv0, uv1, tr.domain[0][0], tr.domain[0][1], tr.domain[1][0],
                                                tr.domain[1][1], start.point, &start.uv[0], &start.uv[1]) ||
        !isSet(start.point) || !isSet(start.uv[0]) || !isSet(start.uv[1]))
        return;
    tr.snap(start);

    // The start direction.
    QEL_Surface3dPoint record[2];
    if (!recordAt(s0, start.uv[0], record[0]) || !recordAt(s1, start.uv[1], record[1]))
        return;
    QEL_3dVector tangent = CrossProduct(record[0].getNormal(), record[1].getNormal());
    if (!(tangent.LengthSqr() > TINY) || !std::isfinite(tangent.LengthSqr()))
        return;
    // These tell, for each surface, whether the curve can go along N0 x N1, or against it, without
    // leaving the domain at once.
    bool forward[2], backward[2];
    QEL_2dVector ahead[2], behind[2];
    for (int k = 0; k < 2; ++k) {
        const QEL_2dVector t2 = record[k].getImage(tangent);
        if (!isSet(t2))
            return;
        forward[k] = !tr.leaves(k, start.uv[k], t2);
        backward[k] = !tr.leaves(k, start.uv[k], -t2);
        ahead[k] = behind[k] = QEL_2dVector::Zero;
        if (forward[k] && backward[k])
            tr.borderVectors(k, start.uv[k], t2, ahead[k], behind[k]);
    }
    // With both ways open, the first phase goes against N0 x N1 only if the border lies further
    // off that way on both surfaces. Otherwise the way that is open on both surfaces decides, and
    // a start without one yields no nodes.
    const bool secondAllowed = forward[0] && backward[0] && forward[1] && backward[1];
    if (secondAllowed)
        m_reversed = behind[0].Length() > ahead[0].Length() && behind[1].Length() > ahead[1].Length();
    else if (forward[0] && forward[1])
        m_reversed = false;
    else if (backward[0] && backward[1])
        m_reversed = true;
    else
        return;

    // The march.
    std::deque<Node> nodes;
    // The deque runs in curve order: the first phase adds at the back, the second at the front.
    nodes.push_back(start);
    Node current = start;
    bool second = false, closed = false, haveRecords = true;
    // far is the polygon's chord at the end the march could close on. A zero lastChord lets the
    // first step of a phase pass the turning test, as the product is then not negative.
    QEL_3dVector far = QEL_3dVector::Zero, lastChord = QEL_3dVector::Zero;
    const double close = 0.1 * step;
    while (!closed && nodes.size() < MAX_NODES) {
        if (nodes.size() == 2)
            far = nodes[1].point - nodes[0].point;
        bool phaseEnds = false;
        if (!haveRecords && (!recordAt(s0, current.uv[0], record[0]) || !recordAt(s1, current.uv[1], record[1])))
            phaseEnds = true;
        haveRecords = false;
        QEL_3dVector v = QEL_3dVector::Zero;
        if (!phaseEnds) {
            tangent = CrossProduct(record[0].getNormal(), record[1].getNormal());
            const double length = tangent.Length();
            // Where the surfaces touch there is no direction to go on in.
            if (!(length * length > TINY) || !std::isfinite(length))
                phaseEnds = true;
            else
                v = (step / length) * tangent;
            // The two negations cancel: the second phase of a reversed curve goes along N0 x N1.
            if (second)
                v = -v;
            if (m_reversed)
                v = -v;
        }
        Node found = current;
        bool onBorder = false, ok = false;
        if (!phaseEnds) {
            struct Crossing {
                double r;
                int k, d, e;
            };
            std::vector<Crossing> crossings;
            QEL_2dPoint pred[2];
            double fraction[2][2][2];
            bool stepOk = true;
            for (int k = 0; k < 2 && stepOk; ++k) {
                const QEL_2dVector v2 = record[k].getImage(v);
                stepOk = isSet(v2);
                pred[k] = current.uv[k] + v2;
                for (int d = 0; d < 2 && stepOk; ++d) {
                    // A direction in which the step hardly moves gets no crossings, which also
                    // avoids dividing by a value near zero.
                    if (std::fabs(v2[d]) <= SAME) {
                        fraction[k][d][0] = fraction[k][d][1] = QEL_UNSET;
                        continue;
                    }
                    // This is the fraction of the step at which the bound is reached. From u = 0.9
                    // with a step of 0.4 in [0, 1], the upper bound is at 0.25 and the lower at
                    // -2.25.
                    for (int e = 0; e < 2; ++e)
                        fraction[k][d][e] = (tr.bound(k, d, e) - current.uv[k][d]) / v2[d];
                    for (int e = 0; e < 2; ++e) {
                        // A node already on a bound crosses it at once if the other bound lies
                        // behind: from u = 1 the same step gives 0 and -2.5. From u = 0 it gives 0
                        // and 2.5, so the step runs inward and is no crossing.
                        const double r = fraction[k][d][e], other = fraction[k][d][1 - e];
                        if ((r > 0.0 && r < 1.0) || (r == 0.0 && other < 0.0))
                            crossings.push_back({r, k, d, e});
                    }
                }
            }
            if (stepOk) {
                // The border reached first has to be tried first, since a later one may be met
                // only outside the domain.
                std::stable_sort(crossings.begin(), crossings.end(),
                                 [](Crossing const& a, Crossing const& b) { return a.r < b.r; });
                // Border first.
                Node attempt = current;
                // attempt carries over the values a failed correction leaves, so the next crossing
                // and the plain step start from them.
                for (Crossing const& c : crossings) {
                    const int od = 1 - c.d, o = 1 - c.k;
                    double tb = (1.0 - c.r) * attempt.uv[c.k][od] + c.r * pred[c.k][od];
                    QEL_2dPoint q = along(attempt.uv[o], pred[o], c.r);
                    tr.domain[c.k][od].ropeValue(tb);
                    tr.domain[o][0].ropeValue(q.x);
                    tr.domain[o][1].ropeValue(q.y);
                    if (tr.border(c.k, c.d, c.e, tb, q, attempt)) {
                        found = attempt;
                        ok = onBorder = true;
                        break;
                    }
                }
                if (!ok) {
                    // The plain step, shortened to the first crossing.
                    if (!crossings.empty()) {
                        // The prediction is pulled back to the border, with the bound set exactly
                        // and the other components taken at the same fraction, so the correction
                        // does not start beyond that border.
                        Crossing const& c = crossings.front();
                        const int od = 1 - c.d, o = 1 - c.k;
                        pred[c.k][od] = (1.0 - c.r) * attempt.uv[c.k][od] + c.r * pred[c.k][od];
                        pred[c.k][c.d] = tr.bound(c.k, c.d, c.e);
                        pred[o] = along(attempt.uv[o], pred[o], c.r);
                    }
                    Node plain;
                    ok = IntersectionCurveServices::surfacesHit(s0, s1, pred[0], pred[1], tr.domain[0][0],
                                                                tr.domain[0][1], tr.domain[1][0], tr.domain[1][1],
                                                                plain.point, &plain.uv[0], &plain.uv[1]) &&
                         isSet(plain.point) && isSet(plain.uv[0]) && isSet(plain.uv[1]);
                    if (ok)
                        found = plain;
                }
                // The borders the step does not reach: ahead of it first, then behind it.
                for (int pass = 0; pass < 2 && !ok; ++pass)
                    for (int k = 0; k < 2 && !ok; ++k)
                        for (int d = 0; d < 2 && !ok; ++d)
                            for (int e = 0; e < 2 && !ok; ++e) {
                                // A fraction of 1 or more is a border at or past the step's end; 0
                                // or less is one at or behind the current node.
                                const double r = fraction[k][d][e];
                                if (r == QEL_UNSET || (pass == 0 ? !(r >= 1.0) : !(r <= 0.0)))
                                    continue;
                                Node n = current;
                                if (tr.border(k, d, e, pred[k][1 - d], pred[1 - k], n)) {
                                    found = n;
                                    ok = onBorder = true;
                                }
                            }
            }
            // A step that turns back against the previous one makes no progress: where two
            // branches cross, N0 x N1 flips and the march would swing to and fro for thousands
            // of nodes.
            if (ok && (found.point - current.point) * lastChord < 0.0)
                ok = false;
            phaseEnds = !ok;
        }
        if (ok) {
            // The end the curve would close on, and the end the phase walks from.
            Node const& first = second ? nodes.back() : nodes.front();
            Node const& last = second ? nodes.front() : nodes.back();
            const std::size_t n = nodes.size();
            bool closes = false;
            // A step this short, for instance to a border just past the last node, would leave a
            // tiny segment. Requiring two nodes keeps a lone start from being replaced.
            if (n >= 2 && last.point.Dist(found.point) < close) {
                // No progress: the node replaces the last one and the phase ends.
                (second ? nodes.front() : nodes.back()) = found;
                phaseEnds = true;
            } else if (n >= 2 && first.point.Dist(found.point) < close) {
                closes = true;
            } else if (n >= 4) {
                // Catches a march that passes the other end without coming close to it. The new
                // node must lie beside the chord far, within 30 degrees as seen from both of its
                // ends: for far = (1, 0, 0) and a = (0.5, 0.1, 0), b is (0.5, -0.1, 0) and both
                // angles are about 11 degrees.
                const QEL_3dVector a = second ? QEL_3dVector(first.point - found.point)
                                              : QEL_3dVector(found.point - first.point);
                const QEL_3dVector b = far - a;
                closes = a * far > 0.0 && b * far > 0.0 && far.Angle(a) <= CLOSING_ANGLE &&
                         far.Angle(b) <= CLOSING_ANGLE;
            }
            if (closes) {
                // A copy of the other end, with (u, v) of its own so that a seam can tell them apart.
                Node copy = first;
                // The 3d point stays that of the other end, so the polygon closes exactly. On a
                // surface closed in u over [0, 6], the first node may have u = 0 while the copy,
                // searched from where the march arrived, gets u = 6.
                for (int k = 0; k < 2; ++k) {
                    QEL_3dPoint foot;
                    QEL_2dPoint uv = found.uv[k];
                    QEL_DistUtils::closestPoint(copy.point, m_surfaces[k], found.uv[k], tr.domain[k][0],
                                                tr.domain[k][1], foot, &uv, nullptr, nullptr);
                    if (isSet(uv))
                        copy.uv[k] = uv;
                }
                if (second)
                    nodes.push_front(copy);
                else
                    nodes.push_back(copy);
                closed = true;
            } else if (!phaseEnds) {
                if (second)
                    nodes.push_front(found);
                else
                    nodes.push_back(found);
                lastChord = found.point - current.point;
                current = found;
                phaseEnds = onBorder;
            }
        }
        if (closed)
            break;
        if (phaseEnds) {
            if (second || !secondAllowed)
                break;
            // The second phase starts again from the first node, whatever ended the first phase
            // short of closing.
            second = true;
            current = nodes.front();
            lastChord = QEL_3dVector::Zero;
            // The second phase would close on the back, so far becomes the chord there. With two
            // nodes, the top of the loop sets it.
            if (nodes.size() > 2)
                far = nodes.back().point - nodes[nodes.size() - 2].point;
        }
    }

    // The ends onto nearby borders.
    if (!tr.onBound(nodes.front()))
        tr.snap(nodes.front());
    // The march may stop just short of a border; an end within the snap tolerance is moved onto
    // it. A single node has been handled as the front already.
    if (nodes.size() > 1 && !tr.onBound(nodes.back()))
        tr.snap(nodes.back());
    if (nodes.size() < 2)
        return;
    // The trace began at the curve's end, so the order and the flag turn together; otherwise the
    // tangent would point against the rising parameters.
    if (fromEnd) {
        m_reversed = !m_reversed;
        std::reverse(nodes.begin(), nodes.end());
    }
    // Chord-length parameters; a node on its predecessor's point would stop them increasing.
    double length = 0.0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i > 0) {
            // The chord is measured from the last node kept, not from the previous one in the
            // deque, so a skipped node loses no length: points at x = 0, 0, 2, 5 become three
            // nodes with parameters 0, 2, 5.
            const double chord = nodes[i].point.Dist(m_points.End());
            if (!(chord > 0.0) || !std::isfinite(length + chord))
                continue;
            length += chord;
        }
        m_parameters.Append(length);
        m_points.Append(nodes[i].point);
        m_uv[0].Append(nodes[i].uv[0]);
        m_uv[1].Append(nodes[i].uv[1]);
    }
    // A trace no longer than the snap tolerance is no curve: it keeps no nodes.
    if (m_parameters.size() < 2 || !(m_parameters.End() - m_parameters.Start() > m_snapTolerance))
        clearNodes();
}
