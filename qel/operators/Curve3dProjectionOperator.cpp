/*
 * Turns each input curve into pieces lying on the projection base, then fits each valid piece
 * again as a curve on its surface, as a space curve, or as both. run() gathers all pieces first,
 * wraps them one by one in a Piece holding the samples their kind offers, and hands them to fit2d
 * and fit3d with the shared Refit settings. These either solve once on the base curve's own knots
 * (base mode) or let an approximation service adapt the knots. Both append to the result lists and
 * report to record(), which keeps a single maximum for the whole run.
 */
#include "qel/operators/Curve3dProjectionOperator.h"
#include "qel/operators/Curve3dConnectOperator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/SurfaceCurveApproxOperator.h"
#include "qel/utils/DistUtils.h"

QEL_IMPLEMENT_LIST(ListOfQEL_SurfaceIntersectionCurve_ptr)

namespace {

// Has two meanings: no distance bound in m_maxDistance, and no measured deviation in the fits,
// which is why record() refuses it.
constexpr double LARGEST = std::numeric_limits<double>::max();
constexpr double MIN_DISTANCE = 0.001;
constexpr double SEAM_TOL = 1.490116119385e-08;
// A share of the diagonal of the surface's parameter domain, so the closedness test scales with
// the domain: a diagonal of 10 allows a gap of about 1.2e-6.
constexpr double CLOSED_2D_SHARE = 1.1920928955078125e-07;
constexpr double KNOT_SHIFT = 0.05;

// The curves joined into chains by the connect operator; false when it joins nothing.
bool connectCurves(ListOfQEL_Curve3d_ptr const& curves, double maxDist, double maxAngle, ListOfQEL_Curve3d_ptr& joined)
{
    QEL_Curve3dConnectOperator connect;
    connect.setMaxDist(maxDist);
    connect.setMaxAngle(maxAngle);
    connect.setInputList(curves);
    if (!connect.run())
        return false;
    // Invalid chains are left out, so a run that succeeds but yields no valid chain still counts
    // as a failed join.
    ListOfQEL_Curve3d_ptr chains;
    for (std::size_t i = 0; i < connect.getResultCount(); ++i) {
        const QEL_Curve3d_ptr chain = connect.getResult(i);
        if (chain.IsValid())
            chains.Append(chain);
    }
    if (chains.size() == 0)
        return false;
    // The output is written on success only, so a caller's list is unchanged after a failed join.
    joined = chains;
    return true;
}

// A curve of the dimension fitted to the samples on the base curve's knot vector (with its seam
// and weights), or a polyline through them for a polyline base; empty when neither succeeds.
template <class Nurbs, class Polyline, class CurvePtr, class PointList, class VectorList>
CurvePtr fitOnBase(QEL_NurbsCurve3d_ptr const& nurbsBase, bool polylineBase, PointList const& points,
                   QEL_ListOfDouble const& params, QEL_ApproxUtils::Weight const& smoothing)
{
    CurvePtr result;
    // Each sample needs its parameter, and a fit needs at least two samples; otherwise the empty
    // result makes the caller drop the piece.
    if (points.size() != params.size() || points.size() < 2)
        return result;
    if (polylineBase) {
        result.Create(new Polyline(points, params));
        return result;
    }
    // A base curve that is neither a polyline nor NURBS offers no knots to fit on, so its piece
    // yields nothing in base mode.
    if (nurbsBase.IsNull())
        return result;
    QEL_ListOfDouble weights;
    if (nurbsBase->isRational())
        nurbsBase->getControlWeights(weights);
    // The same pointer goes to the solve and to the new curve, so the control points are computed
    // for the very weights the result carries; a non-rational base passes null to both.
    const QEL_ListOfDouble* w = nurbsBase->isRational() ? &weights : nullptr;
    QEL_KnotVector const& knots = nurbsBase->getKnotVector();
    PointList control;
    // The solve keeps the base's knots and seam continuity and looks for control points only.
    // Their count must match the knot vector, because the constructor below pairs the two.
    if (!QEL_ApproxUtils::evalDeBoorPolygon(points, params, QEL_ListOfSizeType(), VectorList(), QEL_ListOfDouble(),
                                            VectorList(), QEL_ListOfDouble(), knots,
                                            nurbsBase->getSeamContinuity(SEAM_TOL), w, control, smoothing) ||
        control.size() != knots.getControlPointCount())
        return result;
    result.Create(new Nurbs(knots, &control, w));
    return result;
}

} // namespace

// The refit arguments that do not change from piece to piece.
struct QEL_Curve3dProjectionOperator::Refit {
    size_t maxDegree;
    size_t segments;
    QEL_ApproxUtils::DiscretisationMethod method;
    double methodParameter;
    double tolerance;
    QEL_ApproxUtils::Weight smoothing;

    // The adaptive refit of one piece by the service of its kind; the deviation is the largest
    // double when no run succeeded.
    template <class Service, class InputPtr, class ResultPtr>
    ResultPtr run(InputPtr const& input, QEL_KnotVector knots, bool closed,
                  QEL_ApproxUtils::DiscretisationMethod kind, double& deviation, QEL_3dPoint& onProjection,
                  QEL_3dPoint& onResult) const
    {
        // The knots arrive by value, and shift and weights are locals, so whatever the service
        // writes into them for one piece cannot reach the refit of the next.
        ResultPtr result;
        double parInput = QEL_UNSET, parResult = QEL_UNSET, shift = KNOT_SHIFT;
        QEL_ApproxUtils::Weight weights(smoothing);
        Service::adaptKnotVector(input, knots, result, deviation, onProjection, onResult, parInput, parResult,
                                 maxDegree, segments, 4, false, closed, false, kind, methodParameter, 0, 0, false,
                                 tolerance, -QEL_UNSET, shift, weights);
        return result;
    }
};

// One projected piece with what its refit reads.
struct QEL_Curve3dProjectionOperator::Piece {
    QEL_Curve3d_ptr curve;
    QEL_Surface3d_ptr surface;
    QEL_NurbsCurve3d_ptr nurbsBase;
    bool polylineBase = false;
    QEL_ListOfDouble params;
    ListOfQEL_2dPoint uv;
    ListOfQEL_3dPoint points;

    // Tries the three kinds of piece run() collects and copies the samples of the one that fits. A
    // mesh piece leaves surface and uv empty, so run() skips its 2D fit. An intersection piece
    // sets no base curve, so nurbsBase stays null; that is enough because run() never combines
    // intersections with base mode.
    explicit Piece(QEL_Curve3d_ptr const& c) : curve(c)
    {
        QEL_Curve3d_ptr base;
        const QEL_CurveOverSurface3d_ptr over(c);
        const QEL_CurveOverMesh_ptr mesh(c);
        const QEL_SurfaceIntersectionCurve_ptr cut(c);
        if (over.IsValid()) {
            base = over->getBaseCurve();
            surface = over->getSurface();
            params = over->getSampleParameters();
            uv = over->getSampleSurfaceParameters();
            points = over->getSampleFootPoints();
        } else if (mesh.IsValid()) {
            base = mesh->getBaseCurve();
            params = mesh->getSampleParameters();
            points = mesh->getSamplePoints();
        } else if (cut.IsValid()) {
            surface = cut->getSurface();
            params = cut->getNodeParameters();
            uv = cut->getNodeSurfaceParameters(cut->getSurfaceIndex());
            points = cut->getNodePoints();
        }
        // Null when the base is missing or of another kind. fitOnBase looks at polylineBase first,
        // so a polyline base does not need this pointer.
        nurbsBase = QEL_NurbsCurve3d_ptr(base);
        polylineBase = base.IsValid() && base->IsAKindOf("QEL_PolylineCurve3d");
    }
};

// m_maxDistance has to start at exactly LARGEST, because run() tests for equality with it when it
// decides on base mode.
QEL_Curve3dProjectionOperator::QEL_Curve3dProjectionOperator()
    : m_maxDistance(LARGEST),
      m_enlargeValue(QEL_UNSET),
      m_methodParameter(QEL_UNSET),
      m_smoothing(0.0, 0.0, 0.0),
      m_inputs(10),
      m_base(10),
      m_results2d(10),
      m_results2dBase(10),
      m_results3d(10)
{
}

QEL_Curve3dProjectionOperator::~QEL_Curve3dProjectionOperator() = default;

void QEL_Curve3dProjectionOperator::setInputCurve(QEL_Curve3d_ptr const& curve)
{
    m_inputs.RemoveAll(true);
    m_inputs.Append(curve);
}

// A list of none or one is taken as it is. With two or more, the connect operator works on the
// caller's own curves, which can come back reversed and with new domains.
void QEL_Curve3dProjectionOperator::setInputCurves(ListOfQEL_Curve3d_ptr const& curves)
{
    m_inputs.RemoveAll(true);
    if (curves.size() <= 1) {
        m_inputs = curves;
        return;
    }
    ListOfQEL_Curve3d_ptr joined;
    if (connectCurves(curves, m_curveDistance, m_curveAngle, joined))
        m_inputs = joined;
}

void QEL_Curve3dProjectionOperator::setMaxDistance(double distance)
{
    // NaN fails the comparison and so takes the second branch, as does 0.0002, which becomes
    // 0.001. A bound below LARGEST also takes run() out of base mode.
    m_maxDistance = distance > MIN_DISTANCE ? distance : MIN_DISTANCE;
}

double QEL_Curve3dProjectionOperator::getMaxDeviation(QEL_3dPoint* onProjection, QEL_3dPoint* onResult) const
{
    if (onProjection)
        *onProjection = m_deviationOnProjection;
    if (onResult)
        *onResult = m_deviationOnResult;
    return m_deviation;
}

void QEL_Curve3dProjectionOperator::record(double deviation, QEL_3dPoint const& onProjection,
                                           QEL_3dPoint const& onResult)
{
    // 2D and 3D fits compete for the same maximum. The strict comparison keeps the first of equal
    // deviations, and a run whose deviations are all 0 leaves both points unset. LARGEST marks a
    // fit that was not measured or did not succeed, so it must not win.
    if (m_evaluate && deviation > m_deviation && deviation < LARGEST) {
        m_deviation = deviation;
        m_deviationOnProjection = onProjection;
        m_deviationOnResult = onResult;
    }
}

bool QEL_Curve3dProjectionOperator::run()
{
    m_progress.RemoveAll(true);
    m_results2d.RemoveAll(true);
    m_results2dBase.RemoveAll(true);
    m_results3d.RemoveAll(true);
    m_deviation = 0.0;
    m_deviationOnProjection = QEL_3dPoint::Unset;
    m_deviationOnResult = QEL_3dPoint::Unset;
    // Placed after the clearing, so a run that asks for nothing also drops the earlier results,
    // and before the input checks, so it sets no progress code.
    if (!m_want2d && !m_want3d)
        return true;
    if (m_inputs.size() == 0) {
        m_progress.Append(2);
        return false;
    }
    if (m_base.size() == 0) {
        m_progress.Append(3);
        return false;
    }
    // Base mode holds only when nothing asks for an adapted fit or can limit or lengthen the
    // projection: no positive tolerance, no distance bound, extension allowed, no enlarging and
    // loops ignored. The samples can then be fitted on the base curve's own knots.
    const bool baseMode = !(m_tolerance > 0.0) && m_maxDistance == LARGEST && m_extension && !m_enlarge && m_skipLoops;
    // Base mode takes precedence over the SSI flag. The direction must be set and its squared
    // length must exceed the threshold, which means a length above about 0.000122; a shorter one
    // falls back to the ordinary projection.
    const bool intersect = m_ssi && !baseMode && m_direction != QEL_3dVector::Unset &&
                           m_direction * m_direction > 1.490116119385e-08;
    ListOfQEL_Curve3d_ptr pieces;
    const bool enlarge[2] = {m_enlarge, m_enlarge};
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        QEL_Curve3d_ptr const& curve = m_inputs[i];
        if (curve.IsNull() || !curve->isValid())
            continue;
        if (intersect) {
            const ListOfQEL_SurfaceIntersectionCurve_ptr cuts =
                QEL_SurfaceIntersectionCurve::getCurves(curve, m_base, m_skipLoops, m_skipHoles, m_direction);
            for (size_t k = 0; k < cuts.size(); ++k)
                pieces.Append(QEL_Curve3d_ptr(cuts[k]));
        } else {
            const ListOfQEL_CurveOverSurface3d_ptr overs = QEL_CurveOverSurface3d::getCurves(
                curve, m_base, m_extension, m_skipLoops, m_skipHoles, m_direction, enlarge, m_enlargeValue,
                m_maxDistance, baseMode);
            for (size_t k = 0; k < overs.size(); ++k)
                pieces.Append(QEL_Curve3d_ptr(overs[k]));
        }
        // Runs for each curve whichever branch was taken above, with the same base list, so one
        // curve can contribute surface pieces and mesh pieces together.
        const ListOfQEL_CurveOverMesh_ptr meshes = QEL_CurveOverMesh::getCurves(
            curve, m_base, m_extension, m_direction, m_maxDistance, baseMode, m_boundaryPlane);
        for (size_t k = 0; k < meshes.size(); ++k)
            pieces.Append(QEL_Curve3d_ptr(meshes[k]));
    }
    if (pieces.size() == 0) {
        m_progress.Append(4);
        return false;
    }
    // The values must follow the member order of Refit. The span bound is clamped at 0 before the
    // cast, since a negative int would turn into a huge size_t: a bound of 0 with a limit of -1
    // gives 0, while a bound of 0 with a limit of 100 gives 100.
    const Refit r{static_cast<size_t>(m_maxDegree > 0 ? m_maxDegree : 9),
                  static_cast<size_t>(std::max(0, m_maxSegments > 0 ? m_maxSegments : m_limitSegments)),
                  m_method,
                  m_methodParameter,
                  m_tolerance,
                  m_smoothing};
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].IsNull() || !pieces[i]->isValid())
            continue;
        const Piece piece(pieces[i]);
        if (m_want2d && piece.surface.IsValid())
            fit2d(piece, r, baseMode);
        if (m_want3d)
            fit3d(piece, r, baseMode);
    }
    // Joining comes after all fits, so the deviation refers to the single pieces, and the joined
    // space curves no longer correspond by index to the 2D results. If the join fails, the
    // separate pieces stay.
    if (m_join && m_results3d.size() > 1) {
        ListOfQEL_Curve3d_ptr joined;
        if (connectCurves(m_results3d, m_curveDistance, m_curveAngle, joined))
            m_results3d = joined;
    }
    return m_results2d.size() + m_results3d.size() > 0;
}

// Produces at most one curve on the piece's surface; run() calls it only for pieces that have one.
// A piece that cannot be fitted is dropped without ending the run.
void QEL_Curve3dProjectionOperator::fit2d(Piece const& piece, Refit const& r, bool baseMode)
{
    QEL_CurveOnSurface3d_ptr result;
    double deviation = LARGEST;
    QEL_3dPoint onProjection, onResult;
    if (baseMode) {
        const QEL_Curve2d_ptr planar =
            fitOnBase<QEL_NurbsCurve2d, QEL_PolylineCurve2d, QEL_Curve2d_ptr, ListOfQEL_2dPoint, ListOfQEL_2dVector>(
                piece.nurbsBase, piece.polylineBase, piece.uv, piece.params, m_smoothing);
        if (planar.IsValid())
            result.Create(new QEL_CurveOnSurface3d(planar, piece.surface, false, false));
        // Measured only on request; otherwise the deviation stays at LARGEST and record() ignores
        // it.
        if (result.IsValid() && result->isValid() && m_evaluate)
            deviation = QEL_DistUtils::evalMaxDist(piece.curve, QEL_Curve3d_ptr(result), &onProjection, &onResult,
                                                   nullptr, nullptr, nullptr, nullptr);
    } else {
        QEL_SurfaceCurve_ptr input(piece.curve);
        if (input.IsNull())
            return;
        QEL_KnotVector knots;
        bool closed = false;
        const QEL_Interval domain = piece.curve->getDomain();
        // A piece that reports a single matching parameter direction starts from one linear span
        // and is treated as open; the others get a higher degree and a closedness test.
        if (input->getMatchParamDirection() != QEL_PARAM_BOTH) {
            knots = QEL_KnotVector(1, domain);
        } else {
            const QEL_BoundingBox2d box = piece.surface->getDomain();
            // Closedness is judged between the parameter points, not in space: a piece that closes
            // in space but whose parameter points end on opposite sides of a seam counts as open.
            closed = piece.uv.size() >= 2 &&
                     piece.uv.End().Dist(piece.uv.Start()) < CLOSED_2D_SHARE * box.getDiagonalLength();
            size_t degree = piece.nurbsBase.IsValid() && piece.nurbsBase->getDegree() >= 3
                                ? piece.nurbsBase->getDegree()
                                : 3;
            // Starts at the base's degree, at least 3, but never above the limit: a base of degree
            // 2 gives 3, and a base of degree 5 with a limit of 4 gives 4.
            degree = std::min(degree, r.maxDegree);
            knots = m_singleSpan || piece.params.size() < 2 ? QEL_KnotVector(degree, domain)
                                                            : QEL_KnotVector(degree, piece.params, false);
        }
        result = r.run<QEL_SurfaceCurveApproxOperator, QEL_SurfaceCurve_ptr, QEL_CurveOnSurface3d_ptr>(
            input, knots, closed, m_method, deviation, onProjection, onResult);
    }
    if (result.IsNull() || !result->isValid())
        return;
    // Both lists grow together and only for an accepted result, which keeps entry i of one matched
    // to entry i of the other.
    m_results2d.Append(result);
    m_results2dBase.Append(piece.surface);
    record(deviation, onProjection, onResult);
}

// The space counterpart of fit2d. It needs no surface, so mesh pieces are fitted here too.
void QEL_Curve3dProjectionOperator::fit3d(Piece const& piece, Refit const& r, bool baseMode)
{
    QEL_Curve3d_ptr result;
    double deviation = LARGEST;
    QEL_3dPoint onProjection, onResult;
    if (baseMode) {
        result = fitOnBase<QEL_NurbsCurve3d, QEL_PolylineCurve3d, QEL_Curve3d_ptr, ListOfQEL_3dPoint,
                           ListOfQEL_3dVector>(piece.nurbsBase, piece.polylineBase, piece.points, piece.params,
                                               m_smoothing);
        if (result.IsValid() && result->isValid() && m_evaluate)
            deviation = QEL_DistUtils::evalMaxDist(piece.curve, result, &onProjection, &onResult, nullptr, nullptr,
                                                   nullptr, nullptr);
    } else {
        // A local copy, because a piece running along one parameter direction replaces the method
        // for itself only; the next piece starts from the configured one again.
        QEL_ApproxUtils::DiscretisationMethod method = m_method;
        const QEL_SurfaceCurve_ptr onSurface(piece.curve);
        if (onSurface.IsValid()) {
            const QEL_ParamDirection along = onSurface->getParamDirection();
            if (along == QEL_PARAM_U)
                method = QEL_ApproxUtils::ConstantULines;
            else if (along == QEL_PARAM_V)
                method = QEL_ApproxUtils::ConstantVLines;
        }
        // The starting knots come from the projected piece itself, so m_singleSpan has no effect
        // on space curves.
        result = r.run<QEL_Curve3dApproxOperator, QEL_Curve3d_ptr, QEL_Curve3d_ptr>(
            piece.curve, piece.curve->getFitKnotVector(),
            piece.curve->isClosed(QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE), method, deviation, onProjection,
            onResult);
    }
    if (result.IsNull() || !result->isValid())
        return;
    m_results3d.Append(result);
    record(deviation, onProjection, onResult);
}
