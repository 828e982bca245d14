/*
 * Approximates a curve on a surface by fitting its parameter curve with a planar operator and
 * placing the fitted curve on the input's surface. The setters forward to that planar operator,
 * which is created on first use and holds the fit settings. run() fits, wraps the result and, if a
 * deviation was requested, measures it in space against the input. That measurement evaluates a
 * private copy of the surface, which may be extended to reach samples outside its domain.
 * suggestTransformation() separately derives a scaling of the parameter plane, which
 * get2dResultDeviation() undoes.
 */
#include "qel/operators/CurveOnSurfaceApproxOperator.h"

#include <cmath>

#include "qel/math/CoordinateSystem.h"
#include "qel/operators/Curve2dApproxOperator.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

namespace {

// Closedness tolerance of the surface copy.
constexpr double SURFACE_CLOSED_TOL = 1.490116119385e-8;

// Unset coordinates are tested apart from non-finite ones, so a point that was never filled in is
// refused as well.
bool finite3(QEL_3dPoint const& p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && !isUnset(p[0]) && !isUnset(p[1]) &&
           !isUnset(p[2]);
}

} // namespace

QEL_CurveOnSurfaceApproxOperator::QEL_CurveOnSurfaceApproxOperator() : m_resultSamples(10) { resetResults(); }

QEL_CurveOnSurfaceApproxOperator::~QEL_CurveOnSurfaceApproxOperator() = default;

// Every setter goes through here, so settings can be given before the input curve.
QEL_Curve2dApproxOperator& QEL_CurveOnSurfaceApproxOperator::planar()
{
    if (!m_planar)
        m_planar.reset(new QEL_Curve2dApproxOperator());
    return *m_planar;
}

// The surface is cloned because computeDeviation3D() may extend it, which must not alter the
// caller's surface. Without a curve or a surface the copy stays null and the deviation cannot be
// measured.
void QEL_CurveOnSurfaceApproxOperator::setInputCurveOnSurf(QEL_CurveOnSurface3d_ptr const& curve)
{
    m_input = curve;
    m_surfaceCopy = QEL_Surface3d_ptr();
    if (curve.IsValid() && curve->getSurface().IsValid())
        m_surfaceCopy = QEL_Surface3d_ptr(curve->getSurface()->clone());
    planar().setInputCurve(curve.IsValid() ? curve->getParameterCurve() : QEL_Curve2d_ptr());
}

// Does not create the planar operator: before any setter has been called, the answer is a default
// interval.
QEL_Interval QEL_CurveOnSurfaceApproxOperator::getInputRange()
{
    return m_planar ? m_planar->getInputRange() : QEL_Interval();
}

void QEL_CurveOnSurfaceApproxOperator::setControlPointWeights(QEL_ListOfDouble const& weights)
{
    planar().setControlPointWeights(weights);
}
void QEL_CurveOnSurfaceApproxOperator::setCyclic(bool cyclic) { planar().setCyclic(cyclic); }
void QEL_CurveOnSurfaceApproxOperator::setDeviationEvaluation(bool evaluate) { planar().setDeviationEvaluation(evaluate); }
void QEL_CurveOnSurfaceApproxOperator::setDiscMethod(QEL_ApproxUtils::DiscretisationMethod method, double parameter)
{
    planar().setDiscMethod(method, parameter);
}
void QEL_CurveOnSurfaceApproxOperator::setForceApproximation(bool force) { planar().setForceApproximation(force); }
void QEL_CurveOnSurfaceApproxOperator::setInputRange(QEL_Interval const& range) { planar().setInputRange(range); }
void QEL_CurveOnSurfaceApproxOperator::setKnotVector(QEL_KnotVector const& knots) { planar().setKnotVector(knots); }
void QEL_CurveOnSurfaceApproxOperator::setPreserveBorder(QEL_CurveSide side, bool preserve)
{
    planar().setPreserveBorder(side, preserve);
}
void QEL_CurveOnSurfaceApproxOperator::setPreserveBorderTangent(QEL_CurveSide side, bool preserve)
{
    planar().setPreserveBorderTangent(side, preserve);
}
void QEL_CurveOnSurfaceApproxOperator::setPreserveTangentParameters(QEL_ListOfDouble const& parameters)
{
    planar().setPreserveTangentParameters(parameters);
}
void QEL_CurveOnSurfaceApproxOperator::setSmoothingWeights(QEL_ApproxUtils::Weight const& weights)
{
    planar().setSmoothingWeights(weights);
}
void QEL_CurveOnSurfaceApproxOperator::setVanishBorder2ndDerivative(QEL_CurveSide side, bool vanish)
{
    planar().setVanishBorder2ndDerivative(side, vanish);
}

// Puts the results back to unset but leaves the input, the surface copy and the planar settings
// alone. The transformation is reset too, so a suggestion made before run() does not outlast it.
void QEL_CurveOnSurfaceApproxOperator::resetResults()
{
    m_result = QEL_CurveOnSurface3d_ptr();
    m_transformation = QEL_Transformation2d();
    m_resultSamples.RemoveAll(true);
    m_maxDeviation = QEL_UNSET;
    m_pointOnInput = QEL_3dPoint::Unset;
    m_pointOnResult = QEL_3dPoint::Unset;
    m_parameterOnInput = QEL_UNSET;
    m_parameterOnResult = QEL_UNSET;
}

bool QEL_CurveOnSurfaceApproxOperator::run()
{
    resetResults();
    if (m_input.IsNull() || !m_input->isValid())
        return false;
    QEL_Curve2dApproxOperator& op = planar();
    // Handed over again so that the fit reads the parameter curve the input holds now, not the one
    // it held when it was set.
    op.setInputCurve(m_input->getParameterCurve());
    // The planar run answers true while it holds any result: without this, a failed fit would
    // hand back the earlier parameter curve.
    op.clearResult();
    if (!op.run())
        return false;
    const QEL_Curve2d_ptr curve = op.getResult();
    if (curve.IsNull())
        return false;
    m_result.Create(new QEL_CurveOnSurface3d(curve, m_input->getSurface(), true, false));
    if (!m_result->isValid())
        return false;
    // The return value is not used: a failed measurement leaves the deviation unset, but the
    // fitted curve stands and the run still succeeds.
    if (op.isDeviationRequested())
        computeDeviation3D();
    return true;
}

// Wipes a partly built maximum, so a measurement that breaks off halfway does not leave the
// deviation of the first few samples behind. It returns false so that callers can leave in one
// statement.
bool QEL_CurveOnSurfaceApproxOperator::fail3d()
{
    m_pointOnInput = QEL_3dPoint::Unset;
    m_pointOnResult = QEL_3dPoint::Unset;
    m_parameterOnInput = QEL_UNSET;
    m_parameterOnResult = QEL_UNSET;
    m_maxDeviation = QEL_UNSET;
    return false;
}

// Measures one way only: samples of the result are compared with their closest points on the
// input. The value is therefore a maximum over the samples, not over the whole curve.
bool QEL_CurveOnSurfaceApproxOperator::computeDeviation3D()
{
    if (m_input.IsNull() || !m_planar || m_result.IsNull() || m_surfaceCopy.IsNull())
        return fail3d();
    QEL_Curve2d_ptr const& curve = m_result->getParameterCurve();
    if (curve.IsNull())
        return fail3d();
    const QEL_Interval range = m_planar->getInputRange();
    if (!range.isValid())
        return fail3d();
    QEL_ListOfDouble t;
    ListOfQEL_2dPoint uv;
    QEL_ConstructionUtils::getDiscretization(curve, t, uv, &range, QEL_ConstructionUtils::MinSize,
                                             QEL_ConstructionUtils::MinDivide, 0);
    const size_t n = t.size();
    if (n == 0 || uv.size() != n)
        return fail3d();

    // Samples beyond an open NURBS copy are reached by extending the copy.
    const bool closedU = m_surfaceCopy->isClosed(QEL_PARAM_U, SURFACE_CLOSED_TOL);
    const bool closedV = m_surfaceCopy->isClosed(QEL_PARAM_V, SURFACE_CLOSED_TOL);
    // Closed directions are left as they are; only open ones are widened. With a domain of [0, 1]
    // and a sample at 1.02, the copy is extended to [0, 1.02]. The extension stays on the copy
    // until the next input is set.
    if (m_surfaceCopy->IsAKindOf("QEL_NurbsSurface3d") && !(closedU && closedV)) {
        for (int dir = 0; dir < 2; ++dir) {
            if (dir == 0 ? closedU : closedV)
                continue;
            const QEL_ParamDirection d = dir == 0 ? QEL_PARAM_U : QEL_PARAM_V;
            QEL_Interval domain = m_surfaceCopy->getDomain(d);
            const QEL_Interval before = domain;
            for (size_t i = 0; i < n; ++i) {
                // Checked before the interval grows, since a NaN or infinite sample would spoil
                // the domain passed to extend().
                if (!std::isfinite(uv[i][dir]))
                    return fail3d();
                domain.expandBy(uv[i][dir]);
            }
            if (domain != before && !m_surfaceCopy->extend(d, domain))
                return fail3d();
        }
    }

    m_resultSamples.RemoveAll(true);
    m_resultSamples.resize(n);
    const QEL_Curve3d_ptr input(m_input);
    for (size_t i = 0; i < n; ++i) {
        QEL_3dPoint& sample = m_resultSamples[i];
        if (!m_surfaceCopy->evalPointAt(uv[i][0], uv[i][1], sample, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) ||
            !finite3(sample))
            return fail3d();
        QEL_3dPoint foot;
        double param = QEL_UNSET;
        double dist = QEL_UNSET;
        QEL_DistUtils::closestPoint(sample, input, foot, &param, &dist, nullptr);
        if (!std::isfinite(dist) || isUnset(dist) || !finite3(foot))
            return fail3d();
        // The first sample is taken without a comparison, because the maximum may still be unset.
        // After that the strict test keeps the earliest of equals: distances 0.2, 0.5, 0.5 report
        // the second sample.
        if (i == 0 || dist > m_maxDeviation) {
            m_maxDeviation = dist;
            m_pointOnInput = foot;
            m_parameterOnInput = param;
            m_pointOnResult = sample;
            m_parameterOnResult = t[i];
        }
    }
    return true;
}

// With a transformation in force, both planar points are mapped back and their distance is
// measured anew, as u and v may be scaled differently. If the scales were 2 and 3, an offset of
// (0.2, 0.3) would become (0.1, 0.1), about 0.141. The curve parameters pass through unchanged.
// Without an inverse the answer is unset and the outputs are not written.
double QEL_CurveOnSurfaceApproxOperator::get2dResultDeviation(QEL_2dPoint* onResult, QEL_2dPoint* onInput,
                                                              double* parResult, double* parInput) const
{
    if (!m_planar)
        return QEL_UNSET;
    if (m_transformation.isIdentity())
        return m_planar->getResultDeviation(onResult, onInput, parResult, parInput);
    QEL_Transformation2d reverse;
    if (!m_transformation.getReverseTrafo(reverse))
        return QEL_UNSET;
    QEL_2dPoint a;
    QEL_2dPoint b;
    m_planar->getResultDeviation(&a, &b, parResult, parInput);
    reverse.applyTrafo(a);
    reverse.applyTrafo(b);
    if (onResult)
        *onResult = a;
    if (onInput)
        *onInput = b;
    return (a - b).Length();
}

// Reads what the last run stored and measures nothing itself, so the value is unset when no
// deviation was requested. Null outputs are skipped.
double QEL_CurveOnSurfaceApproxOperator::get3dResultDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onInput,
                                                              double* parResult, double* parInput) const
{
    if (m_input.IsNull() || !m_planar || m_result.IsNull())
        return QEL_UNSET;
    if (onResult)
        *onResult = m_pointOnResult;
    if (onInput)
        *onInput = m_pointOnInput;
    if (parResult)
        *parResult = m_parameterOnResult;
    if (parInput)
        *parInput = m_parameterOnInput;
    return m_maxDeviation;
}

// Averages the lengths of the surface's first derivatives along the parameter curve and builds the
// transformation from them. It is stored only at the very end, so a failure keeps the previous
// one.
bool QEL_CurveOnSurfaceApproxOperator::suggestTransformation(int sampleCount)
{
    if (m_input.IsNull() || sampleCount < 2)
        return false;
    QEL_Surface3d_ptr const& surface = m_input->getSurface();
    QEL_Curve2d_ptr const& curve = m_input->getParameterCurve();
    if (surface.IsNull() || curve.IsNull())
        return false;
    const QEL_Interval domain = curve->getDomain();
    if (!domain.isValid() || !std::isfinite(domain[0]) || !std::isfinite(domain[1]))
        return false;
    // Dividing by one less than the count puts samples on both domain ends, which is why at least
    // two are required: 5 samples on [0, 1] are 0.25 apart.
    const double h = (domain[1] - domain[0]) / static_cast<double>(sampleCount - 1);
    double sumU = 0.0;
    double sumV = 0.0;
    for (int i = 0; i < sampleCount; ++i) {
        QEL_2dPoint uv;
        if (!curve->evalPointAt(domain[0] + i * h, uv, QEL_LIMIT_FROM_BELOW))
            return false;
        QEL_3dPoint p;
        QEL_3dVector su;
        QEL_3dVector sv;
        if (!surface->evalDeriv1At(uv[0], uv[1], p, su, sv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            return false;
        sumU += su.Length();
        sumV += sv.Length();
    }
    const double mu = sumU / sampleCount;
    const double mv = sumV / sampleCount;
    // One test after the loop is enough, as a NaN or overflowing length carries through the sums
    // into the averages.
    if (!std::isfinite(mu) || !std::isfinite(mv))
        return false;
    // The averages become the axis lengths of the source frame, and the target is the unit frame:
    // averages of 4 and 2 give the axes (4, 0) and (0, 2).
    const QEL_CoordinateSystem2d from(QEL_2dPoint(0, 0), QEL_2dVector(mu, 0), QEL_2dVector(0, mv));
    const QEL_CoordinateSystem2d to(QEL_2dPoint(0, 0), QEL_2dVector(1, 0), QEL_2dVector(0, 1));
    m_transformation = QEL_Transformation2d(from, to);
    return true;
}
