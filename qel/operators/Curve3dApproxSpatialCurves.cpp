// Spatial curves: NURBS curves in space replacing curves on surfaces and chains of them, with
// their knots taken from the parameter curves.

#include "qel/operators/Curve3dApproxOperator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "qel/curves/PolylineCurve2d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

namespace {

constexpr double CLOSE_TOLERANCE = 1.490116119385e-8;
constexpr double JOIN_TOLERANCE = 1.1920928955078125e-7;
// Derivatives at a joint that differ by less than this in every coordinate agree.
constexpr double JOINT_TOLERANCE = 1e-12;

// The settings of a call, in the order of the long forms' arguments 8 to 23.
struct SpatialSettings {
    size_t degree, degreeCap, defaultRaiseLimit, spans, maxSpans, defaultSpanBound;
    int historyCount;
    bool refineSpans;
    QEL_ApproxUtils::DiscretisationMethod method;
    double methodParameter;
    size_t divisions, iterations;
    bool compensation;
    double tolerance, secondTolerance, smoothing;

    size_t raiseLimit() const { return degree ? degree : degreeCap ? degreeCap : defaultRaiseLimit; }
    size_t spanBound() const { return spans ? spans : maxSpans ? maxSpans : defaultSpanBound; }
    QEL_SurfaceCurve::DirectionCheckMode checkMode() const
    {
        if (method == QEL_ApproxUtils::KeepParameters)
            return QEL_SurfaceCurve::DIRECTION_CHECK_STRICT;
        if (method == QEL_ApproxUtils::ConstantULines || method == QEL_ApproxUtils::ConstantVLines)
            return QEL_SurfaceCurve::DIRECTION_CHECK_FORCED;
        return QEL_SurfaceCurve::DIRECTION_CHECK_TOLERANT;
    }
};

// A result with the maximum deviation and where it occurs.
struct Approximation {
    QEL_Curve3d_ptr curve;
    double deviation = 0.0;
    QEL_3dPoint onInput = QEL_3dPoint::Unset, onResult = QEL_3dPoint::Unset;
    double tInput = QEL_UNSET, tResult = QEL_UNSET;

    // An exact form: no deviation, both points at its start.
    void setExact(QEL_Curve3d_ptr const& exact)
    {
        curve = exact;
        deviation = 0.0;
        onInput = onResult = exact->getPointAtStart();
        tInput = tResult = exact->getDomain().getMin();
    }
    // A piece that is missing from the result: its deviation is unknown.
    void setMissing()
    {
        deviation = DBL_MAX;
        onInput = onResult = QEL_3dPoint::Unset;
        tInput = tResult = QEL_UNSET;
    }
};

void writeOutputs(Approximation const& a, QEL_Curve3d_ptr& result, double& deviation, QEL_3dPoint& pointOnInput,
                  QEL_3dPoint& pointOnResult, double& parameterOnInput, double& parameterOnResult)
{
    // An empty result never reports a deviation.
    const Approximation none;
    Approximation const& out = a.curve.IsValid() ? a : none;
    result = out.curve;
    deviation = out.deviation;
    pointOnInput = out.onInput;
    pointOnResult = out.onResult;
    parameterOnInput = out.tInput;
    parameterOnResult = out.tResult;
}

// The knot vector of a NURBS parameter curve (clamped when asked) or the fit knot vector of a
// polyline; empty for any other parameter curve.
QEL_KnotVector parameterKnots(QEL_Curve2d_ptr const& g, bool clamp)
{
    const QEL_NurbsCurve2d_ptr nurbs(g);
    if (nurbs.IsValid()) {
        QEL_KnotVector K = nurbs->getKnotVector();
        if (clamp)
            K.clampKnotVector(QEL_CURVE_BOTH_ENDS);
        return K;
    }
    if (g.IsValid() && g->IsAKindOf(QEL_PolylineCurve2d::ClassName()))
        return g->getFitKnotVector();
    return QEL_KnotVector();
}

// The parameter curve's knot vector raised to the surface's higher degree when that lies within
// the raise limit.
QEL_KnotVector directionKnots(QEL_CurveOnSurface3d_ptr const& c, size_t raiseLimit)
{
    QEL_KnotVector K = parameterKnots(c->getParameterCurve(), false);
    const QEL_NurbsSurface3d_ptr surface(c->getSurface());
    if (K.getDegree() < raiseLimit && surface.IsValid()) {
        const size_t d = std::max(surface->getDegree(QEL_PARAM_U), surface->getDegree(QEL_PARAM_V));
        if (d <= raiseLimit && d > K.getDegree())
            K.raiseDegree(d);
    }
    return K;
}

// Consecutive knot vectors of one degree D joined at their common ends: a joint of continuity c
// with 0 <= c < D keeps its knot D - c times, any other loses it (the fit runs across).
QEL_KnotVector mergeChain(ListOfQEL_KnotVector const& parts, std::vector<int> const& continuity, size_t D)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    if (parts.size() == 0 || !parts[0].getCompressedKnotVector(values, multiplicities))
        return QEL_KnotVector();
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        QEL_ListOfDouble v;
        QEL_ListOfSizeType m;
        if (!parts[i + 1].getCompressedKnotVector(v, m) || v.size() < 2 || values.size() == 0)
            return QEL_KnotVector();
        const int c = continuity[i];
        if (c >= 0 && static_cast<size_t>(c) < D) {
            multiplicities[multiplicities.size() - 1] = D - static_cast<size_t>(c);
        } else {
            values.RemoveEnd();
            multiplicities.RemoveEnd();
        }
        for (size_t j = 1; j < v.size(); ++j) {
            values.Append(v[j]);
            multiplicities.Append(m[j]);
        }
    }
    return QEL_KnotVector(D, values, multiplicities);
}

// Raises every knot vector to the highest degree among them; that degree, or 0 when one is not
// usable or refuses.
size_t raiseToCommonDegree(ListOfQEL_KnotVector& parts)
{
    size_t D = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].getSpanCount() == 0)
            return 0;
        D = std::max(D, parts[i].getDegree());
    }
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].getDegree() < D && !parts[i].raiseDegree(D))
            return 0;
    return D;
}

// The order up to which two segments agree at their joint (-1: not even in position); D when
// they agree up to order d, -1 when one cannot be evaluated.
int jointContinuity(QEL_Curve3d_ptr const& a, QEL_Curve3d_ptr const& b, size_t d, size_t D)
{
    std::vector<double> ea(3 * (d + 1)), eb(3 * (d + 1));
    if (!a->evaluate3d(a->getDomain().getMax(), ea.data(), d, QEL_LIMIT_FROM_BELOW) ||
        !b->evaluate3d(b->getDomain().getMin(), eb.data(), d, QEL_LIMIT_FROM_ABOVE))
        return -1;
    for (size_t k = 0; k <= d; ++k)
        for (size_t c = 0; c < 3; ++c)
            if (!(std::fabs(ea[3 * k + c] - eb[3 * k + c]) < JOINT_TOLERANCE))
                return static_cast<int>(k) - 1;
    return static_cast<int>(D);
}

// The base knot vector of a chain of curves on surfaces, from their parameter curves and the
// continuity the chain has at its joints; empty when a segment is of another kind.
QEL_KnotVector chainKnots(QEL_CompositeCurve3d_ptr const& chain)
{
    const size_t n = chain->getSegmentCount();
    ListOfQEL_KnotVector parts;
    ListOfQEL_Curve3d_ptr segments;
    for (size_t i = 0; i < n; ++i) {
        const QEL_CurveOnSurface3d_ptr c(chain->getSegment(i));
        if (c.IsNull())
            return QEL_KnotVector();
        parts.Append(parameterKnots(c->getParameterCurve(), true));
        segments.Append(QEL_Curve3d_ptr(c));
    }
    if (n == 1)
        return parts[0];
    size_t D = 0;
    for (size_t i = 0; i < n; ++i) {
        if (parts[i].getSpanCount() == 0)
            return QEL_KnotVector();
        D = std::max(D, parts[i].getDegree());
    }
    std::vector<int> continuity(n - 1, -1);
    for (size_t i = 0; i + 1 < n; ++i)
        continuity[i] = jointContinuity(segments[i], segments[i + 1],
                                        std::max(parts[i].getDegree(), parts[i + 1].getDegree()), D);
    if (raiseToCommonDegree(parts) != D)
        return QEL_KnotVector();
    return mergeChain(parts, continuity, D);
}

// The base knot vector of step "knots from the parameter curves"; empty when there is none.
QEL_KnotVector baseKnots(QEL_Curve3d_ptr const& curve, bool chains)
{
    const QEL_CurveOnSurface3d_ptr onSurface(curve);
    if (onSurface.IsValid())
        return parameterKnots(onSurface->getParameterCurve(), false);
    const QEL_CompositeCurve3d_ptr chain(curve);
    if (chains && chain.IsValid() && chain->getSegmentCount() > 0)
        return chainKnots(chain);
    return QEL_KnotVector();
}

// The curve of one piece over the domain: the curve itself when it is not split, else a trimmed
// clone (of the segments the domain touches, for a chain; of the parameter curve on the same
// surface, when rebuilt on the surface). Empty when it cannot be made.
QEL_Curve3d_ptr pieceCurve(QEL_Curve3d_ptr const& curve, QEL_Interval const& domain, bool split, bool onSurface)
{
    if (!split)
        return curve;
    QEL_Curve3d_ptr piece;
    const QEL_CompositeCurve3d_ptr chain(curve);
    if (onSurface) {
        const QEL_CurveOnSurface3d_ptr c(curve);
        QEL_Curve2d_ptr g(c->getParameterCurve()->clone());
        if (g.IsNull() || !g->trim(domain))
            return QEL_Curve3d_ptr();
        piece.Create(new QEL_CurveOnSurface3d(g, c->getSurface(), false, false));
        return piece;
    }
    if (chain.IsNull()) {
        piece = QEL_Curve3d_ptr(curve->clone());
    } else {
        const size_t first = chain->getSegmentIndexForParameter(domain.getMin(), QEL_LIMIT_FROM_ABOVE);
        const size_t last = chain->getSegmentIndexForParameter(domain.getMax(), QEL_LIMIT_FROM_BELOW);
        if (first >= chain->getSegmentCount() || last >= chain->getSegmentCount() || last < first)
            return QEL_Curve3d_ptr();
        if (first == last) {
            piece = QEL_Curve3d_ptr(chain->getSegment(first)->clone());
        } else if (first == 0 && last + 1 == chain->getSegmentCount()) {
            piece = QEL_Curve3d_ptr(curve->clone());
        } else {
            ListOfQEL_Curve3d_ptr clones;
            for (size_t i = first; i <= last; ++i)
                clones.Append(QEL_Curve3d_ptr(chain->getSegment(i)->clone()));
            piece.Create(new QEL_CompositeCurve3d(clones, false, chain->getGapTolerance()));
        }
    }
    if (piece.IsNull() || !piece->trim(domain))
        return QEL_Curve3d_ptr();
    return piece;
}

// The knot vector and direction of a chain piece: the segments' knot vectors (their parameter
// curves' along a direction all share, with method 0), raised to one degree E and joined, a
// joint keeping the multiplicity the base knot vector gives it.
QEL_KnotVector chainPieceKnots(QEL_CompositeCurve3d_ptr const& chain, QEL_KnotVector const& linked, size_t baseDegree,
                               SpatialSettings const& s, QEL_ParamDirection& direction)
{
    const size_t n = chain->getSegmentCount();
    direction = QEL_PARAM_BOTH;
    for (size_t i = 0; i < n; ++i)
        if (QEL_CurveOnSurface3d_ptr(chain->getSegment(i)).IsNull())
            return QEL_KnotVector();
    for (QEL_ParamDirection asked : {QEL_PARAM_U, QEL_PARAM_V}) {
        bool common = true;
        for (size_t i = 0; i < n; ++i) {
            const QEL_CurveOnSurface3d_ptr c(chain->getSegment(i));
            c->setParamDirection(s.checkMode(), asked);
            const QEL_ParamDirection found = c->getParamDirection();
            if (found == QEL_PARAM_BOTH || (i > 0 && found != direction))
                common = false;
            if (i == 0)
                direction = found;
        }
        if (common)
            break;
        direction = QEL_PARAM_BOTH;
    }
    ListOfQEL_KnotVector parts;
    for (size_t i = 0; i < n; ++i) {
        const QEL_CurveOnSurface3d_ptr c(chain->getSegment(i));
        QEL_KnotVector K = s.method == QEL_ApproxUtils::KeepParameters && direction != QEL_PARAM_BOTH
                               ? directionKnots(c, s.raiseLimit())
                               : c->getFitKnotVector();
        // Joined at their ends, which clamping keeps where they are.
        K.clampKnotVector(QEL_CURVE_BOTH_ENDS);
        parts.Append(K);
    }
    const size_t E = raiseToCommonDegree(parts);
    if (E == 0)
        return QEL_KnotVector();
    std::vector<int> continuity(n > 0 ? n - 1 : 0);
    for (size_t i = 0; i + 1 < n; ++i) {
        const double joint = chain->getSegment(i)->getDomain().getMax();
        continuity[i] = static_cast<int>(baseDegree) - static_cast<int>(linked.getKnotValueMultiplicity(joint));
    }
    return mergeChain(parts, continuity, E);
}

// The knot vector a piece is fitted on, before its degree and span counts are set, and the
// parameter direction the piece follows (-1: none).
QEL_KnotVector pieceKnots(QEL_Curve3d_ptr const& piece, QEL_KnotVector const& linked, size_t baseDegree,
                          SpatialSettings const& s, QEL_ParamDirection& direction)
{
    direction = QEL_PARAM_BOTH;
    const QEL_CurveOnSurface3d_ptr onSurface(piece);
    if (onSurface.IsValid()) {
        onSurface->setParamDirection(s.checkMode(), QEL_PARAM_BOTH);
        QEL_KnotVector K = onSurface->getFitKnotVector();
        direction = onSurface->getParamDirection();
        if (s.method == QEL_ApproxUtils::KeepParameters && direction != QEL_PARAM_BOTH)
            K = directionKnots(onSurface, s.raiseLimit());
        return K;
    }
    const QEL_CompositeCurve3d_ptr chain(piece);
    if (chain.IsValid())
        return chainPieceKnots(chain, linked, baseDegree, s, direction);
    return linked;
}

bool isSingleSpanMethod(QEL_ApproxUtils::DiscretisationMethod m)
{
    return m == QEL_ApproxUtils::RelativeArcLength || m == QEL_ApproxUtils::RelativeFlexure ||
           m == QEL_ApproxUtils::ChordLength || m == QEL_ApproxUtils::AngleChange ||
           m == QEL_ApproxUtils::ArcLengthFlexureMixture;
}

// One piece approximated within the tolerance: adaptively while the degree or the span count has
// room (raising the degree between searches), else by one fit.
Approximation approximatePiece(QEL_Curve3d_ptr const& piece, QEL_KnotVector const& linked, size_t baseDegree,
                               SpatialSettings const& s)
{
    Approximation a;
    QEL_ParamDirection direction = QEL_PARAM_BOTH;
    QEL_KnotVector K = pieceKnots(piece, linked, baseDegree, s, direction);
    QEL_ApproxUtils::DiscretisationMethod method = s.method;
    if (isSingleSpanMethod(method)) {
        K = QEL_KnotVector(K.getDegree(), K.getDomain());
    } else if (method != QEL_ApproxUtils::KeepParameters) {
        method = direction == QEL_PARAM_U   ? QEL_ApproxUtils::ConstantULines
                 : direction == QEL_PARAM_V ? QEL_ApproxUtils::ConstantVLines
                                            : QEL_ApproxUtils::KeepParameters;
    }
    if (K.getSpanCount() == 0) {
        a.setMissing();
        return a;
    }
    const bool closed = piece->isClosed(CLOSE_TOLERANCE);
    size_t degree = s.degree;
    if (degree == 0)
        degree = s.degreeCap != 0 ? std::min(K.getDegree(), s.degreeCap) : K.getDegree();
    QEL_ListOfDouble links, linkKnots;
    QEL_Curve3dApproxOperator::adaptKnotVector(K, degree, s.spans, s.maxSpans, links, false, false, false, false,
                                               false, linkKnots);
    const auto weights = [&]() {
        return closed ? QEL_ApproxUtils::Weight(0.0, 0.0, s.smoothing) : QEL_ApproxUtils::Weight(s.smoothing, 0.0, 0.0);
    };
    const size_t raiseLimit = s.raiseLimit();
    if (degree < raiseLimit || K.getSpanCount() < s.spanBound()) {
        for (;;) {
            QEL_KnotVector copy(K);
            QEL_ApproxUtils::Weight w = weights();
            double shift = 0.05;
            QEL_Curve3dApproxOperator::adaptKnotVector(
                piece, copy, a.curve, a.deviation, a.onInput, a.onResult, a.tInput, a.tResult, raiseLimit,
                s.spanBound(), s.historyCount, s.refineSpans, closed, false, method, s.methodParameter, s.divisions,
                s.iterations, s.compensation, s.tolerance, s.secondTolerance, shift, w);
            // The degree ends at the knot vectors' largest, where raising fails.
            if (a.deviation <= s.tolerance || copy.getDegree() >= raiseLimit || !K.raiseDegree(K.getDegree() + 1))
                break;
        }
        return a;
    }
    QEL_Curve3dApproxOperator op;
    op.setInputCurve(piece);
    op.setKnotVector(K);
    op.setCyclic(closed);
    op.setDiscMethod(method, s.methodParameter);
    op.setSmoothingWeights(weights());
    op.setDivisions(s.divisions);
    op.setIterations(s.iterations);
    op.setCompensation(s.compensation);
    op.setDeviationEvaluation(true);
    op.setForceApproximation(true);
    op.setPreserveBorder(QEL_CURVE_BOTH_ENDS, false);
    op.setPreserveBorderTangent(QEL_CURVE_BOTH_ENDS, false);
    if (!op.run() || op.getResult().IsNull()) {
        a.setMissing();
        return a;
    }
    a.curve = op.getResult();
    a.deviation = op.getResultDeviation(&a.onResult, &a.onInput, &a.tResult, &a.tInput);
    return a;
}

// Both long forms: exact forms first, then the pieces between the C0 knots of the base knot
// vector, approximated and joined. A piece that is missing from the result (no curve, or a join
// refused) makes the deviation the largest double; the first piece that yields a curve starts
// the result.
Approximation spatialCurve(QEL_Curve3d_ptr const& curve, bool onSurface, SpatialSettings s)
{
    Approximation total;
    if (curve.IsNull() || !curve->isValid())
        return total;
    if (static_cast<int>(s.method) < 0 || static_cast<int>(s.method) > 9)
        s.method = QEL_ApproxUtils::KeepParameters;
    if (onSurface) {
        if (curve->isNurbsLike()) {
            const QEL_NurbsCurve3d_ptr exact = curve->getNurbsCurve(true);
            if (exact.IsValid())
                total.setExact(QEL_Curve3d_ptr(exact));
            return total;
        }
    } else {
        QEL_NurbsCurve3d_ptr exact;
        if (curve->createNurbsCurve(exact) && exact.IsValid()) {
            total.setExact(QEL_Curve3d_ptr(exact));
            return total;
        }
    }
    const QEL_KnotVector base = baseKnots(curve, !onSurface);
    ListOfQEL_KnotVector linked;
    if (base.getSpanCount() == 0 || !base.isValid(true) || !base.getLinkedKnotVectors(linked) || linked.size() == 0)
        return total;
    const bool split = linked.size() > 1;
    bool missing = false;
    for (size_t i = 0; i < linked.size(); ++i) {
        const QEL_Curve3d_ptr piece = pieceCurve(curve, linked[i].getDomain(), split, onSurface);
        Approximation a;
        if (piece.IsNull()) {
            a.setMissing();
        } else {
            QEL_NurbsCurve3d_ptr exact;
            if (!onSurface && piece->createNurbsCurve(exact) && exact.IsValid())
                a.setExact(QEL_Curve3d_ptr(exact));
            else
                a = approximatePiece(piece, linked[i], base.getDegree(), s);
        }
        const QEL_NurbsCurve3d_ptr joined(total.curve), next(a.curve);
        if (next.IsNull())
            missing = true;
        else if (joined.IsNull())
            total.curve = a.curve;
        else if (!joined->append(next, false, JOIN_TOLERANCE))
            missing = true;
        if (next.IsValid() && (total.curve.DataPtr() == a.curve.DataPtr() || a.deviation > total.deviation)) {
            total.deviation = a.deviation;
            total.onInput = a.onInput;
            total.onResult = a.onResult;
            total.tInput = a.tInput;
            total.tResult = a.tResult;
        }
    }
    if (missing)
        total.setMissing();
    return total;
}

} // namespace

#define QEL_SPATIAL_LONG_FORM(CurvePtr, onSurface)                                                               \
    void QEL_Curve3dApproxOperator::createSpatialCurve(                                                            \
        CurvePtr const& curve, QEL_Curve3d_ptr& result, double& deviation, QEL_3dPoint& pointOnInput,              \
        QEL_3dPoint& pointOnResult, double& parameterOnInput, double& parameterOnResult, size_t degree,            \
        size_t degreeCap, size_t defaultRaiseLimit, size_t spans, size_t maxSpans, size_t defaultSpanBound,        \
        int historyCount, bool refineSpans, QEL_ApproxUtils::DiscretisationMethod method, double methodParameter,  \
        size_t divisions, size_t iterations, bool compensation, double tolerance, double secondTolerance,          \
        double smoothing)                                                                                          \
    {                                                                                                              \
        const SpatialSettings s{degree,       degreeCap,       defaultRaiseLimit, spans,           maxSpans,       \
                                defaultSpanBound, historyCount, refineSpans,    method,          methodParameter, \
                                divisions,    iterations,      compensation,      tolerance,       secondTolerance, \
                                smoothing};                                                                        \
        writeOutputs(spatialCurve(QEL_Curve3d_ptr(curve), onSurface, s), result, deviation, pointOnInput,         \
                     pointOnResult, parameterOnInput, parameterOnResult);                                          \
    }

// The two long forms differ only in the curve type and whether pieces stay on the surface.
QEL_SPATIAL_LONG_FORM(QEL_Curve3d_ptr, false)
QEL_SPATIAL_LONG_FORM(QEL_CurveOnSurface3d_ptr, true)
#undef QEL_SPATIAL_LONG_FORM

void QEL_Curve3dApproxOperator::createSpatialCurve(QEL_CurveOnSurface3d_ptr const& curve, QEL_Curve3d_ptr& result,
                                                   double& deviation, double tolerance)
{
    if (curve.IsNull())
        return;
    QEL_KnotVector K = curve->getFitKnotVector();
    const QEL_ParamDirection direction = curve->getParamDirection();
    const QEL_ApproxUtils::DiscretisationMethod method = direction == QEL_PARAM_U   ? QEL_ApproxUtils::ConstantULines
                                                         : direction == QEL_PARAM_V ? QEL_ApproxUtils::ConstantVLines
                                                                                    : QEL_ApproxUtils::KeepParameters;
    const bool cyclic = curve->isClosed(CLOSE_TOLERANCE);
    QEL_3dPoint onInput, onResult;
    double tInput = QEL_UNSET, tResult = QEL_UNSET, shift = 0.05;
    QEL_ApproxUtils::Weight weights(0.0, 0.0, 0.0);
    adaptKnotVector(QEL_Curve3d_ptr(curve), K, result, deviation, onInput, onResult, tInput, tResult, 5, 100, 4,
                    false, cyclic, false, method, QEL_UNSET, 0, 0, false, tolerance, -QEL_UNSET, shift, weights);
}
