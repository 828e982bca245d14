#include <cmath>

#include "qel/curves/Clothoid.h"
#include "qel/curves/detail/ClothoidKernel.h"
#include "qel/geometry/Curve2dPoint.h"

namespace {

using qel_detail::clothoid::HALF_PI;
using qel_detail::clothoid::PI;

constexpr double TWO_PI = 2.0 * PI;
// The chord of the trial may miss the given one by this angle.
constexpr double ANGLE_TOLERANCE = 1.745329252e-05;
constexpr double POINT_TOLERANCE = 1e-12;
constexpr int MAX_STEPS = 300;

// Finite and not the unset value.
template <class V>
bool isFinite(V const& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && v.x != QEL_UNSET && v.y != QEL_UNSET;
}

// A turn brought into [0, 2 pi); false for a turn that is not finite.
bool reduceTurn(double& turn)
{
    if (!std::isfinite(turn))
        return false;
    turn = std::fmod(turn, TWO_PI);
    if (turn < 0.0)
        turn += TWO_PI;
    return true;
}

// The clothoid parameter that turns the tangent by theta from the inflection point.
double parameterOfTurn(double theta) { return std::sqrt(theta / HALF_PI); }

// The trial clothoid through the origin with the current arguments; its limits are its domain.
QEL_Clothoid2d trial(double A, double angle, bool clockwise, QEL_Interval const& limits)
{
    return QEL_Clothoid2d(QEL_2dPoint::Origin, A, angle, clockwise, limits, limits);
}

// The angle by which the trial's chord misses the given chord d; false when the trial cannot be
// evaluated.
bool chordMiss(QEL_Clothoid2d const& c, QEL_2dVector const& d, double& delta)
{
    QEL_2dPoint start;
    QEL_2dPoint end;
    const QEL_Interval domain = c.getDomain();
    if (!c.evalPointAt(domain[0], start) || !c.evalPointAt(domain[1], end))
        return false;
    delta = (end - start).SignedAngle(d);
    return std::isfinite(delta);
}

// Pairs (angle, miss) of the secant iteration.
struct Slot {
    double angle;
    double delta;
};

} // namespace

bool QEL_Clothoid2d::evalParameter(QEL_Curve2dPoint const& first, QEL_Curve2dPoint const& second,
                                   QEL_2dPoint& center, double& A, double& angle, bool& clockwise,
                                   QEL_Interval& limits)
{
    if (first.getDerivativeDepth() < 1 || second.getDerivativeDepth() < 1)
        return false;
    const QEL_2dPoint p0 = first.Position();
    const QEL_2dPoint p1 = second.Position();
    if (!isFinite(p0) || !isFinite(p1))
        return false;
    const QEL_2dVector d = p1 - p0;
    if (!isFinite(d) || d.LengthSqr() < POINT_TOLERANCE)
        return false;
    const double chord = d.Length();
    const QEL_2dVector t0 = first.getDirection();
    const QEL_2dVector direction1 = second.getDirection();
    if (!isFinite(t0) || !isFinite(direction1))
        return false;
    const QEL_2dVector u = -direction1;
    const double c0 = CrossProduct(t0, d);
    const double c1 = CrossProduct(d, u);
    const double e0 = t0 * d;
    const double e1 = d * u;
    if (std::fabs(c0) < POINT_TOLERANCE && std::fabs(c1) < POINT_TOLERANCE)
        return false;
    const double phiT = t0.Angle();
    const double phiU = u.Angle();

    // Starting turns from the inflection point to the start (thetaS) and to the end (thetaE).
    double thetaS;
    double thetaE;
    if (c0 * c1 <= 0.0) {
        // S-shaped: the directions on opposite sides of the chord.
        const double beta = t0.Angle(d);
        const double alpha = d.Angle(u);
        clockwise = c0 > c1;
        thetaS = 1.25 * beta + 0.25 * alpha;
        thetaE = 0.25 * beta + 1.25 * alpha;
    } else if (e0 * e1 <= 0.0) {
        // C-shaped with one direction pointing backwards.
        const double turn = TWO_PI - t0.Angle(u);
        clockwise = e0 * c0 < 0.0;
        thetaS = e0 > 0.0 ? 0.0 : turn;
        thetaE = e1 > 0.0 ? 0.0 : turn;
    } else {
        // C-shaped with both directions forwards.
        const double turn = t0.Angle(u);
        clockwise = c0 > c1;
        thetaS = std::fabs(c1) > std::fabs(c0) ? 0.0 : turn;
        thetaE = std::fabs(c0) > std::fabs(c1) ? 0.0 : turn;
    }
    const double sigma = clockwise ? -1.0 : 1.0;
    limits = QEL_Interval(-parameterOfTurn(thetaS), parameterOfTurn(thetaE));
    angle = phiT - sigma * thetaS;
    A = 1.0;

    double delta;
    if (!chordMiss(trial(A, angle, clockwise, limits), d, delta))
        return false;

    if (std::fabs(delta) > ANGLE_TOLERANCE) {
        bool straddling = limits[0] < 0.0 && limits[1] > 0.0;
        Slot a{angle, delta};
        Slot b{angle, delta};
        for (int k = 0; k < MAX_STEPS; ++k) {
            if (k == 0) {
                a = Slot{angle, delta};
                if (straddling) {
                    angle += delta;
                } else {
                    angle -= delta / 2.0;
                    if (sigma * (phiT - angle) < 0.0 || sigma * (phiU - angle) < 0.0) {
                        angle += 1.5 * delta;
                        straddling = true;
                    }
                }
            } else {
                if (k == 1) {
                    b = Slot{angle, delta};
                } else if (a.delta * b.delta < 0.0) {
                    // Keep the bracket.
                    (a.delta * delta > 0.0 ? a : b) = Slot{angle, delta};
                } else {
                    (std::fabs(a.delta) > std::fabs(b.delta) ? a : b) = Slot{angle, delta};
                }
                const double denominator = b.delta - a.delta;
                if (denominator == 0.0)
                    return false;
                angle = (a.angle * b.delta - b.angle * a.delta) / denominator;
            }
            if (!std::isfinite(angle))
                return false;

            double turnS = sigma * (phiT - angle);
            double turnE = sigma * (phiU - angle);
            if (!reduceTurn(turnS) || !reduceTurn(turnE))
                return false;
            const double lower = straddling || limits[0] < 0.0 ? -parameterOfTurn(turnS) : parameterOfTurn(turnS);
            const double upper = straddling || limits[1] > 0.0 ? parameterOfTurn(turnE) : -parameterOfTurn(turnE);
            limits = QEL_Interval(lower, upper);
            if (lower > upper)
                return false;
            if (!chordMiss(trial(A, angle, clockwise, limits), d, delta)) {
                delta = QEL_UNSET;
                break;
            }
            if (std::fabs(delta) < ANGLE_TOLERANCE)
                break;
        }
    }

    // Scale the trial to the chord and place it between the two points.
    QEL_2dPoint start;
    QEL_2dPoint end;
    QEL_Clothoid2d unit = trial(1.0, angle, clockwise, limits);
    if (!unit.evalPointAt(limits[0], start) || !unit.evalPointAt(limits[1], end))
        return false;
    A = chord / Dist(start, end);
    const QEL_Clothoid2d scaled = trial(A, angle, clockwise, limits);
    if (!scaled.evalPointAt(limits[0], start) || !scaled.evalPointAt(limits[1], end))
        return false;
    center = QEL_2dPoint::Origin + ((p0 - start) + (p1 - end)) / 2.0;
    // Positions near the end of the doubles can still overflow in the center.
    return scaled.isValid() && isFinite(center) && std::fabs(delta) < ANGLE_TOLERANCE;
}
