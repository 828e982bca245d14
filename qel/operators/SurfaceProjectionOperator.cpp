/*
 * Wraps the input surface and each base object in an evaluator surface that yields projected
 * points, then fits a NURBS surface to each wrapper. run collects the valid wrappers first and
 * passes them one by one to fit, which either solves for a control net on the input's own knot
 * vectors or hands over to the adaptive knot search. The setters store values that take effect at
 * the next run. Results, progress codes and deviation are reset when run starts, so they describe
 * the last run.
 */
#include "qel/operators/SurfaceProjectionOperator.h"

#include <cmath>
#include <limits>

#include "qel/geometry/MeshAdapter.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceApproxOperator.h"
#include "qel/operators/detail/SurfaceApproxRun.h"
#include "qel/surfaces/SurfaceOverMesh.h"
#include "qel/surfaces/SurfaceOverSurface3d.h"
#include "qel/topology/Face.h"
#include "qel/utils/DistUtils.h"

using qel_detail::SURFACE_APPROX_CLOSE_TOL;
using qel_detail::setPerDirection;

namespace {

// Doubles as the mark for "no distance limit": run compares m_maxDistance with it exactly.
constexpr double LARGEST = std::numeric_limits<double>::max();
// Floor of the distance limit, and also the tolerance of the closedness test in fit.
constexpr double MIN_DISTANCE = 0.001;

// A valid NURBS result with a finite net.
bool usable(QEL_Surface3d_ptr const& result)
{
    // The class test must come before the cast below, and the null test before both; the short
    // circuit keeps that order.
    if (result.IsNull() || !result->isValid() || !result->IsAKindOf(QEL_NurbsSurface3d::ClassName()))
        return false;
    MatrixOfQEL_3dPoint net;
    return QEL_NurbsSurface3d_ptr(result)->getControlPoints(net) && qel_detail::surfaceApproxFinite(net);
}

} // namespace

QEL_SurfaceProjectionOperator::QEL_SurfaceProjectionOperator()
    : m_maxDistance(LARGEST),
      m_method{QEL_ApproxUtils::DiscretisationMethod(0), QEL_ApproxUtils::DiscretisationMethod(0)},
      m_methodParameter{QEL_UNSET, QEL_UNSET},
      m_smoothing{QEL_ApproxUtils::Weight(0.0, 0.0, 0.0), QEL_ApproxUtils::Weight(0.0, 0.0, 0.0)}
{
}

QEL_SurfaceProjectionOperator::~QEL_SurfaceProjectionOperator() = default;

void QEL_SurfaceProjectionOperator::setMaxDistance(double distance)
{
    // 0.0005 and -5 both become 0.001, 2.0 stays 2.0; a NaN fails the comparison and takes the
    // floor too.
    m_maxDistance = distance > MIN_DISTANCE ? distance : MIN_DISTANCE;
}

void QEL_SurfaceProjectionOperator::setMaxDegree(QEL_ParamDirection dir, int degree)
{
    setPerDirection(m_maxDegree, dir, degree);
}

void QEL_SurfaceProjectionOperator::setMaxNSegments(QEL_ParamDirection dir, int count)
{
    setPerDirection(m_maxSegments, dir, count);
}

void QEL_SurfaceProjectionOperator::setLimitNSegments(QEL_ParamDirection dir, int count)
{
    setPerDirection(m_limitSegments, dir, count);
}

void QEL_SurfaceProjectionOperator::setDiscMethod(QEL_ParamDirection dir, QEL_ApproxUtils::DiscretisationMethod method,
                                                  double parameter)
{
    // Method and parameter are replaced together, so a parameter never outlives the method it was
    // given for.
    setPerDirection(m_method, dir, method);
    setPerDirection(m_methodParameter, dir, parameter);
}

void QEL_SurfaceProjectionOperator::setSmoothingWeights(QEL_ParamDirection dir, QEL_ApproxUtils::Weight const& weights)
{
    setPerDirection(m_smoothing, dir, weights);
}

double QEL_SurfaceProjectionOperator::getMaxDeviation(QEL_3dPoint* onProjection, QEL_3dPoint* onResult) const
{
    // The points tell two zero deviations apart: before any run they are the origin, after a run
    // that recorded no deviation they are unset.
    if (onProjection)
        *onProjection = m_deviationOnProjection;
    if (onResult)
        *onResult = m_deviationOnResult;
    return m_deviation;
}

// The choice between the two fits is made once for all bases. With the default settings extension
// is off, so the knot search runs; switching extension on, with tolerance 0 and no limit, selects
// the direct fit.
bool QEL_SurfaceProjectionOperator::run()
{
    m_progress.RemoveAll(true);
    m_results.RemoveAll(true);
    m_deviation = 0.0;
    m_deviationOnProjection = QEL_3dPoint::Unset;
    m_deviationOnResult = QEL_3dPoint::Unset;
    if (m_input.IsNull()) {
        m_progress.Append(2);
        return false;
    }
    if (m_base.size() == 0) {
        m_progress.Append(3);
        return false;
    }
    // Only an unlimited, extensible projection without tolerance keeps the input's knot vectors.
    const bool direct = !(m_tolerance > 0.0) && m_maxDistance == LARGEST && m_extension;

    // Projections are gathered before any fit, so code 4 means that no base could be projected;
    // failures in fit append no code.
    ListOfQEL_Surface3d_ptr projected;
    for (size_t k = 0; k < m_base.size(); ++k) {
        QEL_Geometry3d_ptr const& object = m_base[k];
        // Skipped bases leave no gap, so results cannot be matched to bases by index: bases A,
        // null, B give at most two results.
        if (object.IsNull())
            continue;
        QEL_Surface3d_ptr surface;
        if (object->IsAKindOf(QEL_Surface3d::ClassName()))
            surface = QEL_Surface3d_ptr(object);
        else if (object->IsAKindOf(QEL_Face::ClassName()))
            surface = QEL_Face_ptr(object)->getSurface();
        // Whatever is created here must derive from qel_detail::SurfaceOver, because fit casts to
        // that type without a check. A base of any other kind leaves the pointer empty and is
        // dropped below.
        QEL_Surface3d_ptr over;
        if (!surface.IsNull())
            over.Create(
                new QEL_SurfaceOverSurface3d(m_input, surface, m_extension, m_direction, m_maxDistance, direct));
        else if (object->IsAKindOf(QEL_MeshAdapter::ClassName()))
            over.Create(new QEL_SurfaceOverMesh(m_input, QEL_MeshAdapter_ptr(object), m_extension, m_direction,
                                                m_maxDistance, direct, m_boundaryPlane));
        if (!over.IsNull() && over->isValid())
            projected.Append(over);
    }
    if (projected.size() == 0) {
        m_progress.Append(4);
        return false;
    }
    for (size_t k = 0; k < projected.size(); ++k) {
        // Fresh for each projection, so values of one fit cannot carry over to the next.
        double deviation = 0.0;
        QEL_3dPoint onProjection = QEL_3dPoint::Unset;
        QEL_3dPoint onResult = QEL_3dPoint::Unset;
        const QEL_Surface3d_ptr result = fit(projected[k], direct, deviation, onProjection, onResult);
        // A failed fit costs its own result and does not stop the remaining ones.
        if (!usable(result))
            continue;
        m_results.Append(result);
        // Keeps the maximum over all results: deviations 0.02, 0.05, 0.01 leave 0.05 with its two
        // points. The search may fill the deviation even when none was asked for, hence the test
        // of m_evaluate.
        if (m_evaluate && std::isfinite(deviation) && deviation > m_deviation) {
            m_deviation = deviation;
            m_deviationOnProjection = onProjection;
            m_deviationOnResult = onResult;
        }
    }
    return m_results.size() > 0;
}

QEL_Surface3d_ptr QEL_SurfaceProjectionOperator::fit(QEL_Surface3d_ptr const& projected, bool direct,
                                                     double& deviation, QEL_3dPoint& onProjection,
                                                     QEL_3dPoint& onResult) const
{
    const qel_detail::SurfaceOver& over = static_cast<const qel_detail::SurfaceOver&>(*projected);
    QEL_Surface3d_ptr const& original = over.getOriginalSurface();
    // Both paths start from the original's knot vectors, which only a NURBS surface has.
    if (original.IsNull() || !original->IsAKindOf(QEL_NurbsSurface3d::ClassName()))
        return QEL_Surface3d_ptr();
    const QEL_NurbsSurface3d_ptr source(original);
    QEL_KnotVector knots[2] = {source->getKnotVector(QEL_PARAM_U), source->getKnotVector(QEL_PARAM_V)};
    QEL_Surface3d_ptr result;
    if (direct) {
        const bool rational = source->isRational();
        // The source's weights go into both the solve and the new surface, so a rational input
        // gives a rational result with the same weights.
        QEL_MatrixOfDouble weights;
        if (rational)
            source->getControlWeights(weights);
        // Empty arguments for evalDeBoorNet: this fit supplies just grid points, parameters,
        // knots, seam continuity, weights and smoothing.
        const MatrixOfQEL_3dVector none;
        const QEL_ListOfDouble noParams;
        const QEL_ListOfSizeType noIndices;
        MatrixOfQEL_3dPoint net;
        if (!QEL_ApproxUtils::evalDeBoorNet(
                over.getGridPoints(), over.getGridParameters(QEL_PARAM_U), over.getGridParameters(QEL_PARAM_V),
                noIndices, noIndices, none, noParams, none, noParams, none, noParams, none, noParams, none, none,
                none, none, knots[0], knots[1], source->getSeamContinuity(QEL_PARAM_U, SURFACE_APPROX_CLOSE_TOL),
                source->getSeamContinuity(QEL_PARAM_V, SURFACE_APPROX_CLOSE_TOL), rational ? &weights : nullptr,
                net, m_smoothing[0], m_smoothing[1], false))
            return QEL_Surface3d_ptr();
        result.Create(new QEL_NurbsSurface3d(knots[0], knots[1], &net, rational ? &weights : nullptr));
        // An invalid surface is returned unmeasured; run then discards it.
        if (m_evaluate && result->isValid())
            deviation = QEL_DistUtils::evalMaxDist(projected, result, &onProjection, &onResult, nullptr, nullptr);
        return result;
    }
    QEL_2dPoint parOnProjection, parOnResult;
    size_t maxDegree[2], maxSpans[2];
    bool cyclic[2];
    for (int d = 0; d < 2; ++d) {
        // The sign is tested before the cast, since a negative int would turn into a huge size_t.
        // Defaults give degree 9 and 100 spans; a segment count of 20 gives 20 spans.
        maxDegree[d] = m_maxDegree[d] > 0 ? size_t(m_maxDegree[d]) : 9;
        const int spans = m_maxSegments[d] > 0 ? m_maxSegments[d] : m_limitSegments[d];
        maxSpans[d] = spans > 0 ? size_t(spans) : 1;
        // Closedness is taken from the projection, not from the input, because projecting can open
        // or close a surface.
        cyclic[d] = projected->isClosed(QEL_ParamDirection(d), MIN_DISTANCE);
    }
    const bool limitMultiplicity[2] = {false, false};
    const size_t divisions[2] = {0, 0};
    const double reserved[2] = {-1.23432101234321e308, -1.23432101234321e308};
    double shift[2] = {0.05, 0.05};
    // The search relaxes the weights it is given.
    QEL_ApproxUtils::Weight smoothing[2] = {m_smoothing[0], m_smoothing[1]};
    // Success shows in the result pointer alone: if it stays empty, run drops this projection.
    QEL_SurfaceApproxOperator::adaptKnotVector(projected, knots, result, deviation, onProjection, onResult,
                                               parOnProjection, parOnResult, maxDegree, maxSpans, 4, false, cyclic,
                                               limitMultiplicity, m_method, m_methodParameter, divisions, 0, false,
                                               m_tolerance, reserved, shift, smoothing);
    return result;
}
