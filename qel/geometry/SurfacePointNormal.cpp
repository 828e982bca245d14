// The normal of a surface point record and its derivatives.

#include <cmath>

#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/geometry/detail/DegenerateNormal.h"

namespace {
using qel_detail::CrossTerm;
using qel_detail::DegenerateNormalRow;
using qel_detail::LimitSign;

double signOf(QEL_LimitSide side) { return side == QEL_LIMIT_FROM_ABOVE ? 1.0 : -1.0; }

// Reads the partials of a record for the degenerate-normal tables.
template <class Read>
const DegenerateNormalRow& degenerateRow(Read const& partial, double tolerance)
{
    // The first matching row wins, so the order of the rows decides where patterns overlap.
    for (std::size_t r = 0; r < qel_detail::DEGENERATE_NORMAL_ROW_COUNT; ++r) {
        const DegenerateNormalRow& row = qel_detail::DEGENERATE_NORMAL_ROWS[r];
        bool match = true;
        for (const auto& test : row.tests) {
            if (test.partial == 0)
                break;
            const QEL_3dVector p = partial(test.partial);
            // The squared length is compared, so the tolerance is a squared one: at 1e-12, a
            // partial of length 1e-7 gives 1e-14 and counts as tiny.
            if ((p * p < tolerance) != test.tiny) {
                match = false;
                break;
            }
        }
        if (match)
            return row;
    }
    // Unreachable: the last row catches every pattern the others leave.
    return qel_detail::DEGENERATE_NORMAL_ROWS[qel_detail::DEGENERATE_NORMAL_ROW_COUNT - 1];
}

template <class Read, std::size_t N>
QEL_3dVector sumOfTerms(const CrossTerm (&terms)[N], Read const& partial, QEL_LimitSide sideU, QEL_LimitSide sideV)
{
    QEL_3dVector sum = QEL_3dVector::Zero;
    for (const CrossTerm& t : terms) {
        if (t.a == 0)
            break;
        double s = 1.0;
        // A UV term meets both conditions and takes the product of the signs: from below in u and
        // above in v gives -1, from below in both gives 1.
        if (t.sign == LimitSign::U || t.sign == LimitSign::UV)
            s *= signOf(sideU);
        if (t.sign == LimitSign::V || t.sign == LimitSign::UV)
            s *= signOf(sideV);
        sum += s * CrossProduct(partial(t.a), partial(t.b));
    }
    return sum;
}
} // namespace

void QEL_Surface3dPoint::eval_normal() const
{
    QEL_3dVector n = CrossProduct(su(), sv());
    const double lengthSqr = n * n;
    // The derivative methods branch on this flag, so they run eval_normal first. A NaN length
    // fails the test and takes the degenerate path.
    m_normalRegular = lengthSqr >= m_tolerance;
    if (m_normalRegular) {
        m_normal = n * (1.0 / std::sqrt(lengthSqr));
        m_limitNormalLength = QEL_UNSET;
        return;
    }
    // The tables count partials from 1 because 0 ends a list; the record counts from 0.
    const auto partial = [this](std::size_t k) { return partialWithinDepth(k - 1); };
    const DegenerateNormalRow& row = degenerateRow(partial, m_tolerance);
    const QEL_3dVector c = sumOfTerms(row.candidate, partial, m_sideU, m_sideV);
    const double cSqr = c * c;
    // The candidate must pass the same threshold as the regular cross product; otherwise the unset
    // length tells eval_1st_normal_deriv that there is nothing to differentiate.
    if (cSqr >= m_tolerance) {
        m_limitNormalLength = std::sqrt(cSqr);
        m_normal = c * (1.0 / m_limitNormalLength);
    } else {
        m_normal = QEL_3dVector::Unset;
        m_limitNormalLength = QEL_UNSET;
    }
}

void QEL_Surface3dPoint::eval_1st_normal_deriv() const
{
    eval_normal();
    QEL_3dVector& nu = m_normalDeriv[0];
    QEL_3dVector& nv = m_normalDeriv[1];
    if (m_normalRegular) {
        eval_reciprocal_base();
        eval_2nd_ff();
        // N stays orthogonal to Su and Sv, so nu has the products -L with Su and -M with Sv, and
        // the reciprocal base turns these into a vector. For the cylinder (2 cos u, 2 sin u, v) at
        // u = 0, L is -2 and m_a1 is (0, 0.5, 0), so nu is (0, 1, 0).
        nu = -(m_L * m_a1 + m_M * m_a2);
        nv = -(m_M * m_a1 + m_N2 * m_a2);
        return;
    }
    if (m_limitNormalLength == QEL_UNSET || !(m_limitNormalLength > 0.0)) {
        nu = nv = QEL_3dVector::Zero;
        return;
    }
    const auto partial = [this](std::size_t k) { return partialWithinDepth(k - 1); };
    // The same partials and tolerance select the same row as in eval_normal, so cu and cv belong
    // to the candidate whose length is stored.
    const DegenerateNormalRow& row = degenerateRow(partial, m_tolerance);
    const QEL_3dVector cu = sumOfTerms(row.du, partial, m_sideU, m_sideV);
    const QEL_3dVector cv = sumOfTerms(row.dv, partial, m_sideU, m_sideV);
    // The parts orthogonal to the normal, over |c|: the derivatives of c / |c|.
    const double l = m_limitNormalLength;
    // The double product drops the part of cu along the unit normal: with normal (0, 0, 1), cu (3,
    // 0, 4) and l = 2, nu is (1.5, 0, 0).
    nu = CrossProduct(CrossProduct(m_normal, cu), m_normal) * (1.0 / l);
    nv = CrossProduct(CrossProduct(m_normal, cv), m_normal) * (1.0 / l);
}

void QEL_Surface3dPoint::eval_2nd_normal_deriv() const
{
    eval_1st_normal_deriv();
    QEL_3dVector* nd = m_normalDeriv;
    if (!m_normalRegular) {
        nd[2] = nd[3] = nd[4] = QEL_3dVector::Zero;
        return;
    }
    // Each result is assembled from its products with N, Su and Sv, found by differentiating N * N
    // = 1 and N * Su = N * Sv = 0. Twice in u, the second gives nuu * Su = -(2 Suu * nu + Suuu *
    // N), the factor of m_a1.
    const QEL_3dVector& N = m_normal;
    const QEL_3dVector& nu = nd[0];
    const QEL_3dVector& nv = nd[1];
    // Third partials are read without a check here, so the depth must be at least 3;
    // getNormalDerivatives tests this before it calls.
    const QEL_3dVector* S = m_partial;
    // S[2] Suu, S[3] Suv, S[4] Svv, S[5] Suuu, S[6] Suuv, S[7] Suvv, S[8] Svvv.
    nd[2] = -(nu * nu) * N - (2.0 * (S[2] * nu) + S[5] * N) * m_a1 - (2.0 * (S[3] * nu) + S[6] * N) * m_a2;
    nd[3] = -(nu * nv) * N - (S[2] * nv + S[3] * nu + S[6] * N) * m_a1 - (S[3] * nv + S[4] * nu + S[7] * N) * m_a2;
    nd[4] = -(nv * nv) * N - (2.0 * (S[3] * nv) + S[7] * N) * m_a1 - (2.0 * (S[4] * nv) + S[8] * N) * m_a2;
}

void QEL_Surface3dPoint::eval_3rd_normal_deriv() const
{
    eval_2nd_normal_deriv();
    QEL_3dVector* nd = m_normalDeriv;
    if (!m_normalRegular) {
        nd[5] = nd[6] = nd[7] = nd[8] = QEL_3dVector::Zero;
        return;
    }
    // Differentiating the same identities once more brings in the fourth partials, so the depth
    // must be at least 4.
    const QEL_3dVector& N = m_normal;
    const QEL_3dVector &nu = nd[0], &nv = nd[1], &nuu = nd[2], &nuv = nd[3], &nvv = nd[4];
    const QEL_3dVector* S = m_partial;
    // S[9] Suuuu, S[10] Suuuv, S[11] Suuvv, S[12] Suvvv, S[13] Svvvv.
    nd[5] = -3.0 * (nuu * nu) * N - (S[9] * N + 3.0 * (S[5] * nu) + 3.0 * (S[2] * nuu)) * m_a1 -
            (S[10] * N + 3.0 * (S[6] * nu) + 3.0 * (S[3] * nuu)) * m_a2;
    nd[6] = -(2.0 * (nuv * nu) + nuu * nv) * N -
            (S[10] * N + 2.0 * (S[6] * nu) + S[5] * nv + 2.0 * (S[2] * nuv) + S[3] * nuu) * m_a1 -
            (S[11] * N + 2.0 * (S[7] * nu) + S[6] * nv + 2.0 * (S[3] * nuv) + S[4] * nuu) * m_a2;
    nd[7] = -(2.0 * (nuv * nv) + nvv * nu) * N -
            (S[11] * N + 2.0 * (S[6] * nv) + S[7] * nu + 2.0 * (S[3] * nuv) + S[2] * nvv) * m_a1 -
            (S[12] * N + 2.0 * (S[7] * nv) + S[8] * nu + 2.0 * (S[4] * nuv) + S[3] * nvv) * m_a2;
    nd[8] = -3.0 * (nvv * nv) * N - (S[12] * N + 3.0 * (S[7] * nv) + 3.0 * (S[3] * nvv)) * m_a1 -
            (S[13] * N + 3.0 * (S[8] * nv) + 3.0 * (S[4] * nvv)) * m_a2;
}

QEL_3dVector QEL_Surface3dPoint::getNormal() const
{
    eval_normal();
    return m_normal;
}

void QEL_Surface3dPoint::get1stNormalDerivatives(QEL_3dVector& nu, QEL_3dVector& nv) const
{
    if (m_depth < 2) {
        nu = nv = QEL_3dVector::Zero;
        return;
    }
    eval_1st_normal_deriv();
    nu = m_normalDeriv[0];
    nv = m_normalDeriv[1];
}

QEL_3dVector QEL_Surface3dPoint::getNormalDerivative(const QEL_2dVector& w) const
{
    if (m_depth < 2)
        return QEL_3dVector::Zero;
    eval_1st_normal_deriv();
    return get_1st_normal_deriv(w);
}

void QEL_Surface3dPoint::getNormalDerivatives(const QEL_Curve2dPoint& c, ListOfQEL_3dVector& derivatives) const
{
    const int d = static_cast<int>(m_depth);
    const int e = c.getDerivativeDepth();
    std::size_t count = 0;
    // The normal already uses first partials, so its k-th derivative needs surface depth k + 1 but
    // curve depth k. Surface depth 4 with curve depth 1 gives count 2: the normal and its first
    // derivative.
    if (d >= 4 && e >= 3)
        count = 4;
    else if (d >= 3 && e >= 2)
        count = 3;
    else if (d >= 2 && e >= 1)
        count = 2;
    else if (d >= 1 && e >= 0)
        count = 1;
    derivatives.resize(count);
    if (count == 0)
        return;
    if (count == 4)
        eval_3rd_normal_deriv();
    else if (count == 3)
        eval_2nd_normal_deriv();
    else if (count == 2)
        eval_1st_normal_deriv();
    else
        eval_normal();
    const QEL_2dVector c1 = c.Derivative(1);
    const QEL_2dVector c2 = c.Derivative(2);
    const QEL_2dVector c3 = c.Derivative(3);
    // The third-order chain rule along the parameter curve; c3 is used only here, where the count
    // guarantees a curve depth of at least 3.
    if (count > 3)
        derivatives[3] = get_1st_normal_deriv(c3) + 3.0 * get_2nd_normal_deriv(c1, c2) + get_3rd_normal_deriv(c1, c1, c1);
    if (count > 2)
        derivatives[2] = get_1st_normal_deriv(c2) + get_2nd_normal_deriv(c1, c1);
    if (count > 1)
        derivatives[1] = get_1st_normal_deriv(c1);
    derivatives[0] = m_normal;
}
