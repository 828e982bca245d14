/*
 * Keeps a trim's curve, trim domain, cut curve and orientation flag consistent while they are
 * edited, and answers queries in the trim's direction. cutRealTrimCurve is where a cut curve is
 * made; setTrimDomain, setDomain and setEndPoints reach it through updateRealTrimCurve, while
 * transform calls it on a moved copy. Orientation lives in m_reverted alone, so each query or copy
 * that depends on direction has to apply the flag itself. m_state is a stored result: after
 * setTrimDomain, setDomain or revert it still describes the trim as it was last checked.
 */
#include "qel/topology/FaceTrim.h"

#include <cmath>

#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/topology/detail/FaceLoopServices.h"

QEL_IMPLEMENT_CLASS(QEL_FaceTrim)
QEL_IMPLEMENT_LIST(QEL_FaceTrim_ptr)

namespace {

QEL_Curve2d_ptr cloneCurve(QEL_Curve2d_ptr const& curve)
{
    return curve.IsNull() ? QEL_Curve2d_ptr() : QEL_Curve2d_ptr(curve->clone());
}

} // namespace

// State 2 matches a trim without a curve. The copy constructor starts from here because assignment
// deletes m_cacheParameter, which must therefore be null and not indeterminate.
QEL_FaceTrim::QEL_FaceTrim()
    : m_state(2), m_cacheParameter(nullptr), m_trimDomain(QEL_UNSET, QEL_UNSET), m_reverted(false),
      m_violationTolerance(QEL_2dVector::Unset)
{
}

QEL_FaceTrim::QEL_FaceTrim(QEL_Curve2d_ptr const& curve, QEL_Surface3d_ptr const& surface, bool reverted,
                           QEL_2dVector const& violationTolerance, bool skipCheck)
    : m_state(-1), m_surface(surface), m_cacheParameter(nullptr), m_trimCurve(curve),
      m_trimDomain(curve.IsNull() ? QEL_Interval(QEL_UNSET, QEL_UNSET) : curve->getDomain()), m_reverted(reverted),
      m_violationTolerance(violationTolerance)
{
    // Even a mask of 0 turns the initial -1 into 0, so a trim made with skipCheck counts as valid
    // although no test has run.
    checkState(skipCheck ? 0 : 0x1f);
}

QEL_FaceTrim::QEL_FaceTrim(QEL_FaceTrim const& other) : QEL_FaceTrim() { *this = other; }

QEL_FaceTrim& QEL_FaceTrim::operator=(QEL_FaceTrim const& other)
{
    // Without this test, self-assignment would drop the cache before it could be copied.
    if (this == &other)
        return *this;
    QEL_Geometry2d::operator=(other);
    m_state = other.m_state;
    m_surface = other.m_surface;
    // transform and setDomain change the trim curve in place, so a shared curve would let an edit
    // of one trim move the other.
    m_trimCurve = cloneCurve(other.m_trimCurve);
    m_realTrimCurve = cloneCurve(other.m_realTrimCurve);
    m_trimDomain = other.m_trimDomain;
    m_reverted = other.m_reverted;
    m_violationTolerance = other.m_violationTolerance;
    removeTesselationCache();
    // The cache and its parameter are only stored as a pair; if the clone fails, this trim simply
    // has no cache.
    if (other.m_cache.IsValid() && other.m_cacheParameter != nullptr) {
        QEL_PolylineCurve2d_ptr cache(other.m_cache->clone());
        if (cache.IsValid()) {
            m_cache = cache;
            m_cacheParameter = new QEL_CurveTesselationParameter(*other.m_cacheParameter);
        }
    }
    return *this;
}

QEL_FaceTrim::~QEL_FaceTrim() { removeTesselationCache(); }

QEL_Geometry_ptr QEL_FaceTrim::clone() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new QEL_FaceTrim(*this));
    return copy;
}

QEL_Curve2d_ptr QEL_FaceTrim::getTrimCurve(bool real) const
{
    // With real set but no cut curve present, the trim curve is the answer, which is right when
    // the trim domain is the whole domain.
    return real && m_realTrimCurve.IsValid() ? m_realTrimCurve : m_trimCurve;
}

QEL_Interval QEL_FaceTrim::getDomain() const
{
    return m_trimCurve.IsNull() ? QEL_Interval(QEL_UNSET, QEL_UNSET) : m_trimCurve->getDomain();
}

bool QEL_FaceTrim::trimDomainFits() const
{
    // The finite tests come on top of isValid, and the comparison with the curve's own domain is
    // made only for a proper interval.
    if (m_trimCurve.IsNull() || !m_trimDomain.isValid() || m_trimDomain.isCollapsed() ||
        !std::isfinite(m_trimDomain.getMin()) || !std::isfinite(m_trimDomain.getMax()))
        return false;
    const QEL_Interval domain = m_trimCurve->getDomain();
    return domain.isValid() && domain.contains(m_trimDomain);
}

bool QEL_FaceTrim::getBoundingBox(QEL_BoundingBox2d& box) const
{
    // Tests the curve and the domain directly, not m_state, so the answer does not depend on which
    // bits were last evaluated.
    if (m_trimCurve.IsNull() || !m_trimCurve->isValid() || !trimDomainFits())
        return false;
    return working()->getBoundingBox(box);
}

QEL_2dPoint QEL_FaceTrim::getPointAtStart() const
{
    if (m_trimCurve.IsNull())
        return QEL_2dPoint::Unset;
    return m_reverted ? working()->getPointAtEnd() : working()->getPointAtStart();
}

QEL_2dPoint QEL_FaceTrim::getPointAtEnd() const
{
    if (m_trimCurve.IsNull())
        return QEL_2dPoint::Unset;
    return m_reverted ? working()->getPointAtStart() : working()->getPointAtEnd();
}

QEL_2dVector QEL_FaceTrim::tangentAt(bool atEnd) const
{
    if (m_trimCurve.IsNull())
        return QEL_2dVector::Unset;
    const QEL_Interval domain = working()->getDomain();
    if (!domain.isValid())
        return QEL_2dVector::Unset;
    // The start of a reverted trim is the curve's end: atEnd false and m_reverted true select
    // getMax. The tangent found there points along the curve and is negated below.
    const bool curveEnd = atEnd != m_reverted;
    const QEL_2dVector t = working()->getTangentAt(curveEnd ? domain.getMax() : domain.getMin(), QEL_LIMIT_FROM_BELOW);
    // Unset must pass through unchanged, since its negative would no longer compare equal to Unset
    // and callers such as the loop's meet would take it for a direction.
    return m_reverted && t != QEL_2dVector::Unset ? -t : t;
}

QEL_2dVector QEL_FaceTrim::getTangentAtStart() const { return tangentAt(false); }

QEL_2dVector QEL_FaceTrim::getTangentAtEnd() const { return tangentAt(true); }

QEL_IsoparametricType QEL_FaceTrim::getIsoType() const
{
    return m_trimCurve.IsNull() ? QEL_ISO_NONE : working()->getIsoType(m_surface);
}

QEL_SurfaceSide QEL_FaceTrim::getSurfaceSide() const
{
    return m_trimCurve.IsNull() ? QEL_SIDE_NONE : working()->getSurfaceSide(m_surface);
}

QEL_SurfaceCurve_ptr QEL_FaceTrim::getSurfaceCurve() const
{
    // A copy: the caller may edit the curve on the surface, which edits its parameter curve.
    QEL_SurfaceCurve_ptr curve;
    curve.Create(new QEL_CurveOnSurface3d(cloneCurve(working()), m_surface, m_violationTolerance, false));
    return curve;
}

// A trim checked with the skip flag is valid even without a curve.
bool QEL_FaceTrim::isNurbsLike() const { return isValid() && working().IsValid() && working()->isNurbsLike(); }

bool QEL_FaceTrim::isNurbsConvertible() const
{
    return isValid() && working().IsValid() && working()->isNurbsConvertible();
}

bool QEL_FaceTrim::createCurve(QEL_Curve2d_ptr& out) const
{
    out.Clear();
    if (!isValid())
        return false;
    out = cloneCurve(working());
    if (out.IsNull() || !out->isValid())
        return false;
    // A revert that leaves an invalid curve (a parameter at minus the unset value turns into
    // the unset value) failed too.
    if (m_reverted && (!out->revert() || !out->isValid())) {
        out.Clear();
        return false;
    }
    return true;
}

bool QEL_FaceTrim::createNurbsCurve(QEL_NurbsCurve2d_ptr& out) const
{
    out.Clear();
    if (!isValid() || working().IsNull())
        return false;
    // Clearing here keeps a partial result of a failed conversion from reaching the caller.
    if (!working()->createNurbsCurve(out) || out.IsNull()) {
        out.Clear();
        return false;
    }
    if (m_reverted && (!out->revert() || !out->isValid())) {
        out.Clear();
        return false;
    }
    return true;
}

bool QEL_FaceTrim::buildTesselationCache(QEL_CurveTesselationParameter const& parameter)
{
    removeTesselationCache();
    if (m_trimCurve.IsNull())
        return false;
    QEL_PolylineCurve2d_ptr polyline;
    polyline.Create(new QEL_PolylineCurve2d(10));
    if (!m_trimCurve->tesselate(parameter, *polyline, nullptr))
        return false;
    // The polyline is turned before it is stored, so the cache runs in trim direction from the
    // start and revert only has to flip it along with the flag.
    if (m_reverted && !polyline->revert())
        return false;
    m_cache = polyline;
    m_cacheParameter = new QEL_CurveTesselationParameter(parameter);
    return true;
}

void QEL_FaceTrim::removeTesselationCache()
{
    m_cache.Clear();
    delete m_cacheParameter;
    m_cacheParameter = nullptr;
}

bool QEL_FaceTrim::cutRealTrimCurve(QEL_Curve2d_ptr const& curve, QEL_Curve2d_ptr& real) const
{
    real.Clear();
    if (curve.IsNull())
        return false;
    // Success with real left empty means that no cut is needed; storing that empty pointer makes
    // working() fall back to the trim curve.
    if (curve->getDomain() == m_trimDomain)
        return true;
    // A real trim curve spanning the whole curve domain is the uncut clone of a failed cut and
    // no answer: always cut afresh.
    real = cloneCurve(curve);
    if (real.IsNull() || !real->trim(m_trimDomain)) {
        real.Clear();
        return false;
    }
    return true;
}

bool QEL_FaceTrim::updateRealTrimCurve()
{
    // The former real trim curve stays when the cut fails.
    QEL_Curve2d_ptr real;
    // The cut goes into a local pointer because cutRealTrimCurve clears its output first, which
    // would lose the former curve on failure.
    if (!cutRealTrimCurve(m_trimCurve, real))
        return false;
    m_realTrimCurve = real;
    return true;
}

bool QEL_FaceTrim::setTrimDomain(QEL_Interval const& domain)
{
    if (m_trimCurve.IsNull() || !domain.isValid() || domain.isCollapsed() || !std::isfinite(domain.getMin()) ||
        !std::isfinite(domain.getMax()))
        return false;
    const QEL_Interval whole = m_trimCurve->getDomain();
    if (!whole.isValid() || !whole.contains(domain))
        return false;
    const QEL_Interval former = m_trimDomain;
    // The new domain is set before the cut because cutRealTrimCurve reads m_trimDomain; a failed
    // cut puts the former one back.
    m_trimDomain = domain;
    if (updateRealTrimCurve())
        return true;
    m_trimDomain = former;
    return false;
}

bool QEL_FaceTrim::setDomain(QEL_Interval const& domain)
{
    // The mapping below divides by the old length and scales by the new one, so both domains must
    // be increasing and of finite length.
    if (m_trimCurve.IsNull() || !domain.isIncreasing() || !std::isfinite(domain.getLength()))
        return false;
    const QEL_Interval oldDomain = m_trimCurve->getDomain();
    if (!oldDomain.isIncreasing() || !std::isfinite(oldDomain.getLength()) || !m_trimDomain.isValid() ||
        !std::isfinite(m_trimDomain.getMin()) || !std::isfinite(m_trimDomain.getMax()))
        return false;
    const QEL_Interval formerTrimDomain = m_trimDomain;
    // The curve may be shared: change it only when the mapping is sound, and put it back when
    // the real trim curve cannot follow.
    if (!m_trimCurve->setDomain(domain))
        return false;
    const QEL_Interval newDomain = m_trimCurve->getDomain();
    // Keeps the relative position: a trim domain [1, 2] in [0, 4] has the coordinates 0.25 and 0.5
    // and becomes [2, 4] when the new domain is [0, 8].
    QEL_Interval mapped = newDomain.getValuesAtBarycentricCoordinates(oldDomain.getBarycentricCoordinatesOf(m_trimDomain));
    // The ends of the whole domain map onto the new ends exactly.
    if (formerTrimDomain.getMin() == oldDomain.getMin())
        mapped = QEL_Interval(newDomain.getMin(), mapped.getMax());
    // cutRealTrimCurve compares the domains for equality, so a rounding error at an end would make
    // it cut a curve that is used whole.
    if (formerTrimDomain.getMax() == oldDomain.getMax())
        mapped = QEL_Interval(mapped.getMin(), newDomain.getMax());
    m_trimDomain = mapped;
    if (!newDomain.isIncreasing() || !std::isfinite(mapped.getMin()) || !std::isfinite(mapped.getMax()) ||
        !updateRealTrimCurve()) {
        // Undoing the curve and the trim domain is enough, as updateRealTrimCurve leaves the
        // former real trim curve in place when it fails.
        m_trimCurve->setDomain(oldDomain);
        m_trimDomain = formerTrimDomain;
        return false;
    }
    // A reverted cache runs over the negated interval: a new domain of [0, 8] becomes [-8, 0].
    if (m_cache.IsValid())
        m_cache->setDomain(m_reverted ? QEL_Interval(-domain.getMax(), -domain.getMin()) : domain);
    return true;
}

bool QEL_FaceTrim::transform(QEL_Transformation2d const& trafo)
{
    // A copy moves and is cut first, so that a refused move, or a real trim curve that cannot
    // follow it, leaves the trim as it was. The curve itself then moves in place, as those who
    // share it expect; it does what its copy did.
    const QEL_Curve2d_ptr moved = cloneCurve(m_trimCurve);
    QEL_Curve2d_ptr real;
    if (moved.IsNull() || !moved->transform(trafo) || !cutRealTrimCurve(moved, real) ||
        !m_trimCurve->transform(trafo))
        return false;
    m_realTrimCurve = real;
    // The image of (1, 1) gives the factor for each direction: scaling by 2 and 3 turns a
    // tolerance of (0.1, 0.1) into (0.2, 0.3). fabs keeps it from going negative under a
    // mirroring.
    if (m_violationTolerance != QEL_2dVector::Unset) {
        QEL_2dVector one(1.0, 1.0);
        trafo.applyTrafo(one);
        m_violationTolerance = QEL_2dVector(m_violationTolerance.x * std::fabs(one.x),
                                            m_violationTolerance.y * std::fabs(one.y));
    }
    // Bits set here do not change the return value, so a caller who needs a valid trim has to look
    // at the state as well.
    checkState(0x1f);
    return true;
}

void QEL_FaceTrim::revert()
{
    // A second call restores the flag, which lets the loop's orderTrims try an orientation and
    // take it back without touching a curve.
    m_reverted = !m_reverted;
    if (m_cache.IsValid())
        m_cache->revert();
}

bool QEL_FaceTrim::setEndPoints(QEL_2dPoint const& start, QEL_2dPoint const& end, bool recheck)
{
    if (m_trimCurve.IsNull() || start == QEL_2dPoint::Unset || end == QEL_2dPoint::Unset ||
        !std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) || !std::isfinite(end.y))
        return false;
    QEL_NurbsCurve2d_ptr nurbs;
    if (!working()->createNurbsCurve(nurbs) || nurbs.IsNull())
        return false;
    // The NURBS form may be the working curve itself: edit a copy.
    QEL_NurbsCurve2d_ptr copy(nurbs->clone());
    // A clamped curve starts and ends at its outer control points, so moving those two moves the
    // ends exactly.
    if (copy.IsNull() || !copy->convertToClamped(QEL_CURVE_BOTH_ENDS))
        return false;
    const size_t count = copy->getControlPointCount();
    // With two control points and equal ends the whole curve would shrink to a point; with more
    // points, equal ends make a closed curve and are allowed.
    if (count < 2 || (count == 2 && start == end))
        return false;
    // In a reverted trim with 4 control points, start goes to index 3 and end to index 0.
    const size_t first = m_reverted ? count - 1 : 0;
    const size_t last = m_reverted ? 0 : count - 1;
    if (!copy->setControlPoint(first, start) || !copy->setControlPoint(last, end) || !copy->isValid())
        return false;
    // The member is replaced, not edited, so others sharing the former curve keep it unchanged.
    m_trimCurve = copy;
    m_trimDomain = copy->getDomain();
    // The copy was made from the working curve and is already cut. Its whole domain is now the
    // trim domain, so this call just empties the real trim curve, which would otherwise still hide
    // the new one.
    updateRealTrimCurve();
    if (recheck)
        checkState(0x1b);
    return true;
}

void QEL_FaceTrim::checkState(int mask)
{
    // The first evaluation starts from 0; later ones clear only the bits in the mask and keep the
    // other results, which the tests below then rely on.
    m_state = m_state == -1 ? 0 : (m_state & ~mask);
    if ((mask & 1) && m_surface.IsNull())
        m_state |= 1;
    if ((mask & 2) && (m_trimCurve.IsNull() || !m_trimCurve->isValid()))
        m_state |= 2;
    if ((mask & 4) && !(m_state & 2) && !trimDomainFits())
        m_state |= 4;
    if ((mask & 8) && !(m_state & 7)) {
        // Shares the working curve: it is only asked for its validity.
        const QEL_CurveOnSurface3d curve(working(), m_surface, m_violationTolerance, false);
        if (!curve.isValid())
            m_state |= 8;
    }
    // Bit 1 does not block this test, because self-intersection concerns the parameter curve
    // alone: a trim without a surface can end in state 17.
    if ((mask & 16) && !(m_state & 6) && qel_detail::intersectsItself(working(), qel_detail::FaceLoopServices::library()))
        m_state |= 16;
}
