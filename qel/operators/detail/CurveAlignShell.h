#pragma once

#include "qel/fitting/AlignUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/GeoBaseOperator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace qel_detail {

/// The curve alignment operator of one dimension. Traits name CurvePtr, CurvePoint, Mirror (the
/// plane or line a mirrored end lies on), NurbsPtr, PolylinePtr and PointList.
template <class T>
class CurveAlignShell : public QEL_GeoBaseOperator {
public:
    using CurvePtr = typename T::CurvePtr;
    using CurvePoint = typename T::CurvePoint;
    using Mirror = typename T::Mirror;
    using NurbsPtr = typename T::NurbsPtr;
    using PolylinePtr = typename T::PolylinePtr;
    using PointList = typename T::PointList;

    CurveAlignShell() = default;
    ~CurveAlignShell() override
    {
        for (Mirror*& m : m_mirrors)
            delete m;
    }

    /// The NURBS or polyline curve to align; a NURBS input is edited in place.
    void setInputCurve(CurvePtr const& curve) { m_input = curve; }
    /// The target of an end (a curve point, or a mirror that replaces it), the continuity to reach
    /// there (default -1, none; above 4 taken as 4) and the scale factors of the free derivative
    /// magnitudes (default 0, left to the curve). Each end setter takes one end, 0 or 1; any other
    /// side changes nothing.
    ///@{
    void setInputCurvePoint(QEL_CurveSide side, CurvePoint const& point)
    {
        if (!isEnd(side))
            return;
        m_targets[side] = point;
        delete m_mirrors[side];
        m_mirrors[side] = nullptr;
    }
    void setInputPlane(QEL_CurveSide side, Mirror const& mirror)
    {
        if (!isEnd(side))
            return;
        Mirror* copy = new (std::nothrow) Mirror(mirror);
        if (copy == nullptr)
            return;
        delete m_mirrors[side];
        m_mirrors[side] = copy;
        m_targets[side].reset();
    }
    void setContinuity(QEL_CurveSide side, int continuity)
    {
        if (isEnd(side))
            m_continuity[side] = std::min(continuity, 4);
    }
    void setScaleFactorG1(QEL_CurveSide side, double factor) { setScale(0, side, factor); }
    void setScaleFactorG2(QEL_CurveSide side, double factor) { setScale(1, side, factor); }
    void setScaleFactorG3(QEL_CurveSide side, double factor) { setScale(2, side, factor); }
    void setScaleFactorG4(QEL_CurveSide side, double factor) { setScale(3, side, factor); }
    ///@}
    /// 0 (the default) moves only the end control points; any other value lets the inner points
    /// follow, and keeps an end without a target of its own in place.
    void setBlendFactor(double factor) { m_blend = factor; }
    /// Raise the degree of a NURBS input where the continuities need more control points
    /// (default false).
    void setAdaptDegree(bool adapt) { m_adaptDegree = adapt; }

    /// Aligns the ends of a NURBS or polyline input. False, the earlier result kept, for any
    /// other input, a blend factor that is not finite, a failed kernel step or aligned points that
    /// are not finite. A NURBS input is clamped at its aligned ends and, with adapt degree, raised
    /// in place (its shape kept); the stored targets are trimmed or filled for later runs.
    bool run() override
    {
        const NurbsPtr nurbs(m_input);
        const PolylinePtr polyline(m_input);
        if ((nurbs.IsNull() && polyline.IsNull()) || !m_input->isValid() || !std::isfinite(m_blend))
            return false;
        int continuity[2] = {m_continuity[0], m_continuity[1]};
        const int highest = prepareTargets(continuity);
        return polyline.IsValid() ? alignPolyline(polyline, highest) : alignNurbs(nurbs, continuity, highest);
    }

    /// The aligned curve of the last run that succeeded; empty before one.
    CurvePtr getResult() const { return m_result; }

private:
    static bool isEnd(QEL_CurveSide side) { return side == QEL_CURVE_START || side == QEL_CURVE_END; }
    void setScale(std::size_t order, QEL_CurveSide side, double factor)
    {
        if (isEnd(side))
            m_scales[order][side] = factor;
    }

    /// The working continuities of both ends and the highest order to apply. An end without a
    /// target of its own keeps its geometry under a non-zero blend factor.
    int prepareTargets(int* continuity)
    {
        int highest = -1;
        for (std::size_t e = 0; e < 2; ++e) {
            if (m_mirrors[e] != nullptr) {
                highest = std::max(highest, continuity[e]);
                continue;
            }
            CurvePoint& target = m_targets[e];
            if (continuity[e] >= 0 && target.getDerivativeDepth() < 0 && m_blend != 0.0) {
                const auto domain = m_input->getDomain();
                const double t = domain[e];
                if (!m_input->evalCurvePointAt(t, target, static_cast<std::size_t>(continuity[e]),
                                               QEL_LIMIT_FROM_BELOW))
                    target.reset();
            }
            const int depth = target.getDerivativeDepth();
            if (depth < 0) {
                continuity[e] = -1;
                continue;
            }
            if (continuity[e] < depth) {
                if (continuity[e] < 0)
                    target.reset();
                else
                    target.setDerivativeDepth(static_cast<std::size_t>(continuity[e]));
            } else {
                continuity[e] = depth;
            }
            highest = std::max(highest, continuity[e]);
        }
        return highest;
    }

    /// The kernel steps G0 .. highest (at most maxOrder) on the points.
    bool align(PointList& points, QEL_ListOfDouble const& weights, QEL_KnotVector const& knots, int highest,
               int maxOrder) const
    {
        CurvePoint const* targets = m_targets;
        Mirror const* mirrors[2] = {m_mirrors[0], m_mirrors[1]};
        const int top = std::min(highest, maxOrder);
        bool ok = true;
        if (top >= 0)
            ok = QEL_AlignUtils::alignCurveG0(points, weights, knots, targets, mirrors, m_blend);
        if (ok && top >= 1)
            ok = QEL_AlignUtils::alignCurveG1(points, weights, knots, targets, mirrors, m_blend, m_scales[0]);
        if (ok && top >= 2)
            ok = QEL_AlignUtils::alignCurveG2(points, weights, knots, targets, mirrors, m_blend, m_scales[1]);
        if (ok && top >= 3)
            ok = QEL_AlignUtils::alignCurveG3(points, weights, knots, targets, mirrors, m_blend, m_scales[2]);
        if (ok && top >= 4)
            ok = QEL_AlignUtils::alignCurveG4(points, weights, knots, targets, mirrors, m_blend, m_scales[3]);
        for (std::size_t i = 0; ok && i < points.size(); ++i)
            ok = T::isFinite(points[i]);
        return ok;
    }

    bool alignPolyline(PolylinePtr const& polyline, int highest)
    {
        PointList points;
        if (!polyline->getVertices(points))
            return false;
        const QEL_ListOfDouble weights(points.size(), 1.0);
        if (!align(points, weights, polyline->getFitKnotVector(), highest, 1))
            return false;
        PolylinePtr result(polyline->clone());
        if (result.IsNull() || !result->setVertices(points, true))
            return false;
        m_result = result;
        return true;
    }

    bool alignNurbs(NurbsPtr const& nurbs, int const* continuity, int highest)
    {
        for (std::size_t e = 0; e < 2; ++e) {
            const QEL_CurveSide side = e == 0 ? QEL_CURVE_START : QEL_CURVE_END;
            if (continuity[e] >= 0 && !nurbs->isClamped(side))
                nurbs->convertToClamped(side);
        }
        // The degree increase is signed: few requested orders leave it at 0.
        const bool anyEnd = continuity[0] >= 0 || continuity[1] >= 0;
        const int m = std::max(continuity[0], continuity[1]) + (m_blend != 0.0 && anyEnd ? 1 : 0);
        const int p = static_cast<int>(nurbs->getDegree());
        const int n = static_cast<int>(nurbs->getControlPointCount());
        const int increase = std::max({m - p, continuity[0] + continuity[1] + 2 - n, 0});
        if (m_adaptDegree && increase > 0)
            nurbs->raiseDegree(static_cast<std::size_t>(p + increase));
        PointList points;
        QEL_ListOfDouble weights;
        if (!nurbs->getControlPoints(points))
            return false;
        nurbs->getControlWeights(weights);
        if (!align(points, weights, nurbs->getKnotVector(), highest, 4))
            return false;
        NurbsPtr result(nurbs->clone());
        if (result.IsNull() || !result->setControlPoints(points))
            return false;
        m_result = result;
        return true;
    }

    CurvePtr m_input;
    CurvePoint m_targets[2];
    Mirror* m_mirrors[2] = {nullptr, nullptr};
    int m_continuity[2] = {-1, -1};
    double m_blend = 0.0;
    double m_scales[4][2] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
    bool m_adaptDegree = false;
    CurvePtr m_result;
};

} // namespace qel_detail
