#pragma once

// Points and vectors of any dimension as plain arrays of n doubles, and uniform coordinate access
// to a double (a one-dimensional point) and to the point and vector classes, for code written
// once for every dimension. Loops run in index order, so sums are accumulated from index 0 up;
// an output may be the same array as an input.

#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"

#include <cmath>
#include <cstddef>

/// out = (1 - t) a + t b
inline void AffineCombi(size_t n, double t, const double* const a, const double* const b, double* const out)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = (1.0 - t) * a[i] + t * b[i];
}
/// dst = src
inline void Copy(size_t n, const double* const src, double* const dst)
{
    for (size_t i = 0; i < n; ++i)
        dst[i] = src[i];
}
/// out = a - b
inline void Difference(size_t n, const double* const a, const double* const b, double* const out)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = a[i] - b[i];
}
/// out = s in
inline void Scale(size_t n, double s, const double* const in, double* const out)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = s * in[i];
}
/// The dot product a . b.
inline double DotProduct(size_t n, const double* const a, const double* const b)
{
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}
/// The squared Euclidean length of a and the length.
///@{
inline double LengthSqr(size_t n, const double* const a) { return DotProduct(n, a, a); }
inline double Length(size_t n, const double* const a) { return std::sqrt(LengthSqr(n, a)); }
///@}
/// The squared Euclidean distance of a and b and the distance.
///@{
inline double DistSqr(size_t n, const double* const a, const double* const b)
{
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double d = b[i] - a[i];
        sum += d * d;
    }
    return sum;
}
inline double Dist(size_t n, const double* const a, const double* const b) { return std::sqrt(DistSqr(n, a, b)); }
///@}

/// The squared distance of two numbers and the distance.
///@{
inline double DistSqr(const double& a, const double& b) { return (b - a) * (b - a); }
inline double Dist(const double& a, const double& b) { return std::fabs(b - a); }
///@}

/// A double is its own only coordinate: the index is ignored.
///@{
inline double& getCoordinate(double& x, size_t) { return x; }
inline double getCoordinate(const double& x, size_t) { return x; }
///@}
/// Coordinate i of a point or vector, writable through the non-const forms; i is not checked.
///@{
inline double& getCoordinate(QEL_2dPoint& p, size_t i) { return p[i]; }
inline double getCoordinate(const QEL_2dPoint& p, size_t i) { return p[i]; }
inline double& getCoordinate(QEL_2dVector& v, size_t i) { return v[i]; }
inline double getCoordinate(const QEL_2dVector& v, size_t i) { return v[i]; }
inline double& getCoordinate(QEL_3dPoint& p, size_t i) { return p[i]; }
inline double getCoordinate(const QEL_3dPoint& p, size_t i) { return p[i]; }
inline double& getCoordinate(QEL_3dVector& v, size_t i) { return v[i]; }
inline double getCoordinate(const QEL_3dVector& v, size_t i) { return v[i]; }
///@}
