/*
 * Forms a surface as the sum of two curves, S(u, v) = C0(u) + C1(v) - R, with R the offset point.
 * Questions and edits for one direction are looked up through curveOf and passed to that
 * direction's curve, while evaluation, bounds, iso curves and the NURBS form combine both.
 * Constructors and setCurve share the caller's curves, so an edit made through the surface reaches
 * other holders; copying the surface clones them. One curve may serve both directions, which
 * copying and transforming treat as a special case.
 */
#include "qel/surfaces/SumSurface.h"

#include <algorithm>
#include <new>
#include <vector>

#include "qel/curves/detail/AngleSweep.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/nurbs/detail/NurbsCurveShellImpl.h"
#include "qel/surfaces/detail/WrappedGeometry.h"

QEL_IMPLEMENT_CLASS(QEL_SumSurface)
QEL_IMPLEMENT_LIST(QEL_SumSurface_ptr)

namespace {
// Answer of getContinuityAt for a direction without a curve. getSeamContinuity answers -1 there,
// so the two results need different tests.
constexpr int NO_CONTINUITY = 2147483646;
constexpr double MIN_EXTRUSION = 0.001;
// Deeper evaluations are refused: their layout would not fit into memory.
constexpr std::size_t MAX_DEPTH = std::size_t(1) << 16;
// Curve evaluations of up to this depth use the stack.
constexpr std::size_t STACK_DEPTH = 7;
// NURBS forms with more control points are refused.
constexpr std::size_t MAX_CONTROL_POINTS = std::size_t(1) << 22;

// A null curve gives a null copy, so a surface with missing curves can still be copied.
QEL_Curve3d_ptr cloneOf(QEL_Curve3d_ptr const& curve)
{
    QEL_Curve3d_ptr copy;
    if (curve.IsValid())
        copy = curve->clone();
    return copy;
}

// getCurve returns a reference, so its answer for a direction without a curve must be an object
// that outlives the call.
const QEL_Curve3d_ptr NO_CURVE;
} // namespace

// Not valid yet, since both curves are null. setCurve fills them but leaves the offset point as it
// is.
QEL_SumSurface::QEL_SumSurface() : m_offsetPoint(QEL_3dPoint::Unset) {}

QEL_SumSurface::QEL_SumSurface(QEL_Curve3d_ptr const& cu, QEL_Curve3d_ptr const& cv, QEL_3dPoint const& r)
    : m_offsetPoint(r)
{
    m_curves[0] = cu;
    m_curves[1] = cv;
}

// Extrudes c along d: the second curve is the line from the origin to d and R is the origin. With
// d = (0, 0, 5) the v domain is [0, 5], and v = 2 lifts c(u) by 2.
QEL_SumSurface::QEL_SumSurface(QEL_Curve3d_ptr const& c, QEL_3dVector const& d) : m_offsetPoint(QEL_3dPoint::Origin)
{
    m_curves[0] = c;
    const double length = d.Length();
    // A length that is not finite or too short raises no error; m_curves[1] stays null and isValid
    // reports it.
    if (qel_detail::isFiniteValue(length) && length > MIN_EXTRUSION)
        m_curves[1].Create(new (std::nothrow) QEL_NurbsCurve3d(QEL_3dPoint::Origin, QEL_3dPoint::Origin + d,
                                                                QEL_Interval(0.0, length)));
}

QEL_SumSurface::QEL_SumSurface(const QEL_SumSurface& other) : QEL_Surface3d(other) { *this = other; }

QEL_SumSurface& QEL_SumSurface::operator=(const QEL_SumSurface& other)
{
    if (this == &other)
        return *this;
    m_curves[0] = cloneOf(other.m_curves[0]);
    // One curve for both directions stays one curve.
    m_curves[1] = other.m_curves[1].DataPtr() == other.m_curves[0].DataPtr() ? m_curves[0]
                                                                             : cloneOf(other.m_curves[1]);
    m_offsetPoint = other.m_offsetPoint;
    return *this;
}

QEL_SumSurface::~QEL_SumSurface() = default;

// U gives the first curve, V the second and any other value null, QEL_PARAM_BOTH included. Callers
// take null as a failure or, as isNurbsLike does, as the cue to ask both curves. The result is not
// owned, and it is mutable even though the method is const.
QEL_Curve3d* QEL_SumSurface::curveOf(QEL_ParamDirection dir) const
{
    if (dir == QEL_PARAM_U || dir == QEL_PARAM_V)
        return m_curves[dir == QEL_PARAM_V ? 1 : 0].DataPtr();
    return nullptr;
}

// Methods that have checked this dereference both curves without further null tests.
bool QEL_SumSurface::isValid() const
{
    return m_curves[0].IsValid() && m_curves[0]->isValid() && m_curves[1].IsValid() && m_curves[1]->isValid() &&
           qel_detail::isFinitePoint(m_offsetPoint, 3);
}

QEL_Geometry_ptr QEL_SumSurface::clone() const { return qel_detail::nurbs_shell::cloneOf(*this); }

bool QEL_SumSurface::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    QEL_BoundingBox3d b0, b1;
    if (!isValid() || !m_curves[0]->getBoundingBox(b0) || !m_curves[1]->getBoundingBox(b1) || b0.isEmpty() ||
        b1.isEmpty())
        return false;
    // Every point is a point of the first box plus one of the second less R.
    const QEL_3dPoint lo = b0.getMinCorner() + (b1.getMinCorner() - m_offsetPoint);
    // The extremes add up because u and v vary independently. With x ranges [0, 2] and [10, 13]
    // and R.x = 10, the sum runs from 0 + 0 = 0 to 2 + 3 = 5.
    const QEL_3dPoint hi = b0.getMaxCorner() + (b1.getMaxCorner() - m_offsetPoint);
    // Finite corners can still overflow when added.
    if (!qel_detail::isFinitePoint(lo, 3) || !qel_detail::isFinitePoint(hi, 3))
        return false;
    box.expandBy(lo);
    box.expandBy(hi);
    return true;
}

bool QEL_SumSurface::transform(QEL_Transformation3d const& trafo)
{
    if (!isValid())
        return false;
    // Mapping both curves and R by the same affine map moves the surface by that map, because a
    // translation counts 1 + 1 - 1 = 1 time. R is mapped as a copy first, so a result that is not
    // finite is refused before a curve is touched.
    QEL_3dPoint r = m_offsetPoint;
    trafo.applyTrafo(r);
    if (!qel_detail::isFinitePoint(r, 3))
        return false;
    // The curves are moved in place, since others may hold them, but only once both take the
    // map: a refusal of either leaves both as they were.
    const bool shared = m_curves[1].DataPtr() == m_curves[0].DataPtr();
    // A curve serving both directions is moved once; a second pass would apply the map to it
    // twice.
    if (!qel_detail::transformsFinitely(m_curves[0], trafo) ||
        (!shared && !qel_detail::transformsFinitely(m_curves[1], trafo)))
        return false;
    if (!m_curves[0]->transform(trafo) || (!shared && !m_curves[1]->transform(trafo)))
        return false;
    m_offsetPoint = r;
    return true;
}

bool QEL_SumSurface::isEqual(QEL_Surface3d const& other, double tol) const
{
    return qel_detail::nurbs_shell::isEqualKind(*this, other, tol);
}

bool QEL_SumSurface::isEqual(QEL_SumSurface const& other, double tol) const
{
    // Identity is tested before validity, so an invalid surface equals itself but no other.
    if (&other == this)
        return true;
    const double t = QEL_SimpleFunctions::validateTolerance(tol, true, 1e-05, 1e-06, 0.1);
    // The parts are compared, not the points: shifting one curve and R by the same vector keeps
    // every point, yet the surfaces count as different once that vector is longer than t.
    return isValid() && other.isValid() && m_offsetPoint.Dist(other.m_offsetPoint) <= t &&
           m_curves[0]->isEqual(*other.m_curves[0], t) && m_curves[1]->isEqual(*other.m_curves[1], t);
}

// With v fixed, S is the first curve plus a constant, so the surface closes in u just when that
// curve does, and likewise in v. The continuity queries below rest on the same reasoning.
bool QEL_SumSurface::isClosed(QEL_ParamDirection dir, double tol) const
{
    QEL_Curve3d const* c = curveOf(dir);
    return c && c->isClosed(tol);
}

int QEL_SumSurface::getSeamContinuity(QEL_ParamDirection dir, double tol) const
{
    QEL_Curve3d const* c = curveOf(dir);
    return c ? c->getSeamContinuity(tol) : -1;
}

int QEL_SumSurface::getContinuityAt(QEL_ParamDirection dir, double t) const
{
    QEL_Curve3d const* c = curveOf(dir);
    return c ? c->getContinuityAt(t) : NO_CONTINUITY;
}

bool QEL_SumSurface::getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int continuity,
                                             bool candidatesOnly, bool geometric) const
{
    QEL_Curve3d const* c = curveOf(dir);
    return c && c->getInnerDiscontinuities(parameters, continuity, candidatesOnly, geometric);
}

QEL_Interval QEL_SumSurface::getDomain(QEL_ParamDirection dir) const
{
    QEL_Curve3d const* c = curveOf(dir);
    return c ? c->getDomain() : QEL_Interval();
}

// The curve itself gets the new domain. If it serves both directions, both domains change; the
// same holds for revert, trim and extend.
bool QEL_SumSurface::setDomain(QEL_ParamDirection dir, QEL_Interval const& domain)
{
    QEL_Curve3d* c = curveOf(dir);
    return c && domain.isValid() && !domain.isCollapsed() && c->setDomain(domain);
}

// A direction other than U or V gives QEL_UNSET, a missing curve 0.0, which keeps the two cases
// apart.
double QEL_SumSurface::getParameterSnapTolerance(QEL_ParamDirection dir) const
{
    if (dir != QEL_PARAM_U && dir != QEL_PARAM_V)
        return QEL_UNSET;
    QEL_Curve3d const* c = curveOf(dir);
    return c ? c->getParameterSnapTolerance() : 0.0;
}

void QEL_SumSurface::setParameterSnapTolerance(QEL_ParamDirection dir, double tol)
{
    // Unlike in the getter, any value other than U or V addresses both curves.
    const bool both = dir != QEL_PARAM_U && dir != QEL_PARAM_V;
    if ((both || dir == QEL_PARAM_U) && m_curves[0].IsValid())
        m_curves[0]->setParameterSnapTolerance(tol);
    if ((both || dir == QEL_PARAM_V) && m_curves[1].IsValid())
        m_curves[1]->setParameterSnapTolerance(tol);
}

// Writes all partial derivatives up to the given depth, three doubles each, by rising order and
// within an order from pure u to pure v. Depth 2 gives S, Su, Sv, Suu, Suv, Svv, which is n = 3 *
// 3 * 4 / 2 = 18 doubles. After a false result out may be partly filled.
bool QEL_SumSurface::evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                                QEL_LimitSide sideV) const
{
    if (!out || !isValid() || depth > MAX_DEPTH)
        return false;
    const std::size_t n = 3 * (depth + 1) * (depth + 2) / 2;
    double onStack[3 * (STACK_DEPTH + 1)];
    std::vector<double> onHeap;
    double* curve = onStack;
    if (depth > STACK_DEPTH) {
        try {
            onHeap.resize(3 * (depth + 1));
        } catch (std::bad_alloc const&) {
            return false;
        }
        curve = onHeap.data();
    }
    // This fill supplies the mixed derivatives, which are zero because u and v sit in separate
    // terms; no later step writes them.
    std::fill(out, out + n, 0.0);
    if (!m_curves[0]->evaluate3d(u, curve, depth, sideU))
        return false;
    // The k-th u derivative comes first within order k, at slot k(k + 1) / 2: for k = 2 that is
    // slot 3, out[9] to out[11]. Slot 0 receives C0(u).
    for (std::size_t k = 0; k <= depth; ++k)
        std::copy(curve + 3 * k, curve + 3 * k + 3, out + 3 * (k * (k + 1) / 2));
    if (!m_curves[1]->evaluate3d(v, curve, depth, sideV))
        return false;
    // Slot 0 already holds C0(u), hence the addition. R enters only here, since a constant drops
    // out of every derivative.
    for (int c = 0; c < 3; ++c)
        out[c] += curve[c] - m_offsetPoint[c];
    // The k-th v derivative comes last within its order, k slots after the u one: for k = 2 that
    // is slot 5, out[15] to out[17]. Starting at 1 keeps the summed position from being
    // overwritten.
    for (std::size_t k = 1; k <= depth; ++k)
        std::copy(curve + 3 * k, curve + 3 * k + 3, out + 3 * (k * (k + 1) / 2 + k));
    return qel_detail::allFinite(out, n);
}

bool QEL_SumSurface::enableOutsideEvaluation(QEL_ParamDirection dir, bool enable) const
{
    if (!isValid())
        return false;
    if (QEL_Curve3d const* c = curveOf(dir))
        return c->enableOutsideEvaluation(enable);
    // Reached when curveOf gave null; only QEL_PARAM_BOTH goes on to the two curves, any other
    // value is refused.
    return dir == QEL_PARAM_BOTH && m_curves[0]->enableOutsideEvaluation(enable) &&
           m_curves[1]->enableOutsideEvaluation(enable);
}

bool QEL_SumSurface::isOutsideEvaluable(QEL_ParamDirection dir) const
{
    if (!isValid())
        return false;
    if (QEL_Curve3d const* c = curveOf(dir))
        return c->isOutsideEvaluable();
    return dir == QEL_PARAM_BOTH && m_curves[0]->isOutsideEvaluable() && m_curves[1]->isOutsideEvaluable();
}

bool QEL_SumSurface::isNurbsLike(QEL_ParamDirection dir) const
{
    if (!isValid())
        return false;
    if (QEL_Curve3d const* c = curveOf(dir))
        return c->isNurbsLike();
    return dir == QEL_PARAM_BOTH && m_curves[0]->isNurbsLike() && m_curves[1]->isNurbsLike();
}

bool QEL_SumSurface::revert(QEL_ParamDirection dir)
{
    QEL_Curve3d* c = curveOf(dir);
    return c && c->revert();
}

bool QEL_SumSurface::smoothParameterization(QEL_ParamDirection dir, bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                            QEL_ListOfDouble* newBreaks)
{
    QEL_Curve3d* c = curveOf(dir);
    return isValid() && c && c->smoothParameterization(keepWeights, oldBreaks, newBreaks);
}

bool QEL_SumSurface::removeArtificialWeights()
{
    return m_curves[0].IsValid() && m_curves[1].IsValid() && m_curves[0]->removeArtificialWeights() &&
           m_curves[1]->removeArtificialWeights();
}

bool QEL_SumSurface::removeArtificialDiscontinuities(QEL_ParamDirection dir)
{
    // U returns inside this block, BOTH falls through to the second curve and V goes straight to
    // it.
    if (dir != QEL_PARAM_V) {
        if (m_curves[0].IsNull() || !m_curves[0]->removeArtificialDiscontinuities())
            return false;
        if (dir == QEL_PARAM_U)
            return true;
        if (dir != QEL_PARAM_BOTH)
            return false;
    }
    return m_curves[1].IsValid() && m_curves[1]->removeArtificialDiscontinuities();
}

bool QEL_SumSurface::trim(QEL_ParamDirection dir, QEL_Interval const& range)
{
    QEL_Curve3d* c = curveOf(dir);
    return c && range.isValid() && !range.isCollapsed() && c->trim(range);
}

bool QEL_SumSurface::extend(QEL_ParamDirection dir, QEL_Interval const& range)
{
    QEL_Curve3d* c = curveOf(dir);
    return c && c->extend(range);
}

QEL_KnotVector QEL_SumSurface::getFitKnotVector(QEL_ParamDirection dir) const
{
    QEL_Curve3d const* c = curveOf(dir);
    return isValid() && c ? c->getFitKnotVector() : QEL_KnotVector();
}

bool QEL_SumSurface::swapUV()
{
    if (!isValid())
        return false;
    // The sum does not depend on the order of the curves and R belongs to neither, so exchanging
    // the pointers is enough: the new S(a, b) is the old S(b, a).
    std::swap(m_curves[0], m_curves[1]);
    return true;
}

bool QEL_SumSurface::createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const
{
    if (!isValid() || (dir != QEL_PARAM_U && dir != QEL_PARAM_V))
        return false;
    // dir names the parameter held at t, so the iso curve runs along the other one and starts from
    // that curve's clone. Moving the stored curve instead would change the surface.
    QEL_Curve3d_ptr iso = cloneOf(m_curves[dir == QEL_PARAM_U ? 1 : 0]);
    if (iso.IsNull())
        return false;
    const QEL_3dPoint p = curveOf(dir)->getPointAt(t, QEL_LIMIT_FROM_BELOW);
    if (!qel_detail::isFinitePoint(p, 3))
        return false;
    // For fixed u = t, S(t, v) = C1(v) + (C0(t) - R), so the clone only needs this translation.
    const QEL_3dVector shift = p - m_offsetPoint;
    if (!qel_detail::isFinitePoint(shift, 3) || !iso->transform(QEL_Transformation3d(shift)))
        return false;
    // A curve moved beyond the range of doubles is no curve.
    QEL_BoundingBox3d box;
    if (!iso->getBoundingBox(box) || !qel_detail::isFinitePoint(box.getMinCorner(), 3) ||
        !qel_detail::isFinitePoint(box.getMaxCorner(), 3))
        return false;
    // Assigned after the last check, so a failure leaves the caller's pointer as it was;
    // createNurbsSurface does the same with its result.
    curve = iso;
    return true;
}

bool QEL_SumSurface::createNurbsSurface(QEL_NurbsSurface3d_ptr& surface) const
{
    QEL_NurbsCurve3d_ptr n0, n1;
    if (!isValid() || !m_curves[0]->createNurbsCurve(n0) || !m_curves[1]->createNurbsCurve(n1) || n0.IsNull() ||
        n1.IsNull())
        return false;
    const std::size_t c0 = n0->getControlPointCount();
    const std::size_t c1 = n1->getControlPointCount();
    // Dividing avoids an overflow of c0 * c1, and the zero tests must come first to protect the
    // division. With c1 = 1024 the quotient is 4096, so c0 = 4096 passes and 4097 is refused.
    if (c0 == 0 || c1 == 0 || c0 > MAX_CONTROL_POINTS / c1)
        return false;
    // One rational curve makes the whole surface rational; the other then counts with weights of
    // 1.
    const bool rational = n0->isRational() || n1->isRational();
    QEL_NurbsSurface3d* nurbs =
        new (std::nothrow) QEL_NurbsSurface3d(n0->getKnotVector(), n1->getKnotVector(), rational);
    if (!nurbs)
        return false;
    QEL_NurbsSurface3d_ptr result;
    // The smart pointer takes ownership here, before the early returns below.
    result.Create(nurbs);
    // The loops index the net by the curves' counts, so the sizes must agree.
    if (nurbs->getControlPointCount(QEL_PARAM_U) != c0 || nurbs->getControlPointCount(QEL_PARAM_V) != c1)
        return false;
    // Control point (i, j) is Pi + Qj - R with the product of the two weights, so 0.5 and 0.8 give
    // 0.4. The basis then splits into the two curves' bases, each summing to 1, which makes the
    // surface exactly the sum of the NURBS curves less R.
    for (std::size_t i = 0; i < c0; ++i) {
        QEL_3dPoint p0;
        if (!n0->getControlPoint(i, p0))
            return false;
        const double w0 = n0->isRational() ? n0->getControlWeight(i) : 1.0;
        for (std::size_t j = 0; j < c1; ++j) {
            QEL_3dPoint p1;
            if (!n1->getControlPoint(j, p1))
                return false;
            // Points that overflow make no surface.
            const QEL_3dPoint p = p0 + (p1 - m_offsetPoint);
            if (!qel_detail::isFinitePoint(p, 3) || !nurbs->setControlPoint(i, j, p))
                return false;
            if (rational && !nurbs->setControlWeight(i, j, w0 * (n1->isRational() ? n1->getControlWeight(j) : 1.0)))
                return false;
        }
    }
    if (!nurbs->isValid())
        return false;
    surface = result;
    return true;
}

QEL_Curve3d_ptr const& QEL_SumSurface::getCurve(QEL_ParamDirection dir) const
{
    if (dir == QEL_PARAM_U || dir == QEL_PARAM_V)
        return m_curves[dir == QEL_PARAM_V ? 1 : 0];
    return NO_CURVE;
}

void QEL_SumSurface::setCurve(QEL_ParamDirection dir, QEL_Curve3d_ptr const& curve)
{
    // A null curve or a direction other than U or V is ignored without notice, so this cannot
    // clear a curve.
    if (curve.IsValid() && (dir == QEL_PARAM_U || dir == QEL_PARAM_V))
        m_curves[dir == QEL_PARAM_V ? 1 : 0] = curve;
}
