/*
 * Samples the input into polylines and sends each to the measuring method that fits each
 * reference. run() drops the old records, finds the kind of the input by trying handles, and
 * starts the matching sampler, which resets the running results before it measures. Accepted
 * distances flow back through takePoint into the sum and the extremes, while the records collect
 * in m_results. Settings, input and references stay in place between runs, so they have to be set
 * before run() but not again for the next one.
 */
#include "qel/analysis/DeviationOperator.h"

#include <cfloat>
#include <cmath>
#include <cstddef>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/topology/Face.h"
#include "qel/utils/SurfaceUtils.h"

namespace {

// Half the unset value: what a fresh operator reports before any measurement.
constexpr double FRESH_DEVIATION = 6.17160506171605e307;
// Squared length below which a direction counts as not given.
constexpr double MIN_DIRECTION_LENGTH_SQR = 1.490116119385e-8;
constexpr double MIN_MAX_DEVIATION = 1e-5;

} // namespace

// The starting bounds let nearly everything through if a filter is switched on with a value that
// is refused: DBL_MIN rejects a distance of 0 but no ordinary one, and no finite distance exceeds
// DBL_MAX.
QEL_DeviationOperator::QEL_DeviationOperator()
    : m_references(10), m_results(10), m_minDeviation(DBL_MIN), m_maxDeviation(DBL_MAX),
      m_smallest(FRESH_DEVIATION), m_largest(FRESH_DEVIATION)
{
}

QEL_DeviationOperator::~QEL_DeviationOperator() { clear(); }

void QEL_DeviationOperator::setNumberOfGraphPoints(int n)
{
    if (n > 0)
        m_graphPoints = n;
}

void QEL_DeviationOperator::setNumberOfGraphs(int n)
{
    if (n > 0)
        m_graphs = n;
}

void QEL_DeviationOperator::setProjDirection(bool closestPoint, QEL_3dVector direction)
{
    m_closestPoint = closestPoint;
    m_direction = direction;
}

void QEL_DeviationOperator::setMinDeviation(bool on, double value)
{
    // The switch follows each call, the bound does not. After (true, 0.5), (false, 2.0) and (true,
    // -1.0) the filter is on with the bound 0.5.
    m_minOn = on;
    if (on && value > 0.0)
        m_minDeviation = value;
}

void QEL_DeviationOperator::setMaxDeviation(bool on, double value)
{
    m_maxOn = on;
    if (on && value > MIN_MAX_DEVIATION)
        m_maxDeviation = value;
}

bool QEL_DeviationOperator::getMinMax(double& smallest, double& largest, QEL_3dPoint& atSmallest,
                                      QEL_3dPoint& atLargest) const
{
    smallest = m_smallest;
    largest = m_largest;
    atSmallest = m_atSmallest;
    atLargest = m_atLargest;
    return true;
}

bool QEL_DeviationOperator::run()
{
    clear();
    if (m_input.IsNull() || m_references.size() == 0)
        return false;
    // A handle made from m_input is valid only if the object is of that kind, so these tests act
    // as a switch over the input's type.
    const QEL_Curve3d_ptr curve(m_input);
    if (curve.IsValid())
        computeDeviationOfCurveFromObjects(curve);
    const QEL_Surface3d_ptr surface(m_input);
    if (surface.IsValid())
        computeDeviationOfSurfaceFromObjects(surface);
    const QEL_Face_ptr face(m_input);
    if (face.IsValid())
        computeDeviationOfFaceFromObjects(face);
    return m_results.size() > 0;
}

void QEL_DeviationOperator::clear() { m_results.RemoveAll(true); }

void QEL_DeviationOperator::initParameters()
{
    m_sum = 0.0;
    // The extremes start the wrong way round so that the first accepted distance replaces both.
    m_smallest = DBL_MAX;
    m_largest = -DBL_MAX;
}

bool QEL_DeviationOperator::takePoint(QEL_3dPoint const& sample, QEL_3dPoint const& foot)
{
    // A NaN coordinate would read as distance 0, an unset foot as infinity.
    const QEL_3dVector v = sample - foot;
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
        return false;
    const double d = sample.Dist(foot);
    // Finite components can still overflow as a length: (1.5e308, 1.5e308, 0) is about 2.1e308
    // long, beyond DBL_MAX at about 1.8e308.
    if (!std::isfinite(d))
        return false;
    // Both bounds are inclusive: a distance equal to the minimum or the maximum is accepted.
    if (m_minOn && m_minDeviation > d)
        return false;
    if (m_maxOn && d > m_maxDeviation)
        return false;
    m_sum += d;
    // Two separate tests, because the first accepted sample must set both extremes. The strict
    // comparisons keep the earliest sample among equal distances.
    if (d > m_largest) {
        m_largest = d;
        m_atLargest = sample;
    }
    if (m_smallest > d) {
        m_smallest = d;
        m_atSmallest = sample;
    }
    return true;
}

bool QEL_DeviationOperator::directional() const
{
    // The limit is on the squared length, so directions shorter than about 1.22e-4 count as none:
    // (0.0001, 0, 0) gives 1e-8 and measurement falls back to closest points.
    return !m_closestPoint && m_direction != QEL_3dVector::Unset &&
           m_direction.LengthSqr() >= MIN_DIRECTION_LENGTH_SQR;
}

QEL_ParamDirection QEL_DeviationOperator::isoDirection() const
{
    // As the isoline routines read it, so that the isoline and its range agree.
    return m_uvDirection == QEL_PARAM_U ? QEL_PARAM_U : QEL_PARAM_V;
}

void QEL_DeviationOperator::computeDeviationOfCurveFromObjects(QEL_Curve3d_ptr const& curve)
{
    initParameters();
    if (curve.IsNull() || m_references.size() == 0)
        return;
    ListOfQEL_3dPoint samples(0);
    const QEL_NurbsCurve3d_ptr nurbs(curve);
    // A curve of degree 1 is already a polyline through its control points, so these serve as the
    // samples and the number of graph points plays no part.
    if (nurbs.IsValid() && nurbs->getDegree() == 1) {
        samples.Vector().reserve(nurbs->getControlPointCount());
        if (!nurbs->getControlPoints(samples))
            return;
    } else {
        QEL_PolylineCurve3d polyline(10);
        if (!tessellate(curve, polyline) || !polyline.getVertices(samples))
            return;
    }
    measureAgainstReferences(samples, true);
}

bool QEL_DeviationOperator::tessellate(QEL_Curve3d_ptr const& curve, QEL_PolylineCurve3d& polyline) const
{
    QEL_CurveTesselationParameter settings;
    // A polyline of n points has n - 1 edges: the default 30 points ask for 29 edges.
    settings.initialEdgesCount = m_graphPoints - 1;
    settings.refinementVertexCount = -1;
    return curve->tesselate(settings, polyline);
}

template <class Measure>
void QEL_DeviationOperator::forEachIsoline(QEL_Surface3d_ptr const& surface, Measure measure)
{
    const QEL_Interval domain = surface->getDomain(isoDirection());
    double t = domain.getMin();
    // With one graph the step is never used.
    const double step = m_graphs > 1 ? domain.getLength() / static_cast<double>(m_graphs - 1) : 0.0;
    // Both ends of the domain get an isoline: for a domain from 0 to 9 and the default 10 graphs
    // the step is 9 / 9 = 1, giving t = 0, 1, up to 9.
    for (int k = 0; k < m_graphs; ++k, t += step)
        measure(t);
}

void QEL_DeviationOperator::computeDeviationOfSurfaceFromObjects(QEL_Surface3d_ptr const& surface)
{
    initParameters();
    if (surface.IsNull() || m_references.size() == 0)
        return;
    ListOfQEL_3dPoint samples(static_cast<std::size_t>(m_graphPoints));
    // Each isoline is measured as a polyline of its own, so no record joins points of two
    // isolines.
    forEachIsoline(surface, [&](double t) {
        if (QEL_SurfaceUtils::getIsolinePoints(samples, surface, isoDirection(), t,
                                               static_cast<std::size_t>(m_graphPoints)))
            measureAgainstReferences(samples, false);
        // The list is shared by all isolines, so it is emptied even when this one gave no points.
        samples.RemoveAll(true);
    });
}

void QEL_DeviationOperator::computeDeviationOfFaceFromObjects(QEL_Face_ptr const& face)
{
    initParameters();
    if (face.IsNull() || m_references.size() == 0)
        return;
    QEL_Surface3d_ptr const& surface = face->getSurface();
    if (surface.IsNull())
        return;
    ListOfQEL_PolylineCurve2d_ptr pieces;
    ListOfQEL_3dPoint samples(0);
    // An isoline of a face may come in several pieces, each a polyline in the surface's
    // parameters. Every piece is lifted into space point by point and measured separately, so no
    // run bridges the gap between two pieces.
    forEachIsoline(surface, [&](double t) {
        pieces.RemoveAll(true);
        if (!QEL_SurfaceUtils::getIsolinePoints(pieces, face, isoDirection(), t,
                                                static_cast<std::size_t>(m_graphPoints)))
            return;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            if (pieces[k].IsNull())
                continue;
            const std::size_t n = pieces[k]->getVertexCount();
            samples.RemoveAll(true);
            samples.Vector().reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                QEL_2dPoint uv;
                QEL_3dPoint p;
                // A vertex that cannot be read or evaluated is left out, and its neighbours then
                // follow each other.
                if (pieces[k]->getVertex(i, uv) &&
                    surface->evalPointAt(uv[0], uv[1], p, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
                    samples.Append(p);
            }
            // Fewer than two points make no polyline, so such a piece is dropped.
            if (samples.size() >= 2)
                measureAgainstReferences(samples, false);
        }
    });
}

// The first kind that matches handles the reference and the rest are passed over. Curve references
// count only for a curve input and face references only for a surface or face input; a reference
// that matches no kind is ignored.
void QEL_DeviationOperator::measureAgainstReferences(ListOfQEL_3dPoint const& samples, bool curveInput)
{
    for (std::size_t r = 0; r < m_references.size(); ++r) {
        QEL_Geometry3d_ptr const& reference = m_references[r];
        if (reference.IsNull())
            continue;
        if (curveInput) {
            const QEL_Curve3d_ptr curve(reference);
            if (curve.IsValid()) {
                // Only curves need the choice made here; the surface and mesh methods ask
                // directional() themselves.
                if (directional())
                    computeVectorDeviationOfPolylineFromCurve(samples, curve);
                else
                    computeDeviationOfPolylineFromCurve(samples, curve);
                continue;
            }
        }
        const QEL_Surface3d_ptr surface(reference);
        if (surface.IsValid()) {
            computeDeviationOfPolylineFromSurface(samples, surface);
            continue;
        }
        if (!curveInput) {
            const QEL_Face_ptr face(reference);
            if (face.IsValid()) {
                computeDeviationOfPolylineFromFace(samples, face);
                continue;
            }
        }
        const QEL_MeshAdapter_ptr mesh(reference);
        if (mesh.IsValid())
            computeDeviationOfPolylineFromMesh(samples, mesh);
    }
}
