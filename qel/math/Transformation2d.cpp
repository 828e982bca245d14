/*
 * Builds affine maps of the plane and measures how strongly one scales. The constructors start
 * from the identity and overwrite the entries their map needs, so an early return on degenerate
 * input leaves the identity. Interval and box maps take their numbers from the one-dimensional
 * map, one coordinate at a time, while frame maps are handed to the base class.
 */
#include "qel/math/Transformation2d.h"

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/AlgebraUtils.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/CoordinateSystem.h"
#include "qel/math/Interval.h"
#include "qel/math/Transformation1d.h"

#include <cmath>

QEL_Transformation2d::QEL_Transformation2d(const QEL_2dVector& t)
{
    m_matrix[0][2] = t[0];
    m_matrix[1][2] = t[1];
}

QEL_Transformation2d::QEL_Transformation2d(const QEL_2dPoint& center, double factor)
{
    // The offset keeps center fixed: factor 3 about (1, 0) gives x -> 3x - 2, which sends 1 to 1.
    for (size_t i = 0; i < 2; ++i) {
        m_matrix[i][i] = factor;
        m_matrix[i][2] = (1.0 - factor) * center[i];
    }
}

QEL_Transformation2d::QEL_Transformation2d(const QEL_2dPoint& center, const QEL_2dVector& direction, double factor)
{
    const double lengthSqr = direction * direction;
    // Written as a negated comparison so that a NaN length also ends here, before the divisions by
    // lengthSqr.
    if (!(lengthSqr >= kSingular))
        return;
    // L = I - c P and t = c P center with the projection P = d d^T / |d|^2 and c = 1 - factor.
    const double c = 1.0 - factor;
    // The center's coordinate along direction, in units of direction, so that pc * direction is P
    // center without normalizing anything.
    const double pc = (direction * QEL_2dVector(center[0], center[1])) / lengthSqr;
    for (size_t i = 0; i < 2; ++i) {
        for (size_t j = 0; j < 2; ++j)
            m_matrix[i][j] = (i == j ? 1.0 : 0.0) - c * direction[i] * direction[j] / lengthSqr;
        m_matrix[i][2] = c * pc * direction[i];
    }
}

QEL_Transformation2d::QEL_Transformation2d(const QEL_2dPoint& center, bool counterClockwise, double angle,
                                           double scale)
{
    const double a = counterClockwise ? angle : -angle;
    const double c = scale * std::cos(a);
    const double s = scale * std::sin(a);
    m_matrix[0][0] = c;
    m_matrix[0][1] = -s;
    m_matrix[1][0] = s;
    m_matrix[1][1] = c;
    // t = (I - L) center.
    m_matrix[0][2] = center[0] - (c * center[0] - s * center[1]);
    m_matrix[1][2] = center[1] - (s * center[0] + c * center[1]);
}

QEL_Transformation2d::QEL_Transformation2d(size_t direction, const QEL_Interval& from, const QEL_Interval& to)
{
    if (direction <= 1)
        setIntervalMap(direction, from, to);
}

QEL_Transformation2d::QEL_Transformation2d(const QEL_BoundingBox2d& from, const QEL_BoundingBox2d& to)
{
    if (from.isEmpty() || to.isEmpty())
        return;
    for (size_t i = 0; i < 2; ++i)
        setIntervalMap(i, from.getDomain(i), to.getDomain(i));
}


QEL_Transformation2d::QEL_Transformation2d(const QEL_CoordinateSystem2d& from, const QEL_CoordinateSystem2d& to)
{
    setFrameMap(from, to);
}

// Writes just the diagonal and translation entries of row i, so calls for different coordinates do
// not disturb each other. Example: [0, 2] onto [10, 14] gives factor 2 and offset 10, so 1 goes to
// 12.
void QEL_Transformation2d::setIntervalMap(size_t i, const QEL_Interval& from, const QEL_Interval& to)
{
    double m[2][2];
    QEL_Transformation1d(from, to).fetchMatrixForm(m);
    m_matrix[i][i] = m[0][0];
    m_matrix[i][2] = m[0][1];
}

double QEL_Transformation2d::getScalingFactor() const
{
    const double trace = m_matrix[0][0] + m_matrix[1][1];
    const double det = evalDeterminant();
    QEL_ListOfDouble roots;
    // Coefficients run from the constant term upwards: x^2 - trace x + det, the characteristic
    // polynomial of L.
    QEL_AlgebraUtils::findRoots(det, -trace, 1.0, roots, false);
    if (roots.size() == 0)
        return std::sqrt(std::fabs(det));
    // A lone root is padded with zero and comes back as |r| below. A double root r therefore gives
    // |r| whether it is listed once or twice.
    roots.resize(2, 0.0);
    const double r0 = roots[0], r1 = roots[1];
    if (r0 == 0.0)
        return std::fabs(r1);
    if (r1 == 0.0)
        return std::fabs(r0);
    return std::sqrt(std::fabs(r0 * r1));
}
