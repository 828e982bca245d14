/*
 * Finds the point of one surface-like object whose nearest point on another lies farthest away.
 * The shortest overload samples both objects and passes the nets on; the net overload picks the
 * sample with the most distant usable foot and hands its parameters and surrounding ranges to the
 * local search. That search alternates a Newton or ascent step on the first object with a new foot
 * on the second until the movement falls below tolerance or MAX_STEPS is reached. Parameters and
 * jets of both sides must change together, since each step is built from the derivatives at the
 * current pair.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Geometry3d.h"
#include "qel/math/TransformationUtils.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/MaxDistance.h"
#include "qel/utils/detail/OneSidedTargets.h"

#include <cmath>

using qel_detail::DistUtilsAccess;
using namespace qel_detail::dist;

namespace {

using SurfacePair = MaxPair<QEL_3dPoint, QEL_2dPoint, QEL_2dPoint>;

// One object's side of the search: its ranges, parameters and jet.
struct Side {
    // Held by reference, so the SurfaceLike must outlive the Side.
    SurfaceLike const& object;
    QEL_Interval U, V;
    QEL_2dPoint uv;
    // Belongs to uv: whoever changes one has to change the other before the next step is computed.
    SurfaceJet J;
};

// uv clamped into the ranges and, on a face the step left, pulled back onto the face: the foot
// of the surface point there, searched from the current parameters. False when that fails.
bool keepOnObject(Side const& s, QEL_2dPoint& uv)
{
    s.U.ropeValue(uv[0]);
    s.V.ropeValue(uv[1]);
    // Only a clear 1 counts as inside; a point the loop test cannot place is sent through the foot
    // search as well.
    if (!s.object.trimmed() || s.object.active(uv) == 1)
        return true;
    QEL_3dPoint X;
    if (!s.object.surface()->evalPointAt(uv[0], uv[1], X) || !isFinitePoint(X))
        return false;
    // The seed is s.uv, so callers must not store the new parameters in the Side before this call.
    const TargetFoot f = s.object.foot(X, s.uv, s.U, s.V);
    if (f.d < 0.0)
        return false;
    uv = f.uv;
    // The foot replaced the clamped values, so the clamp is repeated to keep the ranges binding.
    s.U.ropeValue(uv[0]);
    s.V.ropeValue(uv[1]);
    return true;
}

// The step of the first object's parameters when the joint Newton step is singular: the ascent
// step of the first surface, bent by its curvature towards the foot, else refined against the
// curvature of the second surface. False when the first surface gives no step.
bool ascentStep(Side const& s1, Side const& s2, QEL_3dVector const& D, QEL_2dPoint& next)
{
    SurfaceJet const &A = s1.J, &B = s2.J;
    const double E1 = A.Su * A.Su, F1 = A.Su * A.Sv, G1 = A.Sv * A.Sv, det1 = E1 * G1 - F1 * F1;
    const double a1 = D * A.Su, b1 = D * A.Sv;
    // The two tangents are parallel or vanish, and a step in space cannot be turned into one in
    // parameters.
    if (det1 <= EPS)
        return false;
    // Solves the 2 by 2 system of the tangents for minus the tangential part of D. With Su =
    // (2,0,0), Sv = (0,1,0) and D = (4,3,0) this gives du = -2, dv = -3 and Vs = (-4,-3,0),
    // straight away from the foot.
    const double du = -(a1 * G1 - b1 * F1) / det1, dv = -(b1 * E1 - a1 * F1) / det1;
    const QEL_3dVector Vs = A.Su * du + A.Sv * dv;
    // No tangential part is left: D is normal to the first surface and there is no direction in
    // which to climb.
    if (Vs * Vs <= EPS)
        return false;
    QEL_3dVector W = A.Suu * (du * du) + A.Suv * (2.0 * du * dv) + A.Svv * (dv * dv);
    W = W - Vs * ((Vs * W) / (Vs * Vs));
    if (W * W > EPS && D * W > 0.0) {
        // D * Vs equals -(Vs * Vs), so f is positive and scales the step without turning it. A
        // squared step of 4 and D * W = 8 halve it.
        const double f = -(D * Vs) / (D * W);
        next = QEL_2dPoint(s1.uv[0] + f * du, s1.uv[1] + f * dv);
        return true;
    }
    // The plain step is stored first, so each early return below still leaves a usable result.
    next = QEL_2dPoint(s1.uv[0] + du, s1.uv[1] + dv);
    const double E2 = B.Su * B.Su, F2 = B.Su * B.Sv, G2 = B.Sv * B.Sv, det2 = E2 * G2 - F2 * F2;
    if (det2 <= EPS)
        return true;
    // The parameter step on the second surface whose image comes closest to Vs, by the same kind
    // of 2 by 2 solve.
    const double eu = ((Vs * B.Su) * G2 - (Vs * B.Sv) * F2) / det2, ev = ((Vs * B.Sv) * E2 - (Vs * B.Su) * F2) / det2;
    const QEL_3dVector V2 = B.Su * eu + B.Sv * ev;
    if (V2 * V2 <= EPS)
        return true;
    QEL_3dVector W2 = B.Suu * (eu * eu) + B.Suv * (2.0 * eu * ev) + B.Svv * (ev * ev);
    W2 = W2 - V2 * ((V2 * W2) / (V2 * V2));
    const QEL_3dVector N1 = CrossProduct(A.Su, A.Sv);
    const double den = N1 * W2;
    QEL_3dPoint Qs;
    if (W2 * W2 <= EPS || std::fabs(den) <= EPS)
        return true;
    // Going sigma along that direction, the second surface's tangent becomes perpendicular to N1
    // to first order, so the two surfaces run parallel there in the direction of the step.
    const double sigma = -(N1 * V2) / den;
    if (!s2.object.surface()->evalPointAt(s2.uv[0] + sigma * eu, s2.uv[1] + sigma * ev, Qs) || !isFinitePoint(Qs))
        return true;
    const QEL_3dVector Ds = Qs - A.P;
    const double x = Ds * A.Su, y = Ds * A.Sv;
    // Turns the tangential part of Ds into parameters. The signs are opposite to those of du and
    // dv because this step goes towards the projection of Qs, not away from the foot.
    next = QEL_2dPoint(s1.uv[0] + (x * G1 - y * F1) / det1, s1.uv[1] + (y * E1 - x * F1) / det1);
    return true;
}

// The object's samples: a surface, face or face set sampled MinSize by MinSize.
void sampleObject(QEL_Geometry3d_ptr const& object, QEL_ListOfDouble& u, QEL_ListOfDouble& v,
                  MatrixOfQEL_3dPoint& net)
{
    const size_t n = QEL_ConstructionUtils::MinSize;
    QEL_ConstructionUtils::getDiscretization(object, u, v, net, nullptr, nullptr, n, n, 0, 0, 0, 0);
}

} // namespace

// Local search from a given pair. The ranges bound it on both sides, and the failure returns leave
// them as the caller passed them.
double QEL_DistUtils::evalMaxDistAsym(QEL_Geometry3d_ptr const& object1, QEL_Geometry3d_ptr const& object2,
                                      QEL_2dPoint const& start1, QEL_2dPoint const& start2, QEL_Interval& uRange1,
                                      QEL_Interval& vRange1, QEL_Interval& uRange2, QEL_Interval& vRange2,
                                      QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    const SurfaceLike g1(object1), g2(object2);
    if (!g1.usable() || !g2.usable())
        return failPair(point1, point2, uv1, uv2);
    Side s1{g1, uRange1, vRange1, start1, {}}, s2{g2, uRange2, vRange2, start2, {}};
    QEL_Surface3d_ptr const &S1 = g1.surface(), &S2 = g2.surface();
    if (!searchRanges(S1, s1.uv, s1.U, s1.V) || !searchRanges(S2, s2.uv, s2.U, s2.V))
        return failPair(point1, point2, uv1, uv2);
    // Still negative after the two calls below when the evaluation or the foot search failed.
    double d = -1.0;
    QEL_3dPoint Q;
    // The start foot lies on the bare second surface, also for a face.
    if (s1.J.eval(S1, s1.uv, s1.U, s1.V))
        footOn(S2, s1.J.P, QEL_2dPoint(s2.uv), s2.U, s2.V, Q, s2.uv, d);
    if (d < 0.0 || !s2.J.eval(S2, s2.uv, s2.U, s2.V))
        return failPair(point1, point2, uv1, uv2);
    const SurfacePair first = pairOf<SurfacePair>(s1.J.P, Q, s1.uv, s2.uv);
    const QEL_2dVector tau1 = S1->getParameterSnapTolerances(), tau2 = S2->getParameterSnapTolerances();
    // Parameter tolerances as lengths in space, averaged over u and v and fixed at the start pair.
    const double epsP = 0.5 * (tau1[0] * s1.J.Su.Length() + tau1[1] * s1.J.Sv.Length());
    const double epsQ = 0.5 * (tau2[0] * s2.J.Su.Length() + tau2[1] * s2.J.Sv.Length());

    for (int count = 0; count < MAX_STEPS;) {
        // References, not copies: A and B show the new jets as soon as s1.J and s2.J are assigned.
        SurfaceJet const &A = s1.J, &B = s2.J;
        const QEL_3dVector D = Q - A.P;
        const double a1 = D * A.Su, b1 = D * A.Sv, a2 = D * B.Su, b2 = D * B.Sv;
        const double uu = A.Su * B.Su, uv = A.Su * B.Sv, vu = A.Sv * B.Su, vv = A.Sv * B.Sv;
        // Second derivatives of half the squared distance, in the order u1, v1, u2, v2. The
        // gradient is (-a1, -b1, a2, b2), which gives the signs in the step below. Its last two
        // rows are left out, as the second object's parameters come from a new foot.
        const double H[4][4] = {{A.Su * A.Su - D * A.Suu, A.Su * A.Sv - D * A.Suv, -uu, -uv},
                                {A.Su * A.Sv - D * A.Suv, A.Sv * A.Sv - D * A.Svv, -vu, -vv},
                                {-uu, -vu, B.Su * B.Su + D * B.Suu, B.Su * B.Sv + D * B.Suv},
                                {-uv, -vv, B.Su * B.Sv + D * B.Suv, B.Sv * B.Sv + D * B.Svv}};
        double Hi[4][4];
        QEL_2dPoint next;
        if (QEL_TransformationUtils::evalInverse(H, Hi))
            next = QEL_2dPoint(s1.uv[0] + Hi[0][0] * a1 + Hi[0][1] * b1 - Hi[0][2] * a2 - Hi[0][3] * b2,
                               s1.uv[1] + Hi[1][0] * a1 + Hi[1][1] * b1 - Hi[1][2] * a2 - Hi[1][3] * b2);
        else if (!ascentStep(s1, s2, D, next))
            break;
        // The step may leave the ranges or the trims, so it is brought back before anything is
        // evaluated there.
        if (!isFinitePoint(next) || !keepOnObject(s1, next))
            break;
        SurfaceJet An, Bn;
        if (!An.eval(S1, next, s1.U, s1.V))
            break;
        // From here on the foot respects the trims of the second object, which the start foot did
        // not.
        const TargetFoot f = g2.foot(An.P, s2.uv, s2.U, s2.V);
        if (f.d < 0.0 || !Bn.eval(S2, f.uv, s2.U, s2.V))
            break;
        double dn = f.d;
        if (f.border) {
            // Move the first point so that the connecting vector is normal to the second surface.
            const double c11 = An.Su * Bn.Su, c12 = An.Su * Bn.Sv, c21 = An.Sv * Bn.Su, c22 = An.Sv * Bn.Sv;
            // Determinant of the system that makes the connection perpendicular to both tangents
            // of the second surface, with the first surface replaced by its tangent plane. For c11
            // = 2, c22 = 4, c12 = c21 = 0, x = 1 and y = 2 both parameters move by 0.5.
            const double det = c11 * c22 - c21 * c12;
            const QEL_3dVector Dn = f.q - An.P;
            const double x = Dn * Bn.Su, y = Dn * Bn.Sv;
            QEL_2dPoint moved(next[0] + (c22 * x - c21 * y) / det, next[1] + (c11 * y - c12 * x) / det);
            SurfaceJet Am;
            // The determinant is tested first, so a quotient by a tiny value is not used. Work
            // goes into moved and Am, and next and An change only when every stage succeeds.
            if (std::fabs(det) > EPS && (std::fabs(x) > EPS || std::fabs(y) > EPS) && isFinitePoint(moved) &&
                keepOnObject(s1, moved) && Am.eval(S1, moved, s1.U, s1.V)) {
                next = moved;
                An = Am;
                dn = An.P.Dist(f.q);
            }
        }
        // Has to come before the assignments, because A refers to s1.J.
        const double m1 = An.P.Dist(A.P), m2 = f.q.Dist(Q);
        const bool moved = std::fabs(next[0] - s1.uv[0]) > tau1[0] || std::fabs(next[1] - s1.uv[1]) > tau1[1] ||
                           std::fabs(f.uv[0] - s2.uv[0]) > tau2[0] || std::fabs(f.uv[1] - s2.uv[1]) > tau2[1];
        s1.uv = next;
        s1.J = An;
        s2.uv = f.uv;
        s2.J = Bn;
        Q = f.q;
        d = dn;
        ++count;
        // Goes on only while a point moved in space and a parameter moved too; unlike the search
        // between two curves, it does not ask for a gain in distance.
        if (!((m1 > epsP || m2 > epsQ) && moved))
            break;
    }
    // The start stands when the search ended nearer.
    return finishSearch(first.d > d ? first : pairOf<SurfacePair>(s1.J.P, Q, s1.uv, s2.uv),
                        {&uRange1, &vRange1, &uRange2, &vRange2}, {s1.U, s1.V, s2.U, s2.V}, point1, point2, uv1, uv2);
}

// Chooses the start from given samples. Each net must match its parameter lists, and the quality
// of the start depends on how densely they cover the objects.
double QEL_DistUtils::evalMaxDistAsym(QEL_Geometry3d_ptr const& object1, QEL_Geometry3d_ptr const& object2,
                                      QEL_ListOfDouble const& u1, QEL_ListOfDouble const& v1,
                                      QEL_ListOfDouble const& u2, QEL_ListOfDouble const& v2,
                                      MatrixOfQEL_3dPoint const& net1, MatrixOfQEL_3dPoint const& net2,
                                      QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    const SurfaceLike g1(object1), g2(object2);
    if (!g1.usable() || !g2.usable() || !matchingNet(u1, v1, net1) || !matchingNet(u2, v2, net2))
        return failPair(point1, point2, uv1, uv2);
    // The samples of the first object inside its trims; one the loop test cannot place fails
    // the call rather than be guessed.
    QEL_MatrixOfBool mask(g1.trimmed() ? u1.size() : 0, g1.trimmed() ? v1.size() : 0, false);
    // Filled completely before the first foot search, so a sample that cannot be placed ends the
    // call early. Without trims the mask has size 0 by 0 and must not be read, hence the trimmed()
    // test in front of each access.
    if (g1.trimmed()) {
        for (size_t i = 0; i < u1.size(); ++i)
            for (size_t j = 0; j < v1.size(); ++j) {
                const int a = g1.active(QEL_2dPoint(u1[i], v1[j]));
                if (a < 0)
                    return failPair(point1, point2, uv1, uv2);
                mask(i, j) = a == 1;
            }
    }
    double best = -1.0;
    QEL_2dPoint start1, start2;
    QEL_Interval R[4];
    // Built once for the whole second net and shared by all samples of the first object.
    const NetVertexSearch search2(net2);
    for (size_t i = 0; i < u1.size(); ++i)
        for (size_t j = 0; j < v1.size(); ++j) {
            if (g1.trimmed() && !mask(i, j))
                continue;
            QEL_2dPoint netIndex, uvF;
            QEL_3dPoint F;
            QEL_Interval U, V;
            double netDist = QEL_UNSET, d = -1.0;
            // The foot is taken on the bare second surface. For a trimmed object it counts only if
            // it lies inside the trims, so some samples drop out although they have a foot.
            sampleFoot(g2.surface(), u2, v2, net2, net1(i, j), best, netIndex, netDist, F, uvF, U, V, d,
                       &search2);
            // A sample on the second surface has no direction to measure along.
            if (!(d > best) || !(d * d > EPS) || (g2.trimmed() && g2.active(uvF) != 1))
                continue;
            best = d;
            start1 = QEL_2dPoint(u1[i], v1[j]);
            start2 = uvF;
            // The local search is confined to the neighbourhood of the winning sample and of its
            // foot, which keeps it from drifting to a different maximum.
            R[0] = getRange(u1, i, 1);
            R[1] = getRange(v1, j, 1);
            R[2] = U;
            R[3] = V;
        }
    // An exact comparison works here, since best is changed only by an accepted sample.
    if (best == -1.0)
        return failPair(point1, point2, uv1, uv2);
    // R is local, so the ranges the search ends with do not reach the caller.
    return evalMaxDistAsym(object1, object2, start1, start2, R[0], R[1], R[2], R[3], point1, point2, uv1, uv2);
}

// One-sided: the distance is measured from object1 to object2, and swapping them can give another
// value.
double QEL_DistUtils::evalMaxDistAsym(QEL_Geometry3d_ptr const& object1, QEL_Geometry3d_ptr const& object2,
                                      QEL_3dPoint* point1, QEL_3dPoint* point2, QEL_2dPoint* uv1, QEL_2dPoint* uv2)
{
    // Tested before the sampling, so that unusable input costs no discretization.
    if (!SurfaceLike(object1).usable() || !SurfaceLike(object2).usable())
        return failPair(point1, point2, uv1, uv2);
    QEL_ListOfDouble u1, v1, u2, v2;
    MatrixOfQEL_3dPoint net1, net2;
    sampleObject(object1, u1, v1, net1);
    sampleObject(object2, u2, v2, net2);
    return evalMaxDistAsym(object1, object2, u1, v1, u2, v2, net1, net2, point1, point2, uv1, uv2);
}
