/*
 * Builds blend curves between two end points with tangents: a segment, arc or clothoid, a rational
 * cubic derived from that clothoid's curvature, or a conic shaped by rho. The planar overloads do
 * the geometry. The space overloads go through inWorkingPlane, which picks a plane through the
 * chord, maps both ends into it, calls the planar overload and places the curve back in space.
 * Both end directions point into the blend, so the clothoid code negates the second one to get the
 * direction of travel.
 */
#include "qel/utils/CreationUtils.h"

#include "qel/curves/Clothoid.h"
#include "qel/curves/Ellipse2d.h"
#include "qel/curves/Ellipse3d.h"
#include "qel/math/AlgebraUtils.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/utils/detail/BlendCurves.h"

#include <cmath>

namespace {

using Plane2 = qel_detail::BlendSpace<2>;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSqrtPi = 1.772453850905516;
// Tangents within this angle of the chord count as along it (0.001 degree).
constexpr double kChordAngle = 1.745329252e-05;
// Compared with a squared distance, so ends closer than 1e-6 are refused.
constexpr double kChordTolerance = 1e-12;
constexpr double kRightAngleCosine = 1e-12;

// Positive when b lies counterclockwise of a, zero when the two are parallel.
double cross(QEL_2dVector const& a, QEL_2dVector const& b) { return a.x * b.y - a.y * b.x; }

// Both points carry a tangent and lie apart; their positions and directions are finite.
bool isBlendable(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end)
{
    if (start.getDerivativeDepth() < 1 || end.getDerivativeDepth() < 1)
        return false;
    if (!qel_detail::isFinitePoint(start.Position(), 2) || !qel_detail::isFinitePoint(end.Position(), 2) ||
        !qel_detail::isFinitePoint(start.getDirection(), 2) || !qel_detail::isFinitePoint(end.getDirection(), 2))
        return false;
    const QEL_2dVector D = end.Position() - start.Position();
    return D * D >= kChordTolerance;
}

// The circle about the centre of radius |R| from start to end, turning the way sigma0 says.
bool circleBlend(QEL_2dPoint const& ps, QEL_2dPoint const& pe, QEL_2dVector const& t0, QEL_2dVector const& t1,
                 double sigma0, QEL_Curve2d_ptr& result)
{
    const QEL_2dVector D = pe - ps;
    const double h = (D * D) / 2.0;
    // On an arc the chord makes equal angles with both tangents, and either quotient is the signed
    // radius; the mean evens out the difference the caller tolerates. With t0 = (0, 1), D = (2, 0)
    // and t1 = (0, -1), h is 2, both cross products are -2 and R is -1.
    const double R = (h / cross(D, t1) + h / cross(t0, D)) / 2.0;
    const QEL_2dPoint centre = ((ps + R * t0.perpendicular()) + (pe + R * t1.perpendicular())) / 2.0;
    const double phi0 = (ps - centre).Angle();
    double phi1 = (pe - centre).Angle();
    // The end angle may lie on the wrong side of the start angle. Counterclockwise, 3.0 and 1.0
    // become 3.0 and about 7.283; a clockwise arc needs a falling interval instead.
    if (sigma0 > 0.0 && phi0 > phi1)
        phi1 += kTwoPi;
    else if (sigma0 < 0.0 && phi0 < phi1)
        phi1 -= kTwoPi;
    // A tangent exactly parallel to the chord makes a quotient infinite, which is refused here.
    const double radius = std::fabs(R);
    if (!qel_detail::isFiniteValue(radius) || !(radius > 0.0) || !qel_detail::isFinitePoint(centre, 2))
        return false;
    QEL_Ellipse2d_ptr circle;
    circle.Create(new QEL_Ellipse2d(centre, radius * QEL_2dVector::XAxis, radius * QEL_2dVector::YAxis,
                                    QEL_Interval(phi0, phi1), QEL_Interval::Unit));
    if (!circle->isValid())
        return false;
    result = circle;
    return true;
}

// Lifts a planar construction into the plane that the two space points span.
template <class Planar>
bool inWorkingPlane(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end, QEL_Curve3d_ptr& result,
                    Planar planar)
{
    if (start.getDerivativeDepth() < 1 || end.getDerivativeDepth() < 1)
        return false;
    const QEL_3dPoint ps = start.Position();
    const QEL_3dPoint pe = end.Position();
    if (!qel_detail::isFinitePoint(ps, 3) || !qel_detail::isFinitePoint(pe, 3))
        return false;
    const QEL_3dVector D = pe - ps;
    const QEL_3dVector N0 = CrossProduct(start.getDirection(), D);
    const QEL_3dVector N1 = CrossProduct(D, end.getDirection());
    // With both directions on the same side of the chord the two normals oppose and would cancel
    // in a sum, so their difference is taken: (0, 0, -1) and (0, 0, 1) give (0, 0, -2).
    QEL_3dVector normal = N0 * N1 < 0.0 ? N0 - N1 : N0 + N1;
    const double DD = D * D;
    if (!qel_detail::isFinitePoint(normal, 3) || !qel_detail::isFiniteValue(DD) || !(DD > 0.0))
        return false;
    // The plane holds the chord whatever the rounding of the normal, so that both positions lie
    // in it and the planar blend ends at them (twice, for a normal that nearly vanishes).
    for (int pass = 0; pass < 2; ++pass)
        normal -= ((normal * D) / DD) * D;
    if (!(normal.LengthSqr() > 0.0)) {
        // Both tangents along the chord: any plane through the chord holds them.
        const QEL_3dVector axis = std::fabs(D.x) <= std::fabs(D.y) && std::fabs(D.x) <= std::fabs(D.z)
                                      ? QEL_3dVector::XAxis
                                      : (std::fabs(D.y) <= std::fabs(D.z) ? QEL_3dVector::YAxis : QEL_3dVector::ZAxis);
        // The axis along which D is smallest is never parallel to D, so the product does not
        // vanish: D = (3, 1, 2) selects the y axis.
        normal = CrossProduct(D, axis);
    }
    const QEL_Plane plane(ps + 0.5 * D, normal);
    if (!plane.isValid())
        return false;
    const auto toPlane = [&plane](QEL_Curve3dPoint const& X, QEL_Curve2dPoint& planarPoint) {
        double u, v, du, dv;
        // Adding the derivative to the plane's origin makes it a point whose plane coordinates are
        // those of the vector; its part along the normal drops out. Only the first derivative is
        // carried over.
        if (!plane.getClosestPoint(X.Position(), u, v) ||
            !plane.getClosestPoint(plane.getOrigin() + X.Derivative(1), du, dv))
            return false;
        planarPoint = QEL_Curve2dPoint(QEL_2dPoint(u, v), QEL_2dVector(du, dv));
        return true;
    };
    QEL_Curve2dPoint s2, e2;
    QEL_Curve2d_ptr curve;
    if (!toPlane(start, s2) || !toPlane(end, e2) || !planar(s2, e2, curve))
        return false;
    QEL_Curve3d_ptr placed;
    // The space curve takes the kind of the planar one, and a kind other than these three fails.
    if (curve.IsAKindOf("QEL_NurbsCurve2d"))
        placed.Create(new QEL_NurbsCurve3d(plane, QEL_NurbsCurve2d_ptr(curve)));
    else if (curve.IsAKindOf("QEL_Ellipse2d"))
        placed.Create(new QEL_Ellipse3d(plane, QEL_Ellipse2d_ptr(curve)));
    else if (curve.IsAKindOf("QEL_Clothoid2d"))
        placed.Create(new QEL_Clothoid3d(plane, QEL_Clothoid2d_ptr(curve)));
    else
        return false;
    if (placed.IsNull() || !placed->isValid())
        return false;
    // nurbs is null for an ellipse or a clothoid, so the control point test concerns NURBS curves
    // alone. result is assigned last, so a failure leaves it as it was.
    const QEL_NurbsCurve3d_ptr nurbs(placed);
    if (!nurbs.IsNull() && !qel_detail::hasFiniteControlPoints<qel_detail::BlendSpace<3>>(*nurbs))
        return false;
    result = placed;
    return true;
}

} // namespace

bool QEL_CreationUtils::createClothoidBlendCurve(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end,
                                                 QEL_Curve2d_ptr& result)
{
    if (!isBlendable(start, end))
        return false;
    const QEL_2dPoint ps = start.Position();
    const QEL_2dPoint pe = end.Position();
    const QEL_2dVector D = pe - ps;
    const QEL_2dVector t0 = start.getDirection();
    const QEL_2dVector t1 = -end.getDirection();
    if (t0.Angle(D) < kChordAngle && D.Angle(t1) < kChordAngle) {
        return qel_detail::handOver<QEL_NurbsCurve2d_ptr>(result, [&](QEL_NurbsCurve2d_ptr& segment) {
            segment.Create(new QEL_NurbsCurve2d(ps, pe, QEL_Interval::Unit));
            return segment->isValid();
        });
    }
    // The signed turns from the start tangent to the chord and from the chord to the end tangent.
    // Equal turns belong to an arc: tangents along (1, 1) and (1, -1) with the chord along (1, 0)
    // give -45 degrees twice. Unequal ones need the changing curvature of a clothoid.
    const double sigma0 = t0.SignedAngle(D);
    const double sigma1 = D.SignedAngle(t1);
    if (std::fabs(sigma0 - sigma1) < kChordAngle)
        return circleBlend(ps, pe, t0, t1, sigma0, result);
    QEL_2dPoint centre;
    double A, angle;
    bool clockwise;
    QEL_Interval limits;
    if (!QEL_Clothoid2d::evalParameter(start, end, centre, A, angle, clockwise, limits))
        return false;
    return qel_detail::handOver<QEL_Clothoid2d_ptr>(result, [&](QEL_Clothoid2d_ptr& clothoid) {
        clothoid.Create(new QEL_Clothoid2d(centre, A, angle, clockwise, limits, QEL_Interval::Unit));
        return clothoid->isValid();
    });
}

bool QEL_CreationUtils::createClothoidBlendCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                                 QEL_Curve3d_ptr& result)
{
    using Planar = bool (*)(QEL_Curve2dPoint const&, QEL_Curve2dPoint const&, QEL_Curve2d_ptr&);
    // The name is overloaded and a template parameter cannot be deduced from an overload set, so
    // the cast selects the planar version.
    return inWorkingPlane(start, end, result, static_cast<Planar>(&createClothoidBlendCurve));
}

bool QEL_CreationUtils::createApproxClothoidBlendCurve(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end,
                                                       QEL_Curve2d_ptr& result)
{
    constexpr double tau = 1e-12;
    if (start.getDerivativeDepth() < 1 || end.getDerivativeDepth() < 1)
        return false;
    QEL_2dPoint centre;
    double a, angle;
    bool clockwise;
    QEL_Interval limits;
    if (!QEL_Clothoid2d::evalParameter(start, end, centre, a, angle, clockwise, limits))
        return false;
    // The signed curvature of that clothoid, its rate along arc length and its end values.
    const double sigma = clockwise ? -1.0 : 1.0;
    // With a = 2, counterclockwise, and limits 0.5 and 1, kp is 0.25, k about 0.886, and the end
    // curvatures are about 0.443 and 0.886.
    const double kp = sigma / (a * a);
    const double k = sigma * kSqrtPi / a;
    const double k0 = k * limits[0];
    const double k1 = k * limits[1];

    const QEL_2dPoint ps = start.Position();
    const QEL_2dPoint pe = end.Position();
    const QEL_2dVector D = pe - ps;
    const QEL_2dVector t0 = start.getDirection();
    const QEL_2dVector t1 = -end.getDirection();
    const double c0 = cross(t0, D), c1 = cross(D, t1), e0 = t0 * D, e1 = D * t1;
    const double c01 = cross(t0, t1), e01 = t0 * t1;
    // c0 and c1 are divisors below, so a tangent along the chord fails here, where
    // createClothoidBlendCurve can return a segment. Coincident ends fail too, and the negated
    // comparisons also catch NaN.
    if (!(std::fabs(c0) >= tau) || !(std::fabs(c1) >= tau))
        return false;
    const double F0 = 3.0 * k0 * ((c1 / c0) * k0 - c01) + kp * c1;
    const double F1 = 3.0 * k1 * ((c0 / c1) * k1 - c01) - kp * c0;
    if (!(std::fabs(F0) >= tau) || !(std::fabs(F1) >= tau))
        return false;
    const double G0 = (e0 * c01 - e01 * c0) * (2.0 * c1 / c0) * k0;
    const double G1 = (e1 * c01 - e01 * c1) * (2.0 * c0 / c1) * k1;
    const double P = F0 * F1;
    const double H = G0 - G1;
    QEL_ListOfDouble roots;
    // The unknown r stands for u * F1, so one root settles both end weights: u directly, then v
    // through H and F0.
    QEL_AlgebraUtils::findRoots(4.5 * k0 * k1 * P * P, -(P - 9.0 * k0 * k1 * H) * P,
                                4.5 * k0 * k1 * H * H - (G0 + H) * P, -G0 * H, 0.2222222222222222 * c0 * c1, roots,
                                true);
    bool found = false;
    double r = 0.0;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        // u = r / F1 must be positive, which drops roots of the other sign. Of the rest the one
        // nearest F1 wins, that is u closest to 1: for F1 = 2 and the roots -1, 1.5 and 5 it is
        // 1.5, with u = 0.75.
        if (!(roots[i] / F1 > 0.0))
            continue;
        if (!found || std::fabs(F1 - roots[i]) < std::fabs(F1 - r)) {
            r = roots[i];
            found = true;
        }
    }
    if (!found)
        return false;
    const double u = r / F1;
    if (!(std::fabs(u * H + F0) >= tau))
        return false;
    const double v = r / (u * H + F0);
    const double m0 = (1.5 * k0 / u + c01) / c0;
    const double m1 = (1.5 * k1 / v + c01) / c1;
    // The four values become weights, and 1 / m1 and 1 / m0 are also the distances of the inner
    // control points from the ends. Being positive, they put those points on the proper side along
    // the tangents and keep the denominator from vanishing.
    if (!(u > 0.0 && m1 > 0.0 && m0 > 0.0 && v > 0.0))
        return false;
    ListOfQEL_2dPoint points;
    points.Append(ps);
    points.Append(ps + (1.0 / m1) * t0);
    points.Append(pe - (1.0 / m0) * t1);
    points.Append(pe);
    // A common factor in the weights leaves the curve unchanged. The fourth root of their product
    // brings that product to 1: 1, 2, 8, 1 give omega = 2 and the weights 0.5, 1, 4, 0.5.
    const double omega = std::pow(m1 * u * m0 * v, 0.25);
    QEL_ListOfDouble weights;
    for (double w : {u, m1, m0, v})
        weights.Append(w / omega);
    return qel_detail::handOver<QEL_NurbsCurve2d_ptr>(result, [&](QEL_NurbsCurve2d_ptr& curve) {
        return qel_detail::makeBezierCurve<Plane2>(points, &weights, curve);
    });
}

bool QEL_CreationUtils::createApproxClothoidBlendCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                                       QEL_Curve3d_ptr& result)
{
    using Planar = bool (*)(QEL_Curve2dPoint const&, QEL_Curve2dPoint const&, QEL_Curve2d_ptr&);
    return inWorkingPlane(start, end, result, static_cast<Planar>(&createApproxClothoidBlendCurve));
}

bool QEL_CreationUtils::createConicBlendCurve(QEL_Curve2dPoint const& start, QEL_Curve2dPoint const& end,
                                              double rho, QEL_Curve2d_ptr& result)
{
    if (!isBlendable(start, end))
        return false;
    const QEL_2dPoint ps = start.Position();
    const QEL_2dPoint pe = end.Position();
    // Both lines run from an end into the blend, so the end direction is used here without a
    // change of sign.
    const QEL_Line2d L0(ps, start.getDirection());
    const QEL_Line2d L1(pe, end.getDirection());
    const double c = L0.getDirection() * L1.getDirection();
    // A corner sharper than a right angle. Right angles themselves pass also with the rounding
    // of directions that were mapped into a plane.
    if (c > kRightAngleCosine)
        return false;
    QEL_2dPoint T;
    double s0, s1;
    // Positive line parameters mean that the tangents meet ahead of both ends. A T behind an end
    // would make the curve leave against its tangent.
    if (!L0.getIntersectionPoint(L1, T) || !L0.getClosestPoint(T, s0) || !L1.getClosestPoint(T, s1) || !(s0 > 0.0) ||
        !(s1 > 0.0))
        return false;
    const double d0 = ps.Dist(T);
    const double d1 = pe.Dist(T);
    if (!(d0 >= 0.001) || !(d1 >= 0.001))
        return false;
    const double dmin = std::fmin(d0, d1);
    const double dmax = std::fmax(d0, d1);
    // c is the cosine of the corner angle at T. For dmin = 1, dmax = 2 and c = -0.5, wA is about
    // 0.791 and wB is 1.0. Equal lengths or a right angle make the two agree, and rho then has no
    // effect; both together give a quarter circle.
    const double wA = std::sqrt((dmax - dmin * c) / dmax) * 0.7071067811865476;
    const double wB = std::sqrt((dmin - dmax * c) / dmin) * 0.7071067811865476;
    ListOfQEL_2dPoint points;
    points.Append(ps);
    points.Append(T);
    points.Append(pe);
    QEL_ListOfDouble weights;
    weights.Append(1.0);
    // rho = 0 selects wA and rho = 1 selects wB; 0.5 mixes the values above to about 0.895. As the
    // end weights are 1, this one alone shapes the conic, and a larger value draws it towards T.
    weights.Append((1.0 - rho) * wA + rho * wB);
    weights.Append(1.0);
    return qel_detail::handOver<QEL_NurbsCurve2d_ptr>(result, [&](QEL_NurbsCurve2d_ptr& curve) {
        return qel_detail::makeBezierCurve<Plane2>(points, &weights, curve);
    });
}

bool QEL_CreationUtils::createConicBlendCurve(QEL_Curve3dPoint const& start, QEL_Curve3dPoint const& end,
                                              double rho, QEL_Curve3d_ptr& result)
{
    // inWorkingPlane passes on just two points and a result, so the lambda carries rho.
    return inWorkingPlane(start, end, result, [rho](QEL_Curve2dPoint const& s, QEL_Curve2dPoint const& e,
                                                    QEL_Curve2d_ptr& planar) {
        return createConicBlendCurve(s, e, rho, planar);
    });
}
