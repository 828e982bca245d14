#include "qel/utils/NurbsCurveUtils.h"

#include "qel/curves/CompositeCurve.h"
#include "qel/fitting/AlignUtils.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/DistUtils.h"

#include <algorithm>
#include <cmath>

namespace {

template <class NurbsPtr_, class CurvePtr_, class Composite_, class PointList_, class CurvePoint_, class Mirror_>
struct ConnectKinds {
    using NurbsPtr = NurbsPtr_;
    using CurvePtr = CurvePtr_;
    using Composite = Composite_;
    using PointList = PointList_;
    using CurvePoint = CurvePoint_;
    using Mirror = Mirror_;
};
using Connect2d = ConnectKinds<QEL_NurbsCurve2d_ptr, QEL_Curve2d_ptr, QEL_CompositeCurve2d, ListOfQEL_2dPoint,
                               QEL_Curve2dPoint, QEL_Line2d>;
using Connect3d = ConnectKinds<QEL_NurbsCurve3d_ptr, QEL_Curve3d_ptr, QEL_CompositeCurve3d, ListOfQEL_3dPoint,
                               QEL_Curve3dPoint, QEL_Plane>;

// The highest order a curve can match at one end while its other end point stays.
template <class NurbsPtr>
int reach(NurbsPtr const& c)
{
    const int p = static_cast<int>(std::min<size_t>(c->getDegree(), 64));
    const int n = static_cast<int>(std::min<size_t>(c->getControlPointCount(), 64));
    return std::min(std::min(p, n - 2), 4);
}

// Position and tangent by moving the end points and their neighbours directly: A0, A1 from the
// end of the first polygon, B0, B1 from the start of the second, all read before any is written
// (one polygon given twice closes it).
template <class K>
bool connectDirect(typename K::PointList& P1, typename K::PointList& P2, int k)
{
    const size_t m1 = P1.size(), m2 = P2.size();
    auto A0 = P1[m1 - 1], A1 = P1[m1 - 2];
    auto B0 = P2[0], B1 = P2[1];
    const auto M = A0 + 0.5 * (B0 - A0);
    A0 = M;
    B0 = M;
    if (k >= 1) {
        const auto d = B1 - A1;
        const double dd = d * d;
        // Coinciding neighbours define no line: the common point alone moves.
        if (dd > 0.0) {
            const auto Q = A1 + (((M - A1) * d) / dd) * d;
            if (m1 < 3 || m2 < 3) {
                A0 = Q;
                B0 = Q;
            } else {
                const auto shift = M - Q;
                A1 += shift;
                B1 += shift;
            }
        }
    }
    P1[m1 - 1] = A0;
    if (k >= 1)
        P1[m1 - 2] = A1;
    P2[0] = B0;
    if (k >= 1)
        P2[1] = B1;
    return true;
}

// Aligns one control polygon to the start and end targets, orders 0 .. k.
template <class K, class Nurbs>
bool alignPolygon(Nurbs const& curve, typename K::PointList& points, typename K::CurvePoint const* targets, int k)
{
    QEL_ListOfDouble weights;
    curve.getControlWeights(weights);
    QEL_KnotVector const& knots = curve.getKnotVector();
    typename K::Mirror const* mirrors[2] = {nullptr, nullptr};
    const double scales[2] = {0.0, 0.0};
    bool ok = QEL_AlignUtils::alignCurveG0(points, weights, knots, targets, mirrors, 0.0) &&
              QEL_AlignUtils::alignCurveG1(points, weights, knots, targets, mirrors, 0.0, scales) &&
              QEL_AlignUtils::alignCurveG2(points, weights, knots, targets, mirrors, 0.0, scales);
    if (ok && k >= 3)
        ok = QEL_AlignUtils::alignCurveG3(points, weights, knots, targets, mirrors, 0.0, scales);
    if (ok && k >= 4)
        ok = QEL_AlignUtils::alignCurveG4(points, weights, knots, targets, mirrors, 0.0, scales);
    return ok;
}

// Curvature and above through a common target point of both ends.
template <class K>
bool connectAligned(typename K::NurbsPtr const& C1, typename K::NurbsPtr const& C2, typename K::PointList& P1,
                    typename K::PointList& P2, int reach1, int reach2, int k)
{
    using CurvePoint = typename K::CurvePoint;
    const bool same = C1.DataPtr() == C2.DataPtr();
    const size_t m1 = P1.size();
    const double d1 = P1[m1 - 1].Dist(P1[m1 - 2]);
    const double d2 = P2[0].Dist(P2[1]);
    // Two zero legs: the midpoint.
    const double w = d1 + d2 > 0.0 ? d2 / (d1 + d2) : 0.5;
    const size_t depth = static_cast<size_t>(k);
    const CurvePoint E1 = C1->getCurvePointAt(C1->getDomain()[1], depth, QEL_LIMIT_FROM_BELOW);
    const CurvePoint S2 = C2->getCurvePointAt(C2->getDomain()[0], depth, QEL_LIMIT_FROM_ABOVE);
    if (E1.getDerivativeDepth() < k || S2.getDerivativeDepth() < k)
        return false;
    if (same) {
        const CurvePoint T = getAverageCurvePoint(E1, S2, w, 0);
        const CurvePoint targets[2] = {T, T};
        return alignPolygon<K>(*C1, P1, targets, k);
    }
    CurvePoint T;
    if (reach1 < k) {
        T = getAverageCurvePoint(E1, S2, w, 1);
        for (int j = reach1 + 1; j <= k && j <= T.getDerivativeDepth(); ++j)
            T.Derivative(static_cast<size_t>(j)) = E1.Derivative(static_cast<size_t>(j));
    } else if (reach2 < k) {
        T = getAverageCurvePoint(E1, S2, w, 2);
        for (int j = reach2 + 1; j <= k && j <= T.getDerivativeDepth(); ++j)
            T.Derivative(static_cast<size_t>(j)) = S2.Derivative(static_cast<size_t>(j));
    } else {
        T = getAverageCurvePoint(E1, S2, w, 0);
    }
    CurvePoint F1, F2;
    if (!C1->evalCurvePointAt(C1->getDomain()[0], F1, 0, QEL_LIMIT_FROM_BELOW) ||
        !C2->evalCurvePointAt(C2->getDomain()[1], F2, 0, QEL_LIMIT_FROM_ABOVE))
        return false;
    const CurvePoint targets1[2] = {F1, T};
    const CurvePoint targets2[2] = {T, F2};
    return alignPolygon<K>(*C1, P1, targets1, k) && alignPolygon<K>(*C2, P2, targets2, k);
}

// The core routine. Works on copies of both polygons and stores them only when every step
// succeeded, so a refused pair is left as it was.
template <class K>
void connectNurbs(typename K::NurbsPtr const& C1, typename K::NurbsPtr const& C2, int continuity)
{
    if (C1.IsNull() || C2.IsNull() || continuity < 0 || !C1->isValid() || !C2->isValid())
        return;
    if (!C1->isClamped(QEL_CURVE_END) || !C2->isClamped(QEL_CURVE_START))
        return;
    const int reach1 = reach(C1), reach2 = reach(C2);
    const int k = std::min(std::min(continuity, 4), std::max(reach1, reach2));
    if (k < 0)
        return;
    const bool same = C1.DataPtr() == C2.DataPtr();
    typename K::PointList P1, P2;
    if (!C1->getControlPoints(P1) || !C2->getControlPoints(P2) || P1.size() < 2 || P2.size() < 2)
        return;
    if (k < 2) {
        if (!connectDirect<K>(P1, P2, k))
            return;
        if (same) {
            // One polygon: the start's writes come after the end's, as on two curves.
            P1[0] = P2[0];
            if (k >= 1)
                P1[1] = P2[1];
        }
    } else if (!connectAligned<K>(C1, C2, P1, P2, reach1, reach2, k)) {
        return;
    }
    typename K::PointList old1;
    if (!C1->getControlPoints(old1) || !C1->setControlPoints(P1))
        return;
    if (!same && !C2->setControlPoints(P2))
        C1->setControlPoints(old1);
}

// The NURBS curve a general curve offers at its end (atEnd) or start: itself, or a composite's
// end segment.
template <class K>
typename K::NurbsPtr nurbsEnd(typename K::CurvePtr const& curve, bool atEnd)
{
    typename K::CurvePtr c = curve;
    if (c.IsAKindOf(K::Composite::ClassName())) {
        auto const& composite = static_cast<typename K::Composite const&>(*c);
        c = atEnd ? composite.getSegmentAtEnd() : composite.getSegmentAtStart();
    }
    return typename K::NurbsPtr(c);
}

template <class K>
void connectGeneral(typename K::CurvePtr const& first, typename K::CurvePtr const& second, int continuity)
{
    const typename K::NurbsPtr C1 = nurbsEnd<K>(first, true);
    const typename K::NurbsPtr C2 = nurbsEnd<K>(second, false);
    connectNurbs<K>(C1, C2, continuity);
}

// Curves on two surfaces.

// An end within this share of the domain length from a side (along its tangent) is put on it.
const double BOUNDARY_SHARE = 0.02;
const double TANGENT_EPS = 2.220446049250313e-16;
const double CROSS_EPS = 1e-12;
const int MATCH_STEPS = 30;

// The end of a parameter curve, snapped along its tangent onto the nearest domain side when that
// side is close; whether it was.
bool snapToSide(QEL_NurbsCurve2d const& curve, double t, QEL_LimitSide side, QEL_Surface3d const& surface,
                QEL_2dPoint& uv, int& across, double& bound)
{
    QEL_2dVector D;
    if (!curve.evalDeriv1At(t, uv, D, side))
        return false;
    const QEL_Interval domains[2] = {surface.getDomain(QEL_PARAM_U), surface.getDomain(QEL_PARAM_V)};
    // Sides 0 (v minimum), 1 (u maximum), 2 (v maximum), 3 (u minimum).
    const int coordinate[4] = {1, 0, 1, 0};
    const int end[4] = {0, 1, 1, 0};
    double best = 0.0;
    int found = -1;
    for (int k = 0; k < 4; ++k) {
        const int c = coordinate[k];
        if (!(std::fabs(D[c]) > CROSS_EPS))
            continue;
        const double s = (domains[c][end[k]] - uv[c]) / D[c];
        if (std::isfinite(s) && (found < 0 || std::fabs(s) < std::fabs(best))) {
            best = s;
            found = k;
        }
    }
    if (found < 0)
        return false;
    const int c = coordinate[found];
    if (!((best * D).Length() < BOUNDARY_SHARE * domains[c].getLength()))
        return false;
    uv = uv + best * D;
    across = c;
    bound = domains[c][end[found]];
    uv[c] = bound;
    return true;
}

// The parameter of the foot of point on the surface, searched from start within the domain;
// false when it cannot be had.
bool closestParameter(QEL_Surface3d_ptr const& surface, QEL_3dPoint const& point, QEL_2dPoint const& start,
                      QEL_2dPoint& uv)
{
    if (surface.IsNull())
        return false;
    QEL_Interval U = surface->getDomain(QEL_PARAM_U), V = surface->getDomain(QEL_PARAM_V);
    QEL_3dPoint foot;
    QEL_2dPoint found = QEL_2dPoint::Unset;
    QEL_DistUtils::closestPoint(point, surface, start, U, V, foot, &found, nullptr, nullptr);
    if (found == QEL_2dPoint::Unset)
        return false;
    uv = found;
    return true;
}

// The second control point from the joined end moved onto the line through the new end point
// along the image of the 3D direction.
void adaptTangent(QEL_CurveOnSurface3d const& c, double t, QEL_LimitSide side, QEL_3dVector const& direction,
                  QEL_2dPoint const& end, QEL_2dPoint& neighbour)
{
    const QEL_2dVector g = c.getSurfacePointAt(t, 1, side).getImage(direction);
    const double gg = g * g;
    if (!(gg > TANGENT_EPS) || !std::isfinite(gg))
        return;
    neighbour = end + (((neighbour - end) * g) / gg) * g;
}

// Both curves' parameter curves moved so that their 3D ends meet, the ends first put onto nearby
// domain sides; with continuity 1 or more the neighbours are turned to a common 3D tangent.
// Written only when every step succeeded.
void connectOnTwoSurfaces(QEL_CurveOnSurface3d const& C1, QEL_CurveOnSurface3d const& C2, int continuity)
{
    QEL_Surface3d_ptr const& S1 = C1.getSurface();
    QEL_Surface3d_ptr const& S2 = C2.getSurface();
    const QEL_NurbsCurve2d_ptr N1 = nurbsEnd<Connect2d>(C1.getParameterCurve(), true);
    const QEL_NurbsCurve2d_ptr N2 = nurbsEnd<Connect2d>(C2.getParameterCurve(), false);
    if (S1.IsNull() || S2.IsNull() || N1.IsNull() || N2.IsNull() || N1.DataPtr() == N2.DataPtr() ||
        !N1->isValid() || !N2->isValid() || !N1->isClamped(QEL_CURVE_END) || !N2->isClamped(QEL_CURVE_START))
        return;
    const double t1 = N1->getDomain()[1], t2 = N2->getDomain()[0];
    QEL_2dPoint U1, U2;
    int across1 = -1, across2 = -1;
    double bound1 = 0.0, bound2 = 0.0;
    const bool side1 = snapToSide(*N1, t1, QEL_LIMIT_FROM_BELOW, *S1, U1, across1, bound1);
    const bool side2 = snapToSide(*N2, t2, QEL_LIMIT_FROM_ABOVE, *S2, U2, across2, bound2);
    if (!side1 && !N1->evalPointAt(t1, U1, QEL_LIMIT_FROM_BELOW))
        return;
    if (!side2 && !N2->evalPointAt(t2, U2, QEL_LIMIT_FROM_ABOVE))
        return;
    auto at = [](QEL_Surface3d_ptr const& S, QEL_2dPoint const& uv) { return S->getPointAt(uv[0], uv[1]); };
    if (side2 && !side1) {
        if (!closestParameter(S1, at(S2, U2), U1, U1))
            return;
    } else if (side1 && !side2) {
        if (!closestParameter(S2, at(S1, U1), U2, U2))
            return;
    } else {
        double last = at(S1, U1).DistSqr(at(S2, U2));
        for (int k = 0; k < MATCH_STEPS; ++k) {
            const QEL_3dPoint a = at(S1, U1), b = at(S2, U2);
            const QEL_3dPoint M = a + 0.5 * (b - a);
            QEL_2dPoint V1, V2;
            if (!closestParameter(S1, M, U1, V1) || !closestParameter(S2, M, U2, V2))
                return;
            if (side1)
                V1[across1] = bound1;
            if (side2)
                V2[across2] = bound2;
            const double now = at(S1, V1).DistSqr(at(S2, V2));
            U1 = V1;
            U2 = V2;
            if (!(now < last))
                break;
            last = now;
        }
    }
    ListOfQEL_2dPoint P1, P2;
    if (!N1->getControlPoints(P1) || !N2->getControlPoints(P2))
        return;
    const size_t m1 = P1.size(), m2 = P2.size();
    P1[m1 - 1] = U1;
    P2[0] = U2;
    if (continuity >= 1 && (m1 > 3 || m2 > 3)) {
        QEL_3dPoint p;
        QEL_3dVector d1, d2;
        if (!C1.evalDeriv1At(C1.getDomain()[1], p, d1, QEL_LIMIT_FROM_BELOW) ||
            !C2.evalDeriv1At(C2.getDomain()[0], p, d2, QEL_LIMIT_FROM_ABOVE))
            return;
        const QEL_3dVector D = m1 > 3 && m2 > 3 ? d1.normalize() + d2.normalize() : m1 > 3 ? d2 : d1;
        if (m1 > 3)
            adaptTangent(C1, C1.getDomain()[1], QEL_LIMIT_FROM_BELOW, D, U1, P1[m1 - 2]);
        if (m2 > 3)
            adaptTangent(C2, C2.getDomain()[0], QEL_LIMIT_FROM_ABOVE, D, U2, P2[1]);
    }
    ListOfQEL_2dPoint old1;
    if (!N1->getControlPoints(old1) || !N1->setControlPoints(P1))
        return;
    if (!N2->setControlPoints(P2))
        N1->setControlPoints(old1);
}

} // namespace

namespace QEL_NurbsCurveUtils {

void connectCurves(QEL_NurbsCurve2d_ptr& first, QEL_NurbsCurve2d_ptr& second, int continuity)
{
    connectNurbs<Connect2d>(first, second, continuity);
}

void connectCurves(QEL_NurbsCurve3d_ptr& first, QEL_NurbsCurve3d_ptr& second, int continuity)
{
    connectNurbs<Connect3d>(first, second, continuity);
}

void connectCurves(QEL_Curve2d_ptr& first, QEL_Curve2d_ptr& second, int continuity)
{
    connectGeneral<Connect2d>(first, second, continuity);
}

void connectCurves(QEL_Curve3d_ptr& first, QEL_Curve3d_ptr& second, int continuity)
{
    connectGeneral<Connect3d>(first, second, continuity);
}

void connectCurves(QEL_CurveOnSurface3d_ptr& first, QEL_CurveOnSurface3d_ptr& second, int continuity)
{
    if (first.IsNull() || second.IsNull() || continuity < 0)
        return;
    QEL_Surface3d_ptr const& S1 = first->getSurface();
    QEL_Surface3d_ptr const& S2 = second->getSurface();
    if (S1.DataPtr() == S2.DataPtr()) {
        // One parameter plane (or none): the parameter curves are joined there.
        QEL_Curve2d_ptr P1 = first->getParameterCurve(), P2 = second->getParameterCurve();
        connectCurves(P1, P2, continuity);
        return;
    }
    connectOnTwoSurfaces(*first, *second, continuity);
}

} // namespace QEL_NurbsCurveUtils
