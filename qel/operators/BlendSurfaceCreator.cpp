/*
 * Joins two chains of strips into one strip per side and builds a blend surface between them. Data
 * enters through setInputStrips, which fills three parallel lists: the assembled strips, their
 * link parameters and their link points. The per-side setters store wishes that take effect when
 * run reads them. run then limits the continuities, builds the two end curves, fits both strips on
 * a common knot vector, constructs the surface and joins neighbouring results. These steps pass
 * values on through m_runState and m_assembledStrips, so their order matters. The chains must be
 * set before run, and the strip tolerances before the chains.
 */
#include "qel/operators/BlendSurfaceCreator.h"

#include <algorithm>
#include <cmath>

#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/Curve3dConnectOperator.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/NurbsSurfaceUtils.h"

QEL_IMPLEMENT_LIST(ListOfQEL_Strip_ptr)

namespace {
// Upper limit for stored orders of contact. Lower values, negative ones included, pass the setters
// unchanged.
constexpr int MAX_CONTINUITY = 4;
} // namespace

QEL_BlendSurfaceCreator::QEL_BlendSurfaceCreator() : ChainApproxSetters(false, 2) {}
QEL_BlendSurfaceCreator::~QEL_BlendSurfaceCreator() = default;

void QEL_BlendSurfaceCreator::setInputStrips(ListOfListOfQEL_Strip_ptr const& chains, std::size_t leading)
{
    m_leadingChain = leading;
    m_assembledStrips.RemoveAll(true);
    m_linkParameters.RemoveAll(true);
    m_linkPoints.RemoveAll(true);

    QEL_Curve3dConnectOperator connect;
    // Both tolerances are read at this moment, so a later setStripTolerances does not rejoin
    // chains that are already assembled.
    connect.setMaxDist(m_settings.stripDistanceTolerance);
    connect.setMaxAngle(m_settings.stripAngleTolerance);
    QEL_ListOfBool reversed;
    QEL_ListOfBool shifted;
    // The lambda hands over clones, so joining, reversing and later trimming work on strips owned
    // here and leave the caller's untouched.
    qel_detail::assembleChains<QEL_Strip_ptr>(
        connect, chains, [](ListOfQEL_Strip_ptr const& chain) { return qel_detail::clonedList<QEL_Strip_ptr>(chain); },
        m_leadingChain, m_assembledStrips, m_linkParameters, m_linkPoints, nullptr, m_shared.discreteSeamShift,
        m_shared.knotMergingTolerance, reversed, shifted);
    // The flag lists may be shorter than the strip list; a missing entry counts as false.
    // Alignment comes before the repair, so the repair sees parameters and points that already
    // follow the strip's final direction.
    for (std::size_t i = 0; i < m_assembledStrips.size(); ++i) {
        alignLinks(i, i < reversed.size() && reversed[i], i < shifted.size() && shifted[i]);
        qel_detail::repairLinkParameters(QEL_Curve3d_ptr(m_assembledStrips[i]), m_linkParameters[i], m_linkPoints[i],
                                         m_settings.stripDistanceTolerance);
    }
}

// With neither flag set the links stay as they are. A plain reversal mirrors both lists. A shifted
// seam makes the old parameters useless, so they are dropped and computed again from the points.
void QEL_BlendSurfaceCreator::alignLinks(std::size_t i, bool reversed, bool seamShifted)
{
    QEL_Strip_ptr const& strip = m_assembledStrips[i];
    QEL_ListOfDouble& parameters = m_linkParameters[i];
    ListOfQEL_3dPoint& points = m_linkPoints[i];
    const double tol = m_settings.stripDistanceTolerance;
    if (reversed && !seamShifted)
        qel_detail::reverseLinks(strip->isClosed(tol), strip->getDomain().getMax(), parameters, points);
    if (!seamShifted)
        return;
    // The last point is the closure and keeps its place while the others change order.
    if (reversed)
        qel_detail::reverseAllButLast(points);
    parameters.RemoveAll(true);
    const QEL_3dPoint end = strip->getPointAtEnd();
    // An index below points.size() means that a link lies at the strip's new end; points.size()
    // itself means there is none.
    const std::size_t m = qel_detail::linkNear(points, end, tol);
    // Moves the points behind the seam link to the front so that this link becomes the last. With
    // five points and the link at index 2, the order becomes 3, 4, 0, 1, 2.
    qel_detail::rotateLastToFront(points, qel_detail::behind(m, points.size()));
    const QEL_Curve3d_ptr curve(strip);
    for (std::size_t k = 0; k < points.size(); ++k) {
        QEL_3dPoint foot;
        double t = QEL_UNSET;
        QEL_DistUtils::closestPoint(points[k], curve, foot, &t, nullptr, nullptr);
        // One parameter is appended per point, which keeps the two lists the same length and in
        // the same order.
        parameters.Append(t);
    }
    // The point at the seam is as close to the start as to the end: it is the closure, last.
    if (m < points.size())
        parameters.End() = strip->getDomain().getMax();
    else {
        // No link sits at the seam, so the closure is added to both lists: three links become four
        // parameters and four points, the last at the end of the domain.
        parameters.Append(strip->getDomain().getMax());
        points.Append(end);
    }
}

// The distance is used again by the coupling search and the fit, and the angle by the closure test
// in run, so a change after setInputStrips still affects the next run.
void QEL_BlendSurfaceCreator::setStripTolerances(double distance, double angle)
{
    m_settings.stripDistanceTolerance = distance;
    m_settings.stripAngleTolerance = angle;
}

// A request of 6 is stored as 4, while -1 stays -1. run derives the order it really uses without
// changing the stored one, so the request survives for strips of greater depth.
void QEL_BlendSurfaceCreator::setContinuity(int side, int continuity)
{
    if (qel_detail::isChainSide(side))
        m_sides[side].continuity = std::min(continuity, MAX_CONTINUITY);
}

// The parameter is really a pointer, so the compiler does not check the length: the caller must
// supply two readable entries. Null leaves the earlier values in place.
void QEL_BlendSurfaceCreator::setEndContinuity(int side, const int continuity[2])
{
    if (!qel_detail::isChainSide(side) || continuity == nullptr)
        return;
    for (int end = 0; end < 2; ++end)
        m_sides[side].endContinuity[end] = std::min(continuity[end], MAX_CONTINUITY);
}

void QEL_BlendSurfaceCreator::setEndAngle(int side, const double angle[2])
{
    if (qel_detail::isChainSide(side) && angle != nullptr)
        std::copy(angle, angle + 2, m_sides[side].endAngle);
}

void QEL_BlendSurfaceCreator::setEndScaling(int side, const double scaling[2], const bool flag[2])
{
    // Values and flags are taken together or not at all; if either pointer is null, both keep
    // their earlier contents.
    if (!qel_detail::isChainSide(side) || scaling == nullptr || flag == nullptr)
        return;
    std::copy(scaling, scaling + 2, m_sides[side].endScaling);
    std::copy(flag, flag + 2, m_sides[side].endScalingFlag);
}

void QEL_BlendSurfaceCreator::setEndPositions(int side, const QEL_3dPoint position[2])
{
    if (qel_detail::isChainSide(side) && position != nullptr)
        std::copy(position, position + 2, m_sides[side].endPositions);
}

void QEL_BlendSurfaceCreator::setPartial(int side, bool partial)
{
    if (qel_detail::isChainSide(side))
        m_sides[side].partial = partial;
}

void QEL_BlendSurfaceCreator::setCrossOrientation(int side, bool turn)
{
    if (qel_detail::isChainSide(side))
        m_sides[side].crossOrientation = turn;
}

void QEL_BlendSurfaceCreator::setLengthRatio(int side, double ratio)
{
    if (qel_detail::isChainSide(side))
        m_sides[side].lengthRatio = ratio;
}

void QEL_BlendSurfaceCreator::setSmoothFactor(int side, double factor)
{
    if (qel_detail::isChainSide(side))
        m_sides[side].smoothFactor = factor;
}

void QEL_BlendSurfaceCreator::setRaiseDegree(int side, bool raise)
{
    if (qel_detail::isChainSide(side))
        m_sides[side].raiseDegree = raise;
}

void QEL_BlendSurfaceCreator::setInnerScaling(int side, QEL_ListOfDouble const& values, QEL_ListOfBool const& flags,
                                              ListOfQEL_3dPoint const& points)
{
    if (!qel_detail::isChainSide(side))
        return;
    // The construction reads a value, a flag and a point for every station.
    const std::size_t n = std::min({values.size(), flags.size(), points.size()});
    // The lists are replaced, not extended, and cut to the shortest. Three values, two flags and
    // five points give two stations.
    Side& s = m_sides[side];
    s.innerScalingValues.RemoveAll(true);
    s.innerScalingFlags.RemoveAll(true);
    s.innerScalingPoints.RemoveAll(true);
    for (std::size_t k = 0; k < n; ++k) {
        s.innerScalingValues.Append(values[k]);
        s.innerScalingFlags.Append(flags[k]);
        s.innerScalingPoints.Append(points[k]);
    }
}

void QEL_BlendSurfaceCreator::setParameterizationU(std::size_t degree, std::size_t segments)
{
    m_settings.degreeU = degree;
    m_settings.segmentsU = segments;
}

bool QEL_BlendSurfaceCreator::run()
{
    m_progress.RemoveAll(true);
    m_result.RemoveAll(true);
    // Clears the figures of an earlier run first, so that a run that stops early cannot report old
    // deviations.
    for (int side = 0; side < 2; ++side) {
        m_maxDeviation[side] = 0.0;
        m_deviationOnInput[side] = QEL_3dPoint::Unset;
        m_deviationOnResult[side] = QEL_3dPoint::Unset;
    }
    // A chain that could not be joined is missing from the list, so this is where such input makes
    // the run fail.
    if (m_assembledStrips.size() != 2)
        return false;
    for (int side = 0; side < 2; ++side) {
        // A negative order of contact asks for nothing beyond the position.
        const int depth = m_assembledStrips[side]->getMaxCrossDerivativeDepth();
        // A request of 3 on a strip of depth 2 gives 2. Taking the maximum last keeps the result
        // at 0 or above whatever the depth.
        m_runState.continuity[side] = std::max(0, std::min(m_sides[side].continuity, depth));
    }
    // Contact of order c fixes c + 1 control rows at its side. Orders 2 and 1 need 3 + 2 = 5 rows,
    // which is degree 4.
    m_runState.crossDegree = static_cast<std::size_t>(m_runState.continuity[0] + m_runState.continuity[1] + 1);

    QEL_NurbsCurve3d_ptr endCurves[2];
    // Has to come before the fit and the closure test, because it trims and turns the assembled
    // strips in place and both read them afterwards.
    createEndBlends(endCurves);
    if (endCurves[0].IsNull() || endCurves[1].IsNull())
        return false;

    QEL_KnotVector knotVector;
    bool closed = false;
    ListOfQEL_Curve3d_ptr curves;
    approxStripsSimultaneously(knotVector, closed, curves);

    // A closed blend may still have a kink at its seam. The closure counts as smooth if the end
    // tangents of both strips agree within the angle tolerance; the loop stops at the first strip
    // that fails.
    bool smooth = closed;
    for (std::size_t i = 0; i < m_assembledStrips.size() && smooth; ++i) {
        QEL_Strip const& strip = *m_assembledStrips[i];
        const QEL_Interval domain = strip.getDomain();
        const QEL_3dVector a = strip.getTangentAt(domain.getMin(), QEL_LIMIT_FROM_BELOW);
        const QEL_3dVector b = strip.getTangentAt(domain.getMax(), QEL_LIMIT_FROM_BELOW);
        const double lengths = a.Length() * b.Length();
        // The length check comes first to avoid dividing by zero, so a vanishing tangent counts as
        // not smooth. Clamping the cosine keeps a rounded value such as 1.0000000002 from making
        // acos return NaN.
        smooth = lengths > 0.0 && std::acos(std::max(-1.0, std::min(1.0, (a * b) / lengths))) <=
                                      m_settings.stripAngleTolerance;
    }

    createSurface(knotVector, curves, endCurves);
    connectResults(closed, smooth);
    return m_result.size() > 0;
}

void QEL_BlendSurfaceCreator::connectResults(bool closed, bool smoothClosure)
{
    const std::size_t n = m_result.size();
    // Three surfaces give two pairs when open and three when closed. The test for zero is needed
    // because n is unsigned and n - 1 would wrap to a huge count.
    const std::size_t pairs = closed ? n : (n > 0 ? n - 1 : 0);
    for (std::size_t k = 0; k < pairs; ++k) {
        QEL_Surface3d_ptr const& a = m_result[k];
        // The modulo pairs the last surface with the first; a single closed surface is paired with
        // itself.
        QEL_Surface3d_ptr const& b = m_result[(k + 1) % n];
        // The handles are converted to NURBS surfaces below, so pairs of another kind are skipped
        // beforehand.
        if (!a->IsAKindOf(QEL_NurbsSurface3d::ClassName()) || !b->IsAKindOf(QEL_NurbsSurface3d::ClassName()))
            continue;
        QEL_NurbsSurface3d_ptr first(a);
        QEL_NurbsSurface3d_ptr second(b);
        const bool closingPair = closed && k + 1 == n;
        // Tangent joining is refused at a kinked seam, which it would smooth away. Degree 3 in u
        // gives at least four control points in that direction, two for each end, so fixing the
        // tangent at one end leaves the other alone. Otherwise the pair is joined in position
        // alone.
        const bool tangent = m_shared.tangencyMatching && !(closingPair && !smoothClosure) &&
                             first->isClamped(QEL_PARAM_V, QEL_CURVE_BOTH_ENDS) &&
                             first->getSpanCount(QEL_PARAM_V) <= 1 && first->getDegree(QEL_PARAM_U) >= 3 &&
                             second->getDegree(QEL_PARAM_U) >= 3;
        // A failed join keeps the surfaces as far as it got.
        QEL_NurbsSurfaceUtils::connectSurfaces(QEL_PARAM_U, first, second, tangent ? 1 : 0);
    }
}

void QEL_BlendSurfaceCreator::getAutoCouplingPoints(ListOfListOfQEL_3dPoint& points,
                                                    ListOfQEL_ListOfDouble& parameters) const
{
    // The search takes the link parameters, not the link points, so its result depends on
    // alignLinks having matched them to the strips.
    qel_detail::AutoCouplingOptions options;
    options.distanceTolerance = m_settings.stripDistanceTolerance;
    options.relativeLengthTolerance = m_shared.relativeLengthTolerance;
    options.forceLinkCoupling = m_shared.forceLinkCoupling;
    options.blendRules = true;
    qel_detail::autoCoupling(m_assembledStrips, m_linkParameters, options, points, parameters);
}

void QEL_BlendSurfaceCreator::getCouplingParameter(ListOfQEL_KnotVector const& knotVectors,
                                                   ListOfQEL_ListOfDouble& parameters) const
{
    qel_detail::couplingParameters(qel_detail::asCurves(m_assembledStrips), m_shared.couplingPoints, knotVectors,
                                   parameters);
}

void QEL_BlendSurfaceCreator::approxStripsSimultaneously(QEL_KnotVector& knotVector, bool& closed,
                                                         ListOfQEL_Curve3d_ptr& curves)
{
    qel_detail::ChainFitInput in;
    // The input holds pointers to members and callbacks that capture this, so it must not outlive
    // this call.
    in.options = &m_shared;
    in.chains = qel_detail::asCurves(m_assembledStrips);
    in.strips = &m_assembledStrips;
    in.leading = m_leadingChain;
    in.degree = m_settings.degreeU;
    in.segments = m_settings.segmentsU;
    in.maxSegments = m_settings.maxSegmentsU;
    in.distanceTolerance = m_settings.stripDistanceTolerance;
    in.forceKnotAtCoupling = m_settings.forceKnotAtCoupling;
    in.couplingParameters = [this](ListOfQEL_KnotVector const& k, ListOfQEL_ListOfDouble& c) {
        getCouplingParameter(k, c);
    };
    // The fit needs the parameters alone, so the coupling points are discarded here.
    in.autoCoupling = [this](ListOfQEL_ListOfDouble& c) {
        ListOfListOfQEL_3dPoint points;
        getAutoCouplingPoints(points, c);
    };
    qel_detail::ChainFitOutput out;
    qel_detail::approxChainsSimultaneously(in, out, knotVector, closed, curves);
    // createSurface runs after this method, so the flags must be in the run state by the time it
    // returns.
    m_runState.couplingPresent = out.couplingPresent;
    m_runState.couplingReparameterised = out.couplingReparameterised;
    for (int side = 0; side < 2; ++side) {
        m_runState.reparameterisedStrip[side] = out.reparameterised[side];
        m_maxDeviation[side] = out.maxDeviation[side];
        m_deviationOnInput[side] = out.onInput[side];
        m_deviationOnResult[side] = out.onResult[side];
    }
}

// A run that stops before the fit leaves 0.0 and unset points here, so a zero is a measured
// deviation only if the fit was reached.
double QEL_BlendSurfaceCreator::getMaxDeviation(int side, QEL_3dPoint* onResult, QEL_3dPoint* onInput) const
{
    if (!qel_detail::isChainSide(side))
        return QEL_UNSET;
    if (onResult)
        *onResult = m_deviationOnResult[side];
    if (onInput)
        *onInput = m_deviationOnInput[side];
    return m_maxDeviation[side];
}
