#include "qel/utils/ConstructionUtils.h"

#include <cmath>
#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve1d.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/utils/detail/MappingCurve.h"

namespace {

constexpr double KNOT_SNAP = 1e-12;
// Relative to the interval's magnitude, how far a rational map may miss the interval's ends.
constexpr double END_TOLERANCE = 1e-12;

// The piecewise-linear mapping through the points, or an empty pointer for the refused inputs.
QEL_NurbsCurve1d_ptr makeC0Mapping(QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& values)
{
    const size_t n = parameters.size();
    if (n < 2 || values.size() != n || !(parameters[0] < parameters[n - 1]))
        return QEL_NurbsCurve1d_ptr();
    return qel_detail::makeMappingCurve(1, parameters, values, nullptr);
}

// The same, and only when it can be evaluated.
QEL_NurbsCurve1d_ptr makeValidC0Mapping(QEL_ListOfDouble const& parameters, QEL_ListOfDouble const& values)
{
    QEL_NurbsCurve1d_ptr mapping = makeC0Mapping(parameters, values);
    return mapping.IsValid() && mapping->isValid() ? mapping : QEL_NurbsCurve1d_ptr();
}

// A rational map of one span of the degree over the interval; stored only when every weight
// is positive and finite and the curve can be evaluated.
bool assignRationalMapping(QEL_Interval const& interval, QEL_ListOfDouble const& values,
                           QEL_ListOfDouble const& weights, QEL_Curve1d_ptr& mapping)
{
    const size_t degree = values.size() - 1;
    const QEL_KnotVector span(degree, interval);
    QEL_ListOfDouble knots;
    if (!span.getKnotValues(knots))
        return false;
    QEL_NurbsCurve1d_ptr curve = qel_detail::makeMappingCurve(degree, knots, values, &weights);
    if (curve.IsNull() || !curve->isValid())
        return false;
    // Weights near the ends of the double range can leave the ends unreachable by evaluation.
    const double a = interval[0], b = interval[1];
    const double tol = END_TOLERANCE * (std::fabs(a) + std::fabs(b));
    if (!(std::fabs(curve->getPointAt(a) - a) <= tol) || !(std::fabs(curve->getPointAt(b) - b) <= tol))
        return false;
    mapping = curve;
    return true;
}

bool isProperInterval(QEL_Interval const& interval)
{
    return interval.isIncreasing() && std::isfinite(interval[0]) && std::isfinite(interval[1]);
}

} // namespace

bool QEL_ConstructionUtils::constructC0ParameterMapping(QEL_ListOfDouble const& parameters,
                                                        QEL_ListOfDouble const& values, QEL_Curve1d_ptr& mapping)
{
    QEL_NurbsCurve1d_ptr curve = makeC0Mapping(parameters, values);
    if (curve.IsNull())
        return false;
    mapping = curve;
    return true;
}

bool QEL_ConstructionUtils::applyC0ParameterMapping(QEL_ListOfDouble const& parameters,
                                                    QEL_ListOfDouble const& values, QEL_ListOfDouble const& input,
                                                    QEL_ListOfDouble& output)
{
    if (parameters.size() != values.size())
        return false;
    if (parameters == values) {
        output = input;
        return true;
    }
    if (input.size() == 0)
        return true;
    QEL_NurbsCurve1d_ptr mapping = makeValidC0Mapping(parameters, values);
    if (mapping.IsNull())
        return false;
    // A forward scan: an ascending input gets its exact hits on the parameters without
    // evaluating; anything else is evaluated.
    const size_t n = parameters.size();
    QEL_ListOfDouble mapped(input.size(), 0.0);
    size_t j = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        const double t = input[i];
        while (parameters[j] < t && j + 1 < n)
            ++j;
        mapped[i] = t == parameters[j] ? values[j] : mapping->getPointAt(t, QEL_LIMIT_FROM_BELOW);
    }
    output = mapped;
    return true;
}

bool QEL_ConstructionUtils::applyC0ParameterMapping(QEL_ListOfDouble const& parameters,
                                                    QEL_ListOfDouble const& values, double const& input,
                                                    double& output)
{
    const QEL_ListOfDouble one(1, input);
    QEL_ListOfDouble mapped;
    if (!applyC0ParameterMapping(parameters, values, one, mapped))
        return false;
    output = mapped[0];
    return true;
}

bool QEL_ConstructionUtils::applyC0ParameterMapping(QEL_ListOfDouble const* parameters,
                                                    QEL_ListOfDouble const* values, ListOfQEL_2dPoint const& input,
                                                    ListOfQEL_2dPoint& output)
{
    if (!parameters || !values)
        return false;
    if (parameters[0].size() != values[0].size() || parameters[1].size() != values[1].size())
        return false;
    if (parameters[0] == values[0] && parameters[1] == values[1]) {
        output = input;
        return true;
    }
    if (input.size() == 0)
        return true;
    ListOfQEL_2dPoint mapped(input);
    for (size_t c = 0; c < 2; ++c) {
        if (parameters[c] == values[c])
            continue;
        QEL_NurbsCurve1d_ptr mapping = makeValidC0Mapping(parameters[c], values[c]);
        if (mapping.IsNull())
            return false;
        for (size_t i = 0; i < mapped.size(); ++i)
            mapped[i][c] = mapping->getPointAt(input[i][c], QEL_LIMIT_FROM_BELOW);
    }
    output = mapped;
    return true;
}

// m(s) = ((b - t) a (1 - l) + (t - a) b l) / ((b - t) (1 - l) + (t - a) l), l = (s - a) / (b - a).
bool QEL_ConstructionUtils::constructParameterMapping(QEL_Interval const& interval, double t,
                                                      QEL_Curve1d_ptr& mapping)
{
    if (!isProperInterval(interval) || !interval.contains(t, true))
        return false;
    // The weights b - t and t - a, divided by the length so that they do not depend on the scale.
    const double a = interval[0], b = interval[1];
    QEL_ListOfDouble values(2, a), weights(2, (b - t) / (b - a));
    values[1] = b;
    weights[1] = (t - a) / (b - a);
    return assignRationalMapping(interval, values, weights, mapping);
}

// The weights solve m(a + (b - a) / 3) = t1 and m(a + 2 (b - a) / 3) = t2 for the middle
// control value (t1 + t2) / 2. They turn negative when t1 and t2 come close to the ends, which a
// rational curve cannot store: such pairs are refused.
bool QEL_ConstructionUtils::constructParameterMapping(QEL_Interval const& interval, double t1, double t2,
                                                      QEL_Curve1d_ptr& mapping)
{
    if (!isProperInterval(interval) || !interval.contains(t1, true) || !interval.contains(t2, true) || !(t1 < t2))
        return false;
    const double a = interval[0], b = interval[1];
    QEL_ListOfDouble values(3, a), weights(3, 0.0);
    values[1] = 0.5 * (t1 + t2);
    values[2] = b;
    // In units of the interval's length, so that they do not depend on the scale.
    const double L = b - a;
    const double s1 = (t1 - a) / L, s2 = (t2 - a) / L;
    weights[0] = 2.0 * (s2 - s1) * (5.0 - s1 - 4.0 * s2);
    weights[1] = 15.0 * (1.0 - s2) * s1 - (s2 - s1);
    weights[2] = 2.0 * (s2 - s1) * (4.0 * s1 + s2);
    for (size_t i = 0; i < 3; ++i)
        if (!(weights[i] > 0.0) || !std::isfinite(weights[i]))
            return false;
    return assignRationalMapping(interval, values, weights, mapping);
}

// Weights sqrt(q0) and sqrt(q1): the slope is w1 / w0 at a and w0 / w1 at b.
bool QEL_ConstructionUtils::constructParameterMapping(QEL_Interval const& interval, double const* slopeFactors,
                                                      QEL_Curve1d_ptr& mapping)
{
    if (!slopeFactors || !isProperInterval(interval) || !(slopeFactors[0] > 0.0) || !(slopeFactors[1] > 0.0))
        return false;
    QEL_ListOfDouble values(2, interval[0]), weights(2, std::sqrt(slopeFactors[0]));
    values[1] = interval[1];
    weights[1] = std::sqrt(slopeFactors[1]);
    return assignRationalMapping(interval, values, weights, mapping);
}

void QEL_ConstructionUtils::correctParameters(QEL_KnotVector const& knots, QEL_ListOfDouble& parameters)
{
    const size_t p = knots.getDegree();
    const size_t n = knots.getControlPointCount();
    if (knots.getKnotCount() == 0)
        return;
    // The domain knots k[p - 1] .. k[n - 1]; k walks along with the ascending parameters.
    size_t k = p - 1;
    // Past the current knot and its repeats; a knot that equals nothing (NaN) is passed too.
    const auto skipValue = [&]() {
        const double value = knots.getKnotValue(k);
        ++k;
        while (k < n && knots.getKnotValue(k) == value)
            ++k;
    };
    for (size_t i = 0; i < parameters.size() && k < n; ++i) {
        while (k < n) {
            const double knot = knots.getKnotValue(k);
            if (std::fabs(parameters[i] - knot) < KNOT_SNAP) {
                parameters[i] = knot;
                skipValue();
                break;
            }
            if (knot > parameters[i])
                break;
            skipValue();
        }
    }
}
