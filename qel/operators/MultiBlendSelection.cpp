#include "qel/operators/MultiBlendCreator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qel/geometry/Curve1d.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/operators/Curve3dConnectOperator.h"
#include "qel/operators/detail/MultiBlendStripPreparation.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace {

const double kOneThird = 1.0 / 3.0;
const double kTwoThirds = 2.0 / 3.0;
const double kArcLengthTolerance = 0.001;
const double kFlexureTolerance = 0.0017453292519943296;
// End speeds this far apart get the speed mapping.
const double kSpeedRatio = 1.02;

bool usable(double t)
{
    return std::isfinite(t) && !isUnset(t);
}

bool usable(QEL_3dPoint const& p)
{
    return usable(p.x) && usable(p.y) && usable(p.z);
}

// The split fractions of a strip by the kind of its hole.
QEL_ListOfDouble splitFractions(std::size_t sides, bool ring)
{
    QEL_ListOfDouble fractions;
    if (sides == 1 && ring) {
        for (const double f : {0.0, 0.25, 0.5, 0.75})
            fractions.Append(f);
    } else if (sides == 1) {
        for (const double f : {0.25, 0.5, 0.75})
            fractions.Append(f);
    } else if (sides == 2) {
        for (const double f : {kOneThird, kTwoThirds, 0.5})
            fractions.Append(f);
    } else {
        fractions.Append(0.5);
    }
    return fractions;
}

// A ring's fractions moved by the mapping that balances its end speeds.
void balanceSpeeds(QEL_Strip_ptr const& strip, QEL_Interval const& domain, QEL_ListOfDouble& fractions)
{
    const double speeds[2] = {strip->getSpeedAt(domain[0], QEL_LIMIT_FROM_BELOW),
                              strip->getSpeedAt(domain[1], QEL_LIMIT_FROM_BELOW)};
    if (!(speeds[0] > kSpeedRatio * speeds[1] || speeds[1] > kSpeedRatio * speeds[0]))
        return;
    QEL_Curve1d_ptr mapping;
    if (!QEL_ConstructionUtils::constructParameterMapping(QEL_Interval::Unit, speeds, mapping) || mapping.IsNull())
        return;
    for (std::size_t k = 0; k < fractions.size(); ++k) {
        const double g = mapping->getPointAt(fractions[k], QEL_LIMIT_FROM_BELOW);
        if (usable(g))
            fractions[k] = g;
    }
}

// The parameters of the split positions of a strip by its code; the domain value at a fraction
// wherever a placement cannot be had.
QEL_ListOfDouble splitParameters(QEL_Strip_ptr const& strip, int code, bool ring, QEL_ListOfDouble fractions,
                                 ListOfQEL_3dPoint const& given, std::size_t firstGiven)
{
    const QEL_Interval domain = strip->getDomain();
    const QEL_Curve3d_ptr curve(strip);
    if (code == 0) {
        if (ring)
            balanceSpeeds(strip, domain, fractions);
        else
            strip->setLimitWeights(1.0, 1.0, nullptr);
    }
    QEL_ListOfDouble parameters;
    for (std::size_t k = 0; k < fractions.size(); ++k) {
        const double f = fractions[k];
        double t = QEL_UNSET;
        if (code == 1) {
            t = QEL_MeasureUtils::getParamOfRelArcLength(curve, f, nullptr, kArcLengthTolerance);
        } else if (code == 2) {
            t = QEL_MeasureUtils::getParamOfRelFlexure(curve, f, nullptr, kFlexureTolerance);
        } else if (code != 0 && firstGiven + k < given.size() && usable(given[firstGiven + k])) {
            QEL_3dPoint foot;
            QEL_DistUtils::closestPoint(given[firstGiven + k], curve, foot, &t, nullptr, nullptr);
        }
        parameters.Append(usable(t) ? t : domain.getValueAtBarycentricCoordinate(f));
    }
    return parameters;
}

// Whether the tangent planes of the strip's ends hold its neighbours' end tangents.
bool smoothCorners(QEL_Strip_ptr const& previous, QEL_Strip_ptr const& strip, QEL_Strip_ptr const& next,
                   double maxAngle)
{
    const QEL_Interval domain = strip->getDomain();
    const QEL_3dVector before = previous->getTangentAt(previous->getDomain()[1], QEL_LIMIT_FROM_BELOW);
    const QEL_3dVector after = next->getTangentAt(next->getDomain()[0], QEL_LIMIT_FROM_BELOW);
    return before.isOrthogonal(strip->getNormalAt(domain[0], QEL_LIMIT_FROM_BELOW), maxAngle) &&
           after.isOrthogonal(strip->getNormalAt(domain[1], QEL_LIMIT_FROM_BELOW), maxAngle);
}

void appendBreakPoints(QEL_Strip_ptr const& strip, ListOfQEL_3dPoint& breakPoints)
{
    const QEL_Interval domain = strip->getDomain();
    QEL_ListOfDouble parameters;
    strip->getInnerDiscontinuities(parameters, 2147483647, true, true);
    if (!strip->isClosed(0.001))
        parameters.Prepend(domain[0]);
    parameters.Append(domain[1]);
    for (std::size_t k = 0; k < parameters.size(); ++k)
        breakPoints.Append(strip->getPointAt(parameters[k], QEL_LIMIT_FROM_BELOW));
}

} // namespace

void QEL_MultiBlendCreator::updateSelection(
    ListOfQEL_Strip_ptr const& strips, double maxDist, double maxAngle, int defaultContinuity,
    int defaultSplitDefinition, QEL_ListOfSizeType& sideCounts, QEL_ListOfBool& invert, QEL_ListOfSizeType& holeIndices,
    QEL_ListOfInt& continuity, QEL_ListOfInt& maxContinuity, QEL_ListOfInt& cornerContinuity,
    QEL_ListOfInt& splitDefinition, QEL_ListOfSizeType& splitStripIndices, QEL_ListOfSizeType& splitSideIndices,
    QEL_ListOfSizeType& splitPointIndices, ListOfQEL_3dPoint& splitPositions, ListOfQEL_3dPoint& breakPoints,
    ListOfQEL_3dPoint& gapPoints)
{
    if (strips.size() == 0)
        return;
    QEL_Curve3dConnectOperator connect;
    if (!qel_detail::chainStrips(connect, strips, maxDist, maxAngle))
        return;

    const QEL_ListOfBool givenInvert(invert);
    const QEL_ListOfInt givenContinuity(continuity);
    const QEL_ListOfInt givenDefinition(splitDefinition);
    const ListOfQEL_3dPoint givenPositions(splitPositions);
    sideCounts.RemoveAll(true);
    invert.RemoveAll(true);
    holeIndices.RemoveAll(true);
    continuity.RemoveAll(true);
    maxContinuity.RemoveAll(true);
    cornerContinuity.RemoveAll(true);
    splitDefinition.RemoveAll(true);
    splitStripIndices.RemoveAll(true);
    splitSideIndices.RemoveAll(true);
    splitPointIndices.RemoveAll(true);
    splitPositions.RemoveAll(true);
    breakPoints.RemoveAll(true);
    gapPoints.RemoveAll(true);

    double smallestGap = std::numeric_limits<double>::max();
    std::size_t hole = 0;
    ListOfQEL_Strip_ptr openEnds;
    for (std::size_t c = 0; c < connect.getResultCatenaCount(); ++c) {
        ListOfQEL_Strip_ptr chain;
        connect.getResultCatenaList(chain, c);
        const std::size_t n = chain.size();
        bool members = n > 0;
        for (std::size_t i = 0; members && i < n; ++i)
            members = chain[i].IsValid();
        if (!members)
            continue;
        const QEL_3dPoint S = chain[0]->getPointAtStart();
        const QEL_3dPoint E = chain[n - 1]->getPointAtEnd();
        const double gap = S.Dist(E);
        if (!(gap <= maxDist)) {
            if (n == 1 && gap < smallestGap) {
                gapPoints.RemoveAll(true);
                gapPoints.Append(S);
                gapPoints.Append(E);
                smallestGap = gap;
            }
            openEnds.Append(chain[0]);
            if (n > 1)
                openEnds.Append(chain[n - 1]);
            continue;
        }

        const QEL_3dVector T0 = chain[0]->getTangentAt(chain[0]->getDomain()[0], QEL_LIMIT_FROM_BELOW);
        const QEL_3dVector T1 = chain[n - 1]->getTangentAt(chain[n - 1]->getDomain()[1], QEL_LIMIT_FROM_BELOW);
        const bool ring = n == 1 && T1.Angle(T0) <= maxAngle;
        sideCounts.Append(ring ? 0 : n);
        invert.Append(hole < givenInvert.size() ? givenInvert[hole] : false);
        const QEL_ListOfDouble fractions = splitFractions(n, ring);
        for (std::size_t i = 0; i < n; ++i) {
            QEL_Strip_ptr const& strip = chain[i];
            const std::size_t number = splitDefinition.size();
            holeIndices.Append(hole);
            const int code = number < givenDefinition.size() ? givenDefinition[number] : defaultSplitDefinition;
            splitDefinition.Append(code);

            const QEL_ListOfDouble parameters =
                splitParameters(strip, code, ring, fractions, givenPositions, splitPositions.size());
            for (std::size_t k = 0; k < parameters.size(); ++k) {
                splitStripIndices.Append(number);
                splitSideIndices.Append(i);
                splitPointIndices.Append(k);
                splitPositions.Append(strip->getPointAt(parameters[k], QEL_LIMIT_FROM_BELOW));
            }

            const int A = std::min(strip->getMaxCrossDerivativeDepth(), 2);
            int B = A;
            if (A > 0 && n > 1 && !smoothCorners(chain[(i + n - 1) % n], strip, chain[(i + 1) % n], maxAngle))
                B = 0;
            maxContinuity.Append(A);
            cornerContinuity.Append(B);
            continuity.Append(number < givenContinuity.size() ? std::min(givenContinuity[number], A)
                                                              : std::min(B, defaultContinuity));
            appendBreakPoints(strip, breakPoints);
        }
        ++hole;
    }

    if (openEnds.size() < 2)
        return;
    for (std::size_t i = 0; i < openEnds.size(); ++i)
        for (std::size_t j = i + 1; j < openEnds.size(); ++j) {
            QEL_3dPoint a, b;
            const double d = QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr(openEnds[i]), QEL_Curve3d_ptr(openEnds[j]),
                                                        &a, &b, nullptr, nullptr);
            if (d > maxDist && d < smallestGap && !isUnset(d)) {
                gapPoints.RemoveAll(true);
                gapPoints.Append(a);
                gapPoints.Append(b);
                smallestGap = d;
            }
        }
}
