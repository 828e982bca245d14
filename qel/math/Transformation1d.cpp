#include "qel/math/Transformation1d.h"

#include "qel/math/Interval.h"

QEL_Transformation1d::QEL_Transformation1d(const double& t) { m_matrix[0][1] = t; }

QEL_Transformation1d::QEL_Transformation1d(const double& center, const double& factor)
{
    m_matrix[0][0] = factor;
    m_matrix[0][1] = (1.0 - factor) * center;
}

// The lengths are signed (second end minus first), so a reversed target maps end to end too.
QEL_Transformation1d::QEL_Transformation1d(const QEL_Interval& from, const QEL_Interval& to)
{
    const double length = from.getDiagonal();
    if (!(length > 0.0) || !to.isValid())
        return;
    m_matrix[0][0] = to.getDiagonal() / length;
    m_matrix[0][1] = (from[1] * to[0] - from[0] * to[1]) / length;
}
