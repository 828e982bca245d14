#pragma once

/// Small dense-matrix functions on row-major 2 x 2, 3 x 3 and 4 x 4 arrays.
namespace QEL_TransformationUtils {
/// The determinant of m (no null check).
///@{
double evalDeterminant(const double (*m)[2]);
double evalDeterminant(const double (*m)[3]);
double evalDeterminant(const double (*m)[4]);
///@}

/// The adjugate divided by the determinant; false (inverse untouched) when the determinant is at
/// most 1.490116119385e-8 in magnitude. m and inverse may be the same array.
///@{
bool evalInverse(const double (*m)[2], double (*inverse)[2]);
bool evalInverse(const double (*m)[3], double (*inverse)[3]);
bool evalInverse(const double (*m)[4], double (*inverse)[4]);
///@}

/// out = m * v; out may be v.
///@{
void evalProduct(const double (*m)[2], const double* v, double* out);
void evalProduct(const double (*m)[3], const double* v, double* out);
void evalProduct(const double (*m)[4], const double* v, double* out);
///@}
}  // namespace QEL_TransformationUtils
