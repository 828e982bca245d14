#include "qel/utils/NurbsCurveUtils.h"

#include "qel/curves/CompositeCurve.h"
#include "qel/fitting/AlignUtils.h"
#include "qel/math/Line.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"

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

void connectCurves(QEL_CurveOnSurface3d_ptr&, QEL_CurveOnSurface3d_ptr&, int)
{
    // Not built yet: curves on surfaces. Their parameter curves are joined with the 2D form
    // (same or no surfaces) or matched through both surfaces' closest points; until the kind
    // exists nothing is connected.
}

} // namespace QEL_NurbsCurveUtils
