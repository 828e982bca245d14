/*
 * Answers surface-curve queries for a chain by handing them to its segments. Point queries find
 * the segment owning the parameter through segmentAt and pass the same t on unchanged, since
 * segments keep their own pieces of the chain's domain. Side and direction queries go through
 * commonAnswer, which needs agreement. The surface is read from the first segment alone, which
 * holds for the chain because append refuses a curve on a different surface.
 */
#include "qel/surfacecurves/CompositeSurfaceCurve.h"

#include "qel/math/BoundingBox.h"

QEL_IMPLEMENT_CLASS(QEL_CompositeSurfaceCurve)
QEL_IMPLEMENT_LIST(QEL_CompositeSurfaceCurve_ptr)

QEL_CompositeSurfaceCurve::~QEL_CompositeSurfaceCurve() = default;

namespace {

constexpr double CLOSED_TOLERANCE = 1.490116119385e-8;

} // namespace

bool QEL_CompositeSurfaceCurve::isClosed(double tol) const
{
    // With one segment, tol is not used: a call with 0.1 and one with 1e-12 give the same answer.
    if (isValid() && getSegmentCount() == 1)
        return segments()[0]->isClosed(CLOSED_TOLERANCE);
    return Shell::isClosed(tol);
}

bool QEL_CompositeSurfaceCurve::getBoundingBox(QEL_BoundingBox2d& box) const
{
    return unionOfBoxes(box);
}

QEL_SurfaceCurve const* QEL_CompositeSurfaceCurve::segmentAt(double t, QEL_LimitSide side) const
{
    // An index at or past the segment count means no segment owns t, so callers must test for
    // null. The pointer is borrowed; the chain keeps the ownership.
    const std::size_t i = getSegmentIndexForParameter(t, side);
    return i < getSegmentCount() ? segments()[i].DataPtr() : nullptr;
}

bool QEL_CompositeSurfaceCurve::evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                                   QEL_LimitSide side) const
{
    QEL_SurfaceCurve const* segment = segmentAt(t, side);
    if (!segment) {
        point.reset();
        return false;
    }
    return segment->evalSurfacePointAt(t, point, depth, side);
}

QEL_2dPoint QEL_CompositeSurfaceCurve::getSurfaceParameterAt(double t, QEL_LimitSide side) const
{
    QEL_SurfaceCurve const* segment = segmentAt(t, side);
    return segment ? segment->getSurfaceParameterAt(t, side) : QEL_2dPoint::Unset;
}

bool QEL_CompositeSurfaceCurve::evaluate2d(double t, double* out, std::size_t depth, QEL_LimitSide side) const
{
    QEL_SurfaceCurve const* segment = segmentAt(t, side);
    return segment && segment->evaluate2d(t, out, depth, side);
}

QEL_Surface3d_ptr const& QEL_CompositeSurfaceCurve::getSurface() const
{
    // Guarded initialisation makes concurrent first calls safe.
    static const QEL_Surface3d_ptr none;
    if (!isValid())
        return none;
    return segments()[0]->getSurface();
}

template <class Answer>
Answer QEL_CompositeSurfaceCurve::commonAnswer(Answer (QEL_SurfaceCurve::*query)() const) const
{
    // Answers of 1, 1, 2 give -1 at the third segment, so callers must handle a value that may be
    // no named enumerator.
    const Answer none = static_cast<Answer>(-1);
    if (!isValid())
        return none;
    const Answer first = (*segments()[0].*query)();
    for (std::size_t i = 1; i < getSegmentCount(); ++i)
        if ((*segments()[i].*query)() != first)
            return none;
    return first;
}

QEL_SurfaceSide QEL_CompositeSurfaceCurve::getSurfaceSide() const
{
    return commonAnswer(&QEL_SurfaceCurve::getSurfaceSide);
}

QEL_ParamDirection QEL_CompositeSurfaceCurve::getMatchParamDirection() const
{
    return commonAnswer(&QEL_SurfaceCurve::getMatchParamDirection);
}

QEL_ParamDirection QEL_CompositeSurfaceCurve::getCrossParamDirection() const
{
    return commonAnswer(&QEL_SurfaceCurve::getCrossParamDirection);
}

bool QEL_CompositeSurfaceCurve::getParamDirectionReverse() const
{
    return isValid() && segments()[0]->getParamDirectionReverse();
}

void QEL_CompositeSurfaceCurve::setParamDirection(DirectionCheckMode mode, QEL_ParamDirection requested)
{
    for (std::size_t i = 0; i < getSegmentCount(); ++i)
        if (segments()[i].IsValid())
            segments()[i]->setParamDirection(mode, requested);
}

void QEL_CompositeSurfaceCurve::evalFlowInfo() const
{
    for (std::size_t i = 0; i < getSegmentCount(); ++i)
        if (segments()[i].IsValid())
            segments()[i]->evalFlowInfo();
}

bool QEL_CompositeSurfaceCurve::append(QEL_SurfaceCurve_ptr const& curve, bool merge, bool atStart, double gap)
{
    if (curve.IsNull() || !curve->isValid())
        return false;
    // An empty chain takes a curve on any surface, and that curve then fixes the surface for later
    // ones. A chain that has segments but is invalid yields a null surface here and refuses the
    // curve.
    if (getSegmentCount() > 0) {
        QEL_Surface3d_ptr const& own = getSurface();
        QEL_Surface3d_ptr const& other = curve->getSurface();
        if (own.IsNull() || other.IsNull())
            return false;
        // The same surface object passes without the geometric comparison; gap plays no part in
        // this test.
        if (own.DataPtr() != other.DataPtr() && !own->isEqual(*other, CLOSED_TOLERANCE))
            return false;
    }
    return Shell::append(curve, merge, atStart, gap);
}
