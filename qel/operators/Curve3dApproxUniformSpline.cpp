// Uniform cubic splines of space curves.

#include "qel/operators/Curve3dApproxOperator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <limits>

#include "qel/curves/CurveOnCurve3d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/detail/KnotRefinementSteps.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/utils/ConstructionUtils.h"

namespace {

constexpr double CLOSE_TOLERANCE = 1.490116119385e-8;
constexpr double PARALLEL_TOLERANCE = 0.001745329252;
// Beyond this span count no knot vector is built: such a count comes only from a source span
// that is tiny against the domain, and its fit could not be held in memory.
constexpr size_t LARGEST_SPAN_COUNT = size_t(1) << 24;

// What the classification of the input found; done when a shortcut has set the result.
struct Source {
    int seam = -1;
    QEL_ListOfDouble breakpoints;
    ListOfQEL_3dPoint polyline;
    bool done = false;
};

bool isUniformCubic(QEL_KnotVector const& K, int s)
{
    return K.getDegree() == 3 && K.isUniform() && (s <= 0 || s == 2);
}

bool isLowBezier(QEL_KnotVector const& K, size_t minSpans)
{
    return K.getDegree() < 3 && K.isClampedKnotVector(QEL_CURVE_BOTH_ENDS) && K.getSpanCount() == 1 && minSpans <= 1;
}

// The compressed knot values of a copy of K clamped at both ends.
void clampedBreakpoints(QEL_KnotVector K, QEL_ListOfDouble& breakpoints)
{
    QEL_ListOfSizeType multiplicities;
    if (K.clampKnotVector(QEL_CURVE_BOTH_ENDS))
        K.getCompressedKnotVector(breakpoints, multiplicities);
}

QEL_Curve3d_ptr raisedToCubic(QEL_NurbsCurve3d_ptr const& curve)
{
    if (curve.IsNull() || !curve->raiseDegree(3))
        return QEL_Curve3d_ptr();
    return QEL_Curve3d_ptr(curve);
}

void classifyNurbs(QEL_NurbsCurve3d_ptr const& nurbs, QEL_Curve3d_ptr& result, size_t minSpans, size_t maxSpans,
                   QEL_ApproxUtils::DiscretisationMethod method, Source& src)
{
    QEL_KnotVector const& K = nurbs->getKnotVector();
    src.seam = nurbs->getSeamContinuity(CLOSE_TOLERANCE);
    const size_t spans = K.getSpanCount();
    if (isUniformCubic(K, src.seam) && spans >= minSpans && (maxSpans == 0 || spans <= maxSpans) &&
        method == QEL_ApproxUtils::KeepParameters) {
        result = QEL_Curve3d_ptr(nurbs);
        src.done = true;
    } else if (isLowBezier(K, minSpans)) {
        result = raisedToCubic(QEL_NurbsCurve3d_ptr(nurbs->clone()));
        src.done = result.IsValid();
    } else if (K.getDegree() == 1) {
        nurbs->getControlPoints(src.polyline);
    } else {
        clampedBreakpoints(K, src.breakpoints);
    }
}

void classifyStrip(QEL_Curve3d_ptr const& strip, QEL_Curve3d_ptr& result, size_t minSpans, Source& src)
{
    src.seam = strip->getSeamContinuity(CLOSE_TOLERANCE);
    const QEL_KnotVector K = strip->getFitKnotVector();
    if (strip->isNurbsLike()) {
        if (isUniformCubic(K, src.seam) && K.getSpanCount() > minSpans) {
            result = QEL_Curve3d_ptr(strip->getNurbsCurve(false));
            src.done = result.IsValid();
        } else if (isLowBezier(K, minSpans)) {
            result = raisedToCubic(strip->getNurbsCurve(true));
            src.done = result.IsValid();
        } else if (K.getDegree() == 1) {
            const QEL_NurbsCurve3d_ptr nurbs = strip->getNurbsCurve(false);
            if (nurbs.IsValid())
                nurbs->getControlPoints(src.polyline);
        }
    }
    if (!src.done && src.polyline.size() == 0)
        clampedBreakpoints(K, src.breakpoints);
}

// The polyline as a clamped cubic on uniform breakpoints: every inner point a triple control
// point, so that each leg is a straight line run at constant speed.
QEL_Curve3d_ptr cubicPolyline(ListOfQEL_3dPoint const& P, QEL_Interval const& domain)
{
    const size_t N = P.size();
    const size_t spans = 3 * N - 5;
    QEL_ListOfDouble breakpoints(spans + 1);
    breakpoints.Append(domain.getMin());
    const double step = domain.getLength() / static_cast<double>(spans);
    for (size_t i = 1; i < spans; ++i)
        breakpoints.Append(breakpoints[i - 1] + step);
    breakpoints.Append(domain.getMax());
    // Breakpoints that rounding has run together give no curve.
    const QEL_KnotVector knots(3, breakpoints, false);
    if (!knots.isValid(false) || knots.getControlPointCount() != 3 * N - 2)
        return QEL_Curve3d_ptr();
    ListOfQEL_3dPoint C(3 * N - 2);
    C.Append(P[0]);
    C.Append((2.0 * P[0] + P[1]) / 3.0);
    for (size_t i = 1; i + 1 < N; ++i)
        for (int j = 0; j < 3; ++j)
            C.Append(P[i]);
    C.Append((2.0 * P[N - 1] + P[N - 2]) / 3.0);
    C.Append(P[N - 1]);
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(knots, &C, nullptr));
    // Points so large that the end thirds overflow leave the curve without a shape: no curve.
    if (!curve->isValid())
        return QEL_Curve3d_ptr();
    return QEL_Curve3d_ptr(curve);
}

// The span count nearest to L / h, saturated instead of overflowing.
size_t roundedSpanCount(double ratio)
{
    const double r = ratio + 0.5;
    if (!(r >= 0.0))
        return 0;
    if (r >= static_cast<double>(std::numeric_limits<size_t>::max()))
        return std::numeric_limits<size_t>::max();
    return static_cast<size_t>(r);
}

// The inner source breakpoints that lie within h / 2 of a uniform breakpoint, paired with it in
// one forward scan; both ends always pair.
void pairBreakpoints(QEL_ListOfDouble const& source, QEL_ListOfDouble const& uniform, double h,
                     QEL_ListOfDouble& sourceValues, QEL_ListOfDouble& uniformValues)
{
    const size_t n = uniform.size() - 1;
    sourceValues.Append(source[0]);
    uniformValues.Append(uniform[0]);
    size_t cursor = 1;
    for (size_t i = 1; i + 1 < source.size(); ++i) {
        const double p = source[i];
        double closest = DBL_MAX;
        for (size_t j = cursor; j < n; ++j) {
            const double d = std::fabs(uniform[j] - p);
            if (!(d < closest))
                break;
            closest = d;
            cursor = j + 1;
            if (d <= 0.5 * h) {
                sourceValues.Append(p);
                uniformValues.Append(uniform[j]);
                break;
            }
        }
    }
    sourceValues.Append(source[source.size() - 1]);
    uniformValues.Append(uniform[n]);
}

// The curve with its breaks moved onto the uniform breakpoints by a C1 reparameterisation; the
// curve itself when nothing moves or no mapping can be made.
QEL_Curve3d_ptr alignedInput(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& source,
                             QEL_ListOfDouble const& uniform, double h, bool periodic)
{
    QEL_ListOfDouble sourceValues, uniformValues;
    pairBreakpoints(source, uniform, h, sourceValues, uniformValues);
    if (sourceValues == uniformValues)
        return curve;
    QEL_Curve1d_ptr mapping;
    if (!QEL_ConstructionUtils::constructC1ParameterMapping(uniformValues, sourceValues, periodic, false, mapping) ||
        mapping.IsNull())
        return curve;
    QEL_Curve3d_ptr input;
    input.Create(new QEL_CurveOnCurve3d(mapping, curve));
    return input;
}

// The first relaxation that applies: w3 (closed fits only), w2, w1, each halved while above 0.01,
// then each set to 0.
bool relaxWeights(QEL_ApproxUtils::Weight& w, bool cyclic)
{
    for (double threshold : {0.01, 0.0})
        if ((cyclic && qel_detail::relax(w.w3, threshold)) || qel_detail::relax(w.w2, threshold) ||
            qel_detail::relax(w.w1, threshold))
            return true;
    return false;
}

} // namespace

void QEL_Curve3dApproxOperator::createUniformCubicSpline(
    QEL_Curve3d_ptr const& curve, QEL_Curve3d_ptr& result, double& deviation, QEL_3dPoint& pointOnInput,
    QEL_3dPoint& pointOnResult, double& parameterOnInput, double& parameterOnResult, size_t minSpans, size_t maxSpans,
    int historyCount, QEL_ApproxUtils::DiscretisationMethod method, double methodParameter, size_t divisions,
    size_t iterations, bool compensation, bool preserveBorderTangent, bool vanishBorder2ndDerivative,
    double tolerance, QEL_ApproxUtils::Weight& weights)
{
    result.Clear();
    if (curve.IsNull() || !curve->isValid())
        return;
    const QEL_Interval domain = curve->getDomain();
    const double L = domain.getLength();
    if (!std::isfinite(L) || !(L > 0.0))
        return;

    Source src;
    const QEL_NurbsCurve3d_ptr nurbs(curve);
    if (nurbs.IsValid()) {
        classifyNurbs(nurbs, result, minSpans, maxSpans, method, src);
    } else if (curve->IsAKindOf("QEL_Strip")) {
        classifyStrip(curve, result, minSpans, src);
    } else {
        src.seam = curve->isClosed(CLOSE_TOLERANCE) ? 0 : -1;
    }
    if (src.done)
        return;
    if (src.polyline.size() >= 2) {
        result = cubicPolyline(src.polyline, domain);
        return;
    }
    QEL_ListOfDouble& source = src.breakpoints;
    if (source.size() < 2) {
        source.RemoveAll(true);
        source.Append(domain.getMin());
        source.Append(domain.getMax());
    }

    // Reference span: the common one of uniform breakpoints, else the shortest.
    const size_t k = source.size() - 1;
    double h = L;
    bool uniformSource = true;
    if (k > 1) {
        h = L / static_cast<double>(k);
        double shortest = DBL_MAX;
        for (size_t i = 0; i < k; ++i) {
            const double span = source[i + 1] - source[i];
            shortest = std::min(shortest, span);
            if (!(std::fabs(span - h) <= h * 1e-6))
                uniformSource = false;
        }
        if (!uniformSource)
            h = shortest;
    }

    const int s = src.seam;
    const double first = source[0], last = source[k];
    const bool periodic = s > 0 || (s == 0 && curve->getTangentAt(first, QEL_LIMIT_FROM_BELOW)
                                                   .isParallel(curve->getTangentAt(last, QEL_LIMIT_FROM_BELOW),
                                                               PARALLEL_TOLERANCE));
    const bool cyclic = s >= 0;

    // A tolerance that is not a number asks for one run, as one of 0 does.
    const double tol = std::isnan(tolerance) ? 0.0 : tolerance;
    deviation = DBL_MAX;
    std::deque<double> history(historyCount > 0 ? static_cast<size_t>(historyCount) : 0, DBL_MAX);
    double previous = DBL_MAX;
    const double step = tol * 0.01;
    bool raised = false;

    QEL_Curve3dApproxOperator op;
    op.setCyclic(cyclic);
    op.setDeviationEvaluation(true);
    op.setDiscMethod(method, methodParameter);
    op.setDivisions(divisions);
    op.setIterations(iterations);
    op.setCompensation(compensation);
    op.setPreserveBorderTangent(QEL_CURVE_BOTH_ENDS, preserveBorderTangent);
    op.setVanishBorder2ndDerivative(QEL_CURVE_BOTH_ENDS, s < 2 && vanishBorder2ndDerivative);
    op.setForceApproximation(true);

    size_t n = roundedSpanCount(L / h);
    if (maxSpans != 0 && n > maxSpans)
        n = maxSpans;
    if (n < minSpans)
        n = minSpans;

    QEL_ListOfDouble uniform;
    QEL_Curve3d_ptr earlier;
    for (bool firstRun = true;; firstRun = false) {
        if (uniform.size() < n + 1) {
            if (n == 0 || n > LARGEST_SPAN_COUNT)
                return;
            uniform.RemoveAll(true);
            uniform.Append(first);
            const double width = L / static_cast<double>(n);
            for (size_t i = 1; i < n; ++i)
                uniform.Append(uniform[i - 1] + width);
            uniform.Append(last);
            op.setInputCurve(uniformSource ? curve : alignedInput(curve, source, uniform, h, periodic));
            op.setKnotVector(QEL_KnotVector(3, uniform, periodic));
        }
        op.setSmoothingWeights(weights);
        // A run that keeps the earlier result made nothing new: it ends the loop like a failure.
        if (!op.run() || (!firstRun && op.getResult().DataPtr() == earlier.DataPtr()))
            return;
        earlier = op.getResult();
        if (raised && !history.empty()) {
            history.pop_front();
            history.push_back(previous - step);
        }
        raised = false;
        const double d = op.getResultDeviation(nullptr, nullptr, nullptr, nullptr);
        previous = d;
        const bool done = tol <= 0.0 || d <= tol || !std::isfinite(d) ||
                          std::all_of(history.begin(), history.end(), [d](double e) { return e < d; });
        if (d < deviation) {
            result = earlier;
            deviation = op.getResultDeviation(&pointOnResult, &pointOnInput, &parameterOnResult, &parameterOnInput);
        }
        if (done)
            return;
        if (relaxWeights(weights, cyclic))
            continue;
        if (maxSpans != 0 && n >= maxSpans)
            return;
        ++n;
        raised = true;
    }
}
