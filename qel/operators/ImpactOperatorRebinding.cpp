/*
 * Turns geometry objects into sample points and binds them to the references through bind_points.
 * reinit samples the references once, picks a binding method for each object by its kind and
 * finally collects the parameter range that was hit on a single reference. Curves and surfaces
 * supply control points or samples at parameters derived from the working knot vectors, and
 * trimmed faces supply weighted boundary and grid samples. The scratch members are shared by all
 * objects and refilled for each, so their content is valid only until the next object is bound.
 */
#include "qel/fitting/ApproxUtils.h"
#include "qel/operators/ImpactOperator.h"
#include "qel/topology/FaceTrim.h"
#include "qel/topology/FaceUtils.h"
#include "qel/utils/ConstructionUtils.h"

namespace {

constexpr double SEAM_TOLERANCE = 1.490116119385e-8;
constexpr double TRIM_DOMAIN_TOLERANCE = 1.1920928955078125e-7;
constexpr int MAX_DEGREE = 32;
constexpr size_t NO_INDEX = static_cast<size_t>(-1);
constexpr double TRIM_START_WEIGHT = 10.0;
constexpr double TRIM_WEIGHT = 1.0;
constexpr double INSIDE_WEIGHT = 0.99;
constexpr double OUTSIDE_WEIGHT = 0.01;

// The sample whose midpoint cell holds x; none on a midpoint or with fewer than two samples.
size_t cellOf(const QEL_ListOfDouble& par, double x)
{
    const size_t n = par.size();
    // The midpoint lambda reads two neighbours, so at least two samples are needed.
    if (n < 2)
        return NO_INDEX;
    auto mid = [&par](size_t a) { return (par[a] + par[a + 1]) / 2; };
    // The outer cells are open-ended. For par = {0, 1, 3} the midpoints are 0.5 and 2, so 0.4 and
    // -5 give 0, 1.5 gives 1, 2.5 gives 2, and exactly 0.5 gives none. The samples must be
    // ascending.
    if (x < mid(0))
        return 0;
    if (x > mid(n - 2))
        return n - 1;
    for (size_t i = 1; i + 1 < n; ++i)
        if (mid(i - 1) < x && x < mid(i))
            return i;
    return NO_INDEX;
}

bool holds(const QEL_ListOfSizeType& list, size_t value)
{
    size_t at = 0;
    return list.findFirst(value, at);
}

// The sample indices of the knots where the working knot vector is not C1.
void kinksOf(const QEL_KnotVector& knots, const QEL_ListOfDouble& par, QEL_ListOfSizeType& kinks)
{
    kinks.RemoveAll(true);
    QEL_ListOfDouble values;
    knots.getInnerDiscontinuities(values, 1);
    for (size_t k = 0; k < values.size(); ++k) {
        // The search is by value, so it relies on the knots being among the samples. NO_INDEX as
        // the start value blocks no cell, because bindFaceSamples rules that index out before it
        // consults the kinks.
        size_t at = NO_INDEX;
        par.findFirst(values[k], at);
        kinks.Append(at);
    }
}

} // namespace

void QEL_ImpactOperator::reinit(const QEL_ListOfSizeType& objects)
{
    // Before init there are no bindings to renew, and the counter and the record of the last
    // rebind stay untouched.
    if (!isInitialized())
        return;
    ++m_rebindCount;
    m_lastRebind = objects;
    ListOfQEL_ListOfDouble parameters[2];
    ListOfListOfQEL_3dPoint polylines;
    ListOfMatrixOfQEL_3dPoint nets;
    ListOfQEL_BoundingCuboid boxes;
    // The references are sampled once and shared by all objects in the loop, and the normals need
    // the boxes from this call.
    getReferenceDiscretization(parameters, polylines, nets, boxes);
    takeReferenceNormals(boxes);
    // An empty list means all geometry objects; indices out of range are skipped one by one.
    const size_t count = objects.size() != 0 ? objects.size() : m_geometryObjects.size();
    for (size_t k = 0; k < count; ++k) {
        const size_t g = objects.size() != 0 ? objects[k] : k;
        if (g >= m_geometryObjects.size())
            continue;
        m_affectedObjects[g] = false;
        const bool face = !m_geometryFaces[g].IsNull() || !m_geometryMultiFaces[g].IsNull();
        // The order matters: a face entry also has a surface, so the trimmed case must come before
        // the plain one. A face with a trivial outer loop, or with m_surfaceApproach set, is bound
        // like an untrimmed surface.
        if (!m_geometryNurbsCurves[g].IsNull()) {
            bindCurve(g, parameters, polylines, nets, boxes);
        } else if (face && !m_trivialOuterLoop[g] && !m_surfaceApproach && !m_geometryNurbsSurfaces[g].IsNull()) {
            bindFaceSamples(g, parameters, polylines, nets, boxes);
        } else if (!m_geometryNurbsSurfaces[g].IsNull()) {
            bindSurface(g, parameters, polylines, nets, boxes);
        } else if (!m_geometryVertices[g].IsNull()) {
            // A vertex is bound as a list of one point so that it can use the same path as the
            // other kinds.
            m_scratchPoints.RemoveAll(true);
            m_scratchPoints.Append(m_geometryVertices[g]->getPoint());
            bind_points(g, m_scratchPoints, parameters, polylines, nets, boxes);
        } else if (!m_geometryPolylines[g].IsNull()) {
            const QEL_Polyline3d_ptr& line = m_geometryPolylines[g]->getPolyline();
            // A missing polyline is bound as an empty one, so bind_points is still called for this
            // object.
            bind_points(g, line.IsNull() ? QEL_Polyline3d() : *line, parameters, polylines, nets, boxes);
        } else if (!m_geometryMeshes[g].IsNull()) {
            bind_points(g, *m_geometryMeshes[g], parameters, polylines, nets, boxes);
        }
    }
    // Reads the parameters of the bound points, so it must come after the loop.
    takeBoundParameterRanges(objects);
}

void QEL_ImpactOperator::takeWorkingKnotVectors(size_t g, int directions)
{
    for (int d = 0; d < directions; ++d) {
        // Starting from the input each time keeps degree changes from piling up over several
        // rebinds. An m_minDegree outside 1 to 32, such as 0, leaves the input degree in place.
        m_workingKnotVectors[d][g] = m_inputKnotVectors[d][g];
        if (m_minDegree >= 1 && m_minDegree <= MAX_DEGREE)
            m_workingKnotVectors[d][g].raiseDegree(static_cast<size_t>(m_minDegree));
    }
}

void QEL_ImpactOperator::bindCurve(size_t g, const ListOfQEL_ListOfDouble* const parameters,
                                   const ListOfListOfQEL_3dPoint& polylines, const ListOfMatrixOfQEL_3dPoint& nets,
                                   const ListOfQEL_BoundingCuboid& boxes)
{
    const QEL_NurbsCurve3d_ptr& curve = m_geometryNurbsCurves[g];
    takeWorkingKnotVectors(g, 1);
    const size_t degree = m_workingKnotVectors[0][g].getDegree();
    // In this mode the curve itself is changed, because its control points have to match the
    // working degree. If an earlier rebind raised a cubic curve to degree 5 and m_minDegree is now
    // 0, the working degree is 3 again and the curve is reduced to it.
    if (m_controlPointMode) {
        if (curve->getDegree() < degree)
            curve->raiseDegree(degree);
        else if (curve->getDegree() > degree)
            curve->reduceDegree(degree, true, QEL_ApproxUtils::Weight(0, 0, 0));
        m_scratchPoints.RemoveAll(true);
        curve->getControlPoints(m_scratchPoints);
    } else {
        // Here the curve is only evaluated and keeps its degree; the parameters are stored per
        // object next to the working knots they were derived from.
        QEL_ApproxUtils::getDiscretePar(m_workingKnotVectors[0][g], m_sampleParameters[0][g],
                                        curve->getSeamContinuity(SEAM_TOLERANCE), 2);
        QEL_ConstructionUtils::evalPolygon(QEL_Curve3d_ptr(curve), m_sampleParameters[0][g], m_scratchPoints);
    }
    bind_points(g, m_scratchPoints, parameters, polylines, nets, boxes);
}

void QEL_ImpactOperator::bindSurface(size_t g, const ListOfQEL_ListOfDouble* const parameters,
                                     const ListOfListOfQEL_3dPoint& polylines, const ListOfMatrixOfQEL_3dPoint& nets,
                                     const ListOfQEL_BoundingCuboid& boxes)
{
    const QEL_NurbsSurface3d_ptr& surface = m_geometryNurbsSurfaces[g];
    takeWorkingKnotVectors(g, 2);
    if (m_controlPointMode) {
        // The two directions are adjusted independently, so one may be raised while the other is
        // reduced. The control points are read only after both are done, as either change alters
        // the net.
        for (int d = 0; d < 2; ++d) {
            const QEL_ParamDirection dir = d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
            const size_t degree = m_workingKnotVectors[d][g].getDegree();
            if (surface->getDegree(dir) < degree)
                surface->raiseDegree(dir, degree);
            else if (surface->getDegree(dir) > degree)
                surface->reduceDegree(dir, degree, true, QEL_ApproxUtils::Weight(0, 0, 0));
        }
        m_scratchNet.RemoveAll(true);
        surface->getControlPoints(m_scratchNet);
    } else {
        for (int d = 0; d < 2; ++d) {
            const QEL_ParamDirection dir = d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
            QEL_ApproxUtils::getDiscretePar(m_workingKnotVectors[d][g], m_sampleParameters[d][g],
                                            surface->getSeamContinuity(dir, SEAM_TOLERANCE), 2);
        }
        QEL_ConstructionUtils::evalNet(QEL_Surface3d_ptr(surface), m_sampleParameters[0][g], m_sampleParameters[1][g],
                                       m_scratchNet);
    }
    bind_points(g, m_scratchNet, parameters, polylines, nets, boxes);
}

void QEL_ImpactOperator::appendTrimSamples(size_t g, const QEL_FaceLoop_ptr& loop)
{
    // A null loop adds nothing, and a trim that lacks its parameter curve or its surface curve is
    // left out without stopping the others.
    if (loop.IsNull())
        return;
    for (size_t k = 0; k < loop->getTrimCount(); ++k) {
        const QEL_FaceTrim_ptr trim = loop->getFaceTrim(k);
        if (trim.IsNull())
            continue;
        const QEL_Curve2d_ptr curve = trim->getTrimCurve(true);
        const QEL_SurfaceCurve_ptr onSurface = trim->getSurfaceCurve();
        if (curve.IsNull() || onSurface.IsNull())
            continue;
        // The parameters come from the surface curve but are evaluated on the trim curve, so both
        // must share one parametrization. Restricting the knots to the trim domain keeps samples
        // off the unused part of the curve.
        QEL_KnotVector knots = onSurface->getFitKnotVector();
        knots.trimDomain(trim->getTrimDomain(), TRIM_DOMAIN_TOLERANCE);
        QEL_ApproxUtils::getDiscretePar(knots, m_scratchDoubles, -1, 2);
        const size_t n = m_scratchDoubles.size();
        // The end is the next trim's start; fewer than two parameters give no sample.
        for (size_t i = 0; i + 1 < n; ++i) {
            // A reverted trim is walked backwards so that samples follow the loop. Parameters {0,
            // 1, 2} give samples at 0 and 1, or at 2 and 1 when reverted; the value left out is in
            // both cases the end in loop direction.
            const double t = trim->isReverted() ? m_scratchDoubles[n - 1 - i] : m_scratchDoubles[i];
            m_trimSamples[g].Append(curve->getPointAt(t, QEL_LIMIT_FROM_BELOW));
            // Points and weights are parallel lists and must grow together. The start of each trim
            // gets ten times the weight of its other samples, which holds the corners more firmly.
            m_trimSampleWeights[g].Append(i == 0 ? TRIM_START_WEIGHT : TRIM_WEIGHT);
        }
    }
}

void QEL_ImpactOperator::bindFaceSamples(size_t g, const ListOfQEL_ListOfDouble* const parameters,
                                         const ListOfListOfQEL_3dPoint& polylines,
                                         const ListOfMatrixOfQEL_3dPoint& nets, const ListOfQEL_BoundingCuboid& boxes)
{
    // reinit guarantees a surface and at least one of face and faces; the code below uses faces
    // unchecked when face is null.
    const QEL_NurbsSurface3d_ptr& surface = m_geometryNurbsSurfaces[g];
    const QEL_Face_ptr& face = m_geometryFaces[g];
    const QEL_MultiFace_ptr& faces = m_geometryMultiFaces[g];
    takeWorkingKnotVectors(g, 2);
    QEL_ListOfSizeType kinks[2];
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
        QEL_ApproxUtils::getDiscretePar(m_workingKnotVectors[d][g], m_sampleParameters[d][g],
                                        surface->getSeamContinuity(dir, SEAM_TOLERANCE), 2);
        kinksOf(m_workingKnotVectors[d][g], m_sampleParameters[d][g], kinks[d]);
    }
    const QEL_ListOfDouble& us = m_sampleParameters[0][g];
    const QEL_ListOfDouble& vs = m_sampleParameters[1][g];

    // appendTrimSamples only appends, so samples from an earlier rebind must be removed first.
    m_trimSamples[g].RemoveAll(true);
    m_trimSampleWeights[g].RemoveAll(true);
    if (!face.IsNull()) {
        for (size_t l = 0; l < face->getLoopCount(); ++l)
            appendTrimSamples(g, face->getLoop(l));
    } else {
        for (size_t f = 0; f < faces->getFaceCount(); ++f)
            for (size_t l = 0; l < faces->getLoopCount(f); ++l)
                appendTrimSamples(g, faces->getLoop(f, l));
    }

    // Grid samples next to the boundary give way to the trim samples, except across kinks.
    QEL_MatrixOfBool& nearTrim = m_scratchMasks[0];
    QEL_MatrixOfBool& inside = m_scratchMasks[1];
    nearTrim.resize(us.size(), vs.size());
    nearTrim.SetAll(false);
    // This is a reference to the list that grows further down. At this point it holds only
    // boundary samples, so the masking must be finished before grid samples are added.
    const ListOfQEL_2dPoint& samples = m_trimSamples[g];
    for (size_t k = 0; k < samples.size(); ++k) {
        const size_t i = cellOf(us, samples[k].x);
        const size_t j = cellOf(vs, samples[k].y);
        // One trim sample removes at most one grid sample, and several in the same cell remove it
        // just once. A sample on a kink line is kept even with the boundary in its cell, so the
        // kink stays represented.
        if (i != NO_INDEX && j != NO_INDEX && !holds(kinks[0], i) && !holds(kinks[1], j))
            nearTrim(i, j) = true;
    }
    inside.resize(us.size(), vs.size());
    inside.SetAll(false);
    if (!face.IsNull())
        QEL_FaceUtils::isActiveParameter(face, us, vs, inside, false, 1e-5);
    else
        QEL_FaceUtils::isActiveParameter(faces, us, vs, inside, false, 1e-5);
    for (size_t i = 0; i < us.size(); ++i)
        for (size_t j = 0; j < vs.size(); ++j)
            if (!nearTrim(i, j)) {
                // The mask may come back with other dimensions; the size test then treats every
                // grid sample as outside instead of reading beyond it.
                const bool in = inside.rowCount() == us.size() && inside.columnCount() == vs.size() && inside(i, j);
                // Grid samples outside the face are kept, but with weight 0.01 against 0.99
                // inside. With 30 trim samples that mask 12 nodes of a 10 by 10 grid, 30 + 88 =
                // 118 points are bound.
                m_trimSamples[g].Append(QEL_2dPoint(us[i], vs[j]));
                m_trimSampleWeights[g].Append(in ? INSIDE_WEIGHT : OUTSIDE_WEIGHT);
            }

    // Point k belongs to parameter pair k and weight k, trim samples first and then the grid row
    // by row; this shared index must be preserved.
    m_scratchPoints.resize(m_trimSamples[g].size());
    for (size_t k = 0; k < m_trimSamples[g].size(); ++k) {
        const QEL_2dPoint& p = m_trimSamples[g][k];
        m_scratchPoints[k] = surface->getPointAt(p.x, p.y, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    }
    bind_points(g, m_scratchPoints, parameters, polylines, nets, boxes);
}

void QEL_ImpactOperator::takeBoundParameterRanges(const QEL_ListOfSizeType& objects)
{
    // The reset comes before any return, so ranges from an earlier set of references cannot
    // survive.
    m_boundParameterRanges[0].reset();
    m_boundParameterRanges[1].reset();
    if (m_referenceObjects.size() != 1)
        return;
    // Stays 0 for a vertex or mesh reference, which leaves both ranges empty. A curve or polyline
    // uses the first range only.
    int directions = 0;
    if (!m_referenceCurves[0].IsNull() || !m_referencePolylines[0].IsNull())
        directions = 1;
    else if (!m_referenceSurfaces[0].IsNull() || !m_referenceFaces[0].IsNull() || !m_referenceMultiFaces[0].IsNull())
        directions = 2;
    const size_t count = objects.size() != 0 ? objects.size() : m_geometryObjects.size();
    for (int d = 0; d < directions; ++d) {
        const ListOfQEL_ListOfDouble& params = d == 0 ? m_pointParamU : m_pointParamV;
        for (size_t k = 0; k < count; ++k) {
            const size_t g = objects.size() != 0 ? objects[k] : k;
            // The parameter lists may be shorter than the object list, so the index is checked
            // against them and not against the geometry.
            if (g >= params.size())
                continue;
            // Bound parameters 0.4, 0.2 and 0.7 give the range 0.2 to 0.7. When only some objects
            // are rebound, the range covers just those.
            for (size_t j = 0; j < params[g].size(); ++j)
                m_boundParameterRanges[d].expandBy(params[g][j]);
        }
    }
}
