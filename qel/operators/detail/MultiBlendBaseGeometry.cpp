/*
 * Turns a chain of strips into a base surface with one parameter curve per strip, and on request
 * into a trimmed face. The strips are unwrapped and sampled, and a surface they all share is taken
 * if the centre of their bounding cuboid projects into its interior. Otherwise the strips are
 * mapped into a plane through that cuboid, a grid of points across the hole is fitted by a degree
 * 5 patch, and the patch is aligned to the strips. Parameter curves and strips are paired by index
 * throughout, so an entry without a curve stays null instead of being left out. Nothing is kept
 * between calls.
 */
#include "qel/operators/detail/MultiBlendBaseGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/BoundingCuboid.h"
#include "qel/math/Line.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/FaceAlignOperator.h"
#include "qel/operators/SurfaceCurveApproxOperator.h"
#include "qel/surfacecurves/CurveOnStrip.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveOverSurface3d.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "qel/topology/FaceLoop.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/CreationUtils.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

namespace {

// Serves as a distance in the closedness tests, but in sectionEnd it bounds a squared length, so a
// normal shorter than about 1.2e-4 counts as unusable there.
constexpr double CLOSED_TOL = 1.490116119385e-08;
constexpr std::size_t GRID = 8;
constexpr std::size_t FIT_DEGREE = 5;
// The grid stays off the border of the unit square; its outermost rows and columns lie at 0.04 and
// 0.96.
constexpr double GRID_FROM = 0.04, GRID_TO = 0.96;
// Measured in the (u, v) plane, not in model units: 0.005 is half a percent of the side of the
// unit square.
constexpr double HIT_DISTANCE = 0.005;

// The library's unset marker is tested separately, so that a marker that is an ordinary finite
// number does not pass.
bool isFiniteValue(double x) { return std::isfinite(x) && !isUnset(x); }

bool isFinitePoint(QEL_3dPoint const& p) { return isFiniteValue(p.X()) && isFiniteValue(p.Y()) && isFiniteValue(p.Z()); }

// Curves on strips stand for the strips they run along.
QEL_Strip_ptr unwrapped(QEL_Strip_ptr strip)
{
    // A loop rather than a single step, because the strip underneath may itself be a curve on a
    // strip. The handle is a copy, so the caller's entry is not changed.
    while (strip.IsAKindOf("QEL_CurveOnStrip"))
        strip = static_cast<QEL_CurveOnStrip const&>(*strip).getStrip();
    return strip;
}

// The unwrapped strips; false for an empty list or an entry that is no usable strip.
bool unwrappedStrips(ListOfQEL_Strip_ptr const& strips, ListOfQEL_Strip_ptr& out)
{
    // On success out[i] belongs to strips[i], since no entry is ever skipped. After a false return
    // the list may be partly filled and must not be used.
    out.RemoveAll(true);
    if (strips.size() == 0)
        return false;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const QEL_Strip_ptr s = unwrapped(strips[i]);
        if (s.IsNull() || !s->isValid())
            return false;
        out.Append(s);
    }
    return true;
}

// A surface-curve approximation of the curve on the plane or surface, from a start knot vector;
// the parameter curve of the result, or none.
QEL_Curve2d_ptr approximatedParameterCurve(QEL_SurfaceCurve_ptr const& curve, QEL_KnotVector knots, bool closed)
{
    QEL_CurveOnSurface3d_ptr result;
    double deviation = 0.0, parameterOnInput = 0.0, parameterOnResult = 0.0, shift = 0.05;
    QEL_3dPoint onInput, onResult;
    QEL_ApproxUtils::Weight weights(0.01, 0.0, 0.0);
    // The knot vector is this function's own copy, so the caller's knots stay as they are whatever
    // the adaptation does. The start parameters are to be kept, because callers evaluate the strip
    // and its parameter curve at the same parameter.
    QEL_SurfaceCurveApproxOperator::adaptKnotVector(curve, knots, result, deviation, onInput, onResult,
                                                    parameterOnInput, parameterOnResult, 9, 100, 4, false, closed,
                                                    false, QEL_ApproxUtils::KeepParameters, QEL_UNSET, 0, 0, false,
                                                    0.001, -QEL_UNSET, shift, weights);
    if (result.IsNull())
        return QEL_Curve2d_ptr();
    return result->getParameterCurve();
}

QEL_KnotVector bezierKnots(bool closed, QEL_Interval const& domain)
{
    // A closed curve needs degree 3: a single quadratic span whose end points coincide only runs
    // along a line and back, while a cubic can enclose an area.
    return QEL_KnotVector(closed ? 3 : 2, domain);
}

// Step 3 and 4: the surface every strip lies on, with the parameter curves the strips carry.
bool sharedSurface(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr& surface, ListOfQEL_Curve2d_ptr& trims)
{
    // The trims must already have one entry per strip, as they are written by index. A false
    // return can leave the first strip's surface and some trims behind, so the caller has to
    // overwrite or clear both.
    surface.Clear();
    for (std::size_t i = 0; i < strips.size(); ++i) {
        QEL_Surface3d_ptr own;
        if (strips[i].IsAKindOf("QEL_SurfaceCurveStrip")) {
            QEL_SurfaceCurveStrip const& s = static_cast<QEL_SurfaceCurveStrip const&>(*strips[i]);
            QEL_SurfaceCurve_ptr const& curve = s.getSurfaceCurve();
            if (curve.IsAKindOf("QEL_CurveOnSurface3d"))
                trims[i] = static_cast<QEL_CurveOnSurface3d const&>(*curve).getParameterCurve();
            own = s.getSurface();
        }
        // A strip of another kind carries no surface here, and a single such strip rules out the
        // shared surface.
        if (own.IsNull())
            return false;
        // Each later strip is compared with the first one, not with its neighbour, so small
        // differences cannot add up along the chain.
        if (i == 0)
            surface = own;
        else if (!own->isEqual(*surface, 0.001))
            return false;
    }
    return true;
}

bool projectsInside(QEL_3dPoint const& centre, QEL_Surface3d_ptr const& surface)
{
    // The start values mean "not inside": if the search sets neither the parameters nor the sides,
    // the answer is false. A nearest point on the surface's border in either direction is also
    // rejected, since the surface then may not reach across the hole.
    QEL_3dPoint foot;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    QEL_CurveSide sides[2] = {QEL_CURVE_START, QEL_CURVE_START};
    QEL_DistUtils::closestPoint(centre, surface, foot, &uv, nullptr, sides);
    return uv != QEL_2dPoint::Unset && sides[0] == QEL_CURVE_NEITHER_END && sides[1] == QEL_CURVE_NEITHER_END;
}

void completeSharedTrims(ListOfQEL_Strip_ptr const& strips, ListOfQEL_Curve2d_ptr& trims)
{
    // Only gaps are filled: parameter curves already taken from curves on the surface stay
    // untouched. Strips that are not based on a curve over a surface keep a null entry.
    for (std::size_t i = 0; i < strips.size(); ++i) {
        if (trims[i].IsValid() || !strips[i].IsAKindOf("QEL_SurfaceCurveStrip"))
            continue;
        QEL_SurfaceCurve_ptr const& curve = static_cast<QEL_SurfaceCurveStrip const&>(*strips[i]).getSurfaceCurve();
        if (!curve.IsAKindOf("QEL_CurveOverSurface3d"))
            continue;
        const bool closed = curve->isClosed(CLOSED_TOL);
        QEL_Curve3d_ptr const& base = static_cast<QEL_CurveOverSurface3d const&>(*curve).getBaseCurve();
        // A NURBS base curve lends its own knots as the start, so the approximation begins with
        // its span structure; any other curve starts from a single span over its domain.
        const QEL_KnotVector knots = base.IsAKindOf("QEL_NurbsCurve3d")
                                         ? static_cast<QEL_NurbsCurve3d const&>(*base).getKnotVector()
                                         : bezierKnots(closed, curve->getDomain());
        trims[i] = approximatedParameterCurve(curve, knots, closed);
    }
}

// The plane through the cuboid: (u, v) of a point by the dual axes E0, E1.
struct BasePlane {
    QEL_3dPoint P00, P10, P01;
    QEL_3dVector E0, E1, normal;
    QEL_NurbsSurface3d_ptr surface;

    // Each dual axis is a side divided by its squared length, which makes u run from 0 at P00 to 1
    // at P10. With a side of length 4, a point 3 along it gets u = 3 * 4 / 16 = 0.75. The height
    // above the plane drops out, because the cuboid's axes are perpendicular.
    QEL_2dPoint uv(QEL_3dPoint const& x) const { return QEL_2dPoint((x - P00) * E0, (x - P00) * E1); }
    QEL_3dPoint at(double u, double v) const { return P00 + u * (P10 - P00) + v * (P01 - P00); }
};

bool basePlane(QEL_BoundingCuboid const& box, BasePlane& plane)
{
    const QEL_3dPoint C = box.Center();
    // The 2 percent enlargement keeps the cuboid's own edges inside the unit square: the point C -
    // Axis(0) gets u = 0.02 / 2.04, about 0.0098.
    const QEL_3dVector A0 = 1.02 * box.Axis(0), A1 = 1.02 * box.Axis(1);
    plane.P00 = C - A0 - A1;
    plane.P10 = C + A0 - A1;
    plane.P01 = C - A0 + A1;
    const QEL_3dPoint P11 = C + A0 + A1;
    const double l0 = (plane.P10 - plane.P00).LengthSqr(), l1 = (plane.P01 - plane.P00).LengthSqr();
    // Written as negated comparisons so that NaN fails too. A side of length zero has to stop
    // here, before the divisions below.
    if (!(l0 > 0.0) || !(l1 > 0.0) || !isFiniteValue(l0) || !isFiniteValue(l1))
        return false;
    plane.E0 = (plane.P10 - plane.P00) / l0;
    plane.E1 = (plane.P01 - plane.P00) / l1;
    plane.normal = box.Axis(2);
    plane.surface.Create(
        new QEL_NurbsSurface3d(plane.P00, plane.P10, P11, plane.P01, QEL_Interval::Unit, QEL_Interval::Unit));
    return plane.surface->isValid();
}

// A NURBS-like strip maps its control polygon into the plane; any other is projected along the
// cuboid's third axis and approximated.
QEL_Curve2d_ptr planeTrim(QEL_Strip_ptr const& strip, BasePlane const& plane)
{
    // Mapping the control points is exact, since the projection into the plane is affine: knots
    // and weights carry over unchanged. The trim therefore has the strip's parameters, which
    // isoLineHits relies on when it evaluates the strip at a trim parameter.
    if (strip->isNurbsLike()) {
        const QEL_NurbsCurve3d_ptr nurbs = strip->getNurbsCurve(false);
        if (nurbs.IsNull())
            return QEL_Curve2d_ptr();
        ListOfQEL_3dPoint points;
        nurbs->getControlPoints(points);
        ListOfQEL_2dPoint images;
        for (std::size_t j = 0; j < points.size(); ++j)
            images.Append(plane.uv(points[j]));
        QEL_ListOfDouble weights;
        if (nurbs->isRational())
            nurbs->getControlWeights(weights);
        QEL_Curve2d_ptr trim;
        trim.Create(new QEL_NurbsCurve2d(nurbs->getKnotVector(), &images, nurbs->isRational() ? &weights : nullptr));
        return trim;
    }
    QEL_SurfaceCurve_ptr projected;
    // The strip itself serves as base curve and is projected along the plane's normal, the same
    // direction that uv ignores, so both branches describe the same image.
    projected.Create(new QEL_CurveOverSurface3d(QEL_Curve3d_ptr(strip), QEL_Surface3d_ptr(plane.surface), false,
                                                plane.normal, nullptr, nullptr, QEL_UNSET, DBL_MAX, false));
    if (!projected->isValid())
        return QEL_Curve2d_ptr();
    const bool closed = projected->isClosed(CLOSED_TOL);
    return approximatedParameterCurve(projected, bezierKnots(closed, projected->getDomain()), closed);
}

// One crossing of an iso line with the boundary: v in the plane, but position and normal taken
// from the strip in space. A zero normal marks a strip that offers no cross derivative.
struct Hit {
    double v;
    QEL_3dPoint position;
    QEL_3dVector normal;
};

// The boundary points on the iso line u: where a trim curve comes within the hit distance.
void isoLineHits(double u, ListOfQEL_Strip_ptr const& strips, ListOfQEL_Curve2d_ptr const& trims,
                 std::vector<QEL_ListOfDouble> const& trimParameters, std::vector<ListOfQEL_2dPoint> const& trimSamples,
                 std::vector<Hit>& hits)
{
    // The vector is reused from row to row, so hits of the previous row must go first.
    hits.clear();
    QEL_Curve2d_ptr iso;
    // The line runs from v = 0 to v = 1 over the unit interval, so its curve parameter can be
    // stored directly as v.
    iso.Create(new QEL_NurbsCurve2d(QEL_2dPoint(u, 0.0), QEL_2dPoint(u, 1.0), QEL_Interval::Unit));
    QEL_ListOfDouble isoParameters;
    ListOfQEL_2dPoint isoSamples;
    QEL_ConstructionUtils::getDiscretization(iso, isoParameters, isoSamples, nullptr, 30, 0, 0);
    for (std::size_t i = 0; i < trims.size(); ++i) {
        if (trims[i].IsNull() || trimSamples[i].size() == 0)
            continue;
        QEL_ListOfDouble dists, t1, t2;
        QEL_DistUtils::evalMinDists(iso, trims[i], isoParameters, trimParameters[i], isoSamples, trimSamples[i], dists,
                                    nullptr, nullptr, &t1, &t2);
        const int depth = strips[i]->getCrossDerivativeDepth();
        for (std::size_t k = 0; k < dists.size() && k < t1.size() && k < t2.size(); ++k) {
            // The negated comparison also drops a NaN distance.
            if (!(dists[k] < HIT_DISTANCE) || !isFiniteValue(t1[k]) || !isFiniteValue(t2[k]))
                continue;
            // The depth is raised to at least 0 before the cast, because a negative value would
            // become a huge unsigned one.
            const QEL_Surface3dPoint point =
                strips[i]->getSurfacePointAt(t2[k], static_cast<std::size_t>(std::max(depth, 0)), QEL_LIMIT_FROM_BELOW);
            if (!isFinitePoint(point.Position()))
                continue;
            hits.push_back({t1[k], point.Position(), depth >= 1 ? point.getNormal() : QEL_3dVector::Zero});
        }
    }
}

// The end record of a section: a tangent across the normal where the normal is usable.
QEL_Curve3dPoint sectionEnd(Hit const& hit, QEL_3dVector const& A0, QEL_3dVector const& A1, QEL_3dVector const& A2,
                            bool last)
{
    QEL_3dVector const& N = hit.normal;
    // Without a usable normal the record holds the position alone; its missing derivative then
    // sends sectionCurve to the blend curve.
    if (!(N.LengthSqr() > CLOSED_TOL) || N == QEL_3dVector::Unset)
        return QEL_Curve3dPoint(hit.position);
    QEL_3dVector d;
    // Within about 0.1 degrees of the cuboid's third axis the tangent is simply the v direction.
    // Otherwise it is perpendicular to both the normal and A0, so it touches the strip and stays
    // in the section plane. The order of the factors makes it point towards growing v in a
    // right-handed frame: with x, y, z as axes, N = (0, 0.6, 0.8) gives (0, 0.8, -0.6).
    if (N.isParallel(A2, 0.001745329252))
        d = A1;
    else
        d = N * A2 > 0.0 ? CrossProduct(N, A0) : CrossProduct(A0, N);
    // The tangent is reversed at the last hit, so that at both ends it points into the hole.
    return QEL_Curve3dPoint(hit.position, last ? -d : d);
}

// The section through a and b over [va, vb]: a quadratic where both ends have tangents and the
// interval is short, else a blend curve.
QEL_Curve3d_ptr sectionCurve(QEL_Curve3dPoint const& a, QEL_Curve3dPoint const& b, double length)
{
    QEL_Curve3d_ptr section;
    // The limit is 0.92 / 5 = 0.184 in v.
    if (a.getDerivativeDepth() >= 1 && b.getDerivativeDepth() >= 1 && length < (GRID_TO - GRID_FROM) / FIT_DEGREE) {
        const QEL_3dPoint pa = a.Position(), pb = b.Position();
        const QEL_3dPoint halfway = pa + 0.5 * (pb - pa);
        QEL_3dPoint middle = halfway, Q1, Q2;
        // The middle control point takes its height from where the end tangents come closest, but
        // is centred over the chord. For ends (0, 0) and (4, 0) with tangents meeting at (1, 2) it
        // becomes (2, 2). If the lines have no closest points, it stays halfway and the section is
        // straight.
        if (getClosestPoints(QEL_Line3d(pa, a.Derivative(1)), QEL_Line3d(pb, b.Derivative(1)), Q1, Q2)) {
            const QEL_Line3d through(Q1 + 0.5 * (Q2 - Q1), pb - pa);
            QEL_3dPoint foot;
            if (through.getClosestPoint(halfway, foot) && isFinitePoint(foot))
                middle = foot;
        }
        QEL_NurbsCurve3d_ptr quadratic;
        quadratic.Create(new QEL_NurbsCurve3d(QEL_KnotVector(2, 3, QEL_Interval::Unit, true), false));
        quadratic->setControlPoint(0, pa);
        quadratic->setControlPoint(1, middle);
        quadratic->setControlPoint(2, pb);
        section = QEL_Curve3d_ptr(quadratic);
        return section;
    }
    const QEL_ListOfDouble magnitudes(1, 1.0);
    // A failed blend is reported as a null section, which netRow answers by keeping the plane's
    // points.
    if (!QEL_CreationUtils::createBlendCurve(a, b, magnitudes, magnitudes, section, false, QEL_3dVector::Unset))
        section.Clear();
    return section;
}

// Row of the net at u: the plane's points, or the section across the hole between its first and
// last boundary point.
void netRow(double u, std::vector<Hit>& hits, QEL_ListOfDouble const& V, BasePlane const& plane,
            QEL_BoundingCuboid const& box, MatrixOfQEL_3dPoint& net, std::size_t row)
{
    // The row is filled from the plane first, so every early return below leaves it complete.
    for (std::size_t j = 0; j < V.size(); ++j)
        net(row, j) = plane.at(u, V[j]);
    if (hits.size() < 2)
        return;
    // After sorting, front and back are the outermost crossings; those in between are not used.
    std::stable_sort(hits.begin(), hits.end(), [](Hit const& x, Hit const& y) { return x.v < y.v; });
    const Hit &a = hits.front(), &b = hits.back();
    // Two hits at one v (an iso line through a corner of the chain) span no section.
    if (!(b.v - a.v > 1e-9))
        return;
    const QEL_3dVector A0 = box.Axis(0), A1 = box.Axis(1), A2 = box.Axis(2);
    QEL_Curve3d_ptr section = sectionCurve(sectionEnd(a, A0, A1, A2, false), sectionEnd(b, A0, A1, A2, true),
                                           b.v - a.v);
    // The order matters: the domain is first set to the hits' v values, so that the curve
    // parameter is v, and only then extended to the whole unit interval. With hits at 0.3 and 0.7,
    // a grid value of 0.04 is thus read from the extension.
    if (section.IsNull() || !section->setDomain(QEL_Interval(a.v, b.v)) || !section->extend(QEL_Interval::Unit))
        return;
    for (std::size_t j = 0; j < V.size(); ++j) {
        const QEL_3dPoint p = section->getPointAt(V[j], QEL_LIMIT_FROM_BELOW);
        // A point that cannot be evaluated leaves the plane's point in place.
        if (isFinitePoint(p))
            net(row, j) = p;
    }
}

QEL_Surface3d_ptr fittedPatch(ListOfQEL_Strip_ptr const& strips, ListOfQEL_Curve2d_ptr const& trims,
                              BasePlane const& plane, QEL_BoundingCuboid const& box)
{
    // A single span of degree 5 in each direction, which gives a patch of 6 by 6 control points
    // over the same unit square as the plane.
    const QEL_KnotVector K(FIT_DEGREE, QEL_Interval::Unit);
    QEL_ListOfDouble U, V;
    QEL_ConstructionUtils::getDiscretePar(QEL_Interval(GRID_FROM, GRID_TO), U, GRID, 0, 0);
    QEL_ConstructionUtils::getDiscretePar(QEL_Interval(GRID_FROM, GRID_TO), V, GRID, 0, 0);
    std::vector<QEL_ListOfDouble> trimParameters(trims.size());
    std::vector<ListOfQEL_2dPoint> trimSamples(trims.size());
    // The trims are sampled once, before the rows, because every iso line is tested against the
    // same samples. A null trim keeps an empty list, which isoLineHits skips.
    for (std::size_t i = 0; i < trims.size(); ++i)
        if (trims[i].IsValid())
            QEL_ConstructionUtils::getDiscretization(trims[i], trimParameters[i], trimSamples[i], nullptr, 30, 0, 0);
    // Sized by the lists actually returned, with rows along u and columns along v.
    MatrixOfQEL_3dPoint net(U.size(), V.size());
    std::vector<Hit> hits;
    for (std::size_t r = 0; r < U.size(); ++r) {
        isoLineHits(U[r], strips, trims, trimParameters, trimSamples, hits);
        netRow(U[r], hits, V, plane, box, net, r);
    }
    const QEL_ListOfSizeType noIndices;
    const MatrixOfQEL_3dVector noVectors;
    const QEL_ListOfDouble noParameters;
    const QEL_ApproxUtils::Weight smoothing(0.2, 0.0, 0.0);
    MatrixOfQEL_3dPoint controlPoints;
    QEL_Surface3d_ptr result;
    if (QEL_ApproxUtils::evalDeBoorNet(net, U, V, noIndices, noIndices, noVectors, noParameters, noVectors,
                                       noParameters, noVectors, noParameters, noVectors, noParameters, noVectors,
                                       noVectors, noVectors, noVectors, K, K, -1, -1, nullptr, controlPoints, smoothing,
                                       smoothing, false)) {
        result.Create(new QEL_NurbsSurface3d(K, K, &controlPoints, nullptr));
        if (result->isValid())
            return result;
    }
    // If the fit fails, the plane takes its place, raised to the degree of the fit without
    // changing its shape. The clone keeps the plane's own surface at its original degree.
    QEL_NurbsSurface3d_ptr raised(plane.surface->clone());
    raised->raiseDegree(QEL_PARAM_U, FIT_DEGREE);
    raised->raiseDegree(QEL_PARAM_V, FIT_DEGREE);
    return QEL_Surface3d_ptr(raised);
}

QEL_Surface3d_ptr alignedSurface(QEL_Surface3d_ptr const& surface, ListOfQEL_Curve2d_ptr const& trims,
                                 ListOfQEL_Strip_ptr const& strips)
{
    QEL_Face_ptr face;
    face.Create(new QEL_Face(surface, 1e-6, 1e-6));
    QEL_FaceAlignOperator align;
    align.setInputFace(face);
    align.setInputStrips(trims, strips, QEL_ListOfBool(strips.size(), true), QEL_ListOfInt());
    align.setSmoothFactor(QEL_PARAM_BOTH, 0.05);
    // Alignment is an improvement only: if it fails, the unaligned surface is returned, so a
    // non-null input never becomes null here.
    if (align.run() && align.getResult().IsValid())
        return align.getResult();
    return surface;
}

} // namespace

void getBaseGeometry(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr& surface, ListOfQEL_Curve2d_ptr& trims,
                     bool completeTrims)
{
    // Failure is reported by a null surface and an empty list. On success the list has one entry
    // per strip, and some entries may be null.
    surface.Clear();
    trims.RemoveAll(true);
    ListOfQEL_Strip_ptr own;
    if (!unwrappedStrips(strips, own))
        return;
    const std::size_t n = own.size();
    trims.resize(n);

    ListOfQEL_3dPoint points;
    for (std::size_t i = 0; i < n; ++i) {
        QEL_ListOfDouble parameters;
        ListOfQEL_3dPoint samples;
        QEL_ConstructionUtils::getDiscretization(QEL_Curve3d_ptr(own[i]), parameters, samples, nullptr, 30, 0, 0);
        // Points that are not finite are left out, as a single one would spoil the cuboid of the
        // whole chain.
        for (std::size_t k = 0; k < samples.size(); ++k)
            if (isFinitePoint(samples[k]))
                points.Append(samples[k]);
    }
    QEL_BoundingCuboid box;
    // The empty list is tested first, so the cuboid is never asked for without points.
    if (points.size() == 0 || !QEL_ConstructionUtils::evalBoundingCuboid(points, box, 0.001) ||
        !isFinitePoint(box.Center())) {
        trims.RemoveAll(true);
        return;
    }

    // sharedSurface has to run first, since it supplies the surface that the projection tests. If
    // either test fails, its leftovers are replaced below: every trim is assigned again, and the
    // surface is assigned or cleared.
    if (sharedSurface(own, surface, trims) && projectsInside(box.Center(), surface)) {
        if (completeTrims)
            completeSharedTrims(own, trims);
        return;
    }

    BasePlane plane;
    if (!basePlane(box, plane)) {
        surface.Clear();
        trims.RemoveAll(true);
        return;
    }
    // All trims must exist before the patch is fitted, because the fit finds the boundary through
    // them. They remain valid as its parameter curves, since the grid point at (u, v) is fitted at
    // the same parameters.
    for (std::size_t i = 0; i < n; ++i)
        trims[i] = planeTrim(own[i], plane);
    surface = alignedSurface(fittedPatch(own, trims, plane, box), trims, own);
}

void getBaseSurface(ListOfQEL_Strip_ptr const& strips, QEL_Surface3d_ptr& surface)
{
    // The parameter curves are dropped here, so completing them on a shared surface would be
    // wasted work.
    ListOfQEL_Curve2d_ptr trims;
    getBaseGeometry(strips, surface, trims, false);
}

void getBaseFace(ListOfQEL_Strip_ptr const& strips, double gapTolerance, QEL_Face_ptr& face)
{
    QEL_Surface3d_ptr surface;
    ListOfQEL_Curve2d_ptr trims;
    getBaseGeometry(strips, surface, trims, true);
    // The caller's face is assigned only at the very end, so without a surface it keeps its old
    // value.
    if (surface.IsNull())
        return;
    QEL_Face_ptr result;
    result.Create(new QEL_Face(surface, gapTolerance, 1e-6));
    result->setOuterLoop(trims, false);
    QEL_BoundingBox2d box;
    if (trims.size() > 0 && trims[0].IsValid() && result->getBoundingBox(box)) {
        // The direction of the loop is judged at the middle of the first trim: the cross product
        // of the arm from the box centre with the tangent is positive when the curve runs
        // counter-clockwise. With centre (0.5, 0.5), point (1, 0.5) and tangent (0, 1) it is 0.5;
        // the opposite tangent gives -0.5 and the loop is reverted.
        const QEL_Curve2dPoint p =
            trims[0]->getCurvePointAt(trims[0]->getDomain().getValueAtBarycentricCoordinate(0.5), 1,
                                      QEL_LIMIT_FROM_BELOW);
        const QEL_FaceLoop_ptr outer = result->getOuterLoop();
        // A reverted loop keeps its old state until its face checks it again.
        if (CrossProduct(p.Position() - box.getCenter(), p.Derivative(1)) < 0.0 && outer.IsValid() &&
            outer->revert())
            result->checkState(15, 127, 0);
    }
    // Gaps are closed only once the direction is settled, and before cropping, so that the crop
    // works with the repaired loop.
    result->closeLoopGaps(true);
    result->crop();
    face = result;
}

} // namespace qel_detail
