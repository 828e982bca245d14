/*
 * Manages a curve that runs at a signed offset from a base curve on a surface: its copies,
 * validity, boxes, edits and flow direction. Domain, continuity and edits are passed to the base
 * curve, which is shared unless a deep copy was made, so an edit here is seen by its other
 * holders. With a zero offset the NURBS queries go to the base curve too, otherwise to the base
 * classes. The match and cross directions are a cache: getters call evalFlowInfo while m_flowValid
 * is false, and changes that may alter the result clear that flag. Two further functions sample
 * curvature ranges of a given surface curve.
 */
#include "qel/surfacecurves/OffsetSurfaceCurve.h"

#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/detail/DirectionSamples.h"
#include "qel/utils/ConstructionUtils.h"

QEL_IMPLEMENT_CLASS(QEL_OffsetSurfaceCurve)
QEL_IMPLEMENT_LIST(QEL_OffsetSurfaceCurve_ptr)

namespace {

// Returned for an invalid curve. Being so large, it passes a test for a minimum continuity, so
// validity has to be checked separately.
constexpr int NO_CONTINUITY = 2147483646;
// Compared with squared lengths, so it stands for a partial derivative of length 1e-6.
constexpr double SHORT_PARTIAL = 1e-12;

template <class P>
P cloneOf(P const& object)
{
    return object.IsNull() ? P() : P(object->clone());
}

// The range of a curvature over samples of the curve; failed samples count for nothing.
template <class Measure>
bool curvatureRange(QEL_SurfaceCurve_ptr const& curve, QEL_Interval& range, Measure measure)
{
    // Emptied first, so that a false result never leaves the caller with an old range.
    range.reset();
    if (curve.IsNull() || !curve->isValid())
        return false;
    QEL_ListOfDouble parameters;
    QEL_ConstructionUtils::getDiscretePar(QEL_Curve3d_ptr(curve), parameters, nullptr, 30, 3, 0);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const double k = measure(*curve, parameters[i]);
        // QEL_UNSET is an ordinary finite number as far as isfinite can tell or not, so both signs
        // of it are tested by value. Samples of 0.2, unset and -0.1 give the range from -0.1 to
        // 0.2.
        if (std::isfinite(k) && k != QEL_UNSET && k != -QEL_UNSET)
            range.expandBy(k);
    }
    // False when no sample gave a usable curvature.
    return range.isValid();
}

} // namespace

QEL_OffsetSurfaceCurve::QEL_OffsetSurfaceCurve() = default;

QEL_OffsetSurfaceCurve::~QEL_OffsetSurfaceCurve() = default;

QEL_OffsetSurfaceCurve::QEL_OffsetSurfaceCurve(QEL_SurfaceCurve_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                               double offset, bool chordalMeasuring)
    : m_curve(curve), m_surface(surface), m_offset(offset), m_chordal(chordalMeasuring)
{
}

QEL_OffsetSurfaceCurve::QEL_OffsetSurfaceCurve(QEL_SurfaceCurve_ptr const& curve, double offset,
                                               bool chordalMeasuring)
    : m_curve(curve), m_offset(offset), m_chordal(chordalMeasuring)
{
    // The surface is the very object the curve lies on, not a copy; copySurface and transform
    // recognise this case by comparing the pointers.
    if (m_curve.IsValid())
        m_surface = m_curve->getSurface();
}

void QEL_OffsetSurfaceCurve::copySurface(QEL_OffsetSurfaceCurve const& other, bool deepCopy)
{
    // Finds out whether the other object uses its curve's own surface. If so, the copy takes the
    // surface of its own curve, so that the two pointers stay equal; a separate clone would break
    // that link and transform would then treat it as a second surface. m_curve must be set before
    // this is called.
    const bool own = other.m_curve.IsValid() && other.m_surface.IsValid() &&
                     other.m_surface.DataPtr() == other.m_curve->getSurface().DataPtr();
    if (own && m_curve.IsValid())
        m_surface = m_curve->getSurface();
    else
        m_surface = deepCopy ? cloneOf(other.m_surface) : other.m_surface;
}

QEL_OffsetSurfaceCurve::QEL_OffsetSurfaceCurve(QEL_OffsetSurfaceCurve const& other, bool deepCopy)
    : QEL_SurfaceCurve(other), m_curve(deepCopy ? cloneOf(other.m_curve) : other.m_curve), m_offset(other.m_offset),
      m_chordal(other.m_chordal), m_flowValid(other.m_flowValid), m_match(other.m_match), m_cross(other.m_cross),
      m_reverse(other.m_reverse), m_mode(other.m_mode), m_requested(other.m_requested)
{
    // The flow results are copied along with their valid flag, so a copy of an evaluated curve
    // need not sample again.
    m_monotonic[0] = other.m_monotonic[0];
    m_monotonic[1] = other.m_monotonic[1];
    copySurface(other, deepCopy);
}

QEL_OffsetSurfaceCurve& QEL_OffsetSurfaceCurve::operator=(QEL_OffsetSurfaceCurve const& other)
{
    if (this != &other) {
        // The deep copy is finished before any member changes, and its pointers are then taken
        // over. The assigned object thus shares neither curve nor surface with the other one.
        const QEL_OffsetSurfaceCurve copy(other, true);
        QEL_SurfaceCurve::operator=(other);
        m_curve = copy.m_curve;
        m_surface = copy.m_surface;
        m_offset = copy.m_offset;
        m_chordal = copy.m_chordal;
        m_flowValid = copy.m_flowValid;
        m_monotonic[0] = copy.m_monotonic[0];
        m_monotonic[1] = copy.m_monotonic[1];
        m_match = copy.m_match;
        m_cross = copy.m_cross;
        m_reverse = copy.m_reverse;
        m_mode = copy.m_mode;
        m_requested = copy.m_requested;
    }
    return *this;
}

QEL_Geometry_ptr QEL_OffsetSurfaceCurve::clone() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new QEL_OffsetSurfaceCurve(*this, true));
    return copy;
}

QEL_Geometry_ptr QEL_OffsetSurfaceCurve::cloneSmart() const
{
    QEL_Geometry_ptr copy;
    // Shares the curve and the surface with this object, so edits of either one reach both; only
    // the offset and the flow data are separate.
    copy.Create(new QEL_OffsetSurfaceCurve(*this, false));
    return copy;
}

QEL_Curve3d_ptr QEL_OffsetSurfaceCurve::getCurve3d() const { return QEL_Curve3d_ptr(m_curve); }

bool QEL_OffsetSurfaceCurve::isValid() const
{
    // An offset that is unset, infinite or not a number makes the whole curve invalid, even if
    // curve and surface are fine.
    return m_curve.IsValid() && m_curve->isValid() && m_surface.IsValid() && m_surface->isValid() &&
           m_offset != QEL_UNSET && std::isfinite(m_offset);
}

void QEL_OffsetSurfaceCurve::setOffset(double offset)
{
    // Setting the same offset again keeps the flow results; a new one moves the curve on the
    // surface, so they must be found again.
    if (offset != m_offset) {
        m_offset = offset;
        m_flowValid = false;
    }
}

void QEL_OffsetSurfaceCurve::markFlowStale()
{
    // Only an undecided result is dropped; once a single match direction has been found, it is
    // kept.
    if (m_match == QEL_PARAM_BOTH)
        m_flowValid = false;
}

bool QEL_OffsetSurfaceCurve::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    const bool ok = isValid() && m_curve->getBoundingBox(box);
    const double r = std::fabs(m_offset);
    if (std::isfinite(r) && m_offset != QEL_UNSET) {
        // The sign of the offset only chooses the side, so the box grows by its absolute value in
        // each direction. An offset of -2 turns the corners (0, 0, 0) and (5, 1, 0) into (-2, -2,
        // -2) and (7, 3, 2).
        box.setMinCorner(box.getMinCorner() - QEL_3dVector(r, r, r));
        box.setMaxCorner(box.getMaxCorner() + QEL_3dVector(r, r, r));
    }
    return ok;
}

bool QEL_OffsetSurfaceCurve::getBoundingBox(QEL_BoundingBox2d& box) const
{
    box.reset();
    if (!isValid() || !m_curve->getBoundingBox(box))
        return false;
    const double r = std::fabs(m_offset);
    // The offset is a length in space, while this box is in surface parameters. Dividing by the
    // length of a partial derivative converts it: r = 2 with |su| = 4 gives a margin of 0.5 in u.
    // The partials are taken at the middle of the domain only, so the margin is an estimate where
    // the surface's speed varies.
    double margin[2] = {r, r};
    const QEL_2dPoint uv = getSurfaceParameterAt(m_curve->getDomain().getMid(), QEL_LIMIT_FROM_BELOW);
    QEL_3dPoint p;
    QEL_3dVector su, sv;
    if (uv != QEL_2dPoint::Unset &&
        m_surface->evalDeriv1At(uv.x, uv.y, p, su, sv, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)) {
        // A partial that is nearly zero would blow up the quotient; the margin then stays r.
        if (su.LengthSqr() >= SHORT_PARTIAL)
            margin[0] = r / su.Length();
        if (sv.LengthSqr() >= SHORT_PARTIAL)
            margin[1] = r / sv.Length();
    }
    box.setMinCorner(box.getMinCorner() - QEL_2dVector(margin[0], margin[1]));
    box.setMaxCorner(box.getMaxCorner() + QEL_2dVector(margin[0], margin[1]));
    return true;
}

bool QEL_OffsetSurfaceCurve::transform(QEL_Transformation3d const& trafo)
{
    if (m_curve.IsNull() || m_surface.IsNull() || !m_curve->transform(trafo))
        return false;
    // When both pointers name the same object, the curve has already transformed the surface, and
    // a second call would apply the transformation twice.
    if (m_surface.DataPtr() != m_curve->getSurface().DataPtr() && !m_surface->transform(trafo))
        return false;
    m_flowValid = false;
    return true;
}

bool QEL_OffsetSurfaceCurve::isClosed(double tol) const
{
    // Written as a negated comparison so that a tolerance that is not a number is refused as well.
    if (!(tol >= 0.0) || m_curve.IsNull() || !isValid() || !m_curve->isClosed(tol))
        return false;
    if (m_offset == 0.0)
        return true;
    const QEL_Interval domain = m_curve->getDomain();
    QEL_2dPoint uv;
    QEL_2dVector end, start;
    if (!m_curve->evalDeriv1At(domain.getMax(), uv, end, QEL_LIMIT_FROM_BELOW) ||
        !m_curve->evalDeriv1At(domain.getMin(), uv, start, QEL_LIMIT_FROM_BELOW))
        return false;
    // Where the base curve closes with a kink, the ends of the offset curve lie apart by about the
    // offset times the angle between the tangents. With tol = 0.001 and an offset of 10 the angle
    // must stay below 0.0001.
    return end.Angle(start) < tol / std::fabs(m_offset);
}

int QEL_OffsetSurfaceCurve::getSeamContinuity(double tol) const
{
    return isValid() ? m_curve->getSeamContinuity(tol) : -1;
}

int QEL_OffsetSurfaceCurve::getContinuityAt(double t) const
{
    return isValid() ? m_curve->getContinuityAt(t) : NO_CONTINUITY;
}

bool QEL_OffsetSurfaceCurve::getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity,
                                                     bool candidatesOnly, bool geometric) const
{
    if (m_curve.IsNull())
        return false;
    // The offset direction follows the tangent, so a kink in the base curve becomes a gap in the
    // offset curve. A search for gaps must therefore ask the base curve for breaks of order 1;
    // with a zero offset the request passes unchanged.
    const int asked = m_offset != 0.0 && continuity <= 0 ? 1 : continuity;
    return m_curve->getInnerDiscontinuities(parameters, asked, candidatesOnly, geometric);
}

QEL_Interval QEL_OffsetSurfaceCurve::getDomain() const
{
    return m_curve.IsValid() ? m_curve->getDomain() : QEL_Interval();
}

bool QEL_OffsetSurfaceCurve::setDomain(QEL_Interval const& domain)
{
    return m_curve.IsValid() && m_curve->setDomain(domain);
}

double QEL_OffsetSurfaceCurve::getParameterSnapTolerance() const
{
    return m_curve.IsValid() ? m_curve->getParameterSnapTolerance() : 0.0;
}

void QEL_OffsetSurfaceCurve::setParameterSnapTolerance(double tol)
{
    if (m_curve.IsValid())
        m_curve->setParameterSnapTolerance(tol);
}

bool QEL_OffsetSurfaceCurve::isNurbsLike() const
{
    // Only with a zero offset does this curve coincide with the base curve, so only then can the
    // base curve's NURBS form stand for it. The four functions below make the same choice.
    return m_curve.IsValid() && m_offset == 0.0 ? m_curve->isNurbsLike() : QEL_SurfaceCurve::isNurbsLike();
}

bool QEL_OffsetSurfaceCurve::isNurbsConvertible() const
{
    return m_curve.IsValid() && m_offset == 0.0 ? m_curve->isNurbsConvertible()
                                                : QEL_SurfaceCurve::isNurbsConvertible();
}

bool QEL_OffsetSurfaceCurve::createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const
{
    return m_curve.IsValid() && m_offset == 0.0 ? m_curve->createNurbsCurve(result)
                                                : QEL_SurfaceCurve::createNurbsCurve(result);
}

QEL_NurbsCurve3d_ptr QEL_OffsetSurfaceCurve::getNurbsCurve(bool copy) const
{
    return m_curve.IsValid() && m_offset == 0.0 ? m_curve->getNurbsCurve(copy) : QEL_Curve3d::getNurbsCurve(copy);
}

QEL_NurbsSurface3d_ptr QEL_OffsetSurfaceCurve::getNurbsSurface(bool copy) const
{
    return m_curve.IsValid() && m_offset == 0.0 ? m_curve->getNurbsSurface(copy)
                                                : QEL_SurfaceCurve::getNurbsSurface(copy);
}

bool QEL_OffsetSurfaceCurve::revert()
{
    if (m_curve.IsNull() || !m_curve->revert())
        return false;
    // Reverting the base curve swaps its left and right, so the offset changes sign to keep the
    // curve in place: 2 becomes -2. The cached reversal flips with it; if the cache is not valid,
    // evalFlowInfo works the flag out afresh.
    m_reverse = !m_reverse;
    // An unset offset stays unset.
    if (m_offset != QEL_UNSET)
        m_offset = -m_offset;
    return true;
}

bool QEL_OffsetSurfaceCurve::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                                    QEL_ListOfDouble* newBreaks)
{
    return m_curve.IsValid() && m_curve->smoothParameterization(keepWeights, oldBreaks, newBreaks);
}

bool QEL_OffsetSurfaceCurve::removeArtificialWeights()
{
    return m_curve.IsValid() && m_curve->removeArtificialWeights();
}

bool QEL_OffsetSurfaceCurve::removeArtificialDiscontinuities()
{
    return m_curve.IsValid() && m_curve->removeArtificialDiscontinuities();
}

bool QEL_OffsetSurfaceCurve::trim(QEL_Interval const& range)
{
    if (m_curve.IsNull() || !m_curve->trim(range))
        return false;
    // Reached only after the base curve has been cut; a refused trim leaves the cache alone.
    markFlowStale();
    return true;
}

bool QEL_OffsetSurfaceCurve::extend(QEL_Interval const& range)
{
    if (m_curve.IsNull() || !m_curve->extend(range))
        return false;
    markFlowStale();
    return true;
}

QEL_ParamDirection QEL_OffsetSurfaceCurve::getMatchParamDirection() const
{
    // The getters are const and may still run the sampling, which writes the cached members. For
    // an invalid curve evalFlowInfo returns at once, so the value last stored is given back and
    // the next call tries again.
    if (!m_flowValid)
        evalFlowInfo();
    return m_match;
}

QEL_ParamDirection QEL_OffsetSurfaceCurve::getCrossParamDirection() const
{
    if (!m_flowValid)
        evalFlowInfo();
    return m_cross;
}

bool QEL_OffsetSurfaceCurve::getParamDirectionReverse() const
{
    if (!m_flowValid)
        evalFlowInfo();
    return m_reverse;
}

void QEL_OffsetSurfaceCurve::setParamDirection(DirectionCheckMode mode, QEL_ParamDirection requested)
{
    m_mode = mode;
    m_requested = requested;
    markFlowStale();
}

void QEL_OffsetSurfaceCurve::evalFlowInfo() const
{
    if (!isValid())
        return;
    // Set before the sampling, so a run that finds no usable sample also counts as done and is not
    // repeated until something clears the flag.
    m_flowValid = true;
    m_monotonic[0] = m_monotonic[1] = false;
    m_match = m_cross = QEL_PARAM_BOTH;
    m_reverse = false;
    QEL_ListOfDouble parameters;
    QEL_ConstructionUtils::getDiscretePar(QEL_Curve3d_ptr(m_curve), parameters, nullptr, 30, 0, 0);
    qel_detail::DirectionSamples samples;
    QEL_2dPoint previous = QEL_2dPoint::Unset;
    // Ends early once the samples have settled the question, as further ones could not change it.
    for (std::size_t i = 0; i < parameters.size() && samples.undecided(); ++i) {
        double uv[4];
        // Evaluates this curve, not m_curve, so the result belongs to the offset position. The
        // array holds the point in uv[0] and uv[1] and the derivative in uv[2] and uv[3].
        if (!evaluate2d(parameters[i], uv, 1, QEL_LIMIT_FROM_BELOW))
            continue;
        const QEL_2dPoint p(uv[0], uv[1]);
        const QEL_2dVector d(uv[2], uv[3]);
        // A sample without a direction says nothing about the flow; the negated test also drops a
        // derivative that is not a number.
        if (!(d.LengthSqr() > 0.0))
            continue;
        // The parameter range grows even if the surface evaluation below fails; such a sample then
        // takes no part in the direction test.
        samples.expand(p);
        QEL_Surface3dPoint surface;
        if (!m_surface->evalSurfacePointAt(p.x, p.y, surface, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            continue;
        const bool first = previous == QEL_2dPoint::Unset;
        // The first usable sample has no predecessor, so it passes a zero step and a flag that
        // says so. Later ones pass the step from the last sample that got this far, skipping
        // failed ones.
        samples.step(d, first ? QEL_2dVector::Zero : QEL_2dVector(p - previous), first, surface);
        previous = p;
    }
    // Turns the collected signs, angles and range into the final directions, under the mode and
    // the request from setParamDirection.
    evalDirInfo(samples.increasing, samples.decreasing, samples.minAngle, samples.maxAngle, m_surface, samples.range,
                m_mode, m_requested, m_monotonic, m_match, m_cross, m_reverse);
}

bool QEL_OffsetSurfaceCurve::getNormalCurvatureRange(QEL_SurfaceCurve_ptr const& curve, QEL_Interval& range)
{
    // Works on the curve passed in and touches no cached state; the lambda fixes which curvature
    // is sampled and from which side.
    return curvatureRange(curve, range, [](QEL_SurfaceCurve const& c, double t) {
        return c.getNormalCurvatureAt(t, QEL_LIMIT_FROM_BELOW);
    });
}

bool QEL_OffsetSurfaceCurve::getSignedGeodesicCurvatureRange(QEL_SurfaceCurve_ptr const& curve, QEL_Interval& range)
{
    // The values keep their sign, so a curve that bends both ways on the surface gives a range
    // that contains zero.
    return curvatureRange(curve, range, [](QEL_SurfaceCurve const& c, double t) {
        return c.getSignedGeodesicCurvatureAt(t, QEL_LIMIT_FROM_BELOW);
    });
}
