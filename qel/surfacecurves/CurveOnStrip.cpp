/*
 * Evaluates a strip through a scalar curve g: a parameter t becomes s = g(t), and the strip is
 * then read at s. Curve queries go through qel_detail templates that see the strip by way of a
 * small traits struct, while surface points are asked of the strip directly. The strip base
 * carries its own cross data beside the referenced strip, so an edit has to keep base, g and,
 * where given, h in step. Most edits save the base state, change the base, then the referenced
 * parts, and put the state back if either step refuses.
 */
#include "qel/surfacecurves/CurveOnStrip.h"

#include <algorithm>
#include <new>

#include "qel/curves/detail/CurveOnCurveParts.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"

QEL_IMPLEMENT_CLASS(QEL_CurveOnStrip)

namespace {
constexpr double CLOSED_TOL = 1.490116119385e-08;
// The deepest composition evaluated.
constexpr std::size_t MAX_EVALUATION_DEPTH = 16;

// Adapter that lets the generic composition code use a strip as its outer curve: three coordinates
// per derivative, with evaluation forwarded to evaluate3d.
struct CurveOnStripTraits {
    using CurvePtr = QEL_Strip_ptr;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    using Box = QEL_BoundingBox3d;
    static constexpr std::size_t dimension = 3;
    static bool evaluate(QEL_Strip const& c, double s, double* out, std::size_t n, QEL_LimitSide side)
    {
        return c.evaluate3d(s, out, n, side);
    }
};
using Parts = qel_detail::CurveOnCurveParts<CurveOnStripTraits>;

// A null pointer stays null, so a curve without h is cloned to a curve without h. The clone comes
// back as a general geometry pointer and is converted to P again.
template <class P>
P cloneOf(P const& p)
{
    return p.IsNull() ? P() : P(p->clone());
}
} // namespace

QEL_CurveOnStrip::QEL_CurveOnStrip(QEL_Curve1d_ptr const& parameterCurve, QEL_Strip_ptr const& strip)
    : QEL_CurveOnStrip(parameterCurve, QEL_Curve1d_ptr(), strip)
{
}

// The pointers are stored as given, without cloning. With a null strip the base keeps the values
// it was built with, and the object stays invalid.
QEL_CurveOnStrip::QEL_CurveOnStrip(QEL_Curve1d_ptr const& parameterCurve,
                                   QEL_Curve1d_ptr const& inverseParameterCurve, QEL_Strip_ptr const& strip)
    : QEL_Strip(-1, 4), m_parameterCurve(parameterCurve), m_inverseParameterCurve(inverseParameterCurve),
      m_strip(strip)
{
    // The strip part (depths, cross directions, cross function) is the given strip's.
    if (strip.IsValid())
        QEL_Strip::operator=(*strip);
}

QEL_CurveOnStrip::QEL_CurveOnStrip(QEL_CurveOnStrip const& other)
    : QEL_Strip(other), m_parameterCurve(other.m_parameterCurve),
      m_inverseParameterCurve(other.m_inverseParameterCurve), m_strip(other.m_strip)
{
}

QEL_CurveOnStrip& QEL_CurveOnStrip::operator=(QEL_CurveOnStrip const& other)
{
    if (this == &other)
        return *this;
    QEL_Strip::operator=(other);
    m_parameterCurve = other.m_parameterCurve;
    m_inverseParameterCurve = other.m_inverseParameterCurve;
    m_strip = other.m_strip;
    return *this;
}

QEL_CurveOnStrip::~QEL_CurveOnStrip() = default;

// Methods that dereference g or the strip directly rely on this test having passed first.
bool QEL_CurveOnStrip::isValid() const
{
    return QEL_Strip::isValid() && Parts::isValid(m_parameterCurve, m_strip);
}

QEL_Geometry_ptr QEL_CurveOnStrip::clone() const
{
    QEL_Geometry_ptr p;
    // The copy constructor shares g, h and the strip, so the copy is not independent until the
    // pointers have been replaced below. A failed allocation gives an empty pointer, not an
    // exception.
    QEL_CurveOnStrip* copy = new (std::nothrow) QEL_CurveOnStrip(*this);
    if (!copy)
        return p;
    p.Create(copy);
    // A clone owns its parts: trimming it must not shrink the original.
    copy->m_parameterCurve = cloneOf(m_parameterCurve);
    copy->m_inverseParameterCurve = cloneOf(m_inverseParameterCurve);
    copy->m_strip = cloneOf(m_strip);
    return p;
}

bool QEL_CurveOnStrip::getBoundingBox(QEL_BoundingBox3d& box) const
{
    return QEL_Strip::isValid() && Parts::boundingBox(m_parameterCurve, m_strip, box);
}

// The base's cross data and the strip have to move together. g and h are left alone because they
// map parameters to parameters, which a motion in space does not change.
bool QEL_CurveOnStrip::transform(QEL_Transformation3d const& trafo)
{
    if (!isValid())
        return false;
    const State before = saveState();
    if (!QEL_Strip::transform(trafo) || !m_strip->transform(trafo)) {
        restoreState(before);
        return false;
    }
    return true;
}

int QEL_CurveOnStrip::getContinuityAt(double t) const
{
    return isValid() ? Parts::continuityAt(m_parameterCurve, m_strip, t) : 2147483646;
}

bool QEL_CurveOnStrip::getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                               bool geometric) const
{
    return isValid() && Parts::innerDiscontinuities(m_parameterCurve, m_inverseParameterCurve, m_strip, parameters,
                                                    continuity, candidatesOnly, geometric);
}

QEL_Interval QEL_CurveOnStrip::getDomain() const
{
    // The domain belongs to t, not to s. If g maps [0, 1] onto [2, 5], the answer is [0, 1]
    // although the strip is read over [2, 5].
    return isValid() ? m_parameterCurve->getDomain() : QEL_Interval();
}

double QEL_CurveOnStrip::getParameterSnapTolerance() const
{
    return m_parameterCurve.IsValid() ? m_parameterCurve->getParameterSnapTolerance() : 0.0;
}

void QEL_CurveOnStrip::setParameterSnapTolerance(double tol)
{
    if (m_parameterCurve.IsValid())
        m_parameterCurve->setParameterSnapTolerance(tol);
}

// By the chain rule the first derivative is S'(g)g' and the second S''(g)g'^2 + S'(g)g''. With S'
// = (1, 0, 0) and g' = 2 the first is (2, 0, 0). The depth is tested before any evaluation: 16
// passes, 17 is refused.
bool QEL_CurveOnStrip::evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const
{
    // The full validity test costs more than the evaluation; the strip refuses what it cannot
    // evaluate.
    return nDeriv <= MAX_EVALUATION_DEPTH && QEL_Strip::isValid() &&
           Parts::compose(m_parameterCurve, m_strip, t, out, nDeriv, side);
}

bool QEL_CurveOnStrip::isNurbsLike() const
{
    // A linear g merely rescales the strip's parameter, which keeps its control points. A curved g
    // would raise the degree of the composition, so the strip's own NURBS data would no longer
    // describe it.
    return isValid() && m_parameterCurve->isLine() && m_strip->isNurbsLike();
}

bool QEL_CurveOnStrip::isNurbsConvertible() const
{
    return isValid() && m_strip->isNurbsConvertible();
}

bool QEL_CurveOnStrip::createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const
{
    return QEL_Strip::isValid() && Parts::createNurbsCurve(m_parameterCurve, m_strip, result);
}

// The strip keeps its own domain, since g still delivers the same s values. If g ran over [0, 1]
// and is moved to [0, 10], t = 5 now gives the s that t = 0.5 gave before.
bool QEL_CurveOnStrip::setDomain(QEL_Interval const& domain)
{
    if (!isValid())
        return false;
    const State before = saveState();
    if (!QEL_Strip::setDomain(domain) ||
        !qel_detail::CurveOnCurveParameter::setDomain(m_parameterCurve, m_inverseParameterCurve, domain)) {
        restoreState(before);
        return false;
    }
    return true;
}

// The strip keeps its direction: a reverted g already walks it backwards, and turning both would
// cancel out.
bool QEL_CurveOnStrip::revert()
{
    if (!isValid())
        return false;
    const State before = saveState();
    if (!QEL_Strip::revert() || !qel_detail::CurveOnCurveParameter::revert(m_parameterCurve, m_inverseParameterCurve)) {
        restoreState(before);
        return false;
    }
    return true;
}

bool QEL_CurveOnStrip::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                              QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    QEL_ListOfDouble before(10), after(10);
    // No state is saved here because the base is not touched until g has accepted the change. The
    // local lists are needed even when the caller passes null, as the cross directions are moved
    // with them.
    if (!qel_detail::CurveOnCurveParameter::smoothParameterization(m_parameterCurve, m_inverseParameterCurve,
                                                                   keepWeights, &before, &after))
        return false;
    resetCrossFunction();
    // If no break moved by more than the tolerance, the cross directions already sit at the right
    // parameters.
    if (!before.isEqual(after, CLOSED_TOL))
        changeCrossDirectionParameters(before, after);
    if (oldBreaks)
        *oldBreaks = before;
    if (newBreaks)
        *newBreaks = after;
    return true;
}

bool QEL_CurveOnStrip::removeArtificialWeights()
{
    return m_parameterCurve.IsValid() && m_parameterCurve->removeArtificialWeights();
}

bool QEL_CurveOnStrip::removeArtificialDiscontinuities()
{
    return QEL_Strip::removeArtificialDiscontinuities() && m_parameterCurve->removeArtificialDiscontinuities();
}

// Narrowing t also narrows the range of s that is reached, so the strip, which others may hold,
// need not be cut.
bool QEL_CurveOnStrip::trim(QEL_Interval const& range)
{
    if (!isValid())
        return false;
    const State before = saveState();
    if (!QEL_Strip::trim(range) || !qel_detail::CurveOnCurveParameter::trim(m_parameterCurve, range)) {
        restoreState(before);
        return false;
    }
    // Runs after both trims have succeeded, so the rollback above never has to undo it.
    followCurveDomain(range);
    return true;
}

// Unlike trim, this may have to change the strip as well. If g maps [0, 1] linearly onto a strip
// domain [0, 10], extending t to 1.2 asks for s = 12, beyond the strip's end.
bool QEL_CurveOnStrip::extend(QEL_Interval const& range)
{
    if (!isValid())
        return false;
    const State before = saveState();
    if (!QEL_Strip::extend(range) || !Parts::extend(m_parameterCurve, m_inverseParameterCurve, m_strip, range)) {
        restoreState(before);
        return false;
    }
    followCurveDomain(range);
    return true;
}

QEL_KnotVector QEL_CurveOnStrip::getFitKnotVector() const
{
    return isValid() ? Parts::fitKnotVector(m_parameterCurve, m_inverseParameterCurve, m_strip) : QEL_KnotVector();
}

bool QEL_CurveOnStrip::reduceSeamContinuity(int continuity)
{
    if (!isValid())
        return false;
    // The class test guards the static_cast below it.
    if (m_parameterCurve->IsAKindOf("QEL_NurbsCurve1d"))
        return static_cast<QEL_NurbsCurve1d*>(m_parameterCurve.DataPtr())->reduceSeamContinuity(continuity);
    // Nothing is reduced on this path; it answers whether the seam is already low enough. A
    // request of -1 counts as 0, so a seam continuity of 0 passes and 1 fails.
    return getSeamContinuity(CLOSED_TOL) <= std::max(continuity, 0);
}

// Common body of the two surface point methods; base selects which of the strip's records is read.
// A failure before the strip is reached resets the point, so no stale record is left in it.
bool QEL_CurveOnStrip::evalStripRecord(bool base, double t, QEL_Surface3dPoint& point, std::size_t depth,
                                       QEL_LimitSide side) const
{
    double g[2];
    if (!isValid() || !m_parameterCurve->evaluate1d(t, g, 1, side)) {
        point.reset();
        return false;
    }
    // The side belongs to t and has to be translated to s by the sign of g', which is why g is
    // evaluated with one derivative. Where g' = -1, coming to t from below means coming to g(t)
    // from above.
    QEL_LimitSide stripSide = side;
    QEL_Geometry::evalLimit(side, g[1], stripSide);
    return base ? m_strip->evalBaseSurfacePointAt(g[0], point, depth, stripSide)
                : m_strip->evalSurfacePointAt(g[0], point, depth, stripSide);
}

bool QEL_CurveOnStrip::evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                          QEL_LimitSide side) const
{
    return evalStripRecord(false, t, point, depth, side);
}

bool QEL_CurveOnStrip::evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                              QEL_LimitSide side) const
{
    return evalStripRecord(true, t, point, depth, side);
}
