#include "qel/geometry/Deviation.h"

#include <cmath>

namespace {

// A direction or normal of squared length below this is unusable.
constexpr double EPS_DIRECTION = 2.220446049250313e-16;
// Angles below this count as 0.
constexpr double EPS_ANGLE = 1e-5;
// Curvatures and curvature vector lengths up to this count as zero.
constexpr double EPS_CURVATURE = 0.0001;
// An auxiliary vector shorter than this before normalisation is taken as zero.
constexpr double EPS_LENGTH = 1e-12;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double PI = 3.141592653589793;

template <class C>
bool deepEnough(const C& a, const C& b, int depth)
{
    return a.getDerivativeDepth() >= depth && b.getDerivativeDepth() >= depth;
}

// Lines, not rays: an angle above a right angle is folded.
double folded(double a) { return a > HALF_PI ? PI - a : a; }
double angleResult(double a) { return a < EPS_ANGLE ? 0.0 : a; }

template <class C>
double positional(const C& a, const C& b)
{
    if (!deepEnough(a, b, 0))
        return QEL_UNSET;
    return a.Position().Dist(b.Position());
}

template <class V>
double angleBetweenLines(const V& t0, const V& t1)
{
    if (t0 == V::Unset || t1 == V::Unset || t0 * t0 < EPS_DIRECTION || t1 * t1 < EPS_DIRECTION)
        return QEL_UNSET;
    return angleResult(folded(t0.Angle(t1)));
}

template <class V>
double curvatureDifference(const V& k0, const V& k1)
{
    if (k0 == V::Unset || k1 == V::Unset)
        return QEL_UNSET;
    const double l0 = k0.Length(), l1 = k1.Length();
    if (l0 > EPS_CURVATURE && l1 > EPS_CURVATURE)
        return (k0 - k1).Length() / (l0 + l1);
    if (l0 > EPS_CURVATURE)
        return (l0 - EPS_CURVATURE) / (l0 + EPS_CURVATURE);
    if (l1 > EPS_CURVATURE)
        return (l1 - EPS_CURVATURE) / (l1 + EPS_CURVATURE);
    return 0.0;
}

template <class C>
double curvature(const C& a, const C& b)
{
    if (!deepEnough(a, b, 2))
        return QEL_UNSET;
    return curvatureDifference(a.getCurvatureVector(), b.getCurvatureVector());
}

// The point on the curve of midpoints between a curve point and its centre of curvature: its
// position and first two derivatives. At a flat point only the direction in which the curvature
// grows (the part of d3 normal to the tangent, normalised) stands in for the first derivative.
template <class C>
struct MidRadius {
    using Point = typename C::Point;
    using Vector = typename C::Vector;
    Point position;
    Vector d1, d2;
    bool valid = false;

    MidRadius(const C& c, bool withSecond)
    {
        const double k = c.getCurvature();
        // A curvature that cannot be formed says nothing about flatness.
        if (k == QEL_UNSET || std::isnan(k))
            return;
        const Vector D1 = c.Derivative(1);
        if (k > EPS_CURVATURE) {
            const Vector R = c.getRadiusVector();
            const Vector R1 = c.getRadiusVectorDerivative(1);
            const Vector R2 = withSecond ? c.getRadiusVectorDerivative(2) : Vector::Zero;
            if (R == Vector::Unset || R1 == Vector::Unset || R2 == Vector::Unset)
                return;
            position = c.Position() + 0.5 * R;
            d1 = D1 + 0.5 * R1;
            d2 = c.Derivative(2) + 0.5 * R2;
        } else {
            const Vector D3 = c.Derivative(3);
            d1 = (D1 * D1) * D3 - (D1 * D3) * D1;
            double length = 0.0;
            d1.normalize(length);
            if (!(length >= EPS_LENGTH))
                d1 = Vector::Zero;
            position = c.Position();
            d2 = Vector::Zero;
        }
        valid = true;
    }
};

template <class C>
double curvatureRate(const C& a, const C& b)
{
    if (!deepEnough(a, b, 3))
        return QEL_UNSET;
    const MidRadius<C> m0(a, false), m1(b, false);
    if (!m0.valid || !m1.valid)
        return QEL_UNSET;
    const auto X0 = m0.d1, X1 = m1.d1;
    const auto D0 = a.Derivative(1), D1 = b.Derivative(1);
    const bool has0 = X0 * X0 > 0.0, has1 = X1 * X1 > 0.0;
    double angle;
    if (has0 && has1) {
        angle = X0.Angle(X1);
        if (D0 * D1 < 0.0)
            angle = PI - angle;
    } else if (has0) {
        angle = std::fabs(HALF_PI - X0.Angle(D1));
    } else if (has1) {
        angle = std::fabs(HALF_PI - X1.Angle(D0));
    } else {
        angle = folded(D0.Angle(D1));
    }
    return angleResult(angle);
}

template <class C>
double midRadiusCurvature(const C& a, const C& b)
{
    if (!deepEnough(a, b, 4))
        return QEL_UNSET;
    const MidRadius<C> m0(a, true), m1(b, true);
    if (!m0.valid || !m1.valid)
        return QEL_UNSET;
    const C e0(m0.position, m0.d1, m0.d2), e1(m1.position, m1.d1, m1.d2);
    const bool r0 = e0.isRegular(), r1 = e1.isRegular();
    if (r0 && r1)
        return curvature(e0, e1);
    if (!r0 && !r1)
        return 0.0;
    const typename C::Vector K = (r0 ? e0 : e1).getCurvatureVector();
    if (K == C::Vector::Unset)
        return QEL_UNSET;
    const double l = K.Length();
    return l > EPS_CURVATURE ? (l - EPS_CURVATURE) / (l + EPS_CURVATURE) : 0.0;
}

// The measure of the normal sections in the plane through the normal and d.
template <class Measure>
double sections(const QEL_Surface3dPoint& a, const QEL_Surface3dPoint& b, const QEL_3dVector& d, int depth,
                Measure measure)
{
    if (!deepEnough(a, b, depth))
        return QEL_UNSET;
    return measure(a.getSectionCurvePoint(d), b.getSectionCurvePoint(d));
}

// Data that are not numbers fail like missing data.
double checked(double m) { return std::isnan(m) ? QEL_UNSET : m; }

} // namespace

namespace QEL_Deviation {

double G0(const QEL_Curve2dPoint& a, const QEL_Curve2dPoint& b) { return checked(positional(a, b)); }
double G0(const QEL_Curve3dPoint& a, const QEL_Curve3dPoint& b) { return checked(positional(a, b)); }
double G0(const QEL_Surface3dPoint& a, const QEL_Surface3dPoint& b) { return checked(positional(a, b)); }

double G1(const QEL_Curve2dPoint& a, const QEL_Curve2dPoint& b)
{
    return checked(deepEnough(a, b, 1) ? angleBetweenLines(a.getDirection(), b.getDirection()) : QEL_UNSET);
}
double G1(const QEL_Curve3dPoint& a, const QEL_Curve3dPoint& b)
{
    return checked(deepEnough(a, b, 1) ? angleBetweenLines(a.getDirection(), b.getDirection()) : QEL_UNSET);
}
double G1(const QEL_Surface3dPoint& a, const QEL_Surface3dPoint& b)
{
    return checked(deepEnough(a, b, 1) ? angleBetweenLines(a.getNormal(), b.getNormal()) : QEL_UNSET);
}

double G2(const QEL_Curve2dPoint& a, const QEL_Curve2dPoint& b) { return checked(curvature(a, b)); }
double G2(const QEL_Curve3dPoint& a, const QEL_Curve3dPoint& b) { return checked(curvature(a, b)); }
double G2(const QEL_Surface3dPoint& a, const QEL_Surface3dPoint& b, const QEL_3dVector& d)
{
    return checked(sections(a, b, d, 2, curvature<QEL_Curve3dPoint>));
}

double G3(const QEL_Curve2dPoint& a, const QEL_Curve2dPoint& b) { return checked(curvatureRate(a, b)); }
double G3(const QEL_Curve3dPoint& a, const QEL_Curve3dPoint& b) { return checked(curvatureRate(a, b)); }
double G3(const QEL_Surface3dPoint& a, const QEL_Surface3dPoint& b, const QEL_3dVector& d)
{
    return checked(sections(a, b, d, 3, curvatureRate<QEL_Curve3dPoint>));
}

double G4(const QEL_Curve2dPoint& a, const QEL_Curve2dPoint& b) { return checked(midRadiusCurvature(a, b)); }
double G4(const QEL_Curve3dPoint& a, const QEL_Curve3dPoint& b) { return checked(midRadiusCurvature(a, b)); }
double G4(const QEL_Surface3dPoint& a, const QEL_Surface3dPoint& b, const QEL_3dVector& d)
{
    return checked(sections(a, b, d, 4, midRadiusCurvature<QEL_Curve3dPoint>));
}

} // namespace QEL_Deviation
