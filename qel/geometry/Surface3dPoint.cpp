#include "qel/geometry/Surface3dPoint.h"

#include <algorithm>
#include <cmath>

#include "qel/geometry/detail/SurfacePartials.h"
#include "qel/math/Transformation3d.h"

QEL_IMPLEMENT_LIST(QEL_Surface3dPoint)
QEL_IMPLEMENT_MATRIX(QEL_Surface3dPoint, ListOfQEL_Surface3dPoint);

using qel_detail::SurfacePartials;

const double QEL_Surface3dPoint::m_tolerance = 1e-12;

QEL_Surface3dPoint::QEL_Surface3dPoint() : QEL_Surface3dPoint(std::size_t(0))
{
    m_position = QEL_3dPoint::Unset;
}

QEL_Surface3dPoint::QEL_Surface3dPoint(std::size_t depth)
    : m_depth(std::min(depth, MAX_DEPTH)), m_position(QEL_3dPoint::Origin), m_partial(),
      m_sideU(QEL_LIMIT_FROM_BELOW), m_sideV(QEL_LIMIT_FROM_BELOW), m_normal(), m_normalRegular(false),
      m_limitNormalLength(QEL_UNSET), m_a1(), m_a2(), m_normalDeriv(), m_E(0), m_F(0), m_G(0), m_g(0), m_L(0),
      m_M(0), m_N2(0), m_h(0), m_C0(0), m_C1(0), m_C2(0), m_C3(0), m_P(0), m_Q(0), m_R(0), m_PQR(0)
{
    m_partial[0] = QEL_3dVector::XAxis;
    m_partial[1] = QEL_3dVector::YAxis;
}

QEL_Surface3dPoint::QEL_Surface3dPoint(std::size_t depth, const double* data, QEL_LimitSide sideU,
                                       QEL_LimitSide sideV)
    : QEL_Surface3dPoint(std::size_t(0))
{
    setData(depth, data, sideU, sideV);
}

QEL_Surface3dPoint::QEL_Surface3dPoint(const QEL_3dPoint& position) : QEL_Surface3dPoint(std::size_t(0))
{
    m_position = position;
}

QEL_Surface3dPoint::QEL_Surface3dPoint(const QEL_3dPoint& p, const QEL_3dVector& su, const QEL_3dVector& sv)
    : QEL_Surface3dPoint(std::size_t(1))
{
    m_position = p;
    m_partial[0] = su;
    m_partial[1] = sv;
}

QEL_Surface3dPoint::QEL_Surface3dPoint(const QEL_3dPoint& p, const QEL_3dVector& su, const QEL_3dVector& sv,
                                       const QEL_3dVector& suu, const QEL_3dVector& suv, const QEL_3dVector& svv)
    : QEL_Surface3dPoint(p, su, sv)
{
    m_depth = 2;
    m_partial[2] = suu;
    m_partial[3] = suv;
    m_partial[4] = svv;
}

QEL_Surface3dPoint::QEL_Surface3dPoint(const QEL_3dPoint& p, const QEL_3dVector& su, const QEL_3dVector& sv,
                                       const QEL_3dVector& suu, const QEL_3dVector& suv, const QEL_3dVector& svv,
                                       const QEL_3dVector& suuu, const QEL_3dVector& suuv, const QEL_3dVector& suvv,
                                       const QEL_3dVector& svvv)
    : QEL_Surface3dPoint(p, su, sv, suu, suv, svv)
{
    m_depth = 3;
    m_partial[5] = suuu;
    m_partial[6] = suuv;
    m_partial[7] = suvv;
    m_partial[8] = svvv;
}

QEL_Surface3dPoint::QEL_Surface3dPoint(const QEL_3dPoint& p, const QEL_3dVector& su, const QEL_3dVector& sv,
                                       const QEL_3dVector& suu, const QEL_3dVector& suv, const QEL_3dVector& svv,
                                       const QEL_3dVector& suuu, const QEL_3dVector& suuv, const QEL_3dVector& suvv,
                                       const QEL_3dVector& svvv, const QEL_3dVector& suuuu, const QEL_3dVector& suuuv,
                                       const QEL_3dVector& suuvv, const QEL_3dVector& suvvv, const QEL_3dVector& svvvv)
    : QEL_Surface3dPoint(p, su, sv, suu, suv, svv, suuu, suuv, suvv, svvv)
{
    m_depth = 4;
    m_partial[9] = suuuu;
    m_partial[10] = suuuv;
    m_partial[11] = suuvv;
    m_partial[12] = suvvv;
    m_partial[13] = svvvv;
}

QEL_Surface3dPoint::QEL_Surface3dPoint(const QEL_Surface3dPoint& other) : QEL_Surface3dPoint(std::size_t(0))
{
    m_depth = other.m_depth;
    m_position = other.m_position;
    std::copy(other.m_partial, other.m_partial + PARTIAL_COUNT, m_partial);
}

QEL_Surface3dPoint& QEL_Surface3dPoint::operator=(const QEL_Surface3dPoint& other)
{
    if (this == &other)
        return *this;
    m_depth = other.m_depth;
    m_position = other.m_position;
    std::copy(other.m_partial, other.m_partial + PARTIAL_COUNT, m_partial);
    m_sideU = other.m_sideU;
    m_sideV = other.m_sideV;
    return *this;
}

void QEL_Surface3dPoint::setData(std::size_t depth, const double* data, QEL_LimitSide sideU, QEL_LimitSide sideV)
{
    m_sideU = sideU;
    m_sideV = sideV;
    if (!data) {
        m_depth = 0;
        m_position = QEL_3dPoint::Unset;
        return;
    }
    m_depth = std::min(depth, MAX_DEPTH);
    m_position = QEL_3dPoint(data);
    const std::size_t count = SurfacePartials::tupleCount(m_depth) - 1;
    for (std::size_t s = 0; s < count; ++s)
        m_partial[s] = QEL_3dVector(data + 3 * (s + 1));
}

void QEL_Surface3dPoint::setDerivativeDepth(std::size_t depth) { m_depth = std::min(depth, MAX_DEPTH); }

int QEL_Surface3dPoint::getDerivativeDepth() const
{
    if (m_depth == 0 && m_position == QEL_3dPoint::Unset)
        return -1;
    return static_cast<int>(m_depth);
}

void QEL_Surface3dPoint::reset()
{
    m_depth = 0;
    m_position = QEL_3dPoint::Unset;
    std::fill(m_partial, m_partial + PARTIAL_COUNT, QEL_3dVector::Zero);
    m_partial[0] = QEL_3dVector::XAxis;
    m_partial[1] = QEL_3dVector::YAxis;
    m_sideU = QEL_LIMIT_FROM_BELOW;
    m_sideV = QEL_LIMIT_FROM_BELOW;
}

std::size_t QEL_Surface3dPoint::slotOf(std::size_t i, std::size_t j)
{
    const std::size_t k = i + j;
    if (k < 1 || k > MAX_DEPTH || i > MAX_DEPTH || j > MAX_DEPTH)
        return PARTIAL_COUNT;
    return SurfacePartials::tupleIndex(i, j) - 1;
}

QEL_3dVector& QEL_Surface3dPoint::Derivative(std::size_t i, std::size_t j)
{
    const std::size_t s = slotOf(i, j);
    if (s < PARTIAL_COUNT)
        return m_partial[s];
    m_normal = QEL_3dVector::Unset;
    return m_normal;
}

QEL_3dVector QEL_Surface3dPoint::Derivative(std::size_t i, std::size_t j) const
{
    const std::size_t s = slotOf(i, j);
    return s < PARTIAL_COUNT ? m_partial[s] : QEL_3dVector::Unset;
}

QEL_3dVector QEL_Surface3dPoint::getTangent(const QEL_2dVector& w) const
{
    if (m_depth == 0)
        return QEL_3dVector::Zero;
    return w.X() * su() + w.Y() * sv();
}

bool QEL_Surface3dPoint::operator==(const QEL_Surface3dPoint& other) const
{
    if (this == &other)
        return true;
    if (m_depth != other.m_depth)
        return false;
    const std::size_t count = SurfacePartials::tupleCount(m_depth) - 1;
    for (std::size_t s = 0; s < count; ++s) {
        if (m_partial[s] != other.m_partial[s])
            return false;
    }
    return m_sideU == other.m_sideU && m_sideV == other.m_sideV;
}

void QEL_Surface3dPoint::swapUV()
{
    for (std::size_t s = 0; s < PARTIAL_COUNT; ++s) {
        const std::size_t i = SurfacePartials::orderInU(s + 1);
        const std::size_t j = SurfacePartials::orderInV(s + 1);
        if (i > j)
            std::swap(m_partial[s], m_partial[slotOf(j, i)]);
    }
}

void QEL_Surface3dPoint::revert(QEL_ParamDirection dir)
{
    if (dir != QEL_PARAM_U && dir != QEL_PARAM_V)
        return;
    for (std::size_t s = 0; s < PARTIAL_COUNT; ++s) {
        const std::size_t n = SurfacePartials::orderIn(dir, s + 1);
        if (n % 2 == 1)
            m_partial[s] = -m_partial[s];
    }
}

void QEL_Surface3dPoint::applyTrafo(QEL_ParamDirection dir, const double& c)
{
    if (dir != QEL_PARAM_U && dir != QEL_PARAM_V)
        return;
    const double factor = c;
    for (std::size_t s = 0; s < PARTIAL_COUNT; ++s) {
        const std::size_t n = SurfacePartials::orderIn(dir, s + 1);
        double scale = 1.0;
        for (std::size_t k = 0; k < n; ++k)
            scale *= factor;
        if (n > 0)
            m_partial[s] *= scale;
    }
}

void QEL_Surface3dPoint::normalize(QEL_ParamDirection dir)
{
    if (!isRegular(dir))
        return;
    const QEL_3dVector& d = dir == QEL_PARAM_U ? su() : sv();
    applyTrafo(dir, 1.0 / std::sqrt(d * d));
}

bool QEL_Surface3dPoint::transform(const QEL_Transformation3d& trafo)
{
    if (m_position != QEL_3dPoint::Unset)
        trafo.applyTrafo(m_position);
    const std::size_t count = SurfacePartials::tupleCount(m_depth) - 1;
    for (std::size_t s = 0; s < count; ++s)
        trafo.applyTrafo(m_partial[s]);
    return true;
}

bool QEL_Surface3dPoint::isRegular(QEL_ParamDirection dir) const
{
    if (m_depth < 1)
        return false;
    if (dir == QEL_PARAM_U)
        return su() * su() >= m_tolerance;
    if (dir == QEL_PARAM_V)
        return sv() * sv() >= m_tolerance;
    return false;
}

bool QEL_Surface3dPoint::isRegular() const
{
    if (m_depth < 1)
        return false;
    const QEL_3dVector n = CrossProduct(su(), sv());
    return su() * su() >= m_tolerance && sv() * sv() >= m_tolerance && n * n >= m_tolerance;
}

QEL_3dVector QEL_Surface3dPoint::partialWithinDepth(std::size_t slot) const
{
    if (SurfacePartials::orderOfTuple(slot + 1) > std::max<std::size_t>(m_depth, 1))
        return QEL_3dVector::Zero;
    return m_partial[slot];
}

// D_k[w_0, ..., w_(k-1)]: the sum over every choice of u or v per argument, the partial named by
// how many v were chosen.
namespace {
QEL_3dVector derivativeForm(const QEL_3dVector* partials, const QEL_2dVector* const* w, std::size_t k)
{
    QEL_3dVector sum = QEL_3dVector::Zero;
    const std::size_t first = SurfacePartials::tupleIndex(k, 0) - 1;
    for (unsigned choice = 0; choice < (1u << k); ++choice) {
        double c = 1.0;
        std::size_t vs = 0;
        for (std::size_t m = 0; m < k; ++m) {
            const bool v = (choice >> m) & 1u;
            c *= (*w[m])[v ? 1 : 0];
            vs += v ? 1 : 0;
        }
        sum += c * partials[first + vs];
    }
    return sum;
}
} // namespace

QEL_3dVector QEL_Surface3dPoint::get_1st_deriv(const QEL_2dVector& a) const
{
    const QEL_2dVector* w[] = {&a};
    return derivativeForm(m_partial, w, 1);
}

QEL_3dVector QEL_Surface3dPoint::get_2nd_deriv(const QEL_2dVector& a, const QEL_2dVector& b) const
{
    const QEL_2dVector* w[] = {&a, &b};
    return derivativeForm(m_partial, w, 2);
}

QEL_3dVector QEL_Surface3dPoint::get_3rd_deriv(const QEL_2dVector& a, const QEL_2dVector& b,
                                               const QEL_2dVector& c) const
{
    const QEL_2dVector* w[] = {&a, &b, &c};
    return derivativeForm(m_partial, w, 3);
}

QEL_3dVector QEL_Surface3dPoint::get_4th_deriv(const QEL_2dVector& a, const QEL_2dVector& b, const QEL_2dVector& c,
                                               const QEL_2dVector& d) const
{
    const QEL_2dVector* w[] = {&a, &b, &c, &d};
    return derivativeForm(m_partial, w, 4);
}

// The normal derivatives are laid out like the partials (Nu, Nv, Nuu, ...), so the same form
// serves them.
QEL_3dVector QEL_Surface3dPoint::get_1st_normal_deriv(const QEL_2dVector& a) const
{
    const QEL_2dVector* w[] = {&a};
    return derivativeForm(m_normalDeriv, w, 1);
}

QEL_3dVector QEL_Surface3dPoint::get_2nd_normal_deriv(const QEL_2dVector& a, const QEL_2dVector& b) const
{
    const QEL_2dVector* w[] = {&a, &b};
    return derivativeForm(m_normalDeriv, w, 2);
}

QEL_3dVector QEL_Surface3dPoint::get_3rd_normal_deriv(const QEL_2dVector& a, const QEL_2dVector& b,
                                                      const QEL_2dVector& c) const
{
    const QEL_2dVector* w[] = {&a, &b, &c};
    return derivativeForm(m_normalDeriv, w, 3);
}
