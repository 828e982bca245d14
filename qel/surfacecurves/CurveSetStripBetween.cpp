/*
 * Builds a strip as the weighted average of two strips and edits the rows of a finished one.
 * createCurves loads each input strip into a Side, chooses one knot vector K, and maps its fit
 * parameters tau to a matching parameter on each strip. At these parameters it averages the two
 * corrected surface points, turns the cross derivatives into Bezier rows and fits each row on K.
 * The members are assigned only after the last fit, so an early return leaves a newly constructed
 * strip without curves. align and applyTrafoAcross work later on the control points and rely on
 * all rows sharing C0's knot vector.
 */
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/detail/StripRowAlignment.h"
#include "qel/surfacecurves/detail/StripRows.h"
#include "qel/utils/ConstructionUtils.h"

namespace {

constexpr double CLOSED_TOL = 1.490116119385e-08;
constexpr double KNOT_TRIM_TOL = 1.1920928955078125e-07;
// Sizes the row arrays. It may not drop below 5, because counts has five initialisers and
// createCurves reads fitted up to CURVE_COUNT.
constexpr std::size_t ROWS = qel_detail::strip_rows::ROW_COUNT;

// The richer, merged knot vector of both strips when merge is set, the leaner, lifted one
// otherwise; false when none can be made.
bool commonKnotVector(QEL_KnotVector const& first, QEL_KnotVector const& second, int seamContinuity, bool merge,
                      QEL_KnotVector& common)
{
    // The 2 only reserves room; the two entries come from the Append calls.
    ListOfQEL_KnotVector pair(2);
    pair.Append(first);
    pair.Append(second);
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    ListOfQEL_ListOfDouble perInput;
    common = merge ? QEL_Curve3dApproxOperator::getMergedKnotVector(pair, ListOfQEL_ListOfDouble(), seamContinuity,
                                                                   values, multiplicities, perInput, nullptr, 0.001,
                                                                   0.0, 0)
                   : QEL_Curve3dApproxOperator::getLiftedKnotVector(pair, seamContinuity, values, multiplicities,
                                                                   perInput, 0.001, 0);
    // Failure shows as a knot vector without control points.
    return common.getControlPointCount() > 0;
}

// The limit side that keeps an evaluation inside the domain.
QEL_LimitSide sideInside(QEL_Interval const& domain, double t)
{
    // Only the domain start is approached from above; interior knots and the domain end take the
    // limit from below. On [0, 3], t = 0 looks into the first span and t = 3 into the last.
    return t <= domain.getMin() ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
}

bool finite(QEL_3dVector const& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// One strip as it is sampled: its domain, knot vector, sampling depth and end corrections.
struct Side {
    QEL_Strip_ptr strip;
    // The part of the strip in use: its whole domain, or the accepted range. The corrections are
    // built over this interval, so it must be final before prepareCorrections runs.
    QEL_Interval domain;
    // Starts as the strip's fit knot vector and is trimmed together with domain; it may then be
    // respaced or reverted, so it need not be the strip's own any more.
    QEL_KnotVector knots;
    // The derivative depth requested in sample: M at first, raised when the end records reach
    // deeper.
    std::size_t depth = 0;
    // corrections[c] moves the cross derivative of order c and its first counts[c] along
    // derivatives; empty without end records.
    QEL_NurbsCurve3d_ptr corrections[ROWS];
    // The highest along derivative that sample adds for each cross order.
    std::size_t counts[ROWS] = {0, 0, 0, 0, 0};
    // The highest cross order with a correction. At -1 the loop in sample does not run, so the
    // empty correction pointers are not touched.
    int correctedOrders = -1;

    // The Bezier correction of each cross order c that takes the strip's germ onto the end
    // records at both ends of its domain. An end record of negative depth is a free end: the
    // correction vanishes there. False when the strip cannot be evaluated at an end.
    bool prepareCorrections(QEL_Surface3dPoint const* ends, int E, bool byParameter)
    {
        // Each end uses its record only up to order E; a negative value marks the end as free.
        int d[2];
        for (int e = 0; e < 2; ++e)
            d[e] = std::min(E, ends[e].getDerivativeDepth());
        if (d[0] < 0 && d[1] < 0)
            return true;
        // hi sets how deep the strip is sampled, lo how many cross orders are corrected. Records
        // of depth 4 and 2 give hi = 4 and lo = 2, so cross orders 3 and 4 stay as they are;
        // depths -1 and 3 give 3 for both, because a free end does not limit the other.
        const int hi = std::max(d[0], d[1]);
        const int lo = d[0] < 0 ? d[1] : d[1] < 0 ? d[0] : std::min(d[0], d[1]);
        depth = std::max(depth, static_cast<std::size_t>(hi));
        QEL_Surface3dPoint a[2];
        const double at[2] = {domain.getMin(), domain.getMax()};
        // Both evaluations look into the domain, so that a trimmed range is compared with the germ
        // on its inner side.
        for (int e = 0; e < 2; ++e)
            if (d[e] >= 0 && !strip->evalStripSurfacePointAt(at[e], a[e], static_cast<std::size_t>(d[e]),
                                                             e == 0 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW))
                return false;
        for (int c = 0; c <= lo; ++c) {
            std::size_t n[2];
            std::vector<double> block[2];
            for (int e = 0; e < 2; ++e) {
                // Matched by parameter, cross order c is corrected with its along derivatives up
                // to total order d[e]. Matched by measure, only the value itself is corrected. The
                // cast cannot wrap, because c <= lo <= d[e] at an end that is not free.
                n[e] = d[e] < 0 || !byParameter ? 0 : static_cast<std::size_t>(d[e] - c);
                // A free end keeps this single zero block, which makes the correction vanish
                // there.
                block[e].assign(3 * (n[e] + 1), 0.0);
                if (d[e] < 0)
                    continue;
                for (std::size_t j = 0; j <= n[e]; ++j) {
                    QEL_3dVector diff;
                    if (c == 0 && j == 0)
                        diff = ends[e].Position() - a[e].Position();
                    else
                        diff = ends[e].Derivative(static_cast<std::size_t>(c), j) -
                               a[e].Derivative(static_cast<std::size_t>(c), j);
                    if (!finite(diff))
                        return false;
                    for (int x = 0; x < 3; ++x)
                        block[e][3 * j + static_cast<std::size_t>(x)] = diff[x];
                }
            }
            // The conditions, n[0] + 1 at the start and n[1] + 1 at the end, equal the number of
            // control points. For depths 2 and 1, order c = 0 gives n = 2 and 1, degree 4 and five
            // points. With values only, the degree is 1 and the correction fades linearly from one
            // end offset to the other.
            const std::size_t degree = n[0] + n[1] + 1;
            std::vector<double> control(3 * (degree + 1), 0.0);
            double* derivs[2] = {block[0].data(), block[1].data()};
            QEL_ConstructionUtils::setDerivatives(degree, domain.getLength(), 3, n, derivs, control.data());
            ListOfQEL_3dPoint points(degree + 1);
            for (std::size_t i = 0; i <= degree; ++i)
                points.Append(QEL_3dPoint(control[3 * i], control[3 * i + 1], control[3 * i + 2]));
            // The knot vector spans the strip's own interval, so sample can evaluate the
            // correction at the strip parameter t without mapping it.
            corrections[c].Create(new (std::nothrow) QEL_NurbsCurve3d(QEL_KnotVector(degree, domain), &points, nullptr));
            if (corrections[c].IsNull() || !corrections[c]->isValid())
                return false;
            counts[c] = std::max(n[0], n[1]);
        }
        // Set after the loop, once every correction up to lo exists.
        correctedOrders = lo;
        return true;
    }

    // The strip's surface point at t with the end corrections added.
    bool sample(double t, QEL_Surface3dPoint& p) const
    {
        // The uncorrected point comes first; the corrections are then added onto it in place.
        if (!strip->evalStripSurfacePointAt(t, p, depth, sideInside(domain, t)))
            return false;
        // The point holds partials by total order, hence the bound j + c <= held: with held = 2,
        // cross order 1 takes j = 0 and 1 only.
        const int held = p.getDerivativeDepth();
        for (int c = 0; c <= correctedOrders; ++c) {
            QEL_Curve3dPoint r;
            // The correction is a single polynomial span, so the limit side makes no difference,
            // even at the domain start.
            if (!corrections[c]->evalCurvePointAt(t, r, counts[c], QEL_LIMIT_FROM_BELOW))
                return false;
            for (std::size_t j = 0; j <= counts[c] && static_cast<int>(j) + c <= held; ++j) {
                if (c == 0 && j == 0)
                    p.Position() = p.Position() + QEL_3dVector(r.Position());
                else
                    p.Derivative(static_cast<std::size_t>(c), j) += j == 0 ? QEL_3dVector(r.Position()) : r.Derivative(j);
            }
        }
        return true;
    }

    // Knots spaced in proportion to the strip's measure, over the same domain; the knot vector
    // stays when the measure cannot space them.
    void respace(QEL_MeasureUtils::Quantity quantity, double weight)
    {
        // Works on a copy, so each early return leaves knots as it was.
        QEL_KnotVector clamped = knots;
        QEL_ListOfDouble values, measured;
        QEL_ListOfSizeType multiplicities;
        if (!clamped.clampKnotVector(QEL_CURVE_BOTH_ENDS) || !clamped.getCompressedKnotVector(values, multiplicities) ||
            values.size() < 2)
            return;
        // Measures the strip at the distinct knots. These values become the new knots, with the
        // multiplicities kept.
        QEL_MeasureUtils::evalQuantity(quantity, weight, strip, values, measured);
        if (measured.size() != values.size() || !measured.isAscending(0.0))
            return;
        // The values must rise strictly: two equal ones would join separate knots and raise the
        // multiplicity there.
        for (std::size_t i = 0; i < measured.size(); ++i)
            if (!std::isfinite(measured[i]) || (i > 0 && !(measured[i] > measured[i - 1])))
                return;
        QEL_KnotVector spaced(clamped.getDegree(), measured, multiplicities);
        // Scaled back to the old domain, so that the parameters still belong to the strip.
        // Distinct knots 0, 1, 4 with measures 0, 6, 8 become 0, 3, 4.
        if (spaced.isValid(false) && spaced.setDomain(QEL_Interval(values[0], values[values.size() - 1])))
            knots = spaced;
    }
};

// The parameters at the relative measures on a strip; false when one could not be found.
bool paramsAt(QEL_MeasureUtils::Quantity quantity, double weight, Side const& side, QEL_ListOfDouble const& relative,
              QEL_ListOfDouble& params)
{
    // The search is confined to side.domain, so a relative measure refers to the range in use and
    // not to the whole strip. A parameter left at QEL_UNSET counts as not found.
    QEL_MeasureUtils::getParamsOfRelQuantity(quantity, weight, side.strip, relative, params, &side.domain, QEL_UNSET);
    if (params.size() != relative.size())
        return false;
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i] == QEL_UNSET || !std::isfinite(params[i]))
            return false;
    return true;
}

// The counterpart of paramsAt: measures the strip at the given parameters and turns the results
// into relative values, which paramsAt can then look up on the other strip.
bool relativeOf(QEL_MeasureUtils::Quantity quantity, double weight, Side const& side, QEL_ListOfDouble const& params,
                bool reverse, QEL_ListOfDouble& relative)
{
    QEL_ListOfDouble values;
    QEL_MeasureUtils::evalQuantity(quantity, weight, side.strip, params, values);
    if (values.size() != params.size())
        return false;
    QEL_MeasureUtils::getRelQuantity(values, relative, reverse);
    for (std::size_t i = 0; i < relative.size(); ++i)
        if (!std::isfinite(relative[i]))
            return false;
    return relative.size() == params.size();
}

void reverseList(QEL_ListOfDouble& list)
{
    std::reverse(list.Vector().begin(), list.Vector().end());
}

} // namespace

QEL_CurveSetStrip::QEL_CurveSetStrip(QEL_Strip_ptr const& first, QEL_Strip_ptr const& second,
                                     QEL_Interval const& firstRange, QEL_Interval const& secondRange,
                                     QEL_Surface3dPoint const* const firstEnds,
                                     QEL_Surface3dPoint const* const secondEnds, bool reverseSecond,
                                     bool averageCurvePoints, double averageWeight, int averageMode, int knotSource,
                                     bool mergeKnots, QEL_MeasureUtils::Quantity quantity, double quantityWeight,
                                     int depth)
    : QEL_Strip(4, 4)
{
    createCurves(first, second, firstRange, secondRange, firstEnds, secondEnds, reverseSecond, averageCurvePoints,
                 averageWeight, averageMode, knotSource, mergeKnots, quantity, quantityWeight, depth);
}

QEL_CurveSetStrip::QEL_CurveSetStrip(QEL_Strip_ptr const& first, QEL_Strip_ptr const& second,
                                     bool averageCurvePoints, double averageWeight, int averageMode, int knotSource,
                                     bool mergeKnots, QEL_MeasureUtils::Quantity quantity, double quantityWeight)
    : QEL_Strip(4, 4)
{
    // The default intervals select the whole domain of each strip, and the null end records skip
    // the corrections.
    createCurves(first, second, QEL_Interval(), QEL_Interval(), nullptr, nullptr, false, averageCurvePoints,
                 averageWeight, averageMode, knotSource, mergeKnots, quantity, quantityWeight, 4);
}

// Reports failure by returning without touching the members, so callers have to ask isValid(). For
// each side the order matters: the range trims the domain first, then the corrections are built at
// its ends.
void QEL_CurveSetStrip::createCurves(QEL_Strip_ptr const& first, QEL_Strip_ptr const& second,
                                     QEL_Interval const& firstRange, QEL_Interval const& secondRange,
                                     QEL_Surface3dPoint const* const firstEnds,
                                     QEL_Surface3dPoint const* const secondEnds, bool reverseSecond,
                                     bool averageCurvePoints, double averageWeight, int averageMode, int knotSource,
                                     bool mergeKnots, QEL_MeasureUtils::Quantity quantity, double quantityWeight,
                                     int depth)
{
    using namespace qel_detail::strip_rows;
    if (first.IsNull() || second.IsNull() || !first->isValid() || !second->isValid() || depth < 0 ||
        !std::isfinite(averageWeight) || quantity < QEL_MeasureUtils::ParamDistance ||
        quantity > QEL_MeasureUtils::Mixture)
        return;
    // The highest cross order all inputs can supply. A depth of 4 with strips of depth 2 and 3
    // gives M = 2, that is the three curves C0, C1 and C2.
    const int M = std::min({depth, first->getMaxCrossDerivativeDepth(), second->getMaxCrossDerivativeDepth()});
    if (M < 0)
        return;
    // End records may correct past the rows being built, up to total order 2 * depth as far as
    // both strips reach. With depth 1 and strips of depth 4, E is 2, which also covers the along
    // derivative of the first cross derivative.
    const int E = std::min({2 * depth, first->getMaxCrossDerivativeDepth(), second->getMaxCrossDerivativeDepth()});
    const bool byParameter = quantity == QEL_MeasureUtils::ParamDistance;

    Side sides[2];
    QEL_Strip_ptr const* strips[2] = {&first, &second};
    QEL_Interval const* ranges[2] = {&firstRange, &secondRange};
    QEL_Surface3dPoint const* ends[2] = {firstEnds, secondEnds};
    // The result can close no more smoothly than the less smooth of the two strips; the knot
    // choice, the parameters and the fit use this value.
    int S = std::min(first->getSeamContinuity(CLOSED_TOL), second->getSeamContinuity(CLOSED_TOL));
    for (int k = 0; k < 2; ++k) {
        Side& side = sides[k];
        side.strip = *strips[k];
        side.domain = side.strip->getDomain();
        side.knots = side.strip->getFitKnotVector();
        // Without end records the rows still need the cross derivatives up to M.
        side.depth = static_cast<std::size_t>(M);
        if (!side.domain.isIncreasing() || !side.knots.isValid(false))
            return;
        QEL_Interval const& range = *ranges[k];
        // A range that is not increasing, reaches outside or equals the domain is ignored rather
        // than treated as an error. An accepted one sets S to -1 for the whole result, even when
        // the other strip is closed.
        if (range.isIncreasing() && side.domain.contains(range, false) && range != side.domain) {
            if (!side.knots.trimDomain(range, KNOT_TRIM_TOL))
                return;
            side.domain = range;
            S = -1;
        }
        if (ends[k] && !side.prepareCorrections(ends[k], E, byParameter))
            return;
        // Skips the strip whose knots will not be used: the second one for knotSource 1, the first
        // one for knotSource 2.
        if (!byParameter && knotSource != 2 - k)
            side.respace(quantity, quantityWeight);
    }
    // Reverting also negates the knots, [0, 3] becoming [-3, 0]. The knotSource 2 branch further
    // down undoes this for t2.
    if (reverseSecond && !sides[1].knots.revertKnotVector())
        return;

    QEL_KnotVector K;
    if (knotSource == 1 || knotSource == 2) {
        K = sides[knotSource - 1].knots;
    } else if (byParameter) {
        if (!commonKnotVector(sides[0].knots, sides[1].knots, S, mergeKnots, K))
            return;
    } else {
        // Matched by measure, the two parameterisations are not comparable, so only degree and
        // span count are taken over, onto a new unit domain. Degrees 3 and 5 with 4 and 2 spans
        // give degree 5 and 9 control points when merging, otherwise degree 3 and 5 control
        // points.
        const std::size_t p0 = sides[0].knots.getDegree(), p1 = sides[1].knots.getDegree();
        const std::size_t s0 = sides[0].knots.getSpanCount(), s1 = sides[1].knots.getSpanCount();
        const std::size_t p = mergeKnots ? std::max(p0, p1) : std::min(p0, p1);
        const std::size_t s = mergeKnots ? std::max(s0, s1) : std::min(s0, s1);
        K = QEL_KnotVector(p, p + s, QEL_Interval::Unit, true);
    }
    // K's domain becomes the domain of the new strip.
    const QEL_Interval DK = K.getDomain();
    if (!K.isValid(false) || !DK.isIncreasing())
        return;
    QEL_ListOfDouble tau;
    // From here on index i ties everything together: tau[i] on K, t1[i] and t2[i] on the strips,
    // and entry i of each row.
    QEL_ApproxUtils::getDiscretePar(K, tau, S, 2);
    const std::size_t N = tau.size();
    if (N < 2)
        return;

    // The argument only reserves room, so the lists have to be filled by Append or assignment;
    // their sizes are checked afterwards.
    QEL_ListOfDouble t1(N), t2(N);
    QEL_Interval const& D1 = sides[0].domain;
    QEL_Interval const& D2 = sides[1].domain;
    if (byParameter) {
        for (std::size_t i = 0; i < N; ++i) {
            // Equal fractions of the domains are matched. With DK = [0, 2], tau = 0.5 gives b =
            // 0.25; on D2 = [0, 4] that is 1, or 3 when reversed.
            const double b = DK.getBarycentricCoordinateOf(tau[i]);
            t1.Append(D1.getValueAtBarycentricCoordinate(b));
            t2.Append(D2.getValueAtBarycentricCoordinate(reverseSecond ? 1.0 - b : b));
        }
    } else {
        QEL_ListOfDouble r;
        if (knotSource == 1) {
            // tau can serve directly as parameters, because respacing kept the first strip's
            // domain.
            t1 = tau;
            if (!relativeOf(quantity, quantityWeight, sides[0], t1, reverseSecond, r) ||
                !paramsAt(quantity, quantityWeight, sides[1], r, t2))
                return;
        } else if (knotSource == 2) {
            t2 = tau;
            // Negates and turns the order round, which brings the reverted knots back to ascending
            // parameters of the second strip: tau = -3, -1, 0 gives t2 = 0, 1, 3.
            if (reverseSecond)
                for (std::size_t j = 0; j < N; ++j)
                    t2[j] = -tau[N - 1 - j];
            if (!relativeOf(quantity, quantityWeight, sides[1], t2, reverseSecond, r) ||
                !paramsAt(quantity, quantityWeight, sides[0], r, t1))
                return;
        } else {
            // rB is created with N entries because it is filled by index, from the back when
            // reversed, so that it ascends like rA. For rA = 0, 0.2, 1 it becomes 0, 0.8, 1.
            QEL_ListOfDouble rA(N), rB(N, 0.0);
            for (std::size_t i = 0; i < N; ++i)
                rA.Append(DK.getBarycentricCoordinateOf(tau[i]));
            for (std::size_t i = 0; i < N; ++i)
                rB[reverseSecond ? N - 1 - i : i] = reverseSecond ? 1.0 - rA[i] : rA[i];
            if (!paramsAt(quantity, quantityWeight, sides[0], rA, t1) ||
                !paramsAt(quantity, quantityWeight, sides[1], rB, t2))
                return;
        }
        // The lookups worked on ascending lists. Turning t2 over now makes t2[i] the partner of
        // t1[i]; the parameter branch has already paired them and must not be turned.
        if (reverseSecond)
            reverseList(t2);
    }
    if (t1.size() != N || t2.size() != N)
        return;

    ListOfQEL_3dPoint rows[ROWS];
    for (int k = 0; k <= M; ++k)
        rows[k] = ListOfQEL_3dPoint(N);
    for (std::size_t i = 0; i < N; ++i) {
        QEL_Surface3dPoint p1, p2;
        if (!sides[0].sample(t1[i], p1) || !sides[1].sample(t2[i], p2))
            return;
        // The second strip is run through backwards, so its along direction has to flip before the
        // average; the cross direction stays.
        if (reverseSecond)
            p2.revert(QEL_PARAM_V);
        // The first form averages only the pure cross derivatives at the point; the second
        // averages the full surface points with their mixed partials and then takes the cross
        // curve.
        const QEL_Curve3dPoint q =
            averageCurvePoints
                ? getAverageCurvePoint(p1.getCurvePoint(QEL_PARAM_U), p2.getCurvePoint(QEL_PARAM_U), averageWeight,
                                       averageMode)
                : getAverageSurfacePoint(p1, p2, averageWeight, averageMode, QEL_PARAM_V).getCurvePoint(QEL_PARAM_U);
        // Derivatives the average does not hold count as zero.
        QEL_3dVector D[ROWS];
        D[0] = QEL_3dVector(q.Position());
        for (int k = 1; k <= M; ++k)
            D[k] = k <= q.getDerivativeDepth() ? q.Derivative(static_cast<std::size_t>(k)) : QEL_3dVector::Zero;
        for (int k = 0; k <= M; ++k) {
            // Inverts the row differences, so row k needs D[0] to D[k]. In one coordinate, D = 0,
            // 4, 12 gives C1 = 0 + 4/4 = 1 and C2 = 12/12 + 2 * 1 - 0 = 3.
            const QEL_3dVector row = rowOf(static_cast<std::size_t>(k), D);
            if (!finite(row))
                return;
            rows[k].Append(QEL_3dPoint(row));
        }
    }
    // Held locally, so that a failure in a later row does not leave a strip with only some of its
    // curves.
    QEL_Curve3d_ptr fitted[ROWS];
    const QEL_ListOfSizeType noIndices;
    const ListOfQEL_3dVector noDerivatives;
    const QEL_ListOfDouble noParams;
    for (int k = 0; k <= M; ++k) {
        ListOfQEL_3dPoint control;
        // The rows are fitted independently but with the same tau, K and S. This gives them one
        // common knot vector, which align and applyTrafoAcross require.
        if (!QEL_ApproxUtils::evalDeBoorPolygon(rows[k], tau, noIndices, noDerivatives, noParams, noDerivatives,
                                                noParams, K, S, nullptr, control, QEL_ApproxUtils::Weight(0, 0, 0)))
            return;
        QEL_NurbsCurve3d_ptr curve;
        curve.Create(new (std::nothrow) QEL_NurbsCurve3d(K, &control, nullptr));
        if (curve.IsNull() || !curve->isValid())
            return;
        fitted[k] = QEL_Curve3d_ptr(curve);
    }
    // Entries above M are still empty, so those slots are cleared too.
    for (std::size_t k = 0; k < CURVE_COUNT; ++k)
        m_curves[k] = fitted[k];
    setMaxCrossDerivativeDepth(M);
    // The depth in use can be lower than the maximum just set: if one input currently uses depth
    // 1, the result does as well, while its higher rows remain stored.
    setCrossDerivativeDepth(
        std::min({depth, first->getCrossDerivativeDepth(), second->getCrossDerivativeDepth()}));
}

namespace {
// Curves 0 .. M present NURBS curves on C0's knot vector.
bool rowsOnOneKnotVector(QEL_Curve3d_ptr const* curves, int M)
{
    // The pointer conversion yields null for a curve that is not a NURBS curve. One shared knot
    // vector is what makes control point i of every row belong to the same basis function.
    QEL_NurbsCurve3d_ptr c0(curves[0]);
    if (c0.IsNull())
        return false;
    for (int k = 1; k <= M; ++k) {
        QEL_NurbsCurve3d_ptr row(curves[k]);
        if (row.IsNull() || row->getKnotVector() != c0->getKnotVector())
            return false;
    }
    return true;
}
} // namespace

bool QEL_CurveSetStrip::align(QEL_Surface3dPoint const* const ends)
{
    if (!ends)
        return false;
    // Two free ends leave nothing to do, and this succeeds even for an invalid strip because it is
    // tested first.
    if (ends[0].getDerivativeDepth() < 0 && ends[1].getDerivativeDepth() < 0)
        return true;
    if (!isValid())
        return false;
    const int M = getMaxCrossDerivativeDepth();
    if (!rowsOnOneKnotVector(m_curves, M))
        return false;
    if (!qel_detail::alignStripRows(m_curves, static_cast<std::size_t>(M), ends, true))
        return false;
    // Reached only after the rows were moved, as the base's cross function belongs to the earlier
    // rows.
    resetCrossFunction();
    return true;
}

bool QEL_CurveSetStrip::applyTrafoAcross(QEL_Curve1dPoint const& g)
{
    using namespace qel_detail::strip_rows;
    const int gDepth = g.getDerivativeDepth();
    // Without a first derivative, or with nothing but a first derivative of 1, the change counts
    // as the identity and the strip is left alone.
    if (gDepth < 1 || (gDepth == 1 && g.Derivative(1) == 1.0))
        return true;
    if (!isValid())
        return false;
    const int M = getMaxCrossDerivativeDepth();
    // With only C0 there are no cross derivatives to change.
    if (M < 1)
        return true;
    if (!rowsOnOneKnotVector(m_curves, M))
        return false;
    for (int k = 1; k <= std::min(gDepth, 4); ++k)
        if (!std::isfinite(g.Derivative(static_cast<std::size_t>(k))))
            return false;
    // The work is done on copies, so a return in the middle of the loop leaves the strip
    // unchanged.
    QEL_NurbsCurve3d_ptr rows[ROWS];
    for (int k = 0; k <= M; ++k) {
        QEL_NurbsCurve3d_ptr nurbs(m_curves[k]);
        rows[k].Create(new (std::nothrow) QEL_NurbsCurve3d(*nurbs));
        if (rows[k].IsNull())
            return false;
    }
    const std::size_t count = rows[0]->getControlPointCount();
    // The chain rule factors do not depend on t and the row differences are linear, so the change
    // can be applied to each column of control points separately.
    for (std::size_t i = 0; i < count; ++i) {
        QEL_3dVector P[ROWS];
        for (int k = 0; k <= M; ++k) {
            QEL_3dPoint p;
            if (!rows[k]->getControlPoint(i, p))
                return false;
            P[k] = QEL_3dVector(p);
        }
        QEL_Curve3dPoint X(static_cast<std::size_t>(M));
        X.Position() = QEL_3dPoint(P[0]);
        for (std::size_t k = 1; k <= 4; ++k)
            X.Derivative(k) = static_cast<int>(k) <= M ? crossDerivative(k, P) : QEL_3dVector::Zero;
        // By the chain rule the first cross derivative is scaled by g', and the second becomes
        // g'^2 times itself plus g'' times the first. With C0 = 0, C1 = 1 and g' = 2, the
        // derivative 4 becomes 8, and C1 moves to 2.
        X.applyTrafo(g);
        QEL_3dVector D[ROWS];
        // The position does not depend on the cross parameter, so D[0] is carried over and C0 is
        // not rewritten.
        D[0] = P[0];
        for (int k = 1; k <= M; ++k)
            D[k] = X.Derivative(static_cast<std::size_t>(k));
        for (int k = 1; k <= M; ++k) {
            const QEL_3dVector row = rowOf(static_cast<std::size_t>(k), D);
            if (!finite(row) || !rows[k]->setControlPoint(i, QEL_3dPoint(row)))
                return false;
        }
    }
    // The new rows replace the pointers instead of editing the held curves, so another holder of
    // an old row keeps it unchanged. C0 remains the same shared curve.
    for (int k = 1; k <= M; ++k)
        m_curves[k] = QEL_Curve3d_ptr(rows[k]);
    resetCrossFunction();
    return true;
}
