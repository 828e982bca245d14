#pragma once

// What the angle-parameterised kinds share (ellipses, the helix, the surfaces of revolution, the
// helix and tubular surfaces): the tie between angle and parameter, their exact NURBS arcs, the
// derivative cycle of an angle and the exact box of a swept point.

#include <cmath>
#include <cstddef>

#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"

class QEL_3dPoint;
class QEL_3dVector;
class QEL_BoundingBox3d;
class QEL_Line3d;
class QEL_Transformation3d;

namespace qel_detail {

/// Finite and neither the unset value nor its negative (which stands for minus infinity).
inline bool isFiniteValue(double v) { return std::isfinite(v) && v != QEL_UNSET && v != QEL_UNSET_NEGATIVE; }

/// A point or vector of n such values.
template <class P>
bool isFinitePoint(P const& p, std::size_t n)
{
    for (std::size_t c = 0; c < n; ++c)
        if (!isFiniteValue(p[c]))
            return false;
    return true;
}

/// Angle limits [a0, a1] in radians, which may run backwards and exceed a full turn, tied linearly
/// to an increasing parameter domain [d0, d1]; the angle is the parameter itself when the two
/// intervals are equal end for end. With the snap tolerance of the angle direction.
class AngleParameter {
public:
    static constexpr double FULL_TURN = 6.283185307179586;
    static constexpr double DEFAULT_SNAP_TOLERANCE = 1.1920928955078125e-7;
    /// Lengths at or below this count as collapsed.
    static constexpr double SMALL_LENGTH = 1.490116119385e-8;
    /// Arcs of the exact NURBS forms and spans of the fit knot vectors: counts above this are
    /// refused, since such forms would take memory without bound.
    static constexpr std::size_t MAX_COUNT = std::size_t(1) << 20;

    /// A full turn: [0, 2 pi] for both intervals.
    AngleParameter() : AngleParameter(0.0, FULL_TURN) {}
    /// Limits [a0, a1]; domain [a0, a1], or [-a0, -a1] when a0 > a1, so that it increases.
    AngleParameter(double a0, double a1)
        : m_limits(a0, a1), m_domain(a0 > a1 ? QEL_Interval(-a0, -a1) : QEL_Interval(a0, a1))
    {
    }
    /// As passed, unchecked.
    AngleParameter(QEL_Interval const& limits, QEL_Interval const& domain) : m_limits(limits), m_domain(domain) {}

    QEL_Interval const& getLimits() const { return m_limits; }
    QEL_Interval const& getDomain() const { return m_domain; }
    double getSnapTolerance() const { return m_snap; }
    void setSnapTolerance(double tol);

    /// Limits and domain set and finite with finite spans above minLength, the domain increasing.
    bool isProper(double minLength = 0.0) const;

    /// The angle at parameter t.
    double angleAt(double t) const
    {
        if (m_domain == m_limits)
            return t;
        return m_limits.getValueAtBarycentricCoordinate(m_domain.getBarycentricCoordinateOf(t));
    }
    /// dangle / dt, 1 when the angle is the parameter.
    double factor() const
    {
        if (m_domain == m_limits)
            return 1.0;
        return (m_limits[1] - m_limits[0]) / (m_domain[1] - m_domain[0]);
    }
    /// t moved onto a domain end within the snap tolerance. False for a t that is not finite or
    /// unset, and for one outside the domain unless outside evaluation is on.
    bool snap(double& t, bool outside) const;

    /// The limits span a full turn within tol (an angle): tol > |2 pi - length|.
    bool isFullTurn(double tol) const;

    /// The edits refuse unset, non-finite, collapsed and decreasing ranges and leave everything as
    /// it was when they fail.
    /// The same angles over a new domain; the snap tolerance scales with the domain.
    bool setDomain(QEL_Interval const& range);
    /// Part of the domain; ends within the snap tolerance of the domain's keep their angles.
    bool trim(QEL_Interval const& range);
    /// A range containing the domain, the angles extrapolated; whether the domain itself is
    /// refused.
    bool extend(QEL_Interval const& range, bool sameRefused);
    /// The limits swap their ends, the domain becomes [-d1, -d0].
    bool revert();
    /// A full turn starting at parameter t, the angle there kept.
    bool shiftSeam(double t);

    /// The identity mapping of the domain, [d0, d1], into both lists when both are given.
    void getIdentityMapping(QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) const;

    bool isEqual(AngleParameter const& other, double tol) const
    {
        return m_limits.isEqual(other.m_limits, tol) && m_domain.isEqual(other.m_domain, tol);
    }

    /// Cubic over the domain with one span per pi/4 of angle, cyclic when closed; empty for limits
    /// that are not proper or more than MAX_COUNT spans.
    QEL_KnotVector getFitKnotVector(bool closed) const;

    /// The number of rational quadratic arcs of at most a third of a turn for the limits; 0 when
    /// it would exceed MAX_COUNT or the limits are not finite.
    std::size_t getArcCount() const;

private:
    QEL_Interval m_limits;
    QEL_Interval m_domain;
    double m_snap = DEFAULT_SNAP_TOLERANCE;
};

/// The stored knots 0, 0, 1, 1, ..., m, m of m double-knotted quadratic arcs.
void getArcKnots(std::size_t m, QEL_ListOfDouble& knots);

/// The 2m + 1 control points of the exact form of the limits in m arcs, as coefficients: point i
/// is centre + c x + s y with weight w. Calls put(i, c, s, w) in order while it returns true;
/// whether every call did.
template <class Put>
bool forEachArcControlPoint(QEL_Interval const& limits, std::size_t m, Put const& put)
{
    const double a0 = limits[0];
    const double a1 = limits[1];
    const double delta = (a1 - a0) / static_cast<double>(m);
    const double h = delta / 2.0;
    const double ch = std::cos(h);
    for (std::size_t k = 0; k < m; ++k) {
        const double b = a0 + static_cast<double>(k) * delta;
        if (!put(2 * k, std::cos(b), std::sin(b), 1.0) ||
            !put(2 * k + 1, std::cos(b + h) / ch, std::sin(b + h) / ch, ch))
            return false;
    }
    return put(2 * m, std::cos(a1), std::sin(a1), 1.0);
}

/// The j-th derivative with respect to the angle of cos(t) x + sin(t) y, from rho = cos x + sin y
/// and omega = -sin x + cos y: rho, omega, -rho, -omega, repeating.
template <class V>
V angleDerivative(std::size_t j, V const& rho, V const& omega)
{
    switch (j % 4) {
    case 0: return rho;
    case 1: return omega;
    case 2: return -rho;
    default: return -omega;
    }
}

/// Derivatives 1..n with respect to the parameter of a point moving with cos(theta) x + sin(theta)
/// y (rho and omega as for angleDerivative) plus a term linear in theta whose first derivative is
/// linear: f^k times the k-th angle derivative, into out + N k. The power of f is built by
/// repeated multiplication.
template <std::size_t N, class V>
void writeAngleDerivatives(double* out, std::size_t n, double f, V const& rho, V const& omega, V const& linear)
{
    double fk = 1.0;
    for (std::size_t k = 1; k <= n; ++k) {
        fk *= f;
        V v = angleDerivative(k, rho, omega);
        if (k == 1)
            v += linear;
        v *= fk;
        for (std::size_t c = 0; c < N; ++c)
            out[N * k + c] = v[c];
    }
}

/// Every value finite and set.
bool allFinite(double const* values, std::size_t n);

/// Position and n derivatives at parameter t (snapped already) of the sweep
/// centre + cos(theta) x + sin(theta) y + theta S, theta the angle of t, into out (N doubles each);
/// whether every value written is finite.
template <std::size_t N, class P, class V>
bool evaluateSweep(AngleParameter const& angles, double t, P const& centre, V const& x, V const& y, V const& S,
                   double* out, std::size_t n)
{
    const double theta = angles.angleAt(t);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const V rho = c * x + s * y;
    const V omega = c * y - s * x;
    const P p = centre + (rho + theta * S);
    for (std::size_t k = 0; k < N; ++k)
        out[k] = p[k];
    writeAngleDerivatives<N>(out, n, angles.factor(), rho, omega, S);
    return allFinite(out, N * (n + 1));
}

/// The angles in (lo, hi) at which coordinate r cos t + w sin t + S t may be extreme: for each
/// critical family t0 + j pi (t0 = 0 always among them) the first two and the last two members
/// inside. Writes at most 12 angles; returns their number.
std::size_t getSweepCandidates(double r, double w, double S, double lo, double hi, double* angles);

/// The exact box of the sweep A + cos(t) r + sin(t) w + t S over t in [lo, hi] added to box;
/// false, with the box left as far as it got, when a point of it is not finite.
template <class Box, class P, class V, std::size_t N>
bool addSweepBox(Box& box, P const& A, V const& r, V const& w, V const& S, double lo, double hi)
{
    bool finite = true;
    const auto add = [&](double t) {
        const P p = A + (std::cos(t) * r + std::sin(t) * w + t * S);
        for (std::size_t c = 0; c < N; ++c)
            finite = finite && isFiniteValue(p[c]);
        box.expandBy(p);
    };
    add(lo);
    add(hi);
    double angles[12];
    for (std::size_t k = 0; k < N; ++k) {
        const std::size_t n = getSweepCandidates(r[k], w[k], S[k], lo, hi, angles);
        for (std::size_t i = 0; i < n; ++i)
            add(angles[i]);
    }
    return finite;
}

/// The foot of p on the axis, r = p - foot and w = d x r (r turned a quarter about the axis);
/// false for an axis that is not valid.
bool getAxisFrame(QEL_Line3d const& axis, QEL_3dPoint const& p, QEL_3dPoint& foot, QEL_3dVector& r,
                  QEL_3dVector& w);

/// The axis and slope of a screw motion's image under a similarity: the axis transformed, the
/// slope scaled with it, and under a reflection both reversed, so that the image turns the same
/// way about the new direction. Both are left as they were when the axis cannot be transformed.
bool transformScrewAxis(QEL_Transformation3d const& trafo, QEL_Line3d& axis, double& slope);

/// The exact box of the helix through p about the axis with the slope over the angles [lo, hi]
/// added to box (for slope 0 the circular arc; a point on the axis sweeps a segment or stays a
/// point); false for an axis that is not valid or a point of the box that is not finite.
bool addHelixBox(QEL_BoundingBox3d& box, QEL_Line3d const& axis, QEL_3dPoint const& p, double slope, double lo,
                 double hi);

} // namespace qel_detail
