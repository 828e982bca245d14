/*
 * Approximates the exact offset of a NURBS surface by a new NURBS surface, refined knot by knot.
 * runNonTrivialMethod derives knot vectors from the input and the requested degrees and span
 * counts, then loops: it samples the offset, fits a control net, measures the deviation and
 * inserts knots near the worst point. The pass with the smallest deviation is kept and supplies
 * the reported values. A bare surface without curves is returned directly, while faces and curves
 * go on to mapLoopsAndCurves. Throughout the loop the knot vectors, the working copy of the input
 * and the continuity record must receive the same changes.
 */
#include <cmath>
#include <vector>

#include "qel/foundation/Matrix.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/OffsetSurfaceCreator.h"
#include "qel/operators/SurfaceApproxOperator.h"
#include "qel/operators/detail/OffsetSurfaceRefinement.h"
#include "qel/operators/detail/OffsetSurfaceSeams.h"
#include "qel/operators/detail/OffsetSurfaceWork.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/topology/FaceLoop.h"
#include "qel/topology/FaceTrim.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

using qel_detail::OFFSET_KNOT_TOL;
using qel_detail::OFFSET_NO_DEVIATION;

namespace {

// Progress code for a knot refused by insertNear; it does not make the method fail.
const int kShortEdge = 6;

QEL_ParamDirection direction(int d)
{
    return d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
}

bool finite(QEL_3dPoint const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p != QEL_3dPoint::Unset;
}

// Negative values pass, because this test also serves curve parameters and not only distances.
bool measured(double x)
{
    return std::isfinite(x) && x != QEL_UNSET;
}

// The direction along which a side runs (u for the v sides).
int alongSide(int side)
{
    // Sides 0 and 2 run along u, sides 1 and 3 along v. The main loop adds that sides 1 and 2 lie
    // at the upper end of the other direction.
    return side == 0 || side == 2 ? 0 : 1;
}

// The outcome of one pass. The deviation covers the surface and the measured edges, while
// edgeDeviation covers the edges alone and stays 0 when none was measured.
struct Fit {
    QEL_NurbsSurface3d_ptr surface;
    double deviation = OFFSET_NO_DEVIATION;
    double edgeDeviation = 0.0;
    QEL_3dPoint onOffset, onResult, edgeOnOffset, edgeOnResult;
};

// The shortest arc length of each span of knots along d over three iso curves of the offset.
void measureSpans(QEL_Surface3d_ptr const& offset, QEL_KnotVector const& knots, int d, QEL_Interval const& across,
                  qel_detail::SpanLengths& spans)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    // Cleared first, so a knot vector that cannot be read leaves the spans empty instead of stale.
    spans = qel_detail::SpanLengths();
    if (!knots.getCompressedKnotVector(values, multiplicities))
        return;
    // Looks at both borders and the middle of the other direction, since a span can be long on one
    // iso curve and short on another.
    for (double c : {0.0, 0.5, 1.0}) {
        QEL_Curve3d_ptr iso;
        // The iso curve holds direction 1 - d fixed and so runs along d, the direction whose knots
        // are being measured.
        iso.Create(new QEL_CurveOnSurface3d(direction(1 - d), across.getValueAtBarycentricCoordinate(c), offset));
        QEL_ListOfDouble lengths;
        QEL_MeasureUtils::evalArcLength(iso, values, lengths);
        qel_detail::SpanLengths one;
        qel_detail::spanLengths(values, lengths, one);
        if (one.empty())
            continue;
        if (spans.empty())
            spans = one;
        else
            for (size_t k = 0; k < spans.length.size() && k < one.length.size(); ++k)
                spans.length[k] = std::fmin(spans.length[k], one.length[k]);
    }
}

} // namespace

// Both arguments are arrays of two, indexed 0 for u and 1 for v. The method returns false when the
// input is not a NURBS surface or no pass gave a measurable fit.
bool QEL_OffsetSurfaceCreator::runNonTrivialMethod(bool const* fullRange, QEL_Interval const* ranges)
{
    qel_detail::OffsetSurfaceWork work;
    QEL_Surface3d_ptr base;
    // Faces and multi-faces give up their underlying surface here and their loops are dealt with
    // at the end. For a bare surface faceCount is not set, and a count of 0 is what later marks
    // the input as untrimmed.
    if (m_geometry->IsAKindOf(QEL_Face::ClassName())) {
        work.face = QEL_Face_ptr(m_geometry);
        work.faceCount = 1;
        base = work.face->getSurface();
    } else if (m_geometry->IsAKindOf(QEL_MultiFace::ClassName())) {
        work.faces = QEL_MultiFace_ptr(m_geometry);
        work.faceCount = work.faces->getFaceCount();
        base = work.faces->getSurface();
    } else {
        base = QEL_Surface3d_ptr(m_geometry);
    }
    work.input = QEL_NurbsSurface3d_ptr(base);
    if (!work.input.IsValid())
        return false;
    QEL_NurbsSurface3d const& s = *work.input;
    // Built on the whole underlying surface; a partial range is applied when choosing knots and
    // samples.
    work.exact.Create(new QEL_OffsetSurface(base, m_offset));
    const QEL_Surface3d_ptr offset(work.exact);
    for (int d = 0; d < 2; ++d)
        work.ranges[d] = ranges[d];

    // Edges measured against the exact offset's edges.
    bool edge[4] = {false, false, false, false};
    // An untrimmed surface has all four sides checked. For faces, a side counts only if a trim of
    // some outer loop lies on it, as the other sides are not edges of the result.
    if (m_edgeAccuracy && work.faceCount == 0) {
        edge[0] = edge[1] = edge[2] = edge[3] = true;
    } else if (m_edgeAccuracy) {
        for (size_t f = 0; f < work.faceCount; ++f) {
            QEL_FaceLoop_ptr outer = work.face.IsValid() ? work.face->getOuterLoop() : work.faces->getOuterLoop(f);
            for (size_t k = 0; outer.IsValid() && k < outer->getTrimCount(); ++k) {
                QEL_FaceTrim_ptr trim = outer->getFaceTrim(k);
                const int side = trim.IsValid() ? static_cast<int>(trim->getSurfaceSide()) : -1;
                if (side >= 0 && side < 4)
                    edge[side] = true;
            }
        }
    }
    QEL_Curve3d_ptr exactEdge[4];
    for (int side = 0; side < 4; ++side) {
        if (!edge[side])
            continue;
        QEL_CurveOnSurface3d_ptr e;
        e.Create(new QEL_CurveOnSurface3d(static_cast<QEL_SurfaceSide>(side), offset));
        const int along = alongSide(side);
        // Cut to the range along the edge, so that it covers the same stretch as the edge of the
        // fitted surface.
        if (!fullRange[along])
            e->trim(ranges[along]);
        exactEdge[side] = QEL_Curve3d_ptr(e);
    }

    // Points into work, so the later capping of the seam order is also seen by mapLoopsAndCurves.
    int* seam = work.seam;
    QEL_KnotVector knots[2];
    for (int d = 0; d < 2; ++d) {
        // A partial range does not close on itself, so its seam order is -1.
        seam[d] = fullRange[d] ? s.getSeamContinuity(direction(d), 1.490116119385e-08) : -1;
        knots[d] = s.getKnotVector(direction(d));
        if (!fullRange[d]) {
            knots[d].trimDomain(ranges[d], OFFSET_KNOT_TOL);
            // After trimming, both ends are clamped so the knot vector starts and ends exactly at
            // the range.
            knots[d].clampKnotVector(QEL_CURVE_START);
            knots[d].clampKnotVector(QEL_CURVE_END);
        }
    }

    // What the input's degrees and spans allow.
    bool mustApproximate = false, mayRefine = false, roomForSpans[2] = {false, false};
    // In these settings 0 means not requested. A fixed degree of 3 on an input of degree 5 forces
    // an approximation, while a minimum degree of 3 on degree 2 only calls for raising the degree.
    for (int d = 0; d < 2; ++d) {
        const size_t p = knots[d].getDegree(), n = knots[d].getSpanCount();
        const bool low = p < m_fixDegree[d] || (m_fixDegree[d] == 0 && p < m_minDegree);
        const bool high = m_fixDegree[d] != 0 && p > m_fixDegree[d];
        // With no fixed or maximum count, 4 spans under a limit of 10 leave room, but only if a
        // positive tolerance gives a reason to refine.
        roomForSpans[d] = n < m_fixNSegments[d] ||
                          (m_fixNSegments[d] == 0 && m_deviationTolerance > 0.0 &&
                           (n < m_maxNSegments[d] || (m_maxNSegments[d] == 0 && n < m_limitNSegments[d])));
        const bool many = (m_fixNSegments[d] != 0 && n > m_fixNSegments[d]) ||
                          (m_maxNSegments[d] != 0 && n > m_maxNSegments[d]);
        mustApproximate = mustApproximate || high || many;
        mayRefine = mayRefine || low || roomForSpans[d];
    }
    QEL_NurbsSurface3d_ptr work2;
    // The working copy goes through the same trimming, degree raising and knot insertion as the
    // knot vectors, so its weights keep matching them. When spans or degree must shrink that match
    // is lost, and no copy is made.
    if (!mustApproximate && (!fullRange[0] || !fullRange[1] || mayRefine)) {
        work2 = QEL_NurbsSurface3d_ptr(s.clone());
        for (int d = 0; d < 2 && work2.IsValid(); ++d)
            if (!fullRange[d]) {
                work2->trim(direction(d), ranges[d]);
                work2->convertToClamped(direction(d), QEL_CURVE_BOTH_ENDS);
            }
    }
    QEL_NurbsSurface3d const& weightSource = work2.IsValid() ? *work2 : s;
    bool rational = !mustApproximate && s.isTrueRational();
    if (rational) {
        QEL_MatrixOfDouble weights;
        weightSource.getControlWeights(weights);
        QEL_ListOfDouble rows, columns;
        double pivot = 0.0;
        // The test applies only above 900 weights: a 30 by 30 net skips it, a 31 by 30 net does
        // not. If it fails, the result is fitted without weights.
        if (weights.size() > 900 && !QEL_ApproxUtils::isDecomposable(weights, rows, columns, pivot))
            rational = false;
    }

    QEL_ApproxUtils::Weight smoothing[2];
    qel_detail::SpanLengths spans[2];
    for (int d = 0; d < 2; ++d) {
        QEL_KnotVector& k = knots[d];
        k.clampKnotVector(QEL_CURVE_START);
        k.clampKnotVector(QEL_CURVE_END);
        const size_t p = k.getDegree(), f = m_fixDegree[d];
        // Gives the degree to raise to, or 0 for none. Degree 2 with nothing fixed and a minimum
        // of 3 gives 3; a fixed degree of 5 gives 5; degree 4 with a fixed degree of 3 gives 0 and
        // goes to the reduction below.
        const size_t raiseTo = f == 0 && p < m_minDegree ? m_minDegree : f != 0 && p < f ? f : 0;
        if (raiseTo != 0) {
            k.raiseDegree(raiseTo);
            if (work2.IsValid())
                work2->raiseDegree(direction(d), raiseTo);
        } else if (f != 0 && p > f) {
            k.reduceDegree(f, true);
            // A surface of degree f cannot promise more than order f - 1 at a simple knot, so a
            // seam order of 2 drops to 1 for degree 2. The cast to int keeps -1 from being
            // compared as a huge unsigned number.
            seam[d] = seam[d] < static_cast<int>(f) - 1 ? seam[d] : static_cast<int>(f) - 1;
        }
        // The fixed count goes before the maximum: 12 spans become 8 with 8 fixed, or 10 with only
        // a maximum of 10. A result of 0 leaves the spans alone.
        const size_t target = m_fixNSegments[d] != 0 && k.getSpanCount() > m_fixNSegments[d] ? m_fixNSegments[d]
                              : m_maxNSegments[d] != 0 && k.getSpanCount() > m_maxNSegments[d]
                                  ? m_maxNSegments[d]
                                  : 0;
        QEL_ListOfDouble values;
        QEL_ListOfSizeType multiplicities;
        if (target != 0 && k.getCompressedKnotVector(values, multiplicities) && values.size() > 1) {
            size_t last = values.size() - 1;
            ListOfQEL_ListOfDouble companions;
            QEL_Curve3dApproxOperator::setSegments(target, 0, last, values, multiplicities, companions);
            QEL_KnotVector rebuilt(k.getDegree(), values, multiplicities);
            // An invalid rebuilt vector is dropped and the longer one stays in use.
            if (rebuilt.isValid(false))
                k = rebuilt;
        }
        // Measured only after degree and spans are settled, because the lengths belong to exactly
        // these knots. Without a tolerance or room for more spans the list stays empty.
        if (m_shortEdgeTolerance > 0.0 && roomForSpans[d])
            measureSpans(offset, k, d, ranges[1 - d], spans[d]);
    }
    for (int d = 0; d < 2; ++d) {
        // A fixed count wins over a maximum, and the general limit applies when neither is set.
        work.segmentLimit[d] = m_fixNSegments[d] != 0   ? m_fixNSegments[d]
                               : m_maxNSegments[d] != 0 ? m_maxNSegments[d]
                                                        : m_limitNSegments[d];
        // Degree 5 and below get no smoothing. Above that, the weight used depends on whether the
        // direction has a seam.
        const bool smooth = knots[d].getDegree() > 5;
        smoothing[d] = !smooth ? QEL_ApproxUtils::Weight(0.0, 0.0, 0.0)
                       : seam[d] < 0 ? QEL_ApproxUtils::Weight(0.01, 0.0, 0.0)
                                     : QEL_ApproxUtils::Weight(0.0, 0.0, 0.01);
    }
    work.smoothingU = smoothing[0];
    // One hundredth of the tolerance, so 0.001 gives 0.00001. It is also the smallest gain that
    // counts as progress in the loop.
    const double tau = m_deviationTolerance > 0.0 ? 0.01 * m_deviationTolerance
                                                  : 0.1 * QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE;
    work.secondTolerance = tau;
    qel_detail::SeamRecord record;
    if (!mustApproximate) {
        // The record must come from the surface that already has the raised degree and the trimmed
        // knots, or its indices would not fit.
        QEL_NurbsSurface3d_ptr source = work2.IsValid() ? work2 : work.input;
        determineC0data(record.parameters, record.prevKnots, record.nextKnots, record.indices, record.c1Rows,
                        record.g1Rows, source);
    }
    // Taken after the degree changes, so the sampling density follows the degree of the result.
    const size_t degree0[2] = {knots[0].getDegree(), knots[1].getDegree()};

    // Holds the deviations of the three passes before the current one, each lowered by tau. Real
    // values fill all three slots from the fourth pass on.
    double history[3] = {OFFSET_NO_DEVIATION, OFFSET_NO_DEVIATION, OFFSET_NO_DEVIATION};
    double lastDeviation = OFFSET_NO_DEVIATION;
    Fit best;
    bool done[2] = {false, false};
    while (!done[0] || !done[1]) {
        // Each pass assumes it is the last; only a knot actually inserted at the bottom asks for
        // another. A break anywhere in the loop keeps the best earlier fit.
        done[0] = done[1] = true;
        QEL_ListOfDouble t[2], stretched[2];
        QEL_KnotVector fitKnots[2];
        bool sampled = true;
        for (int d = 0; d < 2 && sampled; ++d) {
            QEL_ListOfDouble values;
            QEL_ListOfSizeType multiplicities;
            if (!knots[d].getCompressedKnotVector(values, multiplicities)) {
                sampled = false;
                break;
            }
            const size_t count = knots[d].getControlPointCount();
            // Small nets are sampled more densely. With degree 3, 10 control points give 6 samples
            // per span, 20 give 4 by integer division, and 30 give 3.
            const size_t perSpan = count < 18 ? 2 * degree0[d] : count < 26 ? 3 * degree0[d] / 2 : degree0[d];
            qel_detail::sampleParameters(values, perSpan, t[d]);
            // The samples for one direction run along the middle of the other, so one line stands
            // for the whole surface when the parameters are stretched.
            const double mid = ranges[1 - d].getMid();
            std::vector<QEL_3dPoint> basePoints(t[d].size()), offsetPoints(t[d].size());
            for (size_t j = 0; j < t[d].size() && sampled; ++j) {
                const double u = d == 0 ? t[d][j] : mid, v = d == 0 ? mid : t[d][j];
                // A sample that cannot be evaluated would spoil the fit.
                sampled = work.exact->evalPointPairAt(u, v, basePoints[j], offsetPoints[j]) &&
                          finite(basePoints[j]) && finite(offsetPoints[j]);
            }
            // Produces a second parameter list matching t entry by entry: the offset is evaluated
            // at t, the fitted surface at the stretched values.
            sampled = sampled && qel_detail::stretchParameters(t[d], basePoints, offsetPoints, stretched[d]);
            if (sampled)
                fitKnots[d] = qel_detail::fittingKnots(stretched[d], perSpan, multiplicities, seam[d]);
        }
        if (!sampled || !fitKnots[0].isValid(false) || !fitKnots[1].isValid(false))
            break;

        MatrixOfQEL_3dPoint net;
        // Rows follow u and columns follow v. The same net serves the fit and, further down, the
        // deviation measurement.
        QEL_ConstructionUtils::evalNet(offset, t[0], t[1], net);
        bool netFinite = net.rowCount() == t[0].size() && net.columnCount() == t[1].size();
        for (size_t k = 0; k < net.size() && netFinite; ++k)
            netFinite = finite(net[k]);
        if (!netFinite)
            break;
        QEL_MatrixOfDouble weights;
        bool useWeights = rational;
        if (useWeights) {
            QEL_NurbsSurface3d const& w = work2.IsValid() ? *work2 : s;
            // Read again in each pass, because inserted knots enlarge the weight net of the
            // working copy.
            w.getControlWeights(weights);
            // Weights that do not fit the knot vectors are dropped rather than misread.
            useWeights = weights.rowCount() == fitKnots[0].getControlPointCount() &&
                         weights.columnCount() == fitKnots[1].getControlPointCount();
        }
        MatrixOfQEL_3dPoint controlNet;
        const QEL_ListOfSizeType none;
        const MatrixOfQEL_3dVector noDerivs;
        const QEL_ListOfDouble noParams;
        // The derivative lists are all empty, so only the sampled points, the seam orders, the
        // weights and the smoothing shape the net.
        if (!QEL_ApproxUtils::evalDeBoorNet(net, stretched[0], stretched[1], none, none, noDerivs, noParams, noDerivs,
                                            noParams, noDerivs, noParams, noDerivs, noParams, noDerivs, noDerivs,
                                            noDerivs, noDerivs, fitKnots[0], fitKnots[1], seam[0], seam[1],
                                            useWeights ? &weights : nullptr, controlNet, smoothing[0], smoothing[1],
                                            false))
            break;
        bool netOk = true;
        for (size_t k = 0; k < controlNet.size() && netOk; ++k)
            netOk = finite(controlNet[k]);
        if (!netOk)
            break;
        history[0] = history[1];
        history[1] = history[2];
        // lastDeviation still belongs to the previous pass here; it is updated after this pass has
        // been measured.
        history[2] = lastDeviation - tau;
        QEL_NurbsSurface3d_ptr fitted;
        fitted.Create(new QEL_NurbsSurface3d(fitKnots[0], fitKnots[1], &controlNet, useWeights ? &weights : nullptr));
        if (!fitted->isValid())
            break;
        // The continuity repair changes the fitted surface, so it has to come before the
        // measurement. The parameters are first carried over to the fit's own knots.
        if (!mustApproximate) {
            updateC0parameters(record.parameters, record.prevKnots, record.nextKnots, record.indices, fitKnots);
            restoreC0conti(record.parameters, record.prevKnots, record.nextKnots, record.indices, record.c1Rows,
                           record.g1Rows, fitted);
        }
        const QEL_Surface3d_ptr result(fitted);
        MatrixOfQEL_3dPoint resultNet;
        // The fitted surface is evaluated at the stretched values, so resultNet and net hold
        // corresponding points at equal indices.
        QEL_ConstructionUtils::evalNet(result, stretched[0], stretched[1], resultNet);
        Fit pass;
        pass.surface = fitted;
        QEL_2dPoint atOffset, atResult;
        pass.deviation = QEL_DistUtils::evalMaxDist(offset, result, t[0], t[1], stretched[0], stretched[1], net,
                                                    resultNet, &pass.onOffset, &pass.onResult, &atOffset, &atResult);
        // A deviation that cannot be measured ends the refinement (an earlier best stays).
        if (!measured(pass.deviation))
            break;
        for (int side = 0; side < 4; ++side) {
            if (!edge[side])
                continue;
            QEL_Curve3d_ptr resultEdge;
            resultEdge.Create(new QEL_CurveOnSurface3d(static_cast<QEL_SurfaceSide>(side), result));
            QEL_3dPoint onExact, onFit;
            double te = QEL_UNSET, tf = QEL_UNSET;
            const double dist =
                QEL_DistUtils::evalMaxDist(exactEdge[side], resultEdge, &onExact, &onFit, &te, &tf, nullptr, nullptr);
            // An edge that cannot be measured is only passed over, unlike the surface deviation,
            // which ends the loop.
            if (!measured(dist) || !measured(te) || !measured(tf))
                continue;
            if (dist > pass.edgeDeviation) {
                pass.edgeDeviation = dist;
                pass.edgeOnOffset = onExact;
                pass.edgeOnResult = onFit;
            }
            // An edge worse than the interior also takes over the place of refinement, so the next
            // knots are inserted near it.
            if (dist > pass.deviation) {
                pass.deviation = dist;
                pass.onOffset = onExact;
                pass.onResult = onFit;
                const int along = alongSide(side), fixed = 1 - along;
                const bool atEnd = side == 1 || side == 2;
                double o[2], r[2];
                // Turns the edge parameter into a surface point. On side 2, u is te and v is the
                // upper end of the v range; the result's point uses the fitted domain instead, as
                // the two parameterizations differ.
                o[fixed] = atEnd ? ranges[fixed].getMax() : ranges[fixed].getMin();
                r[fixed] = atEnd ? fitKnots[fixed].getDomain().getMax() : fitKnots[fixed].getDomain().getMin();
                o[along] = te;
                r[along] = tf;
                atOffset = QEL_2dPoint(o[0], o[1]);
                atResult = QEL_2dPoint(r[0], r[1]);
            }
        }
        lastDeviation = pass.deviation;
        // On a tie the earlier pass stays, which is the one with fewer knots.
        if (pass.deviation < best.deviation)
            best = pass;

        bool open[2];
        // A direction stays open while it is under its limit and either has a fixed count to reach
        // or misses the tolerance. With 8 spans, a limit of 20 and a tolerance of 0.01, a
        // deviation of 0.02 keeps it open and 0.01 closes it.
        for (int d = 0; d < 2; ++d)
            open[d] = !(knots[d].getSpanCount() >= work.segmentLimit[d] ||
                        (m_fixNSegments[d] == 0 && (m_deviationTolerance <= 0.0 || pass.deviation <= m_deviationTolerance)));
        // Stops when none of the last three passes was beaten by at least tau. With tau 0.00001
        // and three passes at 0.0100, a new value of 0.009995 ends the refinement.
        if ((open[0] || open[1]) && history[0] < pass.deviation && history[1] < pass.deviation &&
            history[2] < pass.deviation)
            open[0] = open[1] = false;
        if (!open[0] && !open[1])
            break;

        // Refine where the fit's normal curvature differs most from the offset's.
        QEL_Surface3dPoint po, pn;
        const bool curved = offset->evalSurfacePointAt(atOffset.x, atOffset.y, po, 2) &&
                            result->evalSurfacePointAt(atResult.x, atResult.y, pn, 2);
        // Stays 0 when the curvature cannot be evaluated, which reads as a poor match and leaves
        // the open directions open.
        double ratio[2] = {0.0, 0.0};
        for (int d = 0; d < 2 && curved; ++d) {
            if (!open[d])
                continue;
            const QEL_2dVector w = d == 0 ? QEL_2dVector(1.0, 0.0) : QEL_2dVector(0.0, 1.0);
            const double ko = po.getNormalCurvature(w), kn = pn.getNormalCurvature(w);
            // Two nearly flat curvatures count as equal. Otherwise the ratio is brought to at most
            // 1, so 0.5 against 0.25 gives 0.5 whichever is larger. Opposite signs give a negative
            // ratio and rank as the worst match.
            double r = std::fabs(ko) <= 0.0001 ? (std::fabs(kn) <= 0.0001 ? 1.0 : ko / kn) : kn / ko;
            if (r > 1.0)
                r = 1.0 / r;
            ratio[d] = std::isfinite(r) ? r : 0.0;
        }
        // With both directions open, ratios of 0.9 and 0.8 refine both, and 0.9 and 0.999 refine
        // only u. If both exceed 0.995, only the smaller one is refined: 0.999 and 0.998 choose v.
        if (!open[0] || ratio[0] <= 0.995) {
            if (open[1] && ratio[1] > 0.995)
                open[1] = false;
        } else if (!open[1] || ratio[1] <= 0.995 || ratio[1] < ratio[0]) {
            open[0] = false;
        } else {
            open[1] = false;
        }

        const double at[2] = {atOffset.x, atOffset.y};
        for (int d = 0; d < 2; ++d) {
            if (!open[d])
                continue;
            double y = qel_detail::knotForAbscissa(knots[d], at[d], ranges[d]);
            const double c = ranges[d].getBarycentricCoordinateOf(y);
            // Keeps new knots away from the outer 0.1 percent at each end: on a range of 0 to 10,
            // a knot at 0.005 is skipped. The negated test also rejects NaN.
            if (!(c >= 0.001 && c <= 0.999))
                continue;
            if (qel_detail::insertNear(knots[d], y, m_shortEdgeTolerance, spans[d]) ==
                qel_detail::KnotInsertion::Refused) {
                // The refused direction stays done, but the other one can still bring on a further
                // pass.
                m_progress.Append(kShortEdge);
                continue;
            }
            // Without the same knot in the working copy, its weight net would no longer match in
            // size and the next pass would drop the weights.
            if (work2.IsValid())
                work2->insertKnot(direction(d), y, 1, OFFSET_KNOT_TOL, false);
            if (!mustApproximate)
                updateC0indices(record.indices, record.c1Rows, record.g1Rows, direction(d), knots[d].getKnotIndex(y));
            done[d] = false;
        }
    }

    if (!best.surface.IsValid())
        return false;
    // Published from the best pass, which need not be the last one.
    m_surfaceDeviation = best.deviation;
    m_surfaceDeviationPointOnOffset = best.onOffset;
    m_surfaceDeviationPointOnResult = best.onResult;
    m_edgeDeviation = best.edgeDeviation;
    m_edgeDeviationPointOnOffset = best.edgeOnOffset;
    m_edgeDeviationPointOnResult = best.edgeOnResult;
    for (int d = 0; d < 2; ++d) {
        const size_t spanCount = best.surface->getSpanCount(direction(d));
        // Refinement can stop before a fixed count is reached, so the missing spans are added now:
        // 8 requested and 5 present adds 3.
        if (m_fixNSegments[d] != 0 && spanCount < m_fixNSegments[d])
            QEL_SurfaceApproxOperator::addSegments(m_fixNSegments[d] - spanCount, direction(d), best.surface);
        // The fitted surface is a new object, so the input's setting for evaluation outside the
        // domain is copied for each direction.
        best.surface->enableOutsideEvaluation(direction(d), s.isOutsideEvaluable(direction(d)));
    }
    work.best = best.surface;
    // Trim loops and curves still refer to the old parameters and must be carried over to the new
    // surface; only without both is the surface itself the result.
    if (work.faceCount == 0 && m_curves.size() == 0) {
        m_result = QEL_Geometry3d_ptr(best.surface);
        return true;
    }
    return mapLoopsAndCurves(work);
}
