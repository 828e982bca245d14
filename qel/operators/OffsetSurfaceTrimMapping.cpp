/*
 * Carries trim loops and free parameter curves from the input surface's parameters into those of
 * the surface fitted to its offset. A parameter point is evaluated on the exact offset and
 * projected onto the result; curves are either moved by their control points or refitted through
 * such projected samples, with knots added where the 3D distance is worst. One mapper serves the
 * whole run and collects the largest deviation and the refused refinements, which are read after
 * the last curve. The faces built along the way are then stripped of invalid loops and trivial
 * faces before they become the result.
 */
#include <cmath>
#include <vector>

#include "qel/foundation/PointNets.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/operators/OffsetSurfaceCreator.h"
#include "qel/operators/detail/OffsetSurfaceFaces.h"
#include "qel/operators/detail/OffsetSurfaceRefinement.h"
#include "qel/operators/detail/OffsetSurfaceWork.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/topology/FaceTrim.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"
#include "qel/utils/NurbsCurveUtils.h"

using qel_detail::OFFSET_KNOT_TOL;
using qel_detail::OFFSET_NO_DEVIATION;

namespace {

// Codes appended to m_progress. The first is appended once for every refused refinement, the other
// two at most once per run however many loops or faces go.
const int kShortEdge = 6, kLoopDeleted = 7, kFaceDeleted = 8;

QEL_ParamDirection direction(int d)
{
    return d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
}

bool finite(QEL_2dPoint const& p)
{
    // The unset sentinel is compared separately because isfinite only rejects infinities and NaN.
    return std::isfinite(p.x) && std::isfinite(p.y) && p.x != QEL_UNSET && p.y != QEL_UNSET;
}

bool finite(QEL_3dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p != QEL_3dPoint::Unset;
}

// Switches outside evaluation on where the input lacks it, and back off on every way out.
class OutsideEvaluation {
public:
    OutsideEvaluation(QEL_Surface3d_ptr const& input, QEL_Surface3d_ptr const& result) : m_input(input), m_result(result)
    {
        for (int d = 0; d < 2; ++d) {
            // The input alone decides. A direction it can already evaluate outside is left
            // untouched on both surfaces, so the destructor does not switch off something that was
            // on before.
            m_switched[d] = !m_input->isOutsideEvaluable(direction(d));
            if (m_switched[d]) {
                m_input->enableOutsideEvaluation(direction(d), true);
                m_result->enableOutsideEvaluation(direction(d), true);
            }
        }
    }
    ~OutsideEvaluation()
    {
        for (int d = 0; d < 2; ++d)
            if (m_switched[d]) {
                m_input->enableOutsideEvaluation(direction(d), false);
                m_result->enableOutsideEvaluation(direction(d), false);
            }
    }
    // A copy would switch the evaluation off when it dies, while the original still relies on it.
    OutsideEvaluation(OutsideEvaluation const&) = delete;
    OutsideEvaluation& operator=(OutsideEvaluation const&) = delete;

private:
    QEL_Surface3d_ptr m_input, m_result;
    bool m_switched[2] = {false, false};
};

// A distance with the two points it was measured between. The flag tells a recorded value from the
// initial zero.
struct Deviation {
    double value = 0.0;
    QEL_3dPoint onResult, onOffset;
    bool set = false;
};

} // namespace

// The mapping of input parameters into the result's and the refits of the mapped curves.
class OffsetTrimMapper {
public:
    // Keeps a reference to work, which therefore has to outlive the mapper.
    OffsetTrimMapper(qel_detail::OffsetSurfaceWork const& work, double tolerance, double shortEdge,
                     bool accurate)
        : m_work(work), m_tolerance(tolerance), m_shortEdge(shortEdge), m_accurate(accurate)
    {
        m_offset = QEL_Surface3d_ptr(work.exact);
        m_result = QEL_Surface3d_ptr(work.best);
        // The result is sampled once here; every projection in map() searches from this same net,
        // so the result surface must not change while the mapper lives.
        QEL_ConstructionUtils::getDiscretization(m_result, m_u, m_v, m_net, nullptr, nullptr,
                                                 QEL_ConstructionUtils::MinSize, QEL_ConstructionUtils::MinSize, 0, 0,
                                                 0, 0);
        // The tolerances come from the input surface because map() compares them with input
        // parameters, not with parameters of the result.
        const QEL_2dVector snap = work.input->getParameterSnapTolerances();
        for (int d = 0; d < 2; ++d) {
            m_domain[d] = work.best->getDomain(direction(d));
            m_snap[d] = snap[d];
        }
    }

    QEL_2dPoint map(QEL_2dPoint const& p) const;
    // The curve carried into the result's domain; empty when it cannot be.
    QEL_NurbsCurve2d_ptr mapCurve(QEL_NurbsCurve2d_ptr const& curve);

    // Largest deviation over the pieces that went through fitPiece. Side lines and curves moved by
    // control points are not measured and leave it alone.
    Deviation deviation;
    // Refinements of pieces stopped at a short span or a refused knot.
    size_t shortEdgeHits = 0;

private:
    QEL_NurbsCurve2d_ptr mapControlPoints(QEL_NurbsCurve2d_ptr const& curve) const;
    QEL_NurbsCurve2d_ptr mapPiece(QEL_NurbsCurve2d_ptr const& piece);
    QEL_NurbsCurve2d_ptr fitPiece(QEL_NurbsCurve2d_ptr const& piece, QEL_Curve3d_ptr const& exact);

    qel_detail::OffsetSurfaceWork const& m_work;
    double m_tolerance, m_shortEdge;
    bool m_accurate;
    QEL_Surface3d_ptr m_offset, m_result;
    QEL_ListOfDouble m_u, m_v;
    MatrixOfQEL_3dPoint m_net;
    QEL_Interval m_domain[2];
    double m_snap[2] = {0.0, 0.0};
};

QEL_2dPoint OffsetTrimMapper::map(QEL_2dPoint const& p) const
{
    // Starting from Unset lets a failed evaluation on the offset end in the same linear mapping as
    // a failed projection.
    QEL_2dPoint m = QEL_2dPoint::Unset;
    const QEL_3dPoint x = m_offset->getPointAt(p.x, p.y);
    if (finite(x)) {
        QEL_3dPoint foot;
        QEL_DistUtils::closestPointOnExtension(x, m_result, m_u, m_v, m_net, foot, &m, nullptr);
    }
    for (int d = 0; d < 2; ++d) {
        // In the linear mapping an input range of 2 to 6 and a new domain of 0 to 1 turn parameter
        // 3 into 0.25. With both coordinates unset, filling the first leaves the point not finite,
        // so the second round fills the other one too.
        QEL_Interval const& range = m_work.ranges[d];
        QEL_Interval const& domain = m_domain[d];
        // Where no foot is found the range is mapped linearly onto the new domain.
        if (!finite(m))
            m[d] = domain.getValueAtBarycentricCoordinate(range.getBarycentricCoordinateOf(p[d]));
        // Ends override the projection: with a range of 0 to 10, a snap of 0.01 and a new domain
        // of 0 to 20, 9.995 becomes exactly 20. This keeps trims that touch a border on it. In a
        // closed direction a start parameter such as 0.1 in a domain of 0 to 1 may project to 0.95
        // across the seam and is then set to 0.
        if (std::fabs(p[d] - range.getMin()) <= m_snap[d]) {
            m[d] = domain.getMin();
        } else if (std::fabs(p[d] - range.getMax()) <= m_snap[d]) {
            m[d] = domain.getMax();
        } else if (m_work.seam[d] >= 0) {
            // A projection that jumped across the seam comes back.
            if (p[d] < range.getValueAtBarycentricCoordinate(0.25) &&
                m[d] > domain.getValueAtBarycentricCoordinate(0.75))
                m[d] = domain.getMin();
            else if (p[d] > range.getValueAtBarycentricCoordinate(0.75) &&
                     m[d] < domain.getValueAtBarycentricCoordinate(0.25))
                m[d] = domain.getMax();
        }
        // Last resort for a coordinate that is still no number, so that ropeValue has a finite
        // value to work on.
        if (!std::isfinite(m[d]))
            m[d] = domain.getMid();
        domain.ropeValue(m[d]);
    }
    return m;
}

// The cheap route: control points are mapped as if they lay on the curve, while the degree and
// weights stay. The result only approximates the true image, and no deviation is recorded for it.
QEL_NurbsCurve2d_ptr OffsetTrimMapper::mapControlPoints(QEL_NurbsCurve2d_ptr const& curve) const
{
    QEL_NurbsCurve2d_ptr mapped(curve->clone());
    if (!mapped.IsValid())
        return mapped;
    // With clamped ends the first and last control points are the curve's end points, so the
    // mapped curve begins and ends exactly at the images of the original ends.
    mapped->convertToClamped(QEL_CURVE_BOTH_ENDS);
    for (size_t i = 0; i < mapped->getControlPointCount(); ++i) {
        QEL_2dPoint p;
        if (mapped->getControlPoint(i, p))
            mapped->setControlPoint(i, map(p));
    }
    return mapped;
}

// Returns empty for a null or invalid curve. In accurate mode one piece that fails sends the whole
// curve, not just that piece, down the control point route.
QEL_NurbsCurve2d_ptr OffsetTrimMapper::mapCurve(QEL_NurbsCurve2d_ptr const& curve)
{
    if (!curve.IsValid() || !curve->isValid())
        return QEL_NurbsCurve2d_ptr();
    if (!m_accurate)
        return mapControlPoints(curve);
    ListOfQEL_NurbsCurve2d_ptr pieces;
    if (!QEL_NurbsCurveUtils::splitAtLinks(pieces, curve, true, true) || pieces.size() == 0) {
        // A failed split may leave a partial list behind; it is cleared so that the whole curve is
        // the only piece.
        pieces.RemoveAll(true);
        pieces.Append(QEL_NurbsCurve2d_ptr(curve->clone()));
    }
    QEL_NurbsCurve2d_ptr joined;
    // Pieces are appended in list order, each to the end of what is joined so far.
    for (QEL_NurbsCurve2d_ptr const& piece : pieces.Vector()) {
        QEL_NurbsCurve2d_ptr mapped = piece.IsValid() ? mapPiece(piece) : QEL_NurbsCurve2d_ptr();
        if (!mapped.IsValid())
            return mapControlPoints(curve);
        if (!joined.IsValid())
            joined = mapped;
        else if (!joined->append(mapped, false, OFFSET_KNOT_TOL))
            // Pieces that do not join again are carried over as a whole.
            return mapControlPoints(curve);
    }
    return joined;
}

QEL_NurbsCurve2d_ptr OffsetTrimMapper::mapPiece(QEL_NurbsCurve2d_ptr const& piece)
{
    QEL_CurveOnSurface3d_ptr exact;
    // The piece lifted onto the exact offset. It tells which side of the surface the piece runs
    // along and is the 3D reference a fit is measured against.
    exact.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(piece), m_offset, false, false));
    const QEL_Interval domain = piece->getDomain();
    const int side = exact->getSurfaceSide();
    if (side < 0)
        return fitPiece(piece, QEL_Curve3d_ptr(exact));
    // A piece on a side of the surface becomes the straight line on the same side of the result.
    QEL_2dPoint a = map(piece->getPointAtStart()), b = map(piece->getPointAtEnd());
    // Sides 0 and 2 hold V constant, 1 and 3 hold U; 1 and 2 lie at the maximum, 0 and 3 at the
    // minimum. Side 2, for example, fixes coordinate 1 at the top of the V domain.
    const int fixed = side == 0 || side == 2 ? 1 : 0;
    const double value = side == 1 || side == 2 ? m_domain[fixed].getMax() : m_domain[fixed].getMin();
    // Both ends get the identical constant, so rounding in the two projections cannot tilt the
    // line off the side.
    a[fixed] = b[fixed] = value;
    QEL_NurbsCurve2d_ptr line;
    // The line keeps the piece's own parameter domain, as the fitted pieces are built over the
    // same one.
    line.Create(new QEL_NurbsCurve2d(a, b, domain));
    return line;
}

// Repeats sampling, mapping, fitting and measuring, adding one knot near the worst spot per pass.
// Whatever ends the loop, the best measured fit so far is returned, not the last one; without any,
// a simple fallback curve is built.
QEL_NurbsCurve2d_ptr OffsetTrimMapper::fitPiece(QEL_NurbsCurve2d_ptr const& input, QEL_Curve3d_ptr const& exact)
{
    QEL_NurbsCurve2d_ptr piece(input->clone());
    if (!piece.IsValid())
        return piece;
    const QEL_Interval domain = piece->getDomain();
    // A negative value means an open piece; otherwise the fit and the fallback below treat it as
    // closed.
    const int seam = piece->getSeamContinuity(1.490116119385e-08);
    // A piece that follows one parameter direction is held to that direction's segment limit; any
    // other piece gets the larger of the two.
    const QEL_ParamDirection match = QEL_SurfaceCurve_ptr(exact)->getMatchParamDirection();
    const size_t limit = match == QEL_PARAM_U   ? m_work.segmentLimit[0]
                         : match == QEL_PARAM_V ? m_work.segmentLimit[1]
                                                : std::max(m_work.segmentLimit[0], m_work.segmentLimit[1]);
    // Refinement goes into this copy. The fit gets its own knots derived from it in every pass, so
    // the two vectors must not be confused.
    QEL_KnotVector knots = piece->getKnotVector();
    knots.clampKnotVector(QEL_CURVE_START);
    knots.clampKnotVector(QEL_CURVE_END);
    qel_detail::SpanLengths spans;
    // Span lengths are measured along the exact 3D curve and are needed only when a short edge
    // tolerance limits the knot insertion.
    if (m_shortEdge > 0.0) {
        QEL_ListOfDouble values, lengths;
        QEL_ListOfSizeType multiplicities;
        if (knots.getCompressedKnotVector(values, multiplicities)) {
            QEL_MeasureUtils::evalArcLength(exact, values, lengths);
            qel_detail::spanLengths(values, lengths, spans);
        }
    }
    // Holds the three previous deviations, each lowered by the second tolerance. With a tolerance
    // of 0.001, deviations 0.010, 0.009 and 0.0095 are kept as 0.009, 0.008 and 0.0085; a new
    // 0.0092 exceeds all three and stops the loop, while 0.0088 goes on. The initial entries keep
    // this test from firing in the first passes.
    double history[3] = {OFFSET_NO_DEVIATION, OFFSET_NO_DEVIATION, OFFSET_NO_DEVIATION};
    double lastDeviation = OFFSET_NO_DEVIATION;
    QEL_NurbsCurve2d_ptr best;
    Deviation bestDeviation;
    bestDeviation.value = OFFSET_NO_DEVIATION;
    std::vector<QEL_2dPoint> mapped;
    for (;;) {
        QEL_ListOfDouble values, t, stretched;
        QEL_ListOfSizeType multiplicities;
        if (!knots.getCompressedKnotVector(values, multiplicities))
            break;
        // A cubic asks for five samples per span, one more than the four coefficients that
        // determine a cubic there.
        const size_t perSpan = knots.getDegree() + 2;
        qel_detail::sampleParameters(values, perSpan, t);
        std::vector<QEL_2dPoint> samples(t.size());
        mapped.assign(t.size(), QEL_2dPoint());
        bool sampled = true;
        for (size_t j = 0; j < t.size(); ++j) {
            samples[j] = piece->getPointAt(t[j]);
            // Once a sample fails, the flag stays false and map() is no longer called; the pass is
            // then abandoned below.
            sampled = sampled && finite(samples[j]);
            mapped[j] = sampled ? map(samples[j]) : QEL_2dPoint();
        }
        if (!sampled || !qel_detail::stretchParameters(t, samples, mapped, stretched))
            break;
        const QEL_KnotVector fitKnots = qel_detail::fittingKnots(stretched, perSpan, multiplicities, seam);
        if (!fitKnots.isValid(false))
            break;
        QEL_ListOfDouble weights;
        const bool rational = piece->isRational();
        if (rational)
            piece->getControlWeights(weights);
        // Weights are used only when their number matches the fit's control points; otherwise this
        // pass fits a non-rational curve.
        const bool useWeights = rational && weights.size() == fitKnots.getControlPointCount();
        ListOfQEL_2dPoint points, controlPoints;
        for (QEL_2dPoint const& m : mapped)
            points.Append(m);
        const QEL_ListOfSizeType none;
        const ListOfQEL_2dVector noDerivs;
        const QEL_ListOfDouble noParams;
        if (!QEL_ApproxUtils::evalDeBoorPolygon(points, stretched, none, noDerivs, noParams, noDerivs, noParams,
                                                fitKnots, seam, useWeights ? &weights : nullptr, controlPoints,
                                                m_work.smoothingU))
            break;
        // The history moves on before the new deviation is known, so its last entry belongs to the
        // previous pass.
        history[0] = history[1];
        history[1] = history[2];
        history[2] = lastDeviation - m_work.secondTolerance;
        QEL_NurbsCurve2d_ptr fitted;
        fitted.Create(new QEL_NurbsCurve2d(fitKnots, &controlPoints, useWeights ? &weights : nullptr));
        QEL_CurveOnSurface3d_ptr onResult;
        onResult.Create(new QEL_CurveOnSurface3d(QEL_Curve2d_ptr(fitted), m_result, true, false));
        // If the fit is invalid yet no control point lies outside, x stays at the domain start.
        double deviation = OFFSET_NO_DEVIATION, x = domain.getMin();
        if (!fitted->isValid() || !onResult->isValid()) {
            // Refine under the control point farthest outside the new domain.
            double farthest = 0.0;
            // In a domain of 0 to 1 both ways, control point (1.2, -0.3) is outside by 0.2 in U
            // and 0.3 in V and counts with 0.3.
            for (size_t i = 0; i < controlPoints.size(); ++i) {
                double out = 0.0;
                for (int d = 0; d < 2; ++d)
                    out = std::max(out, std::max(m_domain[d].getMin() - controlPoints[i][d],
                                                 controlPoints[i][d] - m_domain[d].getMax()));
                if (out > farthest) {
                    farthest = out;
                    x = knots.getGrevilleAbscissa(i);
                }
            }
        } else {
            Deviation pass;
            double at = QEL_UNSET;
            pass.value = QEL_DistUtils::evalMaxDist(exact, QEL_Curve3d_ptr(onResult), &pass.onOffset,
                                                    &pass.onResult, &at, nullptr, nullptr, nullptr);
            // A deviation that cannot be measured finishes the piece.
            if (!std::isfinite(pass.value) || pass.value == QEL_UNSET || !std::isfinite(at) || at == QEL_UNSET)
                break;
            deviation = pass.value;
            x = at;
            // The strict comparison keeps the earlier fit on a tie, which is the one made from
            // fewer knots.
            if (deviation < bestDeviation.value) {
                best = fitted;
                bestDeviation = pass;
                bestDeviation.set = true;
            }
        }
        lastDeviation = deviation;
        if (deviation <= m_tolerance ||
            (history[0] < deviation && history[1] < deviation && history[2] < deviation))
            break;
        double y = qel_detail::knotForAbscissa(knots, x, domain);
        // Checked before inserting: a piece that already has as many spans as the limit is fitted
        // once and not refined.
        if (knots.getSpanCount() >= limit || !domain.contains(y, true))
            break;
        // A refusal ends the piece, so one piece adds at most one hit, and its best fit so far is
        // still used.
        if (qel_detail::insertNear(knots, y, m_shortEdge, spans) == qel_detail::KnotInsertion::Refused) {
            ++shortEdgeHits;
            break;
        }
        // Inserting a knot leaves the curve's shape alone but adds a weight, which keeps the
        // number of weights in step with the refined knots.
        if (rational)
            piece->insertKnot(y, 1, OFFSET_KNOT_TOL, false);
    }
    if (!best.IsValid()) {
        // Never fitted: a line, or a cubic through four mapped samples, stands in.
        const size_t n = mapped.size();
        // Fewer than two samples remain when the loop ended before sampling; the mapped ends then
        // serve instead.
        if (n < 2) {
            mapped.clear();
            mapped.push_back(map(piece->getPointAtStart()));
            mapped.push_back(map(piece->getPointAtEnd()));
        }
        const size_t m = mapped.size();
        // The ends of a closed piece coincide, so a line between them would have no length. It
        // gets a one-span cubic whose control points are four samples, for ten samples those at 0,
        // 3, 6 and 9.
        if (seam < 0 || m < 4) {
            best.Create(new QEL_NurbsCurve2d(mapped.front(), mapped.back(), domain));
        } else {
            ListOfQEL_2dPoint points;
            for (size_t k : {size_t(0), (m - 1) / 3, (2 * m - 2) / 3, m - 1})
                points.Append(mapped[k]);
            best.Create(new QEL_NurbsCurve2d(QEL_KnotVector(3, domain), &points, nullptr));
        }
    }
    // Only a larger deviation replaces the shared record. A fallback curve was never measured, so
    // it raises the value to OFFSET_NO_DEVIATION and leaves the points as they were.
    if (bestDeviation.value > deviation.value) {
        deviation.value = bestDeviation.value;
        if (bestDeviation.set) {
            deviation.onResult = bestDeviation.onResult;
            deviation.onOffset = bestDeviation.onOffset;
        }
        deviation.set = true;
    }
    return best;
}

bool QEL_OffsetSurfaceCreator::mapLoopsAndCurves(qel_detail::OffsetSurfaceWork& work)
{
    qel_detail::FaceAccess in, out;
    in.face = work.face;
    in.faces = work.faces;
    const QEL_Surface3d_ptr result(work.best);
    if (work.face.IsValid())
        out.face.Create(new QEL_Face(result, work.face->getGapTolerance(), work.face->getOutsideTolerance()));
    else if (work.faces.IsValid())
        out.faces.Create(new QEL_MultiFace(result, work.faces->getGapTolerance(), work.faces->getOutsideTolerance()));
    // False for a plain surface: the loop below then maps only the free curves, and the bare
    // surface becomes the result.
    const bool isFace = out.face.IsValid() || out.faces.IsValid();

    {
        // Declared before the mapper, so outside evaluation is already on when the mapper samples
        // the result. It ends with this block, before loops are validated, and also on the early
        // return.
        const OutsideEvaluation outside{QEL_Surface3d_ptr(work.input), result};
        const bool accurate = m_deviationTolerance > 0.0 && m_edgeAccuracy;
        OffsetTrimMapper mapper(work, m_deviationTolerance, m_shortEdgeTolerance, accurate);
        // Without any face there is still one round, because the free curves are mapped in round
        // 0.
        const size_t faceCount = work.faceCount > 0 ? work.faceCount : 1;
        for (size_t f = 0; f < faceCount; ++f) {
            const bool trivial = isFace && in.trivialOuter(f);
            const size_t loops = isFace ? in.loopCount(f) : 0;
            const size_t hosts = f == 0 ? m_curves.size() : 0;
            // A later face of a set is appended; face 0 exists from the start.
            const size_t g = f == 0 ? 0 : (isFace ? out.count() : 0);
            // The index is read anew for each face: if face 1 yields no outer loop and nothing is
            // added, face 2 is written to index 1.
            bool outerSet = false;
            size_t start = 0;
            if (trivial) {
                outerSet = qel_detail::takeTrivialOuterLoop(in, f, out, g, result);
                start = 1;
            }
            ListOfListOfQEL_Curve2d_ptr inner;
            // Loops come first, then the free curves: with three loops and two curves, l of 3 and
            // 4 address m_curves 0 and 1.
            for (size_t l = start; l < loops + hosts; ++l) {
                if (l >= loops) {
                    QEL_Curve2d_ptr const& host = m_curves[l - loops];
                    QEL_NurbsCurve2d_ptr nurbs;
                    if (host.IsValid())
                        host->createNurbsCurve(nurbs);
                    // An empty curve is appended too, so the results stay in step with the order
                    // of m_curves.
                    m_resultCurves.Append(QEL_Curve2d_ptr(mapper.mapCurve(nurbs)));
                    continue;
                }
                QEL_FaceLoop_ptr loop = in.loop(f, l);
                ListOfQEL_Curve2d_ptr curves;
                // A loop without trims, or with a single trim that cannot be mapped, counts as
                // incomplete. An incomplete inner loop is dropped, and an incomplete outer loop
                // drops its face.
                bool complete = loop.IsValid() && loop->getTrimCount() > 0;
                for (size_t k = 0; complete && k < loop->getTrimCount(); ++k) {
                    QEL_FaceTrim_ptr trim = loop->getFaceTrim(k);
                    QEL_NurbsCurve2d_ptr nurbs;
                    const QEL_NurbsCurve2d_ptr mapped =
                        trim.IsValid() && trim->createNurbsCurve(nurbs) ? mapper.mapCurve(nurbs) : QEL_NurbsCurve2d_ptr();
                    complete = mapped.IsValid();
                    curves.Append(QEL_Curve2d_ptr(mapped));
                }
                if (l == 0)
                    outerSet = complete && out.setOuter(g, curves);
                else if (complete)
                    inner.Append(curves);
            }
            // A face whose outer loop was refused is no face; the only face fails the method.
            if (isFace && !outerSet) {
                // Even on this return the guard's destructor switches outside evaluation back.
                if (f == 0)
                    return false;
                continue;
            }
            if (inner.size() > 0)
                out.addLoops(g, inner);
        }
        for (size_t k = 0; k < mapper.shortEdgeHits; ++k)
            m_progress.Append(kShortEdge);
        if (mapper.deviation.set && mapper.deviation.value > m_edgeDeviation) {
            m_edgeDeviation = mapper.deviation.value;
            m_edgeDeviationPointOnResult = mapper.deviation.onResult;
            m_edgeDeviationPointOnOffset = mapper.deviation.onOffset;
        }
    }

    if (!isFace) {
        m_result = QEL_Geometry3d_ptr(work.best);
        return true;
    }
    bool loopDeleted = false, faceDeleted = false;
    // Faces and loops are visited from the back, so a deletion does not shift the indices still to
    // come.
    for (size_t f = out.count(); f-- > 0;) {
        for (size_t l = out.loopCount(f); l-- > 0;) {
            QEL_FaceLoop_ptr loop = out.loop(f, l);
            if (!(loop.IsValid() && loop->isValid()) && out.deleteLoop(f, l))
                loopDeleted = true;
        }
        // The only face of a set stays, trivial or not.
        if (out.faces.IsValid() && out.count() > 1 && out.faces->isTrivial(f, 0.0) && out.faces->deleteFace(f))
            faceDeleted = true;
    }
    if (loopDeleted)
        m_progress.Append(kLoopDeleted);
    if (faceDeleted)
        m_progress.Append(kFaceDeleted);
    // Gaps are closed last, when only the loops that stay are left.
    out.closeLoopGaps();
    m_result = out.geometry();
    return m_result.IsValid();
}
