/*
 * Projects 3D curves into a plane's 2D coordinates and cuts NURBS curves at given parameters, at
 * links or at the sides of a box. The parameter and link cuts share one templated loop that splits
 * a clone from low to high parameter, so the source curve stays as it is. The box cut instead
 * collects crossing parameters from the sides, sorts them, and trims a fresh clone for each
 * interval it keeps. Projection works on control points or vertices and leaves parameters alone,
 * so a parameter found on the image also holds on the 3D curve.
 */
#include "qel/utils/NurbsCurveUtils.h"

#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

#include <limits>
#include <new>

namespace {

const double SPLIT_TOLERANCE = 1.1920928955078125e-7;
const double SEAM_TOLERANCE = 1.490116119385e-8;

// The distance from the plane is dropped, so points that differ only along its normal share one
// image.
QEL_2dPoint imageOf(QEL_3dPoint const& p, QEL_Plane const& plane)
{
    QEL_2dPoint q;
    plane.getClosestPoint(p, q[0], q[1]);
    return q;
}

// Replaces the list by a copy of the curve cut at the parameters in turn; on a failed cut the
// pieces made and the unsplit rest.
template <class NurbsPtr, class List>
bool splitCopy(List& pieces, NurbsPtr const& curve, QEL_ListOfDouble const& parameters)
{
    if (curve.IsNull() || !curve->isValid())
        return false;
    // Split a clone, because the curve belongs to the caller.
    NurbsPtr rest(curve->clone());
    if (rest.IsNull())
        return false;
    List made;
    bool ok = true;
    // Each cut is applied to what the previous one left above it, so the parameters have to
    // increase. On the domain [0, 9] the parameters 2 and 5 give [0, 2], [2, 5] and [5, 9]; if the
    // cut at 5 fails, the result is [0, 2] and [2, 9].
    for (size_t i = 0; i < parameters.size() && ok; ++i) {
        NurbsPtr lower, upper;
        ok = rest->split(parameters[i], lower, upper, SPLIT_TOLERANCE);
        if (ok) {
            made.Append(lower);
            rest = upper;
        }
    }
    made.Append(rest);
    // Assigned only now, after the last use of the curve, so the curve may itself be an element of
    // the list being replaced.
    pieces = made;
    return ok;
}

template <class NurbsPtr, class List>
bool splitLinks(List& pieces, NurbsPtr const& curve, bool knotsOnly, bool geometric)
{
    if (curve.IsNull() || !curve->isValid())
        return false;
    QEL_ListOfDouble links;
    // A failed search returns before the caller's list is touched.
    if (!curve->getInnerDiscontinuities(links, 1, knotsOnly, geometric))
        return false;
    return splitCopy(pieces, curve, links);
}

// The curve's parameters where it crosses the box side from a to b, added to cuts; false when
// they cannot be found.
bool sideCrossings(QEL_NurbsCurve2d_ptr const& curve, QEL_ListOfDouble const& samples,
                   ListOfQEL_2dPoint const& points, QEL_2dPoint const& a, QEL_2dPoint const& b, QEL_ListOfDouble& cuts)
{
    // The side becomes a two-point polyline with parameters 0 to 1, so the general curve
    // intersection can be used, with its corners doubling as its samples.
    ListOfQEL_2dPoint corners;
    corners.Append(a);
    corners.Append(b);
    QEL_ListOfDouble ends;
    ends.Append(0.0);
    ends.Append(1.0);
    QEL_PolylineCurve2d_ptr side;
    side.Create(new (std::nothrow) QEL_PolylineCurve2d(corners, ends));
    if (side.IsNull() || !side->isValid())
        return false;
    ListOfQEL_2dPoint hits;
    QEL_ListOfDouble found;
    // Only the parameters on the first curve are kept. The side's own are not requested, and
    // finding no crossing still counts as success.
    QEL_DistUtils::intersectionPoints(QEL_Curve2d_ptr(curve), QEL_Curve2d_ptr(side), samples, ends, points, corners,
                                      hits, &found, nullptr);
    for (size_t k = 0; k < found.size(); ++k)
        cuts.Append(found[k]);
    return true;
}

} // namespace

namespace QEL_NurbsCurveUtils {

QEL_NurbsCurve2d_ptr getImageCurve(QEL_NurbsCurve3d_ptr const& curve, QEL_Plane const& plane)
{
    QEL_NurbsCurve2d_ptr image;
    if (curve.IsNull())
        return image;
    // A foot point is an affine image of its point, so projecting the control points with
    // unchanged weights projects the whole curve exactly, rational or not.
    const bool rational = curve->isRational();
    image.Create(new (std::nothrow) QEL_NurbsCurve2d(curve->getKnotVector(), rational));
    if (image.IsNull())
        return image;
    const size_t n = std::min(curve->getControlPointCount(), image->getControlPointCount());
    for (size_t i = 0; i < n; ++i) {
        QEL_3dPoint p;
        if (rational)
            image->setControlWeight(i, curve->getControlWeight(i));
        if (curve->getControlPoint(i, p))
            image->setControlPoint(i, imageOf(p, plane));
    }
    return image;
}

QEL_PolylineCurve2d_ptr getImageCurve(QEL_PolylineCurve3d_ptr const& curve, QEL_Plane const& plane)
{
    QEL_PolylineCurve2d_ptr image;
    QEL_ListOfDouble parameters;
    ListOfQEL_3dPoint vertices;
    if (curve.IsNull() || !curve->getParameterList(parameters) || !curve->getVertices(vertices))
        return image;
    ListOfQEL_2dPoint points(vertices.size());
    // One point per vertex in the same order, so each image vertex keeps the parameter of its
    // original.
    for (size_t i = 0; i < vertices.size(); ++i)
        points.Append(imageOf(vertices[i], plane));
    image.Create(new (std::nothrow) QEL_PolylineCurve2d(points, parameters));
    return image;
}

QEL_Curve2d_ptr getImageCurve(QEL_Curve3d_ptr const& curve, QEL_Plane const& plane)
{
    QEL_Curve2d_ptr image;
    if (curve.IsAKindOf(QEL_NurbsCurve3d::ClassName())) {
        // Converting to the concrete pointer type selects the matching overload; passing the
        // general pointer would call this function again without end.
        image = getImageCurve(QEL_NurbsCurve3d_ptr(curve), plane);
    } else if (curve.IsAKindOf(QEL_PolylineCurve3d::ClassName())) {
        image = getImageCurve(QEL_PolylineCurve3d_ptr(curve), plane);
    } else if (curve.IsAKindOf(QEL_CompositeCurve3d::ClassName())) {
        auto const& composite = static_cast<QEL_CompositeCurve3d const&>(*curve);
        ListOfQEL_Curve2d_ptr images(composite.getSegmentCount());
        for (size_t i = 0; i < composite.getSegmentCount(); ++i) {
            // The recursion also handles composites nested in composites. One segment without a
            // valid image makes the whole result empty.
            const QEL_Curve2d_ptr segment = getImageCurve(composite.getSegment(i), plane);
            if (segment.IsNull() || !segment->isValid())
                return image;
            images.Append(segment);
        }
        QEL_CompositeCurve2d_ptr chain;
        chain.Create(new (std::nothrow) QEL_CompositeCurve2d(images, false, std::numeric_limits<double>::max()));
        // A chain that did not take every image is not the image.
        if (chain.IsValid() && chain->getSegmentCount() == images.size())
            image = chain;
    }
    return image;
}

bool splitAtParameters(ListOfQEL_NurbsCurve2d_ptr& pieces, QEL_NurbsCurve2d_ptr const& curve,
                       QEL_ListOfDouble const& parameters)
{
    return splitCopy(pieces, curve, parameters);
}

bool splitAtParameters(ListOfQEL_NurbsCurve3d_ptr& pieces, QEL_NurbsCurve3d_ptr const& curve,
                       QEL_ListOfDouble const& parameters)
{
    return splitCopy(pieces, curve, parameters);
}

bool splitAtLinks(ListOfQEL_NurbsCurve2d_ptr& pieces, QEL_NurbsCurve2d_ptr const& curve, bool knotsOnly,
                  bool geometric)
{
    return splitLinks(pieces, curve, knotsOnly, geometric);
}

bool splitAtLinks(ListOfQEL_NurbsCurve3d_ptr& pieces, QEL_NurbsCurve3d_ptr const& curve, bool knotsOnly,
                  bool geometric)
{
    return splitLinks(pieces, curve, knotsOnly, geometric);
}

void splitAtBoundary(QEL_NurbsCurve2d_ptr const& curve, QEL_BoundingBox2d const& box,
                     ListOfQEL_NurbsCurve2d_ptr& pieces)
{
    // Cleared first, so every early return below leaves an empty list unless it appends the curve.
    // The curve must therefore not be a reference into this list.
    pieces.RemoveAll(true);
    QEL_BoundingBox2d B;
    if (curve.IsNull() || !curve->isValid() || box.isEmpty() || !curve->getBoundingBox(B))
        return;
    if (box.includes(B, false)) {
        // The caller's pointer goes in as it is, without a clone.
        pieces.Append(curve);
        return;
    }
    // Nothing unless the curve's box reaches into the box's interior: a straight curve along an
    // axis has a box without area and still crosses.
    QEL_2dPoint const& lo = box.getMinCorner();
    QEL_2dPoint const& hi = box.getMaxCorner();
    // Strict comparisons in both directions: with a box from 0 to 10 in u, a curve spanning 10 to
    // 12 fails at 10 < 10 and gives nothing.
    for (size_t c = 0; c < 2; ++c)
        if (!(B.getMinCorner()[c] < hi[c] && B.getMaxCorner()[c] > lo[c]))
            return;
    QEL_ListOfDouble samples;
    ListOfQEL_2dPoint points;
    // Sampled once here and reused for all the sides.
    QEL_ConstructionUtils::getDiscretization(QEL_Curve2d_ptr(curve), samples, points, nullptr, 100, 2, 0);
    // The sides counterclockwise from the lower left corner: bottom, right, top, left; a side
    // counts where its line runs through the curve's box.
    const QEL_2dPoint corners[5] = {lo, QEL_2dPoint(hi[0], lo[1]), hi, QEL_2dPoint(lo[0], hi[1]), lo};
    const size_t across[4] = {1, 0, 1, 0};
    QEL_ListOfDouble cuts;
    for (size_t s = 0; s < 4; ++s) {
        const double c = corners[s][across[s]];
        // With a box from 0 to 10 both ways and a curve spanning 3 to 14 by 2 to 6, only the right
        // side at 10 lies strictly within the span and is intersected.
        if (!(B.getMinCorner()[across[s]] < c && c < B.getMaxCorner()[across[s]]))
            continue;
        if (!sideCrossings(curve, samples, points, corners[s], corners[s + 1], cuts))
            return;
    }
    if (cuts.size() == 0) {
        pieces.Append(curve);
        return;
    }
    // The crossings arrive side by side, not in curve order. On the domain [0, 1], cuts 0.7 and
    // 0.2 become 0, 0.2, 0.7, 1; a domain end that is already a cut is not added twice.
    sortAscending(cuts);
    const QEL_Interval domain = curve->getDomain();
    if (domain[0] < cuts[0])
        cuts.Prepend(domain[0]);
    if (domain[1] > cuts[cuts.size() - 1])
        cuts.Append(domain[1]);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double a = cuts[i], b = cuts[i + 1];
        // No side is crossed between neighbouring cuts, so the middle point decides for the whole
        // interval.
        if (!box.contains(curve->getPointAt(0.5 * (a + b), QEL_LIMIT_FROM_BELOW), false))
            continue;
        QEL_NurbsCurve2d_ptr piece(curve->clone());
        if (piece.IsValid() && piece->trim(QEL_Interval(a, b)))
            pieces.Append(piece);
    }
    // The piece running through the seam of a closed curve comes out whole.
    const size_t n = pieces.size();
    // Cuts at 0.3 and 0.6 on a closed curve over [0, 1] can leave [0, 0.3] and [0.6, 1], which
    // become one piece running from 0.6 through the seam to 0.3. It stays last in the list. The
    // append comes last in the condition because it changes the piece, which is a trimmed clone
    // here; if it fails, the first piece is kept.
    if (n >= 2 && curve->isClosed(SEAM_TOLERANCE) && pieces[0]->getDomain()[0] == domain[0] &&
        pieces[n - 1]->getDomain()[1] == domain[1] && pieces[n - 1]->append(pieces[0], false, SPLIT_TOLERANCE))
        pieces.RemoveStart();
}

} // namespace QEL_NurbsCurveUtils
