#pragma once

/// The unset value: one reserved finite double that marks "no value". It is tested by exact
/// comparison, never with a tolerance. Its negative is finite too (not minus infinity) and starts
/// maximum searches and marks the maximum corner of an empty box.
///@{
constexpr double QEL_UNSET = 1.23432101234321e308;
constexpr double QEL_UNSET_NEGATIVE = -1.23432101234321e308;
///@}
/// The float nearest to 1.234321e38, used by the float point and vector classes.
constexpr float QEL_UNSET_FLOAT = 1.234321e38f;

/// Sets value to the unset value.
inline void unset(double& value) { value = QEL_UNSET; }

/// Whether value is exactly the unset value.
inline bool isUnset(double value) { return value == QEL_UNSET; }
