/*
 * Relates the parameters along the surface's sides to those of the neighbouring strips, then runs
 * the alignment steps with them. For one side, correlate turns the fit parameters into strip
 * parameters by plain copy, linear mapping, projection or comparison of a measured quantity;
 * projection falls back on the last of these. Except for a side that uses its own boundary, it
 * then trims the strip to the stretch in use. align reads the parameters of the sides from the
 * run, so it must come after correlation, and it works on a copy of the control net.
 */
#include <algorithm>
#include <cmath>

#include "qel/fitting/AlignUtils.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/math/Unset.h"
#include "qel/operators/SurfaceAlignOperator.h"
#include "qel/operators/detail/SurfaceAlignRun.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/SurfaceCurveStrip.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace {

// 45 degrees; a sharper turn between two tangents counts as a kink.
constexpr double kinkAngle = 0.7853981633974483;
// 0.1 degrees in radians.
constexpr double flexureTolerance = 0.0017453292519943296;

// Presents side s of the surface as a curve, as the projection and measuring functions take
// curves.
QEL_Curve3d_ptr boundaryCurve(QEL_NurbsSurface3d_ptr const& surface, int s)
{
    QEL_CurveOnSurface3d_ptr boundary;
    boundary.Create(new QEL_CurveOnSurface3d(static_cast<QEL_SurfaceSide>(s), QEL_Surface3d_ptr(surface)));
    return QEL_Curve3d_ptr(boundary);
}

// Evaluates from one side, so that both tangents at a kink can be obtained. At least the first
// derivative is requested because it is what gets returned; on failure the result is Unset and the
// point is left untouched.
QEL_3dVector tangentAt(QEL_Strip const& strip, double t, std::size_t depth, QEL_LimitSide side, QEL_3dPoint* at)
{
    QEL_Curve3dPoint point;
    if (!strip.evalCurvePointAt(t, point, std::max<std::size_t>(depth, 1), side))
        return QEL_3dVector::Unset;
    if (at != nullptr)
        *at = point.Position();
    return point.Derivative(1);
}

bool kinked(QEL_3dVector const& a, QEL_3dVector const& b)
{
    // A missing or zero tangent has no direction to compare, so it counts as no kink.
    if (a == QEL_3dVector::Unset || b == QEL_3dVector::Unset || a.Length() == 0.0 || b.Length() == 0.0)
        return false;
    return a.Angle(b) > kinkAngle;
}

} // namespace

void QEL_SurfaceAlignOperator::correlate(Run& run, int s)
{
    // A negative continuity means nothing is demanded on this side, and a plane has no parameters
    // to match.
    if (run.continuity[s] < 0 || m_planes[s] || !m_strips[s].IsValid())
        return;
    const int a = Run::along(s);
    QEL_ListOfDouble const& P = run.fit[a];
    QEL_ListOfDouble& S = run.stripPar[s];
    if (run.ownBoundary[s]) {
        S = P;
        return;
    }
    if (!run.piece[s].isValid() || P.size() == 0)
        return;
    // The projection writes by index and relies on this size.
    S.resize(P.size());
    if (m_adopt[s]) {
        // The columns follow the strip linearly, through the weights' rational mapping when there is one.
        const double rho = useCopy(run, s);
        // The rational mapping keeps both ends and shifts the inside: with rho = 2, t = 0.5
        // becomes 1 / 1.5, about 0.667, while 0 and 1 stay. useCopy has to run before this loop,
        // as it may replace the piece read here.
        for (size_t i = 0; i < P.size(); ++i) {
            const double t = run.domain[a].getBarycentricCoordinateOf(P[i]);
            S[i] = run.piece[s].getValueAtBarycentricCoordinate(rho == 1.0 ? t : t * rho / (1.0 - (1.0 - rho) * t));
        }
    } else if (m_correlation[s] == QEL_ApproxUtils::KeepParameters) {
        correlateByProjection(run, s);
    } else {
        correlateByQuantity(run, s, m_correlation[s]);
    }
    fitStripToPiece(run, s);
}

// Matches the weights along the side with those of the copied curve or surface and, where it can,
// puts a strip on that copy in place of the old one. Returns the ratio for the caller's rational
// mapping; 1.0 means linear.
double QEL_SurfaceAlignOperator::useCopy(Run& run, int s)
{
    QEL_NurbsCurve3d_ptr const& curve = run.curveCopy[s];
    QEL_NurbsSurface3d_ptr const& base = run.surfaceCopy[s];
    if (!curve.IsValid() && !base.IsValid())
        return 1.0;
    QEL_NurbsSurface3d& surface = *run.surface;
    const QEL_ParamDirection a = Run::along(s);
    const size_t n = surface.getControlPointCount(a);
    // Weight of control point i along side k of a net, the row counted from the side's end.
    const auto weightOn = [](QEL_NurbsSurface3d const& net, int k, size_t i) {
        const QEL_ParamDirection across = Run::across(k);
        const size_t row = Run::end(k) == QEL_CURVE_START ? 0 : net.getControlPointCount(across) - 1;
        return Run::along(k) == QEL_PARAM_U ? net.getControlWeight(i, row) : net.getControlWeight(row, i);
    };
    const size_t copyCount = curve.IsValid() ? curve->getControlPointCount()
                                              : base->getControlPointCount(Run::along(run.copySide[s]));
    double rho = 1.0;
    // Weights are carried over point by point, so both sides need the same number of control
    // points.
    if ((surface.isRational() || (curve.IsValid() ? curve->isRational() : base->isRational())) && n == copyCount &&
        n >= 2) {
        // The corner weights also belong to the adjacent sides, so the surface keeps them and
        // passes them to the copy as its end weights. Only the inner ones, 1 to n - 2, are then
        // taken from the copy.
        const double w0 = surface.isRational() ? weightOn(surface, s, 0) : 1.0;
        const double w1 = surface.isRational() ? weightOn(surface, s, n - 1) : 1.0;
        if (curve.IsValid() && curve->setRational(true))
            curve->setLimitWeights(w0, w1, &rho);
        else if (base.IsValid() && base->setRational(true))
            base->setLimitWeights(run.copySide[s], w0, w1, &rho);
        surface.setRational(true);
        const QEL_ParamDirection across = Run::across(s);
        const size_t row = Run::end(s) == QEL_CURVE_START ? 0 : surface.getControlPointCount(across) - 1;
        for (size_t i = 1; i + 1 < n; ++i) {
            const double w = curve.IsValid() ? curve->getControlWeight(i) : weightOn(*base, run.copySide[s], i);
            if (a == QEL_PARAM_U)
                surface.setControlWeight(i, row, w);
            else
                surface.setControlWeight(row, i, w);
        }
    }
    QEL_Strip_ptr replacement;
    // A curve carries position but no cross derivatives, so it serves for continuity 0 only;
    // higher orders need the copied surface.
    if (run.continuity[s] == 0 && curve.IsValid()) {
        replacement.Create(new QEL_CurveSetStrip(QEL_Curve3d_ptr(curve)));
        replacement->setCrossDerivativeDepth(0);
    } else if (base.IsValid()) {
        QEL_CurveOnSurface3d_ptr side;
        side.Create(new QEL_CurveOnSurface3d(run.copySide[s], QEL_Surface3d_ptr(base)));
        replacement.Create(new QEL_SurfaceCurveStrip(QEL_SurfaceCurve_ptr(side)));
        replacement->setCrossDerivativeDepth(run.continuity[s]);
    }
    if (replacement.IsValid()) {
        m_strips[s] = replacement;
        // The copy shares the surface's parameters, so the piece becomes the side's own domain and
        // the mapping is linear again.
        run.piece[s] = run.domain[a];
        rho = 1.0;
    }
    return rho;
}

// Projects the side's points onto the strip and takes the parameters of the feet. The result must
// run steadily in the piece's direction on an open strip; otherwise relative arc length is used.
// The caller has checked that the fit list is not empty.
void QEL_SurfaceAlignOperator::correlateByProjection(Run& run, int s)
{
    const int a = Run::along(s);
    QEL_ListOfDouble const& P = run.fit[a];
    QEL_ListOfDouble& S = run.stripPar[s];
    QEL_Strip_ptr const& strip = m_strips[s];
    QEL_Interval const& piece = run.piece[s];
    const QEL_Curve3d_ptr boundary = boundaryCurve(run.surface, s);
    const QEL_Curve3d_ptr target(strip);
    bool bad = false;
    for (size_t i = 0; i < P.size() && !bad; ++i) {
        QEL_3dPoint foot;
        double t = QEL_UNSET;
        double dist = QEL_UNSET;
        QEL_DistUtils::closestPoint(boundary->getPointAt(P[i]), target, foot, &t, &dist, nullptr);
        S[i] = t;
        // Written as a negation so that a NaN distance counts as a failure too. The first failure
        // ends the loop.
        bad = t == QEL_UNSET || !(dist <= m_projectionLimit);
    }
    const size_t n = S.size();
    // The ends are snapped on a closed strip only if the fit list reaches the domain's ends
    // exactly.
    const bool startEqual = P[0] == run.domain[a][0];
    const bool endEqual = P[n - 1] == run.domain[a][1];
    if (!bad && run.stripClosed[s]) {
        // On a closed strip an end may have projected across the seam.
        const auto snap = [&](size_t i, double end) {
            // An end keeps its projection only if it lies clearly apart from the piece's end and
            // inside the piece. On a strip closed over [0,10], a start projected to 10 is the same
            // point as 0 and becomes 0.
            const bool apart = strip->getPointAt(S[i]).Dist(strip->getPointAt(end)) >= m_distanceTolerance;
            if (!(apart && piece.contains(S[i])))
                S[i] = end;
        };
        if (startEqual)
            snap(0, piece[0]);
        if (endEqual)
            snap(n - 1, piece[1]);
    } else if (!bad) {
        const double e = strip->getParameterSnapTolerance();
        if (std::fabs(S[0] - piece[0]) < e)
            S[0] = piece[0];
        if (std::fabs(S[n - 1] - piece[1]) < e)
            S[n - 1] = piece[1];
        // Projections that fold back would give the fit parameters out of order, so they are
        // refused.
        bad = piece.isDecreasing() ? !S.isDescending(e) : !S.isAscending(e);
    }
    if (bad) {
        correlateByQuantity(run, s, QEL_ApproxUtils::RelativeArcLength);
        return;
    }
    // In a direction with a seam the ends are left where they projected.
    if (run.seam[a] < 0)
        stretchEnds(run, s);
}

// Moves the first and last strip parameters onto the piece's ends; m_stretch decides how far the
// correction reaches inwards. 1 moves the two ends alone, a value from 2 to below half the count
// fades it out over that many values, and other values rescale the whole list.
void QEL_SurfaceAlignOperator::stretchEnds(Run& run, int s) const
{
    QEL_ListOfDouble& S = run.stripPar[s];
    QEL_Interval const& piece = run.piece[s];
    const size_t n = S.size();
    const size_t k = m_stretch;
    if (n < 2)
        return;
    if (k == 1) {
        S[0] = piece[0];
        S[n - 1] = piece[1];
    } else if (k >= 2 && k < (n + 1) / 2) { // 2k < n without overflow
        // Only the k values next to each end absorb its snapping, quadratically fading inwards.
        const auto fade = [&](size_t endIndex, size_t innerIndex, double target, bool fromEnd) {
            if (S[endIndex] == target)
                return;
            // Taken before the end value changes, as the fading is measured on the old positions.
            // With k = 2, a list starting 1, 2, 3 and target 0, delta is -1 and the middle value
            // has t = 0.5, so it becomes 1.75; the 3 stays.
            const QEL_Interval range(S[innerIndex], S[endIndex]);
            const double delta = target - S[endIndex];
            S[endIndex] = target;
            if (!range.isValid() || range.isCollapsed())
                return;
            for (size_t i = 1; i < k; ++i) {
                double& value = S[fromEnd ? n - 1 - i : i];
                const double t = range.getBarycentricCoordinateOf(value);
                value += delta * t * t;
            }
        };
        // As 2k is less than n, the two fades touch separate values, and the second one's inner
        // reference has not been moved by the first.
        fade(0, k, piece[0], false);
        fade(n - 1, n - 1 - k, piece[1], true);
    } else {
        const QEL_Interval range(S[0], S[n - 1]);
        if (range == piece)
            return;
        const bool usable = range.isValid() && !range.isCollapsed();
        for (size_t i = 1; i + 1 < n; ++i) {
            // If the old range has no length, the values are spread evenly by index: five of them
            // get 0, 0.25, 0.5, 0.75 and 1.
            const double t = usable ? range.getBarycentricCoordinateOf(S[i]) : double(i) / double(n - 1);
            S[i] = piece.getValueAtBarycentricCoordinate(t);
        }
        S[0] = piece[0];
        S[n - 1] = piece[1];
    }
}

// Measures a quantity along the side, makes it relative, and looks up the strip parameters in the
// piece that have the same relative values. The stored list is replaced only when both size checks
// pass.
void QEL_SurfaceAlignOperator::correlateByQuantity(Run& run, int s, int type) const
{
    const int a = Run::along(s);
    QEL_ListOfDouble P = run.fit[a];
    QEL_Interval const& piece = run.piece[s];
    QEL_Strip_ptr const& strip = m_strips[s];
    const QEL_Curve3d_ptr boundary = boundaryCurve(run.surface, s);
    const bool startEqual = P[0] == run.domain[a][0];
    const bool endEqual = P[P.size() - 1] == run.domain[a][1];
    // On a closed side the fit list may omit the domain's ends, but the relative values need the
    // full length. For the domain [0,1], a list 0.25, 0.75 is measured as 0, 0.25, 0.75, 1, and
    // the two extra results are removed again at the end.
    const bool addStart = run.closed[a] && !startEqual;
    const bool addEnd = run.closed[a] && !endEqual;
    if (addStart)
        P.Prepend(run.domain[a][0]);
    if (addEnd)
        P.Append(run.domain[a][1]);
    QEL_ListOfDouble Q;
    QEL_ListOfDouble R;
    QEL_ListOfDouble S(run.stripPar[s]);
    S.resize(P.size());
    const double weight = m_correlationParameter[s];
    switch (type) {
    case QEL_ApproxUtils::RelativeFlexure: QEL_MeasureUtils::evalFlexure(boundary, P, Q); break;
    case QEL_ApproxUtils::ArcLengthFlexureMixture: QEL_MeasureUtils::evalMixture(weight, boundary, P, Q); break;
    case QEL_ApproxUtils::ConstantULines: QEL_MeasureUtils::evalParGrowth(QEL_PARAM_U, boundary, P, Q); break;
    case QEL_ApproxUtils::ConstantVLines: QEL_MeasureUtils::evalParGrowth(QEL_PARAM_V, boundary, P, Q); break;
    default: QEL_MeasureUtils::evalArcLength(boundary, P, Q); break;
    }
    if (Q.size() != P.size())
        return;
    QEL_MeasureUtils::getRelQuantity(Q, R, run.reversed[s]);
    // This switch inverts the one above, so a type must be handled alike in both; types not listed
    // use arc length in each.
    switch (type) {
    case QEL_ApproxUtils::RelativeFlexure:
        QEL_MeasureUtils::getParamsOfRelFlexure(strip, R, S, &piece, flexureTolerance);
        break;
    case QEL_ApproxUtils::ArcLengthFlexureMixture:
        QEL_MeasureUtils::getParamsOfRelMixture(weight, strip, R, S, &piece, 0.001, flexureTolerance);
        break;
    case QEL_ApproxUtils::ConstantULines:
        QEL_MeasureUtils::getParamsOfRelParGrowth(QEL_PARAM_U, QEL_Curve3d_ptr(strip), R, S, &piece);
        break;
    case QEL_ApproxUtils::ConstantVLines:
        QEL_MeasureUtils::getParamsOfRelParGrowth(QEL_PARAM_V, QEL_Curve3d_ptr(strip), R, S, &piece);
        break;
    default: QEL_MeasureUtils::getParamsOfRelArcLength(strip, R, S, &piece, 0.001); break;
    }
    if (S.size() != P.size())
        return;
    if (addStart)
        S.RemoveStart();
    if (addEnd)
        S.RemoveEnd();
    run.stripPar[s] = S;
}

// Changes the strip itself: it marks kinks at the ends of the used stretch, then trims the strip
// to that stretch and updates the end parameters.
void QEL_SurfaceAlignOperator::fitStripToPiece(Run& run, int s)
{
    const int a = Run::along(s);
    QEL_ListOfDouble& S = run.stripPar[s];
    const size_t n = S.size();
    if (run.seam[a] >= 0 || n < 2 || S[0] == QEL_UNSET || S[n - 1] == QEL_UNSET)
        return;
    QEL_Strip& strip = *m_strips[s];
    // The strip may be run through backwards, so the interval is put in rising order; S keeps its
    // own direction.
    const QEL_Interval J(std::min(S[0], S[n - 1]), std::max(S[0], S[n - 1]));
    const QEL_Interval D = strip.getDomain();
    if (!J.isIncreasing() || !D.isValid())
        return;
    const std::size_t depth = static_cast<std::size_t>(std::max(strip.getMaxCrossDerivativeDepth(), 0));
    QEL_3dPoint at;
    // A kink at an end of the piece gets a cross direction there, so the germ turns with it.
    const auto mark = [&](double t, QEL_LimitSide from) {
        QEL_Curve3dPoint point;
        if (strip.evalCurvePointAt(t, point, std::max<std::size_t>(depth, 1), from))
            strip.setCrossDirection(point, t);
    };
    const bool closed = run.stripClosed[s];
    if (J[0] > D[0] || closed) {
        // On a closed strip the stretch before its start lies at the far end of the domain. For a
        // domain [0,10] and a used stretch [0,4], the tangent arriving at 10 is compared with the
        // one leaving 0.
        const double before = J[0] > D[0] ? J[0] : D[1];
        if (kinked(tangentAt(strip, before, depth, QEL_LIMIT_FROM_BELOW, &at),
                   tangentAt(strip, J[0], depth, QEL_LIMIT_FROM_ABOVE, nullptr)))
            mark(J[0], QEL_LIMIT_FROM_BELOW);
    }
    if (J[1] < D[1] || closed) {
        const double after = J[1] < D[1] ? J[1] : D[0];
        if (kinked(tangentAt(strip, J[1], depth, QEL_LIMIT_FROM_BELOW, nullptr),
                   tangentAt(strip, after, depth, QEL_LIMIT_FROM_ABOVE, &at)))
            mark(J[1], QEL_LIMIT_FROM_ABOVE);
    }
    // Trimming comes after the marking, which still evaluates the strip just outside the stretch.
    if (D != J && strip.trim(J)) {
        const QEL_Interval trimmed = strip.getDomain();
        const bool increasing = S[n - 1] > S[0];
        // The ends are read back from the strip, so they agree with its trimmed domain exactly, in
        // the direction of S.
        S[0] = increasing ? trimmed[0] : trimmed[1];
        S[n - 1] = increasing ? trimmed[1] : trimmed[0];
    }
}

// Runs the steps for the orders from 0 up to the run's highest continuity on one shared net, so a
// higher order starts from what the lower ones left. The run's surface keeps its control points;
// the new net goes into a copy, which becomes the result.
bool QEL_SurfaceAlignOperator::align(Run& run)
{
    QEL_NurbsSurface3d& surface = *run.surface;
    for (int s = 0; s < 4; ++s) {
        if (m_smooth[s] == QEL_UNSET)
            m_smooth[s] = surface.getDegree(Run::along(s)) <= 5 ? 0.0 : 0.02;
        // The level stops below the first order whose two scale factors are both nonzero. With
        // continuity and formula depth 3 and such factors first at order 2, the level is 1.
        int level = std::min(run.continuity[s], m_formulaDepth[s]);
        for (int order = 1; order <= 4; ++order)
            if (level >= order && m_scales[order - 1][s][0] != 0.0 && m_scales[order - 1][s][1] != 0.0) {
                level = order - 1;
                break;
            }
        run.formulaLevel[s] = level;
    }
    MatrixOfQEL_3dPoint net;
    QEL_MatrixOfDouble weights;
    surface.getControlPoints(net);
    surface.getControlWeights(weights);
    // Weights of 1 stand in when the surface gives no weight matrix of the net's size.
    if (weights.rowCount() != net.rowCount() || weights.columnCount() != net.columnCount())
        weights = QEL_MatrixOfDouble(net.rowCount(), net.columnCount(), 1.0);
    QEL_Plane const* planes[4];
    QEL_Strip_ptr positionStrips[4];
    QEL_Plane const* positionPlanes[4];
    // Indexed by order minus one, then side, then end, so each step can be passed the block of its
    // own order.
    double scales[4][4][2];
    bool anyPosition = false;
    for (int s = 0; s < 4; ++s) {
        planes[s] = m_planes[s].get();
        // The position step sees just the sides flagged for it, the others being null; the later
        // steps get all strips and planes.
        positionStrips[s] = m_position[s] ? m_strips[s] : QEL_Strip_ptr();
        positionPlanes[s] = m_position[s] ? planes[s] : nullptr;
        anyPosition = anyPosition || positionStrips[s].IsValid() || positionPlanes[s] != nullptr;
        for (int o = 0; o < 4; ++o)
            for (int k = 0; k < 2; ++k)
                scales[o][s][k] = m_scales[o][s][k];
    }
    const int c = run.maxContinuity;
    using namespace QEL_AlignUtils;
    if (c >= 0 && anyPosition)
        alignSurfaceG0(net, weights, run.knots, run.seam, positionStrips, positionPlanes, run.fit, run.stripPar,
                       m_blend, run.formulaLevel);
    if (c >= 1)
        alignSurfaceG1(net, weights, run.knots, run.seam, m_strips, planes, run.fit, run.stripPar, m_blend,
                       run.formulaLevel, m_endContinuity, m_formulaDepth, m_projection, scales[0], m_smooth,
                       m_invert);
    if (c >= 2)
        alignSurfaceG2(net, weights, run.knots, run.seam, m_strips, planes, run.fit, run.stripPar, m_blend,
                       run.formulaLevel, m_endContinuity, m_formulaDepth, m_projection, scales[1], m_smooth);
    if (c >= 3)
        alignSurfaceG3(net, weights, run.knots, run.seam, m_strips, planes, run.fit, run.stripPar, m_blend,
                       run.formulaLevel, m_endContinuity, m_formulaDepth, m_projection, scales[2], m_smooth);
    bool ok = true;
    // The return value reflects the order 4 step alone; without it, align returns true.
    if (c >= 4)
        ok = alignSurfaceG4(net, weights, run.knots, run.seam, m_strips, planes, run.fit, run.stripPar, m_blend,
                            run.formulaLevel, m_endContinuity, m_formulaDepth, m_projection, scales[3], m_smooth);
    QEL_NurbsSurface3d_ptr result;
    result.Create(new QEL_NurbsSurface3d(surface));
    result->setControlPoints(net);
    m_result = QEL_Surface3d_ptr(result);
    return ok;
}
