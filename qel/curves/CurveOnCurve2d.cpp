#include "qel/curves/CurveOnCurve2d.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

#include "qel/curves/detail/ComposedDerivatives.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"

QEL_IMPLEMENT_CLASS(QEL_CurveOnCurve2d)
QEL_IMPLEMENT_LIST(QEL_CurveOnCurve2d_ptr)

namespace {

// A clone of the curve of kind P, empty for an empty one.
template <class P>
P cloneOf(P const& curve)
{
    return curve.IsNull() ? P() : P(curve->clone());
}

// Evaluations up to this depth use buffers on the stack.
constexpr std::size_t STACK_DEPTH = 4;

} // namespace

QEL_CurveOnCurve2d::QEL_CurveOnCurve2d() = default;

QEL_CurveOnCurve2d::QEL_CurveOnCurve2d(QEL_Curve1d_ptr const& parameterCurve, QEL_Curve2d_ptr const& curve)
    : m_parameterCurve(parameterCurve), m_curve(curve)
{
}

QEL_CurveOnCurve2d::QEL_CurveOnCurve2d(QEL_Curve1d_ptr const& parameterCurve,
                                       QEL_Curve1d_ptr const& inverseParameterCurve, QEL_Curve2d_ptr const& curve)
    : m_parameterCurve(parameterCurve), m_inverseParameterCurve(inverseParameterCurve), m_curve(curve)
{
}

QEL_CurveOnCurve2d::QEL_CurveOnCurve2d(QEL_CurveOnCurve2d const& other, bool deep)
    : QEL_Curve2d(other), m_parameterCurve(cloneOf(other.m_parameterCurve)),
      m_inverseParameterCurve(cloneOf(other.m_inverseParameterCurve)),
      m_curve(deep ? cloneOf(other.m_curve) : other.m_curve)
{
}

QEL_CurveOnCurve2d& QEL_CurveOnCurve2d::operator=(QEL_CurveOnCurve2d const& other)
{
    if (this == &other)
        return *this;
    QEL_Curve2d::operator=(other);
    m_parameterCurve = cloneOf(other.m_parameterCurve);
    m_inverseParameterCurve = cloneOf(other.m_inverseParameterCurve);
    m_curve = cloneOf(other.m_curve);
    return *this;
}

QEL_CurveOnCurve2d::~QEL_CurveOnCurve2d() = default;

QEL_Interval QEL_CurveOnCurve2d::getImage() const
{
    if (m_parameterCurve.IsNull())
        return QEL_Interval();
    return QEL_Interval(m_parameterCurve->getPointAtStart(), m_parameterCurve->getPointAtEnd());
}

bool QEL_CurveOnCurve2d::isValid() const
{
    if (m_parameterCurve.IsNull() || m_curve.IsNull() || !m_parameterCurve->isValid() || !m_curve->isValid())
        return false;
    const QEL_Interval image = getImage();
    const QEL_Interval domain = m_curve->getDomain();
    const double tol = m_curve->getParameterSnapTolerance();
    return domain.contains(image[0], tol) && domain.contains(image[1], tol);
}

QEL_Geometry_ptr QEL_CurveOnCurve2d::clone() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new (std::nothrow) QEL_CurveOnCurve2d(*this, true));
    return copy;
}

QEL_Geometry_ptr QEL_CurveOnCurve2d::cloneSmart() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new (std::nothrow) QEL_CurveOnCurve2d(*this, false));
    return copy;
}

bool QEL_CurveOnCurve2d::getBoundingBox(QEL_BoundingBox2d& box) const
{
    if (!isValid())
        return false;
    QEL_Interval image = getImage();
    if (image.isDecreasing())
        image.swapLimits();
    if (image == m_curve->getDomain())
        return m_curve->getBoundingBox(box);
    QEL_Curve2d_ptr piece = cloneOf(m_curve);
    return piece.IsValid() && piece->trim(image) && piece->getBoundingBox(box);
}

bool QEL_CurveOnCurve2d::transform(QEL_Transformation2d const& trafo)
{
    return m_curve.IsValid() && m_curve->transform(trafo);
}

int QEL_CurveOnCurve2d::getContinuityAt(double t) const
{
    if (!isValid())
        return QEL_KnotVector::INVALID_CONTINUITY;
    const int own = m_parameterCurve->getContinuityAt(t);
    double s = QEL_UNSET;
    if (!m_parameterCurve->evalPointAt(t, s))
        return own;
    return std::min(own, m_curve->getContinuityAt(s));
}

bool QEL_CurveOnCurve2d::isLinear(double distTol, double angleTol) const
{
    return isValid() && m_curve->isLinear(distTol, angleTol);
}

QEL_Interval QEL_CurveOnCurve2d::getDomain() const
{
    return m_parameterCurve.IsNull() ? QEL_Interval() : m_parameterCurve->getDomain();
}

double QEL_CurveOnCurve2d::getParameterSnapTolerance() const
{
    return m_parameterCurve.IsNull() ? 0.0 : m_parameterCurve->getParameterSnapTolerance();
}

void QEL_CurveOnCurve2d::setParameterSnapTolerance(double tol)
{
    if (m_parameterCurve.IsValid())
        m_parameterCurve->setParameterSnapTolerance(tol);
}

bool QEL_CurveOnCurve2d::evaluate2d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const
{
    if (!out || !isValid())
        return false;
    // g and the base curve's derivatives: on the stack for the usual depths.
    const std::size_t m = std::max<std::size_t>(nDeriv, 1);
    double gStack[STACK_DEPTH + 1];
    double cStack[2 * (STACK_DEPTH + 1)];
    std::vector<double> gHeap, cHeap;
    double* g = gStack;
    double* c = cStack;
    if (nDeriv > STACK_DEPTH) {
        if (nDeriv >= static_cast<std::size_t>(-1) / 32)
            return false;
        try {
            gHeap.resize(m + 1);
            cHeap.resize(2 * (nDeriv + 1));
        } catch (std::bad_alloc const&) {
            return false;
        } catch (std::length_error const&) {
            return false;
        }
        g = gHeap.data();
        c = cHeap.data();
    }
    if (!m_parameterCurve->evaluate1d(t, g, m, side))
        return false;
    // Where g runs backwards the base curve is approached from the other side.
    QEL_LimitSide baseSide = side;
    QEL_Geometry::evalLimit(side, g[1], baseSide);
    if (!m_curve->evaluate2d(g[0], c, nDeriv, baseSide))
        return false;
    return qel_detail::composeDerivatives(2, nDeriv, g, c, out);
}

bool QEL_CurveOnCurve2d::isNurbsLike() const
{
    return isValid() && m_parameterCurve->isLine() && m_curve->isNurbsLike();
}

bool QEL_CurveOnCurve2d::isNurbsConvertible() const
{
    return isValid() && m_curve->isNurbsConvertible();
}

bool QEL_CurveOnCurve2d::removeArtificialWeights()
{
    return m_parameterCurve.IsValid() && m_parameterCurve->removeArtificialWeights();
}

bool QEL_CurveOnCurve2d::removeArtificialDiscontinuities()
{
    return m_parameterCurve.IsValid() && m_parameterCurve->removeArtificialDiscontinuities();
}
