/*
 * Computes curvature, radius vectors and their derivatives for a planar curve point, and maps or
 * averages such points. The formulas work directly on the stored derivatives for any parameter
 * speed, and each checks depth and degeneracy before a result leaves it. Averaging turns both
 * records onto one line through transform, inside the shared averaging routine.
 */
#include "qel/geometry/Curve2dPoint.h"

#include <cmath>

#include "qel/geometry/detail/CurvePointRecordImpl.h"
#include "qel/math/Transformation2d.h"

template class qel_detail::CurvePointRecord<QEL_Curve2dPoint, qel_detail::Curve2dPointTraits>;
template class qel_detail::FrameCurvePointRecord<QEL_Curve2dPoint, qel_detail::Curve2dPointTraits>;
QEL_IMPLEMENT_LIST(QEL_Curve2dPoint)

using namespace qel_detail::curve_record;

double qel_detail::Curve2dPointTraits::normalFormFactor(const QEL_2dVector& d1)
{
    // The qualification matters: an unqualified call would find this member first and recurse
    // without end.
    return curve_record::normalFormFactor(d1);
}

QEL_2dVector qel_detail::Curve2dPointTraits::averageDirection(const QEL_2dVector& a, const QEL_2dVector& b, double w)
{
    return curve_record::averageDirection(a, b, w);
}

double QEL_Curve2dPoint::getCurvature() const
{
    const QEL_2dVector K = getCurvatureVector();
    // The unset vector is a marker, so its length must not pass for a curvature.
    return K == QEL_2dVector::Unset ? QEL_UNSET : K.Length();
}

double QEL_Curve2dPoint::getSignedCurvature() const
{
    const double g = m_d1 * m_d1;
    // g is the squared speed, so the tolerance bounds a square, not a length.
    if (m_depth < 2 || g < m_tolerance)
        return QEL_UNSET;
    // Dividing by the cubed speed removes the parameterisation: d1 = (2, 0), d2 = (0, 4) give 8 /
    // (4 * 2) = 1.
    return CrossProduct(m_d1, m_d2) / (g * std::sqrt(g));
}

QEL_2dVector QEL_Curve2dPoint::getRadiusVector() const
{
    const double c = CrossProduct(m_d1, m_d2);
    if (m_depth < 2 || c * c < EPS)
        return QEL_2dVector::Unset;
    const double g = m_d1 * m_d1;
    const double a = m_d1 * m_d2;
    // This is K / |K|^2 without forming K; d1 = (2, 0), d2 = (0, 4) give (4 / 64) * (0, 16) = (0,
    // 1).
    return (g / (c * c)) * (g * m_d2 - a * m_d1);
}

QEL_2dVector QEL_Curve2dPoint::getRadiusVectorDerivative(std::size_t k) const
{
    // Order k needs derivatives up to k + 2, so order 2 takes a record of depth 4.
    if (k < 1 || k > 2 || k + 2 > m_depth)
        return QEL_2dVector::Unset;
    const double c = CrossProduct(m_d1, m_d2);
    const double cc = c * c;
    if (cc < EPS)
        return QEL_2dVector::Unset;
    const double g = m_d1 * m_d1;
    const double a = m_d1 * m_d2;
    const double c3 = CrossProduct(m_d1, m_d3);
    const QEL_2dVector W = g * m_d2 - a * m_d1;
    // W is perpendicular to d1. The term -d1 alone remains on a circle, where the centre stands
    // still; the W term is the motion of the centre. c3 is also the derivative of c, since d2 x d2
    // vanishes.
    if (k == 1)
        return -m_d1 + ((3.0 * a - c3 * c * g / cc) / cc) * W;
    const double x = (7.0 * c * CrossProduct(m_d2, m_d3) + c * CrossProduct(m_d1, m_d4) - 2.0 * c3 * c3) * g / cc -
                     6.0 * (m_d2 * m_d2) + 3.0 * (m_d1 * m_d3);
    return -4.0 * m_d2 + (c3 * c / cc) * m_d1 - (x / cc) * W;
}

bool QEL_Curve2dPoint::transform(QEL_Transformation2d const& trafo)
{
    // Mapping the unset marker would turn it into an ordinary-looking point.
    if (!(m_position == QEL_2dPoint::Unset))
        trafo.applyTrafo(m_position);
    for (std::size_t k = 1; k <= m_depth; ++k)
        trafo.applyTrafo(Derivative(k));
    return true;
}

QEL_Curve2dPoint getAverageCurvePoint(QEL_Curve2dPoint const& a, QEL_Curve2dPoint const& b, double w, int mode)
{
    auto turnOntoOneLine = [](QEL_Curve2dPoint& A, QEL_Curve2dPoint& B, QEL_Curve2dPoint const& a0,
                              QEL_Curve2dPoint const& b0, double weight) {
        const QEL_2dVector da = a0.Derivative(1);
        const QEL_2dVector db = b0.Derivative(1);
        if (da.isParallel(db, AVERAGE_PARALLEL_ANGLE))
            return;
        // Within a quarter turn: opposite directions count as one line.
        double theta = da.SignedAngle(db);
        // With theta at 170 degrees the turn becomes -10; weight 0.25 then turns A by -2.5 and B
        // by 7.5, leaving both on the line at -2.5.
        if (theta > HALF_PI)
            theta -= PI;
        else if (theta < -HALF_PI)
            theta += PI;
        A.transform(QEL_Transformation2d(a0.Position(), true, weight * theta, 1.0));
        B.transform(QEL_Transformation2d(b0.Position(), true, -(1.0 - weight) * theta, 1.0));
    };
    return qel_detail::averageCurvePoints<qel_detail::Curve2dPointTraits>(a, b, w, mode, turnOntoOneLine);
}
