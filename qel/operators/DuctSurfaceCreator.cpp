/*
 * Joins chains of curves into rails and a list of curves into a profile, and holds the settings
 * for the surfaces built from them. setInputCurves fills lists of links, link points and pieces
 * that share the rail index, then realigns them when a rail was reversed or its seam moved.
 * approxCurvesSimultaneously fits the trimmed rails on one knot vector, with callbacks into the
 * coupling and split getters. Joining reads the tolerances and parameterisation flags at the time
 * of the call, so those setters have to come before setInputCurves and setProfileCurve.
 */
#include "qel/operators/DuctSurfaceCreator.h"

#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/DistUtils.h"

QEL_DuctSurfaceCreator::QEL_DuctSurfaceCreator() : ChainApproxSetters(true, static_cast<std::size_t>(-1)) {}
QEL_DuctSurfaceCreator::~QEL_DuctSurfaceCreator() = default;

// Curves of one kind can keep it: an all-NURBS chain is cloned, and so is a chain of curves on
// surfaces if one of them cannot be converted. Otherwise each curve is converted on its own, so a
// convertible line followed by a NURBS curve is joined as two NURBS curves.
ListOfQEL_Curve3d_ptr QEL_DuctSurfaceCreator::connectList(ListOfQEL_Curve3d_ptr const& chain)
{
    bool allNurbs = true;
    bool allOnSurface = true;
    bool anyInconvertible = false;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        QEL_Curve3d_ptr const& c = chain[k];
        allNurbs = allNurbs && c.IsAKindOf(QEL_NurbsCurve3d::ClassName());
        allOnSurface = allOnSurface && c.IsAKindOf(QEL_CurveOnSurface3d::ClassName());
        anyInconvertible = anyInconvertible || (c.IsValid() && !c->isNurbsConvertible());
    }
    if (allNurbs || (allOnSurface && anyInconvertible))
        return qel_detail::clonedList<QEL_Curve3d_ptr>(chain);
    ListOfQEL_Curve3d_ptr list(chain.size());
    for (std::size_t k = 0; k < chain.size(); ++k) {
        QEL_Curve3d_ptr const& c = chain[k];
        QEL_Curve3d_ptr nurbs;
        if (c.IsValid() && c->isNurbsConvertible())
            nurbs = QEL_Curve3d_ptr(c->getNurbsCurve(true));
        // A curve that cannot be converted, or whose conversion yields null, goes in as a clone; a
        // null entry is appended as null, so the list keeps the chain's length.
        if (nurbs.IsNull() && c.IsValid())
            nurbs = QEL_Curve3d_ptr(c->clone());
        list.Append(nurbs);
    }
    return list;
}

void QEL_DuctSurfaceCreator::setInputCurves(ListOfListOfQEL_Curve3d_ptr const& chains, std::size_t leading)
{
    m_leadingChain = leading;
    // These lists are read by rail index, so an entry left from the previous rails would be taken
    // for one of the new ones.
    m_assembledCurves.RemoveAll(true);
    m_trimmedCurves.RemoveAll(true);
    m_limitReversed.RemoveAll(true);
    m_linkParameters.RemoveAll(true);
    m_linkPoints.RemoveAll(true);
    m_pieces.RemoveAll(true);

    QEL_Curve3dConnectOperator connect;
    connect.setMaxDist(m_settings.curveDistanceTolerance);
    connect.setMaxAngle(m_settings.curveAngleTolerance);
    connect.setLinearPT(m_settings.originalParameterizationU);
    QEL_ListOfBool reversed;
    QEL_ListOfBool shifted;
    qel_detail::assembleChains<QEL_Curve3d_ptr>(connect, chains, connectList, m_leadingChain, m_assembledCurves,
                                                m_linkParameters, m_linkPoints, &m_pieces, m_shared.discreteSeamShift,
                                                m_shared.knotMergingTolerance, reversed, shifted);
    for (std::size_t i = 0; i < m_assembledCurves.size(); ++i) {
        // The order of the steps matters: reversal comes first, as the seam step expects points
        // and pieces in the rail's final direction, and repair last, as it works on the finished
        // links. A flag list shorter than the rails reads as false.
        const bool seamShifted = i < shifted.size() && shifted[i];
        if (i < reversed.size() && reversed[i])
            alignReversed(i, seamShifted);
        if (seamShifted)
            alignShiftedSeam(i);
        qel_detail::repairLinkParameters(m_assembledCurves[i], m_linkParameters[i], m_linkPoints[i],
                                         m_settings.curveDistanceTolerance);
    }
}

void QEL_DuctSurfaceCreator::alignReversed(std::size_t i, bool seamShifted)
{
    QEL_Curve3d_ptr const& curve = m_assembledCurves[i];
    QEL_ListOfDouble& parameters = m_linkParameters[i];
    ListOfQEL_3dPoint& points = m_linkPoints[i];
    ListOfQEL_Curve3d_ptr& pieces = m_pieces[i];
    const QEL_Interval domain = curve->getDomain();
    // With a moved seam only the points and pieces are turned here, because alignShiftedSeam
    // discards the parameters and derives new ones.
    if (seamShifted)
        qel_detail::reverseAllButLast(points);
    else
        qel_detail::reverseLinks(curve->isClosed(m_settings.curveDistanceTolerance), domain.getMax(), parameters,
                                 points);
    pieces.reverse();
    // Turning the order alone would leave each piece running against the rail: A, B, C become C,
    // B, A with each one reverted.
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k].IsValid())
            pieces[k]->revert();
    }
    if (seamShifted)
        return;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        // Piece k runs from link k - 1 to link k, and the domain ends close the row: domain 0 to
        // 10 with links 3 and 7 gives 0 to 3, 3 to 7 and 7 to 10. A piece whose preceding link is
        // missing from the list keeps its domain.
        const double from = k == 0 ? domain.getMin() : (k - 1 < parameters.size() ? parameters[k - 1] : QEL_UNSET);
        const double to = k < parameters.size() ? parameters[k] : domain.getMax();
        if (pieces[k].IsValid() && from != QEL_UNSET)
            pieces[k]->setDomain(QEL_Interval(from, to));
    }
}

void QEL_DuctSurfaceCreator::alignShiftedSeam(std::size_t i)
{
    QEL_Curve3d_ptr const& curve = m_assembledCurves[i];
    QEL_ListOfDouble& parameters = m_linkParameters[i];
    ListOfQEL_3dPoint& points = m_linkPoints[i];
    ListOfQEL_Curve3d_ptr& pieces = m_pieces[i];
    const double tol = m_settings.curveDistanceTolerance;
    parameters.RemoveAll(true);
    const QEL_3dPoint end = curve->getPointAtEnd();
    // The end of the curve is the new seam. An index equal to the number of points means that no
    // link lies there.
    std::size_t m = qel_detail::linkNear(points, end, tol);
    if (m == points.size() && points.size() > 0) {
        // The new seam lies inside a piece: split it there.
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            QEL_Curve3d_ptr const& piece = pieces[k];
            if (piece.IsNull())
                continue;
            QEL_3dPoint foot;
            double t = QEL_UNSET;
            double dist = QEL_UNSET;
            QEL_DistUtils::closestPoint(end, piece, foot, &t, &dist, nullptr);
            // Only the first piece within tolerance is tried; the loop stops there even if a trim
            // fails, and since clones are trimmed the piece list is then unchanged.
            if (!(dist <= tol))
                continue;
            const QEL_Interval range = piece->getDomain();
            const QEL_Curve3d_ptr head(piece->clone());
            const QEL_Curve3d_ptr tail(piece->clone());
            if (head.IsValid() && tail.IsValid() && head->trim(QEL_Interval(range.getMin(), t)) &&
                tail->trim(QEL_Interval(t, range.getMax()))) {
                // The tail takes slot k and the head is then inserted before it, so the pieces
                // stay in order. The reference piece names the slot, not the old curve, and must
                // not be used after this.
                pieces[k] = tail;
                pieces.InsertAt(k, head);
                // The split point ends the head, so it becomes link k, or the last link if the
                // list is shorter. With 3 points and k = 5 it goes in at index 3, and m is 3.
                points.InsertAt(std::min(k, points.size()), foot);
                m = std::min(k, points.size() - 1);
            }
            break;
        }
    }
    // Both lists turn by the same count, so that a piece still ends at the link with its index.
    qel_detail::rotateLastToFront(points, qel_detail::behind(m, points.size()));
    qel_detail::rotateLastToFront(pieces, qel_detail::behind(m, points.size()));

    QEL_ListOfDouble breaks;
    if (!curve->getFitKnotVector().getSpanVector(breaks))
        breaks.RemoveAll(true);
    ListOfQEL_3dPoint atBreaks(breaks.size());
    for (std::size_t j = 0; j < breaks.size(); ++j)
        atBreaks.Append(curve->getPointAt(breaks[j], QEL_LIMIT_FROM_BELOW));
    parameters.resize(points.size(), 0.0);
    double from = breaks.size() > 0 ? breaks[0] : 0.0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        // The search starts at 1 because on a closed curve the first and last break are the same
        // point, and the seam link has to get the end of the domain, not its start. Breaks 0, 1,
        // 2, 3 with links at 1 and at the seam give parameters 1 and 3, and piece domains 0 to 1
        // and 1 to 3.
        std::size_t j = 1;
        while (j < breaks.size() && !(atBreaks[j].Dist(points[k]) <= tol))
            ++j;
        if (j >= breaks.size()) {
            // No break point there: the parameter still has to name the link point.
            QEL_3dPoint foot;
            QEL_DistUtils::closestPoint(points[k], curve, foot, &parameters[k], nullptr, nullptr);
            continue;
        }
        parameters[k] = breaks[j];
        if (k < pieces.size() && pieces[k].IsValid())
            pieces[k]->setDomain(QEL_Interval(from, breaks[j]));
        from = breaks[j];
    }
}

// The old profile is dropped before joining, so a failed call leaves no profile at all. Only
// result 0 is used, even if the joining ends with several curves.
void QEL_DuctSurfaceCreator::setProfileCurve(ListOfQEL_Curve3d_ptr const& curves)
{
    m_profileCurve.Clear();
    m_profileLinkParameters.RemoveAll(true);
    m_profilePieces.RemoveAll(true);
    QEL_Curve3dConnectOperator connect;
    connect.setInputList(qel_detail::clonedList<QEL_Curve3d_ptr>(curves));
    connect.setMaxDist(m_settings.profileDistanceTolerance);
    connect.setMaxAngle(m_settings.profileAngleTolerance);
    connect.setUnifyDomains(true);
    connect.setUniAngle(m_settings.profileUniAngle);
    connect.setLinearPT(m_settings.originalParameterizationV);
    if (!connect.run() || connect.getResult(0).IsNull())
        return;
    m_profileCurve = connect.getResult(0);
    connect.getResultLinkParameters(m_profileLinkParameters, 0);
    connect.getResultList(m_profilePieces, 0);
    // A profile and a crown exclude each other; switchCrown does the opposite and clears the
    // profile.
    m_settings.proportionalCrown = 0.0;
    m_settings.absoluteCrown = 0.0;
}

// Rails already joined are not joined again. The distance is also read later by the automatic
// coupling and the rail fit, so a change after setInputCurves still reaches those.
void QEL_DuctSurfaceCreator::setCurveTolerances(double distance, double angle)
{
    m_settings.curveDistanceTolerance = distance;
    m_settings.curveAngleTolerance = angle;
}

void QEL_DuctSurfaceCreator::setProfileCurveTolerances(double distance, double angle)
{
    m_settings.profileDistanceTolerance = distance;
    m_settings.profileAngleTolerance = angle;
}

void QEL_DuctSurfaceCreator::setOriginalParameterization(bool u, bool v)
{
    m_settings.originalParameterizationU = u;
    m_settings.originalParameterizationV = v;
}

void QEL_DuctSurfaceCreator::setSplitAtLinks(bool u, bool v)
{
    m_settings.splitAtLinksU = u;
    m_settings.splitAtLinksV = v;
}

void QEL_DuctSurfaceCreator::setParameterization(std::size_t degreeU, std::size_t degreeV, std::size_t segmentsU,
                                                 std::size_t segmentsV)
{
    m_settings.degreeU = degreeU;
    m_settings.degreeV = degreeV;
    m_settings.segmentsU = segmentsU;
    m_settings.segmentsV = segmentsV;
}

void QEL_DuctSurfaceCreator::setMaxNSegments(std::size_t u, std::size_t v)
{
    m_settings.maxSegmentsU = u;
    m_settings.maxSegmentsV = v;
}

// The u limit goes into the chain options, which the rail fit reads through a pointer, while v
// stays in this class's settings.
void QEL_DuctSurfaceCreator::setLimitNSegments(std::size_t u, std::size_t v)
{
    m_shared.limitNSegments = u;
    m_settings.limitNSegmentsV = v;
}

void QEL_DuctSurfaceCreator::setAvoidMultipleKnots(bool u, bool v)
{
    m_shared.avoidMultipleKnots = u;
    m_settings.avoidMultipleKnotsV = v;
}

void QEL_DuctSurfaceCreator::setForceSplitting(bool u, bool v)
{
    m_settings.forceSplittingU = u;
    m_settings.forceSplittingV = v;
}

void QEL_DuctSurfaceCreator::setLengthAdoption(LengthAdoptionType start, LengthAdoptionType end)
{
    m_settings.lengthAdoption[0] = start;
    m_settings.lengthAdoption[1] = end;
}

void QEL_DuctSurfaceCreator::setInputRanges(QEL_ListOfDouble const& start, QEL_ListOfDouble const& end)
{
    m_settings.inputRanges[0] = start;
    m_settings.inputRanges[1] = end;
}

void QEL_DuctSurfaceCreator::setInputLimits(ListOfQEL_3dPoint const& start, ListOfQEL_3dPoint const& end)
{
    m_settings.inputLimits[0] = start;
    m_settings.inputLimits[1] = end;
}

namespace {

// A crown switched on drops the profile and the other crown.
void switchCrown(bool on, double value, double& crown, double& other, QEL_Curve3d_ptr& profile)
{
    // Switching off clears this crown alone: after an absolute crown of 5, switching the
    // proportional one off leaves the 5 in place.
    crown = on ? value : 0.0;
    if (!on)
        return;
    profile.Clear();
    other = 0.0;
}

} // namespace

void QEL_DuctSurfaceCreator::setAbsoluteCrown(bool on, double height)
{
    switchCrown(on, height, m_settings.absoluteCrown, m_settings.proportionalCrown, m_profileCurve);
}

void QEL_DuctSurfaceCreator::setProportionalCrown(bool on, double factor, bool across)
{
    m_settings.proportionalCrownAcross = across;
    switchCrown(on, factor, m_settings.proportionalCrown, m_settings.absoluteCrown, m_profileCurve);
}

void QEL_DuctSurfaceCreator::getResultRanges(QEL_ListOfDouble& start, QEL_ListOfDouble& end) const
{
    start = m_resultRanges[0];
    end = m_resultRanges[1];
}

// Looks at the assembled rails and their links, whereas getCouplingParameter works on the trimmed
// rails.
void QEL_DuctSurfaceCreator::getAutoCouplingPoints(ListOfListOfQEL_3dPoint& points,
                                                   ListOfQEL_ListOfDouble& parameters) const
{
    qel_detail::AutoCouplingOptions options;
    options.distanceTolerance = m_settings.curveDistanceTolerance;
    options.relativeLengthTolerance = m_shared.relativeLengthTolerance;
    qel_detail::autoCoupling(m_assembledCurves, m_linkParameters, options, points, parameters);
}

void QEL_DuctSurfaceCreator::getCouplingParameter(ListOfQEL_KnotVector const& knotVectors,
                                                  ListOfQEL_ListOfDouble& parameters) const
{
    qel_detail::couplingParameters(m_trimmedCurves, m_shared.couplingPoints, knotVectors, parameters);
}

void QEL_DuctSurfaceCreator::getSplitParameter(ListOfQEL_KnotVector& knotVectors,
                                               ListOfQEL_ListOfDouble& parameters) const
{
    qel_detail::splitParameters(m_linkParameters, m_limitReversed, m_settings.splitAtLinksU,
                                m_settings.forceSplittingU, knotVectors, parameters);
}

void QEL_DuctSurfaceCreator::approxCurvesSimultaneously(QEL_KnotVector& knotVector, bool& closed,
                                                        ListOfQEL_Curve3d_ptr& curves)
{
    // The callbacks capture this and the options are a pointer to m_shared, so the input must not
    // outlive the creator.
    qel_detail::ChainFitInput in;
    in.options = &m_shared;
    in.chains = m_trimmedCurves;
    in.leading = m_leadingChain;
    in.degree = m_settings.degreeU;
    in.segments = m_settings.segmentsU;
    in.maxSegments = m_settings.maxSegmentsU;
    in.distanceTolerance = m_settings.curveDistanceTolerance;
    in.splitPosCoupling = m_settings.splitPosCoupling;
    in.splitApproximation = m_settings.splitApproximation;
    in.couplingParameters = [this](ListOfQEL_KnotVector const& k, ListOfQEL_ListOfDouble& c) {
        getCouplingParameter(k, c);
    };
    in.autoCoupling = [this](ListOfQEL_ListOfDouble& c) {
        ListOfListOfQEL_3dPoint points;
        getAutoCouplingPoints(points, c);
    };
    in.splitParameters = [this](ListOfQEL_KnotVector& k, ListOfQEL_ListOfDouble& c) { getSplitParameter(k, c); };
    qel_detail::ChainFitOutput out;
    out.splitParametersU = &m_splitParameters[0];
    qel_detail::approxChainsSimultaneously(in, out, knotVector, closed, curves);
    // The distance and its two points are replaced together at each fit, so getMaxDeviation
    // reports values that belong to one another.
    m_maxDeviation = out.maxDeviation[0];
    m_deviationOnInput = out.onInput[0];
    m_deviationOnResult = out.onResult[0];
}

double QEL_DuctSurfaceCreator::getMaxDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onInput) const
{
    if (onResult)
        *onResult = m_deviationOnResult;
    if (onInput)
        *onInput = m_deviationOnInput;
    return m_maxDeviation;
}
