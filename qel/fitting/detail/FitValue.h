#pragma once

#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"

#include <cmath>
#include <cstddef>

/// The value types of the fits as rows of d coordinates, so that one algorithm body serves
/// scalars, points and vectors of the plane and of space.
namespace qel_detail {
namespace fitting {

template <class V>
struct FitValue;

template <>
struct FitValue<double> {
    static constexpr size_t dim = 1;
    static double get(const double& v, size_t) { return v; }
    static void set(double& v, size_t, double x) { v = x; }
};

template <size_t N>
struct TupleFitValue {
    static constexpr size_t dim = N;
    template <class V>
    static double get(const V& v, size_t i) { return v[i]; }
    template <class V>
    static void set(V& v, size_t i, double x) { v[i] = x; }
};

template <>
struct FitValue<QEL_2dPoint> : TupleFitValue<2> {};
template <>
struct FitValue<QEL_2dVector> : TupleFitValue<2> {};
template <>
struct FitValue<QEL_3dPoint> : TupleFitValue<3> {};
template <>
struct FitValue<QEL_3dVector> : TupleFitValue<3> {};

/// True when every coordinate of a list or matrix of V is finite (data that a fit hands on as it is).
template <class V, class C>
bool allFiniteValues(const C& values)
{
    for (size_t k = 0; k < values.size(); ++k)
        for (size_t c = 0; c < FitValue<V>::dim; ++c)
            if (!std::isfinite(FitValue<V>::get(values[k], c)))
                return false;
    return true;
}

}  // namespace fitting
}  // namespace qel_detail
