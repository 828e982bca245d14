#pragma once

#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Interval.h"
#include "qel/operators/GeoBaseOperator.h"

#include <cmath>
#include <cstddef>

namespace qel_detail {

/// The curve trim operator of one dimension. Traits name CurvePtr, Point, Tool (the line or
/// plane), ToolGeometryPtr (the trim curve or surface), CurveList and the one cut and projection services:
///   bool cut(CurvePtr const& curve, ToolGeometryPtr const& geometry, Tool const& tool, Point& p, double& t)
///   double project(Point const& p, CurvePtr const& curve)  (the parameter of the closest point)
///   Tool defaultTool()
template <class T>
class CurveTrimShell : public QEL_GeoBaseOperator {
public:
    using CurvePtr = typename T::CurvePtr;
    using Point = typename T::Point;
    using Tool = typename T::Tool;
    using ToolGeometryPtr = typename T::ToolGeometryPtr;

    CurveTrimShell() : m_pick(Point::Unset), m_tool(T::defaultTool()), m_results(10) {}
    ~CurveTrimShell() override = default;

    /// The open curve to cut (shared, never changed) and the pick point that chooses the side kept
    /// (see run; unset by default).
    void setInputCurve(CurvePtr const& curve, Point const& pickPoint)
    {
        m_input = curve;
        m_pick = pickPoint;
    }
    /// Whether both pieces are made (the default), else the piece at the side: 0 before the cut, 1
    /// after it, -1 the side of the pick point.
    void setCreateAll(bool all, QEL_CurveSide side)
    {
        m_createAll = all;
        m_side = all ? QEL_CURVE_BOTH_ENDS : side;
    }

    /// Cuts the open input once where the tool meets it; the piece before the cut (side 0), after
    /// it (side 1) or both. Side -1 without create all takes the side of the pick point and keeps
    /// it for later runs. Whether a piece was made; a piece whose trim is refused is not made.
    bool run() override
    {
        m_results.RemoveAll(true);
        if (m_input.IsNull() || !m_input->isValid() || m_input->isClosed(1.490116119385e-8))
            return false;
        Point cutPoint;
        double t = QEL_UNSET;
        if (!T::cut(m_input, m_geometry, m_tool, cutPoint, t) || !std::isfinite(t) || t == QEL_UNSET)
            return false;
        if (!m_createAll && m_side == QEL_CURVE_BOTH_ENDS && !(m_pick == Point::Unset)) {
            const double tp = T::project(m_pick, m_input);
            if (std::isfinite(tp) && tp != QEL_UNSET)
                m_side = t <= tp ? QEL_CURVE_END : QEL_CURVE_START;
        }
        const QEL_Interval domain = m_input->getDomain();
        const double lo = domain.getMin(), hi = domain.getMax();
        if (m_side == QEL_CURVE_START || m_createAll) {
            if (t == hi)
                addPiece(QEL_Interval());
            else if (t > lo)
                addPiece(QEL_Interval(lo, t));
        }
        if (m_side == QEL_CURVE_END || m_createAll) {
            if (t == lo)
                addPiece(QEL_Interval());
            else if (t < hi)
                addPiece(QEL_Interval(t, hi));
        }
        return m_results.size() > 0;
    }

    /// Piece index (start piece first); beyond the pieces the input curve itself.
    CurvePtr getResult(std::size_t index) const { return index < m_results.size() ? m_results[index] : m_input; }

protected:
    void setTool(Tool const& tool) { m_tool = tool; }
    void setToolGeometry(ToolGeometryPtr const& geometry) { m_geometry = geometry; }

private:
    /// A clone of the input, trimmed to the range when it is set.
    void addPiece(QEL_Interval const& range)
    {
        CurvePtr piece(m_input->clone());
        if (piece.IsNull() || (range.isValid() && !piece->trim(range)))
            return;
        m_results.Append(piece);
    }

    Point m_pick;
    bool m_createAll = true;
    QEL_CurveSide m_side = QEL_CURVE_BOTH_ENDS;
    ToolGeometryPtr m_geometry;
    Tool m_tool;
    CurvePtr m_input;
    typename T::CurveList m_results;
};

} // namespace qel_detail
