#pragma once

#include <cmath>
#include <cstddef>
#include <new>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve1d.h"

namespace qel_detail {

/// A scalar NURBS curve of the degree over the stored knots with the control values (and
/// weights, which make it rational); empty when memory runs out, the knots give no usable
/// vector of the values' count, or a value or weight is refused. The knots are not checked
/// further: the caller asks isValid where it needs to.
inline QEL_NurbsCurve1d_ptr makeMappingCurve(size_t degree, QEL_ListOfDouble const& knots,
                                             QEL_ListOfDouble const& values, QEL_ListOfDouble const* weights)
{
    QEL_NurbsCurve1d_ptr curve;
    const QEL_KnotVector vector(degree, knots);
    if (vector.getKnotCount() != knots.size() || vector.getControlPointCount() != values.size() ||
        (weights && weights->size() != values.size()))
        return curve;
    curve.Create(new (std::nothrow) QEL_NurbsCurve1d(vector, weights != nullptr));
    if (curve.IsNull() || curve->getControlPointCount() != values.size())
        return QEL_NurbsCurve1d_ptr();
    for (size_t i = 0; i < values.size(); ++i)
        if ((weights && !curve->setControlWeight(i, (*weights)[i])) || !curve->setControlPoint(i, values[i]))
            return QEL_NurbsCurve1d_ptr();
    return curve;
}

/// Every control value of the curve is a finite number.
inline bool hasFiniteControlValues(QEL_NurbsCurve1d const& curve)
{
    QEL_ListOfDouble values;
    if (!curve.getControlPoints(values))
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

} // namespace qel_detail
