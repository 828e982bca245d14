/*
 * Takes in the two sets, holds the fillet's settings, finds a first ball position and manages the
 * station lists. Elements given to setInputSet become surfaces with matching outline entries,
 * aligned by index within each set. From these a reference surface, point and normal are derived
 * when first asked for, and the two-array getInputSetInfo tries shrinking balls from there,
 * storing the first contacts found as the new reference. An unset setSize marks a reference still
 * to be evaluated, so taking in a set must reset it. Station lists may only be changed through the
 * helpers at the end, which keep them the same length.
 */
#include "qel/operators/FilletSurfaceCreator.h"

#include <cmath>
#include <limits>

#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/operators/detail/FilletContacts.h"
#include "qel/topology/Face.h"
#include "qel/topology/FaceLoop.h"
#include "qel/topology/FaceTrim.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace {

// Start value of the nearest-distance searches. They compare with a strict less-than, so a
// distance left at this value never counts as a find.
constexpr double LARGEST = std::numeric_limits<double>::max();
// Parameter breaks that differ by no more than this before and after smoothing count as unchanged,
// and the face's loops are then not rewritten.
constexpr double BREAK_TOLERANCE = 1.490116119385e-8;
// The distance of the offset points at which a ball position is converged.
constexpr double CONVERGED_GAP = 1e-3;

// The trim curves the re-parameterisation can follow: NURBS control points and polyline vertices.
bool mapsWithSurface(QEL_Curve2d_ptr const& curve)
{
    // A null curve counts as not mappable, so a face with such a trim keeps its parameterisation.
    return !curve.IsNull() &&
           (curve->IsAKindOf(QEL_NurbsCurve2d::ClassName()) || curve->IsAKindOf(QEL_PolylineCurve2d::ClassName()));
}

// Moves a trim's points from the old surface parameters to the new ones. The curve must have
// passed mapsWithSurface, because anything that is not NURBS is handled as a polyline. before and
// after each point to two lists, U first and then V.
void mapTrimCurve(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const* before, QEL_ListOfDouble const* after)
{
    ListOfQEL_2dPoint points;
    if (curve->IsAKindOf(QEL_NurbsCurve2d::ClassName())) {
        QEL_NurbsCurve2d_ptr nurbs(curve);
        // The points are mapped in place but written back only when the mapping succeeds, so a
        // failure leaves the curve as it was.
        if (nurbs->getControlPoints(points) &&
            QEL_ConstructionUtils::applyC0ParameterMapping(before, after, points, points))
            nurbs->setControlPoints(points);
    } else {
        QEL_PolylineCurve2d_ptr polyline(curve);
        if (polyline->getVertices(points) &&
            QEL_ConstructionUtils::applyC0ParameterMapping(before, after, points, points))
            polyline->setVertices(points, true);
    }
}

} // namespace

QEL_FilletSurfaceCreator::QEL_FilletSurfaceCreator() = default;
QEL_FilletSurfaceCreator::~QEL_FilletSurfaceCreator() = default;

void QEL_FilletSurfaceCreator::setBallRadius(double r)
{
    // Setting the same radius again keeps the stations, which saves a new march.
    if (r == ballRadius)
        return;
    ballRadius = r;
    clearStations();
}

// Reads two values from the array. The stations stay valid, since this setting does not drop them.
void QEL_FilletSurfaceCreator::setEnlarging(int set, bool const* values)
{
    if (!validSet(set) || values == nullptr)
        return;
    enlarging[set][0] = values[0];
    enlarging[set][1] = values[1];
}

void QEL_FilletSurfaceCreator::setInvert(int set, bool b)
{
    // A call that does not change the side returns early and keeps the stations. A real change
    // moves the ball to the other side of the set, so no old position can be kept.
    if (!validSet(set) || invert[set] == b)
        return;
    invert[set] = b;
    clearStations();
}

void QEL_FilletSurfaceCreator::setMatching(int set, bool b)
{
    if (validSet(set))
        matching[set] = b;
}

void QEL_FilletSurfaceCreator::setTrim(int set, bool b)
{
    if (validSet(set))
        trim[set] = b;
}

void QEL_FilletSurfaceCreator::setRho(double r)
{
    // The range keeps the divisor away from zero and the weight positive: 0.5 gives 1, 0.8 gives 4
    // and 0.999 gives 999. A value outside it, or NaN, leaves the previous weight in place.
    if (r >= 0.001 && r <= 0.999)
        rhoWeight = r / (1.0 - r);
}

QEL_NurbsCurve3d_ptr QEL_FilletSurfaceCreator::getCurve()
{
    QEL_NurbsCurve3d_ptr copy;
    // The caller gets its own curve object, so editing it does not alter the spine held here.
    if (!spineCurve.IsNull())
        copy.Create(new QEL_NurbsCurve3d(*spineCurve));
    return copy;
}

double QEL_FilletSurfaceCreator::getMaxDeviation(int set, QEL_3dPoint* onResult, QEL_3dPoint* onInput) const
{
    // For another set the two output points are left untouched, so callers should check the return
    // value before using them.
    if (!validSet(set))
        return QEL_UNSET;
    if (onResult != nullptr)
        *onResult = deviationPointOnResult[set];
    if (onInput != nullptr)
        *onInput = deviationPointOnInput[set];
    return maxDeviation[set];
}

// Returns the stations as they stand and does not start an evaluation, so the list is empty after
// a change of set, radius or side until the stations are computed again.
ListOfQEL_3dPoint QEL_FilletSurfaceCreator::getPolygon() { return stationCentres; }

ListOfQEL_3dPoint QEL_FilletSurfaceCreator::getPolygon(int set)
{
    return validSet(set) ? stationContactPoints[set] : ListOfQEL_3dPoint();
}

void QEL_FilletSurfaceCreator::getResultSet(int set, ListOfQEL_Geometry3d_ptr& out) const
{
    if (validSet(set))
        out = resultSets[set];
}

QEL_ListOfBool QEL_FilletSurfaceCreator::getStationOnBorder(int set) const
{
    return validSet(set) ? stationOnBorder[set] : QEL_ListOfBool();
}

QEL_ListOfSizeType QEL_FilletSurfaceCreator::getStationSurfaceIndices(int set) const
{
    return validSet(set) ? stationSurfaceIndices[set] : QEL_ListOfSizeType();
}

// Entries share their index with getSetSurfaces. Skipped elements leave no gap, so an index here
// can be lower than the one in the list passed to setInputSet.
ListOfQEL_Geometry3d_ptr QEL_FilletSurfaceCreator::getInputSet(int set) const
{
    return validSet(set) ? inputSets[set] : ListOfQEL_Geometry3d_ptr();
}

ListOfQEL_Surface3d_ptr QEL_FilletSurfaceCreator::getSetSurfaces(int set) const
{
    return validSet(set) ? setSurfaces[set] : ListOfQEL_Surface3d_ptr();
}

QEL_PolylineCurve2d_ptr QEL_FilletSurfaceCreator::getBoundaryPolyline(int set, size_t index) const
{
    // The index counts accepted elements, as in getSetSurfaces. An index past the end gives an
    // empty pointer, the same answer as for an element without a sampled loop.
    if (!validSet(set) || index >= boundaryPolylines[set].size())
        return QEL_PolylineCurve2d_ptr();
    return boundaryPolylines[set][index];
}

void QEL_FilletSurfaceCreator::setInputSet(int set, ListOfQEL_Geometry3d_ptr const& elements)
{
    if (!validSet(set))
        return;
    // Marks the reference as stale, so the next getInputSetInfo evaluates it for the new surfaces.
    // Everything derived from the old set is dropped before the first new element is taken.
    setSize[set] = QEL_UNSET;
    inputSets[set].RemoveAll(true);
    setSurfaces[set].RemoveAll(true);
    surfaceBoxes[set].clear();
    boundaryCurves[set].RemoveAll(true);
    boundaryPolylines[set].RemoveAll(true);
    boundaryCurvesOnSurface[set].RemoveAll(true);
    clearStations();
    for (size_t k = 0; k < elements.size(); ++k) {
        QEL_Geometry3d_ptr const& element = elements[k];
        if (element.IsNull())
            continue;
        if (element->IsAKindOf(QEL_Surface3d::ClassName())) {
            QEL_Surface3d_ptr surface(element);
            inputSets[set].Append(element);
            // A bare surface has no trims that would have to follow, so the mapping lists are not
            // requested and both directions can be smoothed at once.
            surface->smoothParameterization(QEL_PARAM_U, false, nullptr, nullptr);
            surface->smoothParameterization(QEL_PARAM_V, false, nullptr, nullptr);
            setSurfaces[set].Append(surface);
            // Empty entries keep the three boundary lists aligned with setSurfaces; without them
            // the outline of a later face would be looked up under the wrong index.
            boundaryCurves[set].Append(QEL_Curve2d_ptr());
            boundaryPolylines[set].Append(QEL_PolylineCurve2d_ptr());
            boundaryCurvesOnSurface[set].Append(QEL_CurveOnSurface3d_ptr());
        } else if (element->IsAKindOf(QEL_Face::ClassName())) {
            takeFace(set, element);
        }
    }
}

// Adds one face as a surface plus its outline. The order matters: smooth the surface and remap the
// trims, then cut the surface down to the face, then build the outline on the result.
void QEL_FilletSurfaceCreator::takeFace(int set, QEL_Geometry3d_ptr const& element)
{
    QEL_Face_ptr face(element);
    QEL_Surface3d_ptr surface = face->getSurface();
    // Returns before anything is appended, so inputSets and setSurfaces keep the same length.
    if (surface.IsNull())
        return;
    inputSets[set].Append(element);

    // A trim that cannot follow a new parameterisation keeps the surface as it is.
    bool mappable = true;
    // All loops are checked before the surface is touched. Smoothing first and then meeting a
    // curve that cannot be mapped would leave trims in two different parameterisations.
    for (size_t l = 0; l < face->getLoopCount(); ++l) {
        QEL_FaceLoop_ptr loop = face->getLoop(l);
        for (size_t t = 0; !loop.IsNull() && t < loop->getTrimCount(); ++t) {
            QEL_FaceTrim_ptr trim = loop->getFaceTrim(t);
            if (!trim.IsNull() && !mapsWithSurface(trim->getTrimCurve(true)))
                mappable = false;
        }
    }
    if (mappable) {
        QEL_ListOfDouble before[2], after[2];
        surface->smoothParameterization(QEL_PARAM_U, false, &before[0], &after[0]);
        surface->smoothParameterization(QEL_PARAM_V, false, &before[1], &after[1]);
        // Only a real change of the breaks in U or V calls for remapping. The trims are then
        // mapped with both directions together, since each 2d point has a coordinate in each.
        if (!before[0].isEqual(after[0], BREAK_TOLERANCE) || !before[1].isEqual(after[1], BREAK_TOLERANCE)) {
            for (size_t l = 0; l < face->getLoopCount(); ++l) {
                QEL_FaceLoop_ptr loop = face->getLoop(l);
                if (loop.IsNull())
                    continue;
                ListOfQEL_Curve2d_ptr curves;
                for (size_t t = 0; t < loop->getTrimCount(); ++t) {
                    QEL_FaceTrim_ptr trim = loop->getFaceTrim(t);
                    if (trim.IsNull())
                        continue;
                    QEL_Curve2d_ptr curve = trim->getTrimCurve(true);
                    mapTrimCurve(curve, before, after);
                    curves.Append(curve);
                }
                // Hands the mapped curves back to the face loop by loop, null trims left out, so
                // that the box and outer loop read below are in the new parameters.
                face->setLoop(l, curves, false);
            }
        }
    }

    QEL_Curve2d_ptr curve;
    QEL_PolylineCurve2d_ptr polyline;
    QEL_CurveOnSurface3d_ptr onSurface;
    // With a trivial outer loop the three pointers stay empty and the surface keeps its full
    // domain.
    if (!face->hasTrivialOuterLoop(0.0)) {
        QEL_BoundingBox2d box;
        if (face->getBoundingBox(box)) {
            // Shrinks the surface to the part of its domain that the face's box covers. With a
            // domain of 0 to 10 and a box from 2 to 14, lo becomes 2 and hi stays 10, so the
            // surface is trimmed to 2 to 10.
            for (int d = 0; d < 2; ++d) {
                const QEL_ParamDirection dir = d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
                const QEL_Interval domain = surface->getDomain(dir);
                double lo = domain.getMin(), hi = domain.getMax();
                if (box.getMinCorner()[d] > lo)
                    lo = box.getMinCorner()[d];
                if (box.getMaxCorner()[d] < hi)
                    hi = box.getMaxCorner()[d];
                // An empty overlap is skipped, and so is a box that covers the whole domain, where
                // trimming would change nothing.
                if (lo < hi && (lo != domain.getMin() || hi != domain.getMax()))
                    surface->trim(dir, QEL_Interval(lo, hi));
            }
        }
        QEL_FaceLoop_ptr outer = face->getOuterLoop();
        if (!outer.IsNull() && outer->createCurve(curve) && !curve.IsNull() && curve->isValid()) {
            QEL_ListOfDouble params;
            ListOfQEL_2dPoint points;
            QEL_ConstructionUtils::getDiscretization(curve, params, points, nullptr, QEL_ConstructionUtils::MinSize,
                                                     0, 0);
            // A closed outline needs at least three points, and the polyline takes one parameter
            // for each point.
            if (points.size() >= 3 && params.size() == points.size()) {
                polyline.Create(new QEL_PolylineCurve2d(points, params));
                onSurface.Create(new QEL_CurveOnSurface3d(curve, surface, false, false));
            }
        }
        // Curve, polyline and curve on surface are kept together or not at all, so code that finds
        // one of them can rely on the other two.
        if (polyline.IsNull() || !polyline->isValid() || onSurface.IsNull() || !onSurface->isValid()) {
            curve.Clear();
            polyline.Clear();
            onSurface.Clear();
        }
    }
    // Exactly one entry goes into each list, empty or not, to match the surface appended last.
    boundaryCurves[set].Append(curve);
    boundaryPolylines[set].Append(polyline);
    boundaryCurvesOnSurface[set].Append(onSurface);
    setSurfaces[set].Append(surface);
}

// Chooses the surface whose box centre lies nearest the centre of the whole set and takes its
// mid-parameter point as the reference. If none qualifies, the index stays at (size_t)-2 and
// setSize stays unset, so the next request tries again.
void QEL_FilletSurfaceCreator::evaluateInputSetInfo(int set) const
{
    referenceIndex[set] = (size_t)-2;
    ListOfQEL_Surface3d_ptr const& surfaces = setSurfaces[set];
    if (surfaces.size() == 0)
        return;
    QEL_BoundingBox3d all;
    ListOfQEL_3dPoint centres;
    for (size_t k = 0; k < surfaces.size(); ++k) {
        QEL_BoundingBox3d box;
        if (surfaces[k]->getBoundingBox(box))
            all.expandBy(box);
        // Appended even when the box could not be obtained, so that centres and surfaces share
        // their index; an unset centre is passed over in the search below.
        centres.Append(box.getCenter());
    }
    const QEL_3dPoint middle = all.getCenter();
    double best = LARGEST;
    for (size_t k = 0; k < surfaces.size(); ++k) {
        if (middle == QEL_3dPoint::Unset || centres[k] == QEL_3dPoint::Unset)
            continue;
        const double d = centres[k].DistSqr(middle);
        // The strict comparison keeps the first of several equally near surfaces, which makes the
        // choice depend on input order.
        if (d < best) {
            best = d;
            referenceIndex[set] = k;
        }
    }
    if (referenceIndex[set] == (size_t)-2)
        return;
    QEL_Surface3d_ptr const& surface = surfaces[referenceIndex[set]];
    referenceParameter[set] =
        QEL_2dPoint(surface->getDomain(QEL_PARAM_U).getMid(), surface->getDomain(QEL_PARAM_V).getMid());
    referencePoint[set] = surface->getPointAt(referenceParameter[set].x, referenceParameter[set].y);
    referenceNormal[set] = surface->getNormalAt(referenceParameter[set].x, referenceParameter[set].y);
    // The two flags combine as an exclusive or: one of them alone reverses the normal, both
    // together cancel out.
    if (autoFlip[set] != invert[set])
        referenceNormal[set] = -referenceNormal[set];
    QEL_BoundingBox3d box;
    surface->getBoundingBox(box);
    // The size is the box diagonal of the reference surface alone, not of the whole set. Setting
    // it also marks the reference as evaluated.
    setSize[set] = box.getDiagonalLength();
}

// Projects the point onto each surface in turn and keeps the nearest foot. When no projection
// succeeds the previous reference remains, and setSize is not changed in either case.
bool QEL_FilletSurfaceCreator::pickReference(int set, QEL_3dPoint const& point) const
{
    ListOfQEL_Surface3d_ptr const& surfaces = setSurfaces[set];
    double best = LARGEST;
    bool found = false;
    for (size_t k = 0; k < surfaces.size(); ++k) {
        QEL_3dPoint foot = QEL_3dPoint::Unset;
        QEL_2dPoint uv = QEL_2dPoint::Unset;
        double dist = LARGEST;
        QEL_DistUtils::closestPoint(point, surfaces[k], foot, &uv, &dist, nullptr);
        // The negated comparison also rejects a NaN distance, which a plain greater-or-equal test
        // would let through.
        if (uv == QEL_2dPoint::Unset || foot == QEL_3dPoint::Unset || !(dist < best))
            continue;
        best = dist;
        found = true;
        referenceIndex[set] = k;
        referenceParameter[set] = uv;
        referencePoint[set] = foot;
    }
    if (found)
        referenceNormal[set] =
            surfaces[referenceIndex[set]]->getNormalAt(referenceParameter[set].x, referenceParameter[set].y);
    return found;
}

void QEL_FilletSurfaceCreator::getInputSetInfo(int set, QEL_3dPoint& point, QEL_3dVector& vector)
{
    if (!validSet(set) || setSurfaces[set].size() == 0) {
        point = QEL_3dPoint::Unset;
        vector = QEL_3dVector::Unset;
        return;
    }
    // Must come before the pick: the evaluation supplies the size for the arrow, and run
    // afterwards it would overwrite the picked reference.
    if (setSize[set] == QEL_UNSET)
        evaluateInputSetInfo(set);
    if (point != QEL_3dPoint::Unset)
        pickReference(set, point);
    point = referencePoint[set];
    // With a unit normal the arrow is a fifth of the set's size, so a diagonal of 50 gives a
    // length of 10.
    vector = referenceNormal[set] == QEL_3dVector::Unset || setSize[set] == QEL_UNSET
                 ? QEL_3dVector::Unset
                 : referenceNormal[set] * (0.2 * setSize[set]);
}

void QEL_FilletSurfaceCreator::getInputSetInfo(QEL_3dPoint* const points, QEL_3dVector* const vectors)
{
    // The search below can change autoFlip and the reference, on which ball positions depend, so
    // stations from before are dropped.
    clearStations();
    for (int s = 0; s < 2; ++s)
        if (setSize[s] == QEL_UNSET)
            evaluateInputSetInfo(s);
    bool picked[2] = {false, false};
    for (int s = 0; s < 2; ++s)
        if (points != nullptr && points[s] != QEL_3dPoint::Unset && setSurfaces[s].size() > 0)
            picked[s] = pickReference(s, points[s]);
    // Both sets need a reference. On this early return the invert flags are kept, as no new sides
    // have been found.
    if (setSurfaces[0].size() == 0 || setSurfaces[1].size() == 0 || referenceIndex[0] == (size_t)-2 ||
        referenceIndex[1] == (size_t)-2) {
        for (int s = 0; s < 2; ++s) {
            if (points != nullptr)
                points[s] = QEL_3dPoint::Unset;
            if (vectors != nullptr)
                vectors[s] = QEL_3dVector::Unset;
        }
        return;
    }
    // A negative dot product means the normal points away from the other set's reference. With
    // normal (0,0,1) and the other point 5 below, the product is -5 and the side is flipped.
    autoFlip[0] = referenceNormal[0] * (referencePoint[1] - referencePoint[0]) < 0.0;
    autoFlip[1] = referenceNormal[1] * (referencePoint[0] - referencePoint[1]) < 0.0;
    const double size = setSize[0] < setSize[1] ? setSize[0] : setSize[1];
    double r = 0.2 * size;
    double t = 0.25 * size;
    const double d2 = referencePoint[0].DistSqr(referencePoint[1]);
    // Two picks set the first radius. A ball touching at points a quarter turn apart has a chord
    // of radius times the square root of 2, so picks 10 apart give 10 / 1.414, about 7.07.
    if (picked[0] && picked[1] && d2 > 1.0)
        t = std::sqrt(d2 / 2.0);
    // The distance test in the loop reads these boxes, and setInputSet leaves them empty.
    refreshBoxes();
    // The first row keeps the automatic sides, so they win over the other combinations at the same
    // radius.
    static const bool toggles[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
    bool found = false;
    // The trials ask again for many of the contacts they found before.
    qel_detail::FilletContactMemo memos[2];
    // The threshold is absolute; a NaN size makes no trial.
    while (!found && t > 1.0 && std::isfinite(t)) {
        // A ball of radius t touches both sets only where they come within 2t of each other (and
        // the converged offset points): no trial of this radius or of the smaller ones after it
        // can succeed once the sets lie farther apart.
        if (qel_detail::filletSetsApart(surfaceBoxes[0], surfaceBoxes[1], 2.0 * t + CONVERGED_GAP))
            break;
        // Tries the four side combinations at this radius. For a size of 100 without picks the
        // radii are 25, 12.5, 6.25, 3.125 and 1.5625, at most 20 trials before t falls below 1.
        for (int o = 0; o < 4 && !found; ++o) {
            size_t index[2];
            QEL_2dPoint uv[2];
            QEL_3dPoint point[2];
            QEL_3dVector normal[2];
            bool flip[2], border[2];
            // Each trial starts from fresh copies, because evaluateNext receives these arrays to
            // write to and a failed trial must not shift the stored reference.
            for (int s = 0; s < 2; ++s) {
                index[s] = referenceIndex[s];
                uv[s] = referenceParameter[s];
                point[s] = referencePoint[s];
                normal[s] = referenceNormal[s];
                flip[s] = autoFlip[s] != toggles[o][s];
            }
            QEL_3dPoint centre = QEL_3dPoint::Unset;
            QEL_3dVector direction = QEL_3dVector::Unset;
            if (evaluateNext(t, picked, index, uv, point, normal, flip, border, centre, direction, NO_FIXED_SET,
                             QEL_SIDE_NONE, memos)) {
                // The contacts of the successful ball become the reference, and its sides go into
                // autoFlip. r now holds the ball's radius instead of the default fifth of the
                // smaller size.
                found = true;
                r = t;
                for (int s = 0; s < 2; ++s) {
                    referenceIndex[s] = index[s];
                    referenceParameter[s] = uv[s];
                    referencePoint[s] = point[s];
                    referenceNormal[s] = normal[s];
                    autoFlip[s] = flip[s];
                }
            }
        }
        if (!found)
            t *= 0.5;
    }
    for (int s = 0; s < 2; ++s) {
        if (points != nullptr)
            points[s] = referencePoint[s];
        // The sign turns the arrow to the side the ball is on, and its length is 4/3 of r for a
        // unit normal: r = 15 gives 20. Without a successful trial r is still the default.
        if (vectors != nullptr)
            vectors[s] = referenceNormal[s] * ((autoFlip[s] ? -4.0 : 4.0) / 3.0 * r);
        // The sides are now recorded in autoFlip, so a remaining invert would turn them a second
        // time. Later setInvert calls count from the side found here.
        invert[s] = false;
    }
}

// Gathers entry i of the parallel lists into one record; i must be below stationCount. It returns
// a copy, so changes take effect only through writeStation.
QEL_FilletSurfaceCreator::Station QEL_FilletSurfaceCreator::station(size_t i) const
{
    Station s;
    s.parameter = stationParameters[i];
    s.centre = stationCentres[i];
    s.direction = stationDirections[i];
    for (int k = 0; k < 2; ++k) {
        s.surface[k] = stationSurfaceIndices[k][i];
        s.uv[k] = stationContactParameters[k][i];
        s.point[k] = stationContactPoints[k][i];
        s.normal[k] = stationContactNormals[k][i];
        s.flipped[k] = stationFlipped[k][i];
        s.onBorder[k] = stationOnBorder[k][i];
    }
    return s;
}

// Overwrites an existing entry without changing the length. A field added to Station needs a line
// here as well as in the functions that read, insert, remove and clear, or the lists drift apart.
void QEL_FilletSurfaceCreator::writeStation(size_t i, Station const& s) const
{
    stationParameters[i] = s.parameter;
    stationCentres[i] = s.centre;
    stationDirections[i] = s.direction;
    for (int k = 0; k < 2; ++k) {
        stationSurfaceIndices[k][i] = s.surface[k];
        stationContactParameters[k][i] = s.uv[k];
        stationContactPoints[k][i] = s.point[k];
        stationContactNormals[k][i] = s.normal[k];
        stationFlipped[k][i] = s.flipped[k];
        stationOnBorder[k][i] = s.onBorder[k];
    }
}

// Every list gets its entry at the same position, so stations from i onwards move up by one and
// indices held by the caller must be adjusted.
void QEL_FilletSurfaceCreator::insertStation(size_t i, Station const& s) const
{
    stationParameters.InsertAt(i, s.parameter);
    stationCentres.InsertAt(i, s.centre);
    stationDirections.InsertAt(i, s.direction);
    for (int k = 0; k < 2; ++k) {
        stationSurfaceIndices[k].InsertAt(i, s.surface[k]);
        stationContactParameters[k].InsertAt(i, s.uv[k]);
        stationContactPoints[k].InsertAt(i, s.point[k]);
        stationContactNormals[k].InsertAt(i, s.normal[k]);
        stationFlipped[k].InsertAt(i, s.flipped[k]);
        stationOnBorder[k].InsertAt(i, s.onBorder[k]);
    }
}

// Later stations move down by one, so a loop that removes while going forward must look at
// position i again.
void QEL_FilletSurfaceCreator::removeStation(size_t i) const
{
    stationParameters.RemovePosition(i);
    stationCentres.RemovePosition(i);
    stationDirections.RemovePosition(i);
    for (int k = 0; k < 2; ++k) {
        stationSurfaceIndices[k].RemovePosition(i);
        stationContactParameters[k].RemovePosition(i);
        stationContactPoints[k].RemovePosition(i);
        stationContactNormals[k].RemovePosition(i);
        stationFlipped[k].RemovePosition(i);
        stationOnBorder[k].RemovePosition(i);
    }
}

void QEL_FilletSurfaceCreator::refreshBoxes() const
{
    for (int s = 0; s < 2; ++s) {
        // Sized to the set first, so box k belongs to surface k even where no box can be obtained
        // and the default one remains.
        surfaceBoxes[s].assign(setSurfaces[s].size(), QEL_BoundingBox3d());
        for (size_t k = 0; k < setSurfaces[s].size(); ++k)
            setSurfaces[s][k]->getBoundingBox(surfaceBoxes[s][k]);
    }
}

// Can be const because the caches are mutable. The closed flag describes the dropped stations and
// goes with them, while the surface and spine of the last run are kept.
void QEL_FilletSurfaceCreator::clearStations() const
{
    spineClosed = false;
    stationParameters.RemoveAll(true);
    stationCentres.RemoveAll(true);
    stationDirections.RemoveAll(true);
    for (int k = 0; k < 2; ++k) {
        stationSurfaceIndices[k].RemoveAll(true);
        stationContactParameters[k].RemoveAll(true);
        stationContactPoints[k].RemoveAll(true);
        stationContactNormals[k].RemoveAll(true);
        stationFlipped[k].RemoveAll(true);
        stationOnBorder[k].RemoveAll(true);
    }
}
