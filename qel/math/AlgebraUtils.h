#pragma once

class QEL_ListOfDouble;

/// Real roots of polynomials of degree one to four in closed form. Coefficients come in ascending
/// powers (c0 is the constant term). The list is emptied first; the roots are not sorted but come
/// in the order in which the cases of the solver produce them. Coefficients of magnitude at most
/// 1e-12 count as zero: a vanishing leading coefficient lowers the degree, a vanishing constant
/// term splits off the root 0. The zero polynomial has the single root 0.
///
/// Without unique a double root is reported twice and a triple root three times; with unique the
/// repeated copies (and a second 0) are left out, except among the four roots that a quartic gets
/// from its resolvent cubic. NaN never appears in the list.
namespace QEL_AlgebraUtils {
void findRoots(double c0, double c1, QEL_ListOfDouble& roots);
void findRoots(double c0, double c1, double c2, QEL_ListOfDouble& roots, bool unique);
void findRoots(double c0, double c1, double c2, double c3, QEL_ListOfDouble& roots, bool unique);
void findRoots(double c0, double c1, double c2, double c3, double c4, QEL_ListOfDouble& roots, bool unique);
}  // namespace QEL_AlgebraUtils
