/*
 * Keeps the link between a parameter domain and the angles swept over it, and works out arc splits
 * and extents of curves that turn about an axis. In AngleParameter, setDomain, trim, extend and
 * shiftSeam change a copy, test it with isProper and assign it only then, so a refused edit
 * changes nothing. The domain has to increase, while the angle limits may run either way. The free
 * functions supply axis frames, arc knots and the angles at which a coordinate of a sweep can be
 * extreme.
 */
#include "qel/curves/detail/AngleSweep.h"

#include <algorithm>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/AlgebraUtils.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Line.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/SimpleFunctions.h"

namespace qel_detail {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double MIN_SNAP_TOLERANCE = 2.220446049250313e-16;
constexpr double MAX_SNAP_TOLERANCE = 0.001;
// One unit in the last place above 2 pi / 3: a full turn gives three arcs, not four.
constexpr double ARC_ANGLE = 2.0943951023931957;
// A quarter of pi, so that a sweep of 2 pi gets eight spans in getFitKnotVector.
constexpr double SPAN_ANGLE = 0.7853981633974483;

// The difference is tested too, because two finite ends can be too far apart: -1e308 and 1e308
// give an infinite length.
bool finiteEnds(QEL_Interval const& i)
{
    return isFiniteValue(i[0]) && isFiniteValue(i[1]) && std::isfinite(i[1] - i[0]);
}

// Set, finite and increasing: the only ranges the edits take.
bool isEditRange(QEL_Interval const& range) { return finiteEnds(range) && range[1] > range[0]; }

double validSnapTolerance(double tol)
{
    if (std::isnan(tol))
        return AngleParameter::DEFAULT_SNAP_TOLERANCE;
    return QEL_SimpleFunctions::validateTolerance(tol, true, AngleParameter::DEFAULT_SNAP_TOLERANCE,
                                                  MIN_SNAP_TOLERANCE, MAX_SNAP_TOLERANCE);
}

// The first two and the last two of t0 + j pi strictly inside (lo, hi).
void addFamily(double t0, double lo, double hi, double* angles, std::size_t& n)
{
    // Estimates the smallest j with t0 + j pi above lo. For t0 = 0 and the range (0, 10) it is 1,
    // giving pi and 2 pi; the second half below starts at k = 3 and gives 3 pi and 2 pi. An angle
    // can thus be listed twice, and one call adds at most four.
    double j = std::floor((lo - t0) / PI) + 1.0;
    // Rounding can put the estimate one off either way; far out, where pi is below the
    // resolution, the steps give up and the candidates fall outside.
    for (int step = 0; step < 2 && t0 + (j - 1.0) * PI > lo; ++step)
        j -= 1.0;
    for (int step = 0; step < 2 && !(t0 + j * PI > lo); ++step)
        j += 1.0;
    for (int c = 0; c < 2; ++c, j += 1.0) {
        const double t = t0 + j * PI;
        if (t > lo && t < hi)
            angles[n++] = t;
    }
    double k = std::ceil((hi - t0) / PI) - 1.0;
    for (int step = 0; step < 2 && t0 + (k + 1.0) * PI < hi; ++step)
        k += 1.0;
    for (int step = 0; step < 2 && !(t0 + k * PI < hi); ++step)
        k -= 1.0;
    for (int c = 0; c < 2; ++c, k -= 1.0) {
        const double t = t0 + k * PI;
        if (t > lo && t < hi)
            angles[n++] = t;
    }
}

} // namespace

void AngleParameter::setSnapTolerance(double tol) { m_snap = validSnapTolerance(tol); }

bool AngleParameter::isProper(double minLength) const
{
    return finiteEnds(m_limits) && finiteEnds(m_domain) && m_domain[1] > m_domain[0] &&
           m_domain.getLength() > minLength && m_limits.getLength() > minLength;
}

// The end tests come before the containment test, so a t slightly past an end but within m_snap is
// moved onto it even when outside is false. With outside true, a t farther out is accepted
// unchanged.
bool AngleParameter::snap(double& t, bool outside) const
{
    if (!isFiniteValue(t))
        return false;
    const double lo = m_domain.getMin();
    const double hi = m_domain.getMax();
    if (std::fabs(t - lo) <= m_snap)
        t = lo;
    else if (std::fabs(t - hi) <= m_snap)
        t = hi;
    else if (!outside && !m_domain.contains(t))
        return false;
    return true;
}

bool AngleParameter::isFullTurn(double tol) const
{
    if (!(tol >= 0.0) || !m_limits.isValid())
        return false;
    // The comparison is strict, so a tol of 0 gives false even for an exact full turn.
    return tol > std::fabs(FULL_TURN - m_limits.getLength());
}

bool AngleParameter::setDomain(QEL_Interval const& range)
{
    if (!isEditRange(range))
        return false;
    AngleParameter result(*this);
    const double old = m_domain.getLength();
    // The snap tolerance is a parameter length and scales with the domain: going from [0, 1] to
    // [0, 10] turns 1e-9 into 1e-8. The angle limits stay as they are.
    if (m_domain.isValid() && old > 0.0 && std::isfinite(old))
        result.m_snap = validSnapTolerance(m_snap * (range.getLength() / old));
    result.m_domain = range;
    if (!result.isProper())
        return false;
    *this = result;
    return true;
}

bool AngleParameter::trim(QEL_Interval const& range)
{
    if (!isEditRange(range) || !isProper() || !m_domain.contains(range))
        return false;
    // Both ends within the snap tolerance count as no trim: the call succeeds and the old domain
    // stays.
    if (std::fabs(range[0] - m_domain[0]) <= m_snap && std::fabs(range[1] - m_domain[1]) <= m_snap)
        return true;
    AngleParameter result(*this);
    // angleAt is asked on this object, which still has the old domain and limits; result is
    // already half changed. An end within the snap tolerance keeps its old angle.
    for (std::size_t j = 0; j < 2; ++j)
        if (std::fabs(range[j] - m_domain[j]) > m_snap)
            result.m_limits[j] = angleAt(range[j]);
    result.m_domain = range;
    if (!result.isProper())
        return false;
    *this = result;
    return true;
}

bool AngleParameter::extend(QEL_Interval const& range, bool sameRefused)
{
    if (!isEditRange(range) || !isProper() || !range.contains(m_domain))
        return false;
    if (range == m_domain)
        return !sameRefused;
    AngleParameter result(*this);
    // The ends are compared exactly, so an end that does not move keeps its angle without
    // rounding.
    for (std::size_t j = 0; j < 2; ++j)
        if (range[j] != m_domain[j])
            result.m_limits[j] = angleAt(range[j]);
    result.m_domain = range;
    if (!result.isProper())
        return false;
    *this = result;
    return true;
}

bool AngleParameter::revert()
{
    if (!isProper())
        return false;
    // Increasing limits become decreasing here, which is why shiftSeam has to look at their
    // direction.
    m_limits.swapLimits();
    m_domain.revert();
    return true;
}

bool AngleParameter::shiftSeam(double t)
{
    if (!isFiniteValue(t) || !isProper())
        return false;
    AngleParameter result(*this);
    // Here the parameter is the angle itself, and both intervals are set from t so that they
    // remain identical without rounding.
    if (m_limits == m_domain) {
        result.m_limits = QEL_Interval(t, t + FULL_TURN);
        result.m_domain = result.m_limits;
    } else {
        // a0 is the angle at t under the old mapping. Domain [0, 1] with limits [0, 2 pi] and t =
        // 0.25 gives domain [0.25, 1.25] and limits starting at pi / 2. The new limits span a full
        // turn whatever the old sweep was, so this fits closed sweeps only.
        const double a0 = m_limits.getValueAtBarycentricCoordinate(m_domain.getBarycentricCoordinateOf(t));
        result.m_domain = QEL_Interval(t, t + m_domain.getLength());
        result.m_limits = QEL_Interval(a0, m_limits.isDecreasing() ? a0 - FULL_TURN : a0 + FULL_TURN);
    }
    if (!result.isProper())
        return false;
    *this = result;
    return true;
}

void AngleParameter::getIdentityMapping(QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) const
{
    if (!oldBreaks || !newBreaks)
        return;
    for (QEL_ListOfDouble* list : {oldBreaks, newBreaks}) {
        list->resize(2);
        (*list)[0] = m_domain[0];
        (*list)[1] = m_domain[1];
    }
}

QEL_KnotVector AngleParameter::getFitKnotVector(bool closed) const
{
    if (!isProper())
        return QEL_KnotVector();
    const double spans = std::floor(m_limits.getLength() / SPAN_ANGLE);
    // Tested as a double before the cast, since converting a value that std::size_t cannot hold is
    // undefined; the negated form also catches NaN.
    if (!(spans <= static_cast<double>(MAX_COUNT)))
        return QEL_KnotVector();
    const std::size_t k = static_cast<std::size_t>(spans);
    QEL_KnotVector knots;
    if (k < 2) {
        knots = QEL_KnotVector(3, m_domain);
    } else {
        // The breakpoints at once: inserting them one by one costs a pass over the knots each.
        const double d0 = m_domain[0];
        const double d1 = m_domain[1];
        QEL_ListOfDouble breaks(k + 1);
        for (std::size_t i = 0; i < k; ++i)
            breaks.Append(d0 + (static_cast<double>(i) / static_cast<double>(k)) * (d1 - d0));
        // The end itself is appended, because the formula at i = k could round to a neighbour of
        // d1.
        breaks.Append(d1);
        knots = QEL_KnotVector(3, breaks, false);
    }
    if (closed)
        knots.cycleKnotVector();
    return knots;
}

std::size_t AngleParameter::getArcCount() const
{
    if (!finiteEnds(m_limits))
        return 0;
    // Truncating and adding one keeps each arc below ARC_ANGLE: a half turn gives trunc(1.5) + 1 =
    // 2 arcs. A result of 0 means failure, as a zero sweep still counts as one arc.
    const double arcs = std::trunc(m_limits.getLength() / ARC_ANGLE);
    if (!(arcs < static_cast<double>(MAX_COUNT)))
        return 0;
    return 1 + static_cast<std::size_t>(arcs);
}

// Each integer from 0 to m appears twice, one unit span per arc: m = 3 gives 0, 0, 1, 1, 2, 2, 3,
// 3.
void getArcKnots(std::size_t m, QEL_ListOfDouble& knots)
{
    knots.RemoveAll(true);
    for (std::size_t i = 0; i <= m; ++i) {
        knots.Append(static_cast<double>(i));
        knots.Append(static_cast<double>(i));
    }
}

bool allFinite(double const* values, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!isFiniteValue(values[i]))
            return false;
    return true;
}

// The equation is the zero derivative of cos(t) r + sin(t) w + S t. Its roots repeat every 2 pi
// while the value drifts by 2 pi S, so extremes lie at the first or last repeat; two neighbours at
// distance pi include one. The others are harmless extra samples. The ends lo and hi are not
// reported, and angles needs room for 12 values: two roots and the zero family, four each.
std::size_t getSweepCandidates(double r, double w, double S, double lo, double hi, double* angles)
{
    std::size_t n = 0;
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi))
        return 0;
    // -sin(t) r + cos(t) w + S = 0.
    if (S == 0.0) {
        addFamily(std::atan2(w, r), lo, hi, angles, n);
        return n;
    }
    // With y = cot(t / 2): (S - w) + (-2 r) y + (S + w) y^2 = 0, scaled so that the solver's
    // absolute thresholds act relative to the coefficients.
    double c0 = S - w;
    double c1 = -2.0 * r;
    double c2 = S + w;
    const double scale = std::max(std::fabs(c0), std::max(std::fabs(c1), std::fabs(c2)));
    if (scale > 0.0 && std::isfinite(scale)) {
        c0 /= scale;
        c1 /= scale;
        c2 /= scale;
        QEL_ListOfDouble roots(2);
        QEL_AlgebraUtils::findRoots(c0, c1, c2, roots, true);
        // Turns y back into t through sin t = 2y / (1 + y^2) and cos t = (y^2 - 1) / (1 + y^2).
        // For r = 1, w = 0, S = 1 the root is y = 1, and atan2(2, 0) gives pi / 2.
        for (std::size_t i = 0; i < roots.size() && i < 2; ++i)
            addFamily(std::atan2(2.0 * roots[i], roots[i] * roots[i] - 1.0), lo, hi, angles, n);
    }
    // The root t = 0 is y = infinity, lost when S + w vanishes.
    addFamily(0.0, lo, hi, angles, n);
    return n;
}

bool getAxisFrame(QEL_Line3d const& axis, QEL_3dPoint const& p, QEL_3dPoint& foot, QEL_3dVector& r,
                  QEL_3dVector& w)
{
    if (!axis.getClosestPoint(p, foot))
        return false;
    r = p - foot;
    // The order of the product makes a turn from r towards w right-handed about the axis. For a
    // point on the axis both vectors are zero.
    w = CrossProduct(axis.getDirection(), r);
    return true;
}

bool transformScrewAxis(QEL_Transformation3d const& trafo, QEL_Line3d& axis, double& slope)
{
    QEL_Line3d image(axis);
    QEL_3dVector direction = axis.getDirection();
    trafo.applyTrafo(direction);
    if (!image.transform(trafo))
        return false;
    // The length of the mapped direction is the stretch along the axis: slope 2 under a scaling by
    // 3 becomes 6.
    double advance = slope * direction.Length();
    // A reflection reverses the sense of rotation about the mapped axis. Inverting the axis
    // restores it for the same angles, and the slope changes sign so that the advance still goes
    // the same way in space.
    if (trafo.isInflection()) {
        image.invertDirection();
        advance = -advance;
    }
    axis = image;
    slope = advance;
    return true;
}

bool addHelixBox(QEL_BoundingBox3d& box, QEL_Line3d const& axis, QEL_3dPoint const& p, double slope, double lo,
                 double hi)
{
    QEL_3dPoint foot;
    QEL_3dVector r, w;
    if (!getAxisFrame(axis, p, foot, r, w))
        return false;
    // The slope times the axis direction is the drift per radian; with slope 0 it vanishes and the
    // helix is a circular arc.
    return addSweepBox<QEL_BoundingBox3d, QEL_3dPoint, QEL_3dVector, 3>(box, foot, r, w, slope * axis.getDirection(),
                                                                          lo, hi);
}

} // namespace qel_detail
