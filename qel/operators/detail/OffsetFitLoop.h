#pragma once

// The refinement loop that fits a NURBS curve to the exact offset of one piece, written once for
// every offset creator. The piece and the fit live in one parameterisation; the measure supplies
// what depends on the dimension and on how the offset is evaluated.
//
// A measure M provides:
//   using Piece (the piece's NURBS class), Fit (the fit's NURBS class, a shell over Point),
//   Point, PointList, VectorList (the fit's lists), PairPoint (the points compared by the
//   parameter stretching);
//   bool pair(double t, PairPoint& base, PairPoint& offset) const;      // limit side 0
//   bool exact(QEL_ListOfDouble const& t, PointList& points) const;      // the offset at t
//   // the deviation of a fit on matched samples: maximum, its points and parameter on the offset;
//   // false when it cannot be measured. A candidate that cannot be taken (one leaving its
//   // surface) answers the largest finite double and, in at, where the next knot should go on
//   // the working knot vector; it never becomes the best fit.
//   bool measure(Fit const& fit, QEL_KnotVector const& working, QEL_ListOfDouble const& t,
//                QEL_ListOfDouble const& fitT, PointList const& exactPoints, Point& onFit,
//                Point& onExact, double& at, double& deviation) const;
//   void arcLengths(QEL_ListOfDouble const& t, QEL_ListOfDouble& lengths) const; // along the piece

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/detail/KnotVectorServices.h"
#include "qel/operators/detail/OffsetCurveOptions.h"

namespace qel_detail {

/// The outcome of one piece fit: the best fit with its deviation and the point of that deviation on
/// the fit and on the exact offset; code6 when a knot could not be placed or inserted.
template <class Fit, class Point>
struct PieceFit {
    Fit curve;
    bool made = false;
    bool code6 = false;
    double deviation = DBL_MAX;
    Point onFit;
    Point onExact;
    /// The distinct knots of the fit and the knots of the piece they were made from.
    ///@{
    QEL_ListOfDouble fitKnots;
    QEL_ListOfDouble pieceKnots;
    ///@}
};

namespace piecefit {

constexpr double kSeamTolerance = 1.490116119385e-08;
constexpr double kDegenerateStep = 1e-12;
constexpr double kCarrierInsertTolerance = 1.1920928955078125e-07;
constexpr int kRepairRounds = 8;
/// At least this many dense samples for the final deviation of a fit, and at least this many in
/// each of its spans.
constexpr std::size_t kDenseSamples = 200;
constexpr std::size_t kDenseSpanSamples = 16;

inline bool contains(QEL_ListOfDouble const& list, double v)
{
    for (double x : list.Vector())
        if (x == v)
            return true;
    return false;
}

/// Knot values of the fit's knot vector rebuilt from distinct values and multiplicities.
inline QEL_KnotVector rebuild(std::size_t degree, QEL_ListOfDouble const& values, QEL_ListOfSizeType const& mult)
{
    return QEL_KnotVector(degree, values, mult);
}

/// Moves x off the knots around it; the span it will split into [spanStart, spanEnd].
inline void keepOffKnots(QEL_KnotVector const& kv, double& x, double fraction, double& spanStart, double& spanEnd)
{
    const std::size_t prev = kv.getPrevKnotIndex(x, false);
    const std::size_t next = kv.getNextKnotIndex(x, false);
    const bool hasPrev = prev != QEL_KnotVector::NO_INDEX;
    const bool hasNext = next != QEL_KnotVector::NO_INDEX;
    const double kP = hasPrev ? kv.getKnotValue(prev) : x;
    const double kN = hasNext ? kv.getKnotValue(next) : x;
    if (!hasPrev) {
        spanStart = x;
        spanEnd = kN;
        x += (kN - x) * fraction;
    } else if (!hasNext) {
        spanStart = kP;
        spanEnd = x;
        x -= (x - kP) * fraction;
    } else if (kv.getKnotValueMultiplicity(x) == 0) {
        spanStart = kP;
        spanEnd = kN;
        const double m = (kN - kP) * fraction;
        if (x - kP < m)
            x = kP + m;
        else if (kN - x < m)
            x = kN - m;
    } else if (x - kP > kN - x) {
        spanStart = kP;
        spanEnd = x;
        x -= (x - kP) * fraction;
    } else {
        spanStart = x;
        spanEnd = kN;
        x += (kN - x) * fraction;
    }
}

} // namespace piecefit

template <class M>
class PieceFitter {
public:
    using Piece = typename M::Piece;
    using Fit = typename M::Fit;
    using Point = typename M::Point;
    using PointList = typename M::PointList;
    using VectorList = typename M::VectorList;
    using PairPoint = typename M::PairPoint;
    using Result = PieceFit<Fit, Point>;

    PieceFitter(M const& measure, OffsetCurveOptions const& options) : m_measure(measure), m_o(options) {}

    Result run(Piece const& piece);

private:
    bool prepare(Piece const& piece);
    bool pass(Result& best, double& deviation, double& at);
    bool placeKnot(double at, Result& best);
    void repairG2(QEL_KnotVector const& fitKnots, PointList& points, QEL_ListOfDouble const* weights) const;
    void measureDensely(Result& best) const;

    M const& m_measure;
    OffsetCurveOptions const& m_o;
    QEL_Interval m_domain;
    int m_seam = -1;
    QEL_KnotVector m_knots;
    bool m_rational = false;
    bool m_hasCarrier = false;
    Piece m_carrier;
    QEL_ListOfDouble m_pieceWeights;
    QEL_ListOfDouble m_repair;
    bool m_repairActive = false;
    bool m_lengths = false;
    std::vector<double> m_spanLengths;
    std::size_t m_target = 0;
    double m_step = 0;
    /// Distinct knots of the pass and their fit parameters.
    ///@{
    QEL_ListOfDouble m_distinct;
    QEL_ListOfDouble m_fitKnotValues;
    ///@}
};

template <class M>
bool PieceFitter<M>::prepare(Piece const& piece)
{
    m_domain = piece.getDomain();
    m_seam = piece.getSeamContinuity(piecefit::kSeamTolerance);
    if (m_seam == 0)
        m_seam = -1;
    QEL_ListOfDouble a, b, c;
    piece.getInnerDiscontinuities(a, 1, true, true);
    piece.getInnerDiscontinuities(b, 2, true, true);
    piece.getInnerDiscontinuities(c, 2, false, true);
    for (double v : b.Vector())
        if (!piecefit::contains(a, v) && !piecefit::contains(c, v))
            m_repair.Append(v);
    m_knots = piece.getKnotVector();
    const std::size_t p = m_knots.getDegree(), s = m_knots.getSpanCount();
    const bool raise = p < m_o.fixDegree || (m_o.fixDegree == 0 && p < m_o.minDegree);
    const bool reduce = m_o.fixDegree != 0 && p > m_o.fixDegree;
    const bool canRefine =
        s < m_o.fixNSegments ||
        (m_o.fixNSegments == 0 && m_o.deviationTolerance > 0 &&
         (s < m_o.maxNSegments || (m_o.maxNSegments == 0 && s < m_o.limitNSegments)));
    const bool tooMany =
        (m_o.fixNSegments != 0 && s > m_o.fixNSegments) || (m_o.maxNSegments != 0 && s > m_o.maxNSegments);
    m_rational = !reduce && !tooMany && piece.isTrueRational();
    if (m_rational)
        piece.getControlWeights(m_pieceWeights);
    m_hasCarrier = m_rational && (raise || canRefine);
    if (m_hasCarrier)
        m_carrier = piece;
    if (!m_knots.isClampedKnotVector(QEL_CURVE_BOTH_ENDS)) {
        if (!m_knots.clampKnotVector(QEL_CURVE_BOTH_ENDS))
            return false;
        if (m_hasCarrier && !m_carrier.convertToClamped(QEL_CURVE_BOTH_ENDS))
            return false;
    }
    std::size_t raiseTo = 0;
    if (m_o.fixDegree == 0 && p < m_o.minDegree)
        raiseTo = m_o.minDegree;
    else if (m_o.fixDegree != 0 && p < m_o.fixDegree)
        raiseTo = m_o.fixDegree;
    if (raiseTo > 0) {
        if (!m_knots.raiseDegree(raiseTo))
            return false;
        if (m_hasCarrier && !m_carrier.raiseDegree(raiseTo))
            return false;
    } else if (reduce) {
        if (!m_knots.reduceDegree(m_o.fixDegree, true))
            return false;
        m_seam = std::min(m_seam, static_cast<int>(m_o.fixDegree) - 1);
    }
    const std::size_t spanTarget = m_o.fixNSegments != 0 && s > m_o.fixNSegments ? m_o.fixNSegments
                                   : m_o.maxNSegments != 0 && s > m_o.maxNSegments ? m_o.maxNSegments
                                                                                   : 0;
    if (spanTarget != 0) {
        QEL_ListOfDouble values;
        QEL_ListOfSizeType mult;
        if (!m_knots.getCompressedKnotVector(values, mult) || values.size() < 2)
            return false;
        std::size_t last = values.size() - 1;
        ListOfQEL_ListOfDouble scratch;
        setSegments(spanTarget, 0, last, values, mult, scratch);
        const QEL_KnotVector redistributed = piecefit::rebuild(m_knots.getDegree(), values, mult);
        if (!redistributed.isValid(false))
            return false;
        m_knots = redistributed;
    }
    m_lengths = m_o.shortEdgeTolerance > 0 && canRefine;
    if (m_lengths) {
        QEL_ListOfDouble values, lengths;
        QEL_ListOfSizeType mult;
        m_knots.getCompressedKnotVector(values, mult);
        m_measure.arcLengths(values, lengths);
        if (lengths.size() != values.size())
            return false;
        for (std::size_t i = 0; i + 1 < lengths.size(); ++i)
            m_spanLengths.push_back(lengths[i + 1] - lengths[i]);
    }
    m_target = m_o.fixNSegments != 0 ? m_o.fixNSegments : m_o.maxNSegments != 0 ? m_o.maxNSegments : m_o.limitNSegments;
    m_step = m_o.deviationTolerance > 0 ? m_o.deviationTolerance * 0.01 : 0.0001;
    m_repairActive = m_knots.getDegree() >= 3 && m_repair.size() > 0;
    return true;
}

template <class M>
typename PieceFitter<M>::Result PieceFitter<M>::run(Piece const& piece)
{
    Result best;
    if (!prepare(piece))
        return best;
    double history[3] = {DBL_MAX, DBL_MAX, DBL_MAX};
    double previous = DBL_MAX;
    // Bounded: every pass either stops or inserts one knot, and the span count is capped.
    for (;;) {
        double deviation = DBL_MAX, at = QEL_UNSET;
        if (!pass(best, deviation, at))
            break;
        history[0] = history[1];
        history[1] = history[2];
        history[2] = previous < DBL_MAX ? previous - m_step : DBL_MAX;
        previous = deviation;
        if (m_knots.getSpanCount() >= m_target)
            break;
        if (m_o.fixNSegments == 0 && (m_o.deviationTolerance <= 0 || deviation <= m_o.deviationTolerance))
            break;
        if (deviation > history[0] && deviation > history[1] && deviation > history[2])
            break;
        if (!placeKnot(at, best))
            break;
    }
    if (best.made)
        measureDensely(best);
    return best;
}

/// The best fit measured once more on dense samples of both curves, so that its reported deviation
/// is the largest one between the fitting samples too; the larger figure stands. The samples are
/// spread evenly over each span of the fit and over the stretch of the piece it was made from: the
/// spans are short where the offset is hard to follow (near a cusp), and so is its error's wave.
template <class M>
void PieceFitter<M>::measureDensely(Result& best) const
{
    const std::size_t spans = best.fitKnots.size() - 1;
    if (best.fitKnots.size() < 2 || best.pieceKnots.size() != best.fitKnots.size())
        return;
    const std::size_t perSpan = std::max(piecefit::kDenseSpanSamples, (piecefit::kDenseSamples + spans - 1) / spans);
    QEL_ListOfDouble t(spans * perSpan + 1), fitT(spans * perSpan + 1);
    for (std::size_t i = 0; i < spans; ++i)
        for (std::size_t j = 0; j < perSpan; ++j) {
            const double x = static_cast<double>(j) / static_cast<double>(perSpan);
            t.Append(QEL_Interval(best.pieceKnots[i], best.pieceKnots[i + 1]).getValueAtBarycentricCoordinate(x));
            fitT.Append(QEL_Interval(best.fitKnots[i], best.fitKnots[i + 1]).getValueAtBarycentricCoordinate(x));
        }
    t.Append(best.pieceKnots[spans]);
    fitT.Append(best.fitKnots[spans]);
    PointList points;
    if (!m_measure.exact(t, points) || points.size() != t.size())
        return;
    Point onFit, onExact;
    double at = QEL_UNSET, deviation = QEL_UNSET;
    if (m_measure.measure(best.curve, m_knots, t, fitT, points, onFit, onExact, at, deviation) &&
        std::isfinite(deviation) && deviation < DBL_MAX && deviation > best.deviation) {
        best.deviation = deviation;
        best.onFit = onFit;
        best.onExact = onExact;
    }
}

template <class M>
bool PieceFitter<M>::pass(Result& best, double& deviation, double& at)
{
    QEL_ListOfSizeType mult;
    if (!m_knots.getCompressedKnotVector(m_distinct, mult) || m_distinct.size() < 2)
        return false;
    const std::size_t p = m_knots.getDegree(), n = m_knots.getControlPointCount();
    const std::size_t q = n < 18 ? 2 * p : n < 26 ? (3 * p) / 2 : p;
    if (q == 0)
        return false;
    const std::size_t m = m_distinct.size() - 1;
    QEL_ListOfDouble samples(m * q + 1);
    for (std::size_t i = 0; i < m; ++i) {
        const double k0 = m_distinct[i], k1 = m_distinct[i + 1];
        samples.Append(k0);
        for (std::size_t j = 1; j < q; ++j)
            samples.Append((static_cast<double>(q - j) * k0 + static_cast<double>(j) * k1) / static_cast<double>(q));
    }
    samples.Append(m_distinct[m]);
    QEL_ListOfDouble fitT(samples.size());
    PairPoint lastBase, lastOffset;
    double smallest = DBL_MAX;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        PairPoint base, offset;
        if (!m_measure.pair(samples[i], base, offset))
            return false;
        if (i == 0) {
            fitT.Append(samples[0]);
        } else {
            const double baseDist = (base - lastBase).Length();
            const double step = baseDist > piecefit::kDegenerateStep
                                    ? (offset - lastOffset).Length() / baseDist * (samples[i] - samples[i - 1])
                                    : baseDist;
            if (!std::isfinite(step))
                return false;
            smallest = std::min(smallest, step);
            fitT.Append(fitT[i - 1] + step);
        }
        lastBase = base;
        lastOffset = offset;
    }
    if (!(smallest > piecefit::kDegenerateStep))
        return false;
    m_fitKnotValues = QEL_ListOfDouble(m + 1);
    for (std::size_t i = 0; i <= m; ++i)
        m_fitKnotValues.Append(fitT[i * q]);
    QEL_KnotVector fitKnots = piecefit::rebuild(p, m_fitKnotValues, mult);
    if (m_seam > 0 && !fitKnots.cycleKnotVector(m_seam))
        return false;
    if (!fitKnots.isValid(false))
        return false;
    PointList exactPoints;
    if (!m_measure.exact(samples, exactPoints) || exactPoints.size() != samples.size())
        return false;
    QEL_ListOfDouble carrierWeights;
    QEL_ListOfDouble const* weights = nullptr;
    if (m_rational) {
        if (m_hasCarrier)
            m_carrier.getControlWeights(carrierWeights);
        weights = m_hasCarrier ? &carrierWeights : &m_pieceWeights;
        if (weights->size() != fitKnots.getControlPointCount())
            return false;
    }
    PointList control;
    const QEL_ListOfSizeType noIndices;
    const VectorList noVectors;
    const QEL_ListOfDouble noParameters;
    if (!QEL_ApproxUtils::evalDeBoorPolygon(exactPoints, fitT, noIndices, noVectors, noParameters, noVectors,
                                            noParameters, fitKnots, m_seam, weights, control,
                                            QEL_ApproxUtils::Weight(0, 0, 0)))
        return false;
    if (m_repairActive)
        repairG2(fitKnots, control, weights);
    Fit fit(fitKnots, &control, weights);
    // The fit is measured between its fitting samples too: it passes near them, and its error
    // peaks between them.
    QEL_ListOfDouble measureT(2 * samples.size()), measureFitT(2 * samples.size()), middles(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        measureT.Append(samples[i]);
        measureFitT.Append(fitT[i]);
        if (i + 1 < samples.size()) {
            middles.Append(0.5 * (samples[i] + samples[i + 1]));
            measureT.Append(middles[i]);
            measureFitT.Append(0.5 * (fitT[i] + fitT[i + 1]));
        }
    }
    // The offset at the samples is known already; only the middles are evaluated.
    PointList middlePoints, measurePoints;
    if (!m_measure.exact(middles, middlePoints) || middlePoints.size() != middles.size())
        return false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        measurePoints.Append(exactPoints[i]);
        if (i < middles.size())
            measurePoints.Append(middlePoints[i]);
    }
    Point onFit, onExact;
    if (!fit.isValid() ||
        !m_measure.measure(fit, m_knots, measureT, measureFitT, measurePoints, onFit, onExact, at, deviation) ||
        !std::isfinite(deviation))
        return false;
    if (deviation < DBL_MAX && deviation < best.deviation) {
        best.curve = fit;
        best.made = true;
        best.deviation = deviation;
        best.onFit = onFit;
        best.onExact = onExact;
        best.fitKnots = m_fitKnotValues;
        best.pieceKnots = m_distinct;
    }
    return true;
}

template <class M>
void PieceFitter<M>::repairG2(QEL_KnotVector const& fitKnots, PointList& points, QEL_ListOfDouble const* weights) const
{
    const std::size_t p = fitKnots.getDegree();
    std::vector<double> left((p + 1) * (p + 1)), right((p + 1) * (p + 1));
    for (double knot : m_repair.Vector()) {
        std::size_t index = QEL_KnotVector::NO_INDEX;
        for (std::size_t i = 0; i < m_distinct.size(); ++i)
            if (m_distinct[i] == knot)
                index = i;
        if (index == QEL_KnotVector::NO_INDEX || index == 0 || index + 1 >= m_distinct.size())
            continue;
        const double u = m_fitKnotValues[index];
        std::size_t sL = 0, sR = 0;
        if (!fitKnots.evaluateNurbsBasis(u, sL, left.data(), QEL_LIMIT_FROM_BELOW) ||
            !fitKnots.evaluateNurbsBasisDerivatives(2, sL, left.data()) ||
            !fitKnots.evaluateNurbsBasis(u, sR, right.data(), QEL_LIMIT_FROM_ABOVE) ||
            !fitKnots.evaluateNurbsBasisDerivatives(2, sR, right.data()))
            continue;
        if (sL < 2 || sR + 2 < p || sR - p + 2 >= points.size() || sL >= points.size())
            continue;
        const double* d2L = left.data() + 2 * (p + 1);
        const double* d2R = right.data() + 2 * (p + 1);
        const double a0 = d2L[p - 2], a1 = d2L[p - 1], a2 = d2L[p];
        const double b0 = d2R[0], b1 = d2R[1], b2 = d2R[2];
        const std::size_t iL2 = sL - 2, iL1 = sL - 1, iR1 = sR - p + 1, iR2 = sR - p + 2;
        const double e1 = a1 - b0, e2 = a2 - b1;
        auto w = [&](std::size_t i) { return weights ? (*weights)[i] : 1.0; };
        if (!(std::fabs(e1) > 1e-12 && std::fabs(e2) > 1e-12))
            continue;
        // Moving the two points turns the shared leg a little: a few rounds bring the jump onto
        // the turned leg as well.
        for (int round = 0; round < piecefit::kRepairRounds; ++round) {
            const auto D = points[iR1] - points[iL1];
            if (!(D.LengthSqr() > 1e-12))
                break;
            // Homogeneous sums taken about one of the points: the repair does not depend on
            // where the origin lies.
            const Point origin = points[iL1];
            auto h = [&](std::size_t i, double c) { return (c * w(i)) * (points[i] - origin); };
            auto J = h(iL2, a0) + h(iL1, a1) + h(iR1, a2) - (h(iL1, b0) + h(iR1, b1) + h(iR2, b2));
            if (weights) {
                const double wJump =
                    (a0 * w(iL2) + a1 * w(iL1) + a2 * w(iR1)) - (b0 * w(iL1) + b1 * w(iR1) + b2 * w(iR2));
                // The curve point at u from the basis values (row 0) of the left span.
                double wSum = 0;
                auto C = 0.0 * D;
                for (std::size_t c = 0; c <= p; ++c) {
                    const double coef = left[c] * w(sL - p + c);
                    wSum += coef;
                    C = C + coef * (points[sL - p + c] - origin);
                }
                if (!(std::fabs(wSum) > 0))
                    break;
                J = J - (wJump / wSum) * C;
            }
            const double size = J.Length();
            J = J - ((J * D) / (D * D)) * D;
            if (!(J.Length() > 1e-13 * size) || !std::isfinite(J.Length()))
                break;
            points[iL1] = points[iL1] - (0.5 / (e1 * w(iL1))) * J;
            points[iR1] = points[iR1] - (0.5 / (e2 * w(iR1))) * J;
        }
    }
}

template <class M>
bool PieceFitter<M>::placeKnot(double at, Result& best)
{
    double local = QEL_UNSET;
    double x = m_knots.getKnotOfGrevilleAbscissa(at, &local);
    if (x == QEL_UNSET || !m_domain.contains(x) || !(local >= 0.02 && local <= 0.98))
        x = at;
    if (!std::isfinite(x) || x == QEL_UNSET)
        return false;
    double bary = (x - m_domain.getMin()) / (m_domain.getMax() - m_domain.getMin());
    // A deviation at an end of the piece (the seam of a closed one) splits the span at that end.
    const std::size_t last = m_distinct.size() - 1;
    if (m_distinct.size() >= 2 && (bary < 0.001 || bary > 0.999)) {
        x = bary < 0.5 ? 0.5 * (m_distinct[0] + m_distinct[1]) : 0.5 * (m_distinct[last - 1] + m_distinct[last]);
        bary = (x - m_domain.getMin()) / (m_domain.getMax() - m_domain.getMin());
    }
    if (!(bary >= 0.001 && bary <= 0.999))
        return false;
    double fraction = 0.001;
    double a = x, b = x;
    const double original = x;
    piecefit::keepOffKnots(m_knots, x, fraction, a, b);
    std::size_t span = QEL_KnotVector::NO_INDEX;
    if (m_lengths) {
        for (std::size_t i = 0; i + 1 < m_distinct.size(); ++i)
            if (m_distinct[i] == a)
                span = i;
        if (span == QEL_KnotVector::NO_INDEX || span >= m_spanLengths.size()) {
            best.code6 = true;
            return false;
        }
        const double r = m_o.shortEdgeTolerance / m_spanLengths[span];
        if (!(r <= 0.5)) {
            best.code6 = true;
            return false;
        }
        if (r > fraction) {
            x = original;
            piecefit::keepOffKnots(m_knots, x, r, a, b);
        }
    }
    if (!m_knots.insertKnot(x, 1)) {
        best.code6 = true;
        return false;
    }
    if (m_lengths) {
        const double t = (x - a) / (b - a), L = m_spanLengths[span];
        m_spanLengths[span] = (1 - t) * L;
        m_spanLengths.insert(m_spanLengths.begin() + static_cast<std::ptrdiff_t>(span), t * L);
    }
    if (m_hasCarrier) {
        double y = x;
        m_carrier.insertKnot(y, 1, piecefit::kCarrierInsertTolerance, false);
    }
    return true;
}

} // namespace qel_detail
