/*
 * Derives the tangent, curvature, principal normal, radius vector and torsion of a space curve
 * point, and their parameter derivatives, from the derivatives stored in the record. The
 * curvature-based queries take the curvature vector K and its derivatives from the base record and
 * apply product and quotient rules order by order, while torsion works on d1 to d4 directly.
 * Transforming and projecting instead rewrite the stored derivatives in place. Averaging passes a
 * turning step to a shared template.
 */
#include "qel/geometry/Curve3dPoint.h"

#include <cmath>

#include "qel/geometry/detail/CurvePointRecordImpl.h"
#include "qel/math/Transformation3d.h"

// These instantiations pair with the extern template declarations in the header; without them,
// units that rely on those declarations would fail to link.
template class qel_detail::CurvePointRecord<QEL_Curve3dPoint, qel_detail::Curve3dPointTraits>;
template class qel_detail::FrameCurvePointRecord<QEL_Curve3dPoint, qel_detail::Curve3dPointTraits>;
QEL_IMPLEMENT_LIST(QEL_Curve3dPoint)

using namespace qel_detail::curve_record;

double qel_detail::Curve3dPointTraits::normalFormFactor(const QEL_3dVector& d1)
{
    // The qualifier is needed: unqualified, the name would find this member first and call itself
    // without end.
    return curve_record::normalFormFactor(d1);
}

QEL_3dVector qel_detail::Curve3dPointTraits::averageDirection(const QEL_3dVector& a, const QEL_3dVector& b, double w)
{
    return curve_record::averageDirection(a, b, w);
}

void QEL_Curve3dPoint::getDirectionDerivatives(ListOfQEL_3dVector& derivatives) const
{
    if (!isRegular()) {
        derivatives.RemoveAll(true);
        return;
    }
    derivatives.resize(m_depth);
    // K is the derivative of T by arc length, so T' = s K with s = |d1|. The later entries are the
    // product rule on s K, where s1 and s2 are the first two derivatives of s.
    const double s = std::sqrt(m_d1 * m_d1);
    derivatives[0] = m_d1 * (1.0 / s);
    if (m_depth > 1)
        derivatives[1] = s * getCurvatureVector();
    if (m_depth > 2) {
        const double s1 = (m_d1 * m_d2) / s;
        derivatives[2] = s1 * getCurvatureVector() + s * getCurvatureVectorDerivative(1);
        if (m_depth > 3) {
            const double s2 = (m_d1 * m_d3 + m_d2 * m_d2 - s1 * s1) / s;
            derivatives[3] = s2 * getCurvatureVector() + (2.0 * s1) * getCurvatureVectorDerivative(1) +
                             s * getCurvatureVectorDerivative(2);
        }
    }
}

double QEL_Curve3dPoint::getCurvatureDerivative(std::size_t k) const
{
    // Adding to k rather than subtracting from the depth keeps the unsigned arithmetic from
    // wrapping at depth 0 or 1.
    if (k + 2 > m_depth)
        return QEL_UNSET;
    const QEL_3dVector K = getCurvatureVector();
    if (K == QEL_3dVector::Unset)
        return QEL_UNSET;
    const double x = K * K;
    if (x < EPS && k > 0)
        return QEL_UNSET;
    const double kappa = std::sqrt(x);
    if (k == 0)
        return kappa;
    const QEL_3dVector N = K * (1.0 / kappa);
    const QEL_3dVector K1 = getCurvatureVectorDerivative(1);
    // N has unit length, so N' is normal to it and K · N' drops out of the derivative of K · N.
    const double kappa1 = K1 * N;
    if (k == 1)
        return kappa1;
    if (k == 2) {
        const QEL_3dVector N1 = (K1 - kappa1 * N) * (1.0 / kappa);
        // The second term is K' · N', which reduces to kappa |N'|^2 because K' = kappa1 N + kappa
        // N'.
        return getCurvatureVectorDerivative(2) * N + kappa * (N1 * N1);
    }
    return QEL_UNSET;
}

QEL_3dVector QEL_Curve3dPoint::getPrincipalNormalDerivative(std::size_t k) const
{
    if (k + 2 > m_depth || k > 2)
        return QEL_3dVector::Unset;
    const QEL_3dVector K = getCurvatureVector();
    if (K == QEL_3dVector::Unset || K * K < EPS)
        return QEL_3dVector::Unset;
    const double kappa = std::sqrt(K * K);
    const QEL_3dVector N = K * (1.0 / kappa);
    if (k == 0)
        return N;
    const QEL_3dVector K1 = getCurvatureVectorDerivative(1);
    const double kappa1 = K1 * N;
    const QEL_3dVector N1 = (K1 - kappa1 * N) * (1.0 / kappa);
    if (k == 1)
        return N1;
    const QEL_3dVector K2 = getCurvatureVectorDerivative(2);
    const double kappa2 = K2 * N + kappa * (N1 * N1);
    return (K2 - kappa2 * N - (2.0 * kappa1) * N1) * (1.0 / kappa);
}

QEL_3dVector QEL_Curve3dPoint::getRadiusVectorDerivative(std::size_t k) const
{
    if (k + 2 > m_depth || k > 2)
        return QEL_3dVector::Unset;
    const QEL_3dVector K = getCurvatureVector();
    if (K == QEL_3dVector::Unset)
        return QEL_3dVector::Unset;
    const double q = K * K;
    // A vanishing curvature vector gives the unset vector through the division.
    if (q < EPS)
        return k == 0 ? K / q : QEL_3dVector::Unset;
    const QEL_3dVector R = K / q;
    if (k == 0)
        return R;
    const QEL_3dVector K1 = getCurvatureVectorDerivative(1);
    const double p = K * K1;
    // Differentiating K = q R with q' = 2p and solving for R'; the second order below does the
    // same once more, hence the factor 4p. For K = (0, 2, 0), q is 4 and R is (0, 0.5, 0).
    const QEL_3dVector R1 = (K1 - (2.0 * p) * R) / q;
    if (k == 1)
        return R1;
    const QEL_3dVector K2 = getCurvatureVectorDerivative(2);
    return (K2 - (2.0 * (K * K2 + K1 * K1)) * R - (4.0 * p) * R1) / q;
}

double QEL_Curve3dPoint::getTorsionDerivative(std::size_t k) const
{
    if (k + 3 > m_depth || k > 1)
        return QEL_UNSET;
    const QEL_3dVector c = CrossProduct(m_d1, m_d2);
    const double n = c * c;
    if (n < EPS)
        return QEL_UNSET;
    const double det3 = TripleProduct(m_d1, m_d2, m_d3);
    if (k == 0)
        return det3 / n;
    // Half the derivative of n. In the derivative of det3 only the d4 term survives, as the others
    // repeat a vector.
    const double m = (m_d1 * m_d1) * (m_d2 * m_d3) - (m_d1 * m_d2) * (m_d1 * m_d3);
    return (TripleProduct(m_d1, m_d2, m_d4) - 2.0 * det3 * m / n) / n;
}

bool QEL_Curve3dPoint::transform(QEL_Transformation3d const& trafo)
{
    if (!(m_position == QEL_3dPoint::Unset))
        trafo.applyTrafo(m_position);
    for (std::size_t k = 1; k <= m_depth; ++k)
        trafo.applyTrafo(Derivative(k));
    return true;
}

bool QEL_Curve3dPoint::project(QEL_3dVector const& v)
{
    // Tested before v, so a record without derivatives succeeds whatever v is.
    if (m_depth == 0)
        return true;
    if (v == QEL_3dVector::Unset)
        return false;
    const double vv = v * v;
    if (vv < EPS)
        return false;
    for (std::size_t k = 1; k <= m_depth; ++k) {
        QEL_3dVector& d = Derivative(k);
        // Dividing by vv lets v have any length: d = (3, 4, 0) and v = (0, 2, 0) give 8 / 4 = 2
        // and leave (3, 0, 0).
        d = d - ((d * v) / vv) * v;
    }
    return true;
}

QEL_Curve3dPoint getAverageCurvePoint(QEL_Curve3dPoint const& a, QEL_Curve3dPoint const& b, double w, int mode)
{
    // Both first derivatives are turned onto one line about a.d1 x b.d1, each about its own
    // position.
    auto turnOntoOneLine = [](QEL_Curve3dPoint& A, QEL_Curve3dPoint& B, QEL_Curve3dPoint const& a0,
                              QEL_Curve3dPoint const& b0, double weight) {
        const QEL_3dVector da = a0.Derivative(1);
        const QEL_3dVector db = b0.Derivative(1);
        // Parallel derivatives would give no usable rotation axis below.
        if (da.isParallel(db, AVERAGE_PARALLEL_ANGLE))
            return;
        const QEL_3dVector axis = CrossProduct(da, db);
        double theta = da.Angle(db);
        // Lines matter here, not orientation: 170 degrees becomes -10, so with weight 0.25 a turns
        // by -2.5 and b by 7.5 degrees, ending opposite on one line.
        if (theta > HALF_PI)
            theta -= PI;
        A.transform(QEL_Transformation3d(a0.Position(), axis, weight * theta, 1.0, 0.0));
        B.transform(QEL_Transformation3d(b0.Position(), axis, -(1.0 - weight) * theta, 1.0, 0.0));
    };
    return qel_detail::averageCurvePoints<qel_detail::Curve3dPointTraits>(a, b, w, mode, turnOntoOneLine);
}
