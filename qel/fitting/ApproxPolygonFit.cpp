/*
 * Fits the control points of one curve to data points and to first and second derivative
 * conditions. The public overloads differ only in value type and all run through one template,
 * which presents the curve to the shared line fit as a single data line. That fit fills a flat
 * array of coordinates, the end legs are then adjusted on it, and only a finite result is copied
 * to the caller's list. A false return therefore leaves the control points as they were.
 */
#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/FitValue.h"
#include "qel/fitting/detail/LineFit.h"

#include <vector>

namespace {

using QEL_ApproxUtils::Weight;
using qel_detail::fitting::FitValue;

// One polygon is one data line of the shared line fit.
template <class V, class D, class LV, class LD>
struct PolygonSource {
    // The lists are held by reference, so they must outlive the source; here it lives only for the
    // duration of one fit.
    const LV& points;
    const LD& derivs1;
    const LD& derivs2;
    // The fit solves one column per coordinate, so a value with three coordinates gives three
    // columns that share the same parameters and knots.
    size_t columns() const { return FitValue<V>::dim; }
    double point(size_t r, size_t c) const { return FitValue<V>::get(points[r], c); }
    // Derivatives are read through D rather than V because the derivative of a point is a vector,
    // with the same coordinate index c.
    double deriv1(size_t q, size_t c) const { return FitValue<D>::get(derivs1[q], c); }
    double deriv2(size_t q, size_t c) const { return FitValue<D>::get(derivs2[q], c); }
};

// V and D appear in no parameter, so each overload names them explicitly, while the list types LV
// and LD are deduced. A null controlWeights means that no control weights are given.
template <class V, class D, class LV, class LD>
bool fitPolygon(const LV& points, const QEL_ListOfDouble& params, const QEL_ListOfSizeType& fixedIndices,
                const LD& derivs1, const QEL_ListOfDouble& derivParams1, const LD& derivs2,
                const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knots, int seamContinuity,
                const QEL_ListOfDouble* controlWeights, LV& controlPoints, const Weight& weight)
{
    using namespace qel_detail::fitting;
    constexpr size_t d = FitValue<V>::dim;
    const size_t n = points.size();
    // A single point or an empty list is refused before any other argument is looked at.
    if (n < 2)
        return false;
    const size_t m = knots.getControlPointCount();
    // Two points and two control points leave nothing to solve. Parameters, derivative conditions,
    // weights and seam continuity are not read on this path.
    if (m == 2 && n == 2) {
        // The data are the control points; they must be finite like every fitted result.
        if (!allFiniteValues<V>(points))
            return false;
        controlPoints = points;
        return true;
    }
    const PolygonSource<V, D, LV, LD> source{points, derivs1, derivs2};
    std::vector<double> P;
    // The fit reaches the data only through the source's accessors, so the derivative counts are
    // passed separately. It fills P row by row, one row of d coordinates for each control point.
    if (!fitLines(source, n, derivs1.size(), derivs2.size(), params, fixedIndices, derivParams1, derivParams2,
                  knots, seamContinuity, controlWeights, weight, P))
        return false;
    // The first d is the row length of P, the second the number of coordinates in one vector. They
    // are equal because there is only one line; a net of N lines of 3D points passes 3 * N and 3.
    // The lambda hands over the first derivatives by condition q and coordinate c.
    turnEndLegs(P, d, d, knots, seamContinuity, derivParams1,
                [&source](size_t q, size_t c) { return source.deriv1(q, c); });
    // Tested after the end legs have been handled, so that NaN or infinity arising in either step
    // is caught before the output is touched.
    if (!allFinite(P))
        return false;
    controlPoints.resize(m);
    for (size_t j = 0; j < m; ++j)
        for (size_t c = 0; c < d; ++c)
            FitValue<V>::set(controlPoints[j], c, P[j * d + c]);
    return true;
}

}  // namespace

namespace QEL_ApproxUtils {

// Scalar data: values, derivatives and control values are all plain doubles, so D is the same type
// as V.
bool evalDeBoorPolygon(const QEL_ListOfDouble& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const QEL_ListOfDouble& derivs1,
                       const QEL_ListOfDouble& derivParams1, const QEL_ListOfDouble& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       QEL_ListOfDouble& controlPoints, const Weight& weight)
{
    return fitPolygon<double, double>(points, params, fixedIndices, derivs1, derivParams1, derivs2,
                                      derivParams2, knotVector, seamContinuity, controlWeights,
                                      controlPoints, weight);
}

bool evalDeBoorPolygon(const ListOfQEL_2dPoint& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_2dVector& derivs1,
                       const QEL_ListOfDouble& derivParams1, const ListOfQEL_2dVector& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       ListOfQEL_2dPoint& controlPoints, const Weight& weight)
{
    return fitPolygon<QEL_2dPoint, QEL_2dVector>(points, params, fixedIndices, derivs1, derivParams1,
                                                 derivs2, derivParams2, knotVector, seamContinuity,
                                                 controlWeights, controlPoints, weight);
}

// Vector data keep one type throughout, unlike the point overloads, whose derivatives are of a
// different type from their values.
bool evalDeBoorPolygon(const ListOfQEL_2dVector& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_2dVector& derivs1,
                       const QEL_ListOfDouble& derivParams1, const ListOfQEL_2dVector& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       ListOfQEL_2dVector& controlPoints, const Weight& weight)
{
    return fitPolygon<QEL_2dVector, QEL_2dVector>(points, params, fixedIndices, derivs1, derivParams1,
                                                  derivs2, derivParams2, knotVector, seamContinuity,
                                                  controlWeights, controlPoints, weight);
}

bool evalDeBoorPolygon(const ListOfQEL_3dPoint& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_3dVector& derivs1,
                       const QEL_ListOfDouble& derivParams1, const ListOfQEL_3dVector& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       ListOfQEL_3dPoint& controlPoints, const Weight& weight)
{
    return fitPolygon<QEL_3dPoint, QEL_3dVector>(points, params, fixedIndices, derivs1, derivParams1,
                                                 derivs2, derivParams2, knotVector, seamContinuity,
                                                 controlWeights, controlPoints, weight);
}

// The control values come back as vectors too, so the result describes a vector-valued curve
// rather than a curve through points.
bool evalDeBoorPolygon(const ListOfQEL_3dVector& points, const QEL_ListOfDouble& params,
                       const QEL_ListOfSizeType& fixedIndices, const ListOfQEL_3dVector& derivs1,
                       const QEL_ListOfDouble& derivParams1, const ListOfQEL_3dVector& derivs2,
                       const QEL_ListOfDouble& derivParams2, const QEL_KnotVector& knotVector,
                       int seamContinuity, const QEL_ListOfDouble* controlWeights,
                       ListOfQEL_3dVector& controlPoints, const Weight& weight)
{
    return fitPolygon<QEL_3dVector, QEL_3dVector>(points, params, fixedIndices, derivs1, derivParams1,
                                                  derivs2, derivParams2, knotVector, seamContinuity,
                                                  controlWeights, controlPoints, weight);
}

}  // namespace QEL_ApproxUtils
