/*
 * Collects the settings of a surface alignment and drives the run that applies them. The setters
 * filter their side or direction argument and store values; no geometry is computed until run,
 * which gathers its working state in a local Run object and hands it from step to step.
 * Preparation edits the surface first; knots, domains and fit parameters are then read from it,
 * and the correlation of the sides and the final alignment work on those values. Targets, smooth
 * factors and the result live in the operator and outlast the run.
 */
#include "qel/operators/SurfaceAlignOperator.h"

#include "qel/math/Unset.h"
#include "qel/operators/detail/SurfaceAlignRun.h"

namespace {

// QEL_SIDE_NONE fails this test, so the setters that accept it for all sides compare the sides
// themselves.
bool isSide(int side) { return side >= 0 && side <= 3; }
bool isDirection(int dir) { return dir == 0 || dir == 1; }

} // namespace

QEL_SurfaceAlignOperator::QEL_SurfaceAlignOperator() : m_projection(QEL_3dVector::Zero)
{
    // The smooth factors and correlation parameters have no initialiser in the class, so a read
    // before their setters were called relies on this loop.
    for (int s = 0; s < 4; ++s) {
        m_smooth[s] = QEL_UNSET;
        m_correlationParameter[s] = QEL_UNSET;
        m_limits[s][0] = m_limits[s][1] = QEL_3dPoint::Unset;
    }
}

QEL_SurfaceAlignOperator::~QEL_SurfaceAlignOperator() = default;

void QEL_SurfaceAlignOperator::setInputStrip(QEL_SurfaceSide side, QEL_Strip_ptr const& strip)
{
    if (!isSide(side))
        return;
    m_strips[side] = strip;
    // The plane goes even when the strip is null, which leaves the side without a target.
    m_planes[side].reset();
}

void QEL_SurfaceAlignOperator::setInputPlane(QEL_SurfaceSide side, QEL_Plane const& plane)
{
    if (!isSide(side))
        return;
    // The operator owns this copy. getPlane hands out a pointer to it, which is good only until a
    // target setter is called for the side again.
    m_planes[side].reset(new QEL_Plane(plane));
    m_strips[side] = QEL_Strip_ptr();
}

void QEL_SurfaceAlignOperator::setContinuity(QEL_SurfaceSide side, int continuity)
{
    if (isSide(side))
        m_continuity[side] = continuity > 4 ? 4 : continuity;
}

void QEL_SurfaceAlignOperator::setEndContinuity(QEL_SurfaceSide side, int const* const continuity)
{
    if (!isSide(side) || continuity == nullptr)
        return;
    for (int k = 0; k < 2; ++k)
        m_endContinuity[side][k] = continuity[k] > 4 ? 4 : continuity[k];
}

void QEL_SurfaceAlignOperator::setPositionAlignment(QEL_SurfaceSide side, bool align)
{
    // A value that is neither QEL_SIDE_NONE nor 0 to 3 matches no s and changes nothing.
    for (int s = 0; s < 4; ++s)
        if (side == QEL_SIDE_NONE || side == s)
            m_position[s] = align;
}

void QEL_SurfaceAlignOperator::setFormulaDepth(QEL_SurfaceSide side, int depth)
{
    if (isSide(side))
        m_formulaDepth[side] = depth;
}

void QEL_SurfaceAlignOperator::setScales(int order, QEL_SurfaceSide side, double const* const factors)
{
    if (!isSide(side) || factors == nullptr)
        return;
    // The order index is zero-based: G1 passes 0 and G4 passes 3, so adaptDegrees looks a
    // derivative order up at order - 1.
    m_scales[order][side][0] = factors[0];
    m_scales[order][side][1] = factors[1];
}

void QEL_SurfaceAlignOperator::setSmoothFactor(QEL_SurfaceSide side, double factor)
{
    for (int s = 0; s < 4; ++s)
        if (side == QEL_SIDE_NONE || side == s)
            m_smooth[s] = factor;
}

void QEL_SurfaceAlignOperator::setPartial(QEL_SurfaceSide side, bool partial)
{
    if (isSide(side))
        m_partial[side] = partial;
}

void QEL_SurfaceAlignOperator::setInvert(QEL_SurfaceSide side, bool invert)
{
    if (isSide(side))
        m_invert[side] = invert;
}

void QEL_SurfaceAlignOperator::setLimits(QEL_SurfaceSide side, QEL_3dPoint const* const limits)
{
    if (!isSide(side) || limits == nullptr)
        return;
    m_limits[side][0] = limits[0];
    m_limits[side][1] = limits[1];
}

void QEL_SurfaceAlignOperator::setParameterAdoption(QEL_SurfaceSide side, bool adopt)
{
    if (isSide(side))
        m_adopt[side] = adopt;
}

void QEL_SurfaceAlignOperator::setCorrelationType(QEL_SurfaceSide side, QEL_ApproxUtils::DiscretisationMethod type,
                                                  double parameter)
{
    using namespace QEL_ApproxUtils;
    const bool known = type == KeepParameters || type == RelativeArcLength || type == RelativeFlexure ||
                       type == ConstantULines || type == ConstantVLines || type == ArcLengthFlexureMixture;
    if (!isSide(side) || !known)
        return;
    // Type and parameter change together or not at all, so a rejected type cannot leave its
    // parameter beside the old type.
    m_correlation[side] = type;
    m_correlationParameter[side] = parameter;
}

void QEL_SurfaceAlignOperator::setAdapt(QEL_SurfaceSide side, bool adapt)
{
    if (isSide(side))
        m_adapt[side] = adapt;
}

void QEL_SurfaceAlignOperator::setRaiseDegree(QEL_SurfaceSide side, bool raise)
{
    if (isSide(side))
        m_raiseDegree[side] = raise;
}

void QEL_SurfaceAlignOperator::setForceC1(QEL_ParamDirection dir, bool force)
{
    if (isDirection(dir))
        m_forceC1[dir] = force;
}

void QEL_SurfaceAlignOperator::setAdaptDegree(QEL_ParamDirection dir, bool adapt)
{
    if (isDirection(dir))
        m_adaptDegree[dir] = adapt;
}

QEL_Strip_ptr QEL_SurfaceAlignOperator::getStrip(QEL_SurfaceSide side) const
{
    return isSide(side) ? m_strips[side] : QEL_Strip_ptr();
}

QEL_Plane const* QEL_SurfaceAlignOperator::getPlane(QEL_SurfaceSide side) const
{
    return isSide(side) ? m_planes[side].get() : nullptr;
}

int QEL_SurfaceAlignOperator::getContinuity(QEL_SurfaceSide side) const
{
    return isSide(side) ? m_continuity[side] : -1;
}

double QEL_SurfaceAlignOperator::getSmoothFactor(QEL_SurfaceSide side) const
{
    return isSide(side) ? m_smooth[side] : QEL_UNSET;
}

bool QEL_SurfaceAlignOperator::getPositionAlignment(QEL_SurfaceSide side) const
{
    return isSide(side) && m_position[side];
}

QEL_ApproxUtils::DiscretisationMethod QEL_SurfaceAlignOperator::getCorrelationType(QEL_SurfaceSide side) const
{
    return isSide(side) ? m_correlation[side] : QEL_ApproxUtils::KeepParameters;
}

double QEL_SurfaceAlignOperator::getCorrelationParameter(QEL_SurfaceSide side) const
{
    return isSide(side) ? m_correlationParameter[side] : QEL_UNSET;
}

bool QEL_SurfaceAlignOperator::run()
{
    Run run;
    run.surface = QEL_NurbsSurface3d_ptr(m_input);
    if (!run.surface.IsValid())
        return false;
    prepareTargets(run);
    // prepareStripPiece needs closedness and domains to sample the sides, so both are read before
    // the strips are examined.
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        run.closed[d] = run.surface->isClosed(dir, Run::closedTolerance);
        run.domain[d] = run.surface->getDomain(dir);
    }
    for (int s = 0; s < 4; ++s)
        prepareStripPiece(run, s);
    // Degrees are raised before the copies are matched, because a copy has to end up with the
    // surface's final knot vector, degree included.
    adaptDegrees(run);
    matchCopies(run);

    // Read only now, since the steps above may have clamped the surface, inserted knots or raised
    // degrees; earlier values would no longer fit its rows.
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        run.knots[d] = run.surface->getKnotVector(dir);
        run.seam[d] = run.surface->getSeamContinuity(dir, Run::closedTolerance);
        run.domain[d] = run.surface->getDomain(dir);
        QEL_ApproxUtils::getDiscretePar(run.knots[d], run.fit[d], run.seam[d], 2);
    }
    for (int s = 0; s < 4; ++s)
        correlate(run, s);
    return align(run);
}
