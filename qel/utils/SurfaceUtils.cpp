/*
 * Samples borders, isolines and span lines of surfaces and faces, cuts lines to the active part of
 * a trimmed face, and offers smoothing, normals at control points and a surface built from curves.
 * Sampling starts in parameter space: isoline spreads the points, cutToFace keeps the pieces
 * inside the face, and lift or appendLifted turns them into space points. Cheap bounding box
 * checks come before the cut, which tests the vertices against the face. The functions differ in
 * what they return when there is nothing to sample, so callers should look at each one's result
 * and output together.
 */
#include "qel/utils/SurfaceUtils.h"

#include <cmath>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/MultiBlendCreator.h"
#include "qel/operators/SurfaceApproxOperator.h"
#include "qel/topology/Face.h"
#include "qel/topology/FaceUtils.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/ActiveArea.h"
#include "qel/utils/detail/UtilsDistanceServices.h"

namespace {
// count points over the isoline, as parameter points.
void isoline(ListOfQEL_2dPoint& points, QEL_Surface3d const& s, QEL_ParamDirection dir, double value,
             std::size_t count)
{
    // The line holds dir at value and runs along the other direction, so dir U needs the v domain.
    const QEL_Interval run = s.getDomain(dir == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U);
    points.RemoveAll(false);
    for (std::size_t i = 0; i < count; ++i) {
        // Both ends are included: 5 points lie at 0, 0.25, 0.5, 0.75 and 1. A count of 1 would
        // divide by zero, so the callers refuse counts below 2.
        const double w = run.getValueAtBarycentricCoordinate(static_cast<double>(i) / static_cast<double>(count - 1));
        points.Append(dir == QEL_PARAM_U ? QEL_2dPoint(value, w) : QEL_2dPoint(w, value));
    }
}

// Gives one space point per parameter point, in the same order, and replaces whatever out held.
void lift(ListOfQEL_3dPoint& out, ListOfQEL_2dPoint const& uv, QEL_Surface3d const& s)
{
    out.RemoveAll(false);
    for (std::size_t i = 0; i < uv.size(); ++i)
        out.Append(s.getPointAt(uv[i][0], uv[i][1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW));
}

bool usable(QEL_Surface3d_ptr const& s)
{
    return s.IsValid() && s->isValid();
}

bool finite(QEL_2dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && p != QEL_2dPoint::Unset;
}

// Rejects values such as QEL_PARAM_BOTH, which name no single direction to hold.
bool isoDirection(QEL_ParamDirection dir)
{
    return dir == QEL_PARAM_U || dir == QEL_PARAM_V;
}

// The isoline of the face's surface when it can meet the face; false (nothing to cut) otherwise.
bool faceIsoline(ListOfQEL_2dPoint& uv, QEL_Face_ptr const& face, QEL_ParamDirection dir, double value,
                 std::size_t count)
{
    // The order matters: the face is tested before its surface is read. The box check comes last
    // and saves sampling a line that cannot touch the face.
    if (face.IsNull() || !usable(face->getSurface()) || !isoDirection(dir) ||
        !QEL_SurfaceUtils::preCheckIsolineActive(dir, value, face))
        return false;
    isoline(uv, *face->getSurface(), dir, value, count);
    return true;
}

// The pieces of the parameter points inside the face: the whole line on a trivial face.
void cutToFace(ListOfQEL_PolylineCurve2d_ptr& pieces, ListOfQEL_2dPoint const& uv, QEL_Face_ptr const& face)
{
    QEL_PolylineCurve2d_ptr line;
    line.Create(new QEL_PolylineCurve2d(uv));
    // On a face that is not trivial only the cut decides, and if it fails nothing is added. Pieces
    // are appended, so the caller clears the list when it wants a fresh one.
    if (!face->isTrivial(0.0)) {
        ListOfQEL_PolylineCurve2d_ptr cut;
        if (QEL_SurfaceUtils::extractActiveArea(cut, line, face, 0.01)) {
            for (std::size_t i = 0; i < cut.size(); ++i)
                pieces.Append(cut[i]);
        }
        return;
    }
    if (line->getVertexCount() >= 2)
        pieces.Append(line);
}

void appendLifted(ListOfQEL_PolylineCurve3d_ptr& out, ListOfQEL_PolylineCurve2d_ptr const& pieces,
                  QEL_Surface3d const& s)
{
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        ListOfQEL_2dPoint uv;
        // Pieces without vertices, or with fewer than two points, are dropped, so the output can
        // be shorter than the input and the indices need not match.
        if (pieces[i].IsNull() || !pieces[i]->getVertices(uv))
            continue;
        ListOfQEL_3dPoint points;
        lift(points, uv, s);
        if (points.size() < 2)
            continue;
        QEL_PolylineCurve3d_ptr piece;
        piece.Create(new QEL_PolylineCurve3d(points));
        out.Append(piece);
    }
}

// The start of span `span` of a NURBS surface in dir; false (nothing to sample) or no value.
bool spanStart(QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir, std::size_t span, bool& readable,
               double& value)
{
    // There are three outcomes. False means there is no such span, true with readable set gives
    // the value, and true with readable cleared means the span exists but its start could not be
    // read, with value left alone.
    readable = true;
    if (!surface.IsAKindOf("QEL_NurbsSurface3d") || !isoDirection(dir))
        return false;
    const QEL_NurbsSurface3d& nurbs = *static_cast<QEL_NurbsSurface3d*>(surface.DataPtr());
    const std::size_t spans = nurbs.getSpanCount(dir);
    // A single span has no inner line to offer. With breaks {0, 0.5, 1} there are two spans: span
    // 0 starts at 0, span 1 at 0.5, and span 2 is refused.
    if (spans < 2 || span >= spans)
        return false;
    QEL_ListOfDouble breaks;
    if (!nurbs.getSpanVector(dir, breaks) || span >= breaks.size()) {
        readable = false;
        return true;
    }
    value = breaks[span];
    return true;
}
} // namespace

namespace QEL_SurfaceUtils {

bool getEdgePoints(ListOfQEL_3dPoint& points, QEL_Surface3d_ptr const& surface, QEL_SurfaceSide side,
                   std::size_t count)
{
    if (side == QEL_SIDE_NONE || count < 2 || !usable(surface) || side < QEL_SIDE_V_MIN || side > QEL_SIDE_U_MIN)
        return false;
    const QEL_Interval u = surface->getDomain(QEL_PARAM_U);
    const QEL_Interval v = surface->getDomain(QEL_PARAM_V);
    // Sides 1 and 3 hold u at an end and run along v; 0 and 2 hold v.
    const bool holdU = side == QEL_SIDE_U_MAX || side == QEL_SIDE_U_MIN;
    // Picks the end of the held direction. For the side at the largest u this is u's maximum, and
    // the points then run from the smallest to the largest v.
    const double value = side == QEL_SIDE_U_MAX ? u.getMax()
                         : side == QEL_SIDE_U_MIN ? u.getMin()
                         : side == QEL_SIDE_V_MAX ? v.getMax()
                                                  : v.getMin();
    ListOfQEL_2dPoint uv(count);
    isoline(uv, *surface, holdU ? QEL_PARAM_U : QEL_PARAM_V, value, count);
    lift(points, uv, *surface);
    return true;
}

bool getEdgePoints(ListOfQEL_3dPoint& points, QEL_Face_ptr const& face, std::size_t loop, std::size_t trim,
                   std::size_t count)
{
    // Loop and trim are checked against their counts before they are fetched, and both fetched
    // objects are tested for null as well.
    if (face.IsNull() || loop >= face->getLoopCount() || count < 2)
        return false;
    const QEL_FaceLoop_ptr l = face->getLoop(loop);
    if (l.IsNull() || trim >= l->getTrimCount())
        return false;
    const QEL_FaceTrim_ptr t = l->getFaceTrim(trim);
    const QEL_Curve2d_ptr curve = t.IsNull() ? QEL_Curve2d_ptr() : t->getTrimCurve(true);
    QEL_Surface3d_ptr const& surface = face->getSurface();
    // Not treated as an error: the result is true, but points keeps its former content.
    if (surface.IsNull() || curve.IsNull())
        return true;
    const QEL_Interval domain = curve->getDomain();
    ListOfQEL_2dPoint uv(count);
    for (std::size_t i = 0; i < count; ++i) {
        QEL_2dPoint p;
        const double x = domain.getValueAtBarycentricCoordinate(static_cast<double>(i) / static_cast<double>(count - 1));
        // A point that cannot be evaluated is entered as Unset instead of being skipped, so entry
        // i still belongs to the fraction i / (count - 1) of the trim curve.
        if (!curve->evalPointAt(x, p))
            p = QEL_2dPoint::Unset;
        uv.Append(p);
    }
    lift(points, uv, *surface);
    return true;
}

bool getIsolinePoints(ListOfQEL_2dPoint& points, QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir,
                      double value, std::size_t count)
{
    if (count < 2 || !usable(surface) || !isoDirection(dir))
        return false;
    isoline(points, *surface, dir, value, count);
    return true;
}

bool getIsolinePoints(ListOfQEL_3dPoint& points, QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir,
                      double value, std::size_t count)
{
    ListOfQEL_2dPoint uv(count);
    // The checks are left to the overload for parameter points. When it refuses, points is not
    // touched.
    if (!getIsolinePoints(uv, surface, dir, value, count))
        return false;
    lift(points, uv, *surface);
    return true;
}

bool getIsolinePoints(ListOfQEL_PolylineCurve2d_ptr& pieces, QEL_Face_ptr const& face, QEL_ParamDirection dir,
                      double value, std::size_t count)
{
    if (count < 2)
        return false;
    // Cleared after the count check but before the face is examined: a count below 2 leaves the
    // old pieces, any later refusal leaves the list empty.
    pieces.RemoveAll(true);
    ListOfQEL_2dPoint uv(count);
    if (!faceIsoline(uv, face, dir, value, count))
        return false;
    cutToFace(pieces, uv, face);
    // An isoline that runs entirely outside the face therefore gives false, unlike in the overload
    // for space curves.
    return pieces.size() > 0;
}

bool getIsolinePoints(ListOfQEL_PolylineCurve3d_ptr& pieces, QEL_Face_ptr const& face, QEL_ParamDirection dir,
                      double value, std::size_t count)
{
    // No face or no isoline direction is bad input; a face the isoline cannot be cut on is not.
    if (count < 2 || face.IsNull() || !isoDirection(dir))
        return false;
    ListOfQEL_2dPoint uv(count);
    if (!faceIsoline(uv, face, dir, value, count))
        return true;
    // Reached only when the isoline may meet the face. On the early return above, which reports
    // true, the earlier pieces are still in the list.
    pieces.RemoveAll(true);
    ListOfQEL_PolylineCurve2d_ptr flat;
    cutToFace(flat, uv, face);
    appendLifted(pieces, flat, *face->getSurface());
    return true;
}

bool getSpanPoints(ListOfQEL_2dPoint& points, QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir,
                   std::size_t span, std::size_t count)
{
    bool readable = true;
    double value = 0.0;
    if (count < 2 || !usable(surface) || !spanStart(surface, dir, span, readable, value))
        return false;
    // A span whose start cannot be read still yields true, with points unchanged. Callers that
    // need points must check the list too.
    if (readable)
        isoline(points, *surface, dir, value, count);
    return true;
}

bool getSpanPoints(ListOfQEL_3dPoint& points, QEL_Surface3d_ptr const& surface, QEL_ParamDirection dir,
                   std::size_t span, std::size_t count)
{
    bool readable = true;
    double value = 0.0;
    if (count < 2 || !usable(surface) || !spanStart(surface, dir, span, readable, value))
        return false;
    if (readable) {
        // The parameter points are only an intermediate step here, so they stay local and just the
        // lifted points reach the caller.
        ListOfQEL_2dPoint uv(count);
        isoline(uv, *surface, dir, value, count);
        lift(points, uv, *surface);
    }
    return true;
}

bool getSpanPoints(ListOfQEL_PolylineCurve3d_ptr& pieces, QEL_Face_ptr const& face, std::size_t count)
{
    if (count < 2 || face.IsNull() || !face->getSurface().IsAKindOf("QEL_NurbsSurface3d"))
        return false;
    pieces.RemoveAll(true);
    QEL_Surface3d_ptr const& surface = face->getSurface();
    const QEL_NurbsSurface3d& nurbs = *static_cast<QEL_NurbsSurface3d*>(surface.DataPtr());
    const std::size_t spans[2] = {nurbs.getSpanCount(QEL_PARAM_U), nurbs.getSpanCount(QEL_PARAM_V)};
    // One span in each direction adds up to 2 and has no inner line. From 3 on, at least one
    // direction has one.
    if (spans[0] + spans[1] < 3)
        return false;
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
        // Starts at 1 because span 0 begins on the border of the domain. Three spans give the two
        // inner lines at the starts of spans 1 and 2.
        for (std::size_t span = 1; span < spans[d]; ++span) {
            ListOfQEL_2dPoint uv(count);
            // The size is tested as well because getSpanPoints can succeed without writing points.
            // The two end points suffice for the box check, since an isoline is straight in the
            // parameter plane.
            if (!getSpanPoints(uv, surface, dir, span, count) || uv.size() < 2 ||
                !preCheckLineActive(uv[0], uv[uv.size() - 1], face))
                continue;
            ListOfQEL_PolylineCurve2d_ptr flat;
            cutToFace(flat, uv, face);
            appendLifted(pieces, flat, *surface);
        }
    }
    return true;
}

// A control point generally lies off the surface, so the normal is taken at the closest surface
// point to it. The z axis stands in when the surface, the control point or the foot is not
// available.
QEL_3dVector getNormalAt(QEL_NurbsSurface3d_ptr const& surface, std::size_t i, std::size_t j)
{
    QEL_3dPoint q;
    if (surface.IsNull() || !surface->isValid() || !surface->getControlPoint(i, j, q))
        return QEL_3dVector::ZAxis;
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    if (!qel_detail::UtilsDistanceServices::closestOnSurface(q, QEL_Surface3d_ptr(surface), foot, &uv, nullptr,
                                                             nullptr))
        return QEL_3dVector::ZAxis;
    return surface->getNormalAt(uv[0], uv[1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
}

bool preCheckIsolineActive(QEL_ParamDirection dir, double value, QEL_Face_ptr const& face)
{
    QEL_BoundingBox2d box;
    // When the box cannot decide, the answer is true and the exact cut has to settle it. This
    // includes a null face, so a caller about to use the face must test it itself.
    if (face.IsNull() || face->getLoopCount() == 0 || !face->getBoundingBox(box) || !isoDirection(dir))
        return true;
    const int d = dir == QEL_PARAM_U ? 0 : 1;
    // Both ends count: with a box from 0.2 to 0.8 in u, the isoline at 0.8 is still active and the
    // one at 0.81 is not.
    return box.getMinCorner()[d] <= value && value <= box.getMaxCorner()[d];
}

bool preCheckLineActive(QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_Face_ptr const& face)
{
    QEL_BoundingBox2d box;
    // Here missing information means false, the opposite of preCheckIsolineActive, so a face
    // without loops or without a box gets no line through this check.
    if (!finite(a) || !finite(b) || face.IsNull() || face->getLoopCount() == 0 || !face->getBoundingBox(box))
        return false;
    QEL_BoundingBox2d line;
    line.expandBy(a);
    line.expandBy(b);
    // A span line runs over the whole domain, beyond a trimmed face's box; the holes' boxes
    // cannot rule it out either (only the cut can tell where it runs through a hole). A line's
    // box has no area: a touching overlap counts.
    return box.intersect(line);
}

bool checkEdgeIntersection(QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_Face_ptr const& face, double tolerance,
                           QEL_2dPoint& x)
{
    // Written as a negation so that a tolerance that is not a number is refused too. The lower
    // limit equals the tolerance of the active test below.
    if (!(tolerance >= 1e-5) || face.IsNull() || face->getSurface().IsNull())
        return false;
    QEL_Surface3d_ptr const& surface = face->getSurface();
    // The crossing search knows nothing of faces. It gets this test for inside (1) or outside (0)
    // and the next function for the position in space, both valid only during the call because
    // they capture by reference.
    auto active = [&face](QEL_2dPoint const& p) {
        return QEL_FaceUtils::isActiveParameter(face, p, false, 1e-5) ? 1 : 0;
    };
    // This local function hides the file's own lift within the body. It reports failure through
    // its result.
    auto lift = [&surface](QEL_2dPoint const& p, QEL_3dPoint& q) { return surface->evalPointAt(p.x, p.y, q); };
    return qel_detail::findBorderCrossing(a, b, tolerance, active, lift, x);
}

bool extractActiveArea(ListOfQEL_PolylineCurve2d_ptr& pieces, QEL_PolylineCurve2d_ptr const& polyline,
                       QEL_Face_ptr const& face, double tolerance)
{
    ListOfQEL_2dPoint vertices;
    QEL_ListOfBool flags;
    // Finds one flag per vertex, in a single call. A refusal here comes before the list is
    // cleared, so pieces keeps its content.
    if (!(tolerance >= 1e-5) || polyline.IsNull() || !polyline->getVertices(vertices) ||
        !QEL_FaceUtils::isActiveParameter(face, vertices, flags, false, 1e-5))
        return false;
    pieces.RemoveAll(true);
    std::vector<bool> active(flags.size());
    for (std::size_t k = 0; k < flags.size(); ++k)
        active[k] = flags[k];
    // The runs are cut where the line crosses the face's border. Using checkEdgeIntersection with
    // the same face and tolerance keeps these cuts in line with what that function gives on its
    // own.
    auto crossing = [&face, tolerance](QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_2dPoint& x) {
        return checkEdgeIntersection(a, b, face, tolerance, x);
    };
    qel_detail::collectActiveRuns(vertices, active, crossing, pieces);
    return true;
}

// Fits a new surface to the old one on the same knot vectors and swaps it in at the very end.
bool smoothSurface(QEL_NurbsSurface3d_ptr& surface, bool preserveBorder, double weight)
{
    if (surface.IsNull())
        return false;
    QEL_SurfaceApproxOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(surface));
    // Reusing both knot vectors gives the fit the layout of the input, which is what lets the
    // boundary rows be copied back one to one below.
    op.setKnotVector(QEL_PARAM_U, surface->getKnotVector(QEL_PARAM_U));
    op.setKnotVector(QEL_PARAM_V, surface->getKnotVector(QEL_PARAM_V));
    op.setSmoothingWeights(QEL_PARAM_BOTH, QEL_ApproxUtils::Weight(weight, 0.0, 0.0));
    op.setForceApproximation(true);
    op.setPreserveBorder(QEL_SIDE_NONE, preserveBorder);
    if (!op.run())
        return false;
    const QEL_NurbsSurface3d_ptr result(op.getResult());
    if (result.IsNull())
        return false;
    // The fit only weighs the border samples more: the boundary rows are put back exactly (not
    // into the non-rational fit of a rational surface, which keeps its fitted border).
    const std::size_t rows[2] = {1, 1};
    // Nothing is put back when the operator returned the input object itself. If putting the rows
    // back fails, the call fails and the caller's surface is still the old one.
    if (preserveBorder && result.DataPtr() != surface.DataPtr() && result->isRational() == surface->isRational() &&
        !QEL_ConstructionUtils::restoreSurface(surface, result, rows, rows))
        return false;
    // Only the caller's pointer changes. Others that share the old surface go on seeing it
    // unsmoothed.
    surface = result;
    return true;
}

QEL_Surface3d_ptr surfaceFromCurves(ListOfQEL_Curve3d_ptr& curves)
{
    QEL_MultiBlendCreator creator;
    creator.setInputCurves(curves);
    creator.setSingle(true);
    creator.setCrossVariation(true);
    creator.setContinuity(QEL_ListOfInt(4, 0));
    // Failure is reported by an empty pointer, as is a run that succeeds without giving a surface.
    if (!creator.run())
        return QEL_Surface3d_ptr();
    const ListOfQEL_Surface3d_ptr result = creator.getResult();
    // Just the first surface is handed back, in keeping with the single result requested above.
    return result.size() > 0 ? result[0] : QEL_Surface3d_ptr();
}

} // namespace QEL_SurfaceUtils
