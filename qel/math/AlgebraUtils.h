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
/// The root of c0 + c1 x: -c0 / c1; 0 when c0 counts as zero; none (an empty list) when only c1
/// does.
void findRoots(double c0, double c1, QEL_ListOfDouble& roots);
/// The real roots of c0 + c1 x + c2 x^2, at most two; an empty list when there is none.
void findRoots(double c0, double c1, double c2, QEL_ListOfDouble& roots, bool unique);
/// The real roots of c0 + c1 x + c2 x^2 + c3 x^3, at most three.
void findRoots(double c0, double c1, double c2, double c3, QEL_ListOfDouble& roots, bool unique);
/// The real roots of c0 + c1 x + ... + c4 x^4, at most four, each polished by Newton steps on the
/// quartic when its leading and constant terms do not count as zero; an empty list when there is
/// none.
void findRoots(double c0, double c1, double c2, double c3, double c4, QEL_ListOfDouble& roots, bool unique);
}  // namespace QEL_AlgebraUtils
