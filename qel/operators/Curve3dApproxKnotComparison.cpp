// Tests whether inputs already agree: equal knot vectors, the same parameter flow, and the
// lowest seam continuity.

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/detail/KnotVectorServices.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/utils/MeasureUtils.h"

namespace {

constexpr double SEAM_TOL = 1.490116119385e-8;

// Returns the lowest value over the list, -1 for an empty list. A null entry counts as -1, and the
// loop stops there because nothing lower is looked for: 2, 0, 1 gives 0.
template <class List>
int minSeamContinuity(List const& curves)
{
    if (curves.size() == 0)
        return -1;
    int lowest = 2147483647;
    for (size_t i = 0; i < curves.size() && lowest > -1; ++i)
        lowest = curves[i].IsValid() ? std::min(lowest, curves[i]->getSeamContinuity(SEAM_TOL)) : -1;
    return lowest;
}

} // namespace

namespace qel_detail {

// Fills one value per parameter in the measure that the method stands for; methodParameter matters
// only for the mixture. Methods without a case of their own are measured by parameter growth in
// both directions.
void evalMethodMeasure(QEL_Curve3d_ptr const& curve, QEL_ApproxUtils::DiscretisationMethod method,
                       double methodParameter, QEL_ListOfDouble const& params, QEL_ListOfDouble& values)
{
    switch (method) {
    case QEL_ApproxUtils::RelativeArcLength:
        QEL_MeasureUtils::evalArcLength(curve, params, values);
        break;
    case QEL_ApproxUtils::RelativeFlexure:
        QEL_MeasureUtils::evalFlexure(curve, params, values);
        break;
    case QEL_ApproxUtils::ArcLengthFlexureMixture:
        QEL_MeasureUtils::evalMixture(methodParameter, curve, params, values);
        break;
    case QEL_ApproxUtils::ConstantULines:
        QEL_MeasureUtils::evalParGrowth(QEL_PARAM_U, curve, params, values);
        break;
    case QEL_ApproxUtils::ConstantVLines:
        QEL_MeasureUtils::evalParGrowth(QEL_PARAM_V, curve, params, values);
        break;
    default:
        QEL_MeasureUtils::evalParGrowth(QEL_PARAM_BOTH, curve, params, values);
        break;
    }
}

} // namespace qel_detail

// Compares every vector with a running reference after mapping both to [0, 1] and raising the
// lower degree to the higher, so neither domain nor degree alone makes a difference. Works on
// copies; fewer than two vectors agree without being checked for validity.
bool QEL_Curve3dApproxOperator::equalKnotVectors(ListOfQEL_KnotVector const& knotVectors, double tolerance)
{
    if (knotVectors.size() < 2)
        return true;
    QEL_KnotVector reference(knotVectors[0]);
    if (!reference.isValid(true) || !reference.setDomain(0.0, 1.0))
        return false;
    for (size_t k = 1; k < knotVectors.size(); ++k) {
        QEL_KnotVector copy(knotVectors[k]);
        if (!copy.isValid(true) || !copy.setDomain(0.0, 1.0))
            return false;
        if (copy.getDegree() < reference.getDegree() && !copy.raiseDegree(reference.getDegree()))
            return false;
        // Raising the reference keeps the earlier comparisons meaningful, since the vectors
        // already matched would be raised in the same way.
        if (reference.getDegree() < copy.getDegree() && !reference.raiseDegree(copy.getDegree()))
            return false;
        if (!copy.isEqual(reference, tolerance))
            return false;
    }
    return true;
}

// Samples all curves at the same relative parameters and compares how the chosen measure grows, as
// a share of its total. The first curve sets the reference; fewer than two curves agree trivially.
bool QEL_Curve3dApproxOperator::sameParameterFlow(ListOfQEL_Curve3d_ptr const& curves,
                                                  QEL_ApproxUtils::DiscretisationMethod method,
                                                  double methodParameter, double tolerance)
{
    if (curves.size() < 2)
        return true;
    size_t n = 2;
    for (size_t c = 0; c < curves.size(); ++c) {
        if (!curves[c].IsValid() || !curves[c]->getDomain().isValid())
            return false;
        // One sample count for all curves, taken from the largest control point count, makes
        // sample k mean the same relative parameter on each.
        n = std::max(n, curves[c]->getFitKnotVector().getControlPointCount() + 2);
    }
    QEL_ListOfDouble reference;
    for (size_t c = 0; c < curves.size(); ++c) {
        const QEL_Interval domain = curves[c]->getDomain();
        QEL_ListOfDouble params(n), values;
        // The last parameter is the domain end itself, so rounding cannot push it off the domain.
        for (size_t i = 0; i < n; ++i)
            params.Append(i + 1 == n ? domain[1]
                                     : domain.getValueAtBarycentricCoordinate(static_cast<double>(i) /
                                                                              static_cast<double>(n - 1)));
        qel_detail::evalMethodMeasure(curves[c], method, methodParameter, params, values);
        if (values.size() != n)
            return false;
        if (c == 0) {
            QEL_MeasureUtils::getRelQuantity(values, reference, false);
            if (reference.size() != n)
                return false;
            continue;
        }
        for (size_t k = 1; k + 1 < n; ++k) {
            const double q = values[k] / values[n - 1];
            const double r = reference[k];
            // A curve whose total measure is zero produces a non-finite quotient and ends here.
            if (!std::isfinite(q) || !std::isfinite(r))
                return false;
            // The allowed difference is a share of the reference step on the side where q lies.
            // With neighbours 0.25 and 0.5 around r = 0.3 and a tolerance of 0.1, q may exceed r
            // by 0.02 but fall short by only 0.005. The negated comparison also rejects NaN.
            if (q > r && !(q - r <= tolerance * (reference[k + 1] - r)))
                return false;
            // For k = 1 the step below is measured from zero.
            if (q < r && !(r - q <= tolerance * (k == 1 ? r : r - reference[k - 1])))
                return false;
        }
    }
    return true;
}

bool QEL_Curve3dApproxOperator::sameParameterFlow(ListOfQEL_Strip_ptr const& strips,
                                                  QEL_ApproxUtils::DiscretisationMethod method,
                                                  double methodParameter, double tolerance)
{
    // Each strip is viewed as a space curve; with two or more strips, one that yields no valid
    // curve makes the answer false.
    ListOfQEL_Curve3d_ptr curves(strips.size());
    for (size_t i = 0; i < strips.size(); ++i)
        curves.Append(QEL_Curve3d_ptr(strips[i]));
    return sameParameterFlow(curves, method, methodParameter, tolerance);
}

int QEL_Curve3dApproxOperator::getMinSeamContinuity(ListOfQEL_Curve3d_ptr const& curves)
{
    return minSeamContinuity(curves);
}

int QEL_Curve3dApproxOperator::getMinSeamContinuity(ListOfQEL_NurbsCurve3d_ptr const& curves)
{
    return minSeamContinuity(curves);
}

int QEL_Curve3dApproxOperator::getMinSeamContinuity(ListOfQEL_Strip_ptr const& strips)
{
    return minSeamContinuity(strips);
}
