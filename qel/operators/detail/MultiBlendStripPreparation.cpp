/*
 * Readies boundary strips for a fill in two independent ways: completing a set of strips to four
 * sides, and reparameterising strips so that chosen split positions land on fixed fractions of
 * their domain. The first chains the strips and, by the number of chains and strips that come out,
 * adds sides or reports the closest points across a gap. The second looks up a placement code,
 * finds target parameters on the curve, limits or checks them, and puts a wrapped strip with a
 * parameter mapping into the caller's slot. Successive adaptations share two cursors into the
 * position and definition lists, so their call order decides which entries each strip gets.
 */
#include "qel/operators/detail/MultiBlendStripPreparation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "qel/geometry/Curve1d.h"
#include "qel/math/CoordinateSystem.h"
#include "qel/math/Interval.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dConnectOperator.h"
#include "qel/surfacecurves/CurveOnStrip.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace qel_detail {

namespace {

// Used on barycentric fractions and, for the seam test of the closed strip, directly on parameter
// distances.
constexpr double FRACTION_TOL = 1.490116119385e-08;
constexpr int BY_ARC_LENGTH = 1;
constexpr int BY_FLEXURE = 2;
constexpr int BY_POSITION = 3;

bool isFinitePoint(QEL_3dPoint const& p)
{
    return p != QEL_3dPoint::Unset && std::isfinite(p.X()) && std::isfinite(p.Y()) && std::isfinite(p.Z());
}

bool isParameter(double t) { return std::isfinite(t) && !isUnset(t); }

// Written as a negated <= so that a NaN fraction counts as different.
bool differs(double beta, double fraction) { return !(std::fabs(beta - fraction) <= FRACTION_TOL); }

// The placement code at the definition cursor, 0 for none; positions needs count usable points
// from the position cursor on.
int placementCode(ListOfQEL_3dPoint const& positions, std::size_t posCursor, QEL_ListOfInt const& definition,
                  std::size_t defCursor, std::size_t count)
{
    if (defCursor >= definition.size())
        return 0;
    const int code = definition[defCursor];
    if (code == BY_ARC_LENGTH || code == BY_FLEXURE)
        return code;
    // The cursor is tested first, so the unsigned subtraction cannot wrap. With 5 positions, the
    // cursor at 3 and a count of 3, only 2 are left and the answer is 0.
    if (code != BY_POSITION || posCursor >= positions.size() || count > positions.size() - posCursor)
        return 0;
    // One unusable point rejects the whole group: a strip gets all of its positions or none.
    for (std::size_t k = 0; k < count; ++k)
        if (!isFinitePoint(positions[posCursor + k]))
            return 0;
    return BY_POSITION;
}

double projectedParameter(QEL_Curve3d_ptr const& curve, QEL_3dPoint const& point, double const* guess)
{
    // Starts unset, so a search that writes no parameter is caught by the caller's isParameter
    // test.
    double t = QEL_UNSET;
    QEL_3dPoint foot;
    if (guess) {
        QEL_Interval range = curve->getDomain();
        QEL_DistUtils::closestPoint(point, curve, *guess, range, foot, &t, nullptr, nullptr);
    } else {
        QEL_DistUtils::closestPoint(point, curve, foot, &t, nullptr, nullptr);
    }
    return t;
}

// Target parameters for the fractions by the code; positions[k] serves fraction k. False when one
// cannot be found.
bool findTargets(QEL_Strip_ptr const& strip, int code, double const* fractions, std::size_t count,
                 QEL_3dPoint const* positions, bool withGuess, double* targets)
{
    const QEL_Curve3d_ptr curve(strip);
    const QEL_Interval domain = strip->getDomain();
    // Stops at the first failure with the earlier targets already written, so the array may be
    // used only after a true result.
    for (std::size_t k = 0; k < count; ++k) {
        double t = QEL_UNSET;
        if (code == BY_ARC_LENGTH) {
            t = QEL_MeasureUtils::getParamOfRelArcLength(curve, fractions[k], nullptr, 0.001);
        } else if (code == BY_FLEXURE) {
            t = QEL_MeasureUtils::getParamOfRelFlexure(curve, fractions[k], nullptr, 0.0017453292519943296);
        } else {
            // The guess is the parameter at the fraction itself, so the search starts where the
            // split would lie without any adaptation.
            const double guess = domain.getValueAtBarycentricCoordinate(fractions[k]);
            t = projectedParameter(curve, positions[k], withGuess ? &guess : nullptr);
        }
        if (!isParameter(t) || !domain.contains(t, false))
            return false;
        targets[k] = t;
    }
    return true;
}

// Also turns away empty and reversed domains, since barycentric coordinates need a positive length
// to divide by.
bool properDomain(QEL_Interval const& domain)
{
    return isParameter(domain[0]) && isParameter(domain[1]) && domain[0] < domain[1];
}

// Works on the strip object itself; the caller's slot keeps the same pointer.
void keepParameterization(QEL_Strip_ptr const& strip) { strip->setLimitWeights(1.0, 1.0, nullptr); }

// The inverse is optional because only the simple mappings have one at hand; the quarter mappings
// are passed on without it.
QEL_Strip_ptr curveOnStrip(QEL_Curve1d_ptr const& mapping, QEL_Curve1d_ptr const* inverse,
                           QEL_Strip_ptr const& strip)
{
    QEL_Strip_ptr result;
    if (inverse)
        result.Create(new QEL_CurveOnStrip(mapping, *inverse, strip));
    else
        result.Create(new QEL_CurveOnStrip(mapping, strip));
    return result;
}

// The closest pair between any strip of first and any strip of second, the first point on first.
void closestPair(ListOfQEL_Strip_ptr const* firsts, std::size_t nFirst, ListOfQEL_Strip_ptr const* seconds,
                 std::size_t nSecond, bool distinctChains, ListOfQEL_3dPoint& gapPoints)
{
    double best = DBL_MAX;
    gapPoints.resize(2);
    for (std::size_t i = 0; i < nFirst; ++i) {
        // With distinctChains both arguments are the same array, and starting at i + 1 keeps a
        // chain from being measured against itself at distance 0. Three chains give the pairs 0-1,
        // 0-2 and 1-2.
        for (std::size_t j = distinctChains ? i + 1 : 0; j < nSecond; ++j) {
            ListOfQEL_Strip_ptr const& a = firsts[i];
            ListOfQEL_Strip_ptr const& b = seconds[j];
            for (std::size_t k = 0; k < a.size(); ++k) {
                for (std::size_t l = 0; l < b.size(); ++l) {
                    if (a[k].IsNull() || b[l].IsNull())
                        continue;
                    QEL_3dPoint p, q;
                    const double d = QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr(a[k]), QEL_Curve3d_ptr(b[l]), &p,
                                                                &q, nullptr, nullptr);
                    // The strict comparison keeps the first of several equally close pairs and
                    // also drops a NaN distance.
                    if (d < best && !isUnset(d) && isFinitePoint(p) && isFinitePoint(q)) {
                        best = d;
                        gapPoints[0] = p;
                        gapPoints[1] = q;
                    }
                }
            }
        }
    }
}

// Wraps the line as a strip so that it can stand in the same side list as the given boundary
// strips.
QEL_Strip_ptr straightSide(QEL_3dPoint const& from, QEL_3dPoint const& to)
{
    QEL_Curve3d_ptr line;
    line.Create(new QEL_NurbsCurve3d(from, to, QEL_Interval::Unit));
    QEL_Strip_ptr side;
    side.Create(new QEL_CurveSetStrip(line));
    return side;
}

// Reverses a clone, so the side it is taken from keeps its direction. Null when the clone is no
// strip, which completeChain tests for.
QEL_Strip_ptr revertedCopy(QEL_Strip_ptr const& strip)
{
    QEL_Strip_ptr copy(strip->clone());
    if (copy.IsValid())
        copy->revert();
    return copy;
}

bool pointAndDerivative(QEL_Strip_ptr const& strip, bool atEnd, QEL_3dPoint& p, QEL_3dVector& d)
{
    const QEL_Interval domain = strip->getDomain();
    return strip->evalDeriv1At(atEnd ? domain.getMax() : domain.getMin(), p, d, QEL_LIMIT_FROM_BELOW);
}

// Two single strips: the second runs against the first, the two other sides join their ends.
void fillBetweenTwo(QEL_Strip_ptr const& first, QEL_Strip_ptr const& second, ListOfQEL_Strip_ptr& result)
{
    QEL_3dPoint A[4], B[4];
    QEL_Strip_ptr const* strips[2] = {&first, &second};
    QEL_3dPoint* points[2] = {A, B};
    for (int s = 0; s < 2; ++s) {
        QEL_Strip_ptr const& strip = *strips[s];
        const QEL_Interval domain = strip->getDomain();
        points[s][0] = strip->getPointAtStart();
        points[s][1] = strip->getPointAt(domain.getValueAtBarycentricCoordinate(0.2), QEL_LIMIT_FROM_BELOW);
        points[s][2] = strip->getPointAt(domain.getValueAtBarycentricCoordinate(0.8), QEL_LIMIT_FROM_BELOW);
        points[s][3] = strip->getPointAtEnd();
    }
    // Compares four samples at fractions 0, 0.2, 0.8 and 1, once in equal and once in opposite
    // order. For (0,0)-(1,0) and (0,1)-(1,1), along is 4 and against about 5.16, so both run the
    // same way and the second is reversed.
    double along = 0.0, against = 0.0;
    for (int i = 0; i < 4; ++i) {
        along += A[i].Dist(B[i]);
        against += A[i].Dist(B[3 - i]);
    }
    result.resize(4);
    result[0] = first;
    result[2] = second;
    if (along < against) {
        // The strip object itself is reversed, not a copy. Only the end samples are swapped, as
        // the inner ones are not used again.
        second->revert();
        std::swap(B[0], B[3]);
    }
    // Joins the end of the first to the start of the second, and below the end of the second to
    // the start of the first, so the four sides run around in one direction.
    result[1] = straightSide(A[3], B[0]);
    result[3] = straightSide(B[3], A[0]);
}

// A chain of two or three strips: the missing sides are moved copies of their opposites.
void completeChain(ListOfQEL_Strip_ptr const& chain, ListOfQEL_Strip_ptr& result)
{
    const std::size_t n = chain.size();
    result.resize(4);
    for (std::size_t k = 0; k < n; ++k)
        result[k] = chain[k];
    // Sides k and k - 2 are opposite. The copy is reversed because opposite sides of a loop run
    // against each other.
    for (std::size_t k = n; k < 4; ++k)
        result[k] = revertedCopy(result[k - 2]);
    if (result[2].IsNull() || result[3].IsNull()) {
        // An empty list is how failure is reported to the caller.
        result.RemoveAll(true);
        return;
    }
    // Two strips complete to a parallelogram. With side 0 from (0,0) to (4,0) and side 1 from
    // (4,0) to (4,3), side 2 is moved by (0,3) and runs (4,3) to (0,3), and side 3 is moved by
    // (-4,0) and runs (0,3) to (0,0).
    if (n == 2) {
        const QEL_3dVector step1 = result[1]->getPointAtEnd() - result[1]->getPointAtStart();
        const QEL_3dVector step0 = result[0]->getPointAtEnd() - result[0]->getPointAtStart();
        result[2]->transform(QEL_Transformation3d(step1));
        result[3]->transform(QEL_Transformation3d(-step0));
        return;
    }
    QEL_CoordinateSystem3d frames[2];
    // With three strips, frame 0 spans the gap from the end of side 0 to the start of side 2,
    // where side 1 lies, and frame 1 the gap from the start of side 0 to the end of side 2, where
    // the missing side belongs.
    for (int i = 0; i < 2; ++i) {
        QEL_3dPoint P, Q;
        QEL_3dVector D, E;
        pointAndDerivative(result[0], i == 0, P, D);
        pointAndDerivative(result[2], i != 0, Q, E);
        // The x axis is the chord between the two sides and y the difference of their end
        // derivatives, so the frame follows both position and tangents. Both are passed at full
        // length; only the normal is normalised.
        const QEL_3dVector x = Q - P, y = E - D;
        frames[i] = QEL_CoordinateSystem3d(P, x, y, CrossProduct(x, y).normalized());
    }
    const QEL_CoordinateSystem3d world;
    // Goes from one frame to the other by way of the world frame.
    QEL_Transformation3d move(world, frames[0]);
    move.appendTrafo(QEL_Transformation3d(frames[1], world));
    result[3]->transform(move);
}

} // namespace

bool chainStrips(QEL_Curve3dConnectOperator& connect, ListOfQEL_Strip_ptr const& strips, double maxDist,
                 double maxAngle)
{
    // The settings have to be in place before run. The caller owns the operator because it reads
    // the resulting chains from it afterwards.
    connect.setInputList(strips);
    connect.setMaxDist(maxDist);
    connect.setMaxAngle(maxAngle);
    connect.setConnectResult(true);
    connect.setConcatenateChains(true);
    return connect.run();
}

void prepareStrips(ListOfQEL_Strip_ptr const& strips, double maxDist, double maxAngle, ListOfQEL_Strip_ptr& result,
                   ListOfQEL_3dPoint& gapPoints)
{
    // Cleared before any test, so each early return below leaves an empty result. The gap points
    // are not cleared and change only where closestPair is called.
    result.RemoveAll(true);
    if (strips.size() == 0)
        return;
    // A single null or invalid strip rejects the whole input.
    for (std::size_t i = 0; i < strips.size(); ++i)
        if (strips[i].IsNull() || !strips[i]->isValid())
            return;
    QEL_Curve3dConnectOperator connect;
    if (!chainStrips(connect, strips, maxDist, maxAngle))
        return;
    const std::size_t k = connect.getResultCatenaCount();
    std::vector<ListOfQEL_Strip_ptr> chains(k);
    for (std::size_t i = 0; i < k; ++i) {
        connect.getResultCatenaList(chains[i], i);
        for (std::size_t j = 0; j < chains[i].size(); ++j)
            if (chains[i][j].IsNull())
                return;
    }
    if (k >= 3) {
        closestPair(chains.data(), k, chains.data(), k, true, gapPoints);
        return;
    }
    if (k == 2) {
        // Only two lone strips can be joined by straight sides. If either chain has more strips,
        // the gap between the chains is reported instead.
        if (chains[0].size() == 1 && chains[1].size() == 1)
            fillBetweenTwo(chains[0][0], chains[1][0], result);
        else
            closestPair(&chains[0], 1, &chains[1], 1, false, gapPoints);
        return;
    }
    // No chain, a lone strip or more than four strips end here, with an empty result and the gap
    // points untouched.
    if (k != 1 || chains[0].size() < 2 || chains[0].size() > 4)
        return;
    ListOfQEL_Strip_ptr const& chain = chains[0];
    const std::size_t n = chain.size();
    const QEL_3dPoint S = chain[0]->getPointAtStart(), E = chain[n - 1]->getPointAtEnd();
    // Four connected strips whose loop stays open leave no side to add, so the gap is measured
    // between the first and the last strip.
    if (n == 4 && S.Dist(E) > maxDist) {
        ListOfQEL_Strip_ptr first, last;
        first.Append(chain[0]);
        last.Append(chain[3]);
        closestPair(&first, 1, &last, 1, false, gapPoints);
        return;
    }
    completeChain(chain, result);
}

void adaptStripsForNSides(ListOfQEL_Strip_ptr& strips, ListOfQEL_3dPoint const& splitPositions,
                          std::size_t& posCursor, QEL_ListOfInt const& splitDefinition, std::size_t& defCursor,
                          std::size_t step)
{
    // The cursors advance in the loop header so that each continue still moves them; otherwise a
    // skipped strip would shift the entries of those after it.
    for (std::size_t i = 0; i < strips.size(); ++i, posCursor += step, ++defCursor) {
        QEL_Strip_ptr& strip = strips[i];
        if (strip.IsNull())
            continue;
        const QEL_Interval domain = strip->getDomain();
        const int code = placementCode(splitPositions, posCursor, splitDefinition, defCursor, 1);
        const double fraction = 0.5;
        double p = QEL_UNSET;
        if (code == 0 || !properDomain(domain) ||
            !findTargets(strip, code, &fraction, 1, code == BY_POSITION ? &splitPositions[posCursor] : nullptr,
                         true, &p)) {
            keepParameterization(strip);
            continue;
        }
        // Keeps the split off the ends. On the domain [0, 10] a target of 9.7 has the fraction
        // 0.97, is limited to 0.9 and becomes 9.
        const double beta = std::min(std::max(domain.getBarycentricCoordinateOf(p), 0.1), 0.9);
        // A split already at the middle needs no mapping, and the strip object stays the same.
        if (!differs(beta, 0.5))
            continue;
        p = domain.getValueAtBarycentricCoordinate(beta);
        QEL_Curve1d_ptr mapping, inverse;
        if (QEL_ConstructionUtils::constructParameterMapping(domain, p, mapping) &&
            QEL_ConstructionUtils::constructParameterMapping(domain, domain[0] + domain[1] - p, inverse))
            strip = curveOnStrip(mapping, &inverse, strip);
    }
}

void adaptStripsFor2Sides(ListOfQEL_Strip_ptr& strips, ListOfQEL_3dPoint const& splitPositions,
                          std::size_t& posCursor, QEL_ListOfInt const& splitDefinition, std::size_t& defCursor,
                          std::size_t step)
{
    static const double fractions[2] = {1.0 / 3.0, 2.0 / 3.0};
    for (std::size_t i = 0; i < strips.size(); ++i, posCursor += step, ++defCursor) {
        QEL_Strip_ptr& strip = strips[i];
        if (strip.IsNull())
            continue;
        const QEL_Interval domain = strip->getDomain();
        // A placement by position needs two usable points per strip, whatever step the caller
        // advances by.
        const int code = placementCode(splitPositions, posCursor, splitDefinition, defCursor, 2);
        double p[2] = {QEL_UNSET, QEL_UNSET};
        if (code == 0 || !properDomain(domain) ||
            !findTargets(strip, code, fractions, 2, code == BY_POSITION ? &splitPositions[posCursor] : nullptr,
                         true, p)) {
            keepParameterization(strip);
            continue;
        }
        double beta[2] = {domain.getBarycentricCoordinateOf(p[0]), domain.getBarycentricCoordinateOf(p[1])};
        // The separate ranges keep the splits in order and at least 0.1 apart. On [0, 3], targets
        // 0.3 and 2.7 have fractions 0.1 and 0.9, which become 0.20001 and 0.79999, that is,
        // parameters 0.60003 and 2.39997.
        beta[0] = std::min(std::max(beta[0], 0.2 + 1e-05), 0.45);
        beta[1] = std::min(std::max(beta[1], 0.55), 0.8 - 1e-05);
        // One moved split is enough to need the mapping, which then takes both.
        if (!differs(beta[0], fractions[0]) && !differs(beta[1], fractions[1]))
            continue;
        QEL_Curve1d_ptr mapping;
        if (QEL_ConstructionUtils::constructParameterMapping(domain, domain.getValueAtBarycentricCoordinate(beta[0]),
                                                             domain.getValueAtBarycentricCoordinate(beta[1]),
                                                             mapping))
            strip = curveOnStrip(mapping, nullptr, strip);
    }
}

namespace {

constexpr double QUARTERS[3] = {0.25, 0.5, 0.75};

bool anyQuarterDiffers(double const* beta)
{
    return differs(beta[0], QUARTERS[0]) || differs(beta[1], QUARTERS[1]) || differs(beta[2], QUARTERS[2]);
}

// The C1 mapping through the quarter points of the domain onto the targets; only for targets that
// increase strictly inside the domain, so that the strip runs monotonic.
bool quarterMapping(QEL_Interval const& domain, double const* targets, bool periodic, QEL_Curve1d_ptr& mapping)
{
    // Five pairs with both domain ends fixed. On [0, 4], targets 0.8, 2 and 3 pair the sources 0,
    // 1, 2, 3, 4 with the values 0, 0.8, 2, 3, 4.
    QEL_ListOfDouble sources(5, domain[0]), values(5, domain[0]);
    for (int k = 0; k < 3; ++k) {
        sources[k + 1] = domain.getValueAtBarycentricCoordinate(QUARTERS[k]);
        values[k + 1] = targets[k];
    }
    sources[4] = values[4] = domain[1];
    // Includes the ends, so a target on or outside an end is refused, as is a NaN. The closed
    // strip relies on this, since its targets are not limited beforehand.
    for (int k = 0; k < 4; ++k)
        if (!(values[k] < values[k + 1]))
            return false;
    return QEL_ConstructionUtils::constructC1ParameterMapping(sources, values, periodic, true, mapping);
}

void quarterBetas(QEL_Interval const& domain, double const* targets, double* beta)
{
    for (int k = 0; k < 3; ++k)
        beta[k] = domain.getBarycentricCoordinateOf(targets[k]);
}

// The speed mapping, rational linear with weights w0 at a and w1 at b, applied to the values of
// the C1 mapping: exact, since both its numerator and denominator are linear in the value.
bool composeSpeedMapping(QEL_Interval const& domain, QEL_Curve1d_ptr const& speed, QEL_Curve1d_ptr& mapping)
{
    // The static casts below depend on these kind tests.
    if (!speed.IsAKindOf("QEL_NurbsCurve1d") || !mapping.IsAKindOf("QEL_NurbsCurve1d"))
        return false;
    QEL_NurbsCurve1d const& s = static_cast<QEL_NurbsCurve1d const&>(*speed);
    QEL_NurbsCurve1d_ptr composed(mapping->clone());
    if (composed.IsNull() || s.getControlPointCount() != 2)
        return false;
    const double a = domain[0], b = domain[1];
    const double w0 = s.getControlWeight(0), w1 = s.getControlWeight(1);
    QEL_ListOfDouble values, weights;
    composed->getControlPoints(values);
    composed->getControlWeights(weights);
    if (weights.size() != values.size() || !composed->setRational(true))
        return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double c = values[i];
        // The denominator w0 * (b - c) + w1 * (c - a), sorted by c. With a = 0, b = 1, w0 = 1, w1
        // = 2 and c = 0.5, w is 1.5 and the new value 1 / 1.5, about 0.667.
        const double w = c * (w1 - w0) + (b * w0 - a * w1);
        // A weight of zero or below would allow a pole in the mapping; the negated test also stops
        // a NaN.
        if (!(w > 0.0))
            return false;
        if (!composed->setControlPoint(i, (c * (b * w1 - a * w0) - a * b * (w1 - w0)) / w) ||
            !composed->setControlWeight(i, weights[i] * w))
            return false;
    }
    // Assigned only once every control point is set, so a failure leaves the caller's mapping as
    // it was.
    mapping = QEL_Curve1d_ptr(composed);
    return true;
}

} // namespace

void adaptStripFor1Side(QEL_Strip_ptr& strip, ListOfQEL_3dPoint const& splitPositions, std::size_t& posCursor,
                        QEL_ListOfInt const& splitDefinition, std::size_t& defCursor)
{
    // The entry positions are saved and the cursors moved on first, so that no early return can
    // skip the advance.
    const std::size_t pos = posCursor, def = defCursor;
    posCursor += 3;
    defCursor += 1;
    if (strip.IsNull())
        return;
    const QEL_Interval domain = strip->getDomain();
    const int code = placementCode(splitPositions, pos, splitDefinition, def, 3);
    double p[3];
    if (code == 0 || !properDomain(domain) ||
        !findTargets(strip, code, QUARTERS, 3, code == BY_POSITION ? &splitPositions[pos] : nullptr, true, p)) {
        keepParameterization(strip);
        return;
    }
    double beta[3];
    quarterBetas(domain, p, beta);
    // Order and spacing, in this sequence.
    beta[0] = std::max(beta[0], 0.1);
    beta[1] = std::max(beta[1], beta[0] + 0.1);
    beta[2] = std::max(beta[2], beta[1] + 0.1);
    // The pass upwards can push splits past the end, so this one goes back down. Fractions 0.85,
    // 0.9, 0.95 become 0.85, 0.95, 1.05 and then 0.7, 0.8, 0.9.
    beta[2] = std::min(beta[2], 0.9);
    beta[1] = std::min(beta[1], beta[2] - 0.1);
    beta[0] = std::min(beta[0], beta[1] - 0.1);
    if (!anyQuarterDiffers(beta))
        return;
    // The targets are recomputed because the limits may have moved them.
    for (int k = 0; k < 3; ++k)
        p[k] = domain.getValueAtBarycentricCoordinate(beta[k]);
    QEL_Curve1d_ptr mapping;
    if (quarterMapping(domain, p, false, mapping))
        strip = curveOnStrip(mapping, nullptr, strip);
}

void adaptStripFor1Ring(QEL_Strip_ptr& strip, ListOfQEL_3dPoint const& splitPositions, std::size_t& posCursor,
                        QEL_ListOfInt const& splitDefinition, std::size_t& defCursor)
{
    const std::size_t pos = posCursor, def = defCursor;
    // The first of the four positions sets the seam, the other three the quarter splits.
    posCursor += 4;
    defCursor += 1;
    if (strip.IsNull())
        return;
    QEL_Interval domain = strip->getDomain();
    if (!properDomain(domain))
        return;
    const int code = placementCode(splitPositions, pos, splitDefinition, def, 4);
    if (code == BY_POSITION) {
        const double t0 = projectedParameter(QEL_Curve3d_ptr(strip), splitPositions[pos], nullptr);
        // A seam already at either end of the domain is not shifted. If the shift fails, the old
        // seam stays and the splits are still placed.
        if (isParameter(t0) && t0 - domain[0] > FRACTION_TOL && domain[1] - t0 > FRACTION_TOL &&
            strip->shiftSeam(t0, false, 0.001, 0.001)) {
            strip->reduceSeamContinuity(0);
            strip->smoothParameterization(false, nullptr, nullptr);
            strip->removeArtificialDiscontinuities();
            // The steps above can change the domain, and everything below depends on it, so it is
            // read and tested again.
            domain = strip->getDomain();
            if (!properDomain(domain))
                return;
        }
    }
    double p[3];
    bool placed = code != 0 &&
                  findTargets(strip, code, QUARTERS, 3, code == BY_POSITION ? &splitPositions[pos + 1] : nullptr,
                              false, p);
    // Without a placement the plain quarters stand in, so that the end speeds can still be
    // balanced.
    if (!placed)
        for (int k = 0; k < 3; ++k)
            p[k] = domain.getValueAtBarycentricCoordinate(QUARTERS[k]);
    double beta[3];
    quarterBetas(domain, p, beta);

    const double speeds[2] = {strip->getSpeedAt(domain[0], QEL_LIMIT_FROM_BELOW),
                              strip->getSpeedAt(domain[1], QEL_LIMIT_FROM_BELOW)};
    const double reversed[2] = {speeds[1], speeds[0]};
    QEL_Curve1d_ptr speed, inverse;
    // Speeds within 2 percent of each other count as equal: 1 and 1.01 are left alone, 1 and 1.05
    // are balanced. Both mappings are kept or neither, since the code below takes a valid speed to
    // mean a valid inverse.
    if (isParameter(speeds[0]) && isParameter(speeds[1]) &&
        (speeds[0] > 1.02 * speeds[1] || speeds[1] > 1.02 * speeds[0]) &&
        (!QEL_ConstructionUtils::constructParameterMapping(domain, speeds, speed) ||
         !QEL_ConstructionUtils::constructParameterMapping(domain, reversed, inverse))) {
        speed.Clear();
        inverse.Clear();
    }
    if (speed.IsValid() && placed) {
        // The speed mapping is applied after the quarter mapping, so the targets are taken back
        // through its inverse first; the composition then lands on the original points. Plain
        // quarters are not taken back, as they refer to the balanced parameter.
        for (int k = 0; k < 3; ++k)
            p[k] = inverse->getPointAt(p[k], QEL_LIMIT_FROM_BELOW);
        quarterBetas(domain, p, beta);
    }
    if (anyQuarterDiffers(beta)) {
        QEL_Curve1d_ptr mapping;
        // Both mappings merge into one, so the strip is wrapped once. If either step fails, the
        // strip stays unwrapped, without the speed balance too.
        if (quarterMapping(domain, p, true, mapping) &&
            (speed.IsNull() || composeSpeedMapping(domain, speed, mapping)))
            strip = curveOnStrip(mapping, nullptr, strip);
        return;
    }
    // The splits already lie at the quarters, so balancing the end speeds is all that remains.
    if (speed.IsValid())
        strip = curveOnStrip(speed, &inverse, strip);
}

} // namespace qel_detail
