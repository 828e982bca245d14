/*
 * Builds surfaces across a row of rails. P and W hold one rail per column, d the width of each gap
 * between neighbouring rails, and D a value per row and gap that damps the tangents. In the smooth
 * builders, as many gaps as rails means a closed run whose last gap leads back to the first rail.
 * A builder checks the shape of the net, makes a knot vector across the rails, fills the control
 * points and hands the surface to finish, which drops an unusable one, raises degree and segments
 * and appends it to result.
 */
#include "qel/operators/detail/DuctConstruction.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/operators/detail/ChainCoupling.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {
namespace {

// Lets points be added and scaled as vectors. Where the factors of a combination sum to 1, the
// choice of origin cancels out.
QEL_3dVector asVector(QEL_3dPoint const& p)
{
    return p - QEL_3dPoint::Origin;
}

// The rail parameters: 0 and the running sums of the gap distances.
QEL_ListOfDouble railParameters(QEL_ListOfDouble const& d)
{
    // One parameter more than there are gaps: widths 2 and 3 give 0, 2, 5. In a closed run the
    // last one stands for the first rail again.
    QEL_ListOfDouble t(d.size() + 1);
    double sum = 0.0;
    t.Append(sum);
    for (std::size_t k = 0; k < d.size(); ++k) {
        sum += d[k];
        t.Append(sum);
    }
    return t;
}

// Two gaps of zero width count as equal halves, so the two shares of a pair still sum to 1 and no
// division by zero spreads through the net.
double share(double part, double whole)
{
    return whole != 0.0 ? part / whole : 0.5;
}

// Zero for a zero divisor: the outer point of a triple in singleC2 then falls on L or R itself.
double ratio(double a, double b)
{
    return b != 0.0 ? a / b : 0.0;
}

// The rows of P must match the control points of knotsU, and W must match P in both directions;
// the builders index both without further checks.
bool netShapeFits(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W, QEL_KnotVector const& knotsU)
{
    return P.rowCount() > 0 && P.rowCount() == knotsU.getControlPointCount() && W.rowCount() == P.rowCount() &&
           W.columnCount() == P.columnCount();
}

// A new surface on the knot vectors with the given control point count across; empty when they
// do not make one.
QEL_NurbsSurface3d_ptr newSurface(QEL_KnotVector const& knotsU, QEL_KnotVector const& knotsV, bool rational,
                                  std::size_t columns)
{
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(knotsU, knotsV, rational));
    // The count across follows from the knots, so a mismatch means that the column indices used by
    // the caller would not fit this surface.
    if (s->getControlPointCount(QEL_PARAM_V) != columns)
        s.Clear();
    return s;
}

void setPoint(QEL_NurbsSurface3d_ptr& s, std::size_t c, std::size_t k, QEL_3dPoint const& p, double w,
              bool rational)
{
    s->setControlPoint(c, k, p);
    if (rational)
        s->setControlWeight(c, k, w);
}

// Distinct values with one multiplicity inside and another at the ends.
QEL_KnotVector railKnots(std::size_t degree, QEL_ListOfDouble const& t, std::size_t inner)
{
    // The ends carry multiplicity degree, not degree + 1, so the control point count is the sum of
    // the multiplicities - degree + 1. For degree 3, inner 2 and 4 gaps that is 3 + 2 * 3 + 3 - 3
    // + 1 = 10, the 2 * (4 + 1) columns throughRails asks for.
    QEL_ListOfSizeType mult(t.size());
    for (std::size_t k = 0; k < t.size(); ++k)
        mult.Append(k == 0 || k + 1 == t.size() ? degree : inner);
    return QEL_KnotVector(degree, t, mult);
}

// Rails of NaN or overflowing points make nets the host cannot use.
bool finiteNet(QEL_NurbsSurface3d const& s)
{
    // A point the surface refused keeps the unset value it was created with.
    const auto real = [](double v) { return std::isfinite(v) && std::fabs(v) != QEL_UNSET; };
    const std::size_t rows = s.getControlPointCount(QEL_PARAM_U);
    const std::size_t columns = s.getControlPointCount(QEL_PARAM_V);
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < columns; ++j) {
            QEL_3dPoint p;
            if (!s.getControlPoint(i, j, p) || !real(p.x) || !real(p.y) || !real(p.z) ||
                !real(s.getControlWeight(i, j)))
                return false;
        }
    return true;
}

// The rail count n, the gap count g and indices that wrap around both. The second modulo is needed
// because % keeps the sign in C++: with 4 rails, rail(-1) is (-1 + 4) % 4 = 3. Neither count may
// be zero when an index is taken.
struct Gaps {
    std::size_t n;
    std::size_t g;
    bool closed;
    std::size_t rail(long k) const { return static_cast<std::size_t>(((k % long(n)) + long(n)) % long(n)); }
    std::size_t gap(long k) const { return static_cast<std::size_t>(((k % long(g)) + long(g)) % long(g)); }
};

// The surface through every rail with knots of multiplicity inner at the rails and degree
// 2 inner - 1 across; empty when the rails do not make one (three at least).
QEL_NurbsSurface3d_ptr throughRails(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W,
                                    QEL_KnotVector const& knotsU, bool rational, QEL_ListOfDouble const& d,
                                    QEL_MatrixOfDouble const& D, std::size_t inner, Gaps& at)
{
    const std::size_t n = P.columnCount();
    const std::size_t g = d.size();
    // Filled before the checks, so the caller may use it only when a surface comes back. The
    // checks accept g == n (closed) or g + 1 == n (open), which with three rails leaves at least
    // two gaps and thus an inner rail.
    at = Gaps{n, g, g == n};
    if (!netShapeFits(P, W, knotsU) || n < 3 || (g != n && g + 1 != n) || D.rowCount() != P.rowCount() ||
        D.columnCount() < g)
        return QEL_NurbsSurface3d_ptr();
    // With inner 2 this is a cubic with double knots (C1 at the rails), with inner 3 a quintic
    // with triple knots (C2 at the rails).
    return newSurface(knotsU, railKnots(2 * inner - 1, railParameters(d), inner), rational, inner * (g + 1));
}

// The gaps a before and b after rail r, with their shares of both.
struct Neighbours {
    std::size_t a;
    std::size_t b;
    double alpha;
    double beta;
};

// For gaps of 1 before and 3 after the rail, alpha is 0.25 and beta 0.75. At r = 0 the gap before
// wraps to the last one, which only makes sense in a closed run.
Neighbours neighbours(Gaps const& at, QEL_ListOfDouble const& d, long r)
{
    Neighbours m;
    m.a = at.gap(r - 1);
    m.b = at.gap(r);
    m.alpha = share(d[m.a], d[m.a] + d[m.b]);
    m.beta = share(d[m.b], d[m.a] + d[m.b]);
    return m;
}

} // namespace

bool usable(QEL_NurbsSurface3d_ptr const& surface)
{
    return surface.IsValid() && surface->isValid() && finiteNet(*surface);
}

// Full tangents between equal gaps, shorter ones the more the gaps differ, none when one of them
// is zero: 2 and 2 give 1, 1 and 3 give 2 * 1 / 4 = 0.5.
double tangentShare(double a, double b)
{
    const double sum = a + b;
    return sum > 0.0 ? 2.0 * std::min(a, b) / sum : 0.0;
}

// A zero setting leaves that property as it is. In each direction the degree goes first, so the
// segments are added at the final degree.
void DuctConstruction::raise(QEL_NurbsSurface3d_ptr& surface) const
{
    if (settings.degreeU != 0)
        surface->raiseDegree(QEL_PARAM_U, settings.degreeU);
    if (settings.segmentsU != 0)
        raiseSegments(QEL_PARAM_U, settings.segmentsU, avoidMultipleKnotsU, surface);
    if (settings.degreeV != 0)
        surface->raiseDegree(QEL_PARAM_V, settings.degreeV);
    if (settings.segmentsV != 0)
        raiseSegments(QEL_PARAM_V, settings.segmentsV, settings.avoidMultipleKnotsV, surface);
}

// The one way into result for every builder. An unusable surface is dropped without a report, so a
// caller learns of it only from the length of result.
void DuctConstruction::finish(QEL_NurbsSurface3d_ptr surface) const
{
    if (!usable(surface))
        return;
    raise(surface);
    result.Append(QEL_Surface3d_ptr(surface));
}

void DuctConstruction::singleC0(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W,
                                QEL_KnotVector const& knotsU, bool rational, QEL_ListOfDouble const& d) const
{
    const std::size_t n = P.columnCount();
    if (!netShapeFits(P, W, knotsU) || n < 2 || d.size() < 1 || d.size() > n)
        return;
    const std::size_t g = d.size();
    QEL_NurbsSurface3d_ptr s = newSurface(knotsU, QEL_KnotVector(1, railParameters(d), false), rational, g + 1);
    if (s.IsNull())
        return;
    // The modulo brings the first rail back as the last column of a closed run: 3 rails and 3 gaps
    // fill the columns with rails 0, 1, 2, 0.
    for (std::size_t c = 0; c < P.rowCount(); ++c)
        for (std::size_t k = 0; k <= g; ++k)
            setPoint(s, c, k, P(c, k % n), W(c, k % n), rational);
    finish(s);
}

void DuctConstruction::singleC1(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W,
                                QEL_KnotVector const& knotsU, bool rational, QEL_ListOfDouble const& d,
                                QEL_MatrixOfDouble const& D) const
{
    Gaps at{};
    QEL_NurbsSurface3d_ptr s = throughRails(P, W, knotsU, rational, d, D, 2, at);
    if (s.IsNull())
        return;
    const std::size_t n = at.n;
    const std::size_t g = at.g;
    for (std::size_t c = 0; c < P.rowCount(); ++c) {
        // Tangent pair at rail r between gaps a and b, placed so that the row passes through P(c, r).
        auto pair = [&](long r, std::size_t left, std::size_t right) {
            // At a double knot the row's value is beta * left + alpha * right. With left = p - T *
            // alpha and right = p + T * beta the T terms cancel and p remains. The shares come
            // from the common widths d because the knots do; only the length of T follows the
            // row's own values in D.
            const Neighbours m = neighbours(at, d, r);
            const QEL_3dVector T =
                (P(c, at.rail(r + 1)) - P(c, at.rail(r - 1))) * (tangentShare(D(c, m.a), D(c, m.b)) * 0.25);
            const QEL_3dPoint& p = P(c, at.rail(r));
            const double w = W(c, at.rail(r));
            setPoint(s, c, left, p - T * m.alpha, w, rational);
            setPoint(s, c, right, p + T * m.beta, w, rational);
        };
        // Inner rail r owns columns 2r and 2r + 1. Columns 0, 1, 2g and 2g + 1 belong to the two
        // ends and are filled below.
        for (std::size_t r = 1; r + 1 <= g; ++r)
            pair(long(r), 2 * r, 2 * r + 1);
        if (at.closed) {
            // The seam has end knots of full multiplicity, so its pair is split: the left point
            // goes just before the last column and the right one just after the first. Their
            // offsets are in the ratio of the adjoining gaps, which makes the derivatives across
            // the seam agree.
            pair(0, 2 * g, 1);
            setPoint(s, c, 2 * g + 1, P(c, 0), W(c, 0), rational);
            setPoint(s, c, 0, P(c, 0), W(c, 0), rational);
            continue;
        }
        // The open ends have no neighbour on one side and take their second point from the nearest
        // inner pair, so the inner rails must be set before this. With two gaps both ends read the
        // same pair, columns 2 and 3.
        QEL_3dPoint q2, q3, qa, qb;
        s->getControlPoint(c, 2, q2);
        s->getControlPoint(c, 3, q3);
        s->getControlPoint(c, 2 * g - 1, qa);
        s->getControlPoint(c, 2 * g - 2, qb);
        setPoint(s, c, 0, P(c, 0), W(c, 0), rational);
        setPoint(s, c, 1, q2 + (P(c, 0) - q3) / 3.0, W(c, 0), rational);
        setPoint(s, c, 2 * g + 1, P(c, n - 1), W(c, n - 1), rational);
        setPoint(s, c, 2 * g, qa + (P(c, n - 1) - qb) / 3.0, W(c, n - 1), rational);
    }
    finish(s);
}

void DuctConstruction::singleC2(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W,
                                QEL_KnotVector const& knotsU, bool rational, QEL_ListOfDouble const& d,
                                QEL_MatrixOfDouble const& D) const
{
    Gaps at{};
    QEL_NurbsSurface3d_ptr s = throughRails(P, W, knotsU, rational, d, D, 3, at);
    if (s.IsNull())
        return;
    const std::size_t n = at.n;
    const std::size_t g = at.g;
    for (std::size_t c = 0; c < P.rowCount(); ++c) {
        // The left, middle and right points at rail r; outer points continue L and R away from M.
        struct Triple {
            QEL_3dPoint L, M, R;
            double alpha, beta;
        };
        // T is the first-order term and K the second-order one, built from the second difference
        // of the three rails. L and R blend to p with the weights beta and alpha, as the pair does
        // in singleC1, while K shifts only M and so bends the row without moving it off the rail.
        auto triple = [&](long r) {
            const Neighbours m = neighbours(at, d, r);
            const double sigma = tangentShare(D(c, m.a), D(c, m.b));
            const QEL_3dPoint& prev = P(c, at.rail(r - 1));
            const QEL_3dPoint& next = P(c, at.rail(r + 1));
            const QEL_3dPoint& p = P(c, at.rail(r));
            const QEL_3dVector T = (next - prev) * (sigma / 6.0);
            const QEL_3dVector K = (asVector(next) + asVector(prev) - asVector(p) * 2.0) * (sigma * 0.33 / 5.0);
            Triple out;
            out.alpha = m.alpha;
            out.beta = m.beta;
            out.M = p - K;
            out.L = p - T * out.alpha;
            out.R = p + T * out.beta;
            return out;
        };
        for (std::size_t r = 1; r + 1 <= g; ++r) {
            const Triple t = triple(long(r));
            const double w = W(c, r);
            // A triple knot blends the outer point and M back to L: beta * (L + (L - M) * alpha /
            // beta) + alpha * M = L, and likewise for R. With alpha 0.25 and beta 0.75 the left
            // point reaches a third of L - M beyond L, the right one three times R - M beyond R.
            setPoint(s, c, 3 * r, t.L + (t.L - t.M) * ratio(t.alpha, t.beta), w, rational);
            setPoint(s, c, 3 * r + 1, t.M, w, rational);
            setPoint(s, c, 3 * r + 2, t.R + (t.R - t.M) * ratio(t.beta, t.alpha), w, rational);
        }
        const double w0 = W(c, 0);
        if (at.closed) {
            // At the seam the end knots have full multiplicity, so L and R are stored themselves
            // next to the rail point and M enters only through the outer points.
            const Triple t = triple(0);
            setPoint(s, c, 3 * g + 2, P(c, 0), w0, rational);
            setPoint(s, c, 3 * g + 1, t.L, w0, rational);
            setPoint(s, c, 3 * g, t.L + (t.L - t.M) * ratio(t.alpha, t.beta), w0, rational);
            setPoint(s, c, 0, P(c, 0), w0, rational);
            setPoint(s, c, 1, t.R, w0, rational);
            setPoint(s, c, 2, t.R + (t.R - t.M) * ratio(t.beta, t.alpha), w0, rational);
            continue;
        }
        // Reads back the columns of the first and last inner rail, so it has to follow the loop
        // above.
        QEL_3dPoint q3, q4, qa, qb;
        s->getControlPoint(c, 3, q3);
        s->getControlPoint(c, 4, q4);
        s->getControlPoint(c, 3 * g - 1, qa);
        s->getControlPoint(c, 3 * g - 2, qb);
        const QEL_3dVector first = asVector(P(c, 0));
        const QEL_3dVector last = asVector(P(c, n - 1));
        const double wn = W(c, n - 1);
        setPoint(s, c, 0, P(c, 0), w0, rational);
        // The factors of each end combination sum to 1, here 0.5 + 1 - 0.5 and for the next point
        // 1/6 + 4/3 - 1/2. Changing one factor alone would make the surface depend on where the
        // origin lies.
        setPoint(s, c, 1, QEL_3dPoint::Origin + (first * 0.5 + asVector(q3) - asVector(q4) * 0.5), w0, rational);
        setPoint(s, c, 2, QEL_3dPoint::Origin + (first / 6.0 + asVector(q3) * (4.0 / 3.0) - asVector(q4) * 0.5), w0,
                 rational);
        setPoint(s, c, 3 * g + 2, P(c, n - 1), wn, rational);
        setPoint(s, c, 3 * g + 1, QEL_3dPoint::Origin + (last * 0.5 + asVector(qa) - asVector(qb) * 0.5), wn,
                 rational);
        setPoint(s, c, 3 * g, QEL_3dPoint::Origin + (last / 6.0 + asVector(qa) * (4.0 / 3.0) - asVector(qb) * 0.5),
                 wn, rational);
    }
    finish(s);
}

// Fits one spline of free degree across all rails with evalDeBoorNet. It starts with a break at
// every rail and removes breaks until the control points match the rails, which interpolates, or
// the wanted segments, which approximates. Only an approximation, marked by exact = false, is
// measured against the trimmed curves.
void DuctConstruction::singleCr(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W,
                                QEL_KnotVector const& knotsU, bool rational, QEL_ListOfDouble const& d) const
{
    const std::size_t n = P.columnCount();
    const std::size_t g = d.size();
    if (!netShapeFits(P, W, knotsU) || n < 2 || (g != n && g + 1 != n))
        return;
    const bool closed = g == n;
    QEL_ApproxUtils::Weight weight(0.0, 0.0, 0.0);
    bool exact = true;
    std::size_t p = settings.degreeV != 0 ? settings.degreeV : 3;
    QEL_ListOfDouble t = railParameters(d);
    std::vector<double> breaks(t.size());
    for (std::size_t k = 0; k < t.size(); ++k)
        breaks[k] = t[k];
    // An explicit segment count wins over the maximum; without either there is one segment per
    // gap.
    std::size_t s = settings.segmentsV != 0 ? settings.segmentsV : (settings.maxSegmentsV != 0 ? settings.maxSegmentsV : g);
    // Counted signed: more segments than gaps removes nothing.
    const long e = long(g) - long(s);
    // Removes the inner break whose two neighbours lie closest together, the first of equals: from
    // 0, 1, 2, 5 it takes 1, as 2 - 0 is less than 5 - 1. The end breaks stay, and k keeps what
    // could not be removed.
    auto removeClosest = [&breaks](long& k) {
        while (k > 0 && breaks.size() >= 3) {
            std::size_t best = 1;
            for (std::size_t i = 2; i + 1 < breaks.size(); ++i)
                if (breaks[i + 1] - breaks[i - 1] < breaks[best + 1] - breaks[best - 1])
                    best = i;
            breaks.erase(breaks.begin() + long(best));
            --k;
        }
    };
    if (!closed) {
        // An open spline has segments + degree control points, so removing p - 1 of the g segments
        // leaves g + 1, one per rail. For 6 rails and degree 3, 5 - 2 = 3 segments give 6 control
        // points. Removing more leaves fewer control points than rails, hence the smoothing
        // weight.
        long k = std::max(e, long(p) - 1);
        if (k > long(p) - 1) {
            weight = QEL_ApproxUtils::Weight(0.001, 0.0, 0.0);
            exact = false;
        }
        // Takes breaks in pairs next to both ends, which keeps the knots symmetric; for an
        // interpolating cubic this is the not-a-knot spline. Four breaks are needed so that the
        // two erased ones are different inner breaks.
        for (std::size_t pass = 0; pass < p / 2 && k > 1 && breaks.size() >= 4; ++pass) {
            breaks.erase(breaks.begin() + long(breaks.size()) - 2);
            breaks.erase(breaks.begin() + 1);
            k -= 2;
        }
        removeClosest(k);
        // Fewer rails than the degree asks for: the degree drops so that the fit still interpolates.
        if (k > 0 && breaks.size() == 2)
            p = std::size_t(std::max(1L, long(p) - k));
    } else {
        // A periodic spline has as many free control points as segments, so one segment per gap
        // already interpolates at any degree. The exception is an even degree with an even number
        // of rails, where an alternating spline can vanish at every rail and leave the system
        // singular; smoothing settles it.
        long k = std::max(e, 0L);
        if (k > 0 || (p % 2 == 0 && g % 2 == 0)) {
            weight = QEL_ApproxUtils::Weight(0.001, 0.0, 0.0);
            exact = false;
        }
        removeClosest(k);
    }
    if (p > 5 && breaks.size() > 2) {
        weight = QEL_ApproxUtils::Weight(0.01, 0.0, 0.0);
        exact = false;
    }
    QEL_ListOfDouble values(breaks.size());
    for (double b : breaks)
        values.Append(b);
    QEL_KnotVector knotsV(p, values, false);
    const int seam = closed ? int(p) - 1 : -1;
    // Continuity p - 1 at the seam makes the knots periodic. The last rail parameter is then
    // dropped, as it repeats the first rail and P has just g columns.
    if (closed) {
        if (!knotsV.cycleKnotVector(seam))
            return;
        t.resize(g);
    }
    MatrixOfQEL_3dPoint net;
    QEL_MatrixOfDouble netWeights;
    const QEL_ListOfSizeType fixed;
    const MatrixOfQEL_3dVector noDerivs;
    const QEL_ListOfDouble noParams;
    bool ok = false;
    if (rational) {
        const QEL_MatrixOfDouble noWeights;
        ok = QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_V, P, W, t, fixed, noDerivs, noWeights, noParams, noDerivs, noWeights,
                                            noParams, knotsV, seam, net, netWeights, weight);
    } else {
        ok = QEL_ApproxUtils::evalDeBoorNet(QEL_PARAM_V, P, t, fixed, noDerivs, noParams, noDerivs, noParams, knotsV, seam,
                                            nullptr, net, weight);
    }
    if (!ok)
        return;
    QEL_NurbsSurface3d_ptr surface;
    surface.Create(new QEL_NurbsSurface3d(knotsU, knotsV, &net, rational ? &netWeights : nullptr));
    // Measured before finish raises the surface; an interpolating fit leaves the deviation members
    // untouched.
    if (surface->isValid() && !exact)
        evalMaxDeviation(QEL_Surface3d_ptr(surface));
    finish(surface);
}

// Makes a separate surface on the unit interval for each gap, of a degree chosen by
// settings.degreeV and by whether the gap has neighbours. Degrees 1 and 2 give ruled pieces, 3 and
// 4 quadratics at open ends and cubics between, any other value cubics at the ends and quintics
// between. A piece that fails does not stop the others.
void DuctConstruction::perGap(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W,
                              QEL_KnotVector const& knotsU, bool rational, QEL_ListOfDouble const& d,
                              QEL_MatrixOfDouble const& D) const
{
    const std::size_t n = P.columnCount();
    const std::size_t g = d.size();
    if (!netShapeFits(P, W, knotsU) || n < 2 || g < 1 || g > n || D.rowCount() != P.rowCount() ||
        D.columnCount() < g)
        return;
    const Gaps at{n, g, n >= 3 && g == n};
    const std::size_t degreeV = settings.degreeV;
    const bool low = degreeV == 1 || degreeV == 2;
    const bool mid = degreeV == 3 || degreeV == 4;
    enum Kind { Linear, QuadStart, QuadEnd, Cubic, CubicStart, CubicEnd, Quintic };
    for (std::size_t j = 0; j < g; ++j) {
        Kind kind = Linear;
        if (!low) {
            const bool first = !at.closed && j == 0;
            const bool last = !at.closed && j + 1 == g;
            if (first && last)
                kind = Linear;
            else if (first)
                kind = mid ? QuadStart : CubicStart;
            else if (last)
                kind = mid ? QuadEnd : CubicEnd;
            else
                kind = mid ? Cubic : Quintic;
        }
        // Indexed by Kind, so its order must follow the enum.
        static const std::size_t degrees[] = {1, 2, 2, 3, 3, 3, 5};
        const std::size_t degree = degrees[kind];
        // For a Bezier piece of degree k the end derivatives are k times the first difference and
        // k * (k - 1) times the second, so T is divided by k and Q by e: 20 for degree 5, 6 for
        // degree 3. Quadratic pieces never use Q.
        const double k = degree == 2 ? 2.0 : (degree == 3 ? 3.0 : 5.0);
        const double e = degree == 5 ? 20.0 : 6.0;
        QEL_NurbsSurface3d_ptr s = newSurface(knotsU, QEL_KnotVector(degree, QEL_Interval::Unit), rational, degree + 1);
        if (s.IsNull())
            continue;
        const long jj = long(j);
        for (std::size_t c = 0; c < P.rowCount(); ++c) {
            const QEL_3dPoint& a = P(c, at.rail(jj));
            const QEL_3dPoint& b = P(c, at.rail(jj + 1));
            // Tangent and curvature terms at the rail between this gap and the other one.
            auto terms = [&](long rail, std::size_t other, QEL_3dVector& T, QEL_3dVector& Q) {
                // Each piece has its own unit interval, so its derivatives must scale with its
                // gap. For gaps of 1 and 3 the two sides of a rail get shares 0.25 and 0.75:
                // tangents in the ratio 1 to 3, and second-order terms, through f * f, 1 to 9.
                const double f = share(d[j], d[other] + d[j]) * tangentShare(D(c, j), D(c, other));
                const QEL_3dPoint& prev = P(c, at.rail(rail - 1));
                const QEL_3dPoint& next = P(c, at.rail(rail + 1));
                T = (next - prev) * (f / k);
                Q = (asVector(next) + asVector(prev) - asVector(P(c, at.rail(rail))) * 2.0) * (f * f * 8.0 / e);
            };
            QEL_3dVector Ts, Qs, Te, Qe;
            // A start or end kind has no neighbour at its open end; the vectors there stay unset
            // and the switch below must not use them.
            if (kind != Linear && kind != QuadStart && kind != CubicStart)
                terms(jj, at.gap(jj - 1), Ts, Qs);
            if (kind != Linear && kind != QuadEnd && kind != CubicEnd)
                terms(jj + 1, at.gap(jj + 1), Te, Qe);
            std::vector<QEL_3dPoint> pts;
            // Counts the leading points that take the weight of the start rail; the rest take that
            // of the end rail.
            std::size_t atStart = 1;
            switch (kind) {
            case Linear: pts = {a, b}; break;
            case QuadStart: pts = {a, b - Te, b}; break;
            case QuadEnd: pts = {a, a + Ts, b}; atStart = 2; break;
            case Cubic: pts = {a, a + Ts, b - Te, b}; atStart = 2; break;
            case CubicStart: pts = {a, b - Te * 2.0 + Qe, b - Te, b}; break;
            case CubicEnd: pts = {a, a + Ts, a + Ts * 2.0 + Qs, b}; atStart = 3; break;
            case Quintic: pts = {a, a + Ts, a + Ts * 2.0 + Qs, b - Te * 2.0 + Qe, b - Te, b}; atStart = 3; break;
            }
            for (std::size_t i = 0; i < pts.size(); ++i)
                setPoint(s, c, i, pts[i], i < atStart ? W(c, at.rail(jj)) : W(c, at.rail(jj + 1)), rational);
        }
        finish(s);
    }
}

void DuctConstruction::crowned(MatrixOfQEL_3dPoint const& P, QEL_MatrixOfDouble const& W,
                               QEL_KnotVector const& knotsU, bool periodic, bool rational) const
{
    if (!netShapeFits(P, W, knotsU) || P.columnCount() != 2)
        return;
    // At shape factor 1 the cubic points below are exactly the degree-raised quadratic, so the
    // lower degree gives the same arc.
    const std::size_t p = settings.crownShapeFactor == 1.0 ? 2 : 3;
    QEL_NurbsSurface3d_ptr s = newSurface(knotsU, QEL_KnotVector(p, QEL_Interval::Unit), rational, p + 1);
    if (s.IsNull())
        return;
    const std::size_t rows = P.rowCount();
    const int seam = periodic ? knotsU.getSupportedSeamContinuity() : -1;
    // A periodic net repeats its first seam + 1 rows at the end, so q - 1 rows are distinct: 8
    // rows with seam 2 give q = 6 and 5 distinct rows.
    const long q = long(rows) - seam;
    // Maps a bias of -1, 0 and 1 to 0, 0.5 and 1, the place of the middle point along the chord.
    const double tau = (settings.crownBiasFactor + 1.0) * 0.5;
    for (std::size_t c = 0; c < rows; ++c) {
        const QEL_3dVector V = P(c, 1) - P(c, 0);
        const double w = std::sqrt(W(c, 0) * W(c, 1));
        setPoint(s, c, 0, P(c, 0), W(c, 0), rational);
        setPoint(s, c, p, P(c, 1), W(c, 1), rational);
        if (p == 2) {
            setPoint(s, c, 1, P(c, 0) + V * tau, w, rational);
        } else {
            const QEL_3dVector V3 = V * (settings.crownShapeFactor / 3.0);
            setPoint(s, c, 1, P(c, 0) + V3 * (2.0 * tau), w, rational);
            setPoint(s, c, 2, P(c, 1) - V3 * (2.0 * (1.0 - tau)), w, rational);
        }
    }
    if (!s->isValid())
        return;
    // Every row's offset comes from the uncrowned arc.
    const QEL_Interval domain = knotsU.getDomain();
    QEL_ListOfDouble greville;
    if (!settings.crownEvaluationBase)
        knotsU.getGrevilleAbscissae(greville);
    std::vector<QEL_3dVector> offsets(rows, QEL_3dVector::Zero);
    for (std::size_t c = 0; c < rows; ++c) {
        QEL_3dVector V = P(c, 1) - P(c, 0);
        QEL_3dVector U = QEL_3dVector::Zero;
        if (!settings.crownEvaluationBase) {
            double u = c < greville.size() ? greville[c] : domain.getMin();
            const double length = domain.getLength();
            // Greville abscissae of periodic knots can lie outside the domain; whole periods bring
            // them back before the clamp, which would otherwise move them to an end.
            if (periodic && length > 0.0) {
                while (u < domain.getMin())
                    u += length;
                while (u > domain.getMax())
                    u -= length;
            }
            u = std::min(std::max(u, domain.getMin()), domain.getMax());
            QEL_3dPoint p0, p1;
            QEL_3dVector u0, u1, v0, v1;
            if (s->evalDeriv1At(u, 0.0, p0, u0, v0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW) &&
                s->evalDeriv1At(u, 1.0, p1, u1, v1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW)) {
                V = p1 - p0;
                U = u0 + u1;
            }
        } else if (periodic && q >= 2) {
            const std::size_t m = std::size_t(q - 1);
            U = P((c + 1) % m, 0) - P((c + m - 1) % m, 0);
        } else if (rows >= 2) {
            // Weights the differences before and after the row by its position: for 5 rows and c =
            // 1, lambda is 0.25, so the backward difference counts a quarter and the forward one
            // three quarters.
            const double lambda = double(c) / double(rows - 1);
            if (c == 0)
                U = P(1, 0) - P(0, 0);
            else if (c + 1 == rows)
                U = P(c, 0) - P(c - 1, 0);
            else
                U = (P(c, 0) - P(c - 1, 0)) * lambda + (P(c + 1, 0) - P(c, 0)) * (1.0 - lambda);
        }
        // The order of the factors decides to which side a positive crown rises.
        QEL_3dVector N = CrossProduct(V, U);
        double h = settings.absoluteCrown;
        if (settings.proportionalCrown != 0.0) {
            // |V x U| / |U| is the part of V perpendicular to U: a chord of length 5 with 3 along
            // U gives 4. It needs the length of N, so it must come before N is normalized.
            const double across = U.Length() > 0.0 ? N.Length() / U.Length() : 0.0;
            h += settings.proportionalCrown * 0.5 * (settings.proportionalCrownAcross ? across : V.Length());
        }
        N.normalize();
        offsets[c] = N * h;
    }
    for (std::size_t c = 0; c < rows; ++c) {
        for (std::size_t k = 1; k < p; ++k) {
            QEL_3dPoint x;
            s->getControlPoint(c, k, x);
            // The inner points carry 1/2 of the quadratic's middle and 3/4 of the cubic's, so
            // factors 2 and 4/3 raise the middle of an unweighted arc by exactly the offset.
            // Columns 0 and p stay on the rails.
            s->setControlPoint(c, k, x + offsets[c] * (p == 2 ? 2.0 : 4.0 / 3.0));
        }
    }
    finish(s);
}

// Keeps a running maximum with its pair of points: a curve replaces them only when its distance is
// strictly larger than what maxDeviation already holds, also from an earlier call. Null curves and
// unset distances are passed over.
void DuctConstruction::evalMaxDeviation(QEL_Surface3d_ptr const& surface) const
{
    for (std::size_t k = 0; k < trimmedCurves.size(); ++k) {
        if (trimmedCurves[k].IsNull())
            continue;
        QEL_3dPoint onCurve = QEL_3dPoint::Unset;
        QEL_3dPoint onSurface = QEL_3dPoint::Unset;
        const double delta =
            QEL_DistUtils::evalMaxDist(trimmedCurves[k], surface, &onCurve, &onSurface, nullptr, nullptr);
        if (delta != QEL_UNSET && delta > maxDeviation) {
            maxDeviation = delta;
            onInput = onCurve;
            onResult = onSurface;
        }
    }
}

} // namespace qel_detail
