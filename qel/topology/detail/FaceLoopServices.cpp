/*
 * Decides whether a 2d curve crosses itself and whether the trims of a loop cross one another.
 * Both tests first rule out pairs by bounding box, then look for hits on polygons or sampled
 * points, and where a hit is no proof in itself they confirm it on the curves. Intersections go
 * through the FaceLoopServices passed in, whose methods here forward to QEL_DistUtils; library()
 * supplies a shared instance. Hits at the joints where neighbouring pieces or trims meet are not
 * counted as crossings.
 */
#include "qel/topology/detail/FaceLoopServices.h"

#include <cmath>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

namespace {

// Compared with squared lengths, so edges up to about 1.5e-8 long are treated as having no length.
constexpr double SHORT_EDGE_SQR = 2.220446049250313e-16;
constexpr double PI = 3.14159265358979323846;

// Closed overlap: boxes that touch, and zero-width boxes of straight axis-parallel pieces, count.
bool overlap(QEL_BoundingBox2d const& a, QEL_BoundingBox2d const& b)
{
    // An invalid box overlaps nothing, so the pair it belongs to is never tested further.
    if (!a.isValid() || !b.isValid())
        return false;
    const QEL_2dPoint amin = a.getMinCorner(), amax = a.getMaxCorner();
    const QEL_2dPoint bmin = b.getMinCorner(), bmax = b.getMaxCorner();
    return amin.x <= bmax.x && bmin.x <= amax.x && amin.y <= bmax.y && bmin.y <= amax.y;
}

// A piece of the test polygon, thinned when first needed.
struct Piece {
    std::size_t first = 0;
    std::size_t last = 0;
    QEL_BoundingBox2d box;
    bool prepared = false;
    bool thinned = false;
    ListOfQEL_2dPoint kept;
    QEL_ListOfSizeType index;

    void prepare(ListOfQEL_2dPoint const& polygon)
    {
        if (prepared)
            return;
        prepared = true;
        kept.Append(polygon[first]);
        index.Append(first);
        for (std::size_t k = first + 1; k <= last; ++k) {
            // The distance is taken from the last kept point, not from the previous vertex, so
            // tiny steps add up. With vertices at 0, 1e-8 and 2e-8 the second is dropped, but the
            // third is kept.
            if (polygon[k].DistSqr(kept.End()) > SHORT_EDGE_SQR) {
                kept.Append(polygon[k]);
                index.Append(k);
            } else {
                thinned = true;
            }
        }
    }

    // The fractional polygon index of a polyline parameter on the kept points.
    double polygonIndex(double parameter) const
    {
        if (!thinned)
            return static_cast<double>(first) + parameter;
        double whole = std::floor(parameter);
        // Converting a negative double to size_t is undefined, so a parameter slightly below zero
        // is counted from the first edge.
        if (whole < 0.0)
            whole = 0.0;
        const std::size_t k = static_cast<std::size_t>(whole);
        const double f = parameter - whole;
        if (k + 1 >= kept.size())
            return static_cast<double>(index[kept.size() - 1]);
        // Dropped vertices lie almost on the kept point before them, so the kept edge corresponds
        // to the last polygon edge leading to its end. With index {0, 1, 4}, parameter 1.25 has k
        // = 1 and m = 4 and gives 3.25.
        const double m = static_cast<double>(index[k + 1]);
        return m - 1.0 + f;
    }
};

// Control is the one kind whose polygon can cross where the curve does not, so its hits need
// confirming. For the others a polygon hit already settles the answer.
enum class PolygonKind { Polyline, Sampled, Linear, Control };

// Sets nurbs only for a NURBS curve; intersectsItself relies on it for the Control kind.
PolygonKind testPolygon(QEL_Curve2d_ptr const& curve, ListOfQEL_2dPoint& polygon, QEL_NurbsCurve2d_ptr& nurbs)
{
    polygon.RemoveAll(false);
    if (curve->IsAKindOf("QEL_PolylineCurve2d")) {
        const QEL_PolylineCurve2d_ptr polyline(curve);
        if (polyline.IsValid())
            polyline->getVertices(polygon);
        return PolygonKind::Polyline;
    }
    if (curve->IsAKindOf("QEL_NurbsCurve2d")) {
        nurbs = QEL_NurbsCurve2d_ptr(curve);
        if (nurbs.IsValid()) {
            nurbs->getControlPoints(polygon);
            return nurbs->getDegree() >= 2 ? PolygonKind::Control : PolygonKind::Linear;
        }
    }
    QEL_ListOfDouble parameters;
    QEL_ConstructionUtils::getDiscretization(curve, parameters, polygon, nullptr, QEL_ConstructionUtils::MinSize, 0,
                                             QEL_ConstructionUtils::MaxSize);
    return PolygonKind::Sampled;
}

// With a NaN or infinite coordinate, intersectsItself answers false without testing anything.
bool finitePolygon(ListOfQEL_2dPoint const& polygon)
{
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        if (!std::isfinite(polygon[k].x) || !std::isfinite(polygon[k].y))
            return false;
    }
    return true;
}

} // namespace

// The result says whether both inputs have at least one segment, not whether they meet; callers
// must look at hits for that.
bool FaceLoopServices::intersectPolylines(ListOfQEL_2dPoint const& a, ListOfQEL_2dPoint const& b,
                                          ListOfQEL_2dPoint& hits, QEL_ListOfDouble* ta, QEL_ListOfDouble* tb) const
{
    QEL_DistUtils::intersectionPoints(a, b, hits, ta, tb);
    return a.size() > 1 && b.size() > 1;
}

bool FaceLoopServices::intersectLocally(QEL_Curve2d_ptr const& a, QEL_Curve2d_ptr const& b, double ta, double tb,
                                        QEL_Interval& rangeA, QEL_Interval& rangeB, QEL_2dPoint& point) const
{
    return QEL_DistUtils::intersectionPoint(a, b, ta, tb, rangeA, rangeB, point, nullptr, nullptr);
}

bool FaceLoopServices::intersectSampled(QEL_Curve2d_ptr const& a, QEL_Curve2d_ptr const& b, QEL_ListOfDouble const& pa,
                                        QEL_ListOfDouble const& pb, ListOfQEL_2dPoint const& a2,
                                        ListOfQEL_2dPoint const& b2, ListOfQEL_2dPoint& hits, QEL_ListOfDouble* ta,
                                        QEL_ListOfDouble* tb) const
{
    return QEL_DistUtils::intersectionPoints(a, b, pa, pb, a2, b2, hits, ta, tb);
}

double FaceLoopServices::maxDistance(QEL_Curve3d_ptr const& a, QEL_Curve3d_ptr const& b) const
{
    return QEL_DistUtils::evalMaxDist(a, b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

FaceLoopServices const& FaceLoopServices::library()
{
    // A function-local static is built on the first call, and the language makes that
    // initialization thread-safe.
    static const FaceLoopServices services;
    return services;
}

// Cuts the polygon into pieces whose edge directions span at most a half turn. Such a piece never
// turns back on its overall heading, so only different pieces need testing against each other.
void splitAtHalfTurns(ListOfQEL_2dPoint const& polygon, QEL_ListOfSizeType& splits)
{
    splits.RemoveAll(false);
    const std::size_t n = polygon.size();
    double sum = 0.0, low = 0.0, high = 0.0;
    bool hasPrevious = false;
    QEL_2dVector previous;
    for (std::size_t k = 1; k < n; ++k) {
        const QEL_2dVector edge = polygon[k] - polygon[k - 1];
        // Very short edges have no reliable direction. They are skipped without replacing
        // previous, so the turn is measured between the longer edges around them. The negated test
        // also skips NaN lengths.
        if (!(edge.LengthSqr() > SHORT_EDGE_SQR))
            continue;
        if (hasPrevious) {
            sum += previous.SignedAngle(edge);
            low = sum < low ? sum : low;
            high = sum > high ? sum : high;
            // The spread counts, not the sum, so a zigzag of +100 and -100 degrees only reaches
            // 100. With left turns of 90 degrees at vertices 1, 2 and 3, the spread is 180 at k =
            // 3 and 270 at k = 4, which splits at vertex 3.
            if (high - low > PI) {
                splits.Append(k - 1);
                sum = low = high = 0.0;
            }
        }
        previous = edge;
        hasPrevious = true;
    }
}

bool intersectsItself(QEL_Curve2d_ptr const& curve, FaceLoopServices const& services)
{
    if (curve.IsNull())
        return false;
    ListOfQEL_2dPoint polygon;
    QEL_NurbsCurve2d_ptr nurbs;
    const PolygonKind kind = testPolygon(curve, polygon, nurbs);
    if (polygon.size() < 3 || !finitePolygon(polygon))
        return false;
    QEL_ListOfSizeType splits;
    splitAtHalfTurns(polygon, splits);
    // Without a split the whole polygon stays within a half turn, so there is no pair of pieces to
    // test.
    if (splits.size() == 0)
        return false;

    std::vector<Piece> pieces(splits.size() + 1);
    std::size_t start = 0;
    for (std::size_t j = 0; j < pieces.size(); ++j) {
        pieces[j].first = start;
        pieces[j].last = j < splits.size() ? splits[j] : polygon.size() - 1;
        // The next piece starts on the vertex where this one ends, so no edge is lost; the joint
        // hit this causes is skipped further down.
        start = pieces[j].last;
        for (std::size_t k = pieces[j].first; k <= pieces[j].last; ++k)
            pieces[j].box.expandBy(polygon[k]);
    }

    const std::size_t m = pieces.size();
    QEL_ListOfDouble greville;
    bool haveGreville = false;
    ListOfQEL_2dPoint hits;
    QEL_ListOfDouble t1, t2;
    for (std::size_t j1 = 0; j1 < m; ++j1) {
        for (std::size_t j2 = j1 + 1; j2 < m; ++j2) {
            Piece& a = pieces[j1];
            Piece& b = pieces[j2];
            if (!overlap(a.box, b.box))
                continue;
            a.prepare(polygon);
            b.prepare(polygon);
            if (!services.intersectPolylines(a.kept, b.kept, hits, &t1, &t2))
                continue;
            for (std::size_t h = 0; h < hits.size(); ++h) {
                if (j2 == j1 + 1 && hits[h] == a.kept.End())
                    continue;
                // On a closed curve the last piece ends where the first begins, and that closure
                // is not a crossing. With only two pieces, this test and the one before apply to
                // the same pair.
                if (j1 == 0 && j2 == m - 1 && hits[h] == b.kept.End())
                    continue;
                if (kind != PolygonKind::Control)
                    return true;
                // Without both parameters a control polygon hit cannot be traced back to the
                // curve, so it is dropped.
                if (h >= t1.size() || h >= t2.size())
                    continue;
                // The abscissae give one curve parameter per control point, which is what turns a
                // polygon index into a parameter. They are fetched once, at the first hit that
                // needs them; if that fails, the answer is false.
                if (!haveGreville) {
                    haveGreville = nurbs->getGrevilleAbscissae(greville);
                    if (!haveGreville)
                        return false;
                }
                const double u1 = QEL_DistUtils::getParameter(greville, a.polygonIndex(t1[h]));
                const double u2 = QEL_DistUtils::getParameter(greville, b.polygonIndex(t2[h]));
                // The curve is intersected with itself, so any equal pair of parameters would
                // match; the ranges tie each parameter to its own piece. They are passed by
                // non-const reference and therefore built afresh for each hit.
                QEL_Interval range1(greville[a.first], greville[a.last]);
                QEL_Interval range2(greville[b.first], greville[b.last]);
                QEL_2dPoint point;
                if (services.intersectLocally(curve, curve, u1, u2, range1, range2, point))
                    return true;
            }
        }
    }
    return false;
}

// Expects the trims in loop order, each ending where the next starts and the last closing on the
// first. Trims that are invalid or give no bounding box are left out of the comparison.
bool trimsCross(ListOfQEL_FaceTrim_ptr const& trims, double gap, FaceLoopServices const& services)
{
    const std::size_t n = trims.size();
    if (n < 2)
        return false;
    const double g2 = gap * gap;
    std::vector<QEL_BoundingBox2d> boxes(n);
    std::vector<bool> hasBox(n, false);
    for (std::size_t i = 0; i < n; ++i)
        hasBox[i] = trims[i].IsValid() && trims[i]->getBoundingBox(boxes[i]);
    std::vector<bool> sampled(n, false);
    std::vector<QEL_ListOfDouble> parameters(n);
    std::vector<ListOfQEL_2dPoint> points(n);
    // Samples a trim at most once, and only when its box overlaps another, so trims far from the
    // rest cost no discretization.
    auto sample = [&](std::size_t i) {
        if (sampled[i])
            return;
        sampled[i] = true;
        QEL_ConstructionUtils::getDiscretization(trims[i]->getTrimCurve(true), parameters[i], points[i], nullptr,
                                                 QEL_ConstructionUtils::MinSize, 0, QEL_ConstructionUtils::MaxSize);
    };
    ListOfQEL_2dPoint hits;
    QEL_ListOfDouble ta, tb;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!hasBox[i] || !hasBox[j] || !overlap(boxes[i], boxes[j]))
                continue;
            sample(i);
            sample(j);
            const QEL_Curve2d_ptr a = trims[i]->getTrimCurve(true);
            const QEL_Curve2d_ptr b = trims[j]->getTrimCurve(true);
            if (!services.intersectSampled(a, b, parameters[i], parameters[j], points[i], points[j], hits, &ta, &tb))
                continue;
            for (std::size_t h = 0; h < hits.size() && h < ta.size() && h < tb.size(); ++h) {
                const QEL_2dPoint p = hits[h];
                // A hit is put down to the joint only if it lies within gap of both the end of one
                // trim and the start of the next. With a gap of 0.01 the squared limit is 0.0001,
                // so a hit 0.02 away from either point still counts.
                if (j == i + 1 && p.DistSqr(trims[i]->getPointAtEnd()) <= g2 &&
                    p.DistSqr(trims[j]->getPointAtStart()) <= g2)
                    continue;
                if (i == 0 && j == n - 1 && p.DistSqr(trims[j]->getPointAtEnd()) <= g2 &&
                    p.DistSqr(trims[0]->getPointAtStart()) <= g2)
                    continue;
                const QEL_2dPoint pa = a->getPointAt(ta[h], QEL_LIMIT_FROM_BELOW);
                const QEL_2dPoint pb = b->getPointAt(tb[h], QEL_LIMIT_FROM_BELOW);
                // The hit was found from samples, so both curves are evaluated at its parameters,
                // and it counts only if the two points lie within gap of each other. Unset points
                // are ruled out first, as their distance would mean nothing.
                if (pa != QEL_2dPoint::Unset && pb != QEL_2dPoint::Unset && pa.DistSqr(pb) <= g2)
                    return true;
            }
        }
    }
    return false;
}

} // namespace qel_detail
