/*
 * Decides which points of a face's parameter plane are active, and brings trim chains that leave a
 * closed domain back into it. The query overloads for one point or a grid build a point list and
 * go through the list form of getExcludingLoopIndex, which tests the outer loop before the inner
 * ones; the isActiveParameter overloads turn its indices and flags into yes or no. The seam repair
 * is separate: it treats u and then v, rotating curves from one end of the chain to the other by
 * one period and splitting the one left across the seam. It changes the curves in place.
 */
#include "qel/topology/FaceUtils.h"

#include <cmath>
#include <vector>

#include "qel/math/BoundingBox.h"
#include "qel/math/Line.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/math/Transformation2d.h"
#include "qel/topology/detail/ExcludingLoop.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/PolylineUtils.h"

namespace {

// The starting value equals the final answer ON_FACE, so a point that no loop excludes needs no
// further step.
constexpr std::size_t PENDING = QEL_FaceUtils::ON_FACE;

// A point on a loop carries that loop's index, not ON_FACE, so the flag is what makes it active
// when the boundary counts.
bool activeBy(std::size_t index, bool onLoop, bool excludeBoundary)
{
    return index == QEL_FaceUtils::ON_FACE || (onLoop && !excludeBoundary);
}

} // namespace

bool QEL_FaceUtils::getExcludingLoopIndex(QEL_Face_ptr const& face, ListOfQEL_2dPoint const& points,
                                          QEL_ListOfSizeType& indices, QEL_ListOfBool& onLoop, double tolerance)
{
    if (face.IsNull() || !face->isValid() || face->getSurface().IsNull() || !face->getSurface()->isValid() ||
        points.size() == 0)
        return false;
    // NaN is replaced first so that the clamp receives an ordinary number.
    const double t = QEL_SimpleFunctions::validateTolerance(std::isnan(tolerance) ? 1e-5 : tolerance, false, 1e-5,
                                                            1.490116119385e-8, 0.01);
    const QEL_Interval du = face->getSurface()->getDomain(QEL_PARAM_U);
    const QEL_Interval dv = face->getSurface()->getDomain(QEL_PARAM_V);
    // With the domain [0, 1] and t = 0.001, u may range from -0.001 to 1.001; a point beyond that
    // gets index 0 and is tested against no loop.
    const QEL_Interval U(du.getMin() - t, du.getMax() + t), V(dv.getMin() - t, dv.getMax() + t);

    const std::size_t n = points.size();
    // The outputs are resized after the checks, so a failed call leaves them as they were.
    indices.resize(n);
    onLoop.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        indices[k] = U.contains(points[k].x, false) && V.contains(points[k].y, false) ? PENDING : 0;
        onLoop[k] = false;
    }

    // Each loop is tessellated on first need, at most once: 1 made, -1 failed, 0 not yet.
    const std::size_t loops = face->getLoopCount();
    std::vector<int> made(loops, 0);
    std::vector<QEL_PolylineCurve2d_ptr> polylines(loops);
    // Each polyline's box widened by twice the tolerance, when it is a box of three or more finite
    // vertices: a point outside it is outside the loop, with no winding test needed.
    std::vector<QEL_BoundingBox2d> boxes(loops);
    std::vector<char> boxed(loops, 0);
    auto polylineOf = [&](std::size_t loop) -> QEL_PolylineCurve2d_ptr const* {
        if (made[loop] == 0) {
            // Marked as failed before the attempt, so a loop that cannot be tessellated is not
            // tried again for the next point.
            made[loop] = -1;
            QEL_PolylineCurve2d_ptr polyline;
            polyline.Create(new QEL_PolylineCurve2d(10));
            const QEL_FaceLoop_ptr l = face->getLoop(loop);
            if (!l.IsNull() && tesselateLoop(l, polyline, nullptr)) {
                polylines[loop] = polyline;
                made[loop] = 1;
                // With fewer than three vertices or a non-finite one there is no usable box, and
                // points go to the full test.
                bool finite = polyline->getVertexCount() >= 3;
                for (std::size_t i = 0; finite && i < polyline->getVertexCount(); ++i) {
                    const QEL_2dPoint v = (*polyline)[i];
                    finite = std::isfinite(v.x) && std::isfinite(v.y);
                    boxes[loop].expandBy(v);
                }
                if (finite) {
                    // The margin exceeds the tolerance so that points close enough to count as on
                    // the loop still reach decideByLoop: t = 0.01 widens [0, 1] to [-0.02, 1.02].
                    const QEL_2dVector margin(2.0 * t, 2.0 * t);
                    boxes[loop] = QEL_BoundingBox2d(boxes[loop].getMinCorner() - margin,
                                                    boxes[loop].getMaxCorner() + margin);
                    boxed[loop] = 1;
                }
            }
        }
        return made[loop] > 0 ? &polylines[loop] : nullptr;
    };
    auto test = [&](std::size_t k, std::size_t L) {
        QEL_PolylineCurve2d_ptr const* polyline = polylineOf(L);
        if (polyline != nullptr && boxed[L] && !boxes[L].contains(points[k], false)) {
            // Outside the outer loop means off the face, index 0; outside an inner loop says
            // nothing against the point, so it stays pending.
            if (L == 0)
                indices[k] = 0;
            return;
        }
        bool flag = false;
        // The polyline may be null here after a failed tessellation; decideByLoop gets the index
        // by reference to write its verdict.
        if (qel_detail::decideByLoop(polyline, L, points[k], t, indices[k], flag))
            onLoop[k] = flag;
    };
    // The outer loop settles its points first, so an inner loop is tessellated only when some
    // point is still pending.
    for (std::size_t k = 0; k < n; ++k)
        if (indices[k] == PENDING)
            test(k, 0);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t L = 1; L < loops && indices[k] == PENDING; ++L)
            test(k, L);
    return true;
}

std::size_t QEL_FaceUtils::getExcludingLoopIndex(QEL_Face_ptr const& face, QEL_2dPoint const& point, bool& onLoop,
                                                 double tolerance)
{
    ListOfQEL_2dPoint points(1);
    points.Append(point);
    QEL_ListOfSizeType indices(1);
    QEL_ListOfBool flags(1);
    // The list form leaves its outputs untouched on failure, so both results are set here instead
    // of being read from the lists.
    if (!getExcludingLoopIndex(face, points, indices, flags, tolerance)) {
        onLoop = false;
        return UNDECIDED;
    }
    onLoop = flags[0];
    return indices[0];
}

bool QEL_FaceUtils::getExcludingLoopIndex(QEL_Face_ptr const& face, QEL_ListOfDouble const& us,
                                          QEL_ListOfDouble const& vs, QEL_MatrixOfSizeType& indices,
                                          QEL_MatrixOfBool& onLoop, double tolerance)
{
    if (us.size() == 0 || vs.size() == 0)
        return false;
    // Row by row: the passes visit the grid in the order of its rows.
    ListOfQEL_2dPoint points(us.size() * vs.size());
    // Grid point (i, j) lands at i * vs.size() + j: with three vs, entry 4 is (us[1], vs[1]). The
    // linear copy into the matrices below relies on the same order.
    for (std::size_t i = 0; i < us.size(); ++i)
        for (std::size_t j = 0; j < vs.size(); ++j)
            points.Append(QEL_2dPoint(us[i], vs[j]));
    QEL_ListOfSizeType list(points.size());
    QEL_ListOfBool flags(points.size());
    if (!getExcludingLoopIndex(face, points, list, flags, tolerance))
        return false;
    indices.resize(us.size(), vs.size());
    onLoop.resize(us.size(), vs.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        indices[k] = list[k];
        onLoop[k] = flags[k];
    }
    return true;
}

bool QEL_FaceUtils::isActiveParameter(QEL_Face_ptr const& face, QEL_2dPoint const& point, bool excludeBoundary,
                                      double tolerance)
{
    bool onLoop = false;
    const std::size_t index = getExcludingLoopIndex(face, point, onLoop, tolerance);
    // A failed query arrives as UNDECIDED with the flag cleared and so counts as inactive.
    return activeBy(index, onLoop, excludeBoundary);
}

bool QEL_FaceUtils::isActiveParameter(QEL_Face_ptr const& face, ListOfQEL_2dPoint const& points,
                                      QEL_ListOfBool& active, bool excludeBoundary, double tolerance)
{
    QEL_ListOfSizeType indices(points.size());
    QEL_ListOfBool flags(points.size());
    if (!getExcludingLoopIndex(face, points, indices, flags, tolerance))
        return false;
    // Sized after the query succeeded, which keeps the caller's list intact on failure.
    active.resize(points.size());
    for (std::size_t k = 0; k < points.size(); ++k)
        active[k] = activeBy(indices[k], flags[k], excludeBoundary);
    return true;
}

bool QEL_FaceUtils::isActiveParameter(QEL_Face_ptr const& face, QEL_ListOfDouble const& us,
                                      QEL_ListOfDouble const& vs, QEL_MatrixOfBool& active, bool excludeBoundary,
                                      double tolerance)
{
    QEL_MatrixOfSizeType indices;
    QEL_MatrixOfBool flags;
    if (!getExcludingLoopIndex(face, us, vs, indices, flags, tolerance))
        return false;
    active.resize(us.size(), vs.size());
    for (std::size_t k = 0; k < indices.size(); ++k)
        active[k] = activeBy(indices[k], flags[k], excludeBoundary);
    return true;
}

bool QEL_FaceUtils::isActiveParameter(QEL_MultiFace_ptr const& faces, QEL_2dPoint const& point, bool excludeBoundary,
                                      double tolerance)
{
    if (faces.IsNull())
        return false;
    // Stops at the first face that has the point active; a face that cannot be queried counts as
    // inactive.
    for (std::size_t f = 0; f < faces->getFaceCount(); ++f)
        if (isActiveParameter(faces->getFace(f), point, excludeBoundary, tolerance))
            return true;
    return false;
}

bool QEL_FaceUtils::isActiveParameter(QEL_MultiFace_ptr const& faces, QEL_ListOfDouble const& us,
                                      QEL_ListOfDouble const& vs, QEL_MatrixOfBool& active, bool excludeBoundary,
                                      double tolerance)
{
    if (faces.IsNull())
        return false;
    active.resize(us.size(), vs.size());
    // Cleared first because the faces below only add true entries. This happens even if no face
    // can be queried, and the result is then false.
    active.SetAll(false);
    bool any = false;
    for (std::size_t f = 0; f < faces->getFaceCount(); ++f) {
        QEL_MatrixOfSizeType indices;
        QEL_MatrixOfBool flags;
        if (!getExcludingLoopIndex(faces->getFace(f), us, vs, indices, flags, tolerance))
            continue;
        any = true;
        // Entries already true are kept, which makes the matrix the union over the faces.
        for (std::size_t k = 0; k < active.size(); ++k)
            if (!active[k])
                active[k] = activeBy(indices[k], flags[k], excludeBoundary);
    }
    return any;
}

namespace {

double coordinate(QEL_2dPoint const& p, std::size_t d)
{
    return d == 0 ? p.x : p.y;
}

// The seam line at c in direction d: through (c, o) or (o, c), along the other axis.
QEL_Line2d seamLine(std::size_t d, double c, double o)
{
    return d == 0 ? QEL_Line2d(QEL_2dPoint(c, o), QEL_2dVector::YAxis) : QEL_Line2d(QEL_2dPoint(o, c), QEL_2dVector::XAxis);
}

// Splits the curve at the seam line: the part before (keepFirst) or after the crossing stays,
// the other part, moved, is returned; empty when the line does not meet the curve.
QEL_Curve2d_ptr splitOff(QEL_Curve2d_ptr const& curve, QEL_Line2d const& seam, bool keepFirst,
                         QEL_Transformation2d const& move)
{
    // Works on the caller's curve through the handle: with domain [0, 1], a crossing at 0.3 and
    // keepFirst, the curve keeps [0, 0.3] and the part [0.3, 1] is moved and returned.
    QEL_2dPoint point;
    double t = QEL_UNSET;
    if (!QEL_DistUtils::intersectionPoint(seam, curve, point, &t) || !std::isfinite(t))
        return QEL_Curve2d_ptr();
    const QEL_Interval domain = curve->getDomain();
    QEL_Curve2d_ptr part(curve->clone());
    if (part.IsNull())
        return part;
    // The clone was taken and the domain read before the curve itself is trimmed below; afterwards
    // the other part would be gone.
    part->trim(keepFirst ? QEL_Interval(t, domain[1]) : QEL_Interval(domain[0], t));
    part->transform(move);
    curve->trim(keepFirst ? QEL_Interval(domain[0], t) : QEL_Interval(t, domain[1]));
    return part;
}

// Rotates the curve at one end of the chain over the seam while it lies beyond it (at most once
// through the list), then splits the curve still crossing the seam there. atEnd: the last curve
// goes first; else the first goes last. upper: the chain runs beyond D1, else below D0.
void rotateAndSplit(ListOfQEL_Curve2d_ptr& curves, std::size_t d, bool atEnd, bool upper, double D0, double D1,
                    double e, double O0, QEL_Transformation2d const& move)
{
    // Example for atEnd and upper on the domain [0, 1]: a chain 0.4-0.8, 0.8-1.1, 1.1-1.4 first
    // has its last curve moved to 0.1-0.4 and put in front. The next one starts at 0.8, before the
    // seam, which ends the loop. Removing and adding keep the size constant, so the bound holds at
    // one pass.
    for (std::size_t r = 0; r < curves.size(); ++r) {
        QEL_Curve2d_ptr curve = atEnd ? curves.End() : curves.Start();
        // The end nearer the rest of the chain is tested: if even that lies beyond the seam, give
        // or take e, the curve is moved whole.
        const double p = coordinate(atEnd ? curve->getPointAtStart() : curve->getPointAtEnd(), d);
        if (!(upper ? p > D1 - e : p < D0 + e))
            break;
        if (atEnd)
            curves.RemoveEnd();
        else
            curves.RemoveStart();
        // The local handle keeps the curve alive while it is out of the list.
        curve->transform(move);
        if (atEnd)
            curves.Prepend(curve);
        else
            curves.Append(curve);
    }
    if (curves.size() == 0)
        return;
    // In the example the last curve, 0.8-1.1, still ends beyond 1. It is cut there, keeps 0.8-1.0,
    // and the rest goes in front as 0.0-0.1. An end within e of the seam is left uncut.
    const double end = coordinate(atEnd ? curves.End()->getPointAtEnd() : curves.Start()->getPointAtStart(), d);
    if (!(upper ? end > D1 + e : end < D0 - e))
        return;
    const QEL_Curve2d_ptr part =
        splitOff(atEnd ? curves.End() : curves.Start(), seamLine(d, upper ? D1 : D0, O0), atEnd, move);
    if (part.IsNull())
        return;
    if (atEnd)
        curves.Prepend(part);
    else
        curves.Append(part);
}

// Picks one of four cases from the chain's first start s and last end f, and does nothing when
// both lie in the domain widened by e. The order matters: with both beyond D1 the chain is rotated
// from its end, and a start below D0 is handled from the start wherever f lies.
void repairDirection(ListOfQEL_Curve2d_ptr& curves, std::size_t d, QEL_Interval const& D, double e, double O0)
{
    const double D0 = D.getMin(), D1 = D.getMax(), len = D1 - D0;
    // Both shift by one period along d: on the domain [0, 4], down takes 5 to 1 and up takes -1 to
    // 3.
    const QEL_Transformation2d down(d, QEL_Interval(D1, D1 + len), QEL_Interval(D0, D1));
    const QEL_Transformation2d up(d, QEL_Interval(D0 - len, D0), QEL_Interval(D0, D1));
    const double s = coordinate(curves.Start()->getPointAtStart(), d);
    const double f = coordinate(curves.End()->getPointAtEnd(), d);
    if (s >= D0 - e && f > D1 + e)
        rotateAndSplit(curves, d, true, true, D0, D1, e, O0, down);
    else if (s >= D0 - e && s > D1 + e)
        rotateAndSplit(curves, d, false, true, D0, D1, e, O0, down);
    else if (s >= D0 - e && f < D0 - e)
        rotateAndSplit(curves, d, true, false, D0, D1, e, O0, up);
    else if (s < D0 - e)
        rotateAndSplit(curves, d, false, false, D0, D1, e, O0, up);
}

} // namespace

void QEL_FaceUtils::repairSeamCrossing(ListOfQEL_Curve2d_ptr& curves, bool const closed[2],
                                       QEL_Interval const domain[2], double const tolerance[2])
{
    if (closed == nullptr || domain == nullptr || tolerance == nullptr || curves.size() == 0)
        return;
    // Checked for the whole list before anything moves, because the repair dereferences the curves
    // and changes them in place.
    for (std::size_t i = 0; i < curves.size(); ++i)
        if (curves[i].IsNull())
            return;
    for (std::size_t d = 0; d < 2; ++d) {
        QEL_Interval const& D = domain[d];
        const double e = tolerance[d];
        // A direction that is open or lacks a finite, non-empty domain has no usable period and is
        // skipped without affecting the other one. The other domain's minimum is needed to place
        // the seam line.
        if (!closed[d] || !D.isValid() || !std::isfinite(D.getMin()) || !std::isfinite(D.getMax()) ||
            !(D.getMax() > D.getMin()) || !std::isfinite(e) || !domain[1 - d].isValid() ||
            !std::isfinite(domain[1 - d].getMin()))
            continue;
        // The v pass works on the chain as the u pass left it, including curves added by a split.
        repairDirection(curves, d, D, e, domain[1 - d].getMin());
    }
}
