/*
 * Moves the bound geometry objects to follow their references, then restores the continuity
 * between neighbours. For an object within the impact radius, apply picks a route by its kind: the
 * points are loaded where needed, displaced by apply_points, and then written back directly or
 * refitted on the working knots. The routes share the m_scratch buffers, so their contents hold
 * for one object only. Curves, surfaces and vertices are skipped unless the binding record has
 * exactly as many entries as they have points now, so binding has to come first. The topologies
 * run last, on the objects already moved.
 */
#include <algorithm>
#include <cmath>

#include "qel/fitting/ApproxUtils.h"
#include "qel/operators/ImpactOperator.h"
#include "qel/operators/detail/ImpactApplyKernel.h"
#include "qel/utils/ConstructionUtils.h"

namespace {

// The empty constraint arguments of the refits: nothing interpolated, no derivative prescribed.
struct NoConstraints {
    // One instance fills every constraint slot of the fitting calls; the members differ only in
    // the container type that the curve, scattered and grid overloads ask for.
    QEL_ListOfSizeType indices;
    QEL_ListOfDouble parameters;
    ListOfQEL_3dVector vectors;
    ListOfQEL_2dPoint points;
    MatrixOfQEL_3dVector net;
};

bool isFinitePoint(const QEL_3dPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Control points from a fit, written only when every one is a number.
template <class Object, class Points>
void setFitted(const Object& object, const Points& points)
{
    // A single infinite or NaN coordinate rejects the whole fit, and the object keeps the control
    // points it had.
    for (size_t k = 0; k < points.size(); ++k)
        if (!isFinitePoint(points[k]))
            return;
    object->setControlPoints(points);
}

// The unnamed argument gives curves the same call form as surfaces, so that hasBoundKnots can
// serve both.
const QEL_KnotVector& knotsOf(const QEL_NurbsCurve3d_ptr& c, int) { return c->getKnotVector(); }

const QEL_KnotVector& knotsOf(const QEL_NurbsSurface3d_ptr& s, int d)
{
    return s->getKnotVector(d == 0 ? QEL_PARAM_U : QEL_PARAM_V);
}

// Whether the object still has the knots it was bound with (or those of its working degree): a
// host that inserted knots since made its samples and control points other than the record's.
template <class Object>
bool hasBoundKnots(const Object& object, const ListOfQEL_KnotVector (&input)[2],
                   const ListOfQEL_KnotVector (&working)[2], size_t i, int directions)
{
    // Each direction is judged by itself: a surface with its input knots in U and its working
    // knots in V still passes. Curves are asked with one direction, surfaces with two.
    for (int d = 0; d < directions; ++d) {
        const QEL_KnotVector& knots = knotsOf(object, d);
        if (!(knots == input[d][i]) && !(knots == working[d][i]))
            return false;
    }
    return true;
}

bool sameShape(const ListOfQEL_3dPoint& points, const ListOfQEL_3dVector& moves)
{
    return points.size() == moves.size();
}

// Both counts are compared because the sum later runs over a flat index: nets of 2 by 6 and 3 by 4
// both hold 12 entries but would pair different control points.
bool sameShape(const MatrixOfQEL_3dPoint& net, const MatrixOfQEL_3dVector& moves)
{
    return net.rowCount() == moves.rowCount() && net.columnCount() == moves.columnCount();
}

// The fitted displacements added to the object's control points; they belong to the fit's
// control points, so an object that has other counts by now keeps its points.
template <class Object, class Points, class Moves>
void addToControlPoints(const Object& object, Points& points, const Moves& moves)
{
    // Read only now, after any degree raise, so that the counts can match those of the fitted
    // displacements.
    object->getControlPoints(points);
    if (!sameShape(points, moves))
        return;
    for (size_t k = 0; k < points.size(); ++k)
        points[k] = points[k] + moves[k];
    // A sum of two finite numbers can still overflow, hence the route through the checked setter.
    setFitted(object, points);
}

// The degree raise is made on a copy: huge coordinates may overflow in it, and the host's
// object must not take non-numbers.
template <class Points, class Object, class Raise>
void raiseKeepingNumbers(Object& object, Raise raise)
{
    Object copy(object);
    // A refused raise leaves the object at its old degree; the callers go on with the refit either
    // way.
    if (!raise(copy))
        return;
    Points points;
    copy.getControlPoints(points);
    for (size_t k = 0; k < points.size(); ++k)
        if (!isFinitePoint(points[k]))
            return;
    object = copy;
}

// Raises s to the working degrees; the control weights a rational s keeps through the refit.
const QEL_MatrixOfDouble* raiseForRefit(const QEL_NurbsSurface3d_ptr& s, const ListOfQEL_KnotVector (&knots)[2],
                                        size_t i, QEL_MatrixOfDouble& weights)
{
    // U and V are raised one after the other, each on its own copy, so a failure in one direction
    // does not undo the other.
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
        const size_t degree = knots[d][i].getDegree();
        // The degree is only ever raised: a surface of degree 2 with working degree 3 is changed,
        // one already at 3 is left alone.
        if (s->getDegree(dir) < degree)
            raiseKeepingNumbers<MatrixOfQEL_3dPoint>(
                *s, [dir, degree](QEL_NurbsSurface3d& copy) { return copy.raiseDegree(dir, degree); });
    }
    if (!s->isRational())
        return nullptr;
    // Taken after the raise, which changes the number of control points and with it the number of
    // weights. The returned pointer aims at the caller's buffer and is good until that buffer is
    // refilled.
    s->getControlWeights(weights);
    return &weights;
}

// The whole object, unless both pointers name the same one.
template <class T>
void assignWhole(T* to, const T* from)
{
    // Null on either side leaves the target as it is, so callers need not test their pointers
    // first.
    if (to && from && to != from)
        *to = *from;
}

// The topology's curve and the geometry object of one kind, polyline first.
void exchangeCurve(const QEL_Curve3d_ptr& unit, const QEL_PolylineCurve3d_ptr& polyline,
                   const QEL_NurbsCurve3d_ptr& nurbs, bool toUnit)
{
    // The pointed-to object is overwritten and the pointer kept. toUnit selects the direction:
    // true loads the topology's curve from the geometry, false brings the result back. An object
    // that is neither polyline nor NURBS curve is left alone.
    if (!polyline.IsNull()) {
        const QEL_PolylineCurve3d_ptr other(unit);
        if (toUnit)
            assignWhole(other.DataPtr(), polyline.DataPtr());
        else
            assignWhole(polyline.DataPtr(), other.DataPtr());
    } else if (!nurbs.IsNull()) {
        const QEL_NurbsCurve3d_ptr other(unit);
        if (toUnit)
            assignWhole(other.DataPtr(), nurbs.DataPtr());
        else
            assignWhole(nurbs.DataPtr(), other.DataPtr());
    }
}

} // namespace

// With project set, the affected flags are ignored and distance alone decides what moves. The
// result is false only when references or geometry are absent, with 2 or 3 appended to m_progress;
// an object that was skipped or whose fit failed does not turn it false.
bool QEL_ImpactOperator::apply(bool project)
{
    m_progress.RemoveAll(false);
    if (m_referenceObjects.size() == 0) {
        m_progress.Append(2);
        return false;
    }
    if (m_geometryObjects.size() == 0) {
        m_progress.Append(3);
        return false;
    }
    for (size_t i = 0; i < m_geometryObjects.size(); ++i) {
        if (!isMoving(project, i))
            continue;
        // Emptied for each object, so that apply_points receives displacement buffers with entries
        // only where a route has sized them for the difference approximation.
        m_scratchVectors.RemoveAll(true);
        m_scratchVectorNet.RemoveAll(true);
        if (!m_geometryNurbsCurves[i].IsNull()) {
            applyCurve(project, i);
        } else if ((!m_geometryFaces[i].IsNull() || !m_geometryMultiFaces[i].IsNull()) && !m_trivialOuterLoop[i] &&
                   !m_surfaceApproach && !m_geometryNurbsSurfaces[i].IsNull()) {
            // Scattered samples serve only a face whose outer loop is not trivial, and only while
            // m_surfaceApproach is off. Otherwise the same surface takes the regular grid in the
            // next branch.
            applyFaceSamples(project, i);
        } else if (!m_geometryNurbsSurfaces[i].IsNull()) {
            applySurface(project, i);
        } else if (!m_geometryVertices[i].IsNull()) {
            if (!hasBindingRecord(i, 1))
                continue;
            m_scratchPoints.resize(1);
            // With the old position loaded, a point the kernel leaves alone is written back
            // unchanged. Without it, the buffer may still hold a point of the previous object, so
            // the write then depends on the kernel's result.
            const bool load = keepsPoints(i);
            if (load)
                m_scratchPoints[0] = m_geometryVertices[i]->getPoint();
            if (apply_points(project, i, m_scratchPoints, m_scratchVectors) || load)
                m_geometryVertices[i]->setPoint(m_scratchPoints[0]);
        } else if (!m_geometryPolylines[i].IsNull()) {
            // Polylines and meshes are themselves the container the kernel works on, so neither a
            // fit nor a write-back follows.
            apply_points(project, i, *m_geometryPolylines[i], m_scratchVectors);
        } else if (!m_geometryMeshes[i].IsNull()) {
            apply_points(project, i, *m_geometryMeshes[i], m_scratchVectors);
        }
    }
    applyTopologies(project);
    // Cleared last, because applyTopologies calls isMoving, which still reads these flags.
    m_affectedObjects.SetAll(false);
    return true;
}

// The four lists that binding sizes for every object must all have n entries. A curve bound with 8
// control points that now has 9 fails here and is left as it is. The parameter lists are not
// tested, since binding sizes them only for the reference kinds that need them.
bool QEL_ImpactOperator::hasBindingRecord(size_t i, size_t n) const
{
    return i < m_pointReference.size() && m_pointReference[i].size() == n && m_pointDistance[i].size() == n &&
           m_pointLateralOffset[i].size() == n && m_pointLocalCoordinates[i].size() == n;
}

// The limit itself still counts: with radius 10, a nearest distance of 10 moves and 10.5 does not.
// An object without any bound point keeps the huge starting minimum from binding and so stays
// still for any smaller radius.
bool QEL_ImpactOperator::isMoving(bool project, size_t i) const
{
    return i < m_affectedObjects.size() && (project || m_affectedObjects[i]) && !(m_minDistance[i] > m_impactRadius);
}

// Tells whether some points of a moving object may stay where they are, so that the buffer must
// hold their present positions. With radius 10 and distances from 4 to 15 the object moves, but
// its far points have to keep their place.
bool QEL_ImpactOperator::keepsPoints(size_t i) const
{
    if (m_maxDistance[i] > m_impactRadius)
        return true;
    // A point without a governing reference is not re-placed either.
    const QEL_ListOfSizeType& governing = m_pointReference[i];
    const size_t references = m_referenceObjects.size();
    // The marker that binding stores for an unbound point is a huge index, so this one comparison
    // finds it.
    for (size_t k = 0; k < governing.size(); ++k)
        if (governing[k] >= references)
            return true;
    return false;
}

// There are three ways through: control points moved directly, samples refitted, or sample
// displacements fitted and added to the control points.
void QEL_ImpactOperator::applyCurve(bool project, size_t i)
{
    const QEL_NurbsCurve3d_ptr& c = m_geometryNurbsCurves[i];
    const QEL_ListOfDouble& params = m_sampleParameters[0][i];
    ListOfQEL_3dPoint& points = m_scratchPoints;
    ListOfQEL_3dVector& moves = m_scratchVectors;
    const size_t n = m_controlPointMode ? c->getControlPointCount() : params.size();
    // Knots matter only where samples are refitted; for moved control points the matching count is
    // enough.
    if (!hasBindingRecord(i, n) ||
        (!m_controlPointMode && !hasBoundKnots(c, m_inputKnotVectors, m_workingKnotVectors, i, 1)))
        return;
    // The difference approximation loads in every case, because a displacement is measured from
    // the present position.
    const bool load = m_differenceApproximation || keepsPoints(i);
    points.resize(n);
    if (m_controlPointMode && load)
        c->getControlPoints(points);
    else if (load)
        QEL_ConstructionUtils::evalPolygon(QEL_Curve3d_ptr(c), params, points);
    if (m_differenceApproximation)
        moves.resize(n);
    // Unloaded points that the kernel left would be written as whatever the buffer held.
    if (!apply_points(project, i, points, moves) && !load)
        return;
    // The moved points already are the control points, so degree, knots and weights stay
    // untouched.
    if (m_controlPointMode) {
        c->setControlPoints(points);
        return;
    }
    const QEL_KnotVector& knots = m_workingKnotVectors[0][i];
    // Raised only after the samples were evaluated and moved, so a curve that returned early keeps
    // its degree.
    if (c->getDegree() < knots.getDegree())
        raiseKeepingNumbers<ListOfQEL_3dPoint>(
            *c, [&knots](QEL_NurbsCurve3d& copy) { return copy.raiseDegree(knots.getDegree()); });
    const QEL_ListOfDouble* weights = nullptr;
    // Read after the raise: a single quadratic segment has 3 weights, and 4 once it is cubic.
    if (c->isRational()) {
        c->getControlWeights(m_scratchDoubles);
        weights = &m_scratchDoubles;
    }
    const NoConstraints none;
    const int seam = m_seamContinuity[0][i];
    if (!m_differenceApproximation) {
        if (QEL_ApproxUtils::evalDeBoorPolygonSeparate(points, params, none.indices, none.vectors, none.parameters,
                                                       none.vectors, none.parameters, knots, seam, weights,
                                                       m_scratchPoints2, m_smoothingWeights[0]))
            setFitted(c, m_scratchPoints2);
        return;
    }
    // Fitting the displacements rather than the positions confines the approximation error to the
    // movement; detail of the curve that the samples miss survives.
    if (!QEL_ApproxUtils::evalDeBoorPolygonSeparate(moves, params, none.indices, none.vectors, none.parameters,
                                                    none.vectors, none.parameters, knots, seam, weights,
                                                    m_scratchVectors2, m_smoothingWeights[0]))
        return;
    addToControlPoints(c, m_scratchPoints2, m_scratchVectors2);
}

// Works like applyCurve, but on scattered parameter pairs of the trimmed face, which do not form a
// grid. It has no control point mode, so the knots are checked in every case.
void QEL_ImpactOperator::applyFaceSamples(bool project, size_t i)
{
    const QEL_NurbsSurface3d_ptr& s = m_geometryNurbsSurfaces[i];
    const ListOfQEL_2dPoint& params = m_trimSamples[i];
    ListOfQEL_3dPoint& points = m_scratchPoints;
    ListOfQEL_3dVector& moves = m_scratchVectors;
    const size_t n = params.size();
    if (!hasBindingRecord(i, n) || !hasBoundKnots(s, m_inputKnotVectors, m_workingKnotVectors, i, 2))
        return;
    const bool load = m_differenceApproximation || keepsPoints(i);
    points.resize(n);
    if (load)
        QEL_ConstructionUtils::evalPolygon(QEL_Surface3d_ptr(s), params, points);
    if (m_differenceApproximation)
        moves.resize(n);
    if (!apply_points(project, i, points, moves) && !load)
        return;
    const QEL_MatrixOfDouble* weights = raiseForRefit(s, m_workingKnotVectors, i, m_scratchDoubleMatrix);
    const NoConstraints none;
    // These weigh the individual samples in the fit; the weights from raiseForRefit belong to the
    // control points of a rational surface.
    const QEL_ListOfDouble* dataWeights = &m_trimSampleWeights[i];
    if (!m_differenceApproximation) {
        if (QEL_ApproxUtils::evalDeBoorNetSeparate(
                points, params, none.indices, dataWeights, none.vectors, none.points, none.vectors, none.points,
                none.vectors, none.points, none.vectors, none.points, none.vectors, none.points,
                m_workingKnotVectors[0][i], m_workingKnotVectors[1][i], m_seamContinuity[0][i], m_seamContinuity[1][i],
                weights, m_scratchNet2, m_smoothingWeights[0], m_smoothingWeights[1], false))
            setFitted(s, m_scratchNet2);
        return;
    }
    if (!QEL_ApproxUtils::evalDeBoorNetSeparate(
            moves, params, none.indices, dataWeights, none.vectors, none.points, none.vectors, none.points,
            none.vectors, none.points, none.vectors, none.points, none.vectors, none.points, m_workingKnotVectors[0][i],
            m_workingKnotVectors[1][i], m_seamContinuity[0][i], m_seamContinuity[1][i], weights, m_scratchVectorNet2,
            m_smoothingWeights[0], m_smoothingWeights[1], false))
        return;
    addToControlPoints(s, m_scratchNet2, m_scratchVectorNet2);
}

// The grid counterpart of applyFaceSamples. Rows run along U and columns along V, for samples as
// well as for control points.
void QEL_ImpactOperator::applySurface(bool project, size_t i)
{
    const QEL_NurbsSurface3d_ptr& s = m_geometryNurbsSurfaces[i];
    const QEL_ListOfDouble& us = m_sampleParameters[0][i];
    const QEL_ListOfDouble& vs = m_sampleParameters[1][i];
    MatrixOfQEL_3dPoint& net = m_scratchNet;
    MatrixOfQEL_3dVector& moves = m_scratchVectorNet;
    const size_t rows = m_controlPointMode ? s->getControlPointCount(QEL_PARAM_U) : us.size();
    const size_t columns = m_controlPointMode ? s->getControlPointCount(QEL_PARAM_V) : vs.size();
    // The binding record is flat: a grid of 4 by 6 needs 24 entries.
    if (!hasBindingRecord(i, rows * columns) ||
        (!m_controlPointMode && !hasBoundKnots(s, m_inputKnotVectors, m_workingKnotVectors, i, 2)))
        return;
    const bool load = m_differenceApproximation || keepsPoints(i);
    net.resize(rows, columns);
    if (m_controlPointMode && load)
        s->getControlPoints(net);
    else if (load)
        QEL_ConstructionUtils::evalNet(QEL_Surface3d_ptr(s), us, vs, net);
    if (m_differenceApproximation)
        moves.resize(rows, columns);
    if (!apply_points(project, i, net, moves) && !load)
        return;
    if (m_controlPointMode) {
        s->setControlPoints(net);
        return;
    }
    // From here on the surface may have a higher degree even if the fit below fails, in which case
    // only the raise remains.
    const QEL_MatrixOfDouble* weights = raiseForRefit(s, m_workingKnotVectors, i, m_scratchDoubleMatrix);
    const NoConstraints none;
    if (!m_differenceApproximation) {
        if (QEL_ApproxUtils::evalDeBoorNetSeparate(
                net, us, vs, none.indices, none.indices, none.net, none.parameters, none.net, none.parameters, none.net,
                none.parameters, none.net, none.parameters, none.net, none.net, none.net, none.net,
                m_workingKnotVectors[0][i], m_workingKnotVectors[1][i], m_seamContinuity[0][i], m_seamContinuity[1][i],
                weights, m_scratchNet2, m_smoothingWeights[0], m_smoothingWeights[1], false))
            setFitted(s, m_scratchNet2);
        return;
    }
    if (!QEL_ApproxUtils::evalDeBoorNetSeparate(
            moves, us, vs, none.indices, none.indices, none.net, none.parameters, none.net, none.parameters, none.net,
            none.parameters, none.net, none.parameters, none.net, none.net, none.net, none.net,
            m_workingKnotVectors[0][i], m_workingKnotVectors[1][i], m_seamContinuity[0][i], m_seamContinuity[1][i],
            weights, m_scratchVectorNet2, m_smoothingWeights[0], m_smoothingWeights[1], false))
        return;
    addToControlPoints(s, m_scratchNet2, m_scratchVectorNet2);
}

// Carries the moved objects into the topologies as masters, lets the neighbours adapt, and copies
// the units back. Curves and surfaces go through the same steps one after the other. A negative
// m_maxContinuity switches the whole step off.
void QEL_ImpactOperator::applyTopologies(bool project)
{
    if (!m_topology || m_maxContinuity < 0)
        return;
    ListOfQEL_Curve3d_ptr curves;
    m_curveTopology.getCurves(curves);
    // setCurves stops at the first curve it cannot take: positions beyond its count have no unit.
    const size_t nCurves = std::min(curves.size(), m_curveTopologyObjects.size());
    ListOfQEL_Curve3d_ptr curveMasters;
    for (size_t k = 0; k < nCurves; ++k) {
        // Position k in the topology belongs to geometry object g; the two numberings are
        // independent.
        const size_t g = m_curveTopologyObjects[k];
        if (!isMoving(project, g))
            continue;
        exchangeCurve(curves[k], m_geometryPolylines[g], m_geometryNurbsCurves[g], true);
        curveMasters.Append(curves[k]);
    }
    // Without a moved curve there is nothing to adapt to, and the computation is skipped so that
    // unmoved curves are not touched.
    if (curveMasters.size() != 0) {
        // Units start as masters: only the moved ones may lead.
        m_curveTopology.resetMasters();
        m_curveTopology.setMasters(curveMasters);
        m_curveTopology.computeTopology(m_maxContinuity, 1.0, m_continuityCheck);
        m_curveTopology.resetMasters();
        // Fetched again after the computation; the loop tests the new count too, so a shorter list
        // is not overrun.
        m_curveTopology.getCurves(curves);
        for (size_t k = 0; k < nCurves && k < curves.size(); ++k) {
            const size_t g = m_curveTopologyObjects[k];
            // Every unit is copied back, not just the masters, since neighbours that did not move
            // themselves may have been adapted.
            exchangeCurve(curves[k], m_geometryPolylines[g], m_geometryNurbsCurves[g], false);
        }
    }

    ListOfQEL_Geometry3d_ptr entities;
    ListOfQEL_Surface3d_ptr surfaces;
    m_surfaceTopology.getFaceEntities(entities);
    m_surfaceTopology.getSurfaces(surfaces);
    // Three lists are read at the same k, so the shortest sets the limit: sizes 5, 5 and 4 give 4.
    const size_t nSurfaces = std::min(std::min(entities.size(), surfaces.size()), m_surfaceTopologyObjects.size());
    ListOfQEL_Geometry3d_ptr surfaceMasters;
    for (size_t k = 0; k < nSurfaces; ++k) {
        const size_t g = m_surfaceTopologyObjects[k];
        if (!isMoving(project, g))
            continue;
        const QEL_NurbsSurface3d_ptr unit(surfaces[k]);
        // The shape goes in through the unit's surface, while the master is named by its face
        // entity; both have to come from the same k.
        assignWhole(unit.DataPtr(), m_geometryNurbsSurfaces[g].DataPtr());
        surfaceMasters.Append(entities[k]);
    }
    if (surfaceMasters.size() == 0)
        return;
    m_surfaceTopology.resetMasters();
    m_surfaceTopology.setMasters(surfaceMasters);
    m_surfaceTopology.computeTopology(m_maxContinuity, 1.0, m_continuityCheck);
    m_surfaceTopology.resetMasters();
    m_surfaceTopology.getSurfaces(surfaces);
    // As with the curves, the result is written into all mapped surfaces, including those that
    // only followed.
    for (size_t k = 0; k < nSurfaces && k < surfaces.size(); ++k) {
        const QEL_NurbsSurface3d_ptr unit(surfaces[k]);
        assignWhole(m_geometryNurbsSurfaces[m_surfaceTopologyObjects[k]].DataPtr(), unit.DataPtr());
    }
}
